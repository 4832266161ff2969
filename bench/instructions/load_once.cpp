// SPDX-License-Identifier: MIT
// One load of a profile, for bench/count-instructions.sh to count under
// callgrind: the loader's full load (its own reading of the file, the parse,
// every key of the schema into a record, the release) or TinyXML's LoadFile
// and the release. Each is counted on its second run in the process, so that
// neither pays inside the count for what only a first run costs (binding the
// library's symbols, the allocator's first arena).
//   load_once loader|tinyxml FILE
#include "sc_config.h"
#include "sc_profile_file.h"
#include "sc_read.h"

#include <tinyxml.h>

#include <cstdio>
#include <cstring>

namespace
{

// Zero before each load, outside the count, as the process-wide record is
// zero before the one load of a run.
sc_config_t config;

bool loader_load(const char *path)
{
    TiXmlDocument doc(path);
    if (sc_profile_load(&doc, path, nullptr) != SC_PROFILE_PARSED) {
        return false;
    }
    const TiXmlElement *dvr = doc.FirstChildElement("dvr");
    if (dvr == nullptr) {
        return false;
    }
    sc_read_profile(dvr, &config);
    doc.Clear();
    return true;
}

bool tinyxml_load(const char *path)
{
    TiXmlDocument doc(path);
    if (!doc.LoadFile(path) || doc.FirstChildElement("dvr") == nullptr) {
        return false;
    }
    doc.Clear();
    return true;
}

} // namespace

// The counted runs, by these names (callgrind --toggle-collect).
extern "C" __attribute__((noinline)) bool dba_counted_loader_load(const char *path)
{
    return loader_load(path);
}

extern "C" __attribute__((noinline)) bool dba_counted_tinyxml_load(const char *path)
{
    return tinyxml_load(path);
}

int main(int argc, char **argv)
{
    if (argc != 3 ||
        (std::strcmp(argv[1], "loader") != 0 && std::strcmp(argv[1], "tinyxml") != 0)) {
        std::fprintf(stderr, "usage: load_once loader|tinyxml FILE\n");
        return 2;
    }
    const char *path = argv[2];
    bool ok;
    if (std::strcmp(argv[1], "loader") == 0) {
        ok = loader_load(path);
        std::memset(&config, 0, sizeof(config));
        ok = ok && dba_counted_loader_load(path);
    } else {
        ok = tinyxml_load(path) && dba_counted_tinyxml_load(path);
    }
    if (!ok) {
        std::fprintf(stderr, "load_once: %s does not load\n", path);
        return 1;
    }
    return 0;
}
