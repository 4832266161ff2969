// SPDX-License-Identifier: MIT
// Reading profile files for TinyXML. TinyXML's own LoadFile is the oracle
// wherever it stays inside the file's text: the same text must give the same
// tree or the same error at the same place. Where it does not stay inside,
// the reader must stop at the text's end.
#include "sc_profile_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <tinyxml.h>
#include <unistd.h>
#include <vector>

namespace
{

class ScProfileFile : public testing::Test
{
  protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/sc_profile_file_test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        path_ = dir_ + "/dvr.xml";
    }
    void TearDown() override
    {
        std::remove(path_.c_str());
        EXPECT_EQ(rmdir(dir_.c_str()), 0) << "left files in " << dir_;
    }

    void write(const std::string &bytes)
    {
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(out.good());
    }

    std::string dir_;
    std::string path_;
};

std::string printed(const TiXmlDocument &doc)
{
    TiXmlPrinter printer;
    doc.Accept(&printer);
    return printer.Str();
}

bool padded(const sc_profile_text_t &text)
{
    for (size_t i = 0; i < SC_PROFILE_TEXT_PAD; ++i) {
        if (text.bytes[text.len + i] != '\0') {
            return false;
        }
    }
    return true;
}

std::string repeated(const char *piece, size_t times)
{
    std::string bytes;
    for (size_t i = 0; i < times; ++i) {
        bytes += piece;
    }
    return bytes;
}

// The elements and attributes of a tree, as its parser made them.
// The tree's elements, attributes and nodes; texts that begin at no '<' of
// their own (all but CDATA sections) go to *texts instead of the nodes.
void count_tree(const TiXmlNode *node, sc_profile_counts_t *counts, size_t *texts)
{
    for (const TiXmlNode *child = node->FirstChild(); child != nullptr;
         child = child->NextSibling()) {
        const TiXmlText *text = child->ToText();
        if (text != nullptr && !text->CDATA()) {
            ++*texts;
        } else {
            ++counts->nodes;
        }
        const TiXmlElement *element = child->ToElement();
        if (element != nullptr) {
            ++counts->elements;
            for (const TiXmlAttribute *a = element->FirstAttribute(); a != nullptr; a = a->Next()) {
                ++counts->attributes;
            }
        }
        count_tree(child, counts, texts);
    }
}

struct TextCase {
    const char *name;
    std::string file;
    std::string text;
};

const TextCase TEXT_CASES[] = {
    {"plain", "<dvr a=\"1\"/>\n", "<dvr a=\"1\"/>\n"},
    {"crlf_and_lone_cr", "<dvr\r\na=\"x\ry\"\r\r\n/>", "<dvr\na=\"x\ny\"\n\n/>"},
    {"stops_at_the_first_nul", std::string("<dvr/>\0<a/>", 11), "<dvr/>"},
    {"empty", "", ""},
    {"cr_at_the_end", "<dvr/>\r", "<dvr/>\n"},
    {"cr_after_the_first_nul", std::string("<dvr/>\0\r\n<a/>", 13), "<dvr/>"},
    {"cr_after_a_long_stretch_without", "<dvr a=\"" + std::string(5000, 'x') + "\"/>\r\n\r",
     "<dvr a=\"" + std::string(5000, 'x') + "\"/>\n\n"},
};

class ScProfileText : public ScProfileFile, public testing::WithParamInterface<TextCase>
{
};

TEST_P(ScProfileText, ReadsTheTextTinyXmlWouldParseFollowedByZeros)
{
    const TextCase &c = GetParam();
    write(c.file);
    sc_profile_text_t text;
    ASSERT_TRUE(sc_profile_text_read(path_.c_str(), &text, nullptr));
    EXPECT_EQ(std::string(text.bytes, text.len), c.text);
    EXPECT_TRUE(padded(text));
    sc_profile_text_release(&text);
}

// The bytes and the text a checker reports on are those of the load itself.
TEST_P(ScProfileText, LoadKeepingGivesTheFileAndTheParsedTextOfTheSameLoad)
{
    const TextCase &c = GetParam();
    write(c.file);
    TiXmlDocument plain, keeping;
    const sc_profile_status_t expected = sc_profile_load(&plain, path_.c_str(), nullptr);
    std::string raw = "stale", parsed = "stale";
    EXPECT_EQ(sc_profile_load_keeping(&keeping, path_.c_str(), nullptr, &raw, &parsed), expected);
    EXPECT_EQ(raw, c.file);
    EXPECT_EQ(parsed, c.text);
    EXPECT_EQ(printed(keeping), printed(plain));
    EXPECT_EQ(keeping.ErrorId(), plain.ErrorId());
}

