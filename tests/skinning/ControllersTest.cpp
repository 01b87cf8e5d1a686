// What holds for every controller kind: binding, rigid motion, bindings round trips, thread-count
// independence and the refusal of bad bindings buffers.

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include "SkinningScene.h"
#include "mavotest/OmpThreads.h"
#include "YMavoSkinningCageCtrl.h"
#include "YMavoSkinningCurvesCtrl.h"
#include "YMavoSkinningSurfaceCtrl.h"

using namespace skintest;
using YMavoSkinning::ControllerInterface;

namespace {

// Gives an unbound controller for tests that restore bindings from a buffer. A kind that is
// neither Curves nor Surface falls through to the cage controller, so a new kind needs its own
// branch here or its tests would run against a cage.
std::unique_ptr<ControllerInterface> emptyController(Kind kind) {
    if (kind == Kind::Curves)
        return std::unique_ptr<ControllerInterface>(new YMavoSkinning::CurvesController);
    if (kind == Kind::Surface)
        return std::unique_ptr<ControllerInterface>(new YMavoSkinning::SurfaceController);
    return std::unique_ptr<ControllerInterface>(new YMavoSkinning::CageController);
}

// Carries the controller kind as its parameter. A TEST_P below runs once for each kind listed in
// INSTANTIATE_TEST_SUITE_P, so a kind missing from that list is not tested.
class Controllers : public ::testing::TestWithParam<Kind> {};

// Float rounding over coordinates up to about 10, and the bone fit's eight squarings, which leave a
// dominant direction slightly unconverged where two spreads of a neighbourhood nearly tie.
constexpr float kRigidTolerance = 5e-4f;

// Bones are numbered clump after clump, so a clump starts at the sum of the bone counts before it.
// With 3 bones in clump 0 and 4 in clump 1, clump 0 starts at 0 and clump 1 at 3. The clump must
// exist, or the loop asks for counts past the last one.
std::size_t firstBoneOfClump(const ControllerInterface& ctrl, std::size_t clump) {
    std::size_t b = 0;
    for (std::size_t c = 0; c < clump; ++c) b += ctrl.numBonesForClump(c);
    return b;
}

}  // namespace

TEST_P(Controllers, BindsEveryStrandToBonesOfItsClumpWithUnitWeights) {
    Scene scene(GetParam());
    ASSERT_TRUE(scene.bind());
    const ControllerInterface& ctrl = *scene.ctrl;
    // The loops below use 50 strands and 12 vertices as fixed bounds, so a mismatch has to stop
    // the test here rather than index past the lists.
    ASSERT_EQ(ctrl.getControlledStrands().size(), 50u);
    ASSERT_EQ(ctrl.verticesPerStrand(), 12u);
    const auto& offsets = ctrl.getInfluenceOffsets();
    const auto& influences = ctrl.getInfluences();
    // One entry more than there are vertices: the influences of vertex j are offsets[j] up to but
    // excluding offsets[j + 1], and the last vertex, 599, needs entry 600 as its end.
    ASSERT_EQ(offsets.size(), 50u * 12u + 1u);
    for (std::size_t s = 0; s < 50; ++s) {
        // The clump ids are indexed by the strand's number in the groom, while s counts only bound
        // strands, so the number is looked up first.
        const std::size_t clump = scene.clumpIds[ctrl.getControlledStrands()[s]];
        // The bones allowed for this strand are the half-open range from lo to hi. An influence
        // outside it would tie the strand to another clump's controls.
        const std::size_t lo = firstBoneOfClump(ctrl, clump), hi = lo + ctrl.numBonesForClump(clump);
        for (std::size_t k = 0; k < 12; ++k) {
            const std::size_t j = s * 12 + k;
            ASSERT_LT(offsets[j], offsets[j + 1]) << "vertex " << j << " has no influence";
            double sum = 0.0;
            for (std::uint32_t i = offsets[j]; i < offsets[j + 1]; ++i) {
                ASSERT_GE(influences[i].first, lo);
                ASSERT_LT(influences[i].first, hi);
                sum += influences[i].second;
            }
            // The weights are floats, so their sum is close to one rather than exact.
            ASSERT_NEAR(sum, 1.0, 1e-5) << "vertex " << j;
        }
    }
    // The counts are written through a bare pointer, so the vector needs one entry for each of the
    // two clumps before the call.
    std::vector<std::uint32_t> counts(2);
    ctrl.getNumStrandsPerClump(counts.data());
    EXPECT_EQ(counts, (std::vector<std::uint32_t>{25, 25}));
}

