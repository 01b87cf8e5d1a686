// Skinning nodes at render time: the strands MavoArnoldProcedural emits for every motion sample
// are the strands the core controller gives when it is applied directly to the groom, in the
// groom's own space (the curves carry no transform of their own and are not moved twice).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <tuple>

#include "FurTestSupport.h"
#include "RenderNodesSupport.h"
#include "SkinningScene.h"
#include "YMavoFur.h"
#include "YMavoGroomFileIO.h"
#include "YMavoSkinning.h"
#include "YMavoSkinningCageCtrl.h"
#include "YMavoSkinningCurvesCtrl.h"
#include "YMavoSkinningSurfaceCtrl.h"
#include "YMavoStrand.h"
#include "YxMavoArchive.h"
#include "mavotest/TempDir.h"

namespace {

using namespace rendernodes;
using skintest::Kind;
using YMavoSkinning::ControllerInterface;

// The archive's number of a controller kind.
int modeOf(Kind kind) { return kind == Kind::Curves ? 0 : kind == Kind::Surface ? 1 : 2; }

std::unique_ptr<ControllerInterface> emptyController(Kind kind) {
    if (kind == Kind::Curves) return std::make_unique<YMavoSkinning::CurvesController>();
    if (kind == Kind::Surface) return std::make_unique<YMavoSkinning::SurfaceController>();
    return std::make_unique<YMavoSkinning::CageController>();
}

YMavoAffineMatrix<double> affineOf(const Yhmat3<double>& m) {
    YMavoAffineMatrix<double> a;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) a.data()[3 * r + c] = m(r, c);
    for (int c = 0; c < 3; ++c) a.data()[9 + c] = m(3, c);
    return a;
}

Yhmat3<double> identity() { return Yhmat3<double>(); }

float length(const V3& p) { return std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z); }

// The core controller applied directly: the groom of `path` with world matrix `world`, a
// controller restored from `words` with its controls at `points`, in a space `controlsToWorld`
// carries to world space, fully skinned along the strand and blended by `envelope`.
std::vector<V3> skinnedDirectly(const std::string& path, Kind kind, const std::vector<std::uint32_t>& words,
                                const Yhmat3<double>& world, const Yhmat3<double>& controlsToWorld,
                                const std::vector<float>& points, float envelope) {
    YMavoFur fur(nullptr, 12);
    EXPECT_EQ(YMavoGroomFileIO::read(fur, path, 1.0f), 0);
    fur.surfaceMatrix() = world;
    std::unique_ptr<ControllerInterface> ctrl = emptyController(kind);
    const std::uint32_t* cursor = words.data();
    EXPECT_TRUE(ctrl->deserializeBindings(cursor, words.size()));
    ctrl->setControlsToWorld(affineOf(controlsToWorld));
    ctrl->updateAllControlCVs(points.data(), 3, static_cast<const YMavoAffineMatrix<float>*>(nullptr));
    skintest::setFullProfile(*ctrl);
    ctrl->setEnvelope(envelope);
    fur.startUpdatingStrands();
    EXPECT_TRUE(ctrl->updateBones(fur, 1.0f));
    EXPECT_TRUE(ctrl->applySkinning(fur));
    fur.stopUpdatingStrands(YMavoFur::PositionsChanged);
    return positions(fur);
}

// A bound scene written to a groom file and its archive: play phase, two samples whose controls
// bend the scene by different amounts, the groom's world matrix `world` and the controls' `toWorld`.
struct SkinnedArchive {
    skintest::Scene scene;
    std::vector<std::uint32_t> words;
    std::string path;
    std::vector<std::vector<float>> controls;
    std::vector<float> envelopes{1.0f, 0.5f};
    YxMavoArchive archive;

    SkinnedArchive(Kind kind, const std::string& groomPath, const Yhmat3<double>& world, const Yhmat3<double>& toWorld)
        : scene(kind), path(groomPath) {
        EXPECT_TRUE(scene.bind());
        words = skintest::serialize(*scene.ctrl);
        EXPECT_EQ(YMavoGroomFileIO::write(*scene.fur, path, 6, 0), 0);
        controls = {scene.bentPoints(0.6f), scene.bentPoints(1.2f)};
        playArchive(archive, path, scene.fur->density(), 2);
        // The gathering takes the groom's world matrix; the archive writes it as skinWorldMatrix.
        archive.fur().surfaceMatrix() = world;
        archive.numSkinningNodes = 1;
        archive.skinningNodesDagPathPerNode = {"|skinning1"};
        YxMavoArchive::SkinningData r;
        r.mode = modeOf(kind);
        r.degree = 2;
        r.bindings = words;
        r.envelopes = envelopes;
        r.worldXform = {toWorld, toWorld};
        r.controlCVs = controls;
        r.defProfiles = {{V3(1.0f, -1.0f, 0.0f)}, {V3(1.0f, -1.0f, 0.0f)}};
        archive.skinningData = {r};
    }
};

