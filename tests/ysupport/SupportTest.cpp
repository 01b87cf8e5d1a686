// Site configuration files, the environment helper, the simple logger, usage events (which must
// never reach the network or a file) and the bake instrumentation; the shared numeric constants.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <dlfcn.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ygmath/Ymath.h>

#include "BakeInstrumentation.h"
#include "UsageEvents.h"
#include "YtConfigFile.h"
#include "YtEnvHelper.h"
#include "YtSimpleLogger.h"
#include "mavotest/FdCapture.h"
#include "mavotest/Process.h"
#include "mavotest/TempDir.h"

// Every socket call of the process passes through here while a test counts them.
namespace {
// Counts calls to socket, sendto and connect through the three wrappers below. UsageEvents sets it
// to zero just before its two sends, so calls made earlier in the process don't count there.
int g_socketCalls = 0;
}
extern "C" {
// The program's own definition is found before the C library's when the dynamic linker resolves
// the name, so calls from shared libraries land here too. It needs C linkage and the exact library
// signature for that.
int socket(int domain, int type, int protocol) {
    ++g_socketCalls;
    using Fn = int (*)(int, int, int);
    // RTLD_NEXT asks for the next definition after this one, which is the C library's. A plain
    // lookup by name could return this very function, and the call would recurse without end. The
    // static keeps the address, so the lookup is done once.
    static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "socket"));
    return real(domain, type, protocol);
}
ssize_t sendto(int fd, const void* buf, size_t n, int flags, const struct sockaddr* to, socklen_t len) {
    ++g_socketCalls;
    using Fn = ssize_t (*)(int, const void*, size_t, int, const struct sockaddr*, socklen_t);
    static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "sendto"));
    return real(fd, buf, n, flags, to, len);
}
int connect(int fd, const struct sockaddr* to, socklen_t len) {
    ++g_socketCalls;
    using Fn = int (*)(int, const struct sockaddr*, socklen_t);
    static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "connect"));
    return real(fd, to, len);
}
}

namespace {
// Writes the text under the test's temporary folder and returns the full path, so a call can stand
// directly as the argument of getInstance. Writing the same name again replaces the content, which
// the refresh checks rely on.
std::string writeCfg(mavotest::TempDir& dir, const std::string& name, const std::string& text) {
    const std::string p = dir.file(name);
    mavotest::writeFile(p, text);
    return p;
}
// Gives the raw bit pattern, so that NaNs, which never compare equal as values, can be checked
// down to their payload. T must be no larger than eight bytes. A float fills the low four bytes on
// a little-endian machine and the rest stay 0: 1.0f gives 0x3F800000.
template <typename T>
std::uint64_t bits(T v) {
    std::uint64_t b = 0;
    std::memcpy(&b, &v, sizeof v);
    return b;
}
}  // namespace