TEST_P(Controllers, UnmovedControlsLeaveStrandsInPlace) {
    Scene scene(GetParam());
    ASSERT_TRUE(scene.bind());
    // A copy, because evaluate() changes the strand positions in place.
    const std::vector<Yvec3<float>> before = positions(*scene.fur);
    ASSERT_TRUE(scene.evaluate(scene.controlPoints));
    EXPECT_LT(rigidError(before, positions(*scene.fur), Eigen::Matrix3f::Identity(), Eigen::Vector3f::Zero()),
              kRigidTolerance);
}

TEST_P(Controllers, RigidMotionMovesBoundStrandsRigidly) {
    for (const float angle : {0.3f, 2.0f}) {
        // A new scene for each angle: the expected result is one motion applied to the bind pose,
        // and reusing the scene would start the second angle from strands already moved.
        Scene scene(GetParam());
        ASSERT_TRUE(scene.bind());
        const std::vector<Yvec3<float>> before = positions(*scene.fur);
        const Eigen::Matrix3f r = someRotation(angle);
        const Eigen::Vector3f t(2.0f, -1.0f, 3.5f);
        ASSERT_TRUE(scene.moveRigidly(r, t));
        EXPECT_LT(rigidError(before, positions(*scene.fur), r, t), kRigidTolerance) << "angle " << angle;
    }
}

// A strand masked off on the fur node (its mask-enabled flag cleared, its root still enabled) is
// neither bound nor moved; so is one whose root is disabled; the strands around them are.
TEST_P(Controllers, StrandsMaskedOffAreNeitherBoundNorMoved) {
    Scene scene(GetParam());
    constexpr std::size_t kMasked = 7, kRootOff = 31;
    // The flags are cleared before bind(), which is where the set of controlled strands is
    // settled. Each of the two strands loses a different flag, and the assertions below confirm
    // that the other one is still set, so each flag is shown to exclude a strand by itself.
    scene.fur->strand(kMasked)->isMaskEnabled(false);
    scene.fur->strand(kRootOff)->isRootEnabled(false);
    ASSERT_TRUE(scene.fur->strand(kMasked)->isRootEnabled());
    ASSERT_TRUE(scene.fur->strand(kRootOff)->isMaskEnabled());
    ASSERT_TRUE(scene.bind());
    const std::vector<std::uint32_t>& bound = scene.ctrl->getControlledStrands();
    EXPECT_EQ(bound.size(), 48u);
    for (std::size_t off : {kMasked, kRootOff})
        EXPECT_EQ(std::count(bound.begin(), bound.end(), static_cast<std::uint32_t>(off)), 0) << off;
    std::vector<std::uint32_t> counts(2);
    scene.ctrl->getNumStrandsPerClump(counts.data());
    // Only the sum is checked, so the test does not depend on which clump the two excluded strands
    // belong to.
    EXPECT_EQ(counts[0] + counts[1], 48u);

    const std::vector<Yvec3<float>> before = positions(*scene.fur);
    const Eigen::Vector3f t(2.0f, -1.0f, 3.5f);
    ASSERT_TRUE(scene.moveRigidly(someRotation(0.3f), t));
    const std::vector<Yvec3<float>> after = positions(*scene.fur);
    const std::size_t n = scene.fur->numVerticesPerStrand();
    for (std::size_t s = 0; s < scene.fur->numStrands(); ++s) {
        const bool off = s == kMasked || s == kRootOff;
        // The comparison is exact on purpose. One changed vertex marks the strand as moved, and an
        // excluded strand has to keep the same values at all vertices above its root.
        bool moved = false;
        // Roots stay on the surface (which curves controllers move), so the vertices above them tell.
        for (std::size_t k = 1; k < n; ++k) moved = moved || !(after[s * n + k] == before[s * n + k]);
        EXPECT_EQ(moved, !off) << "strand " << s;
    }
}

