#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "WorkingDir.h"
#include "YMavoHelpers.h"
#include "YMavoMsg.h"
#include "mavotest/Process.h"
#include "mavotest/TempDir.h"

namespace {

namespace H = YMavoHelpers;

// Collects what is written under yMavoError while it lives.
class ErrorCapture {
public:
    ErrorCapture() : m_old(yMavoError.streamBuffer) { yMavoError.streamBuffer = &m_buffer; }
    ~ErrorCapture() {
        yMavoMsg.buffer(nullptr);  // the stream must not keep pointing at the buffer that goes away
        yMavoError.streamBuffer = m_old;
    }
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        std::istringstream in(m_buffer.str());
        std::string line;
        while (std::getline(in, line)) out.push_back(line);
        return out;
    }

private:
    std::stringbuf m_buffer;
    std::streambuf* m_old;
};

std::string python(const std::string& program) {
    const mavotest::ProcessResult r = mavotest::runProcess({mavotest::systemPython(), "-c", program});
    EXPECT_EQ(r.exitCode, 0) << program;
    return r.out;
}

}  // namespace

// ---- build versions

TEST(YMavoHelpersTest, VersionTextOfABuildString) {
    const struct {
        const char* build;
        const char* version;
    } cases[] = {
        {"/sw/Mavo-1.2/linux", "1.2"},
        {"/sw/Mavo-1.2", "NONE"},
        {"Mavo-3.4.5", "3.4.5"},
        {"xMavo-9/abc", "9/abc"},
        {"/sw/trunk/Mavo-1.2/x", "WIP"},
        {"master", "WIP"},
        {"/sw/ymavo/x", "NONE"},
        {"", "NONE"},
        {"/a/Mavo-/b", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(H::getVersionStringFromBuildString(c.build), c.version) << c.build;
}

TEST(YMavoHelpersTest, BuildVersionsCompareNumerically) {
    const struct {
        const char *a, *b;
        int expected;
    } cases[] = {
        {"/r/Mavo-1.2/", "/r/Mavo-1.3/", 1},
        {"/r/Mavo-1.3/", "/r/Mavo-1.3/", 2},
        {"Mavo-1.3", "Mavo-1.2", 3},
        {"Mavo-1.10", "Mavo-1.9", 3},
        {"Mavo-1.9", "Mavo-1.10", 1},
        {"Mavo-2.0", "Mavo-10.0", 1},
        {"Mavo-1.2", "Mavo-1.2.1", 1},
        {"/trunk/Mavo-1.2/", "Mavo-1.3", 0},
        {"Mavo-1.2", "nothing", 0},
        {"Mavo-1.02", "Mavo-1.2", 1},  // equal in value: plain byte order decides, never "equal"
    };
    for (const auto& c : cases)
        EXPECT_EQ(H::compareBuildStringVersion(c.a, c.b), c.expected) << c.a << " " << c.b;

    // The same order as coreutils' version sort on numeric versions.
    const std::vector<std::string> versions = {"1.9",   "1.10", "1.2",  "1.2.1", "10.0", "2.0",    "0.9.99",
                                               "1.0.0", "1.0",  "3.14", "3.2",   "1.11", "2.0.10", "2.0.9"};
    std::string input;
    for (const std::string& v : versions) input += v + "\n";
    const mavotest::ProcessResult sorted = mavotest::runProcess({"/usr/bin/sort", "-V"}, input);
    ASSERT_EQ(sorted.exitCode, 0);
    std::vector<std::string> ours = versions;
    std::sort(ours.begin(), ours.end(), [](const std::string& a, const std::string& b) {
        return H::compareBuildStringVersion("Mavo-" + a, "Mavo-" + b) == 1;
    });
    std::string joined;
    for (const std::string& v : ours) joined += v + "\n";
    EXPECT_EQ(joined, sorted.out);
}

// ---- timing and dates

TEST(YMavoHelpersTest, TimeUnitsOfATimespec) {
    const timespec t{3, 250};
    EXPECT_EQ(H::nanoseconds(&t), 3e9 + 250);
    EXPECT_EQ(H::microseconds(&t), 3e6 + 250 / 1e3);
    EXPECT_EQ(H::milliseconds(&t), 3e3 + 250 / 1e6);
    EXPECT_EQ(H::seconds(&t), 3 + 250 / 1e9);
    const timespec later{5, 500000250};
    EXPECT_EQ(H::nanoseconds(t, later), 2.5e9);
    EXPECT_EQ(H::milliseconds(t, later), H::milliseconds(&later) - H::milliseconds(&t));
    EXPECT_DOUBLE_EQ(H::seconds(t, later), 2.5);
    EXPECT_DOUBLE_EQ(H::microseconds(t, later), 2.5e6);

    // Bounds from the same clock: time() reads a coarser one, which can still show the last
    // second just after the precise clock has passed into the next.
    timespec before{}, after{};
    clock_gettime(CLOCK_REALTIME, &before);
    const timespec n = H::now();
    const double s = H::seconds();
    clock_gettime(CLOCK_REALTIME, &after);
    EXPECT_GE(n.tv_sec, before.tv_sec);
    EXPECT_LE(n.tv_sec, after.tv_sec);
    EXPECT_GE(s, static_cast<double>(before.tv_sec));
    EXPECT_LE(s, static_cast<double>(after.tv_sec) + 1);
}

TEST(YMavoHelpersTest, DateTextsMatchCtime) {
    // POSIX zone strings need no zone database; Python's time.ctime is the reference.
    for (const char* zone : {"UTC0", "ABC-5:30", "EST5EDT"}) {
        mavotest::EnvGuard tz("TZ", zone);
        for (std::uint64_t s : {std::uint64_t(0), std::uint64_t(1700000000), std::uint64_t(951782400),
                                std::uint64_t(253402000000)}) {
            const std::string expected =
                python("import time; print(time.ctime(" + std::to_string(s) + "), end=' ')");
            EXPECT_EQ(H::secondsToDateTimeString(s), expected) << zone << " " << s;
        }
    }
    const std::string now = H::timeString();
    EXPECT_EQ(now.size(), 25u);
    EXPECT_EQ(now.back(), ' ');

    ErrorCapture errors;
    EXPECT_EQ(H::secondsToDateTimeString(std::uint64_t(1) << 62), "");
    EXPECT_EQ(H::secondsToDateTimeString(UINT64_MAX), "");
    EXPECT_EQ(errors.lines(), std::vector<std::string>(2, "YMavoHelpers::secondsToDateTime() failed"));
}

// Grooms are read on several threads at once (render procedurals), each writing the file's date. Without
// TZ the zone is read again on every call (the C library drops and copies its zone name each time).
TEST(YMavoHelpersTest, ConcurrentDateTextsAgreeWithOneThread) {
    mavotest::EnvGuard tz("TZ", nullptr);
    const std::uint64_t times[] = {0, 951782400, 1700000000, 253402000000};
    std::vector<std::string> expected;
    for (std::uint64_t s : times) expected.push_back(H::secondsToDateTimeString(s));
    std::vector<int> wrong(8, 0);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < wrong.size(); ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 200; ++round)
                for (std::size_t k = 0; k < expected.size(); ++k)
                    if (H::secondsToDateTimeString(times[k]) != expected[k]) ++wrong[t];
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(wrong, std::vector<int>(wrong.size(), 0));
    for (const std::string& text : expected) EXPECT_EQ(text.size(), 25u) << text;
}

TEST(YMavoHelpersTest, PrintTimeWritesOneStampedLine) {
    mavotest::TempDir tmp;
    FILE* f = std::fopen(tmp.file("log").c_str(), "w");
    ASSERT_NE(f, nullptr);
    H::printTime("hello there", f, true);
    const std::string text = mavotest::readFile(tmp.file("log"));  // flushed, not yet closed
    std::fclose(f);
    ASSERT_EQ(text.size(), 1 + 25 + 2 + 11 + 1) << text;
    EXPECT_EQ(text.front(), '[');
    EXPECT_EQ(text.substr(26), "] hello there\n");
}

// ---- texture tiles

TEST(YMavoHelpersTest, TileNumbersFromUV) {
    const struct {
        float u, v;
        int perRow, tile;
    } cases[] = {
        {0, 0, 10, 1001},     {3, 2, 10, 1024},   {12, 0, 10, 2013}, {3.9f, 2.7f, 10, 1024},
        {-0.5f, 0, 10, 1001}, {0, 0, 0, -1},      {1, 1, -3, -1},    {NAN, 0, 10, -1},
        {0, 3e9f, 10, -1},    {18, 98, 10, 2999}, {8, 99, 10, 1999},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(H::getOrvoTileNumberFromUV(Yvec2<float>(c.u, c.v), c.perRow), c.tile)
            << c.u << "," << c.v << " per row " << c.perRow;
    }
}

TEST(YMavoHelpersTest, UVFromTileNumbers) {
    Yvec2<float> uv(-7, -7);
    for (int tile : {1000, 3000, 0, -5}) {
        EXPECT_FALSE(H::getUVFromOrvoTileNumber(tile, 10, uv)) << tile;
        EXPECT_EQ(uv.x, -7);
        EXPECT_EQ(uv.y, -7);
    }
    EXPECT_FALSE(H::getUVFromOrvoTileNumber(1024, 0, uv));
    ASSERT_TRUE(H::getUVFromOrvoTileNumber(1024, 10, uv));
    EXPECT_EQ(uv.x, 3);
    EXPECT_EQ(uv.y, 2);
    ASSERT_TRUE(H::getUVFromOrvoTileNumber(2013, 10, uv));
    EXPECT_EQ(uv.x, 12);
    EXPECT_EQ(uv.y, 0) << "the second bank reads back where its tile number came from";
}

TEST(YMavoHelpersTest, BothBanksMapTheSameWayInBothDirections) {
    for (int perRow : {1, 3, 10, 37, 1000}) {
        for (int tile = 1001; tile <= 2999; ++tile) {
            Yvec2<float> uv(0, 0);
            ASSERT_TRUE(H::getUVFromOrvoTileNumber(tile, perRow, uv));
            ASSERT_EQ(H::getOrvoTileNumberFromUV(uv, perRow), tile) << "per row " << perRow;
            const bool secondBank = tile >= 2000;
            ASSERT_EQ(uv.x >= perRow, secondBank) << "tile " << tile << " per row " << perRow;
            ASSERT_LT(uv.x, 2 * perRow);
        }
        // Every UV of either bank in rows 0.. maps to a tile that maps back to it.
        for (int v = 0; v < 40; ++v) {
            for (int u = 0; u < 2 * perRow && u < 60; ++u) {
                const int tile = H::getOrvoTileNumberFromUV(Yvec2<float>(float(u), float(v)), perRow);
                if (tile > 2999 || (u < perRow && tile >= 2000)) continue;
                Yvec2<float> back;
                ASSERT_TRUE(H::getUVFromOrvoTileNumber(tile, perRow, back));
                ASSERT_EQ(back.x, u);
                ASSERT_EQ(back.y, v);
            }
        }
    }
}

// ---- numbers and texts

TEST(YMavoHelpersTest, NumberTextsMatchPrintf) {
    for (long v : {0L, 7L, -12L, LONG_MAX, LONG_MIN}) EXPECT_EQ(H::longToString(v), std::to_string(v));
    // Python's "%g" is C's printf; the largest magnitudes would not fit a small fixed work area.
    const std::vector<std::string> values = {
        "0.1",  "123456789.0", "1e308", "-1.7976931348623157e308", "5e-324", "float('nan')", "float('-inf')",
        "-0.0", "2.5",         "1e-5"};
    for (const std::string& v : values) {
        const double d = std::strtod(python("print(repr(float(" + v + ")))").c_str(), nullptr);
        EXPECT_EQ(H::doubleToString(d), python("print('%g' % (" + v + "), end='')")) << v;
    }
}

TEST(YMavoHelpersTest, TextsToNumbers) {
    EXPECT_EQ(H::stringToLong(""), 0);
    EXPECT_EQ(H::stringToLong("12abc"), 12);
    EXPECT_EQ(H::stringToLong(" -7"), -7);
    EXPECT_EQ(H::stringToLong("abc"), 0);
    EXPECT_EQ(H::stringToLong("0x10"), 0) << "base 10 only";
    EXPECT_EQ(H::stringToLong("99999999999999999999"), LONG_MAX);
    EXPECT_EQ(H::stringToDouble(""), 0.0);
    EXPECT_EQ(H::stringToDouble("1.5e3x"), 1500.0);
    EXPECT_EQ(H::stringToDouble("abc"), 0.0);
}

TEST(YMavoHelpersTest, TextsThatLookValid) {
    for (const char* bad : {"", "none", "None", "NONE", "__NONE__", "null", "Null", "NULL", "__NULL__"})
        EXPECT_FALSE(H::stringLooksValid(bad)) << bad;
    for (const char* good : {"None ", "nul", "__null__", "x", " "})
        EXPECT_TRUE(H::stringLooksValid(good)) << good;
    EXPECT_FALSE(H::stringLooksValid(H::NullTokenString));
}

TEST(YMavoHelpersTest, Substitute) {
    const struct {
        const char *text, *from, *to;
        bool fromEnd, all;
        const char* result;
        int count;
    } cases[] = {
        {"aaa", "aa", "a", false, true, "a", 2},
        {"a.b.c", ".", "/", false, false, "a/b.c", 1},
        {"a.b.c", ".", "/", true, false, "a.b/c", 1},
        {"a.b.c", ".", "/", true, true, "a/b/c", 2},
        {"a.b.c", ",", "/", false, true, "a.b.c", 0},
        {"abc", "b", "bb", false, false, "abbc", 1},  // a single replacement may contain the text
        {"xyxy", "xy", "", false, true, "", 2},
        {"abab", "ab", "ba", false, true, "bbaa", 3},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(H::substitute(text, c.from, c.to, c.fromEnd, c.all), c.count) << c.text << " " << c.from;
        EXPECT_EQ(text, c.result) << c.text << " " << c.from;
    }
}

TEST(YMavoHelpersTest, SubstituteAllRefusesAReplacementHoldingTheSearchedText) {
    const struct { const char *from, *to; } cases[] = {{"b", "bb"}, {"b", "b"}, {"ab", "xaby"}, {"", "x"}};
    for (const auto& c : cases) {
        ErrorCapture errors;
        std::string text = "abc";
        EXPECT_EQ(H::substitute(text, c.from, c.to, false, true), 0);
        EXPECT_EQ(text, "abc");
        ASSERT_EQ(errors.lines().size(), 1u);
        EXPECT_EQ(errors.lines()[0].rfind("YMavoHelpers::substitute() - ", 0), 0u);
    }
}

// ---- frame numbers in file paths

TEST(YMavoHelpersTest, FrameTexts) {
    const struct {
        float time;
        bool force;
        const char* text;
    } cases[] = {
        {12, false, "0012"},          {12, true, "0012_0000"}, {1.25f, false, "0001_2500"},
        {-2.5f, false, "-0002_5000"}, {12345, false, "12345"}, {1.3f, false, "0001_2999"},
        {-0.0f, false, "0000"},       {0, true, "0000_0000"},  {123456.5f, false, "123456_5000"},
        {-7, false, "-0007"},
    };
    for (const auto& c : cases) EXPECT_EQ(H::animationTimeValueToString(c.time, c.force), c.text) << c.time;

    EXPECT_EQ(H::expandFilePathFrameVariable("grm.#.mv", 7, false), "grm.0007.mv");
    EXPECT_EQ(H::expandFilePathFrameVariable("a.##.mv", 3, false), "a.00030003.mv");
    EXPECT_EQ(H::expandFilePathFrameVariable("#/x_#.mv", -1.5f, false), "-0001_5000/x_-0001_5000.mv");
    EXPECT_EQ(H::expandFilePathFrameVariable("/no/frame.mv", 3, true), "/no/frame.mv");
}

TEST(YMavoHelpersTest, FrameTextsReadBack) {
    const struct {
        const char* text;
        float value;
        bool ok;
    } cases[] = {
        {"0012", 12, true},
        {"0001_2500", 1.25f, true},
        {"-0002_5000", -2.5f, true},
        {"", 0, true},
        {"12a", 0, false},
        {"0012.5", 0, false},
        {"12345", 12345, true},
        {"12345_2500", 12345.25f, true},
        {"-12345_7500", -12345.75f, true},
        {"0012_", 12, true},
        {"+012", 12, true},
        {"0007_5", 7.0f + 5.0f / 10000.0f, true},
    };
    for (const auto& c : cases) {
        bool ok = !c.ok;
        EXPECT_EQ(H::animationTimeStringToValue(c.text, ok), c.value) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
    }
    // Every frame written, 10000 and above included, reads back as the number it came from.
    for (float t : {0.0f, 1.0f, 12.0f, 9999.0f, 9999.75f, 10000.0f, 12345.0f, 12345.5f, 99999.25f, 123456.0f,
                    1000000.0f, -1.0f, -10000.0f, -12345.75f, -0.5f}) {
        for (bool force : {false, true}) {
            bool ok = false;
            EXPECT_EQ(H::animationTimeStringToValue(H::animationTimeValueToString(t, force), ok), t) << t;
            EXPECT_TRUE(ok);
        }
    }
}

// ---- paths and files

TEST(YMavoHelpersTest, StorageAllocationPrefixIsStripped) {
    EXPECT_EQ(H::stripFilePathAllocationPrefix("/net/dsms/a1/p/f"), "/p/f");
    EXPECT_EQ(H::stripFilePathAllocationPrefix("/dsms/a12/proj/shot/file.mv"), "/proj/shot/file.mv");
    EXPECT_EQ(H::stripFilePathAllocationPrefix("/dsms/a1"), "");
    EXPECT_EQ(H::stripFilePathAllocationPrefix("/proj/f"), "/proj/f");
    EXPECT_EQ(H::stripFilePathAllocationPrefix("/x/dsms"), "/x/dsms");
}

TEST(YMavoHelpersTest, FileExistsReportsWhy) {
    mavotest::TempDir tmp;
    mavotest::writeFile(tmp.file("f"), "x");
    ASSERT_EQ(symlink("loop2", tmp.file("loop1").c_str()), 0);
    ASSERT_EQ(symlink("loop1", tmp.file("loop2").c_str()), 0);
    {
        ErrorCapture errors;
        EXPECT_TRUE(H::fileExists(tmp.file("f")));
        EXPECT_TRUE(H::fileExists(tmp.path()));
        EXPECT_TRUE(errors.lines().empty());
    }
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {tmp.file("missing"), "A component of path does not exist, or path is an empty string."},
        {"", "A component of path does not exist, or path is an empty string."},
        {tmp.file("f/below"), "A component of the path prefix of path is not a directory."},
        {tmp.file(std::string(5000, 'a')), "Path too long."},
        {tmp.file("loop1"), "Too many symbolic links encountered while traversing the path."},
    };
    for (const auto& c : cases) {
        ErrorCapture errors;
        EXPECT_FALSE(H::fileExists(c.path));
        const std::vector<std::string> expected = {
            "YMavoHelpers::fileExists() - ERROR: Problem with finding file '" + c.path + "'...", c.reason};
        EXPECT_EQ(errors.lines(), expected);
    }
}