TEST(YtConfigFile, ParsesSectionsEntriesAndEdges) {
    mavotest::TempDir dir;
    // The text packs one edge into nearly every line. Blanks around a header's brackets are
    // dropped but those inside are kept, so "[s]" and "  [ s ]  " open two sections, "s" and " s
    // ". Entries split at the first equals sign with no trimming: "b = 2" has the key "b " and the
    // value " 2", and "k==v" has the value "=v".
    YtConfigFile* c = YtConfigFile::getInstance(
        writeCfg(dir, "a.cfg", "a=1\n[s]\nb = 2\n  [ s ]  \nx=y\n=nokey\nnoequals\nk==v\nk2=\n#c=1\ndup=1\ndup=2\n[empty]\nc=3"));
    EXPECT_EQ(c, YtConfigFile::getInstance(dir.file("a.cfg"))) << "one instance per name";
    EXPECT_EQ(c->getValue("global", "a", "?"), "1");
    EXPECT_EQ(c->getValue("s", "b ", "?"), " 2");
    EXPECT_EQ(c->getValueLong("s", "b ", 0), 2);
    // Without its trailing blank, "b" is a different key and is not found, so the default 7 comes
    // back.
    EXPECT_EQ(c->getValueLong("s", "b", 7), 7);
    EXPECT_TRUE(c->hasSection(" s "));
    EXPECT_EQ(c->getValue(" s ", "k", "?"), "=v");
    EXPECT_EQ(c->getValue(" s ", "k2", "?"), "");
    // A section comes into being with its first entry. The only line under "[empty]" is "c=3",
    // which has no closing newline and is dropped, so the section does not exist either.
    EXPECT_FALSE(c->hasSection("empty"));
    EXPECT_EQ(c->getValue(" s ", "dup", "?"), "2");
    EXPECT_FALSE(c->hasKey(" s ", "c")) << "a last line without its newline is not used";
    EXPECT_FALSE(c->hasKey(" s ", "#c"));
    // Names come in byte order, not file order: the blank that opens " s " sorts before any
    // letter. "global" holds the entries that precede the first header.
    EXPECT_EQ(c->getSectionList(), (std::vector<std::string>{" s ", "global", "s"}));
    // A default takes the same route as a value read from the file and keeps six significant
    // digits: 1234567 becomes 1.23457e+06, which is 1234570. 0.5 is short enough to come back
    // unchanged.
    EXPECT_EQ(c->getValueDouble("s", "none", 1234567), 1234570.0);
    EXPECT_EQ(c->getValueDouble("s", "none", 0.5), 0.5);
    // An empty item between two commas is kept, but a comma at the very end opens no further item,
    // so "a,,b," gives three items and not four.
    EXPECT_EQ(c->getValueList("s", "none", "a,,b,"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_TRUE(c->getValueList("s", "none", "").empty());
    // An item that is not a number becomes 0 rather than being left out, so the later items keep
    // their positions.
    EXPECT_EQ(c->getValueListLong("s", "none", "1,x,3"), (std::vector<std::int64_t>{1, 0, 3}));
    // The value is joined to the config file's own folder with a slash even when it already starts
    // with one, hence the double slash.
    EXPECT_EQ(c->getPathValue("s", "none", "/abs"), dir.path() + "//abs");

    // A missing file: one message, no sections; refresh loads it once it exists.
    mavotest::FdCapture err(2);
    // The capture has to be running before this call, because the failed open is reported while
    // the instance is being made. The instance is still returned and can be refreshed later.
    YtConfigFile* m = YtConfigFile::getInstance(dir.file("later.cfg"));
    const std::string text = err.finish();
    EXPECT_NE(text.find("YtConfigFile: Failed to open " + dir.file("later.cfg") + " : No such file or directory"),
              std::string::npos)
        << text;
    EXPECT_TRUE(m->getSectionList().empty());
    writeCfg(dir, "later.cfg", "q=5\n");
    m->refresh();
    EXPECT_EQ(m->getValueLong("global", "q", 0), 5);
    writeCfg(dir, "later.cfg", "");
    m->refresh();
    // The earlier q=5 must be gone: refresh replaces what was loaded and does not merge into it.
    EXPECT_TRUE(m->getSectionList().empty()) << "an empty file empties the sections";
}

TEST(YtConfigFile, FilesSavedByOtherEditorsReadTheSame) {
    // A UTF-8 byte-order mark opening the file, and lines ended by a carriage return and a newline.
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"bom.cfg", "\xEF\xBB\xBF[logging]\nloggers=file\n"},
        {"bomentry.cfg", "\xEF\xBB\xBFloggers=file\n[other]\nx=1\n"},
        {"crlf.cfg", "[logging]\r\nloggers=file\r\n"},
        {"bomcrlf.cfg", "\xEF\xBB\xBF[logging]\r\nloggers=file\r\n"},
    };
    mavotest::TempDir dir;
    for (const auto& c : cases) {
        YtConfigFile* f = YtConfigFile::getInstance(writeCfg(dir, c.name, c.text));
        // In bomentry.cfg the entry stands before any header, so it belongs to "global". There the
        // mark would otherwise become part of the key, while in the other marked files it would
        // hide the opening bracket.
        const std::string section = std::string(c.name) == "bomentry.cfg" ? "global" : "logging";
        EXPECT_EQ(f->getValue(section, "loggers", "?"), "file") << c.name;
        // The whole key list is compared, so a key carrying stray bytes would show up even if the
        // plain lookup worked. The value check above does the same for a carriage return left at
        // the end of "file".
        EXPECT_EQ(f->getKeyList(section), std::vector<std::string>{"loggers"}) << c.name;
    }
    // Only at the very start of the file: the same bytes further on are text like any other.
    YtConfigFile* later = YtConfigFile::getInstance(writeCfg(dir, "later-bom.cfg", "a=1\n\xEF\xBB\xBF[s]\nb=2\n"));
    // With the bytes in front of its bracket the second line is no header, so b=2 stays in
    // "global".
    EXPECT_FALSE(later->hasSection("s"));
    EXPECT_EQ(later->getValue("global", "b", "?"), "2");
}