TEST_P(Controllers, BindingsRoundTripThroughTheirBuffer) {
    Scene scene(GetParam());
    ASSERT_TRUE(scene.bind());
    const std::vector<std::uint32_t> words = serialize(*scene.ctrl);
    ASSERT_FALSE(words.empty()) << "the writer overran its announced size";
    std::unique_ptr<ControllerInterface> restored = emptyController(GetParam());
    // deserializeBindings() takes the cursor by reference and moves it past what it read. Ending
    // exactly at the end of the buffer shows that reader and writer agree on the layout. Lengths
    // are in 32-bit words, not bytes.
    const std::uint32_t* cursor = words.data();
    ASSERT_TRUE(restored->deserializeBindings(cursor, words.size()));
    EXPECT_EQ(cursor, words.data() + words.size());
    EXPECT_TRUE(restored->isBound());
    EXPECT_EQ(restored->getNumClumps(), 2u);
    EXPECT_EQ(restored->getControlledStrands(), scene.ctrl->getControlledStrands());
    for (std::size_t c = 0; c < 2; ++c) {
        EXPECT_EQ(restored->numBonesForClump(c), scene.ctrl->numBonesForClump(c));
        std::size_t na = 0, nb = 0;
        const Yvec3<float>* a = scene.ctrl->getBindPoseControlCVs(c, &na);
        const Yvec3<float>* b = restored->getBindPoseControlCVs(c, &nb);
        // The counts have to agree before memcmp reads that many points from both lists.
        ASSERT_EQ(na, nb);
        EXPECT_EQ(0, std::memcmp(a, b, na * sizeof(*a))) << "bind-pose controls are stored exactly";
        std::size_t nc = 0;
        const Yvec3<float>* cur = restored->getCurrentControlCVs(c, &nc);
        ASSERT_EQ(nc, nb);
        EXPECT_EQ(0, std::memcmp(cur, b, nb * sizeof(*b))) << "a restore starts at the bind pose";
    }
    // Bind-pose vertices come back within the 16-bit quantisation of their box.
    const auto& original = scene.fur->vertexBuffer().positions;
    // The bind pose is compared with the groom's live positions, so this has to come before the
    // evaluate() calls below, which move the strands. The bind list is indexed by bound strand,
    // the groom by strand number.
    const Yvec3<float>* bind = restored->getBindPoseStrandCVs(nullptr, nullptr, nullptr);
    for (std::size_t s = 0; s < 50; ++s)
        for (std::size_t k = 0; k < 12; ++k) {
            const Yvec3<float>& o = original[restored->getControlledStrands()[s] * 12 + k];
            const Yvec3<float>& q = bind[s * 12 + k];
            // The bound is one quantisation step of a box 8 units wide, 8 / 65535 or about
            // 0.00012, with one percent added for float rounding.
            for (int a = 0; a < 3; ++a) ASSERT_NEAR(q[a], o[a], 8.0f / 65535.0f * 1.01f);
        }
    // Both move the strands alike under a bend.
    Scene copy(GetParam());
    // The second scene is not bound: it keeps its own unmoved groom and takes over the restored
    // controller. From here on restored is null, so later checks go through copy.ctrl.
    copy.ctrl = std::move(restored);
    // The profile is a setting of the owner, not part of the bindings.
    setFullProfile(*copy.ctrl);
    const std::vector<float> bent = scene.bentPoints(0.5f);
    ASSERT_TRUE(scene.evaluate(bent));
    ASSERT_TRUE(copy.evaluate(bent));
    // The tolerance is ten times the rigid one, because the restored bind pose is quantised and
    // the difference passes through the bones into the result.
    EXPECT_LT(rigidError(positions(*scene.fur), positions(*copy.fur), Eigen::Matrix3f::Identity(),
                         Eigen::Vector3f::Zero()),
              5e-3f);
    // The restored bindings write the same layout again.
    EXPECT_EQ(serialize(*copy.ctrl).size(), words.size());
}

