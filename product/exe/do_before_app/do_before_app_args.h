// SPDX-License-Identifier: MIT
// The command line of do_before_app. The program takes no arguments: it runs
// once at boot, and a run sets the system clock. So any argument ends it
// before the profile is read or the clock and the RTC are touched; --help and
// --version are answered, anything else is refused.
#pragma once

// true when there were arguments: they have been answered, and the program
// ends with *exit_status without doing anything else. false when there are
// none and the start-up runs.
bool dba_args_answered(int argc, char *const argv[], int *exit_status);
