// RenderMan parameter lists: trimming and naming declarations, reserved names, value replacement
// and merging, including a merge into one of its own inputs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mavotest/FdCapture.h"
#include "ymsRmanTokenStorage.h"

namespace {

// The tokens are raw character pointers. Turning them into strings makes the tests compare text
// instead of addresses, and it requires that no token is null.
std::vector<std::string> tokensOf(const ymsRmanTokenStorage& s) {
    return {s.tokens.begin(), s.tokens.end()};
}

TEST(RmanTokenStorage, TrailingBlanksAreDroppedAndTheLastWordIsDeclared) {
    const float kd = 0.5f, ks = 0.25f;
    std::string caller = "uniform float Kd   ";
    ymsRmanTokenStorage s;
    s.AddTokenValuePair(caller.c_str(), &kd);
    s.AddTokenValuePair("Ks", &ks);
    EXPECT_EQ(caller, "uniform float Kd   ");  // the caller's text is left alone
    EXPECT_EQ(tokensOf(s), (std::vector<std::string>{"uniform float Kd", "Ks"}));
    EXPECT_EQ(s.values, (std::vector<const void*>{&kd, &ks}));
    // Only the last word is recorded as the name, so "uniform float Kd" gives Kd, while a
    // declaration of a single word, such as Ks, is its own name.
    EXPECT_EQ(s.declaredNames, (std::set<std::string>{"Kd", "Ks"}));
    EXPECT_EQ(s.count(), 2);
    // The token points at a copy the storage owns, not at the caller's buffer.
    EXPECT_NE(s.tokens[0], caller.c_str());
    // Overwriting the caller's text would show through a token that still pointed into it.
    caller.assign("xxxxxxxxxxxxxxxxxxx");
    EXPECT_STREQ(s.tokens[0], "uniform float Kd");
}

TEST(RmanTokenStorage, BlankOrEmptyDeclarationsAreReportedAndAddNothing) {
    // The cast is needed because a bare nullptr has its own type, and the braced list could then
    // not settle on one element type.
    for (const char* declaration : {"   ", "", static_cast<const char*>(nullptr)}) {
        ymsRmanTokenStorage s;
        const int v = 1;
        mavotest::FdCapture err(2);
        s.AddTokenValuePair(declaration, &v);
        EXPECT_EQ(err.finish(), "Invalid Token Declaration - All Spaces\n");
        // All four containers must stay empty together, because a token without its value would
        // shift the pairing of every later parameter.
        EXPECT_TRUE(s.tokens.empty());
        EXPECT_TRUE(s.values.empty());
        EXPECT_TRUE(s.tokenTexts.empty());
        EXPECT_TRUE(s.declaredNames.empty());
    }
}

TEST(RmanTokenStorage, ARepeatedDeclarationAddsASecondParameterAndOneName) {
    const float a = 1.0f, b = 2.0f;
    ymsRmanTokenStorage s;
    s.AddTokenValuePair("constant float roughness", &a);
    s.AddTokenValuePair("constant float roughness", &b);
    // Adding does not check for a name that is already there. A caller that wants one parameter
    // per name has to ask IsAlreadyDeclared() first.
    EXPECT_EQ(tokensOf(s),
              (std::vector<std::string>{"constant float roughness", "constant float roughness"}));
    EXPECT_EQ(s.values, (std::vector<const void*>{&a, &b}));
    EXPECT_EQ(s.declaredNames.size(), 1u);
}

TEST(RmanTokenStorage, BlockedNamesCountAsDeclaredWithoutAParameter) {
    ymsRmanTokenStorage s;
    EXPECT_FALSE(s.IsAlreadyDeclared("width"));
    s.BlockDeclaration("width");
    EXPECT_TRUE(s.IsAlreadyDeclared("width"));
    // Names match whole, so a prefix of a blocked name remains free, and a null name simply counts
    // as not declared.
    EXPECT_FALSE(s.IsAlreadyDeclared("widt"));
    EXPECT_FALSE(s.IsAlreadyDeclared(nullptr));
    EXPECT_TRUE(s.tokens.empty());
    EXPECT_TRUE(s.values.empty());
}

TEST(RmanTokenStorage, ReplaceValueMatchesTheWholeDeclaration) {
    float first = 1.0f, second = 2.0f;
    ymsRmanTokenStorage s;
    s.AddTokenValuePair("uniform float Kd", &first, 1);
    // The lookup compares the full declaration text, not the declared name. A miss returns false
    // and leaves both the value and its count as they were.
    EXPECT_FALSE(s.replaceValue("Kd", &second));
    EXPECT_EQ(s.values[0], &first);
    EXPECT_EQ(s.valueCounts[0], 1u);
    EXPECT_TRUE(s.replaceValue("uniform float Kd", &second));
    EXPECT_EQ(s.values[0], &second);
    // The replacement carries no count, so the old one is no longer vouched for.
    EXPECT_EQ(s.valueCounts[0], ymsRmanTokenStorage::kUnknownCount);
}

TEST(RmanTokenStorage, MergeConcatenatesAndBorrowsTheInputsValues) {
    const float r1 = 0.1f, r2 = 0.2f, kd = 0.7f;
    ymsRmanTokenStorage first, second, result;
    first.AddTokenValuePair("constant float roughness", &r1, 1);
    first.BlockDeclaration("reserved");  // a name without a parameter does not travel
    second.AddTokenValuePair("constant float roughness", &r2, 1);
    second.AddTokenValuePair("uniform float Kd", &kd);
    std::vector<const char*>& names = second.stringArrays.emplace_back(std::vector<const char*>{"a", "b"});
    second.AddTokenValuePair("constant string[2] maps", names.data(), 2);
    // Whatever the result held before is dropped.
    const int stale = 3;
    result.AddTokenValuePair("constant int stale", &stale);
    result.stringArrays.emplace_back(1, "gone");

    ymsRmanTokenStorage::merge(first, second, result);
    EXPECT_EQ(tokensOf(result),
              (std::vector<std::string>{"constant float roughness", "constant float roughness",
                                        "uniform float Kd", "constant string[2] maps"}));
    EXPECT_EQ(result.values, (std::vector<const void*>{&r1, &r2, &kd, names.data()}));
    // The counts travel with their parameters. Kd was added without one, so its place holds
    // kUnknownCount, which keeps the list as long as tokens and values.
    EXPECT_EQ(result.valueCounts, (std::vector<std::size_t>{1, 1, ymsRmanTokenStorage::kUnknownCount, 2}));
    EXPECT_EQ(result.declaredNames, (std::set<std::string>{"roughness", "Kd", "maps"}));
    // The string array stays in second, and the last value of the result points into it. The
    // result is therefore usable only while second still holds that array.
    EXPECT_TRUE(result.stringArrays.empty());
    EXPECT_EQ(result.tokenTexts.size(), 4u);
    EXPECT_NE(result.tokens[0], first.tokens[0]);  // copies of the texts
}

TEST(RmanTokenStorage, MergeIntoOneOfItsInputsKeepsThatInputsStringsAlive) {
    ymsRmanTokenStorage first, second;
    std::vector<const char*>& names =
        first.stringArrays.emplace_back(std::vector<const char*>{"hair", "skin"});
    first.AddTokenValuePair("constant string[2] maps", names.data(), 2);
    const float kd = 0.5f;
    second.AddTokenValuePair("uniform float Kd", &kd, 1);
    // The address is saved before the merge because the reference names an element of
    // first.stringArrays, a container the merge may rebuild.
    const void* namesData = names.data();

    // The result is also an input here. Emptying it before reading would lose the first parameter
    // and free the array its value points to, so that array has to survive, whereas a merge into a
    // separate result takes over no arrays.
    ymsRmanTokenStorage::merge(first, second, first);
    ASSERT_EQ(tokensOf(first), (std::vector<std::string>{"constant string[2] maps", "uniform float Kd"}));
    // This must hold before the pointer is followed below, so a failure ends the test.
    ASSERT_EQ(first.values[0], namesData);
    ASSERT_EQ(first.stringArrays.size(), 1u);
    const auto* strings = static_cast<const char* const*>(first.values[0]);
    EXPECT_STREQ(strings[0], "hair");
    EXPECT_STREQ(strings[1], "skin");
    EXPECT_EQ(first.values[1], &kd);
}

TEST(RmanTokenStorage, MovingKeepsTokensAndStringValuesValid) {
    ymsRmanTokenStorage s;
    std::vector<const char*>& names = s.stringArrays.emplace_back(std::vector<const char*>{"x"});
    s.AddTokenValuePair("constant string label", names.data(), 1);
    // Tokens and string values are raw pointers into storage the object owns. A move must keep
    // those buffers in place or redirect the pointers, and only the new object is read afterwards.
    ymsRmanTokenStorage moved(std::move(s));
    EXPECT_STREQ(moved.tokens[0], "constant string label");
    EXPECT_STREQ(static_cast<const char* const*>(moved.values[0])[0], "x");
}

}  // namespace
