// Why a profile did not load, in one line on standard error: TinyXML's own
// words and place where they are true, a truer reason where they mislead (a
// UTF-16 file or one that is not XML at all is "Error document empty." to
// TinyXML, and a DOCTYPE with an internal subset ends its reading early).
#pragma once

#include "sc_dump/source.h"
#include "sc_profile_file.h"

#include <tinyxml.h>

// After sc_profile_load_keeping gave status, and why for a file it refused;
// source is what it read, null for a file it could not read whole.
void sc_dump_diagnose_load(const char *file, sc_profile_status_t status, const TiXmlDocument &doc,
                           const sc_profile_refusal_t &why, const sc_dump_source_t *source);

// After a load that parsed but found no top-level dvr element.
void sc_dump_diagnose_no_dvr(const char *file, const TiXmlDocument &doc,
                             const sc_dump_source_t &source);
