// Shader attributes: their text form in both directions, counting and merging.
#include <gtest/gtest.h>

#include <sstream>

#include "mavotest/FdCapture.h"
#include "ymsShaderAttrs.h"

namespace {

std::string text(const ymsShaderAttrs& a) {
    std::ostringstream out;
    out.precision(9);
    a.ToStream(out);
    return out.str();
}

ymsShaderAttrs read(const std::string& s) {
    ymsShaderAttrs a;
    const char* cursor = s.c_str();
    const char* next = cursor;
    a.FromASCII(cursor, next);
    return a;
}

TEST(ShaderAttrs, WritesKindsInOrderAndSkipsEmptyLists) {
    ymsShaderAttrs a;
    a.stringAttrs["maps"] = {"a", "b"};
    a.colorAttrs["Cs"] = {Yvec3<float>(1.0f, 0.5f, 0.0f)};
    a.intAttrs["__objId"] = {7};
    a.floatAttrs["width"] = {0.5f};
    a.floatAttrs["empty"] = {};
    a.pointAttrs["P0"] = {Yvec3<float>(0.1f, 2.0f, -3.0f)};
    a.hpointAttrs["H"] = {Yhvec3<float>(1, 2, 3, 4)};
    EXPECT_EQ(a.NumAttrs(), 7);
    EXPECT_EQ(a.GetAttrCount(), 7);
    EXPECT_EQ(text(a), ":rmanFwidth=0.5:rmanI__objId=7:rmanCCs=1,0.5,0:rmanpP0=0.100000001,2,-3:rmanPH=1,2,3,4"
                       ":rmanSmaps=a,b");
    ymsShaderAttrs none;
    none.floatAttrs["x"] = {};
    EXPECT_EQ(text(none), "");
    EXPECT_EQ(none.NumAttrs(), 1);
}

TEST(ShaderAttrs, ValueTextsAndTheListsTheyGive) {
    struct Row {
        const char* entry;
        std::string expected;  // the list written back
    };
    const Row rows[] = {
        {"rmanFa=,,1,,2,", ":rmanFa=0,1,2,0"}, {"rmanSa=,x", ":rmanSa=,x"},
        {"rmanSa=a,,b", ":rmanSa=a,,b"},       {"rmanSa=a,", ":rmanSa=a,"},
        {"rmanCa=1,2", ":rmanCa=1,2,0"},       {"rmanCa=1,2,3,", ":rmanCa=1,2,3,0,0,0"},
        {"rmanPa=1,2,3", ":rmanPa=1,2,3,1"},   {"rmanIa=4294967297", ":rmanIa=1"},
        {"RMANFa=2", ":rmanFa=2"},             {"rmanpa=1,2,3", ":rmanpa=1,2,3"},
        {"rmanNn=0,0,1", ":rmanNn=0,0,1"},     {"rmanVv=1,0,0", ":rmanVv=1,0,0"},
    };
    for (const Row& r : rows) EXPECT_EQ(text(read(r.entry)), r.expected) << r.entry;
}

TEST(ShaderAttrs, ReadingStopsAtTheFirstForeignEntry) {
    const std::string s = "rmanFa=1:other=x:rmanIb=2";
    ymsShaderAttrs a;
    const char* cursor = s.c_str();
    const char* next = cursor;
    a.FromASCII(cursor, next);
    EXPECT_EQ(a.floatAttrs.size(), 1u);
    EXPECT_TRUE(a.intAttrs.empty());
    EXPECT_EQ(cursor, s.c_str() + 9);
    EXPECT_EQ(next, s.c_str() + 16);

    const std::string both = "rmanFa=1:rmanIb=2";
    cursor = next = both.c_str();
    ymsShaderAttrs b;
    b.FromASCII(cursor, next);
    EXPECT_EQ(b.NumAttrs(), 2);
    EXPECT_EQ(cursor, nullptr);
    EXPECT_EQ(next, nullptr);

    const std::string sample = "shaderSample=3:rmanFa=1";
    cursor = sample.c_str();
    next = sample.c_str() + 14;
    ymsShaderAttrs c;
    c.FromASCII(cursor, next);
    EXPECT_EQ(text(c), ":rmanFa=1");
}

TEST(ShaderAttrs, UnhandledKindsAreReportedAndSkipped) {
    mavotest::FdCapture err(2);
    const ymsShaderAttrs a = read("rmanfa=1:rmanIb=2");
    EXPECT_NE(err.finish().find(" * Unhandled rman Attribute type rmanfa=1"), std::string::npos);
    EXPECT_EQ(text(a), ":rmanIb=2");
}

TEST(ShaderAttrs, EntriesReplaceListsAndEmptyValuesLeaveThem) {
    ymsShaderAttrs a = read("rmanFa=1,2,3");
    const std::string more = "rmanFa=9:rmanFa=";
    const char* cursor = more.c_str();
    const char* next = cursor;
    a.FromASCII(cursor, next);
    EXPECT_EQ(a.floatAttrs["a"], std::vector<float>{9.0f});
}

TEST(ShaderAttrs, StreamsReadOneLine) {
    std::istringstream in("rmanFa=1:rmanIb=2\nrmanFc=3\n");
    ymsShaderAttrs a;
    a.FromStream(in);
    EXPECT_EQ(a.NumAttrs(), 2);
    for (const char* line : {":rmanFa=1\n", "shaderSample=1:rmanFa=1\n"}) {
        std::istringstream other(line);
        ymsShaderAttrs b;
        b.FromStream(other);
        EXPECT_EQ(b.NumAttrs(), 0) << line;
    }
}

TEST(ShaderAttrs, WrittenTextReadsBack) {
    ymsShaderAttrs a;
    a.floatAttrs["f"] = {0.1f, -2.5e-7f, 3.0f};
    a.intAttrs["i"] = {-3, 2147483647};
    a.normalAttrs["n"] = {Yvec3<float>(0, 0, 1), Yvec3<float>(1, 0, 0)};
    a.stringAttrs["s"] = {"x", "", "y"};
    const std::string t = text(a);
    const ymsShaderAttrs b = read(t.substr(1));
    EXPECT_EQ(b.floatAttrs, a.floatAttrs);
    EXPECT_EQ(b.intAttrs, a.intAttrs);
    EXPECT_EQ(b.stringAttrs, a.stringAttrs);
    EXPECT_EQ(text(b), t);
}

TEST(ShaderAttrs, MergeAddsOnlyMissingNamesPerKind) {
    ymsShaderAttrs mine, other;
    mine.colorAttrs["Cs"] = {Yvec3<float>(1, 0, 0)};
    mine.floatAttrs["e"] = {};
    other.colorAttrs["Cs"] = {Yvec3<float>(0, 1, 0)};
    other.floatAttrs["Cs"] = {2.0f};
    other.floatAttrs["e"] = {5.0f};
    mine.merge(other);
    EXPECT_EQ(mine.colorAttrs["Cs"][0].x, 1.0f);
    EXPECT_EQ(mine.floatAttrs["Cs"], std::vector<float>{2.0f});
    EXPECT_TRUE(mine.floatAttrs["e"].empty());
    EXPECT_EQ(other.NumAttrs(), 3);
}

}  // namespace