TEST_P(Controllers, OneAndSixteenThreadsGiveIdenticalResults) {
    struct Result {
        std::vector<std::uint32_t> offsets;
        std::vector<YMavoSkinning::Influence> influences;
        std::vector<YMavoAffineMatrix<float>> bones;
        std::vector<Yvec3<float>> strands;
        std::vector<std::uint32_t> words;
    };
    // Builds, binds and bends a scene on the given number of threads, then puts the old count back
    // before the results are collected, so one run does not affect the next or later tests.
    auto run = [&](int threads) {
        const int old = omp_get_max_threads();
        omp_set_num_threads(threads);
        // Enough strands that every loop runs in parallel with 16 threads.
        Scene scene(GetParam(), 24);
        Result r;
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile
        // in a lambda that returns a Result.
        EXPECT_TRUE(scene.bind());
        EXPECT_TRUE(scene.evaluate(scene.bentPoints(0.7f)));
        omp_set_num_threads(old);
        r.offsets = scene.ctrl->getInfluenceOffsets();
        r.influences = scene.ctrl->getInfluences();
        r.bones = scene.ctrl->getBones();
        r.strands = positions(*scene.fur);
        r.words = serialize(*scene.ctrl);
        return r;
    };
    const Result one = run(1), many = run(16);
    EXPECT_EQ(one.offsets, many.offsets);
    // A size check comes before each memcmp, which reads the first list's length from both.
    // Comparing bytes also tells 0 from -0, which an ordinary float comparison would treat as
    // equal.
    ASSERT_EQ(one.influences.size(), many.influences.size());
    EXPECT_EQ(0, std::memcmp(one.influences.data(), many.influences.data(),
                             one.influences.size() * sizeof(one.influences[0])));
    ASSERT_EQ(one.bones.size(), many.bones.size());
    EXPECT_EQ(0, std::memcmp(one.bones.data(), many.bones.data(), one.bones.size() * sizeof(one.bones[0])));
    ASSERT_EQ(one.strands.size(), many.strands.size());
    EXPECT_EQ(
        0, std::memcmp(one.strands.data(), many.strands.data(), one.strands.size() * sizeof(one.strands[0])));
    EXPECT_EQ(one.words, many.words);
}

