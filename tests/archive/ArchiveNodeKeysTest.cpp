// The debris, guide-curve deformer, skinning and intersector keys: per-node and sample-major
// lists, records that lack samples, and counts an edited map cannot make the reader trust.
#include <gtest/gtest.h>

#include <cstring>

#include "YNameValueMap.h"
#include "YxMavoArchive.h"
#include "mavotest/FdCapture.h"
#include "mavotest/MessageCapture.h"

namespace {

using YNV = YNameValueMap;

// The marker keeps an absent key apart from one that holds an empty string, so a failed comparison
// shows which of the two happened.
std::string valueOf(const YNameValueMap& map, const std::string& key) {
    const auto it = map.find(key);
    return it == map.end() ? std::string("<missing>") : it->second;
}

// A play-phase archive with `samples` motion samples.
void playArchive(YxMavoArchive& a, int samples) {
    a.setMotionModeToUseSamples();
    a.furPhase = 1;
    a.numMotionSamples = samples;
    // The three lists grow together and hold one entry per sample, so their sizes agree with
    // numMotionSamples. With samples = 3 the times are 1, 2, 3 and the shutter times 0, 1, 2.
    for (int j = 0; j < samples; ++j) {
        a.timeList.push_back(1.0f + j);
        a.shutterTimeList.push_back(static_cast<float>(j));
        a.furVH0List.push_back("");
    }
}

// Writes `a`, reads it into `b` through the flat string; standard error is kept out of the log.
bool roundTrip(const YxMavoArchive& a, YxMavoArchive& b, YNameValueMap* written = nullptr) {
    YNameValueMap map;
    map.setMoveValues(false);
    // EXPECT is used because gtest's ASSERT macros need a function that returns void. A failed
    // write is recorded and the read still goes ahead.
    EXPECT_TRUE(a.serialize(map));
    // The copy is rebuilt from the flat string, so a test that asks for it sees what survived the
    // text form, not the map that serialize() filled.
    if (written) *written = YNameValueMap(map.flatString());
    YNameValueMap read(map.flatString());
    mavotest::FdCapture err(2);
    return b.deserialize(read, false);
}

TEST(ArchiveNodeKeys, DebrisStylesAndFieldsTravel) {
    YxMavoArchive a;
    playArchive(a, 1);
    for (int style : {0, 1, 7}) {
        YxMavoArchive::DebrisData d;
        d.deformationStyle = style;
        d.seed = 40 + style;
        d.zScaleHigh = 2.5f;
        // The values include a negative number and one too large for 16 bits, so a narrower or
        // unsigned encoding would not give back the same list.
        d.strandIndices = {3, -1, 70000};
        d.useLocalRotations = style != 1;
        a.debrisData.push_back(d);
        a.debrisNameList.push_back("debris" + std::to_string(style));
        a.debrisDagPathList.push_back("|debris" + std::to_string(style));
    }
    a.numDebrisNodes = 3;
    YNameValueMap written;
    YxMavoArchive b;
    EXPECT_TRUE(roundTrip(a, b, &written));
    // Style 7 has no text of its own and is written as "unknown". It comes back as 2, so the
    // original number is lost on the way, while 0 and 1 return unchanged.
    EXPECT_EQ(valueOf(written, "debrisDeformationStyleList"), "rigid&&flexible&&unknown");
    ASSERT_EQ(b.debrisData.size(), 3u);
    const int styles[] = {0, 1, 2};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(b.debrisData[k].deformationStyle, styles[k]);
        EXPECT_EQ(b.debrisData[k].seed, a.debrisData[k].seed);
        EXPECT_FLOAT_EQ(b.debrisData[k].zScaleHigh, 2.5f);
        EXPECT_EQ(b.debrisData[k].strandIndices, a.debrisData[k].strandIndices);
        // Only style 1 was given false, and that style sits at index 1, so the index can stand in
        // for the style here.
        EXPECT_EQ(b.debrisData[k].useLocalRotations, k != 1);
    }
    EXPECT_EQ(b.debrisDagPathList, a.debrisDagPathList);
}

