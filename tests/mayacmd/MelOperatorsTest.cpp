// Precedence and grouping of the script's arithmetic operators: % binds as tightly as * and /, and
// all three group from the left, as in C. Python groups its integer operators the same way, so it
// evaluates each expression as the reference (with // for the script's integer division).
#include <mavotest/Process.h>

#include <iterator>
#include <string>
#include <vector>

#include "CommandTestSupport.h"

namespace {

using mayacmdtest::SessionTest;

// Non-negative operands only: the two languages differ in the sign of a negative remainder.
const char* const kExpressions[] = {
    "2 + 7 % 4",       "7 % 4 * 2",       "10 - 7 % 4",          "2 * 7 % 4",
    "17 % 5 % 3",      "8 / 2 % 3",       "20 % 6 / 2",          "1 + 2 * 3 % 4 - 5 / 2",
    "(2 + 7) % 4",     "9 % (1 + 3) * 3", "100 - 30 % 7 * 2 + 1", "5 % 3 + 4 % 3 * 6 % 5",
    "64 / 4 / 2 % 5",  "3 + 4 * 5 % 6",   "2 * 3 + 17 % 4 * 2",  "11 % 4 - 1 + 1 % 2",
};

class MelOperators : public SessionTest {};

}  // namespace

TEST_F(MelOperators, RemainderBindsLikeMultiplicationAndGroupsFromTheLeft) {
    EXPECT_EQ(runInt("2 + 7 % 4"), 5);
    EXPECT_EQ(runInt("7 % 4 * 2"), 6);

    std::string input;
    for (const char* e : kExpressions) {
        std::string python;
        for (const char* c = e; *c; ++c) python += *c == '/' ? std::string("//") : std::string(1, *c);
        input += python + "\n";
    }
    const auto rows = mavotest::pythonRows("import sys\nfor line in sys.stdin: print(eval(line))\n", {}, input);
    ASSERT_EQ(std::size(kExpressions), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ASSERT_EQ(1u, rows[i].size());
        EXPECT_EQ(runInt(kExpressions[i]), int(rows[i][0])) << kExpressions[i];
    }
}
