// Key patterns: the cases of the matcher and the pattern builder, and both against a brute-force
// matcher written from the definition (segments by class, first occurrences, in order).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/KeyPatterns.h"

using namespace orvo::trelix;

namespace {

// Characters compare by class, not by value: '|' is 1, digits are 2 to 11, capitals 12 to 37 and
// small letters 38 to 63, so each of these equals only itself. Everything else falls into class 0,
// which makes '_' and '.' interchangeable.
int cls(char c) {
    if (c == '|') return 1;
    if (c >= '0' && c <= '9') return 2 + c - '0';
    if (c >= 'A' && c <= 'Z') return 12 + c - 'A';
    if (c >= 'a' && c <= 'z') return 38 + c - 'a';
    return 0;
}

/// First occurrence of seg in key at or after from, by class; npos when none.
std::size_t findFrom(const std::string& key, const std::string& seg, std::size_t from) {
    // Adding the segment length on the left keeps the unsigned arithmetic from wrapping when the
    // segment is longer than the key. An empty segment is found at from itself, even at the key's
    // end.
    for (std::size_t s = from; s + seg.size() <= key.size(); ++s) {
        bool ok = true;
        for (std::size_t k = 0; k < seg.size() && ok; ++k) ok = cls(key[s + k]) == cls(seg[k]);
        if (ok) return s;
    }
    return std::string::npos;
}

/// The definition: segments in order at first occurrences, the first anywhere (or, anchored, at
/// the start); without a final '*' the last one must end the key.
bool bruteMatch(const std::string& pattern, const std::string& key, bool anchored = false) {
    // Starting with one empty segment makes "" one empty segment and "a*" the two segments "a" and
    // "".
    std::vector<std::string> segs(1);
    for (char c : pattern) {
        if (c == '*')
            segs.emplace_back();
        else
            segs.back() += c;
    }
    const bool finalStar = !pattern.empty() && pattern.back() == '*';
    std::size_t pos = 0;
    for (std::size_t i = 0; i < segs.size(); ++i) {
        const std::size_t at = findFrom(key, segs[i], pos);
        // Only the first segment is held to the start. A pattern that begins with '*' has an empty
        // first segment, found at 0, so anchoring doesn't restrict it.
        if (at == std::string::npos || (anchored && i == 0 && at != 0)) return false;
        pos = at + segs[i].size();
    }
    // The search never goes back for a later occurrence: "abc" in "abcabc" stops at 3, not 6, and
    // so fails although the key ends in "abc".
    return finalStar || pos == key.size();
}

// The pointers borrow from the strings of v, so v must outlive the result and stay unchanged.
std::vector<const char*> ptrs(const std::vector<std::string>& v) {
    std::vector<const char*> p;
    for (const auto& s : v) p.push_back(s.c_str());
    return p;
}

// Returns indices into keys. The set drops the order of the results, and the size check catches an
// index reported twice before the set can hide it.
std::set<std::uint64_t> match(const std::vector<std::string>& patterns, const std::vector<std::string>& keys) {
    const auto pp = ptrs(patterns), kp = ptrs(keys);
    std::vector<std::uint64_t> r;
    MatchPatternsInKeys(r, pp.data(), pp.size(), kp.data(), kp.size());
    const std::set<std::uint64_t> s(r.begin(), r.end());
    EXPECT_EQ(s.size(), r.size());  // each once
    return s;
}

std::vector<std::string> radixes(const std::vector<std::string>& universe, const std::vector<std::string>& sel) {
    const auto up = ptrs(universe), sp = ptrs(sel);
    std::vector<std::string> r;
    ComputeCommonRadixes(r, up.data(), up.size(), sp.data(), sp.size());
    return r;
}

TEST(KeyPatterns, PartCases) {
    const std::vector<std::string> u = {"|a|c1", "|a|c10", "|b"};
    EXPECT_EQ(radixes(u, {"|a|c1", "|a|c10"}), std::vector<std::string>{"|a|c1*"});
    EXPECT_EQ(match({"|a|c1*"}, u), (std::set<std::uint64_t>{0, 1}));
    const std::vector<std::string> u2 = {"|a|c1", "|a|c10"};
    // With "|a|c10" in the universe but not selected, a final '*' would take it too, so the exact
    // name is expected.
    EXPECT_EQ(radixes(u2, {"|a|c1"}), std::vector<std::string>{"|a|c1"});
    EXPECT_EQ(match({"|a|c1"}, u2), (std::set<std::uint64_t>{0}));
    const std::vector<std::string> g = {"|grp_curve", "|grp.curve", "|grp|curve"};
    EXPECT_EQ(match({"|grp_curve"}, g), (std::set<std::uint64_t>{0, 1}));
    EXPECT_EQ(match({"*"}, g), (std::set<std::uint64_t>{0, 1, 2}));
    // Equal keys are reported separately, each by its own index.
    EXPECT_EQ(match({""}, {"", "a", ""}), (std::set<std::uint64_t>{0, 2}));
    EXPECT_EQ(match({"abc"}, {"xabc", "abcabc", "abc"}), (std::set<std::uint64_t>{0, 2}));
    EXPECT_EQ(match({"abc*"}, {"abc", "abcd", "xabcd", "ab"}), (std::set<std::uint64_t>{0, 1, 2}));
    EXPECT_TRUE(match({"a"}, {}).empty());
    EXPECT_TRUE(radixes({}, {}).empty());
    EXPECT_TRUE(radixes(u, {}).empty());
    EXPECT_TRUE(radixes(u, {"|zzz"}).empty());
}

std::string randomKey(std::mt19937& rng, const std::string& alphabet, int maxLen) {
    std::string s;
    const int n = rng() % (maxLen + 1);
    for (int i = 0; i < n; ++i) s += alphabet[rng() % alphabet.size()];
    return s;
}

TEST(KeyPatterns, MatcherEqualsTheDefinition) {
    std::mt19937 rng(3);
    const std::string alphabet = "ab|1_.A";
    for (int round = 0; round < 300; ++round) {
        std::vector<std::string> keys, patterns;
        // The count is drawn once, in the initialiser; a draw in the condition would change the
        // bound at every step. It may be 0, leaving no keys.
        for (int k = 0, n = rng() % 30; k < n; ++k) keys.push_back(randomKey(rng, alphabet, 8));
        // The two added stars make 2 of 9 characters a '*', so patterns with several segments, or
        // with adjacent stars, turn up often.
        for (int p = 0, n = 1 + rng() % 3; p < n; ++p) patterns.push_back(randomKey(rng, alphabet + "**", 5));
        std::set<std::uint64_t> expect;
        for (std::size_t k = 0; k < keys.size(); ++k)
            for (const auto& p : patterns)
                if (bruteMatch(p, keys[k])) expect.insert(k);
        ASSERT_EQ(match(patterns, keys), expect) << round;
    }
}

/// Random Maya-like paths: the computed patterns, read from the key's start, select exactly the
/// selection; matched anywhere (as the matcher does) they select at least it, and anything more
/// only through an occurrence after the start.
TEST(KeyPatterns, ComputedPatternsSelectTheSelection) {
    std::mt19937 rng(8);
    for (int round = 0; round < 300; ++round) {
        std::set<std::string> pathSet;
        for (int k = 0, n = 1 + rng() % 40; k < n; ++k) {
            std::string p;
            // Numbers from 0 to 11 give names that are prefixes of others, such as "|c1" and
            // "|c10", where a pattern can easily take too much.
            for (int d = 0, depth = 1 + rng() % 3; d < depth; ++d)
                p += "|" + std::string(1, "gcx"[rng() % 3]) + std::to_string(rng() % 12);
            pathSet.insert(p);
        }
        // The set has removed duplicates, so each index stands for one distinct path.
        const std::vector<std::string> universe(pathSet.begin(), pathSet.end());
        std::vector<std::string> sel;
        std::set<std::uint64_t> selected;
        for (std::size_t k = 0; k < universe.size(); ++k)
            if (rng() % 3 == 0) {
                sel.push_back(universe[k]);
                selected.insert(k);
            }
        // The generated paths use only g, c and x, so this name is never in the universe. It isn't
        // added to selected: the builder has to ignore it.
        if (rng() % 4 == 0) sel.push_back("|notInUniverse9");
        std::shuffle(sel.begin(), sel.end(), rng);
        const auto pats = radixes(universe, sel);
        std::set<std::uint64_t> anchored, anywhere;
        for (std::size_t k = 0; k < universe.size(); ++k)
            for (const auto& p : pats) {
                // The two readings can differ: "|c1" is found at 3 in "|g2|c1" and ends the key,
                // so it matches anywhere but not anchored.
                if (bruteMatch(p, universe[k], true)) anchored.insert(k);
                if (bruteMatch(p, universe[k])) anywhere.insert(k);
            }
        ASSERT_EQ(anchored, selected) << round;
        // The matcher is held to the unanchored set, since it too accepts a first segment past the
        // key's start.
        ASSERT_EQ(match(pats, universe), anywhere) << round;
        for (std::uint64_t k : selected) ASSERT_TRUE(anywhere.count(k));
    }
}

}  // namespace