TEST(ArchiveNodeKeys, MissingOptionalDebrisKeysGiveTheirDefaults) {
    YNameValueMap map;
    map.setString("furPhase", "groom");
    map.setInt("numDebrisNodes", 2);
    // Six bytes make one and a half 4-byte elements, low byte first. The first four give 1; the
    // last two, with two zero bytes added, give 0x1234.
    const unsigned char six[6] = {1, 0, 0, 0, 0x34, 0x12};
    map.setStringList("debrisStrandIndicesList", std::vector<std::string>{YBuffer(six, 6).mimeEncode(), ""});
    YxMavoArchive b;
    mavotest::FdCapture err(2);
    // The result is not checked, because required keys are absent on purpose. The test asks only
    // that both records are still built and that the error text names a missing key.
    b.deserialize(map, false);
    const std::string errors = err.finish();
    ASSERT_EQ(b.debrisData.size(), 2u);
    EXPECT_EQ(b.debrisData[0].scaleWeights, "0.0 1.0 1 1.0 1.0 1");
    EXPECT_FLOAT_EQ(b.debrisData[1].density, 1.0f);
    EXPECT_TRUE(b.debrisData[1].outputMeshTokens);
    EXPECT_EQ(b.debrisData[0].strandIndices, (std::vector<int>{1, 0x1234}));  // the partial element is zero-filled
    EXPECT_NE(errors.find("debrisSeedList"), std::string::npos);  // required keys are reported
}

TEST(ArchiveNodeKeys, DeformerSamplesAreSampleMajorAndShortRecordsWriteZeros) {
    YxMavoArchive a;
    playArchive(a, 3);
    for (int k = 0; k < 2; ++k) {
        YxMavoArchive::DeformerData d;
        d.on = 1;
        d.bindFileName = "/bind" + std::to_string(k) + ".mvb";
        d.nurbsCVCounts = {4};
        d.clumpPreservationCurve = {0.0f, 0.5f, 1.0f};
        // Deformer 1 keeps empty per-sample lists although the archive has three samples, so the
        // writer must fill its places itself instead of indexing past the end of those lists.
        if (k == 0) {  // live while the samples were taken
            for (int j = 0; j < 3; ++j) {
                d.nurbsCVs.push_back({{float(j), 0, 0}, {0, float(j), 0}, {0, 0, 1}, {1, 1, 1}});
                // The envelopes are 0.1, 0.2 and 0.3, never 0, so a zero in the written list can
                // only belong to the deformer that was not live.
                d.envelope.push_back(0.1f * (j + 1));
                d.wetnessBias.push_back(j);
                d.wetnessPower.push_back(0);
                d.wetnessShortLength.push_back(0);
                d.wetnessLongLength.push_back(0);
                d.wetnessScragglePower.push_back(0);
            }
        }
        a.deformerData.push_back(d);
        a.guideCurveDeformerNameList.push_back("gcd" + std::to_string(k));
        a.guideCurveDeformerDagPathList.push_back("|gcd" + std::to_string(k));
    }
    a.numGuideCurveDeformerNodes = 2;
    YNameValueMap written;
    YxMavoArchive b;
    EXPECT_TRUE(roundTrip(a, b, &written));
    // Values are laid out by sample first, at index sample * 2 + deformer, giving 3 * 2 = 6 in
    // all. Sample 2 of deformer 0 is therefore at 4, and sample 1 of deformer 1 at 3.
    const std::vector<float> env = written.getFloatList("guideCurveDeformerEnvelopeList", 6, YNV::Mandatory, -1.0f);
    ASSERT_EQ(env.size(), 6u);
    EXPECT_FLOAT_EQ(env[4], 0.3f);  // deformer 0 at sample 2
    EXPECT_FLOAT_EQ(env[3], 0.0f);  // deformer 1 at sample 1: not live, zero
    ASSERT_EQ(b.deformerData.size(), 2u);
    EXPECT_EQ(b.deformerData[0].on, 1);
    EXPECT_EQ(b.deformerData[0].nurbsCVCounts, std::vector<int>{4});
    EXPECT_EQ(b.deformerData[0].clumpPreservationCurve, a.deformerData[0].clumpPreservationCurve);
    ASSERT_EQ(b.deformerData[0].nurbsCVs.size(), 3u);
    // The indices are sample, CV and component: sample 2, second CV, y, which was set to float(j)
    // = 2.
    EXPECT_EQ(b.deformerData[0].nurbsCVs[2][1][1], 2.0f);
    // The short record comes back with an entry for each of the three samples, so code that needs
    // to know whether a deformer has CVs must look inside the entry, not at the outer size.
    ASSERT_EQ(b.deformerData[1].nurbsCVs.size(), 3u);
    EXPECT_TRUE(b.deformerData[1].nurbsCVs[1].empty());
    EXPECT_EQ(b.deformerData[0].wetnessBias, (std::vector<float>{0, 1, 2}));
}