TEST_P(Controllers, EachVertexMovesByItsInfluencesInStoredOrderToTheBit) {
    // Every vertex against the sum written out in float, one influence after another in stored
    // order, each bone's rows and translation added as the apply adds them, then blended by the
    // profile sample: on 1 and 16 threads, for strands of one influence count and of mixed ones.
    for (int threads : {1, 16}) {
        mavotest::OmpThreads team(threads);
        Scene scene(GetParam(), 24);
        ASSERT_TRUE(scene.bind());
        // The expected values further down use this same 0.75 for each vertex, so the two numbers
        // have to change together.
        scene.ctrl->setEnvelope(0.75f);
        // The steps are called one by one, in the order the controller needs: new control points,
        // then bones from them, then skinning with those bones. The separate calls also let the
        // positions be copied just before skinning.
        scene.ctrl->updateAllControlCVs(scene.bentPoints(0.7f).data(), 3,
                                        static_cast<const YMavoAffineMatrix<float>*>(nullptr));
        ASSERT_TRUE(scene.ctrl->updateBones(*scene.fur, 1.0f));
        // The blend starts from the positions the groom holds when applySkinning() is called, so
        // they are copied after the bones are updated and right before the apply.
        const std::vector<Yvec3<float>> before = positions(*scene.fur);
        ASSERT_TRUE(scene.ctrl->applySkinning(*scene.fur));
        const std::vector<Yvec3<float>> after = positions(*scene.fur);
        const std::vector<std::uint32_t>& offsets = scene.ctrl->getInfluenceOffsets();
        const std::vector<YMavoSkinning::Influence>& influences = scene.ctrl->getInfluences();
        const std::vector<YMavoAffineMatrix<float>>& bones = scene.ctrl->getBones();
        const std::uint32_t* strands = nullptr;
        std::size_t numStrands = 0;
        const Yvec3<float>* bind = scene.ctrl->getBindPoseStrandCVs(&strands, &numStrands, nullptr);
        ASSERT_EQ(offsets.size(), numStrands * 12 + 1);
        // One flag for each strand of the groom, set for the bound ones, so the loop at the end
        // can check that the rest were left alone.
        std::vector<bool> moved(before.size() / 12, false);
        std::size_t differ = 0;
        for (std::size_t s = 0; s < numStrands; ++s) {
            moved[strands[s]] = true;
            for (std::size_t k = 0; k < 12; ++k) {
                // j counts vertices among bound strands and indexes the offsets and bind pose; v
                // counts them in the groom. If bound strand 1 is groom strand 4, vertex 3 has j =
                // 15 and v = 51.
                const std::size_t j = s * 12 + k, v = strands[s] * 12 + k;
                const Yvec3<float>& p = bind[j];
                float skinned[3] = {0.0f, 0.0f, 0.0f};
                for (std::uint32_t i = offsets[j]; i < offsets[j + 1]; ++i) {
                    // Twelve floats: three rows of three, then the translation in entries 9 to 11.
                    // A point is multiplied from the left, so axis c takes entries c, 3 + c and 6
                    // + c.
                    const float* a = bones[influences[i].first].data();
                    for (int c = 0; c < 3; ++c) {
                        // The parentheses spell out the order of the additions. Float addition is
                        // not associative, so another grouping could change the last bits and fail
                        // the comparison below.
                        const float r = ((p.x * a[c] + p.y * a[3 + c]) + p.z * a[6 + c]) + a[9 + c];
                        skinned[c] = skinned[c] + r * influences[i].second;
                    }
                }
                for (int c = 0; c < 3; ++c) {
                    // A vertex without influences keeps its position; otherwise it goes three
                    // quarters of the way to the skinned one. From 2 with a skinned value of 4 the
                    // result is 2 + (4 - 2) * 0.75 = 3.5.
                    const float expected =
                        offsets[j] == offsets[j + 1] ? before[v][c]
                                                     : before[v][c] + (skinned[c] - before[v][c]) * 0.75f;
                    // The increment runs only when the bits differ, so differ counts all
                    // mismatches while just the first five are reported in detail.
                    if (std::memcmp(&expected, &after[v][c], sizeof(float)) != 0 && differ++ < 5)
                        ADD_FAILURE() << threads << " threads, strand " << strands[s] << " vertex " << k << " axis "
                                      << c << ": " << after[v][c] << ", expected " << expected;
                }
            }
        }
        EXPECT_EQ(differ, 0u) << threads << " threads";
        for (std::size_t f = 0; f < moved.size(); ++f) {
            if (moved[f]) continue;
            EXPECT_EQ(0, std::memcmp(&before[f * 12], &after[f * 12], 12 * sizeof(before[0])))
                << "strand " << f << " is not bound";
        }
    }
}

TEST_P(Controllers, TruncatedBuffersAreRefusedLeavingTheControllerAsItWas) {
    Scene scene(GetParam());
    ASSERT_TRUE(scene.bind());
    const std::vector<std::uint32_t> words = serialize(*scene.ctrl);
    Scene other(GetParam());
    ASSERT_TRUE(other.bind());
    const std::vector<std::uint32_t> kept = serialize(*other.ctrl);
    // Tries each length from an empty buffer to one word short. A refusal has to leave the cursor
    // at the start and the controller bound, and the comparison after the loop shows that no
    // refused read changed the bindings it held.
    for (std::size_t length = 0; length < words.size(); ++length) {
        // A new capture for each length, so the message found belongs to this refusal and not to
        // an earlier one.
        ErrorCapture errors;
        const std::uint32_t* cursor = words.data();
        ASSERT_FALSE(other.ctrl->deserializeBindings(cursor, length)) << "length " << length;
        ASSERT_EQ(cursor, words.data());
        ASSERT_NE(errors.text().find("deserializeBindings() - "), std::string::npos);
        ASSERT_TRUE(other.ctrl->isBound());
    }
    EXPECT_EQ(serialize(*other.ctrl), kept);
}

