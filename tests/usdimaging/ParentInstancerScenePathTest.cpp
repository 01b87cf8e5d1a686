// Scene paths of a fur node populated under another adapter's instancer: the fur node's own paths
// are the instancer adapter's answer for the fur instancer, and a debris prototype's path moves
// with that answer, for the fur instance its index falls in.
#include <gtest/gtest.h>
#include <pxr/imaging/hd/sceneDelegate.h>
#include <pxr/usd/usd/stage.h>

#include <string>
#include <utility>
#include <vector>

#include "FurImagingSupport.h"

PXR_NAMESPACE_USING_DIRECTIVE
using furimaging::Imaging;

namespace {

// Stands in for the adapter whose instancer holds the fur node (a native instance's, in a USD
// application): instance i of whatever it is asked about lies at /Scene/instance_<i>/groom. It
// records what it is asked.
class ParentInstancerAdapter : public UsdImagingPrimAdapter {
public:
    SdfPath Populate(UsdPrim const&, UsdImagingIndexProxy*, UsdImagingInstancerContext const* = nullptr) override {
        return SdfPath();
    }
    void TrackVariability(UsdPrim const&, SdfPath const&, HdDirtyBits*,
                          UsdImagingInstancerContext const* = nullptr) const override {}
    void UpdateForTime(UsdPrim const&, SdfPath const&, UsdTimeCode, HdDirtyBits,
                       UsdImagingInstancerContext const* = nullptr) const override {}
    HdDirtyBits ProcessPropertyChange(UsdPrim const&, SdfPath const&, TfToken const&) override { return 0; }
    void MarkDirty(UsdPrim const&, SdfPath const&, HdDirtyBits, UsdImagingIndexProxy*) override {}
    SdfPath GetScenePrimPath(SdfPath const& cachePath, int instanceIndex,
                             HdInstancerContext* instancerCtx) const override {
        asked.push_back({cachePath, instanceIndex});
        contexts.push_back(instancerCtx);
        return SdfPath("/Scene/instance_" + std::to_string(instanceIndex) + "/groom");
    }

    mutable std::vector<std::pair<SdfPath, int>> asked;
    mutable std::vector<HdInstancerContext*> contexts;

protected:
    void _RemovePrim(SdfPath const& cachePath, UsdImagingIndexProxy* index) override {
        index->RemoveInstancer(cachePath);
    }
};

TEST(FurNodeAdapterSelectionTest, UnderAnInstancerTheScenePathsAreTheInstancerAdaptersAnswer) {
    furimaging::registerPlugins();
    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    jentra::MavoUsdFurNode fur = furimaging::furNode(stage, "/World/groom", "/World/body");
    furimaging::debrisNode(stage, "/World/d1", 2, {0, 1, 2});
    fur.CreateDebrisNodesRel().SetTargets({SdfPath("/World/d1")});
    Imaging im(stage);
    const auto parent = std::make_shared<ParentInstancerAdapter>();
    UsdImagingInstancerContext ctx;
    ctx.instancerCachePath = SdfPath("/Inst");
    ctx.instancerAdapter = parent;
    im.driver.PopulateUnder(SdfPath("/World/groom"), ctx);
    auto a = im.furAdapter();
    ASSERT_TRUE(a);
    im.driver.UpdateForTime(UsdTimeCode(1.0));
    MavoCacheEntry* e = nullptr;
    for (const auto& kv : a->primCache().slots())
        if (kv.second.tag() == MavoCacheEntryPtr::FurRprim) e = const_cast<MavoCacheEntry*>(a->entryOf(kv.first));
    ASSERT_TRUE(e);
    ASSERT_FALSE(e->instancerPath.IsEmpty());
    EXPECT_EQ(e->parentInstancerAdapter, parent);

    // The rprim and the fur instancer: the parent is asked for the fur instancer at the same index,
    // with the caller's instancer context.
    HdInstancerContext callerCtx;
    for (const SdfPath& path : {e->cachePath, e->instancerPath}) {
        parent->asked.clear();
        parent->contexts.clear();
        EXPECT_EQ(a->GetScenePrimPath(path, 3, &callerCtx), SdfPath("/Scene/instance_3/groom")) << path.GetString();
        ASSERT_EQ(parent->asked.size(), 1u) << path.GetString();
        EXPECT_EQ(parent->asked[0], std::make_pair(e->instancerPath, 3));
        EXPECT_EQ(parent->contexts[0], &callerCtx);
    }

    // A prototype's instances come in runs of its instance count per fur instance: index 7 of a
    // prototype with 3 instances per fur instance is in fur instance 2, whose scene path replaces
    // the fur node's prefix in the prototype's path.
    ASSERT_EQ(e->procedural->prototypeInstanceCounts.size(), 2u);
    e->procedural->prototypeInstanceCounts = {3, 0};
    parent->asked.clear();
    EXPECT_EQ(a->GetScenePrimPath(e->prototypeCachePath(0), 7, nullptr), SdfPath("/Scene/instance_2/d1/p0"));
    ASSERT_EQ(parent->asked.size(), 1u);
    EXPECT_EQ(parent->asked[0], std::make_pair(e->instancerPath, 2));
    // A prototype without instances asks nobody and has no scene path.
    parent->asked.clear();
    EXPECT_TRUE(a->GetScenePrimPath(e->prototypeCachePath(1), 7, nullptr).IsEmpty());
    EXPECT_TRUE(parent->asked.empty());
}

}  // namespace
