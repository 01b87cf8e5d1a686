// The bake callbacks as the outside bake library (its test stand-in libyUsdGeom.so) receives them:
// one registration for fur-node prims, the ten default options, and bakes that write what the
// export writes.
#include <commands/MavoUsdCmd.h>
#include <gtest/gtest.h>
#include <mavotest/ReadBack.h>
#include <mavotest/ReadBackCheck.h>
#include <mavotest/TempDir.h>
#include <pxr/base/tf/registryManager.h>
#include <pxr/usd/usdGeom/basisCurves.h>
#include <utils/MavoBakeLibrary.h>

#include <dlfcn.h>

#include "../usdeval/EvalTestSupport.h"
#include "../yusdgeom/YUsdGeomFixture.h"

PXR_NAMESPACE_USING_DIRECTIVE
using evaltest::PoseStage;

namespace {

// The registrations the fixture received, after subscribing once.
const std::vector<YUsdGeomFixtureRegistration>& registrations() {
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
    return *regs;
}

const YUsdGeomFixtureRegistration* furNodeRegistration() {
    const YUsdGeomFixtureRegistration* found = nullptr;
    for (const auto& r : registrations())
        if (r.primType == TfType::Find<jentra::MavoUsdFurNode>()) {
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

void widths(PoseStage& s) {
    s.fur.CreateWidthAttr(VtValue(0.01f));
    s.fur.CreateTipScaleAttr(VtValue(1.0f));
    s.fur.CreateTipScaleOffsetAttr(VtValue(0.0f));
}

TEST(MavoBakeCallbacksTest, FurNodesRegisterOnceWithTheTenDefaultOptions) {
    const YUsdGeomFixtureRegistration* r = furNodeRegistration();
    ASSERT_TRUE(r);
    const VtDictionary d = r->defaultArgs();
    EXPECT_EQ(d.size(), 10u);
    EXPECT_EQ(at(d, "asCubic"), VtValue(true));
    EXPECT_EQ(at(d, "exportRatio"), VtValue(1.0f));
    EXPECT_EQ(at(d, "exportWidths"), VtValue(false));
    EXPECT_EQ(at(d, "exportColors"), VtValue(false));
    EXPECT_EQ(at(d, "exportDebris"), VtValue(true));
    EXPECT_EQ(at(d, "interval"), VtValue(GfInterval::GetFullInterval()));
    EXPECT_EQ(at(d, "timeCodes"), VtValue(std::vector<double>()));
    EXPECT_EQ(at(d, "primvars"), VtValue(std::string()));
    EXPECT_EQ(at(d, "outPrimPath"), VtValue(SdfPath()));
    ASSERT_TRUE(at(d, "stage").IsHolding<UsdStagePtr>());
    EXPECT_FALSE(at(d, "stage").UncheckedGet<UsdStagePtr>());
    // The entry the library was found by is the fixture's own exported symbol.
    void* fixture = dlopen(MAVO_YUSDGEOM_PATH, RTLD_LAZY | RTLD_NOLOAD);
    ASSERT_TRUE(fixture);
    EXPECT_TRUE(dlsym(fixture, MavoBakeLibrary::RegisterEntrySymbol().c_str()));
    dlclose(fixture);
    EXPECT_FALSE(MavoBakeLibrary::Register(TfType::Find<jentra::MavoUsdFurNode>(), r->bake, r->contributingAttrs,
                                           r->defaultArgs, "libnoSuchBakeLibrary.so"))
        << "a missing library registers nothing";
}

TEST(MavoBakeCallbacksTest, ABakeWritesWhatTheExportWrites) {
    const YUsdGeomFixtureRegistration* r = furNodeRegistration();
    ASSERT_TRUE(r);
    PoseStage s(4, 3);
    widths(s);
    UsdGeomMesh geo(s.stage->GetPrimAtPath(SdfPath("/Geo")));
    VtArray<GfVec3f> rest;
    geo.GetPointsAttr().Get(&rest);
    for (double t : {1.0, 2.0, 3.0, 4.0}) {
        VtArray<GfVec3f> moved = rest;
        for (GfVec3f& q : moved) q[2] += float(t);
        geo.GetPointsAttr().Set(moved, t);
    }
    VtDictionary args;
    args["timeCodes"] = VtValue(std::vector<double>{1, 2});
    args["exportRatio"] = VtValue(0.5);  // a double, not the float the option is: ignored
    args["outPrimPath"] = VtValue(SdfPath("/Baked"));
    UsdStageRefPtr other = UsdStage::CreateInMemory();
    args["stage"] = VtValue(UsdStagePtr(other));  // the stage argument decides, not this key
    UsdStagePtr target = s.stage;
    std::vector<SdfPath> outPaths{SdfPath("/Stale")};
    ASSERT_TRUE(r->bake(s.prim, {UsdTimeCode(3)}, args, target, outPaths));
    EXPECT_EQ(outPaths, (std::vector<SdfPath>{SdfPath("/Baked")}));
    EXPECT_FALSE(other->GetPrimAtPath(SdfPath("/Baked")));
    const UsdGeomBasisCurves baked(s.stage->GetPrimAtPath(SdfPath("/Baked")));
    ASSERT_TRUE(baked);
    std::vector<double> times;
    baked.GetPointsAttr().GetTimeSamples(&times);
    EXPECT_EQ(times, (std::vector<double>{1, 2, 3}));
    VtArray<int> counts;
    baked.GetCurveVertexCountsAttr().Get(&counts);
    EXPECT_EQ(counts.size(), 4u) << "the ratio stayed 1";
    // The baked layer read back: the curves consistent at each of their times.
    mavotest::TempDir dir;
    const std::string file = dir.file("baked.usda");
    ASSERT_TRUE(s.stage->GetRootLayer()->Export(file));
    const mavotest::ReadBack read = mavotest::readBackUsd(file);
    EXPECT_TRUE(mavotest::readsBackConsistently(read, {"/Baked"}));
    EXPECT_GE(read.samples, 3u);

    // The same export called directly writes the same values.
    MavoUsdCmd::ExportParams p;
    p.timeCodes = {1, 2, 3};
    p.outPrimPath = SdfPath("/Direct");
    std::vector<UsdPrim> out;
    ASSERT_EQ(MavoUsdCmd::Export(&out, s.prim, p), 0);
    for (double t : times) {
        VtArray<GfVec3f> a, b;
        baked.GetPointsAttr().Get(&a, t);
        UsdGeomBasisCurves(out[0]).GetPointsAttr().Get(&b, t);
        EXPECT_EQ(a, b) << t;
    }

    // Not a fur node: false and the paths as they were.
    std::vector<SdfPath> kept{SdfPath("/Kept")};
    EXPECT_FALSE(r->bake(geo.GetPrim(), {UsdTimeCode(1)}, VtDictionary(), target, kept));
    EXPECT_EQ(kept, (std::vector<SdfPath>{SdfPath("/Kept")}));
}

TEST(MavoBakeCallbacksTest, ContributingAttributesAreTheTargetsAnimatedOnes) {
    const YUsdGeomFixtureRegistration* r = furNodeRegistration();
    ASSERT_TRUE(r);
    PoseStage s(2, 3);
    UsdPrim geo = s.stage->GetPrimAtPath(SdfPath("/Geo"));
    const UsdAttribute animated = geo.CreateAttribute(TfToken("animated"), SdfValueTypeNames->Float, false);
    animated.Set(1.0f, 1.0);
    animated.Set(2.0f, 2.0);
    const UsdAttribute single = geo.CreateAttribute(TfToken("single"), SdfValueTypeNames->Float, false);
    single.Set(1.0f, 1.0);
    geo.CreateAttribute(TfToken("still"), SdfValueTypeNames->Float, false).Set(3.0f);
    s.fur.CreateSkinningNodesRel().SetTargets({SdfPath("/Missing")});
    const std::vector<UsdAttribute> attrs = r->contributingAttrs(s.prim);
    ASSERT_EQ(attrs.size(), 1u);
    EXPECT_EQ(attrs[0].GetPath(), animated.GetPath());
    EXPECT_TRUE(r->contributingAttrs(geo).empty()) << "not a fur node";
}

}  // namespace