TEST_P(Controllers, CorruptedWordsNeverCrashAndBadOnesAreRefused) {
    // Thousands of small reads: one thread spares them the cost of starting parallel regions.
    const int old = omp_get_max_threads();
    omp_set_num_threads(1);
    Scene scene(GetParam(), 2);
    ASSERT_TRUE(scene.bind());
    const std::vector<std::uint32_t> words = serialize(*scene.ctrl);
    // Words replaced by values that break counts, indices and floats: every word of the headers
    // and of the closing strand counts, every third one in between (the fuzz target does the rest).
    for (const std::uint32_t bad : {0xFFFFFFFFu, 0x7FC00000u, 0x00010000u}) {
        for (std::size_t i = 0; i < words.size(); ++i) {
            // The first and last 48 words are all tried, the middle ones when their index divides
            // by three. With 200 words, 50 is skipped, 51 is tried, and so is all from 152 on.
            // Writing i + 48 < size avoids the unsigned wrap of size - 48 on a short buffer.
            if (i >= 48 && i + 48 < words.size() && i % 3 != 0) continue;
            std::vector<std::uint32_t> broken(words);
            broken[i] = bad;
            // A new controller each time, so nothing accepted earlier carries over and isBound()
            // has to be false after a refusal.
            std::unique_ptr<ControllerInterface> ctrl = emptyController(GetParam());
            ErrorCapture errors;
            const std::uint32_t* cursor = broken.data();
            if (!ctrl->deserializeBindings(cursor, broken.size())) {
                ASSERT_FALSE(errors.text().empty());
                ASSERT_FALSE(ctrl->isBound());
                continue;
            }
            // Accepted: whatever it holds must evaluate against the groom or be refused cleanly.
            scene.fur->startUpdatingStrands();
            // Both results are left unchecked, since accepting and refusing are equally good
            // outcomes here. Skinning is tried only when the bones could be updated.
            if (ctrl->updateBones(*scene.fur, 1.0f)) ctrl->applySkinning(*scene.fur);
            scene.fur->stopUpdatingStrands(2);
        }
    }
    // A buffer of another kind is refused by its tag.
    for (Kind other : {Kind::Curves, Kind::Surface, Kind::Cage}) {
        // The controller's own kind is left out because it would accept the buffer.
        if (other == GetParam()) continue;
        std::unique_ptr<ControllerInterface> ctrl = emptyController(other);
        ErrorCapture errors;
        const std::uint32_t* cursor = words.data();
        EXPECT_FALSE(ctrl->deserializeBindings(cursor, words.size()));
        EXPECT_NE(errors.text().find("is not a"), std::string::npos);
    }
    omp_set_num_threads(old);
}

