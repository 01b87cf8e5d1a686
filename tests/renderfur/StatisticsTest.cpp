// Render statistics: records, scopes, the registry under threads, and the process status.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "YStatLoggers.h"
#include "mavotest/FdCapture.h"

namespace {

// A refused set leaves no record behind: the automatic tally on "t" fails, yet the next set on the
// same name succeeds.
TEST(Statistics, RecordsFollowTheirKindsRules) {
    YStats s;
    EXPECT_FALSE(s.setTally("t", "tally", YStat<long>::kAuto, "strands"));
    EXPECT_TRUE(s.setTally("t", "tally", 5, "strands"));
    EXPECT_FALSE(s.setTally("t", "again", 6, "strands"));  // the first keeps its place
    // Stopping replaces the start value with the difference: 12 - 5 = 7. Had the refused second
    // set overwritten the first, the result would be 6.
    EXPECT_TRUE(s.stopTally("t", 12));
    EXPECT_EQ(s.tallyStats()[0].value, 7);
    EXPECT_FALSE(s.stopTally("missing", 1));
    EXPECT_TRUE(s.setMemory("m", "memory", YStat<long>::kAuto));
    EXPECT_EQ(s.memoryStats()[0].units, "MB");
    // A value given by hand is labelled with the neutral "units"; stopping with kAuto below
    // relabels the same record as "sec".
    EXPECT_TRUE(s.setTime("x", "time", 2.0f));
    EXPECT_EQ(s.timeStats()[0].units, "units");
    EXPECT_TRUE(s.stopTime("x", YStat<float>::kAuto));
    EXPECT_EQ(s.timeStats()[0].units, "sec");
    EXPECT_FALSE(s.setMeasurement("d", "detail", YStat<float>::kAuto, "pixels"));
}

TEST(Statistics, ScopesNestAndPopReportsAnEmptyStack) {
    YStatLogger logger;
    logger.pushMemTime("outer", "Outer", YStat<long>::kAuto, YStat<float>::kAuto);
    logger.pushMemTime("inner", "Inner", YStat<long>::kAuto, YStat<float>::kAuto);
    EXPECT_EQ(logger.stats().depth(), 2);
    logger.popMemTime();
    logger.popMemTime();
    EXPECT_EQ(logger.stats().depth(), 0);
    // Records stay in the order they were made: outer begin, inner begin, inner end, outer end.
    // Index 3 is therefore the outer scope's end. Time takes a single record per scope, hence two.
    ASSERT_EQ(logger.stats().memoryStats().size(), 4u);  // begin and end of each
    EXPECT_EQ(logger.stats().timeStats().size(), 2u);
    const std::string& outer = logger.stats().memoryStats()[0].name;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The middle of the name is left unchecked because it varies.
    EXPECT_EQ(outer.rfind("outer_", 0), 0u);
    EXPECT_EQ(outer.substr(outer.size() - 6), "_begin");
    EXPECT_EQ(logger.stats().memoryStats()[0].description, "Outer Begin");
    EXPECT_EQ(logger.stats().memoryStats()[3].description, "Outer End");
    // The capture of descriptor 2 has to start before the extra pop, which writes its complaint
    // there.
    mavotest::FdCapture err(2);
    logger.popMemTime();
    EXPECT_NE(err.finish().find("stack sizes are too low to pop m_ids:0 m_labels:0 m_descriptions:0"),
              std::string::npos);
    logger.fullStatsOn() = false;
    logger.tally("t", "T", 3, "x");
    EXPECT_TRUE(logger.stats().tallyStats().empty());
}

TEST(Statistics, UniqueNumbersCountUp) {
    // The count is compared with its predecessor, not with a fixed number, because earlier tests
    // may already have drawn from it.
    const long a = std::stol(YStatLogger::makeUniqueNameIDString());
    EXPECT_EQ(std::stol(YStatLogger::makeUniqueNameIDString()), a + 1);
}

// Loggers found and created from several threads at once, as procedurals initialised in parallel
// do; run under the thread sanitizer it shows the registry and the records are guarded.
TEST(Statistics, LoggersOfSeveralThreadsStayApart) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([t] {
            // Six threads share three names, so two threads meet on each logger: 2 x 20 rounds
            // give the 40 tallies and 40 times expected below.
            const std::string name = "threadLogger" + std::to_string(t % 3);
            for (int k = 0; k < 20; ++k) {
                // The scope lives until the end of the round, so the tally is recorded while it is
                // open.
                YStatScope scope(true, name, "work", "Work");
                YStatLoggers::tally(name, "count", "Count", k, "items");
            }
        });
    // All threads must have finished before the records are read, or the counts could still be
    // growing.
    for (std::thread& t : threads) t.join();
    for (int t = 0; t < 3; ++t) {
        YStatLogger& logger = YStatLoggers::logger("threadLogger" + std::to_string(t));
        EXPECT_EQ(logger.stats().tallyStats().size(), 40u);
        EXPECT_EQ(logger.stats().timeStats().size(), 40u);
        EXPECT_EQ(logger.stats().depth(), 0);
    }
}