TEST(ArchiveNodeKeys, Format001KeepsOneEnvelopePerDeformer) {
    YNameValueMap map;
    map.setString("furPhase", "play");
    map.setInt("numMotionSamples", 2);
    map.setInt("numGuideCurveDeformerNodes", 2);
    // Two samples of two deformers would need four values, but the list has two. Each one goes by
    // deformer index to envelopeDefault, and the per-sample envelope list stays empty.
    map.setFloatList("guideCurveDeformerEnvelopeList", std::vector<float>{0.25f, 0.75f});
    YxMavoArchive b;
    mavotest::FdCapture err(2);
    b.deserialize(map, false);
    err.finish();
    ASSERT_EQ(b.deformerData.size(), 2u);
    EXPECT_FLOAT_EQ(b.deformerData[1].envelopeDefault, 0.75f);
    EXPECT_TRUE(b.deformerData[0].envelope.empty());
}

TEST(ArchiveNodeKeys, SkinningListsAndMatrices) {
    YxMavoArchive a;
    playArchive(a, 3);
    // The surface matrix is set through fur() on the writing side but is checked in
    // skinWorldMatrix on the reading side.
    a.fur().surfaceMatrix()(3, 0) = 5.0;
    a.fur().surfaceMatrix()(0, 3) = 9.0;  // not carried: the fourth column comes back 0, 0, 0, 1
    for (int k = 0; k < 2; ++k) {
        YxMavoArchive::SkinningData r;
        r.mode = k == 0 ? 0 : 2;
        r.degree = 3;
        // The nodes have 4 and 2 bindings. With unequal sizes, a reader that split the bindings at
        // the wrong place would give at least one node the wrong list.
        r.bindings = k == 0 ? std::vector<std::uint32_t>{1, 2, 3, 0xffffffffu} : std::vector<std::uint32_t>{7, 8};
        if (k == 1) r.clingPower = {0.5f, 0.25f, 0.125f};
        if (k == 1) {  // node 0 was skipped for want of bindings at every sample
            for (int j = 0; j < 3; ++j) {
                r.envelopes.push_back(1.0f + j);
                Yhmat3<double> m;
                m(3, 1) = j;
                r.worldXform.push_back(m);
                r.controlCVs.push_back({float(j), 1.0f, 2.0f});
                r.defProfiles.push_back({{0.0f, 1.0f, float(j)}});
            }
        }
        a.skinningData.push_back(r);
        a.skinningNodesDagPathPerNode.push_back("|skin" + std::to_string(k));
    }
    a.numSkinningNodes = 2;
    YNameValueMap written;
    YxMavoArchive b;
    EXPECT_TRUE(roundTrip(a, b, &written));
    // 72 is 3 samples * 2 nodes * 12 numbers, since each matrix is written as four rows of three
    // columns.
    EXPECT_EQ(written.getFloatList("skinningNodesWorldXformList", 72, YNV::Mandatory, 0.0f).size(), 72u);
    const auto env = written.getFloatList("skinningNodesEnvelopesList", 6, YNV::Mandatory, -1.0f);
    ASSERT_EQ(env.size(), 6u);
    // Node 1 at sample 1 is at 1 * 2 + 1 = 3, and its envelope was set to 1 + 1 = 2.
    EXPECT_FLOAT_EQ(env[3], 2.0f);  // node 1 at sample 1
    EXPECT_EQ(valueOf(written, "skinningNodesClingPowerCount"), "0&&3");
    EXPECT_DOUBLE_EQ(b.skinWorldMatrix(3, 0), 5.0);
    EXPECT_DOUBLE_EQ(b.skinWorldMatrix(0, 3), 0.0);
    EXPECT_DOUBLE_EQ(b.skinWorldMatrix(3, 3), 1.0);
    ASSERT_EQ(b.skinningData.size(), 2u);
    EXPECT_EQ(b.skinningData[0].bindings, a.skinningData[0].bindings);  // the top bit travels
    EXPECT_EQ(b.skinningData[1].bindings, a.skinningData[1].bindings);
    EXPECT_TRUE(b.skinningData[0].clingPower.empty());
    EXPECT_EQ(b.skinningData[1].clingPower, a.skinningData[1].clingPower);
    EXPECT_EQ(b.skinningData[1].controlCVs[2], (std::vector<float>{2.0f, 1.0f, 2.0f}));
    EXPECT_DOUBLE_EQ(b.skinningData[1].worldXform[2](3, 1), 2.0);
    // Node 0 had no matrices, so its places were written as zeros. Only the last column is
    // restored on reading, which makes the result neither all zero nor an identity matrix.
    EXPECT_DOUBLE_EQ(b.skinningData[0].worldXform[1](3, 3), 1.0);  // zeros come back with the last column
    EXPECT_DOUBLE_EQ(b.skinningData[0].worldXform[1](0, 0), 0.0);
    EXPECT_FLOAT_EQ(b.skinningData[0].envelopes[2], 0.0f);
}