TEST_P(Controllers, SkinningRefusesAGroomThatNoLongerFitsTheBindings) {
    Scene scene(GetParam());
    ASSERT_TRUE(scene.bind());
    {
        // Binding alone leaves no usable bones, so skinning before the first updateBones() is
        // refused.
        ErrorCapture errors;
        EXPECT_FALSE(scene.ctrl->applySkinning(*scene.fur)) << "the bones were never updated";
        EXPECT_NE(errors.text().find("not up to date"), std::string::npos);
    }
    // With the bones up to date, the refusals that follow can only come from the groom itself.
    ASSERT_TRUE(scene.ctrl->updateBones(*scene.fur, 1.0f));
    // It has the same 12 vertices per strand but fewer strands, so the check that fails is the one
    // on strand numbers and not the one on vertex counts.
    YMavoFur smaller(nullptr, 12);
    setGridSurface(smaller, 8, 8);
    addStrands(smaller, lattice(1, 2, 1, 2, 3), 1.0f);
    {
        ErrorCapture errors;
        EXPECT_FALSE(scene.ctrl->applySkinning(smaller));
        EXPECT_NE(errors.text().find("is not in the groom"), std::string::npos);
    }
    // Bindings restored from a buffer are checked the same way, and a controller that held the
    // strands of a larger groom before the restore is checked against the restored ones only.
    const std::vector<std::uint32_t> words = serialize(*scene.ctrl);
    Scene larger(GetParam(), 6);
    ASSERT_TRUE(larger.bind());
    std::unique_ptr<ControllerInterface> fresh = emptyController(GetParam());
    // One controller has never held strands, the other held those of a larger groom. A strand
    // limit left over from before the restore would let the second one accept the small groom.
    for (ControllerInterface* restored : {fresh.get(), larger.ctrl.get()}) {
        // The cursor is set back for each controller, because a successful read moves it to the
        // end.
        const std::uint32_t* cursor = words.data();
        ASSERT_TRUE(restored->deserializeBindings(cursor, words.size()));
        ASSERT_TRUE(restored->updateBones(*scene.fur, 1.0f));
        const std::vector<Yvec3<float>> before = positions(smaller);
        {
            ErrorCapture errors;
            EXPECT_FALSE(restored->applySkinning(smaller));
            EXPECT_NE(errors.text().find("is not in the groom"), std::string::npos) << errors.text();
        }
        // The refusal has to come before any vertex is written, not partway through the strands.
        EXPECT_EQ(0, std::memcmp(before.data(), positions(smaller).data(), before.size() * sizeof(before[0])));
        ErrorCapture errors;
        // A refusal does not use up the bones: the same controller still skins the groom it fits,
        // with no further update.
        EXPECT_TRUE(restored->applySkinning(*scene.fur)) << errors.text();
    }
    // Strands of 8 vertices against bindings made for 12, which brings up the vertex count check.
    YMavoFur other(nullptr, 8);
    setGridSurface(other, 8, 8);
    addStrands(other, lattice(0, 8, 0, 8, 10), 1.0f);
    {
        ErrorCapture errors;
        EXPECT_FALSE(scene.ctrl->applySkinning(other));
        EXPECT_NE(errors.text().find("bound with 12 vertices"), std::string::npos);
    }
}

TEST_P(Controllers, SkinningRefusesStrandsInformationReplacedWithoutItsInfluences) {
    // The strands information of a larger groom read on its own leaves influences computed for
    // fewer vertices: applying them would read past their end.
    Scene scene(GetParam());
    ASSERT_TRUE(scene.bind());
    Scene larger(GetParam(), 6);
    ASSERT_TRUE(larger.bind());
    std::vector<std::uint32_t> words(larger.ctrl->serializedStrandsInfoBufferSize());
    std::uint32_t* out = words.data();
    larger.ctrl->serializeStrandsInfo(out);
    const std::uint32_t* in = words.data();
    // The read succeeds, as the strands information is valid by itself. The mismatch shows only
    // when it meets the older influences, so applySkinning() has to catch it.
    ASSERT_TRUE(scene.ctrl->deserializeStrandsInfo(in, words.size()));
    // Updating the bones first rules out the refusal for outdated bones, leaving the influence
    // check as the one under test.
    ASSERT_TRUE(scene.ctrl->updateBones(*larger.fur, 1.0f));
    const std::vector<Yvec3<float>> before = positions(*larger.fur);
    ErrorCapture errors;
    EXPECT_FALSE(scene.ctrl->applySkinning(*larger.fur));
    EXPECT_NE(errors.text().find("the influences are for"), std::string::npos) << errors.text();
    EXPECT_EQ(0,
              std::memcmp(before.data(), positions(*larger.fur).data(), before.size() * sizeof(before[0])));
}

