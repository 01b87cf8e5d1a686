// The test support's runner of outside programs: a program that hangs is stopped and fails the
// test that ran it, whether it stops reading its input or never closes its output.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>

#include "mavotest/Process.h"

namespace {

mavotest::ProcessResult runExpectingTimeout(const std::vector<std::string>& argv, const std::string& input) {
    mavotest::ProcessResult r;
    EXPECT_NONFATAL_FAILURE(r = mavotest::runProcess(argv, input, 1), "did not finish within 1 s");
    return r;
}

}  // namespace

TEST(ProcessTimeLimit, AProgramThatHangsIsStoppedAndFailsTheTest) {
    struct Case {
        const char* what;
        std::vector<std::string> argv;
        std::string input;
    } const cases[] = {
        {"sleeping, no input", {"/bin/sleep", "3600"}, ""},
        // More input than a pipe holds, never read: the writer must not block on it.
        {"sleeping, unread input", {"/bin/sleep", "3600"}, std::string(1 << 22, 'x')},
        // The output closed early, the program still running.
        {"output closed", {"/bin/sh", "-c", "exec 1>&-; sleep 3600"}, ""},
        // A child left behind holds the output open after the program itself was stopped.
        {"child holds the output", {"/bin/sh", "-c", "sleep 3600 & wait"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const mavotest::ProcessResult r = runExpectingTimeout(c.argv, c.input);
        EXPECT_TRUE(r.timedOut);
        EXPECT_EQ(-1, r.exitCode);
    }
}

TEST(ProcessTimeLimit, AProgramWithinItsTimeRunsAsBefore) {
    const std::string input(1 << 20, 'a');
    const mavotest::ProcessResult r = mavotest::runProcess({"/usr/bin/wc", "-c"}, input, 30);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(0, r.exitCode);
    EXPECT_EQ(std::to_string(input.size()) + "\n", r.out);

    const mavotest::ProcessResult failing = mavotest::runProcess({"/bin/sh", "-c", "exit 3"});
    EXPECT_FALSE(failing.timedOut);
    EXPECT_EQ(3, failing.exitCode);
}