TEST(ArchiveNodeKeys, IntersectorsAreReadOnlyWhenCutting) {
    YxMavoArchive a;
    playArchive(a, 1);
    a.numIntersectorMeshes = 1;
    a.intersectorDagPathList = {"|cutter"};
    a.intersectorSubdTopoList = {"AAAA"};
    a.intersectorSubdVH0List = {"BBBB"};
    a.intersectorCachedStrandCuts = {4, 5};
    // The same archive is written in both passes and only this flag changes. Each pass reads into
    // a new archive, so nothing from an earlier pass can satisfy the checks.
    for (bool cut : {false, true}) {
        a.intersectorDoCut = cut;
        YxMavoArchive b;
        roundTrip(a, b);
        EXPECT_EQ(b.numIntersectorMeshes, cut ? 1 : 0);
        EXPECT_EQ(b.intersectorCachedStrandCuts.size(), cut ? 2u : 0u);
        EXPECT_EQ(b.intersectorSubdVH0List.size(), cut ? 1u : 0u);
    }
}

// Counts an edited string may carry: the reader refuses them with an error and false, and never
// allocates what they announce.
TEST(ArchiveNodeKeys, OutOfBoundCountsAreRefused) {
    struct Case {
        const char* key;
        int value;
    };
    const Case cases[] = {{"numMotionSamples", 100000}, {"numMotionSamples", -4},
                          {"numDebrisNodes", 1 << 30},   {"numGuideCurveDeformerNodes", 5000},
                          {"numSkinningNodes", 1 << 29}, {"furStrandIntPrimVarCount", -2}};
    for (const Case& c : cases) {
        // The trace shows the key but not the value. numMotionSamples appears twice, with 100000
        // and with -4, so a failure under that key may come from either case.
        SCOPED_TRACE(c.key);
        YNameValueMap map;
        map.setString("furPhase", "play");
        map.setInt(c.key, c.value);
        YxMavoArchive b;
        mavotest::MessageCapture messages;
        mavotest::FdCapture err(2);
        EXPECT_FALSE(b.deserialize(map, false));
        err.finish();
        EXPECT_NE(messages.errors().find("YxMavoArchive::deserialize()"), std::string::npos);
        EXPECT_TRUE(b.debrisData.empty());
        EXPECT_TRUE(b.skinningData.empty());
        // A refused count must not stay behind in the field, since later loops over samples could
        // take it as their bound.
        EXPECT_LE(b.numMotionSamples, YxMavoArchive::kMaxMotionSamples);
    }
}

TEST(ArchiveNodeKeys, ShortBindingsAndNegativeSizesNeverOverread) {
    YNameValueMap map;
    map.setString("furPhase", "play");
    map.setInt("numMotionSamples", 2);
    map.setInt("numSkinningNodes", 2);
    // The map has sizes but no bindings to go with them. Neither the negative size nor the huge
    // one may be used to read or reserve elements, and both nodes end up with no bindings.
    map.setIntList("skinningNodesBindingsSizeList", std::vector<int>{-5, 2000000000});
    map.setIntList("skinningNodesClingPowerCount", std::vector<int>{2, -1});
    YxMavoArchive b;
    mavotest::MessageCapture messages;
    mavotest::FdCapture err(2);
    EXPECT_FALSE(b.deserialize(map, false));
    err.finish();
    // A false result does not mean that nothing was read: both node records exist here, unlike
    // after a refused node count.
    ASSERT_EQ(b.skinningData.size(), 2u);
    EXPECT_TRUE(b.skinningData[0].bindings.empty());
    EXPECT_TRUE(b.skinningData[1].bindings.empty());
    EXPECT_TRUE(b.skinningData[0].clingPower.empty());
    // The envelope list is sized by numMotionSamples, 2, even though the map has no envelope key.
    EXPECT_EQ(b.skinningData[1].envelopes.size(), 2u);
}

}  // namespace
