// SPDX-License-Identifier: MIT
// Why a profile did not load, as one fatal report: TinyXML's own
// words and place where they are true, a truer reason where they mislead (a
// UTF-16 file or one that is not XML at all is "Error document empty." to
// TinyXML, and a DOCTYPE with an internal subset ends its reading early).
#pragma once

#include "sc_dump/report.h"
#include "sc_dump/source.h"
#include "sc_profile_file.h"

#include <string>
#include <tinyxml.h>

// After sc_profile_load_keeping gave status, and why for a file it refused;
// source is what it parsed, null for a file it did not parse; bytes, where
// not null, the bytes of a file refused past a count bound.
sc_dump_report_t sc_dump_diagnose_load(sc_profile_status_t status, const TiXmlDocument &doc,
                                       const sc_profile_refusal_t &why,
                                       const sc_dump_source_t *source, const std::string *bytes);

// After a load that parsed but found no top-level dvr element.
sc_dump_report_t sc_dump_diagnose_no_dvr(const TiXmlDocument &doc, const sc_dump_source_t &source);