class SkinningAtRender : public ::testing::TestWithParam<std::tuple<Kind, bool>> {};

// With the controls in the groom's own space (their world transform is the groom's), skinning at
// render time must give what the controller gives with no world matrices at all: a strand moved
// by the world matrix once more, or not brought back from it, would be off by metres.
TEST_P(SkinningAtRender, EverySampleIsTheCoreControllerAppliedToTheGroom) {
    const Kind kind = std::get<0>(GetParam());
    const bool controlsInGroomSpace = std::get<1>(GetParam());
    mavotest::TempDir dir;
    const Yhmat3<double> world = rigidMatrix(V3(0.6f, 0.8f, 0.0f), 0.7, V3(1.5f, -0.5f, 2.0f));
    const Yhmat3<double> toWorld = controlsInGroomSpace ? world : identity();
    SkinnedArchive s(kind, dir.file("skin.mv"), world, toWorld);
    const Rendered out = render(flatString(s.archive));
    ASSERT_TRUE(out.ok) << out.standardError;
    ASSERT_EQ(out.keys.size(), 2u);
    EXPECT_EQ(out.numPoints, std::vector<unsigned>(s.scene.fur->numStrands(), 12u));
    for (const std::string& name : out.setParameters) EXPECT_NE(name, "matrix") << "the curves carry no transform";
    const std::vector<V3> groom = positions(*s.scene.fur);
    for (std::size_t j = 0; j < 2; ++j) {
        SCOPED_TRACE("sample " + std::to_string(j));
        const std::vector<V3> expected =
            skinnedDirectly(s.path, kind, s.words, world, toWorld, s.controls[j], s.envelopes[j]);
        EXPECT_LT(largestDistance(out.keys[j], expected), 2e-5f);
        EXPECT_GT(largestDistance(out.keys[j], groom), 0.05f) << "the controls did bend the strands";
        if (controlsInGroomSpace) {
            const std::vector<V3> plain =
                skinnedDirectly(s.path, kind, s.words, identity(), identity(), s.controls[j], s.envelopes[j]);
            EXPECT_LT(largestDistance(out.keys[j], plain), 1e-4f);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, SkinningAtRender,
                         ::testing::Combine(::testing::Values(Kind::Curves, Kind::Surface, Kind::Cage),
                                            ::testing::Bool()),
                         [](const auto& info) {
                             return skintest::kindName(std::get<0>(info.param)) +
                                    (std::get<1>(info.param) ? "ControlsInGroomSpace" : "ControlsInWorldSpace");
                         });

// Outside the play phase no skinning node moves a strand; a record of a mode no controller has
// makes none and is skipped.
TEST(SkinningAtRenderEdges, GroomPhaseAndUnknownModesLeaveTheStrands) {
    mavotest::TempDir dir;
    for (int variant = 0; variant < 2; ++variant) {
        SCOPED_TRACE(variant == 0 ? "groom phase" : "mode 7");
        SkinnedArchive s(Kind::Cage, dir.file("skin.mv"), identity(), identity());
        if (variant == 0) {
            // A groom-phase archive carries one sample.
            s.archive.furPhase = 0;
            s.archive.numMotionSamples = 1;
            for (auto* list : {&s.archive.timeList, &s.archive.shutterTimeList, &s.archive.furShapeResizingScaleList,
                                &s.archive.furWidthResizingScaleList})
                list->resize(1);
            s.archive.furVH0List.resize(1);
        } else s.archive.skinningData[0].mode = 7;
        const std::vector<std::vector<V3>> poses = poseEverySample(flatString(s.archive));
        ASSERT_EQ(poses.size(), variant == 0 ? 1u : 2u);
        const std::vector<V3> groom = positions(*s.scene.fur);
        for (const std::vector<V3>& pose : poses) EXPECT_LT(largestDistance(pose, groom), 1e-5f);
    }
}

// A sample whose control list holds fewer points than the bound primitives is not read past its
// end: the controls stay where they were (the bind pose at the first sample) and a message says
// why; the other sample is skinned as usual.
TEST(SkinningAtRenderEdges, ShortControlListsAreRefused) {
    mavotest::TempDir dir;
    SkinnedArchive s(Kind::Surface, dir.file("skin.mv"), identity(), identity());
    s.archive.skinningData[0].controlCVs[0].resize(s.controls[0].size() - 3);
    furtest::MessageCapture messages;
    const std::vector<std::vector<V3>> poses = poseEverySample(flatString(s.archive));
    ASSERT_EQ(poses.size(), 2u);
    EXPECT_NE(messages.errors().find("control points at sample 0 for"), std::string::npos) << messages.errors();
    const std::vector<V3> rest =
        skinnedDirectly(s.path, Kind::Surface, s.words, identity(), identity(), s.scene.controlPoints, s.envelopes[0]);
    EXPECT_LT(largestDistance(poses[0], rest), 2e-5f);
    const std::vector<V3> bent =
        skinnedDirectly(s.path, Kind::Surface, s.words, identity(), identity(), s.controls[1], s.envelopes[1]);
    EXPECT_LT(largestDistance(poses[1], bent), 2e-5f);
}

// A world matrix that cannot be inverted (an archive without the key reads back as zeros) is not
// given to the groom: skinning and guide curves would carry every strand into NaN through its
// inverse. The groom keeps its identity, and says so.
TEST(SkinningAtRenderEdges, SingularWorldMatrixIsNotTaken) {
    mavotest::TempDir dir;
    Yhmat3<double> zero;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) zero(r, c) = 0.0;
    SkinnedArchive s(Kind::Cage, dir.file("skin.mv"), zero, identity());
    furtest::MessageCapture messages;
    const std::vector<std::vector<V3>> poses = poseEverySample(flatString(s.archive));
    ASSERT_EQ(poses.size(), 2u);
    EXPECT_NE(messages.errors().find("skinWorldMatrix of Fur node 'fur' cannot be inverted"), std::string::npos)
        << messages.errors();
    // Through the procedural the same curves, and the report in the renderer's log, once per sample.
    const Rendered out = render(flatString(s.archive));
    ASSERT_TRUE(out.ok);
    ASSERT_EQ(out.keys.size(), 2u);
    std::size_t reports = 0;
    for (const std::string& line : out.loggedErrors)
        reports += line.find("skinWorldMatrix of Fur node 'fur' cannot be inverted") != std::string::npos;
    EXPECT_EQ(reports, 2u);
    for (std::size_t j = 0; j < 2; ++j) {
        const std::vector<V3> expected =
            skinnedDirectly(s.path, Kind::Cage, s.words, identity(), identity(), s.controls[j], s.envelopes[j]);
        EXPECT_LT(largestDistance(poses[j], expected), 2e-5f) << "sample " << j;
        EXPECT_LT(largestDistance(out.keys[j], expected), 2e-5f) << "sample " << j;
    }
}

}  // namespace

