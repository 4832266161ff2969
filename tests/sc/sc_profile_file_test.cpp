// Reading profile files for TinyXML. TinyXML's own LoadFile is the oracle
// wherever it stays inside the file's text: the same text must give the same
// tree or the same error at the same place. Where it does not stay inside,
// the reader must stop at the text's end.
#include "sc_profile_file.h"
#include "sc_xml_depth.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <tinyxml.h>
#include <unistd.h>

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
};

class ScProfileText : public ScProfileFile, public testing::WithParamInterface<TextCase>
{
};

TEST_P(ScProfileText, ReadsTheTextTinyXmlWouldParseFollowedByZeros)
{
    const TextCase &c = GetParam();
    write(c.file);
    sc_profile_text_t text;
    ASSERT_TRUE(sc_profile_text_read(path_.c_str(), &text));
    EXPECT_EQ(std::string(text.bytes, text.len), c.text);
    EXPECT_TRUE(padded(text));
    sc_profile_text_release(&text);
}

INSTANTIATE_TEST_SUITE_P(Files, ScProfileText, testing::ValuesIn(TEXT_CASES),
                         [](const testing::TestParamInfo<TextCase> &info) {
                             return std::string(info.param.name);
                         });

// Reads bytes that arrive through a pipe, whose size is unknown to the
// reader, by its /proc/self/fd name.
bool read_through_pipe(const std::string &bytes, sc_profile_text_t *text)
{
    int fds[2];
    if (pipe(fds) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return false;
    }
    // A reader that stops early must not leave the writer blocked, nor kill
    // the process with SIGPIPE.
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
    const bool read = sc_profile_text_read(name.c_str(), text);
    const int error = errno;
    close(fds[0]);
    writer.join();
    errno = error;
    return read;
}

// A regular file is read in one piece of its size; a pipe in pieces that
// grow until it ends, and its end may fall anywhere near the room kept for
// the zero bytes after the text.
TEST_F(ScProfileFile, LargeFilesAndPipesAreReadWhole)
{
    const std::string frame = "<dvr a=\"\"/>";
    for (size_t size : {size_t{100000}, size_t{16375}, size_t{16376}, size_t{16377}, size_t{16383},
                        size_t{16384}, size_t{16385}, size_t{32760}}) {
        const std::string value(size - frame.size(), 'x');
        const std::string bytes = "<dvr a=\"" + value + "\"/>";
        write(bytes);
        TiXmlDocument doc(path_.c_str());
        ASSERT_EQ(sc_profile_load(&doc, path_.c_str()), SC_PROFILE_PARSED) << doc.ErrorDesc();
        EXPECT_EQ(std::string(doc.FirstChildElement("dvr")->Attribute("a")), value) << size;

        sc_profile_text_t text;
        ASSERT_TRUE(read_through_pipe(bytes, &text)) << size << ": " << std::strerror(errno);
        EXPECT_EQ(std::string(text.bytes, text.len), bytes) << size;
        EXPECT_TRUE(padded(text)) << size;
        sc_profile_text_release(&text);
    }
}

// A file of the limit's size is read (its sparse zeros are an empty text);
// one byte more, or a source that never ends, is refused without reading it
// all into memory.
TEST_F(ScProfileFile, FilesPastTheLimitAreRefused)
{
    for (size_t size : {size_t{SC_PROFILE_FILE_MAX}, size_t{SC_PROFILE_FILE_MAX} + 1}) {
        write("");
        ASSERT_EQ(truncate(path_.c_str(), static_cast<off_t>(size)), 0);
        TiXmlDocument doc(path_.c_str());
        errno = 0;
        const sc_profile_status_t status = sc_profile_load(&doc, path_.c_str());
        if (size <= SC_PROFILE_FILE_MAX) {
            EXPECT_EQ(status, SC_PROFILE_NOT_XML);
            EXPECT_EQ(doc.ErrorId(), TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY);
        } else {
            EXPECT_EQ(status, SC_PROFILE_UNREADABLE);
            EXPECT_EQ(errno, EFBIG);
        }
    }
    TiXmlDocument endless("/dev/zero");
    errno = 0;
    EXPECT_EQ(sc_profile_load(&endless, "/dev/zero"), SC_PROFILE_UNREADABLE);
    EXPECT_EQ(errno, EFBIG);
    EXPECT_EQ(endless.ErrorId(), TiXmlBase::TIXML_ERROR_OPENING_FILE);

    sc_profile_text_t text;
    EXPECT_FALSE(read_through_pipe(std::string(SC_PROFILE_FILE_MAX + 1, ' '), &text));
    EXPECT_EQ(errno, EFBIG);
}

TEST_F(ScProfileFile, UnreadableFilesCarryErrnoAndTinyXmlsOpenError)
{
    struct {
        const char *name;
        std::string path;
        int error;
    } cases[] = {
        {"missing", path_, ENOENT},
        {"a directory", dir_, EISDIR},
    };
    for (const auto &c : cases) {
        TiXmlDocument doc(c.path.c_str());
        errno = 0;
        EXPECT_EQ(sc_profile_load(&doc, c.path.c_str()), SC_PROFILE_UNREADABLE) << c.name;
        EXPECT_EQ(errno, c.error) << c.name;
        EXPECT_EQ(doc.ErrorId(), TiXmlBase::TIXML_ERROR_OPENING_FILE) << c.name;
        EXPECT_EQ(doc.ErrorRow(), 0) << c.name;
    }
}

TEST_F(ScProfileFile, ADeepDocumentIsNeverParsed)
{
    std::string deep;
    for (int i = 0; i < SC_XML_DEPTH_MAX + 1; ++i) {
        deep += "<a>";
    }
    write(deep);
    TiXmlDocument doc(path_.c_str());
    EXPECT_EQ(sc_profile_load(&doc, path_.c_str()), SC_PROFILE_TOO_DEEP);
    EXPECT_EQ(doc.FirstChild(), nullptr);
    EXPECT_FALSE(doc.Error());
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
    EXPECT_EQ(sc_profile_load(&doc, path_.c_str()), SC_PROFILE_NOT_XML);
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
        const sc_profile_status_t status = sc_profile_load(&got, path_.c_str());
        ASSERT_NE(status, SC_PROFILE_TOO_DEEP);
        ASSERT_EQ(status == SC_PROFILE_PARSED, want_ok) << testing::PrintToString(file);
        ASSERT_EQ(got.ErrorId(), want.ErrorId()) << testing::PrintToString(file);
        ASSERT_EQ(got.ErrorRow(), want.ErrorRow()) << testing::PrintToString(file);
        ASSERT_EQ(got.ErrorCol(), want.ErrorCol()) << testing::PrintToString(file);
        ASSERT_EQ(printed(got), printed(want)) << testing::PrintToString(file);
        ++compared;
        parsed += want_ok ? 1 : 0;
    }
    // The generator must reach both outcomes for the comparison to mean much.
    EXPECT_GT(parsed, 1000);
    EXPECT_GT(compared - parsed, 1000);
}

} // namespace
