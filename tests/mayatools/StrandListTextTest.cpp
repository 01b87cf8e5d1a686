// Strand indices read from script words and texts: whole decimal integers within int, everything else
// skipped, so that a word like "abc" never names strand 0.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "YStrandListText.h"

namespace {

TEST(StrandListTextTest, OnlyWholeIntegersWithinIntAreIndices) {
    struct Case {
        const char* word;
        bool read;
        int value;
    };
    const Case cases[] = {
        {"3", true, 3},           {"0", true, 0},
        {"-4", true, -4},         {"+7", true, 7},
        {"007", true, 7},         {"2147483647", true, INT_MAX},
        {"-2147483648", true, INT_MIN}, {"2147483648", false, 0},
        {"-2147483649", false, 0}, {"99999999999999999999", false, 0},
        {"abc", false, 0},        {"", false, 0},
        {"-", false, 0},          {"+", false, 0},
        {"2.5", false, 0},        {"1e3", false, 0},
        {"12a", false, 0},        {" 1", false, 0},
        {"1 ", false, 0},         {"0x10", false, 0},
        {"--1", false, 0},
    };
    for (const Case& c : cases) {
        int value = 12345;
        const std::string word(c.word);
        EXPECT_EQ(YStrandListText::parseIndex(word.data(), word.size(), value), c.read) << '"' << c.word << '"';
        EXPECT_EQ(value, c.read ? c.value : 12345) << '"' << c.word << '"';
    }
}

TEST(StrandListTextTest, WordsAndTextsSkipWhatIsNotAnInteger) {
    EXPECT_EQ(YStrandListText::indicesOfWords({"3", "abc", "1", "2.5", "2", ""}), (std::vector<int>{3, 1, 2}));
    EXPECT_TRUE(YStrandListText::indicesOfWords({"abc"}).empty()) << "never strand 0";
    const std::string text = " 12\t12 x 40\n-3 4.0 7";
    EXPECT_EQ(YStrandListText::indicesOfText(text.data(), text.size()), (std::vector<int>{12, 12, 40, -3, 7}));
    // Only the given length is read: the "9" past it is not.
    const std::string cut = "5 6 9";
    EXPECT_EQ(YStrandListText::indicesOfText(cut.data(), 3), (std::vector<int>{5, 6}));
    EXPECT_TRUE(YStrandListText::indicesOfText("", 0).empty());
}

}  // namespace