namespace {

// Strands grown at a render density above the groom's are not bound to the controller: they are
// re-interpolated from the strands near them at every sample, so they bend with the skinned ones.
TEST(SkinningAtRenderEdges, GrownStrandsFollowTheSkinnedStrands) {
    mavotest::TempDir dir;
    SkinnedArchive s(Kind::Cage, dir.file("skin.mv"), identity(), identity());
    s.archive.furRenderDensity = s.scene.fur->density() + 1.0f;
    PlainRenderFur fur;
    ASSERT_TRUE(fur.construct(flatString(s.archive), ""));
    const std::size_t bound = s.scene.fur->numStrands(), v = 12;
    ASSERT_GT(fur.fur().numStrands(), 2 * bound) << "the render density grew strands";
    ASSERT_EQ(fur.grownStrands().size(), fur.fur().numStrands() - bound);
    ASSERT_TRUE(fur.buildMotionPoseAtSample(1, false));
    const std::vector<V3> skinned = positions(fur.fur());
    const std::vector<V3> expected =
        skinnedDirectly(s.path, Kind::Cage, s.words, identity(), identity(), s.controls[1], s.envelopes[1]);
    ASSERT_LT(largestDistance(std::vector<V3>(skinned.begin(), skinned.begin() + static_cast<std::ptrdiff_t>(bound * v)),
                              expected),
              2e-5f);
    std::size_t nearClumps = 0;
    for (const YMavoStrand* grown : fur.grownStrands()) {
        const V3* p = grown->vertices();
        ASSERT_NEAR(p[0].y, 0.0f, 1e-3f) << "grown strand " << grown->index() << " is rooted on the surface";
        // Its shape is that of the nearest bound strand (all of a clump bend alike) within a fraction.
        std::size_t nearest = 0;
        float best = 1e30f;
        for (std::size_t k = 0; k < bound; ++k) {
            const float d = length(expected[k * v] - p[0]);
            if (d < best) best = d, nearest = k;
        }
        if (best > 0.3f) continue;
        ++nearClumps;
        const V3 shape = p[v - 1] - p[0];
        const V3 neighbour = expected[nearest * v + v - 1] - expected[nearest * v];
        EXPECT_LT(length(shape - neighbour), 0.35f) << "grown strand " << grown->index();
    }
    EXPECT_GT(nearClumps, 10u);
}

}  // namespace