TEST(YMavoHelpersTest, FileToStringReadsEveryByte) {
    mavotest::TempDir tmp;
    std::string bytes("a\0b\r\n\xff", 6);
    bytes += std::string(100000, 'z');
    mavotest::writeFile(tmp.file("data"), bytes);
    EXPECT_EQ(H::fileToString(tmp.file("data")), bytes);
    EXPECT_EQ(H::fileToString(tmp.file("missing")), "");
    mavotest::writeFile(tmp.file("empty"), "");
    EXPECT_EQ(H::fileToString(tmp.file("empty")), "");
}

TEST(YMavoHelpersTest, RenderFarmTaskFromTheEnvironment) {
    const struct {
        const char *alf, *plow;
        bool expected;
    } cases[] = {
        {nullptr, nullptr, false}, {"1", nullptr, true}, {"0", nullptr, false}, {"0", "77", true},
        // An empty value, as "export YT_ALF_EXEC=" leaves it, is no farm task: the render side's rule.
        {nullptr, "0", false},     {"", nullptr, false}, {"0", "0", false},     {nullptr, "task", true},
        {"", "", false},           {"", "9", true},
    };
    for (const auto& c : cases) {
        mavotest::EnvGuard alf("YT_ALF_EXEC", c.alf);
        mavotest::EnvGuard plow("PLOW_TASK_ID", c.plow);
        EXPECT_EQ(H::renderwall(), c.expected) << (c.alf ? c.alf : "-") << " " << (c.plow ? c.plow : "-");
    }
}

