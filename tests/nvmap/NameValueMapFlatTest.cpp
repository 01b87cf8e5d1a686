#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "NvmapTestSupport.h"
#include "YNameValueMap.h"

namespace {

using nvmaptest::stderrOf;
using Pairs = std::vector<std::pair<std::string, std::string>>;

Pairs entriesOf(const YNameValueMap& map) {
    return Pairs(map.begin(), map.end());
}

const std::string kExample = "VERSION={2}:count={3}:names={a&&__NULL__&&b}:scale={0.5}";

TEST(YNameValueMapFlatTest, EmptyMapWritesTheIdentifierAlone) {
    YNameValueMap map;
    EXPECT_EQ(map.flatString(), "VERSION={2}");
    const YNameValueMap parsed("VERSION={2}");
    EXPECT_EQ(entriesOf(parsed), (Pairs{{"VERSION", "2"}}));
    EXPECT_EQ(parsed.version(), 2);
    EXPECT_EQ(parsed.flatString(), "VERSION={2}");
}

TEST(YNameValueMapFlatTest, ExampleIsWrittenAndRoundTripsByteForByte) {
    YNameValueMap map;
    const std::vector<std::string> names{"a", "", "b"};
    EXPECT_TRUE(map.setFloat("scale", 0.5f));
    EXPECT_TRUE(map.setStringList("names", names));
    EXPECT_TRUE(map.setInt("count", 3));
    EXPECT_EQ(map.flatString(), kExample);

    YNameValueMap parsed(kExample);
    EXPECT_EQ(parsed.flatString(), kExample);
    EXPECT_EQ(parsed.version(), 2);
    EXPECT_EQ(parsed.getInt("count", YNameValueMap::Mandatory, 0), 3);
    EXPECT_EQ(parsed.getStringList("names", 3, YNameValueMap::Mandatory, ""), names);
    EXPECT_EQ(parsed.getFloat("scale", YNameValueMap::Mandatory, 0.f), 0.5f);
    EXPECT_EQ(YNameValueMap(parsed.flatString()).flatString(), kExample);
}

TEST(YNameValueMapFlatTest, VersionOneTextKeepsItsIdentifierAndSeparator) {
    const std::string text = "VERSION={1}:list={x,__NULL__,y}";
    YNameValueMap parsed(text);
    EXPECT_EQ(parsed.version(), 1);
    EXPECT_EQ(parsed.flatString(), text);
    EXPECT_TRUE(parsed.setIntList("ints", std::vector<int>{4, 5}));
    const std::string written = parsed.flatString();
    EXPECT_EQ(written, "VERSION={1}:ints={4,5}:list={x,__NULL__,y}");
    YNameValueMap reread(written);
    EXPECT_EQ(reread.getIntList("ints", 2, YNameValueMap::Mandatory, 0), (std::vector<int>{4, 5}));
    EXPECT_EQ(reread.getStringList("list", 3, YNameValueMap::Mandatory, ""),
              (std::vector<std::string>{"x", "", "y"}));
    EXPECT_EQ(YNameValueMap("a={1,2}").version(), 1);  // no identifier at all
}

struct ParseCase {
    std::string text;
    Pairs entries;
    int version;
};

TEST(YNameValueMapFlatTest, ParsesWellFormedText) {
    const ParseCase cases[] = {
        {"a={1}:b={x:y}:c={{1}{2}}", {{"a", "1"}, {"b", "x:y"}, {"c", "{1}{2}"}}, 1},
        {"a={1}b={2}", {{"a", "1"}, {"b", "2"}}, 1},
        {"a={1} b={2}", {{"a", "1"}}, 1},
        {"a={1}\tb={2}", {{"a", "1"}}, 1},
        {"a={1}\nb={2}", {{"a", "1"}}, 1},
        {std::string("a={1}\0b={2}", 11), {{"a", "1"}}, 1},
        {"a={1}:a={2}", {{"a", "2"}}, 1},
        {"a={1}:", {{"a", "1"}}, 1},
        {"a={}:b={=:}", {{"a", ""}, {"b", "=:"}}, 1},
        {"x={1}:VERSION={2}", {{"VERSION", "2"}, {"x", "1"}}, 2},
        {"VERSION={1}:x={1}", {{"VERSION", "1"}, {"x", "1"}}, 1},
        // Only the identifier sets the version, never a value that happens to hold its text.
        {"VERSION={1}:x={VERSION={2}}", {{"VERSION", "1"}, {"x", "VERSION={2}"}}, 1},
    };
    for (const ParseCase& c : cases) {
        YNameValueMap map;
        bool ok = false;
        const std::string err = stderrOf([&] { ok = map.flatString(c.text); });
        EXPECT_TRUE(ok) << c.text;
        EXPECT_EQ(err, "") << c.text;
        EXPECT_EQ(entriesOf(map), c.entries) << c.text;
        EXPECT_EQ(map.version(), c.version) << c.text;
    }
}

TEST(YNameValueMapFlatTest, EmptyTextChangesNothing) {
    YNameValueMap map("VERSION={1}:a={1}");
    EXPECT_TRUE(map.flatString(""));
    EXPECT_EQ(entriesOf(map), (Pairs{{"VERSION", "1"}, {"a", "1"}}));
    EXPECT_EQ(map.version(), 1);
}

struct MalformedCase {
    std::string text;
    std::string message;
};

TEST(YNameValueMapFlatTest, RefusesMalformedTextWithOneErrorLine) {
    const std::string head = "ERROR: YNameValueMap::flatString() - Refused text: ";
    const MalformedCase cases[] = {
        {"abc", "the entry at offset 0 has no '='."},
        {"a={1}:b", "the entry at offset 6 has no '='."},
        {"a=", "the value of name 'a' at offset 0 does not begin with '{'."},
        {"a=x1}", "the value of name 'a' at offset 0 does not begin with '{'."},
        {"a={1}:b={2", "the value of name 'b' at offset 6 has no closing '}'."},
        {"a={1}:b={{2}", "the value of name 'b' at offset 6 has no closing '}'."},
        {std::string("a=\0{1}", 6), "the value of name 'a' at offset 0 does not begin with '{'."},
        {"VERSION={2}:v={}:{w", "the entry at offset 17 has no '='."},
    };
    for (const MalformedCase& c : cases) {
        YNameValueMap map("keep={1}");
        bool ok = true;
        const std::string err = stderrOf([&] { ok = map.flatString(c.text); });
        EXPECT_FALSE(ok) << c.text;
        EXPECT_EQ(err, head + c.message + "\n") << c.text;
        EXPECT_TRUE(map.empty()) << c.text;
    }
}

TEST(YNameValueMapFlatTest, EveryTruncationIsParsedOrRefusedWhole) {
    for (std::size_t n = 2; n < kExample.size(); ++n) {
        const std::string text = kExample.substr(0, n);
        YNameValueMap map;
        bool ok = false;
        stderrOf([&] { ok = map.flatString(text); });
        const bool endsAnEntry = text.back() == '}' || text.substr(n - 2) == "}:";
        EXPECT_EQ(ok, endsAnEntry) << text;
        if (ok) {
            EXPECT_EQ(kExample.rfind(map.flatString(), 0), 0u) << text;
        } else {
            EXPECT_TRUE(map.empty()) << text;
        }
    }
}

TEST(YNameValueMapFlatTest, NextReadsOneEntryAndStopsAtItsBrace) {
    const std::string text = "a={x{y}z}:b={2}";
    auto position = text.cbegin();
    std::string name = "old", value = "old";
    ASSERT_TRUE(YNameValueMap::Next(position, text.cend(), name, value));
    EXPECT_EQ(name, "a");
    EXPECT_EQ(value, "x{y}z");
    EXPECT_EQ(*position, ':');

    const std::string cut = "b={2";
    auto at = cut.cbegin();
    EXPECT_FALSE(YNameValueMap::Next(at, cut.cend(), name, value));
    EXPECT_EQ(at, cut.cbegin());
}

TEST(YNameValueMapFlatTest, EntriesAreWalkedInByteOrderOfNames) {
    YNameValueMap map;
    map.setInt("b", 1);
    map.setInt("a", 2);
    map.setString("ab", "t{x}");
    map.setBool("B", true);
    EXPECT_EQ(entriesOf(map), (Pairs{{"B", "true"}, {"a", "2"}, {"ab", "t{%7b}x{%7d}"}, {"b", "1"}}));
    EXPECT_EQ(map.size(), 4u);
    ASSERT_NE(map.find("ab"), map.end());
    EXPECT_EQ(map.find("zz"), map.end());
    EXPECT_EQ(map.getString("ab", YNameValueMap::Mandatory, ""), "t{x}");
}

// Values holding the flat string's own marks: none may end its entry early, add an entry or
// change the version, and each must read back exactly.
const std::vector<std::string> kAwkwardTexts = {
    "{",         "}",
    "}}{{",      "a}:evil={1",
    "x}",        "{%7b}",
    "{%zz}",     "VERSION={1}",
    "VERSION=",  "xVERSION=VERSION==",
    "a&b",       "&&",
    "&",         "a,b",
    ",",         "%7b",
    "{{1}{2}}",  std::string("\0{\0", 3),
    "\x80}\xff",
};

TEST(YNameValueMapFlatTest, AwkwardStringValuesRoundTrip) {
    for (int version : {1, 2}) {
        YNameValueMap map;
        map.setVersion(version);
        for (std::size_t i = 0; i < kAwkwardTexts.size(); ++i) {
            ASSERT_TRUE(map.setString("s" + std::to_string(i), kAwkwardTexts[i]));
        }
        ASSERT_TRUE(map.setStringList("list", kAwkwardTexts));
        const std::string text = map.flatString();

        YNameValueMap parsed;
        const std::string err = stderrOf([&] { EXPECT_TRUE(parsed.flatString(text)); });
        EXPECT_EQ(err, "");
        EXPECT_EQ(parsed.flatString(), text);
        EXPECT_EQ(parsed.version(), version);
        EXPECT_EQ(parsed.size(), kAwkwardTexts.size() + 2);  // the strings, the list, VERSION
        for (std::size_t i = 0; i < kAwkwardTexts.size(); ++i) {
            EXPECT_EQ(parsed.getString("s" + std::to_string(i), YNameValueMap::Mandatory, "-"),
                      kAwkwardTexts[i]);
        }
        EXPECT_EQ(parsed.getStringList("list", -1, YNameValueMap::Mandatory, ""), kAwkwardTexts);
    }
}

TEST(YNameValueMapFlatTest, PlainValuesAreStoredByteForByte) {
    YNameValueMap map;
    map.setString("s", "x:y=z & w,%:VERSION");
    map.setStringList("l", {"p:q", "r=s", "t,u"});
    EXPECT_EQ(map.flatString(), "VERSION={2}:l={p:q&&r=s&&t,u}:s={x:y=z & w,%:VERSION}");
}

// Old texts could carry balanced braces and separators raw; they read as before.
TEST(YNameValueMapFlatTest, OldTextsReadAsBefore) {
    YNameValueMap map("VERSION={2}:c={{1}{2}}:l={1&&&&2}:e={}:s={a&b}");
    EXPECT_EQ(map.getString("c", YNameValueMap::Mandatory, ""), "{1}{2}");
    EXPECT_EQ(map.getIntList("l", -1, YNameValueMap::Mandatory, 0), (std::vector<int>{1, 2}));
    EXPECT_TRUE(map.getIntList("e", -1, YNameValueMap::Mandatory, 0).empty());
    EXPECT_EQ(map.getString("s", YNameValueMap::Mandatory, ""), "a&b");
    EXPECT_EQ(map.getStringList("s", -1, YNameValueMap::Mandatory, ""), (std::vector<std::string>{"a", "b"}));
}

TEST(YNameValueMapFlatTest, JoinAndSplit) {
    EXPECT_EQ(YNameValueMap::Join({"x", "", "y"}, "&&"), "x&&__NULL__&&y");
    EXPECT_EQ(YNameValueMap::Join({}, "&&"), "");
    EXPECT_EQ(YNameValueMap::Join({"a&b", "c,d"}, ","), "a&b,c{%2c}d");
    EXPECT_EQ(YNameValueMap::Split("&&a&&&&b&&", "&&"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(YNameValueMap::Split("a,__NULL__", ","), (std::vector<std::string>{"a", ""}));
    EXPECT_TRUE(YNameValueMap::Split("", ",").empty());

    YNameValueMap odd;
    odd.setVersion(3);
    EXPECT_EQ(odd.join({"a", "b"}), "ab");
    EXPECT_TRUE(odd.split("a&&b").empty());
    EXPECT_EQ(odd.flatString(), "VERSION={2}");
}

TEST(YNameValueMapFlatTest, IdentifierCannotBeWrittenAsAnEntry) {
    YNameValueMap map;
    std::string err = stderrOf([&] { EXPECT_FALSE(map.setString("VERSION", "1")); });
    EXPECT_EQ(err, "ERROR: YNameValueMap::setString() - Name 'VERSION' already exists.\n");
    EXPECT_EQ(map.flatString(), "VERSION={2}");
}

// Names the flat string cannot carry are refused as the identifier is, so that every other entry
// still reads back; names with other punctuation are kept.
TEST(YNameValueMapFlatTest, NamesTheFlatStringCannotCarryAreRefused) {
    for (const char* bad : {"a=b", "a{b", "a}b", "a,b", "a&&b", "={", "}"}) {
        YNameValueMap map;
        std::string err = stderrOf([&] {
            EXPECT_FALSE(map.setInt(bad, 1)) << bad;
            EXPECT_FALSE(map.setStringList(bad, {"x"})) << bad;
        });
        EXPECT_EQ(err, "ERROR: YNameValueMap::setInt() - Name '" + std::string(bad) +
                           "' holds '=', '{', '}', ',' or \"&&\", which a flat string cannot carry.\n"
                           "ERROR: YNameValueMap::setStringList() - Name '" +
                           std::string(bad) +
                           "' holds '=', '{', '}', ',' or \"&&\", which a flat string cannot carry.\n");
        EXPECT_TRUE(map.setInt("z", 2));
        YNameValueMap back(map.flatString());
        EXPECT_EQ(1u, back.size() - 1) << bad;  // the identifier and z
        EXPECT_EQ(2, back.getInt("z", YNameValueMap::Mandatory, 0)) << bad;
    }
    YNameValueMap map;
    const std::vector<std::string> good = {"a:b", "a&b", "a b", "", "a;b|c", "VERSIONS"};
    for (std::size_t i = 0; i < good.size(); ++i) EXPECT_TRUE(map.setInt(good[i], int(i))) << good[i];
    YNameValueMap back(map.flatString());
    for (std::size_t i = 0; i < good.size(); ++i)
        EXPECT_EQ(int(i), back.getInt(good[i], YNameValueMap::Mandatory, -1)) << good[i];
}

}  // namespace