INSTANTIATE_TEST_SUITE_P(Files, ScProfileText, testing::ValuesIn(TEXT_CASES),
                         [](const testing::TestParamInfo<TextCase> &info) {
                             return std::string(info.param.name);
                         });

// A pipe's read end by its /proc/self/fd name, with a writer that offers
// bytes: the name opens as a FIFO, which is refused without reading.
sc_profile_refusal_t refusal_of_pipe(const std::string &bytes)
{
    sc_profile_refusal_t why = {};
    int fds[2];
    if (pipe(fds) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return why;
    }
    // The reader stops without reading: that must not leave the writer
    // blocked, nor kill the process with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    std::thread writer([&bytes, fd = fds[1]] {
        for (size_t done = 0; done < bytes.size();) {
            const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n <= 0) {
                break;
            }
            done += static_cast<size_t>(n);
        }
        close(fd);
    });
    const std::string name = "/proc/self/fd/" + std::to_string(fds[0]);
    sc_profile_text_t text;
    EXPECT_FALSE(sc_profile_text_read(name.c_str(), &text, &why));
    EXPECT_EQ(text.bytes, nullptr);
    close(fds[0]);
    writer.join();
    return why;
}

// A regular file is read whole, whatever its size up to the limit, in one
// piece of its size; a file whose size says 0, as those of /proc do, in
// pieces that grow until it ends.
TEST_F(ScProfileFile, RegularFilesAreReadWhole)
{
    const std::string frame = "<dvr a=\"\"/>";
    for (size_t size : {size_t{SC_PROFILE_BYTES_MAX}, size_t{16375}, size_t{16376}, size_t{16377},
                        size_t{16383}, size_t{16384}, size_t{16385}, size_t{32760}}) {
        const std::string value(size - frame.size(), 'x');
        write("<dvr a=\"" + value + "\"/>");
        TiXmlDocument doc(path_.c_str());
        ASSERT_EQ(sc_profile_load(&doc, path_.c_str(), nullptr), SC_PROFILE_PARSED)
            << doc.ErrorDesc();
        EXPECT_EQ(std::string(doc.FirstChildElement("dvr")->Attribute("a")), value) << size;
    }

    std::ifstream in("/proc/version", std::ios::binary);
    const std::string want((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(want.empty());
    sc_profile_text_t text;
    ASSERT_TRUE(sc_profile_text_read("/proc/version", &text, nullptr));
    EXPECT_EQ(std::string(text.bytes, text.len), want);
    EXPECT_TRUE(padded(text));
    sc_profile_text_release(&text);
}

// A file of the limit's size is read (its sparse zeros are an empty text);
// one byte more is refused from its size, without reading it.
TEST_F(ScProfileFile, FilesPastTheLimitAreRefused)
{
    for (size_t size : {size_t{SC_PROFILE_BYTES_MAX}, size_t{SC_PROFILE_BYTES_MAX} + 1}) {
        write("");
        ASSERT_EQ(truncate(path_.c_str(), static_cast<off_t>(size)), 0);
        TiXmlDocument doc(path_.c_str());
        sc_profile_refusal_t why;
        const sc_profile_status_t status = sc_profile_load(&doc, path_.c_str(), &why);
        if (size <= SC_PROFILE_BYTES_MAX) {
            EXPECT_EQ(status, SC_PROFILE_NOT_XML);
            EXPECT_EQ(doc.ErrorId(), TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY);
        } else {
            EXPECT_EQ(status, SC_PROFILE_OVER_BOUND);
            EXPECT_EQ(why.bound, SC_PROFILE_BOUND_BYTES);
            EXPECT_EQ(why.found, size);
        }
    }
}

// Whatever they hold, a pipe and a device are not read at all.
TEST_F(ScProfileFile, OnlyRegularFilesAreRead)
{
    for (const std::string &bytes : {std::string("<dvr a=\"1\"/>"), std::string(70000, ' ')}) {
        const sc_profile_refusal_t why = refusal_of_pipe(bytes);
        EXPECT_EQ(why.status, SC_PROFILE_NOT_REGULAR);
        EXPECT_EQ(why.file_type, static_cast<uint32_t>(S_IFIFO));
    }
    TiXmlDocument endless("/dev/zero");
    sc_profile_refusal_t why;
    EXPECT_EQ(sc_profile_load(&endless, "/dev/zero", &why), SC_PROFILE_NOT_REGULAR);
    EXPECT_EQ(why.file_type, static_cast<uint32_t>(S_IFCHR));
    EXPECT_FALSE(endless.Error());
}

// Whether anything opened or closed the file watched since the last call:
// the kernel reports each open and close (inotify), stat calls not.
bool touched(int watcher)
{
    alignas(inotify_event) char events[4096];
    const ssize_t n = read(watcher, events, sizeof events);
    EXPECT_TRUE(n > 0 || errno == EAGAIN) << std::strerror(errno);
    return n > 0;
}

// Opening a device can act on it, so what is not a regular file is refused
// from its name alone. After each load, the watch must be shown to see an
// open of the file, or its silence would prove nothing.
TEST_F(ScProfileFile, OtherFilesAreRefusedWithoutBeingOpened)
{
    const std::string fifo = dir_ + "/fifo";
    const std::string folder = dir_ + "/folder";
    const std::string device = dir_ + "/null";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0) << std::strerror(errno);
    ASSERT_EQ(symlink(fifo.c_str(), path_.c_str()), 0) << std::strerror(errno);
    // A device node of the kind /dev/null is, which no open can harm. Only
    // root may make one: for others that case is left out.
    const bool have_device = mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
    ASSERT_TRUE(have_device || errno == EPERM) << std::strerror(errno);
    struct {
        const char *name;
        std::string path;
        std::string watched;
        uint32_t file_type;
    } cases[] = {
        {"a FIFO", fifo, fifo, S_IFIFO},
        {"a link to a FIFO", path_, fifo, S_IFIFO},
        {"a directory", folder, folder, S_IFDIR},
        {"a device", device, device, S_IFCHR},
    };
    for (const auto &c : cases) {
        if (c.watched == device && !have_device) {
            continue;
        }
        const int watcher = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watcher, 0) << std::strerror(errno);
        ASSERT_GE(inotify_add_watch(watcher, c.watched.c_str(), IN_OPEN | IN_CLOSE), 0)
            << c.name << ": " << std::strerror(errno);
        sc_profile_text_t text;
        sc_profile_refusal_t why;
        EXPECT_FALSE(sc_profile_text_read(c.path.c_str(), &text, &why)) << c.name;
        EXPECT_EQ(why.status, SC_PROFILE_NOT_REGULAR) << c.name;
        EXPECT_EQ(why.file_type, c.file_type) << c.name;
        EXPECT_FALSE(touched(watcher)) << c.name << " was opened";
        const int fd = open(c.watched.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(fd, 0) << c.name << ": " << std::strerror(errno);
        close(fd);
        EXPECT_TRUE(touched(watcher)) << c.name << ": the watch saw no open";
        close(watcher);
    }
    std::remove(device.c_str());
    std::remove(fifo.c_str());
    rmdir(folder.c_str());
}

TEST_F(ScProfileFile, RefusalsSayWhyAndLeaveTheDocumentEmpty)
{
    struct {
        const char *name;
        std::string path;
        sc_profile_status_t status;
        int error;
        uint32_t file_type;
    } cases[] = {
        {"missing", path_, SC_PROFILE_UNREADABLE, ENOENT, 0},
        {"a directory", dir_, SC_PROFILE_NOT_REGULAR, 0, S_IFDIR},
    };
    for (const auto &c : cases) {
        TiXmlDocument doc(c.path.c_str());
        sc_profile_refusal_t why;
        EXPECT_EQ(sc_profile_load(&doc, c.path.c_str(), &why), c.status) << c.name;
        EXPECT_EQ(why.status, c.status) << c.name;
        EXPECT_EQ(why.error, c.error) << c.name;
        EXPECT_EQ(why.file_type, c.file_type) << c.name;
        EXPECT_FALSE(doc.Error()) << c.name;
        EXPECT_EQ(doc.FirstChild(), nullptr) << c.name;
    }
}

// Each bound refuses before the parser: the document stays empty, and the
// refusal names the bound and the count found.
TEST_F(ScProfileFile, ADocumentPastABoundIsNeverParsed)
{
    struct {
        sc_profile_bound_t bound;
        std::string bytes;
        size_t found;
    } cases[] = {
        {SC_PROFILE_BOUND_ELEMENTS, repeated("<a", SC_PROFILE_ELEMENTS_MAX + 1),
         SC_PROFILE_ELEMENTS_MAX + 1},
        {SC_PROFILE_BOUND_ELEMENTS, repeated("<!-- <_ -->", SC_PROFILE_ELEMENTS_MAX + 1),
         SC_PROFILE_ELEMENTS_MAX + 1},
        {SC_PROFILE_BOUND_ELEMENTS, "<dvr a=\"" + std::string(60, '<') + "\u00e9\"/>", 2},
        {SC_PROFILE_BOUND_NODES, repeated("<!---->", SC_PROFILE_NODES_MAX + 1),
         SC_PROFILE_NODES_MAX + 1},
        {SC_PROFILE_BOUND_NODES, "<dvr a=\"" + std::string(SC_PROFILE_NODES_MAX, '<') + "\"/>",
         SC_PROFILE_NODES_MAX + 1},
        {SC_PROFILE_BOUND_ATTRIBUTES,
         "<dvr a=\"" + std::string(SC_PROFILE_ATTRIBUTES_MAX, '=') + "\"/>",
         SC_PROFILE_ATTRIBUTES_MAX + 1},
        {SC_PROFILE_BOUND_BYTES, std::string(SC_PROFILE_BYTES_MAX + 1, ' '),
         SC_PROFILE_BYTES_MAX + 1},
    };
    for (const auto &c : cases) {
        write(c.bytes);
        TiXmlDocument doc(path_.c_str());
        sc_profile_refusal_t why;
        const sc_profile_status_t status = sc_profile_load(&doc, path_.c_str(), &why);
        if (c.found <= sc_profile_bound_info[c.bound].limit) {
            EXPECT_NE(status, SC_PROFILE_OVER_BOUND) << c.found;
            continue;
        }
        EXPECT_EQ(status, SC_PROFILE_OVER_BOUND);
        EXPECT_EQ(why.bound, c.bound);
        EXPECT_EQ(why.found, c.found);
        EXPECT_EQ(doc.FirstChild(), nullptr);
        EXPECT_FALSE(doc.Error());
    }
}

// In UTF-8, TinyXML steps over a character by the length its first byte
// announces. LoadFile leaves the file's bytes after a NUL in its buffer, so
// the step from 0xF2 lands past the NUL on the closing quote, and the
// attribute after it is read from beyond the document's end (Debian's
// TinyXML 2.6.2 loads this file with support_rtc 1). The reader zeroes
// everything after the NUL: the element is unterminated there.
TEST_F(ScProfileFile, NothingPastTheTextsEndIsParsed)
{
    write(std::string("\xef\xbb\xbf<dvr a=\"\xf2\0xx\" support_rtc=\"1\"/>", 34));
    TiXmlDocument doc(path_.c_str());
    EXPECT_EQ(sc_profile_load(&doc, path_.c_str(), nullptr), SC_PROFILE_NOT_XML);
    EXPECT_EQ(doc.ErrorId(), TiXmlBase::TIXML_ERROR_PARSING_ELEMENT);
}

// Documents built from fragments that exercise TinyXML's declarations,
// encodings, quoting, comments, line ends and errors.
std::string random_document(std::mt19937 *rng)
{
    static const char *const FRAGMENTS[] = {
        "<dvr",
        "<a",
        ">",
        "/>",
        "</a>",
        "</dvr>",
        " k=\"v\"",
        " k='v'",
        " k=v",
        " k=\"<>&amp;\"",
        " k=\"&#x41;&#66;&lt;\"",
        " k=\"\xc3\xa9\xe2\x82\xac\"",
        " k=\"",
        "\"",
        "=",
        "<?xml version=\"1.0\"?>",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
        "<?xml encoding=\"ISO-8859-1\"?>",
        "<?xml",
        "<!-- c -->",
        "<!--",
        "<![CDATA[x<y]]>",
        "<!DOCTYPE dvr>",
        "\xef\xbb\xbf",
        "text",
        "\xc3\xa9",
        "\r\n",
        "\r",
        "\n",
        " ",
        "\t",
        "&",
        "<",
    };
    std::uniform_int_distribution<size_t> pick(0, sizeof FRAGMENTS / sizeof FRAGMENTS[0] - 1);
    std::uniform_int_distribution<int> count(1, 24);
    std::string doc;
    const int n = count(*rng);
    for (int i = 0; i < n; ++i) {
        doc += FRAGMENTS[pick(*rng)];
    }
    return doc;
}

// LoadFile stays inside its buffer when the text holds no NUL and its last
// three bytes are ASCII: no character step then reaches past the end.
bool library_stays_inside(const std::string &file)
{
    if (file.find('\0') != std::string::npos) {
        return false;
    }
    for (size_t i = file.size() >= 3 ? file.size() - 3 : 0; i < file.size(); ++i) {
        if (static_cast<unsigned char>(file[i]) >= 0x80) {
            return false;
        }
    }
    return true;
}

// The counts byte by byte, as their definition reads.
sc_profile_counts_t counted_bytewise(const std::string &text)
{
    sc_profile_counts_t counts = {0, 0, 0};
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '<') {
            ++counts.nodes;
            counts.elements += sc_profile_name_start(static_cast<unsigned char>(text[i + 1]));
        } else if (text[i] == '=') {
            ++counts.attributes;
        }
    }
    return counts;
}