TEST(YtConfigFile, DefaultFileNameFromEnvironment) {
    mavotest::TempDir dir;
    {
        mavotest::EnvGuard f("YTPE_CONFIGFILE", "/some/where.cfg");
        // The instance for /dev/null serves only as an object to ask. It is the same one at each
        // call in this test, yet the answers differ, so the name is worked out from the
        // environment every time and not stored.
        EXPECT_EQ(YtConfigFile::getInstance("/dev/null")->getConfigFileName(), "/some/where.cfg");
    }
    mavotest::EnvGuard f("YTPE_CONFIGFILE", nullptr);
    mavotest::EnvGuard d("PIPELINE_DEV", dir.path().c_str());
    mavotest::EnvGuard u("USER", "alice");
    const std::string shared = YtConfigFile::getInstance("/dev/null")->getConfigFileName();
    // The shared path is returned although no such file exists yet. It is the fallback when the
    // user has no file of their own.
    EXPECT_EQ(shared, dir.path() + "/ytpecfg/YtConfigFile.cpp.cfg");
    // mkdir makes one level at a time, so the parent folder must come first. Once the file exists
    // in the folder named after USER, it wins over the shared path.
    ASSERT_EQ(::mkdir((dir.path() + "/ytpecfg").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((dir.path() + "/ytpecfg/alice").c_str(), 0755), 0);
    writeCfg(dir, "ytpecfg/alice/YtConfigFile.cpp.cfg", "x=1\n");
    EXPECT_EQ(YtConfigFile::getInstance("/dev/null")->getConfigFileName(),
              dir.path() + "/ytpecfg/alice/YtConfigFile.cpp.cfg");
}

TEST(YtEnvHelper, UserAndHost) {
    YtEnvHelper env;
    {
        mavotest::EnvGuard a("USER", "");
        mavotest::EnvGuard b("LOGNAME", "not-consulted");
        // USER set to an empty text differs from USER not set: LOGNAME is skipped in the first
        // case and consulted in the second. The name still comes out non-empty, so it is then
        // taken from elsewhere.
        EXPECT_NE(env.getUserName(), "not-consulted") << "an empty USER still stops the search";
        EXPECT_FALSE(env.getUserName().empty());
    }
    {
        mavotest::EnvGuard a("USER", nullptr);
        mavotest::EnvGuard b("LOGNAME", "bob");
        EXPECT_EQ(env.getUserName(), "bob");
    }
    mavotest::EnvGuard h("HOST", (std::string("node7") + YtEnvHelper::siteDomainSuffix()).c_str());
    EXPECT_EQ(env.getStrippedHostName(), "node7");
    // The site suffix is cut only at the very end of the host name. With ".x" after it nothing is
    // stripped, and both getters agree.
    mavotest::EnvGuard h2("HOST", (std::string("node7") + YtEnvHelper::siteDomainSuffix() + ".x").c_str());
    EXPECT_EQ(env.getStrippedHostName(), env.getHostName());
}

TEST(YtSimpleLogger, FormatsLinesAndScriptNames) {
    YtSimpleLogger* log = YtSimpleLogger::getInstance();
    // Tabs and newlines inside the message become dots, so one message stays one line of the log.
    // Of the source path only the last part is printed.
    const std::string line = log->formatMessage("a\tb\nc", "/x/y/file.cpp", 42);
    EXPECT_NE(line.find("] a.b.c ("), std::string::npos) << line;
    EXPECT_NE(line.find(":file.cpp:42) "), std::string::npos) << line;
    EXPECT_EQ(line.back(), '\n');
    const std::string longLine = log->formatMessage(std::string(20000, 'x'), "f", 1);
    EXPECT_NE(longLine.find(std::string(16386, 'x') + " WARNING: maximum line length reached ..."), std::string::npos);
    // Both searches are needed to fix the cut at exactly 16386 characters. The first alone would
    // also match the tail of a longer run; this one rules out a run of 16387.
    EXPECT_EQ(longLine.find(std::string(16387, 'x')), std::string::npos);
    std::string name = "unknown", base = "unknown";
    YtSimpleLogger::scriptNamesOf("/usr/bin/tool.py", name, base);
    EXPECT_EQ(name, "tool.py");
    EXPECT_EQ(base, "tool");
    // A dot that opens the name does not start an extension, so the base name stays ".hidden"
    // instead of becoming empty.
    YtSimpleLogger::scriptNamesOf("/a/.hidden", name, base);
    EXPECT_EQ(name, ".hidden");
    EXPECT_EQ(base, ".hidden");
}

// Runs only as the child YtSimpleLogger.ALinkOrAPipeAtTheLogFilesNameIsRefused starts (disabled, so a
// plain run of the program leaves it out): the logger is made once per process, from the site file
// that YTPE_CONFIGFILE names. A text that is not JSON is reported through the logger.
TEST(YtSimpleLoggerChild, DISABLED_Run) {
    ASSERT_NE(std::getenv("MAVO_LOGGER_CHILD"), nullptr) << "started by YtSimpleLogger.ALinkOrAPipeAtTheLogFilesNameIsRefused";
    // Started before the logger is first used, so that a complaint about opening the log file is
    // caught as well.
    mavotest::FdCapture err(2);
    orvo::instrumentation::internal::logSerializedJSON("bake-x", "{not json", {0, 0});
    // The parent reads the path from the first line and searches the rest for the logger's
    // complaints, so the captured standard error is passed on through standard output.
    std::cout << "path " << YtSimpleLogger::getInstance()->logFilePath() << "\n" << err.finish() << std::flush;
}

TEST(YtSimpleLogger, ALinkOrAPipeAtTheLogFilesNameIsRefused) {
    mavotest::TempDir dir;
    const std::string cfg = dir.file("site.cfg");
    mavotest::writeFile(cfg, "[logging]\nloggers=file\nuse_std_logger=1\nalfreduid=-1\nlogdirname=" + dir.path() + "\n");
    // A known content in the file the link will name: anything written through the link would
    // change it.
    mavotest::writeFile(dir.file("elsewhere"), "kept\n");
    mavotest::EnvGuard child("MAVO_LOGGER_CHILD", "1");
    mavotest::EnvGuard file("YTPE_CONFIGFILE", cfg.c_str());
    mavotest::EnvGuard loggers("YTPE_LOGGERS", nullptr);
    // USER and HOST go into the log file's name, so fixing them gives the known beginning
    // "dave_node1_" checked below.
    mavotest::EnvGuard user("USER", "dave");
    mavotest::EnvGuard host("HOST", "node1");
    // /proc/self/exe starts this same test program again. The filter alone is not enough, since a
    // test whose name begins with DISABLED_ is skipped unless the other flag is given too.
    const std::vector<std::string> run{"/proc/self/exe", "--gtest_also_run_disabled_tests",
                                       "--gtest_filter=YtSimpleLoggerChild.DISABLED_Run"};

    // The log file as the logger names it, in its own folder of the configured one.
    const mavotest::ProcessResult plain = mavotest::runProcess(run);
    ASSERT_EQ(plain.exitCode, 0) << plain.out;
    const std::size_t at = plain.out.find("path ");
    ASSERT_NE(at, std::string::npos) << plain.out;
    // Skips the five characters of "path " and stops before the newline. If "path /l" starts at 0,
    // the newline is at 7 and the length is 7 - 0 - 5 = 2, which gives "/l".
    const std::string log = plain.out.substr(at + 5, plain.out.find('\n', at) - at - 5);
    ASSERT_EQ(log.rfind(dir.file(std::to_string(::getuid())) + "/dave_node1_", 0), 0u) << log;
    // This plain run shows that the message does reach the file when nothing is in the way. It
    // also supplies the name the next two runs must meet again, so the name has to be the same
    // from run to run.
    EXPECT_NE(mavotest::readFile(log).find("Yinstrumentation: JSON parsing failed for: {not json"), std::string::npos);

    // Someone who can write in the log folder plants a link at that name: the logger refuses to
    // open the file through it and says so, and the file the link names is left alone.
    ASSERT_EQ(::unlink(log.c_str()), 0);
    ASSERT_EQ(::symlink(dir.file("elsewhere").c_str(), log.c_str()), 0);
    const mavotest::ProcessResult linked = mavotest::runProcess(run);
    // A refused log file is reported but does not fail the process.
    ASSERT_EQ(linked.exitCode, 0) << linked.out;
    EXPECT_EQ(mavotest::readFile(dir.file("elsewhere")), "kept\n");
    EXPECT_NE(linked.out.find("YtSimpleLogger: Failed to open " + log + " : "), std::string::npos) << linked.out;

    // A pipe at that name with nobody reading it: the open is refused at once, it does not wait
    // for a reader that never comes.
    ASSERT_EQ(::unlink(log.c_str()), 0);
    // The name had to be freed first, since mkfifo fails on an existing one. The unlink takes away
    // the link itself and not the file it names.
    ASSERT_EQ(::mkfifo(log.c_str(), 0664), 0);
    const mavotest::ProcessResult piped = mavotest::runProcess(run);
    ASSERT_EQ(piped.exitCode, 0) << piped.out;
    EXPECT_NE(piped.out.find("YtSimpleLogger: Failed to open " + log + " : "), std::string::npos) << piped.out;
}

TEST(UsageEvents, BuildsEventsAndNeverSendsThem) {
    using namespace orvo::instrumentation::internal;
    struct Capture : AbstractTransport {
        std::vector<std::string> events;
        std::int32_t send(const std::string& e) override {
            events.push_back(e);
            return 0;
        }
    } capture;
    mavotest::EnvGuard user("USER", "carol");
    mavotest::EnvGuard plow("PLOW_JOB_ID", nullptr);
    // setTransport hands back the transport it replaces. The former one is kept here so that it
    // can be put back once the capture is no longer wanted.
    AbstractTransport* before = setTransport(nullptr);
    setTransport(&capture);
    // The time is given as seconds and microseconds: 5000 microseconds are 5 milliseconds, hence
    // the ".005Z" below.
    ASSERT_EQ(logSerializedJSON("bake-linking", "{}", {1700000000, 5000}), 0);
    ASSERT_EQ(capture.events.size(), 1u);
    Json::Value ev;
    ASSERT_TRUE(Json::Reader().parse(capture.events[0], ev));
    EXPECT_EQ(ev["api"].asString(), "bake-linking");
    EXPECT_EQ(ev["@timestamp"].asString(), "2023-11-14T22:13:20.005Z");
    EXPECT_EQ(ev["environment"]["USER"].asString(), "carol");
    EXPECT_TRUE(ev["application"].isMember("pid"));
    EXPECT_TRUE(ev["message"].isObject());
    EXPECT_FALSE(ev.isMember("plow"));
    // The order is checked on the raw text, because a parsed value no longer tells how the members
    // were written. "@" sorts before "a" in byte order.
    EXPECT_LT(capture.events[0].find("\"@timestamp\""), capture.events[0].find("\"api\"")) << "members in name order";
    EXPECT_EQ(capture.events[0].back(), '\n');

    Json::Value t;
    addTimeMetadata(t, {0, 999999});
    // Microseconds are cut to milliseconds and not rounded: 999999 gives .999, where rounding
    // would carry into the next second.
    EXPECT_EQ(t["@timestamp"].asString(), "1970-01-01T00:00:00.999Z");

    mavotest::FdCapture err(2);
    EXPECT_EQ(logSerializedJSON("bake-x", "{not json", {0, 0}), 2);
    EXPECT_EQ(capture.events.size(), 1u) << "no event for a text that does not parse";
    EXPECT_NE(err.finish().find("Yinstrumentation: JSON parsing failed for: {not json"), std::string::npos);

    // The real transport: one line on standard error the first time, and nothing else at all.
    setTransport(before);
    UDPTransport udp;
    g_socketCalls = 0;
    mavotest::FdCapture err2(2);
    EXPECT_EQ(udp.send("{\"a\":1}\n"), 0);
    EXPECT_EQ(udp.send("{\"a\":2}\n"), 0);
    // Compared as a whole, so a second notice from the second send would fail here.
    EXPECT_EQ(err2.finish(), "JENTRA NO SOCKET\n");
    EXPECT_EQ(g_socketCalls, 0) << "no socket is ever made or used";
    // Still a negative marker after two sends; a real descriptor is never below 0.
    EXPECT_EQ(udp.socket(), -2);
}

TEST(BakeInstrumentation, ScopesSendTheirMessage) {
    using namespace orvo::instrumentation::internal;
    // Keeps each event parsed, so the checks below can reach into its members.
    struct Capture : AbstractTransport {
        std::vector<Json::Value> events;
        std::int32_t send(const std::string& e) override {
            Json::Value v;
            Json::Reader().parse(e, v);
            events.push_back(v);
            return 0;
        }
    } capture;
    AbstractTransport* before = setTransport(nullptr);
    setTransport(&capture);
    {
        // The message goes out when the scope ends, so its members must be filled in before the
        // closing brace.
        BakeInstrumentation::ScopedMessage m("linking");
        m.message()["app_name"] = "lib";
        m.message()["version"] = "1.0.0";
    }
    { BakeInstrumentation::ScopedMessage empty("nothing"); }
    // An unnamed scope ends with its own statement and sends at once. The temporary string is
    // built first and destroyed last, so the pointer stays valid throughout. The event name is
    // capped at 255 characters: "bake-" takes 5, which leaves 250 of the 300.
    BakeInstrumentation::ScopedMessage(std::string(300, 'n').c_str());
    // Put back before the first ASSERT, which returns from the test on failure and would otherwise
    // leave the transport pointing at a local that is gone.
    setTransport(before);
    ASSERT_EQ(capture.events.size(), 3u);
    EXPECT_EQ(capture.events[0]["api"].asString(), "bake-linking");
    EXPECT_EQ(capture.events[0]["message"]["app_name"].asString(), "lib");
    // Even a message nobody filled carries the session id, and the next check shows that scopes of
    // one process share it.
    EXPECT_EQ(capture.events[1]["message"].getMemberNames(), (std::vector<std::string>{"session_id"}));
    EXPECT_EQ(capture.events[0]["message"]["session_id"], capture.events[1]["message"]["session_id"]);
    EXPECT_EQ(capture.events[0]["message"]["session_id"].asString().size(), 36u);
    EXPECT_EQ(capture.events[2]["api"].asString().size(), 255u);

    // Two processors with different figures and both styles of separator, blanks and tabs. The
    // results are the second one's, not a sum: 2400 MHz gives 2.4e9, 512 KB counts as 512 * 1000 =
    // 512000, and the cores are 4, not 6.
    std::istringstream cpu("processor : 0\ncpu MHz : 1000.0\ncache size : 256 KB\ncpu cores : 2\n"
                           "processor : 1\ncpu MHz\t\t: 2400.000\ncache size\t: 512 KB\ncpu cores\t: 4\n");
    double hz = 0;
    std::int64_t l1 = 0, cores = 0;
    BakeInstrumentation::parseCpuInfo(cpu, hz, l1, cores);
    EXPECT_EQ(hz, 2.4e9);
    EXPECT_EQ(l1, 512000);
    EXPECT_EQ(cores, 4);

    mavotest::TempDir dir;
    mavotest::writeFile(dir.file("ten"), "0123456789");
    Json::Value stats;
    BakeInstrumentation::Message_AppendFileStats(stats, dir.file("ten").c_str());
    EXPECT_EQ(stats["file_size.bytes"].asInt64(), 10);
    Json::Value none;
    BakeInstrumentation::Message_AppendFileStats(none, dir.file("missing").c_str());
    // A missing file adds no member at all: a fresh Json::Value is null and would turn into an
    // object with its first member.
    EXPECT_TRUE(none.isNull());
}

TEST(YmathConstants, SharedDefinitionHasTheLibrarysValues) {
    EXPECT_EQ(bits(Ymath<float>::LnMax), 0x42B17218u);
    EXPECT_EQ(bits(Ymath<double>::LnMin), 0xC086232BDD7ABCD2ull);
    EXPECT_EQ(bits(Ymath<float>::QNAN), 0x7FC0DEADu);
    EXPECT_EQ(bits(Ymath<double>::QNAN), 0x7FF8DEAD7FC0DEADull);
    // The signalling NaN differs from the quiet one in a single bit, the highest of the mantissa:
    // 0x7F80DEAD against 0x7FC0DEAD. A comparison by value could not tell them apart.
    EXPECT_EQ(bits(Ymath<float>::SNAN), 0x7F80DEADu);
    EXPECT_EQ(bits(Ymath<double>::SNAN), 0x7FF0DEAD7F80DEADull);
    EXPECT_EQ(bits(Ymath<float>::Tiny), 1u);
    EXPECT_EQ(bits(Ymath<double>::Tiny), 1ull);
    EXPECT_EQ(bits(Ymath<float>::PInf), 0x7F800000u);
    EXPECT_EQ(bits(Ymath<double>::NInf), 0xFFF0000000000000ull);
    EXPECT_TRUE(std::isnan(Ymath<double>::SNAN));
    EXPECT_EQ(Ymath<float>::NMax, -Ymath<float>::PMax);
    EXPECT_EQ(Ymath<double>::Max, Ymath<double>::PMax);
    EXPECT_EQ(Ymath<float>::Eps, std::ldexp(1.0f, -23));
    // The square root of the double epsilon: 2^-26 squared is 2^-52.
    EXPECT_EQ(Ymath<double>::SqrtEps, std::ldexp(1.0, -26));
    EXPECT_EQ(Ymath<double>::MaxPow2, std::ldexp(1.0, 52));
    // Min is the smallest normal number, whereas Tiny above is the smallest denormal, whose bit
    // pattern is 1.
    EXPECT_EQ(Ymath<float>::Min, std::numeric_limits<float>::min());
    EXPECT_EQ(Ymath<double>::LnTiny, std::log(std::numeric_limits<double>::denorm_min()));
}