// ---- the temporary folder

namespace {

// A temporary area with a fake ytMkdir on a PATH of its own: it records its arguments, one per
// line, and makes the folder (or fails with the exit code in `exitCode`).
class MavoTmpDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(mkdir(m_tmp.file("bin").c_str(), 0755), 0);
        m_user = mavotest::runProcess({"/usr/bin/id", "-un"}).out;
        if (!m_user.empty() && m_user.back() == '\n') m_user.pop_back();
        ASSERT_FALSE(m_user.empty());
    }
    void installFakeMkdir(int exitCode) {
        const std::string script =
            "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" + m_tmp.file("args") + "'\n" +
            (exitCode == 0 ? "exec /bin/mkdir -p -- \"$1\"\n" : "exit " + std::to_string(exitCode) + "\n");
        mavotest::writeFile(m_tmp.file("bin/ytMkdir"), script);
        ASSERT_EQ(chmod(m_tmp.file("bin/ytMkdir").c_str(), 0755), 0);
    }
    std::string recordedArgs() const {
        struct stat info;
        return stat(m_tmp.file("args").c_str(), &info) == 0 ? mavotest::readFile(m_tmp.file("args")) : "";
    }
    bool exists(const std::string& name) const {
        struct stat info;
        return stat(m_tmp.file(name).c_str(), &info) == 0;
    }

    mavotest::TempDir m_tmp;
    std::string m_user;
    mavotest::EnvGuard m_path{"PATH", (m_tmp.file("bin") + ":/usr/bin:/bin").c_str()};
};

}  // namespace