TEST(ScProfileCount, CountsEveryByteSought)
{
    std::mt19937 rng(20261221);
    std::vector<std::string> texts = {"", "=", "<", "<a", "<=", "==<a<_<:<1< <\x7f<\x80", "a=b<c"};
    for (int i = 0; i < 2000; ++i) {
        texts.push_back(random_document(&rng));
    }
    texts.push_back(std::string(70000, '=') + "<a");
    for (const std::string &text : texts) {
        const sc_profile_counts_t want = counted_bytewise(text);
        const sc_profile_counts_t got = sc_profile_count(text.c_str(), text.size());
        ASSERT_EQ(got.elements, want.elements) << testing::PrintToString(text);
        ASSERT_EQ(got.attributes, want.attributes) << testing::PrintToString(text);
        ASSERT_EQ(got.nodes, want.nodes) << testing::PrintToString(text);
    }
}

// Counts written out by hand, byte by byte, for the bytes at the edges of a
// name's first character: 0x7F and above begin an element, and every '<'
// begins a node whatever follows it.
TEST(ScProfileCount, KnownCounts)
{
    const struct {
        const char *text;
        size_t elements;
        size_t nodes;
        size_t attributes;
    } cases[] = {
        {"<\x7f", 1, 1, 0},
        {"<\x7e", 0, 1, 0},
        {"<\x7f<\x7f<\x7f", 3, 3, 0},
        {"<\x80<\xff<@<[<`<{", 2, 6, 0},
        {"<!---->t<?x?>t<>t</a>", 0, 4, 0},
        {"<a b=\"<\x7f\"/><_<:<Z<z<0<-<.", 6, 9, 1},
        {"<", 0, 1, 0},
    };
    for (const auto &c : cases) {
        const sc_profile_counts_t got = sc_profile_count(c.text, std::strlen(c.text));
        EXPECT_EQ(got.elements, c.elements) << testing::PrintToString(c.text);
        EXPECT_EQ(got.nodes, c.nodes) << testing::PrintToString(c.text);
        EXPECT_EQ(got.attributes, c.attributes) << testing::PrintToString(c.text);
    }
}

