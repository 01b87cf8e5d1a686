// Braid curves in a Maya ASCII scene: their dynamic attributes, values and connections come back
// when the scene is saved and opened again.
#include <gtest/gtest.h>
#include <maya/MDGModifier.h>
#include <maya/MDoubleArray.h>
#include <maya/MFileIO.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnVectorArrayData.h>
#include <maya/MPlug.h>
#include <maya/MVectorArray.h>
#include <mavotest/TempDir.h>
#include <mayasim/Session.h>

#include <string>

#include "BraidAttrsTestUtil.h"
#include "MayaBraidUtils.h"
#include "SerializeBraidAttrCmd.h"

namespace {

using braidattrstest::BraidCurveTest;

TEST_F(BraidCurveTest, BraidCurvesSaveAndOpenWithTheirAttributesAndConnections) {
    std::string names[2], attrDocs[2], connectDocs[2];
    for (int k = 0; k < 2; ++k) {
        MObject curve = makeCurve(5 + k, 0.25 * k);
        MPlug p, values, params;
        ASSERT_TRUE(GetCurveBraidPropertiesPlug(p, curve, nullptr));
        ASSERT_TRUE(GetCurveBraidNodeParametersPlug(p, curve, 0, nullptr));
        ASSERT_TRUE(GetCurveBraidRenderModePlug(p, curve, nullptr));
        ASSERT_TRUE(GetSampledRadiusPlugs(values, params, curve, nullptr));
        MDoubleArray radii;
        for (double r : {1.0, 0.6 + 0.1 * k, 0.2}) radii.append(r);
        ASSERT_TRUE(values.setValue(MFnDoubleArrayData().create(radii)));
        ASSERT_TRUE(params.setValue(MFnDoubleArrayData().create(radii)));
        ASSERT_TRUE(GetSampledNormalPlugs(values, params, curve, nullptr));
        MVectorArray normals;
        normals.append(MVector(0, 1, 0.5 * k));
        ASSERT_TRUE(values.setValue(MFnVectorArrayData().create(normals)));
        ASSERT_TRUE(SetTrelixEnable(curve, 1, nullptr));
        ASSERT_TRUE(UpdateBraidAttrVersion(curve, nullptr));
        ASSERT_TRUE(SetScalpMeshPath(curve, "|head|headShape", nullptr));
        MFnDependencyNode fn(curve);
        fn.findPlug("NumFibers", true).setInt(100 + k);
        fn.findPlug("Tapering", true).setDouble(0.1 + 0.2 * k);
        fn.findPlug("RenderMode", true).setShort(static_cast<short>(k));
        names[k] = fn.name().asChar();
    }
    // The second curve's sample parameters follow the first's radii.
    {
        MObject a = mayasim::findNode(names[0].c_str()), b = mayasim::findNode(names[1].c_str());
        MDGModifier mod;
        ASSERT_TRUE(mod.connect(MFnDependencyNode(a).findPlug("RadiusValues", true),
                                MFnDependencyNode(b).findPlug("RadiusParams", true)));
        ASSERT_TRUE(mod.doIt());
    }
    for (int k = 0; k < 2; ++k) {
        MObject curve = mayasim::findNode(names[k].c_str());
        ASSERT_TRUE(SerializeCurveAttr(attrDocs[k], curve));
        ASSERT_TRUE(SerializeCurveConnections(connectDocs[k], curve));
    }
    mavotest::TempDir dir;
    const std::string path = dir.file("braids.ma");
    ASSERT_TRUE(MFileIO::saveAs(MString(path.c_str())));
    ASSERT_TRUE(MFileIO::newFile(true));
    EXPECT_TRUE(mayasim::findNode(names[0].c_str()).isNull());
    ASSERT_TRUE(MFileIO::open(MString(path.c_str()), nullptr, true));
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(names[k]);
        MObject curve = mayasim::findNode(names[k].c_str());
        ASSERT_FALSE(curve.isNull());
        std::string attrs, connects;
        ASSERT_TRUE(SerializeCurveAttr(attrs, curve));
        ASSERT_TRUE(SerializeCurveConnections(connects, curve));
        EXPECT_EQ(attrs, attrDocs[k]);
        EXPECT_EQ(connects, connectDocs[k]);
        // The reopened curve reads into the same braid record.
        orvo::trelix::CurveData record;
        ASSERT_TRUE(GetCurveAttributes(record, curve));
        EXPECT_EQ(record.numCVs(), 5u + k);
    }
    EXPECT_NE(connectDocs[1].find(".RadiusParams"), std::string::npos) << connectDocs[1];
}

}  // namespace
