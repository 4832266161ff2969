// SPDX-License-Identifier: MIT
// A whole profile load from arbitrary bytes of "dvr.xml", the way the host
// tool drives the loader's core: the bytes become a file named dvr.xml in a
// private folder, the loader's reader hands it to TinyXML, the first
// top-level dvr element is read into a fresh zeroed record framed by guard
// bytes, and a hardware variant taken from the input is applied.
//
// Beyond the record's own invariants (texts terminated within their widths
// and zero after, p2pagents_count 0..8, sales_channel 0..3), every field is
// held against TinyXML's own answer for its key: Attribute(name) and
// Attribute(name, int*) / (name, double*) search the element's attribute list
// linearly, independently of the loader's key table. The bounds the reader
// holds the text to are held against the tree TinyXML makes.
#include "fuzz_check.h"
#include "fuzz_guard.h"
#include "fuzz_log.h"
#include "fuzz_text.h"
#include "sc_config.h"
#include "sc_dump/p2pagents.h"
#include "sc_profile_file.h"
#include "sc_read.h"
#include "sc_schema.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tinyxml.h>
#include <unistd.h>

namespace
{

struct framed_config_t {
    unsigned char before[64];
    sc_config_t config;
    unsigned char after[64];
};

std::string g_dir;
std::string g_path;

void remove_folder()
{
    unlink(g_path.c_str());
    rmdir(g_dir.c_str());
}

template <typename T> const T *field_at(const sc_config_t *config, uint32_t offset)
{
    return reinterpret_cast<const T *>(reinterpret_cast<const char *>(config) + offset);
}

int32_t expect_int(const TiXmlElement *dvr, const char *name)
{
    int value = 0;
    dvr->Attribute(name, &value);
    return value;
}

void check_p2pagents(const TiXmlElement *dvr, const sc_key_t &key, const sc_config_t *config)
{
    const sc_p2pagent_t *agents = field_at<sc_p2pagent_t>(config, key.offset);
    const int32_t count = *field_at<int32_t>(config, key.aux);
    FUZZ_CHECK(count >= 0 && count <= SC_P2PAGENTS_MAX);
    const char *value = dvr->Attribute(key.key);
    const sc_dump_p2p_t want = sc_dump_p2p_split(value != nullptr ? value : "");
    FUZZ_CHECK(static_cast<size_t>(count) == want.entries.size());
    for (int32_t i = 0; i < SC_P2PAGENTS_MAX; ++i) {
        const std::string name = i < count ? want.entries[i].stored_name() : "";
        const std::string zone = i < count ? want.entries[i].stored_zone() : "";
        FUZZ_CHECK(fuzz_text_holds(agents[i].name, sizeof agents[i].name, name.c_str()));
        FUZZ_CHECK(fuzz_text_holds(agents[i].zone, sizeof agents[i].zone, zone.c_str()));
    }
}

void check_sales_channel(const TiXmlElement *dvr, const sc_key_t &key, const sc_config_t *config)
{
    const int32_t code = *field_at<int32_t>(config, key.offset);
    FUZZ_CHECK(code >= 0 && code <= 3);
    const char *value = dvr->Attribute(key.key);
    int32_t want = 0;
    if (value != nullptr) {
        const char *names[] = {"normal", "vantel", "smb"};
        for (int32_t i = 0; i < 3; ++i) {
            if (std::strcmp(value, names[i]) == 0) {
                want = i + 1;
            }
        }
    }
    FUZZ_CHECK(code == want);
}

// Every field of a record read from a zeroed one, key by key.
void check_record(const TiXmlElement *dvr, const sc_config_t *config)
{
    for (size_t k = 0; k < sc_key_count; ++k) {
        const sc_key_t &key = sc_keys[k];
        switch (key.kind) {
        case SC_KIND_TEXT: {
            const char *value = dvr->Attribute(key.key);
            FUZZ_CHECK(fuzz_text_holds(field_at<char>(config, key.offset), key.size,
                                       value != nullptr ? value : ""));
            break;
        }
        case SC_KIND_INT:
        case SC_KIND_SENSOR:
            FUZZ_CHECK(*field_at<int32_t>(config, key.offset) == expect_int(dvr, key.key));
            break;
        case SC_KIND_DOUBLE: {
            double want = 0.0;
            dvr->Attribute(key.key, &want);
            FUZZ_CHECK(std::memcmp(field_at<double>(config, key.offset), &want, sizeof want) == 0);
            break;
        }
        case SC_KIND_PTZ_CHANNELS: {
            const int32_t *types = field_at<int32_t>(config, key.offset);
            const int32_t bound = *field_at<int32_t>(config, key.aux);
            for (int32_t i = 0; i < SC_PTZ_CHANNELS_MAX; ++i) {
                char name[SC_KEY_NAME_MAX];
                std::snprintf(name, sizeof name, key.key, static_cast<int>(i));
                FUZZ_CHECK(types[i] == (i < bound ? expect_int(dvr, name) : 0));
            }
            break;
        }
        case SC_KIND_STREAM_BUFFER: {
            const int32_t *sets = field_at<int32_t>(config, key.offset);
            for (int set = 0; set < SC_STREAM_BUFFER_SETS; ++set) {
                char name[SC_KEY_NAME_MAX];
                std::snprintf(name, sizeof name, key.key, set);
                FUZZ_CHECK(sets[set] == expect_int(dvr, name));
            }
            break;
        }
        case SC_KIND_P2PAGENTS:
            check_p2pagents(dvr, key, config);
            break;
        case SC_KIND_SALES_CHANNEL:
            check_sales_channel(dvr, key, config);
            break;
        }
    }
}

// The variant comes from the input without taking bytes from the document:
// -1 (probe failed) or 0..3 from a sum over all bytes.
int variant_of(const uint8_t *data, size_t size)
{
    uint32_t sum = 0;
    for (size_t i = 0; i < size; ++i) {
        sum = sum * 31u + data[i];
    }
    return static_cast<int>(sum % 5u) - 1;
}

// Variant 1 zeroes exactly the five sub-1 GHz fields; any other leaves the
// record as read.
void check_variant(const sc_config_t *read, const sc_config_t *adjusted, int hw_id)
{
    // Copied bytewise, padding included, so that whole records compare.
    sc_config_t want;
    std::memcpy(&want, read, sizeof want);
    if (hw_id == 1) {
        want.sub1g_type = 0;
        want.support_sub1g_rxtx = 0;
        want.support_sub1g_flash = 0;
        want.support_sub1g_apply = 0;
        want.support_dingdong = 0;
    }
    FUZZ_CHECK(std::memcmp(&want, adjusted, sizeof want) == 0);
}

// The elements, attributes and nodes of the tree TinyXML left, by an
// iterative walk: TinyXML links each element into the tree as its parse
// returns, failed or not, so a failed parse leaves what it made too. Texts
// that begin at no '<' of their own (all but CDATA sections) go to *texts
// instead of the nodes.
sc_profile_counts_t tree_counts(const TiXmlDocument &doc, size_t *texts)
{
    sc_profile_counts_t counts = {0, 0, 0};
    const TiXmlNode *node = doc.FirstChild();
    while (node != nullptr) {
        const TiXmlText *text = node->ToText();
        if (text != nullptr && !text->CDATA()) {
            ++*texts;
        } else {
            ++counts.nodes;
        }
        const TiXmlElement *element = node->ToElement();
        if (element != nullptr) {
            ++counts.elements;
            for (const TiXmlAttribute *a = element->FirstAttribute(); a != nullptr; a = a->Next()) {
                ++counts.attributes;
            }
            if (element->FirstChild() != nullptr) {
                node = element->FirstChild();
                continue;
            }
        }
        while (node != nullptr && node->NextSibling() == nullptr) {
            node = node->Parent();
            if (node == &doc) {
                node = nullptr;
            }
        }
        if (node != nullptr) {
            node = node->NextSibling();
        }
    }
    return counts;
}

// The sentences that prove the bounds, held against TinyXML itself: every
// element it made has a '<' before a name's first byte of its own, every
// attribute an '=' of its own, every node but a text a '<' of its own, and
// every text ends at a '<' or at the end, so the text's counts are never
// below the tree's, whether the parse succeeded or not.
void check_bound_proofs(const char *path, const TiXmlDocument &doc)
{
    sc_profile_text_t text;
    FUZZ_CHECK(sc_profile_text_read(path, &text, nullptr));
    const sc_profile_counts_t counted = sc_profile_count(text.bytes, text.len);
    sc_profile_text_release(&text);
    size_t texts = 0;
    const sc_profile_counts_t made = tree_counts(doc, &texts);
    FUZZ_CHECK(made.elements <= counted.elements);
    FUZZ_CHECK(made.attributes <= counted.attributes);
    FUZZ_CHECK(made.nodes <= counted.nodes);
    FUZZ_CHECK(texts <= counted.nodes + 1);
}

// A refusal names a bound that the input does exceed.
void check_refusal(const sc_profile_refusal_t &why, size_t size)
{
    FUZZ_CHECK(why.status == SC_PROFILE_OVER_BOUND);
    FUZZ_CHECK(why.found > sc_profile_bound_info[why.bound].limit);
    FUZZ_CHECK(why.bound != SC_PROFILE_BOUND_BYTES || why.found == size);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/fuzz_profile_load.XXXXXX";
    if (mkdtemp(&pattern[0]) == nullptr) {
        std::perror("fuzz_profile_load: mkdtemp");
        std::abort();
    }
    g_dir = pattern;
    g_path = g_dir + "/dvr.xml";
    std::atexit(remove_folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FILE *f = std::fopen(g_path.c_str(), "wb");
    FUZZ_CHECK(f != nullptr);
    FUZZ_CHECK(std::fwrite(data, 1, size, f) == size);
    FUZZ_CHECK(std::fclose(f) == 0);

    // The loader's own reading, with its bounds before the document reaches
    // TinyXML.
    TiXmlDocument doc(g_path.c_str());
    sc_profile_refusal_t why;
    const sc_profile_status_t status = sc_profile_load(&doc, g_path.c_str(), &why);
    if (status != SC_PROFILE_PARSED && status != SC_PROFILE_NOT_XML) {
        check_refusal(why, size);
        return 0;
    }
    check_bound_proofs(g_path.c_str(), doc);
    if (status != SC_PROFILE_PARSED) {
        doc.Clear();
        return 0;
    }
    const TiXmlElement *dvr = doc.FirstChildElement("dvr");
    if (dvr == nullptr) {
        doc.Clear();
        return 0;
    }

    static framed_config_t frame;
    std::memset(&frame, 0, sizeof frame);
    std::memset(frame.before, FUZZ_GUARD, sizeof frame.before);
    std::memset(frame.after, FUZZ_GUARD, sizeof frame.after);

    fuzz_log_reset();
    sc_read_profile(dvr, &frame.config);
    FUZZ_CHECK(fuzz_guard_intact(frame.before, sizeof frame.before));
    FUZZ_CHECK(fuzz_guard_intact(frame.after, sizeof frame.after));
    check_record(dvr, &frame.config);

    static sc_config_t read;
    std::memcpy(&read, &frame.config, sizeof read);
    const int hw_id = variant_of(data, size);
    sc_apply_hw_variant(&frame.config, hw_id);
    FUZZ_CHECK(fuzz_guard_intact(frame.before, sizeof frame.before));
    FUZZ_CHECK(fuzz_guard_intact(frame.after, sizeof frame.after));
    check_variant(&read, &frame.config, hw_id);

    doc.Clear();
    return 0;
}
