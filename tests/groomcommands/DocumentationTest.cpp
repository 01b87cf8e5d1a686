// Where the documentation lives, from MAVO_DOCS or a walk up from MAVO_DIR. Each case runs in a child
// process with its own environment, since a successful walk sets MAVO_DOCS for the whole process.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "YMavoDocumentation.h"

namespace {

struct Answer {
    std::string base, warning, docsAfter;
};

// Runs baseURL in a child with exactly the given variables set ("" unset), and brings back its answer.
Answer inChild(const char* docs, const char* dir) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        ::unsetenv("MAVO_DOCS");
        ::unsetenv("MAVO_DIR");
        if (docs) ::setenv("MAVO_DOCS", docs, 1);
        if (dir) ::setenv("MAVO_DIR", dir, 1);
        std::string warning;
        const std::string base = YMavoDocumentation::baseURL(warning);
        const char* after = std::getenv("MAVO_DOCS");
        const std::string out = base + '\n' + warning + '\n' + (after ? after : "<unset>") + '\n';
        if (::write(fds[1], out.data(), out.size()) != ssize_t(out.size())) ::_exit(2);
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string text;
    char buf[512];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) text.append(buf, std::size_t(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    Answer a;
    const std::size_t n1 = text.find('\n'), n2 = text.find('\n', n1 + 1), n3 = text.find('\n', n2 + 1);
    if (n1 == std::string::npos || n2 == std::string::npos || n3 == std::string::npos) return a;
    a.base = text.substr(0, n1);
    a.warning = text.substr(n1 + 1, n2 - n1 - 1);
    a.docsAfter = text.substr(n2 + 1, n3 - n2 - 1);
    return a;
}

std::string pythonURI(const std::string& path) {
    const std::string command = "/usr/bin/python3 -c 'import pathlib,sys; print(pathlib.Path(sys.argv[1]).as_uri())' '" +
                                path + "'";
    FILE* p = ::popen(command.c_str(), "r");
    EXPECT_NE(p, nullptr);
    std::string out;
    char buf[512];
    for (std::size_t n; p && (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    if (p) {
        EXPECT_EQ(::pclose(p), 0);
    }
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

const char* const kMalformatted = "ymMavoHelp malformatted url, check MAVO_DOCS environment variable is valid";
const char* const kNotInstalled =
    "ymMavoHelp documentation is not installed and MAVO_DOCS environment variable not set";

TEST(Documentation, TheFormsOfMavoDocsGiveTheirBases) {
    struct Row {
        const char* docs;
        const char* base;
        const char* warning;
    };
    const Row rows[] = {
        {"http://docs.example.com/mavo", "http://docs.example.com/mavo/", ""},
        {"http://docs.example.com/mavo/", "http://docs.example.com/mavo/", ""},
        {"./docs", "file://./docs/", ""},
        {"docs", "", kMalformatted},
        {"", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.docs);
        const Answer a = inChild(row.docs, "/should/not/be/walked");
        EXPECT_EQ(a.base, row.base);
        EXPECT_EQ(a.warning, row.warning);
    }
    const Answer none = inChild(nullptr, nullptr);
    EXPECT_EQ(none.base, "");
    EXPECT_EQ(none.warning, kNotInstalled);
}

// An absolute folder is a local file URI with no host part, byte for byte as Python writes it.
TEST(Documentation, AbsoluteFoldersAreTheFileURIsPythonWrites) {
    for (const char* path : {"/opt/docs", "/opt/mavo docs/ü", "/a/b%c/d#e?f", "/x;y/\"q\""}) {
        SCOPED_TRACE(path);
        const std::string expected = pythonURI(path);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(YMavoDocumentation::fileURI(path), expected);
        EXPECT_EQ(inChild(path, nullptr).base, expected + "/");
    }
    EXPECT_EQ(inChild("/opt/docs", nullptr).base, "file:///opt/docs/");
}

class DocumentationWalk : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/mavodocsXXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_root = pattern;
        for (const char* d : {"/a", "/a/mavo", "/a/mavo/1.0", "/a/mavo/1.0/maya"})
            ASSERT_EQ(::mkdir((m_root + d).c_str(), 0755), 0);
    }
    void TearDown() override { std::system(("rm -rf '" + m_root + "'").c_str()); }
    std::string m_root;
};

TEST_F(DocumentationWalk, TheNearestDocumentationFolderUpToMavoIsFoundAndStored) {
    const std::string dir = m_root + "/a/mavo/1.0/maya";
    // Nothing up to the "mavo" folder: the walk stops there, quietly, even with a folder above it.
    ASSERT_EQ(::mkdir((m_root + "/a/documentation").c_str(), 0755), 0);
    const Answer none = inChild(nullptr, dir.c_str());
    EXPECT_EQ(none.base, "");
    EXPECT_EQ(none.warning, "");
    EXPECT_EQ(none.docsAfter, "<unset>");
    ASSERT_EQ(::mkdir((m_root + "/a/mavo/documentation").c_str(), 0755), 0);
    const Answer found = inChild(nullptr, dir.c_str());
    const std::string uri = pythonURI(m_root + "/a/mavo/documentation");
    EXPECT_EQ(found.base, uri + "/");
    EXPECT_EQ(found.docsAfter, uri);
    // The nearer folder wins.
    ASSERT_EQ(::mkdir((m_root + "/a/mavo/1.0/documentation").c_str(), 0755), 0);
    EXPECT_EQ(inChild(nullptr, dir.c_str()).base, pythonURI(m_root + "/a/mavo/1.0/documentation") + "/");
}

TEST(Documentation, TopicsFollowTheBaseWithoutQuotesLineFeedsOrSemicolons) {
    EXPECT_EQ(YMavoDocumentation::topicURL("file:///opt/docs/", "braids"), "file:///opt/docs/braids");
    EXPECT_EQ(YMavoDocumentation::topicURL("http://h/\"x\";\n", "a;b\"\nc"), "http://h/xabc");
    EXPECT_EQ(YMavoDocumentation::topicURL("http://h/", ""), "http://h/");
}

}  // namespace