TEST(Statistics, ProcessStatusReadsTheResidentSize) {
    YProcessStatus status;
    ASSERT_TRUE(status.init("test", YProcessStatus::s_kKilobytes, stderr));
    EXPECT_EQ(status.unitsString(), "KB");
    EXPECT_GT(status.current(), 0.0);
    YProcessStatus other;
    // 3 selects no known unit, which shows as an empty unit string.
    other.init("odd", 3, stderr);
    EXPECT_EQ(other.unitsString(), "");
    const std::string t = YProcessStatus::timeString();
    EXPECT_EQ(t.size(), 8u);
    EXPECT_EQ(t[2], ':');
}

}  // namespace

namespace {

// A printing status writes one line per named capture and, when it ends, the line of what went
// unaccounted; every signed number takes eight characters.
TEST(Statistics, PrintingStatusWritesCaptureAndEndLines) {
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    {
        // The inner block ends the status while the file is still open; its closing line must be
        // written before the rewind.
        YProcessStatus status;
        ASSERT_TRUE(status.init("printer", YProcessStatus::s_kKilobytes, out));
        status.printing(true);
        ASSERT_TRUE(status.capture("step"));
        ASSERT_TRUE(status.capture(""));  // no text: nothing written
    }
    std::rewind(out);
    std::vector<std::string> lines;
    // The buffer must exceed the longest line, since fgets would split a longer one and upset the
    // count of two.
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, out)) lines.emplace_back(buffer);
    std::fclose(out);
    ASSERT_EQ(lines.size(), 2u);
    // Eight characters means a sign and seven zero-padded digits, such as +0000012. The newline is
    // part of the pattern because regex_match must cover the whole line.
    const std::regex capture("^[0-9]{2}:[0-9]{2}:[0-9]{2} #[0-9]+ - res\\(KB\\) [0-9]{6,} - inner ([+-][0-9]{7}) "
                             "\\(([+-][0-9]{7})\\) - outer ([+-][0-9]{7}) \\(([+-][0-9]{7})\\) - printer step\n$");
    EXPECT_TRUE(std::regex_match(lines[0], capture)) << lines[0];
    // The padding keeps the columns aligned: the absent outer part takes 9 + 8 + 2 + 8 + 1 = 28
    // characters, plus the space before the dash makes 29.
    const std::regex end("^[0-9]{2}:[0-9]{2}:[0-9]{2} #[0-9]+ - res\\(KB\\) [0-9]{6,} - awol  ([+-][0-9]{7}) "
                         "\\(([+-][0-9]{7})\\) {29}- printer dtr\n$");
    EXPECT_TRUE(std::regex_match(lines[1], end)) << lines[1];
}

}  // namespace