TEST_P(Controllers, PublicInfluenceListsAreBuiltOnceForReadersOnSeveralThreads) {
    // The offset and influence lists are made from the compact form on first request; readers on
    // several threads at once all get the one pair of lists, complete.
    Scene scene(GetParam());
    ASSERT_TRUE(scene.bind());
    const ControllerInterface& ctrl = *scene.ctrl;
    const std::size_t numVertices = ctrl.getControlledStrands().size() * ctrl.verticesPerStrand();
    // Both lists get their full size before the threads start. Each thread writes only its own
    // slot, so no lock is needed here.
    std::vector<const std::vector<std::uint32_t>*> offsets(8);
    std::vector<const std::vector<YMavoSkinning::Influence>*> influences(8);
    std::vector<std::thread> readers;
    for (std::size_t t = 0; t < offsets.size(); ++t)
        readers.emplace_back([&, t] {
            influences[t] = &ctrl.getInfluences();
            offsets[t] = &ctrl.getInfluenceOffsets();
        });
    // Joining also makes each thread's writes visible here, so the slots may be read only after
    // it.
    for (std::thread& reader : readers) reader.join();
    for (std::size_t t = 0; t < offsets.size(); ++t) {
        // Addresses are compared, not contents: a second pair of lists would fail even if it held
        // the same values.
        EXPECT_EQ(offsets[0], offsets[t]);
        EXPECT_EQ(influences[0], influences[t]);
    }
    ASSERT_EQ(numVertices + 1, offsets[0]->size());
    // The last offset is the end of the last vertex's influences and so equals the length of the
    // list. The next check allows for at least one influence per vertex.
    EXPECT_EQ(influences[0]->size(), offsets[0]->back());
    EXPECT_GE(influences[0]->size(), numVertices);
}

// The name function makes the kind part of the test name. GoogleTest needs these names to be
// unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, Controllers, ::testing::Values(Kind::Curves, Kind::Surface, Kind::Cage),
                         [](const ::testing::TestParamInfo<Kind>& info) { return kindName(info.param); });

TEST(ApplySkinning, EqualsTheBlendOfBonesVertexByVertex) {
    // Every vertex: cur + (sum of w (bind M + t) - cur) * sample, in float and in influence order.
    Scene scene(Kind::Cage);
    ASSERT_TRUE(scene.bind());
    // The ramp and envelope are set after bind() and before evaluate(), which blends with them. A
    // ramp that changes along the strand shows that each vertex gets its own sample, which one
    // constant would not.
    scene.ctrl->setDeformationProfile(std::vector<MavoRamp::CV<float>>{{0.25f, -1.0f, 1}, {0.75f, 1.0f, 0}});
    scene.ctrl->setEnvelope(0.8f);
    const std::vector<Yvec3<float>> before = positions(*scene.fur);
    ASSERT_TRUE(scene.evaluate(scene.bentPoints(0.6f)));
    const std::vector<Yvec3<float>> after = positions(*scene.fur);
    const auto& ctrl = *scene.ctrl;
    const Yvec3<float>* bind = ctrl.getBindPoseStrandCVs(nullptr, nullptr, nullptr);
    for (std::size_t s = 0; s < ctrl.getControlledStrands().size(); ++s)
        for (std::size_t k = 0; k < 12; ++k) {
            const std::size_t j = s * 12 + k, v = ctrl.getControlledStrands()[s] * 12 + k;
            // The linear ramp from 0.25 at -1 to 0.75 at 1, times the envelope.
            const float t = float(k) * (1.0f / 11.0f);
            // At the root t is 0, halfway along the ramp: 0.25 + 0.5 * 0.5 = 0.5, times 0.8 gives
            // 0.4. At the tip t is 1, and 0.75 * 0.8 gives 0.6.
            const float sample = (0.25f + ((t - -1.0f) / (1.0f - -1.0f)) * (0.75f - 0.25f)) * 0.8f;
            Yvec3<float> skinned(0.0f, 0.0f, 0.0f);
            for (std::uint32_t i = ctrl.getInfluenceOffsets()[j]; i < ctrl.getInfluenceOffsets()[j + 1];
                 ++i) {
                const auto& inf = ctrl.getInfluences()[i];
                skinned += YMavoSkinning::ApplyAffine(ctrl.getBones()[inf.first], bind[j]) * inf.second;
            }
            // With a sample of 0.4, a coordinate at 1 whose skinned value is 2 ends at 1 + (2 - 1)
            // * 0.4 = 1.4.
            const Yvec3<float> expected = before[v] + (skinned - before[v]) * sample;
            ASSERT_EQ(0, std::memcmp(&expected, &after[v], sizeof(expected))) << "vertex " << j;
        }
}
