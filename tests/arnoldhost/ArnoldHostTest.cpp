// The Arnold host layer: typed arrays with motion keys, the parameter store of nodes, and a
// render's loading and expansion of a procedural plug-in by path.
#include <ai.h>
#include <gtest/gtest.h>
#include <mavotest/FdCapture.h>

#include <cstring>
#include <string>
#include <vector>

#include "arnoldsim/ArnoldSim.h"

namespace {

bool loggedContaining(int severity, const std::string& text) {
    for (const arnoldsim::Message& m : arnoldsim::messages())
        if (m.severity == severity && m.text.find(text) != std::string::npos) return true;
    return false;
}

TEST(ArnoldHostArray, KeysHoldTheirOwnElements) {
    AtArray* a = AiArrayAllocate(3, 2, AI_TYPE_VECTOR);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(AiArrayGetNumElements(a), 3u);
    EXPECT_EQ(AiArrayGetNumKeys(a), 2u);
    EXPECT_EQ(AiArrayGetType(a), AI_TYPE_VECTOR);
    EXPECT_EQ(AiArrayGetKeySize(a), 36u);
    const AtVector k0[3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    const AtVector k1[3] = {{-1, -2, -3}, {-4, -5, -6}, {-7, -8, -9}};
    EXPECT_TRUE(AiArraySetKey(a, 1, k1));
    EXPECT_TRUE(AiArraySetKey(a, 0, k0));
    EXPECT_FALSE(AiArraySetKey(a, 2, k0));  // past the last key
    const auto* all = static_cast<const AtVector*>(AiArrayMapConst(a));
    EXPECT_EQ(all[2], k0[2]);
    EXPECT_EQ(all[3], k1[0]);  // keys follow each other
    EXPECT_EQ(static_cast<const AtVector*>(AiArrayMapKey(a, 1))[2], k1[2]);
    EXPECT_EQ(AiArrayMapKey(a, 2), nullptr);
    AiArrayDestroy(a);
}

// Every map of an array is counted until its unmap, an array of no elements too (its data pointer
// may be null): a reader that maps and unmaps an empty array leaves the count as it was.
TEST(ArnoldHostArray, MapsAreCountedUntilUnmappedEmptyArraysToo) {
    const long before = arnoldsim::openArrayMaps();
    AtArray* empty = AiArrayAllocate(0, 2, AI_TYPE_FLOAT);
    AtArray* full = AiArrayAllocate(4, 1, AI_TYPE_INT);
    AiArrayMapConst(empty);
    AiArrayMapKeyConst(empty, 1);
    AiArrayMap(full);
    EXPECT_EQ(arnoldsim::openArrayMaps(), before + 3);
    AiArrayUnmapConst(empty);
    AiArrayUnmapConst(empty);
    EXPECT_EQ(arnoldsim::openArrayMaps(), before + 1);
    AiArrayUnmap(full);
    EXPECT_EQ(arnoldsim::openArrayMaps(), before);
    EXPECT_EQ(AiArrayMapKey(full, 1), nullptr);  // no such key: no map
    EXPECT_EQ(arnoldsim::openArrayMaps(), before);
    AiArrayDestroy(empty);
    AiArrayDestroy(full);
}

TEST(ArnoldHostArray, ConvertCopiesEveryKeyAndRefusesUnknownTypes) {
    const float values[4] = {0.5f, 1.5f, 2.5f, 3.5f};
    AtArray* a = AiArrayConvert(2, 2, AI_TYPE_FLOAT, values);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(std::memcmp(AiArrayMapConst(a), values, sizeof(values)), 0);
    AiArrayResize(a, 1, 2);
    const auto* r = static_cast<const float*>(AiArrayMapConst(a));
    EXPECT_EQ(r[0], 0.5f);
    EXPECT_EQ(r[1], 2.5f);  // each key keeps its own first element
    AiArrayDestroy(a);
    EXPECT_EQ(AiArrayAllocate(4, 1, 0x42), nullptr);
    EXPECT_EQ(AiArrayAllocate(4, 0, AI_TYPE_FLOAT), nullptr);
}

TEST(ArnoldHostArray, ElementAccessorsIndexEveryKeyAndRefuseBadIndicesAndTypes) {
    AtArray* f = AiArrayAllocate(2, 3, AI_TYPE_FLOAT);
    for (uint32_t i = 0; i < 6; ++i) EXPECT_TRUE(AiArraySetFlt(f, i, 0.5f * i));
    EXPECT_EQ(static_cast<const float*>(AiArrayMapKey(f, 2))[1], 2.5f);  // key 2, element 1
    EXPECT_EQ(AiArrayGetFlt(f, 5), 2.5f);
    arnoldsim::clearMessages();
    EXPECT_FALSE(AiArraySetFlt(f, 6, 1.0f));
    EXPECT_EQ(AiArrayGetFlt(f, 7), 0.0f);
    EXPECT_TRUE(loggedContaining(2, "[AiArraySetFlt] index 6 out of range (6 elements)"));
    EXPECT_TRUE(loggedContaining(2, "ArnoldHostTest.cpp:"));
    arnoldsim::clearMessages();
    EXPECT_FALSE(AiArraySetInt(f, 0, 3));
    EXPECT_EQ(AiArrayGetInt(f, 0), 0);
    EXPECT_TRUE(loggedContaining(2, "[AiArrayGetInt] type mismatch"));
    EXPECT_EQ(AiArrayGetFlt(f, 0), 0.0f);  // unchanged by the refused setter
    AiArrayDestroy(f);

    AtArray* i = AiArrayAllocate(3, 1, AI_TYPE_INT);
    EXPECT_TRUE(AiArraySetInt(i, 2, -7));
    EXPECT_EQ(AiArrayGetInt(i, 2), -7);
    AiArrayDestroy(i);
    AtArray* u = AiArrayAllocate(1, 1, AI_TYPE_UINT);
    EXPECT_TRUE(AiArraySetUInt(u, 0, 4000000000u));
    EXPECT_EQ(static_cast<const uint32_t*>(AiArrayMapConst(u))[0], 4000000000u);
    AiArrayDestroy(u);
    AtArray* v = AiArrayAllocate(2, 1, AI_TYPE_VECTOR);
    EXPECT_TRUE(AiArraySetVec(v, 1, AtVector(1, 2, 3)));
    EXPECT_EQ(static_cast<const AtVector*>(AiArrayMapConst(v))[1], AtVector(1, 2, 3));
    AiArrayDestroy(v);
    AtArray* m = AiArrayAllocate(2, 1, AI_TYPE_MATRIX);
    AtMatrix x = AiM4Identity();
    x[3][0] = 4.0f;
    x[1][2] = -1.0f;
    EXPECT_TRUE(AiArraySetMtx(m, 1, x));
    const AtMatrix back = AiArrayGetMtx(m, 1);
    EXPECT_EQ(std::memcmp(&back, &x, sizeof x), 0);
    arnoldsim::clearMessages();
    const AtMatrix missing = AiArrayGetMtx(m, 2);
    EXPECT_EQ(missing[0][0], 1.0f);
    EXPECT_EQ(missing[3][0], 0.0f);
    EXPECT_TRUE(loggedContaining(2, "[AiArrayGetMtx] index 2 out of range"));
    AiArrayDestroy(m);
    EXPECT_FALSE(AiArraySetFlt(nullptr, 0, 1.0f));
}

TEST(ArnoldHostMatrix, ProductOfTranslationsAddsThemAndMovesPoints) {
    AtMatrix a = AiM4Identity();
    AtMatrix b = AiM4Identity();
    a[3][0] = 1.0f;
    b[3][1] = 2.0f;
    b[0][0] = 2.0f;  // scale x by 2 after the translation of a
    const AtMatrix ab = AiM4Mult(a, b);
    const AtVector p = AiM4PointByMatrixMult(ab, AtVector(1, 0, 0));
    EXPECT_FLOAT_EQ(p.x, 4.0f);  // (1 + 1) * 2
    EXPECT_FLOAT_EQ(p.y, 2.0f);
    EXPECT_FLOAT_EQ(p.z, 0.0f);
}

// Messages reach the console (standard error) and the log; with the echo off only the log.
TEST(ArnoldHostMessages, TheLogKeepsEveryMessageAndTheConsoleOnlyWhileEchoing) {
    arnoldsim::clearMessages();
    std::string printed[2];
    for (int echo = 1; echo >= 0; --echo) {
        arnoldsim::echoMessages(echo == 1);
        mavotest::FdCapture err(2);
        AiMsgWarning("echo %d: %s", echo, "disk full");
        printed[echo] = err.finish();
    }
    arnoldsim::echoMessages(true);
    EXPECT_EQ(printed[1], "WARNING | echo 1: disk full\n");
    EXPECT_EQ(printed[0], "");
    EXPECT_TRUE(loggedContaining(1, "echo 1: disk full"));
    EXPECT_TRUE(loggedContaining(1, "echo 0: disk full"));
}

TEST(ArnoldHostNodes, CurvesParametersAreTypedAndRecordWhatWasSet) {
    AtUniverse* u = AiUniverse();
    AtNode* c = AiNode(u, AtString("curves"), AtString("a/curves"));
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(AiNodeIs(c, AtString("curves")));
    EXPECT_STREQ(AiNodeGetName(c), "a/curves");
    EXPECT_EQ(AiNodeLookUpByName(u, AtString("a/curves")), c);
    EXPECT_STREQ(AiNodeGetStr(c, "basis").c_str(), "bezier");
    EXPECT_FALSE(arnoldsim::wasSet(c, "basis"));
    AiNodeSetStr(c, "basis", "b-spline");
    EXPECT_STREQ(AiNodeGetStr(c, "basis").c_str(), "b-spline");
    EXPECT_TRUE(arnoldsim::wasSet(c, "basis"));
    arnoldsim::clearMessages();
    AiNodeSetStr(c, "basis", "cubic");  // not one of the enumeration's values
    EXPECT_STREQ(AiNodeGetStr(c, "basis").c_str(), "b-spline");
    EXPECT_TRUE(loggedContaining(1, "is not a value of enum"));
    AiNodeSetFlt(c, "no_such_param", 1.0f);
    EXPECT_TRUE(loggedContaining(1, "does not exist"));
    AiNodeSetInt(c, "motion_start", 3);  // a float parameter
    EXPECT_EQ(AiNodeGetFlt(c, "motion_start"), 0.0f);
    EXPECT_FALSE(arnoldsim::wasSet(c, "motion_start"));
    EXPECT_EQ(AiNodeGetFlt(c, "motion_end"), 1.0f);
    AtArray* r = AiArrayAllocate(5, 1, AI_TYPE_FLOAT);
    AiNodeSetArray(c, "radius", r);
    EXPECT_EQ(AiNodeGetArray(c, "radius"), r);
    AtNode* hair = AiNode(u, AtString("standard_hair"), AtString("hair"));
    ASSERT_NE(hair, nullptr);
    AiNodeSetRGB(hair, "base_color", 0.2f, 0.1f, 0.05f);
    EXPECT_FLOAT_EQ(AiNodeGetRGB(hair, "base_color").g, 0.1f);
    EXPECT_EQ(AiNode(u, AtString("no_such_type")), nullptr);
    AiUniverseDestroy(u);
}

TEST(ArnoldHostRender, LoadsAProceduralByPathAndExpandsIt) {
    std::string error;
    ASSERT_TRUE(arnoldsim::loadPlugin(LINE_PROCEDURAL_PATH, error)) << error;
    EXPECT_FALSE(arnoldsim::loadPlugin(LINE_PROCEDURAL_PATH, error));  // its type is known now
    EXPECT_NE(error.find("already installed"), std::string::npos);
    EXPECT_FALSE(arnoldsim::loadPlugin("/nonexistent/plugin.so", error));
    const AtNodeEntry* entry = AiNodeEntryLookUp(AtString("LineProcedural"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(AiNodeEntryGetType(entry), AI_NODE_SHAPE_PROCEDURAL);

    AtUniverse* u = AiUniverse();
    std::vector<AtNode*> procs;
    for (int n = 0; n < 8; ++n) {
        AtNode* p = AiNode(u, AtString("LineProcedural"), AtString(("proc" + std::to_string(n)).c_str()));
        AiNodeSetInt(p, "count", n == 5 ? 0 : 3 + n);  // node 5 refuses to initialise
        AiNodeSetInt(p, "keys", 1 + n % 3);
        AiNodeSetFlt(p, "motion_end", 0.5f);
        procs.push_back(p);
    }
    const std::vector<arnoldsim::Expansion> out = arnoldsim::render(u, 4);
    ASSERT_EQ(out.size(), 8u);
    for (int n = 0; n < 8; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(out[n].procedural, procs[n]);
        if (n == 5) {
            EXPECT_EQ(out[n].initResult, 0);
            EXPECT_TRUE(out[n].nodes.empty());
            continue;
        }
        ASSERT_EQ(out[n].nodes.size(), 1u);
        const AtNode* c = out[n].nodes[0];
        EXPECT_EQ(AiNodeGetParent(c), procs[n]);
        EXPECT_EQ(std::string(AiNodeGetName(c)), "proc" + std::to_string(n) + "/curves");
        const AtArray* pts = AiNodeGetArray(c, "points");
        EXPECT_EQ(AiArrayGetNumElements(pts), static_cast<uint32_t>(3 + n));
        EXPECT_EQ(AiArrayGetNumKeys(pts), 1 + n % 3);
        const auto* last = static_cast<const AtVector*>(AiArrayMapKeyConst(pts, AiArrayGetNumKeys(pts) - 1));
        EXPECT_EQ(last[2], AtVector(2.0f, float(n % 3), 0.0f));
        EXPECT_EQ(AiNodeGetFlt(c, "motion_end"), 0.5f);
        EXPECT_FALSE(arnoldsim::wasSet(c, "radius"));
    }
    AiUniverseDestroy(u);
}

}  // namespace