TEST_F(ScProfileFile, ParsesAsTinyXmlsLoadFileDoes)
{
    std::mt19937 rng(20261220);
    int compared = 0;
    int parsed = 0;
    for (int i = 0; i < 8000; ++i) {
        const std::string file = random_document(&rng);
        if (!library_stays_inside(file)) {
            continue;
        }
        write(file);
        TiXmlDocument want(path_.c_str());
        const bool want_ok = want.LoadFile(path_.c_str());
        TiXmlDocument got(path_.c_str());
        const sc_profile_status_t status = sc_profile_load(&got, path_.c_str(), nullptr);
        ASSERT_NE(status, SC_PROFILE_OVER_BOUND);
        ASSERT_EQ(status == SC_PROFILE_PARSED, want_ok) << testing::PrintToString(file);
        ASSERT_EQ(got.ErrorId(), want.ErrorId()) << testing::PrintToString(file);
        ASSERT_EQ(got.ErrorRow(), want.ErrorRow()) << testing::PrintToString(file);
        ASSERT_EQ(got.ErrorCol(), want.ErrorCol()) << testing::PrintToString(file);
        ASSERT_EQ(printed(got), printed(want)) << testing::PrintToString(file);
        // The bounds' proofs, held against what LoadFile made, parsed or not:
        // each element its own '<' before a name, each attribute its own '='.
        sc_profile_counts_t made = {0, 0, 0};
        size_t texts = 0;
        count_tree(&want, &made, &texts);
        const sc_profile_counts_t counted = sc_profile_count(file.c_str(), file.size());
        ASSERT_LE(made.elements, counted.elements) << testing::PrintToString(file);
        ASSERT_LE(made.attributes, counted.attributes) << testing::PrintToString(file);
        // Every node but a text its own '<', and every text ends at one or
        // at the end.
        ASSERT_LE(made.nodes, counted.nodes) << testing::PrintToString(file);
        ASSERT_LE(texts, counted.nodes + 1) << testing::PrintToString(file);
        ++compared;
        parsed += want_ok ? 1 : 0;
    }
    // The generator must reach both outcomes for the comparison to mean much.
    EXPECT_GT(parsed, 1000);
    EXPECT_GT(compared - parsed, 1000);
}

} // namespace