TEST_F(MavoTmpDirTest, ShellTextInTmpDirRunsNothing) {
    installFakeMkdir(0);
    const std::vector<std::string> tmpDirs = {
        m_tmp.file("a;touch ") + m_tmp.file("X;b"),
        m_tmp.file("c$(touch ") + m_tmp.file("Y)"),
        m_tmp.file("d`touch ") + m_tmp.file("Z`"),
        m_tmp.file("e'\"; touch ") + m_tmp.file("W #"),
    };
    std::string expectedArgs;
    for (const std::string& dir : tmpDirs) {
        mavotest::EnvGuard tmpDir("TMP_DIR", dir.c_str());
        ErrorCapture errors;
        const std::string expected = dir + "/mavo/" + m_user;
        EXPECT_EQ(H::mavoTmpDir(true), expected);
        EXPECT_TRUE(errors.lines().empty());
        struct stat info;
        EXPECT_TRUE(stat(expected.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) << expected;
        expectedArgs += expected + "\n";
    }
    EXPECT_EQ(recordedArgs(), expectedArgs) << "one argument per run, exactly the folder path";
    for (const char* name : {"X", "Y", "Z", "W", "X;b", "Y)"}) EXPECT_FALSE(exists(name)) << name;
}

TEST_F(MavoTmpDirTest, FailingOrMissingProgramIsReported) {
    installFakeMkdir(3);
    mavotest::EnvGuard tmpDir("TMP_DIR", m_tmp.file("t").c_str());
    const std::string path = m_tmp.file("t") + "/mavo/" + m_user;
    {
        ErrorCapture errors;
        EXPECT_EQ(H::mavoTmpDir(true), "");
        const std::vector<std::string> expected = {
            "YMavoHelpers::mavoShotTmpDir() - could not execute 'ytMkdir " + path + "'",
            "YMavoHelpers::mavoShotTmpDir() - directory does not exist - '" + path + "'"};
        EXPECT_EQ(errors.lines(), expected);
    }
    // No ytMkdir on the PATH at all, but the folder is there: reported, and the path still returned.
    ASSERT_EQ(unlink(m_tmp.file("bin/ytMkdir").c_str()), 0);
    ASSERT_EQ(mavotest::runProcess({"/bin/mkdir", "-p", path}).exitCode, 0);
    ErrorCapture errors;
    EXPECT_EQ(H::mavoTmpDir(true), path);
    EXPECT_EQ(errors.lines(),
              std::vector<std::string>{"YMavoHelpers::mavoShotTmpDir() - could not execute 'ytMkdir " + path +
                                       "'"});
}

TEST_F(MavoTmpDirTest, WithoutCreateOnlyChecksAndDefaultsToTheWorkingFolder) {
    installFakeMkdir(0);
    systemtest::WorkingDir here(m_tmp.path());
    for (const char* unsetOrEmpty : {static_cast<const char*>(nullptr), ""}) {
        mavotest::EnvGuard tmpDir("TMP_DIR", unsetOrEmpty);
        {
            ErrorCapture errors;
            EXPECT_EQ(H::mavoTmpDir(false), "");
            EXPECT_EQ(errors.lines(),
                      std::vector<std::string>{"YMavoHelpers::mavoShotTmpDir() - directory does not "
                                               "exist - './mavo/" +
                                               m_user + "'"});
        }
        EXPECT_EQ(recordedArgs(), "") << "the program runs only when asked to create";
    }
    mavotest::EnvGuard tmpDir("TMP_DIR", nullptr);
    EXPECT_EQ(H::mavoTmpDir(true), "./mavo/" + m_user);
    EXPECT_TRUE(exists("mavo/" + m_user));
    EXPECT_EQ(H::mavoTmpDir(false), "./mavo/" + m_user);
}
