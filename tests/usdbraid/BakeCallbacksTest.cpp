// The braid bake callbacks as the outside bake library (its test stand-in libyUsdGeom.so) receives
// them: one registration for braid-curves prims, the seven default options, and bakes that write
// what the export writes.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <mavotest/ReadBack.h>
#include <mavotest/ReadBackCheck.h>
#include <mavotest/TempDir.h>
#include <pxr/base/tf/registryManager.h>
#include <pxr/usd/usdGeom/mesh.h>
#include <schema/BraidCurves.h>
#include <schema/BraidTokens.h>
#include <usd/CmdExport.h>

#include <algorithm>
#include <numeric>
#include <set>
#include <string>

#include "../yusdgeom/YUsdGeomFixture.h"
#include "BraidQueryTestSupport.h"

PXR_NAMESPACE_USING_DIRECTIVE
namespace tu = jentra::trelix::usd;

namespace {

const YUsdGeomFixtureRegistration* braidRegistration() {
    static const std::vector<YUsdGeomFixtureRegistration>* regs = [] {
        registerGroomSchemas();
        void* fixture = dlopen(MAVO_YUSDGEOM_PATH, RTLD_LAZY | RTLD_GLOBAL);
        EXPECT_TRUE(fixture) << dlerror();
        auto subscribe = reinterpret_cast<void (*)()>(dlsym(fixture, "yUsdGeomFixtureSubscribe"));
        auto registered = reinterpret_cast<const std::vector<YUsdGeomFixtureRegistration>* (*)()>(
            dlsym(fixture, "yUsdGeomFixtureRegistrations"));
        EXPECT_TRUE(subscribe && registered);
        subscribe();
        return registered();
    }();
    const YUsdGeomFixtureRegistration* found = nullptr;
    for (const auto& r : *regs)
        if (r.primType == TfType::Find<tu::BraidCurves>()) {
            EXPECT_FALSE(found) << "registered once";
            found = &r;
        }
    return found;
}

VtValue at(const VtDictionary& d, const char* key) {
    const auto found = d.find(key);
    EXPECT_NE(found, d.end()) << key;
    return found == d.end() ? VtValue() : found->second;
}

TEST(BraidBakeCallbacksTest, BraidPrimsRegisterOnceWithTheSevenDefaultOptions) {
    const YUsdGeomFixtureRegistration* r = braidRegistration();
    ASSERT_TRUE(r);
    const VtDictionary d = r->defaultArgs();
    EXPECT_EQ(d.size(), 7u);
    EXPECT_EQ(at(d, "exportDebris"), VtValue(true));
    EXPECT_EQ(at(d, "interval"), VtValue(GfInterval::GetFullInterval()));
    EXPECT_EQ(at(d, "timeCodes"), VtValue(std::vector<double>()));
    EXPECT_EQ(at(d, "renderMode"), VtValue(std::string()));
    EXPECT_EQ(at(d, "primvars"), VtValue(std::string()));
    EXPECT_EQ(at(d, "outPrimPath"), VtValue(std::string()));
    ASSERT_TRUE(at(d, "stage").IsHolding<UsdStagePtr>());
    EXPECT_FALSE(at(d, "stage").UncheckedGet<UsdStagePtr>());
}

TEST(BraidBakeCallbacksTest, ABakeExportsWithTheArgumentsItCanReadToTheGivenStage) {
    const YUsdGeomFixtureRegistration* r = braidRegistration();
    ASSERT_TRUE(r);
    braidtest::BraidStage s;
    s.setCurves({6, 7});
    s.set(tu::Tokens->braidPropertiesNumFibers, SdfValueTypeNames->Int, 20);
    VtArray<GfVec3f> p;
    s.curves.GetPointsAttr().Get(&p);
    for (double t : {1.0, 2.0, 3.0, 4.0, 5.0}) {
        for (GfVec3f& q : p) q[2] += 0.1f;
        s.curves.GetPointsAttr().Set(p, UsdTimeCode(t));
    }
    VtDictionary args;
    args["timeCodes"] = VtValue(std::vector<double>{1, 2});
    args["exportDebris"] = VtValue(0);  // an int, not the bool the option is: ignored
    args["outPrimPath"] = VtValue(std::string("/Baked"));
    UsdStageRefPtr other = UsdStage::CreateInMemory();
    args["stage"] = VtValue(UsdStagePtr(other));  // the stage argument decides, not this key
    UsdStagePtr target = s.stage;
    std::vector<SdfPath> outPaths{SdfPath("/Stale")};
    ASSERT_TRUE(r->bake(s.prim, {UsdTimeCode(3), UsdTimeCode(4)}, args, target, outPaths));
    EXPECT_EQ(outPaths, (std::vector<SdfPath>{SdfPath("/Baked"), SdfPath("/Baked/debris")}));
    EXPECT_FALSE(other->GetPrimAtPath(SdfPath("/Baked")));
    const UsdGeomMesh baked(s.stage->GetPrimAtPath(SdfPath("/Baked")));
    ASSERT_TRUE(baked) << "no render mode on the prim: hull meshes";
    std::vector<double> times;
    baked.GetPointsAttr().GetTimeSamples(&times);
    EXPECT_EQ(times, (std::vector<double>{1, 2, 3, 4}));
    // The baked layer read back: the hulls and the debris instancer consistent at each of the four times.
    mavotest::TempDir dir;
    const std::string file = dir.file("baked.usda");
    ASSERT_TRUE(s.stage->GetRootLayer()->Export(file));
    const mavotest::ReadBack read = mavotest::readBackUsd(file);
    EXPECT_TRUE(mavotest::readsBackConsistently(read, {"/Baked", "/Baked/debris"}));
    EXPECT_GE(read.samples, 4u);

    // A failed bake keeps the caller's paths.
    const UsdPrim mesh = UsdGeomMesh::Define(s.stage, SdfPath("/NotABraid")).GetPrim();
    std::vector<SdfPath> kept{SdfPath("/Kept")};
    EXPECT_FALSE(r->bake(mesh, {}, VtDictionary(), target, kept));
    EXPECT_EQ(kept, (std::vector<SdfPath>{SdfPath("/Kept")}));
}

TEST(BraidBakeCallbacksTest, ABakeOfCurvesThatChangeLengthWritesTopologyThatFitsThePointsAtEachTime) {
    // The curves 5% longer at t = 2: more samples, more fiber vertices and more hull rings, so
    // the counts (and the hulls' indices) are time samples beside the points they fit.
    const YUsdGeomFixtureRegistration* r = braidRegistration();
    ASSERT_TRUE(r);
    braidtest::BraidStage s;
    s.setCurves({6, 7});
    s.set(tu::Tokens->braidPropertiesNumFibers, SdfValueTypeNames->Int, 12);
    VtArray<GfVec3f> p;
    s.curves.GetPointsAttr().Get(&p);
    s.curves.GetPointsAttr().Set(p, UsdTimeCode(1));
    for (GfVec3f& q : p) q *= 1.05f;
    s.curves.GetPointsAttr().Set(p, UsdTimeCode(2));
    UsdStagePtr target = s.stage;
    mavotest::TempDir dir;
    for (const char* mode : {"RenderModeFibers", "RenderModeStrands"}) {
        SCOPED_TRACE(mode);
        VtDictionary args;
        args["renderMode"] = VtValue(std::string(mode));
        args["exportDebris"] = VtValue(false);
        args["outPrimPath"] = VtValue(std::string("/Baked"));
        std::vector<SdfPath> outPaths;
        ASSERT_TRUE(r->bake(s.prim, {UsdTimeCode(1), UsdTimeCode(2)}, args, target, outPaths));
        const UsdPrim baked = s.stage->GetPrimAtPath(SdfPath("/Baked"));
        const bool fibers = std::string(mode) == "RenderModeFibers";
        const UsdAttribute counts =
            baked.GetAttribute(fibers ? UsdGeomTokens->curveVertexCounts : UsdGeomTokens->faceVertexCounts);
        std::set<std::size_t> sizes;
        for (double t : {1.0, 1.5, 2.0, 3.0}) {
            SCOPED_TRACE(t);
            VtArray<int> n, indices;
            VtArray<GfVec3f> points;
            ASSERT_TRUE(counts.Get(&n, t));
            ASSERT_TRUE(baked.GetAttribute(UsdGeomTokens->points).Get(&points, t));
            const std::size_t sum = std::accumulate(n.begin(), n.end(), std::size_t(0));
            if (fibers) {
                EXPECT_EQ(sum, points.size());
            } else {
                ASSERT_TRUE(baked.GetAttribute(UsdGeomTokens->faceVertexIndices).Get(&indices, t));
                EXPECT_EQ(sum, indices.size());
                ASSERT_FALSE(indices.empty());
                // The hulls' faces use every point and no other.
                EXPECT_EQ(*std::min_element(indices.begin(), indices.end()), 0);
                EXPECT_EQ(std::size_t(*std::max_element(indices.begin(), indices.end())) + 1, points.size());
            }
            sizes.insert(points.size());
        }
        EXPECT_EQ(sizes.size(), 2u) << "the points change size";
        // The written layer read back: every prim consistent at each of its times, and each prim
        // the bake reported there.
        const std::string file = dir.file(std::string(mode) + ".usda");
        ASSERT_TRUE(s.stage->GetRootLayer()->Export(file));
        std::vector<std::string> reported;
        for (const SdfPath& p : outPaths) reported.push_back(p.GetString());
        EXPECT_FALSE(reported.empty());
        const mavotest::ReadBack read = mavotest::readBackUsd(file);
        EXPECT_TRUE(mavotest::readsBackConsistently(read, reported));
        EXPECT_GE(read.samples, 2u);
    }
}

TEST(BraidBakeCallbacksTest, ContributingAttributesAreThePrimsAnimatedOnes) {
    const YUsdGeomFixtureRegistration* r = braidRegistration();
    ASSERT_TRUE(r);
    braidtest::BraidStage s;
    s.setCurves({5});
    EXPECT_TRUE(r->contributingAttrs(s.prim).empty()) << "nothing animated";
    const UsdAttribute points = s.curves.GetPointsAttr();
    VtArray<GfVec3f> p;
    points.Get(&p);
    points.Set(p, UsdTimeCode(1));
    points.Set(p, UsdTimeCode(2));
    const std::vector<UsdAttribute> attrs = r->contributingAttrs(s.prim);
    ASSERT_EQ(attrs.size(), 1u);
    EXPECT_EQ(attrs[0].GetPath(), points.GetPath());
}

}  // namespace
