// The enumerator values plug-ins and stored scenes depend on, pinned to Maya 2022's: a type code quoted by
// number elsewhere, a message bit tested by mask, a state compared with a number all have to agree with the
// SDK.
#include <gtest/gtest.h>
#include <maya/MFn.h>
#include <maya/MFnData.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>
#include <maya/MNodeMessage.h>
#include <maya/MSceneMessage.h>
#include <maya/MTime.h>
#include <mayasim/Session.h>

static_assert(MFn::kNurbsCurve == 267);
static_assert(MFn::kNurbsSurface == 294);
static_assert(MFn::kMesh == 296);
static_assert(MFn::kDeltaMush == 350 && MFn::kTension == 351 && MFn::kMorph == 352);
static_assert(MFn::kSolidify == 353 && MFn::kProximityWrap == 354 && MFn::kWire == 355);
static_assert(MFn::kParticleColorMapper == 453);
static_assert(MFn::kPartition == 456);
static_assert(MFn::kPluginDependNode == 459 && MFn::kPluginLocatorNode == 460);
static_assert(MFn::kSet == 471);
static_assert(MFn::kNumericAttribute == 566);
static_assert(MFn::kUnitAttribute == 573);
static_assert(MFn::kTypedAttribute == 574 && MFn::kCompoundAttribute == 575);
static_assert(MFn::kNurbsCurveData == 592);
static_assert(MFn::kPluginData == 602);
static_assert(MFn::kData2Long == MFn::kData2Int && MFn::kData3Long == MFn::kData3Int);
static_assert(MFn::kAttribute2Long == MFn::kAttribute2Int && MFn::kAttribute3Long == MFn::kAttribute3Int);
static_assert(MFn::kDisplayLayer == 734);
static_assert(MFn::kPluginShape == 712 && MFn::kPluginTransformNode == 914);
static_assert(MFn::kFloatArrayData == 1038);
static_assert(MFn::kSubsetFalloff == 1150 && MFn::kLast == 1151);

static_assert(MFnData::kAny == 24 && MFnData::kFalloffFunction == 25 && MFnData::kLast == 26);
static_assert(MGlobal::kInteractive == 0 && MGlobal::kBatch == 1 && MGlobal::kLibraryApp == 2 &&
              MGlobal::kBaseUIMode == 3);
static_assert((MNodeMessage::kAttributeSet | MNodeMessage::kIncomingDirection) == 2056);
static_assert((MNodeMessage::kAttributeLocked | MNodeMessage::kIncomingDirection) == 2064);
static_assert((MNodeMessage::kAttributeUnlocked | MNodeMessage::kIncomingDirection) == 2080);
static_assert(MTime::k24FPS == MTime::kFilm && MTime::k2FPS == 12 && MTime::kLast == 52);
static_assert(MSceneMessage::kAfterSceneReadAndRecordEdits == 9 && MSceneMessage::kAfterExport == 11);
static_assert(MSceneMessage::kBeforeCreateReferenceCheck == MSceneMessage::kBeforeReferenceCheck &&
              MSceneMessage::kBeforeReferenceCheck == 39 && MSceneMessage::kBeforePluginLoad == 40);
static_assert(MSceneMessage::kExportStarted == 46 && MSceneMessage::kLast == 51);
static_assert(MNodeMessage::kOtherPlugSet == 0x4000 && MNodeMessage::kLast == 0x8000);

// The host's own nodes report the codes above: a partition is not the particle colour mapper the older number
// named, and a set is a set.
TEST(ApiValuesTest, BuiltInNodesReportThe2022Codes) {
    mayasim::Session session;
    const MObject partition = mayasim::createNode("partition");
    const MObject set = mayasim::createNode("objectSet");
    ASSERT_FALSE(partition.isNull());
    ASSERT_FALSE(set.isNull());
    EXPECT_EQ(partition.apiType(), MFn::kPartition);
    EXPECT_EQ(static_cast<int>(partition.apiType()), 456);
    EXPECT_TRUE(set.hasFn(MFn::kSet));
    EXPECT_EQ(static_cast<int>(set.apiType()), 471);
    EXPECT_STREQ(partition.apiTypeStr(), "kPartition");
}
