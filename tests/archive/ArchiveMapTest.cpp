// The render archive's name-value map: what the writer puts under each key and what the reader
// makes of maps that are whole, old, short or edited.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <sstream>

#include "YNameValueMap.h"
#include "YxMavoArchive.h"
#include "mavotest/FdCapture.h"
#include "mavotest/MessageCapture.h"
#include "mavotest/Process.h"

namespace {

using YNV = YNameValueMap;

// A map whose entries stay readable after reads.
YNameValueMap keepingMap() {
    YNameValueMap m;
    m.setMoveValues(false);
    return m;
}

// Looks the text up with find() and returns it as stored. The marker for an absent key keeps it
// apart from a key written with empty text, such as debrisNameList in a new archive.
std::string valueOf(const YNameValueMap& map, const std::string& key) {
    const auto it = map.find(key);
    return it == map.end() ? std::string("<missing>") : it->second;
}

// A groom-phase archive with a little of everything, ready to write.
void fill(YxMavoArchive& a) {
    // serialize() refuses every other mode the tests try, so an archive filled without this call
    // could not be relied on to be written.
    a.setMotionModeToUseSamples();
    a.furPhase = 0;
    a.numMotionSamples = 1;
    a.timeList = {12.0f};
    a.shutterTimeList = {0.0f};
    a.furName = "furShape1";
    a.furDagPath = "|fur1|furShape1";
    a.furGroomFilePath = "/tmp/groom.mv";
    a.furStrandVerticesAction = 3;
    a.furRenderDensity = 0.75f;
    a.furRenderWidth = 0.01f;
    // The last index needs more than 32 bits; cut to 32 it would come back as 3 and the round trip
    // would fail.
    a.furEnabledStrandIndices = {0, 5, (1ull << 40) + 3};
    a.furEnabledStrandVertices = {{1.0f, 2.0f, 3.0f}, {-0.5f, 0.25f, 1e-7f}};
    a.furEnabledStrandVertexColours = {{1, 2, 3}, {250, 251, 252}};
    a.furSerializedStrandAttrNames = {"Wetness"};
    // Flags and type share one word, 12 in the upper half and 0x10 in the lower: 0xC0010, the same
    // word the legacy attributes are expected to receive.
    a.furSerializedStrandAttrFlagsAndTypeId = {(12u << 16) | 0x10u};
    a.furSerializedStrandAttrData = {0xdeadbeefu, 7u};
    a.furZappedStrandIndices = {9};
    a.furCVStep = 2;
    a.furRiCurveInterpolation = "RI_LINEAR";
    a.furShapeResizingScaleList = {1.25f};
    a.furWidthResizingScaleList = {0.5f};
    a.furVH0List = {"QUJD"};
    // The -1 checks that the list is kept as signed numbers.
    a.furGlobalStrandClumpIndices = {-1, 4};
    a.furPeripheralReductionMode = 1;
    a.furPeripheralReductionCVStep = 4;
    a.furLODThresholdArea = 900.0f;
}

TEST(ArchiveMap, WritingOutsideMotionModeOneLeavesTheMapEmpty) {
    for (int mode : {0, 2}) {
        YxMavoArchive a;
        a.motionMode = mode;
        YNameValueMap map;
        mavotest::MessageCapture messages;
        EXPECT_FALSE(a.serialize(map));
        EXPECT_TRUE(map.empty());
        const std::string errors = messages.errors();
        EXPECT_NE(errors.find("Must set a valid motion mode"), std::string::npos);
        // First and last occurrence coincide when the phrase appears exactly once; the check above
        // has already ruled out that it is missing.
        EXPECT_EQ(errors.find("motion mode"), errors.rfind("motion mode"));  // once
    }
}

TEST(ArchiveMap, WriterTextsOfANewArchive) {
    YxMavoArchive a;
    a.setMotionModeToUseSamples();
    // Phase 1 is written as the word "play"; fill() uses 0, the groom phase.
    a.furPhase = 1;
    a.furStrandVerticesAction = 2;
    YNameValueMap map = keepingMap();
    ASSERT_TRUE(a.serialize(map));
    EXPECT_EQ(valueOf(map, "formatName"), "nameValueMapFormat003");
    EXPECT_EQ(valueOf(map, "furPhase"), "play");
    EXPECT_EQ(valueOf(map, "furRiCurveInterpolation"), "RI_CUBIC");
    EXPECT_EQ(valueOf(map, "furStrandVerticesAction"), "strandVerticesFromUpdateFile");
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // the prefix.
    EXPECT_EQ(valueOf(map, "archiveBuild").rfind("BuildInfo: ", 0), 0u);
    EXPECT_EQ(valueOf(map, "archiveBuild"), valueOf(map, "ribGenBuild"));
    // Empty things are written in two ways: without primitive variables the count key is left out
    // altogether, while the debris nodes below get a count of "0" and an empty list. A reader has
    // to cope with both.
    EXPECT_EQ(map.find("furStrandIntPrimVarCount"), map.end());
    EXPECT_EQ(valueOf(map, "numDebrisNodes"), "0");
    EXPECT_EQ(valueOf(map, "debrisNameList"), "");
}

TEST(ArchiveMap, GroomPhaseRoundTripThroughTheFlatString) {
    YxMavoArchive a;
    fill(a);
    YNameValueMap written;
    ASSERT_TRUE(a.serialize(written));
    // The second map is built from the flat string alone, so whatever b ends up with has passed
    // through the text form and not through a shared buffer.
    YNameValueMap read(written.flatString());
    YxMavoArchive b;
    // Descriptor 2 is standard error. It is captured around the read only, and what was printed
    // there is not checked.
    mavotest::FdCapture err(2);
    EXPECT_TRUE(b.deserialize(read, false));
    err.finish();
    EXPECT_EQ(b.furPhase, 0);
    EXPECT_EQ(b.numMotionSamples, 1);
    EXPECT_EQ(b.furName, a.furName);
    EXPECT_EQ(b.furDagPath, a.furDagPath);
    EXPECT_EQ(b.furGroomFilePath, a.furGroomFilePath);
    EXPECT_EQ(b.furStrandVerticesAction, 3);
    EXPECT_FLOAT_EQ(b.furRenderDensity, 0.75f);
    EXPECT_EQ(b.furEnabledStrandIndices, a.furEnabledStrandIndices);
    ASSERT_EQ(b.furEnabledStrandVertices.size(), 2u);
    // Two vertices of three 4-byte floats are 24 bytes. Comparing bytes demands the identical
    // floats, 1e-7f included, and the size assertion above keeps memcmp inside the buffer.
    EXPECT_EQ(std::memcmp(b.furEnabledStrandVertices.data(), a.furEnabledStrandVertices.data(), 24), 0);
    ASSERT_EQ(b.furEnabledStrandVertexColours.size(), 2u);
    EXPECT_EQ(b.furEnabledStrandVertexColours[1].b, 252);
    EXPECT_EQ(b.furSerializedStrandAttrNames, a.furSerializedStrandAttrNames);
    EXPECT_EQ(b.furSerializedStrandAttrData, a.furSerializedStrandAttrData);
    EXPECT_EQ(b.furZappedStrandIndices, a.furZappedStrandIndices);
    EXPECT_EQ(b.furCVStep, 2);
    EXPECT_EQ(b.furRiCurveInterpolation, "RI_LINEAR");
    EXPECT_EQ(b.furShapeResizingScaleList, a.furShapeResizingScaleList);
    EXPECT_EQ(b.furVH0List, a.furVH0List);
    EXPECT_EQ(b.furGlobalStrandClumpIndices, a.furGlobalStrandClumpIndices);
    EXPECT_EQ(b.furPeripheralReductionCVStep, 4);
    EXPECT_FLOAT_EQ(b.furLODThresholdArea, 900.0f);
    // fill() does not set archiveBuild, so the value can only come from what serialize() put in
    // the map.
    EXPECT_EQ(b.archiveBuild, YxMavoArchive::ownBuildString());
}

// The buffer texts are plain base64 of little-endian packed elements: Python's base64 and struct
// read the vertices back without knowing anything of this system.
TEST(ArchiveMap, BufferTextsDecodeWithPythonsBase64AndStruct) {
    YxMavoArchive a;
    fill(a);
    YNameValueMap map = keepingMap();
    ASSERT_TRUE(a.serialize(map));
    // The script pads the text with '=' to a multiple of four, because b64decode rejects unpadded
    // input: 11 characters would get one, while the 32 characters of these 24 bytes get none.
    // "<3f" reads three little-endian floats with no alignment gaps, one vertex every 12 bytes.
    const auto rows = mavotest::pythonRows(
        "import base64, struct, sys\n"
        "t = sys.stdin.read().strip()\n"
        "b = base64.b64decode(t + '=' * (-len(t) % 4))\n"
        "for i in range(len(b) // 12): print(*struct.unpack_from('<3f', b, 12 * i))\n",
        {}, valueOf(map, "furEnabledStrandVertices"));
    ASSERT_EQ(rows.size(), 2u);
    // Python prints enough digits to restore a number exactly, so after narrowing to float an
    // exact comparison is right here.
    for (std::size_t i = 0; i < 2; ++i)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(static_cast<float>(rows[i][c]), a.furEnabledStrandVertices[i][c]);
}

TEST(ArchiveMap, PlayPhaseRebuildsShutterAndSampleTimes) {
    YNameValueMap map;
    map.setString("furPhase", "play");
    map.setString("furGroomFilePath", "/g.mv");
    map.setFloat("furRenderDensity", 1.0f);
    map.setInt("numMotionSamples", 3);
    map.setFloatList("timeList", std::vector<float>{10.0f, 10.5f, 11.0f});
    // The middle 7.0 is deliberately out of line with its neighbours, to show whether the stored
    // list is taken as it is.
    map.setFloatList("shutterTimeList", std::vector<float>{-0.25f, 7.0f, 0.25f});
    map.setStringList("furVH0List", std::vector<std::string>{"", "", ""});
    map.setString("furStrandVerticesAction", "strandVerticesIgnored");
    YxMavoArchive b;
    mavotest::MessageCapture messages;
    EXPECT_TRUE(b.deserialize(map, false));
    EXPECT_EQ(b.motionMode, 1);  // a map without it is read as using samples
    // Only the ends of the stored list survive; the middle sample becomes their midpoint, 0.
    EXPECT_EQ(b.shutterTimeList, (std::vector<float>{-0.25f, 0.0f, 0.25f}));
    // The expected times are the middle stored time plus the rebuilt shutter offsets: 10.5 - 0.25
    // = 10.25, 10.5 and 10.5 + 0.25 = 10.75. The stored 10.0 and 11.0 are replaced.
    EXPECT_EQ(b.timeList, (std::vector<float>{10.25f, 10.5f, 10.75f}));
    EXPECT_EQ(b.furStrandVerticesAction, 0);
    EXPECT_EQ(messages.errors(), "");  // "strandVerticesIgnored" is a known action
    // The map holds no strand attributes in either the new or the legacy form, yet a play-phase
    // read still produces both names.
    EXPECT_EQ(b.furSerializedStrandAttrNames, (std::vector<std::string>{"Wetness", "Flexibility"}));
}

// The two older formats name the resizing scales without "Default"; both keep them, and neither
// takes the newer keys (nor per-sample lists) in their place.
TEST(ArchiveMap, OlderFormatsKeepTheirResizingScales) {
    struct Case {
        const char* format;
        float shape, width;
        std::size_t listSize;
    } const cases[] = {
        {"nameValueMapFormat001", 2.0f, 3.0f, 0},
        {"nameValueMapFormat002", 2.0f, 3.0f, 0},
        {"nameValueMapFormat003", 5.0f, 6.0f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        YNameValueMap map;
        map.setString("formatName", c.format);
        map.setString("furPhase", "groom");
        map.setString("furGroomFilePath", "/nowhere/g.mv");
        map.setFloat("furRenderDensity", 1.0f);
        map.setStringList("furVH0List", std::vector<std::string>{""});
        map.setString("furStrandVerticesAction", "strandVerticesIgnored");
        // Every map carries the old keys, the "Default" keys and the lists, all with different
        // values, so the number read back tells which key was used: 2 and 3 for the old keys, 5
        // and 6 for the newer ones. Only format 003 may pick up the one-element lists.
        map.setFloat("furShapeResizingScale", 2.0f);
        map.setFloat("furWidthResizingScale", 3.0f);
        map.setFloat("furShapeResizingScaleDefault", 5.0f);
        map.setFloat("furWidthResizingScaleDefault", 6.0f);
        map.setFloatList("furShapeResizingScaleList", std::vector<float>{7.0f});
        map.setFloatList("furWidthResizingScaleList", std::vector<float>{8.0f});
        YxMavoArchive b;
        mavotest::MessageCapture messages;
        EXPECT_TRUE(b.deserialize(map, false));
        EXPECT_EQ(b.mapFormatName, c.format);
        EXPECT_FLOAT_EQ(b.furShapeResizingScaleDefault, c.shape);
        EXPECT_FLOAT_EQ(b.furWidthResizingScaleDefault, c.width);
        EXPECT_EQ(b.furShapeResizingScaleList.size(), c.listSize);
        EXPECT_EQ(b.furWidthResizingScaleList.size(), c.listSize);
    }
}

TEST(ArchiveMap, MissingKeysTakeTheirDefaultsWithTheirMessages) {
    YNameValueMap map;
    map.setString("furPhase", "groom");
    map.setInt("furCVStep", -3);
    map.setFloat("furShapeResizingScale", 2.0f);
    map.setFloat("furShapeResizingScaleDefault", 5.0f);
    YxMavoArchive b;
    // Set before the read to show that format 001 leaves the list as it was: the 9.0 is still
    // there afterwards, neither cleared nor replaced.
    b.furShapeResizingScaleList = {9.0f};
    mavotest::MessageCapture messages;
    mavotest::FdCapture err(2);
    // Missing keys do not fail the read. It returns true and reports through messages, so a caller
    // cannot tell from the result alone that defaults were used.
    EXPECT_TRUE(b.deserialize(map, false));
    err.finish();
    EXPECT_EQ(b.numMotionSamples, 1);
    // Without a formatName the map counts as the oldest format, and that decides which of the two
    // scale keys set above is used.
    EXPECT_EQ(b.mapFormatName, "nameValueMapFormat001");
    EXPECT_FLOAT_EQ(b.furShapeResizingScaleDefault, 2.0f);  // the old key of format 001
    EXPECT_EQ(b.furShapeResizingScaleList, std::vector<float>{9.0f});
    EXPECT_EQ(b.furCVStep, 1);
    EXPECT_NE(messages.warnings().find("Clamping cv-step -3 to 1."), std::string::npos);
    // The map names no node, and the message then says NULL in place of a path.
    EXPECT_NE(messages.errors().find("Fur node NULL -- strand vertex action is undefined"), std::string::npos);
    EXPECT_EQ(b.archiveBuild, "UNKNOWN");
    EXPECT_EQ(b.furPeripheralReductionCVStep, 3);  // mode 0 leaves the step unread
    EXPECT_FLOAT_EQ(b.furLODThresholdArea, 22500.0f);
}

TEST(ArchiveMap, RecordPhaseIsReportedAndReadToTheEnd) {
    YNameValueMap map;
    map.setString("furPhase", "record");
    map.setString("furDagPath", "|a|b");
    // Present in the map on purpose: the list is expected to stay empty in this phase, while
    // furCVStep is still read.
    map.setString("furEnabledStrandIndices", "AQAAAAAAAAA");
    map.setInt("furCVStep", 4);
    YxMavoArchive b;
    mavotest::MessageCapture messages;
    mavotest::FdCapture err(2);
    // The record phase is reported as an error message, but the return value is still true.
    EXPECT_TRUE(b.deserialize(map, false));
    err.finish();
    EXPECT_NE(messages.errors().find("Cannot render Fur node |a|b in record phase."), std::string::npos);
    EXPECT_TRUE(b.furEnabledStrandIndices.empty());
    EXPECT_EQ(b.furCVStep, 4);
}

TEST(ArchiveMap, PrimVarsQualifyWithAtMostOneValuePerStrand) {
    YxMavoArchive a;
    a.setMotionModeToUseSamples();
    auto& good = a.strandPrimVars.intPrimVars["good"];
    // Each offset is where a strand's values start, and the next offset, or the end of the values,
    // is where they stop. Strand 0 spans 0 to 0 and owns nothing, strand 1 owns the 7 and strand 2
    // the 8.
    good.offsets = {0, 0, 1};
    good.values = {7, 8};
    auto& bad = a.strandPrimVars.floatPrimVars["bad"];
    // Strand 0 spans 0 to 2 and so owns two values, which disqualifies the whole variable even
    // though strand 1 owns just one.
    bad.offsets = {0, 2};
    bad.values = {1.0f, 2.0f, 3.0f};
    YNameValueMap map = keepingMap();
    // A variable that does not qualify is left out without failing the write.
    ASSERT_TRUE(a.serialize(map));
    EXPECT_EQ(valueOf(map, "furStrandIntPrimVarCount"), "1");
    EXPECT_EQ(map.find("furStrandFloatPrimVarCount"), map.end());
    YxMavoArchive b;
    b.deserialize(map, false);
    const auto& back = b.strandPrimVars.intPrimVars.at("good");
    // The offsets are gone after reading: there is one value per strand, and a strand that owned
    // none is filled with 0.
    EXPECT_EQ(back.values, (std::vector<int>{0, 7, 8}));  // strand 0 owns none
}

TEST(ArchiveMap, PrimVarValuesAreSharedEvenlyBetweenNames) {
    YNameValueMap map;
    map.setString("furPhase", "groom");
    map.setInt("furStrandFloatPrimVarCount", 2);
    map.setStringList("furStrandFloatPrimVarNames", std::vector<std::string>{"a", "b"});
    // Five values for two names give 5 / 2 = 2 each by whole division: "a" takes the first two,
    // "b" the next two, and the fifth belongs to neither.
    const float v[5] = {1, 2, 3, 4, 5};
    map.setString("furStrandFloatPrimVarValues", YBuffer(v, sizeof(v)).mimeEncode());
    YxMavoArchive b;
    mavotest::FdCapture err(2);
    b.deserialize(map, false);
    err.finish();
    EXPECT_EQ(b.strandPrimVars.floatPrimVars.at("a").values, (std::vector<float>{1, 2}));
    EXPECT_EQ(b.strandPrimVars.floatPrimVars.at("b").values, (std::vector<float>{3, 4}));
}

TEST(ArchiveMap, LegacyStrandAttributesBecomeTwoFractionBlocks) {
    YNameValueMap map;
    map.setString("furPhase", "play");
    const unsigned char wet[3] = {10, 20, 30};
    map.setString("furStrandWetnessValues2", YBuffer(wet, 3).mimeEncode());
    YxMavoArchive b;
    mavotest::FdCapture err(2);
    b.deserialize(map, false);
    err.finish();
    EXPECT_EQ(b.furSerializedStrandAttrNames, (std::vector<std::string>{"Wetness", "Flexibility"}));
    EXPECT_EQ(b.furSerializedStrandAttrFlagsAndTypeId, (std::vector<std::uint32_t>{0xC0010u, 0xC0010u}));
    // Each block is a 4-byte little-endian count, one byte of 255, the values, and zeros up to a
    // multiple of four bytes. Wetness has 3 values and fills its 8 bytes exactly; Flexibility,
    // absent from the map, has a count of 0 and three bytes of padding. Together that is 16 bytes,
    // or four 32-bit words.
    const unsigned char expected[16] = {3, 0, 0, 0, 255, 10, 20, 30, 0, 0, 0, 0, 255, 0, 0, 0};
    ASSERT_EQ(b.furSerializedStrandAttrData.size(), 4u);
    EXPECT_EQ(std::memcmp(b.furSerializedStrandAttrData.data(), expected, 16), 0);
}

TEST(ArchiveMap, ReportNamesTheMotionMode) {
    YNameValueMap map;
    map.setString("furPhase", "groom");
    // Mode 2 can be read and reported, although serialize() refuses to write it.
    map.setInt("motionMode", 2);
    map.setString("archiveBuild", YxMavoArchive::ownBuildString());
    YxMavoArchive b;
    std::stringbuf info;
    std::streambuf* old = yMavoInfo.streamBuffer;
    // From here until the old buffer is put back, yMavoInfo points at a local object. The restore
    // must be reached before the test returns, which is why no fatal assertion stands in between.
    yMavoInfo.streamBuffer = &info;
    mavotest::FdCapture err(2);
    b.deserialize(map, true);
    err.finish();
    // Flushed while the local buffer is still installed, so that pending text is not sent to the
    // old one.
    yMavoMsg.flush();
    yMavoInfo.streamBuffer = old;
    const std::string text = info.str();
    EXPECT_NE(text.find("Mavo Render Info -"), std::string::npos);
    EXPECT_NE(text.find(".... Mavo motion mode: None"), std::string::npos);
    EXPECT_EQ(text.find("Mavo Render Info"), text.rfind("Mavo Render Info"));
}

// The archive an export writes for a renderer: none, with a warning naming the node and why, where a
// packed array holds a value that is no finite number (the base64 text says nothing of it), where a
// phase is neither groom nor play, or where no groom file is named; a sound one is written whole.
TEST(ArchiveMap, AnArchiveForARendererIsWrittenOnlyWhereEveryValueIsAFiniteNumber) {
    const float nan = std::nanf("");
    // Builds an archive that passes every check, with counts that agree with their lists: one
    // sample with one time, one deformer with one name, path and data entry, and a CV count of 2
    // with two CVs. Each case below then spoils a single field, so the warning can only be about
    // that field.
    const auto sound = [](YxMavoArchive& a) {
        a.setMotionModeToUseSamples();
        a.furDagPath = "|fur|furShape";
        a.furGroomFilePath = "furShape.mv";
        a.numMotionSamples = 1;
        a.timeList = {1.0f};
        a.furVH0List = {"vh0"};
        a.furEnabledStrandVertices.assign(4, Yvec3<float>(0.0f, 1.0f, 2.0f));
        a.numGuideCurveDeformerNodes = 1;
        a.guideCurveDeformerNameList = {"gcd"};
        a.guideCurveDeformerDagPathList = {"|gcd"};
        a.deformerData.resize(1);
        a.deformerData[0].nurbsCVCounts = {2};
        a.deformerData[0].nurbsCVs = {std::vector<Yvec3<float>>(2, Yvec3<float>(1.0f, 0.0f, 0.0f))};
        a.numSkinningNodes = 1;
        a.skinningNodesDagPathPerNode = {"|skin"};
        a.skinningData.resize(1);
        a.skinningData[0].controlCVs = {{0.0f, 1.0f}};
        a.skinningData[0].defProfiles = {{Yvec3<float>(0.0f, 0.0f, 0.0f), Yvec3<float>(1.0f, 1.0f, 0.0f)}};
    };
    {
        // The unchanged archive has to be accepted first; otherwise the refusals below would prove
        // nothing about the changes.
        YxMavoArchive a;
        sound(a);
        YNameValueMap map;
        mavotest::MessageCapture messages;
        EXPECT_TRUE(a.serializeForRender(map)) << messages.warnings();
        EXPECT_FALSE(map.empty());
    }
    // Between them the cases cover a NaN, a NaN with its sign flipped and an infinity, in packed
    // arrays and in a plain field. The numbers in the expected reasons are node positions, so both
    // name node 0.
    const struct {
        const char* name;
        std::function<void(YxMavoArchive&)> change;
        std::string why;
    } cases[] = {
        {"a strand vertex", [&](YxMavoArchive& a) { a.furEnabledStrandVertices[2].z = nan; },
         "its strand vertices are not all finite numbers"},
        {"a guide curve CV", [&](YxMavoArchive& a) { a.deformerData[0].nurbsCVs[0][1].y = nan; },
         "the curves of guide-curve deformer 0 are not all finite numbers"},
        {"a skinning profile point", [&](YxMavoArchive& a) { a.skinningData[0].defProfiles[0][1].x = nan; },
         "the controls or deformation profile of skinning node 0 are not all finite numbers"},
        {"a skinning control", [&](YxMavoArchive& a) { a.skinningData[0].controlCVs[0][0] = -nan; },
         "the controls or deformation profile of skinning node 0 are not all finite numbers"},
        {"a render width",
         [&](YxMavoArchive& a) { a.furRenderWidth = std::numeric_limits<float>::infinity(); },
         "its furRenderWidth is not a finite number (inf)"},
        {"a phase", [](YxMavoArchive& a) { a.furPhase = -1; }, "its phase is neither groom nor play"},
        {"no groom file", [](YxMavoArchive& a) { a.furGroomFilePath.clear(); },
         "it names no groom file (the groom was never saved)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        YxMavoArchive a;
        sound(a);
        c.change(a);
        YNameValueMap map;
        mavotest::MessageCapture messages;
        EXPECT_FALSE(a.serializeForRender(map));
        // A refused archive leaves no entries behind, so a caller cannot pass on half of one.
        EXPECT_TRUE(map.empty());
        // The entire captured text is compared, final newline included, so a second warning for
        // the same archive would fail the case as well.
        EXPECT_EQ(messages.warnings(),
                  "YxMavoArchive::serializeForRender() -- Fur node '|fur|furShape': " + c.why +
                      "; the render archive is not written and nothing is rendered for it.\n");
    }
}

}  // namespace
