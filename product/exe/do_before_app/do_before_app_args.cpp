// SPDX-License-Identifier: MIT
#include "do_before_app_args.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace
{

const int DBA_ARGS_ANSWERED = 0;
const int DBA_ARGS_NOT_WRITTEN = 1; // standard output could not take the answer
const int DBA_ARGS_REFUSED = 2;

const char DBA_ARGS_USAGE[] = "Usage: do_before_app [--help | --version]\n";

const char DBA_ARGS_HELP[] =
    "\n"
    "Runs once at boot, before the device's main application, from the folder\n"
    "that holds the device profile dvr.xml: loads the profile and sets the\n"
    "system clock, from the RTC /dev/rtc0 where the product has one, and never\n"
    "earlier than a fixed minimum time. Its messages are its standard output.\n"
    "Exit status 0, or 255 when the profile cannot be loaded.\n"
    "\n"
    "It takes no arguments: given any, it touches neither the clock nor the RTC.\n"
    "  --help     print this text\n"
    "  --version  print the version\n"
    "Any other argument prints the usage on standard error, with exit status 2.\n"
    "See do_before_app(8).\n";

// Straight to the descriptor: stdio's stdout and stderr are data symbols that
// the executable would have to export. false when not all of it was written.
bool dba_args_write(int fd, const char *text)
{
    size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t n = write(fd, text, left);
        if (n < 0 && errno == EINTR)
            continue;
        // A return of 0 leaves nothing advanced and could repeat forever, so it counts as a
        // failure, like an error other than EINTR.
        if (n <= 0)
            return false;
        // A pipe may take only part: after 10 of 40 bytes, text moves on by 10 and left drops to
        // 30.
        text += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

int dba_args_answer(const char *first, const char *second)
{
    // The && skips the second text once the first has failed.
    return dba_args_write(STDOUT_FILENO, first) && dba_args_write(STDOUT_FILENO, second)
               ? DBA_ARGS_ANSWERED
               : DBA_ARGS_NOT_WRITTEN;
}

} // namespace

bool dba_args_answered(int argc, char *const argv[], int *exit_status)
{
    // *exit_status stays unset here, so the caller may read it only after true.
    if (argc <= 1)
        return false;
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        *exit_status = dba_args_answer(DBA_ARGS_USAGE, DBA_ARGS_HELP);
    } else if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        // DBA_VERSION comes from the build, from the project's version.
        *exit_status = dba_args_answer("do_before_app " DBA_VERSION, "\n");
    } else {
        dba_args_write(STDERR_FILENO,
                       "do_before_app: takes no arguments but --help or --version\n");
        dba_args_write(STDERR_FILENO, DBA_ARGS_USAGE);
        *exit_status = DBA_ARGS_REFUSED;
    }
    return true;
}
