// The skinning pass over every form of the compact influences: 8-bit offsets from a strand's
// lowest bone, 16-bit and 32-bit bones, strands whose vertices all have one influence count and
// strands whose counts differ (vertices bound to nothing among them).

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "SkinningTestSupport.h"
#include "YMavoSkinning.h"
#include "detail/YMavoSkinningInfluences.h"

using namespace skintest;
using YMavoSkinning::Influence;

namespace {

constexpr std::size_t kVertices = 12;

// A controller of one clump whose strands, bind pose, influences and bones the test sets.
class ScriptedController : public YMavoSkinning::ControllerInterface {
public:
    // Puts the controller into the bound state without a real binding. Vertex j owns the perVertex
    // slots from perVertex * j on, of which the first used[j] count. The bones are taken as given.
    void install(const std::vector<std::uint32_t>& strands, const std::vector<Yvec3<float>>& bindPose,
                 const std::vector<Influence>& slots, const std::vector<std::uint8_t>& used,
                 std::size_t perVertex, const std::vector<YMavoAffineMatrix<float>>& bones) {
        m_controlledStrands = strands;
        m_bindPoseStrandCVs.assign(bindPose.begin(), bindPose.end());
        setInfluencesFromSlots(slots, used, perVertex);
        m_bones = bones;
        m_numBones = bones.size();
        m_bound = true;
    }
    bool narrowBones() const { return m_influences->narrowBones(); }
    bool wideBones() const { return m_influences->wideBones(); }

    // Leaves the bones alone, so the pass runs with exactly the matrices that install was given.
    bool updateBones(const YMavoFur&, float) override { return m_bound; }
    std::size_t getNumClumps() const override { return 1; }
    std::size_t serializedBindingsBufferSize() const override { return 0; }
    void serializeBindings(std::uint32_t*&) const override {}
    bool deserializeBindings(const std::uint32_t*&, std::size_t) override { return false; }
    void updateAllControlCVs(const float*, std::size_t, const YMavoAffineMatrix<float>*) override {}
    void updateAllControlCVs(const double*, std::size_t, const YMavoAffineMatrix<double>*) override {}
    std::size_t getNumGuidePrims() const override { return 0; }
    const Yvec3<float>* getBindPoseControlCVs(std::size_t, std::size_t* count) const override {
        if (count) *count = 0;
        return nullptr;
    }
    const Yvec3<float>* getCurrentControlCVs(std::size_t, std::size_t* count) const override {
        if (count) *count = 0;
        return nullptr;
    }
    const std::uint32_t* getFaceIndices(std::size_t, std::vector<std::uint32_t>*) const override {
        return nullptr;
    }
    bool updateBindings(YMavoFur&) override { return false; }
    std::size_t numBonesForClump(std::size_t) const override { return m_numBones; }

private:
    std::size_t m_numBones = 0;
};

enum class Form { Narrow, Sixteen, ThirtyTwo };

struct PassCase {
    const char* name;
    Form form;
    // The number of bones, together with the one far bone that makeInfluences adds, decides which
    // storage form results.
    std::uint32_t numBones;
};

// Strand s of the controlled list: mixed counts on every third strand (0 to 5 per vertex, one
// strand bound to nothing at all), else one count for the strand (1 to 5). Bones lie within 200
// of a base that walks over the bones; the 16-bit case spreads one strand over all of them and the
// 32-bit case names the last of 70,000.
void makeInfluences(const PassCase& c, std::size_t numStrands, std::vector<Influence>& slots,
                    std::vector<std::uint8_t>& used) {
    const std::size_t perVertex = 5;
    slots.assign(perVertex * numStrands * kVertices, Influence(0u, 0.0f));
    used.assign(numStrands * kVertices, 0);
    for (std::size_t s = 0; s < numStrands; ++s) {
        // Needs more than 200 bones. The base is at most numBones - 201 and the offsets reach 199,
        // so the highest ordinary bone is numBones - 2. With 300 bones, all of a strand's bones
        // stay within the 255 that an 8-bit offset can hold.
        const std::uint32_t base = static_cast<std::uint32_t>((s * 37) % (c.numBones - 200));
        for (std::size_t k = 0; k < kVertices; ++k) {
            const std::size_t j = s * kVertices + k;
            // Strand 0 runs through the counts 0 to 5 twice over its 12 vertices, while strand 4
            // has 5 on each vertex and strand 5 has 1.
            std::size_t count = s % 3 == 0 ? (k * 7 + s) % 6 : 1 + s % 5;
            if (s == 3) count = 0;
            used[j] = static_cast<std::uint8_t>(count);
            for (std::size_t u = 0; u < count; ++u) {
                // The step of 61 keeps up to five influences of one vertex on different bones: the
                // offsets 0, 61, 122, 183 and 44 relative to the first.
                std::uint32_t bone = base + static_cast<std::uint32_t>((j * 13 + u * 61) % 200);
                // Strand 5 has base 185 in the 16-bit case, so bone 999 lies 814 above it, too far
                // for an 8-bit offset. In the 32-bit case bone 69999 doesn't fit 16 bits either.
                // The strand has one influence per vertex, so the slot at u = 0 is in use.
                if (s == 5 && c.form != Form::Narrow && k == 4 && u == 0) bone = c.numBones - 1;
                // The weights of a vertex don't add up to 1 in general. The expected blend uses
                // them as they are, so a pass that normalized them would fail.
                const float w = 0.1f + 0.37f * float((j + u) % 7) / float(count);
                slots[perVertex * j + u] = Influence(bone, w);
            }
        }
    }
}

std::vector<YMavoAffineMatrix<float>> makeBones(std::uint32_t numBones) {
    std::vector<YMavoAffineMatrix<float>> bones(numBones);
    for (std::uint32_t b = 0; b < numBones; ++b) {
        // Bones fewer than 997 apart get different matrices, so reading a wrong bone changes the
        // result. Bone 69999 cut to 16 bits would be 4463, and the two have remainders 209 and
        // 475.
        const float f = 0.001f * float(b % 997);
        float* a = bones[b].data();
        for (int e = 0; e < 12; ++e)
            a[e] = (e % 4 == 0 ? 1.0f : 0.0f) + f * float(e + 1) - 0.013f * float(e % 3);
    }
    return bones;
}

class SkinningPass : public ::testing::TestWithParam<PassCase> {};

// The expected positions are worked out one vertex at a time from the uncompacted slots, and the
// pass must match them to the last bit in each storage form, on one thread and on 16.
TEST_P(SkinningPass, EveryFormGivesTheBlendOfItsBonesVertexByVertexOnAnyThreadCount) {
    const PassCase& c = GetParam();
    YMavoFur fur(nullptr, kVertices);
    setGridSurface(fur, 8, 8);
    addStrands(fur, lattice(0.5f, 7.5f, 0.5f, 7.5f, 25), 2.0f);
    // 600 of the 625 strands, out of their order in the groom, so that a strand read at the wrong
    // place shows.
    const std::size_t numStrands = 600;
    std::vector<std::uint32_t> strands(numStrands);
    // 389 and 625 share no factor, so the 600 indices are all different. Sorting from position 100
    // on leaves a jumbled first part and an ascending rest, which puts both orders through the
    // pass.
    for (std::size_t s = 0; s < numStrands; ++s) strands[s] = static_cast<std::uint32_t>((s * 389) % 625);
    std::sort(strands.begin() + 100, strands.end());
    const std::vector<Yvec3<float>> start = positions(fur);
    // The bind pose is deliberately not the groom's position, so skinning the current vertex
    // instead of the bound one gives a different result.
    std::vector<Yvec3<float>> bindPose(numStrands * kVertices);
    for (std::size_t j = 0; j < bindPose.size(); ++j)
        bindPose[j] =
            start[strands[j / kVertices] * kVertices + j % kVertices] * 0.9f + Yvec3<float>(0.1f, 0.0f, 0.2f);
    std::vector<Influence> slots;
    std::vector<std::uint8_t> used;
    makeInfluences(c, numStrands, slots, used);
    const std::vector<YMavoAffineMatrix<float>> bones = makeBones(c.numBones);
    ScriptedController ctrl;
    ctrl.install(strands, bindPose, slots, used, 5, bones);
    ctrl.setDeformationProfile(std::vector<MavoRamp::CV<float>>{{0.25f, -1.0f, 1}, {0.75f, 1.0f, 0}});
    ctrl.setEnvelope(0.8f);
    ASSERT_EQ(c.form == Form::Narrow, ctrl.narrowBones());
    ASSERT_EQ(c.form == Form::ThirtyTwo, ctrl.wideBones());

    std::vector<Yvec3<float>> expected = start;
    for (std::size_t j = 0; j < bindPose.size(); ++j) {
        // j counts vertices in the controlled list, which the influences and the bind pose follow.
        // v is the same vertex in the groom, found through the strand index.
        const std::size_t k = j % kVertices, v = strands[j / kVertices] * kVertices + k;
        // A vertex bound to nothing keeps its starting position. Blending it with an empty sum
        // would pull it towards the origin.
        if (used[j] == 0) continue;
        const float t = float(k) * (1.0f / 11.0f);
        // The ramp runs from 0.25 at -1 to 0.75 at 1, and strands use its part from 0 to 1. With
        // the envelope of 0.8 the blend goes from 0.5 * 0.8 = 0.4 at the root to 0.75 * 0.8 = 0.6
        // at the tip. The arithmetic is left unsimplified, since another order of operations could
        // round differently and the comparison is by bytes.
        const float sample = (0.25f + ((t - -1.0f) / (1.0f - -1.0f)) * (0.75f - 0.25f)) * 0.8f;
        Yvec3<float> skinned(0.0f, 0.0f, 0.0f);
        for (std::size_t u = 0; u < used[j]; ++u) {
            const Influence& inf = slots[5 * j + u];
            skinned += YMavoSkinning::ApplyAffine(bones[inf.first], bindPose[j]) * inf.second;
        }
        expected[v] = start[v] + (skinned - start[v]) * sample;
    }
    for (int threads : {1, 16}) {
        // The pass overwrites the groom, so each thread count has to begin again from the same
        // positions.
        setPositions(fur, start);
        const int old = omp_get_max_threads();
        omp_set_num_threads(threads);
        const bool ok = ctrl.applySkinning(fur);
        // Restored before the assertion, which would otherwise leave the function with the changed
        // thread count.
        omp_set_num_threads(old);
        ASSERT_TRUE(ok);
        const std::vector<Yvec3<float>> after = positions(fur);
        for (std::size_t v = 0; v < after.size(); ++v)
            ASSERT_EQ(0, std::memcmp(&expected[v], &after[v], sizeof(after[v])))
                << "groom vertex " << v << " on " << threads << " threads";
    }
    // The public lists give back the installed influences.
    std::vector<Influence> installed;
    // Only the used slots are joined, in vertex order, as the public list has no gaps for unused
    // ones.
    for (std::size_t j = 0; j < used.size(); ++j)
        installed.insert(installed.end(), slots.begin() + 5 * j, slots.begin() + 5 * j + used[j]);
    EXPECT_EQ(installed, ctrl.getInfluences());
}

INSTANTIATE_TEST_SUITE_P(Forms, SkinningPass,
                         ::testing::Values(PassCase{"EightBitOffsets", Form::Narrow, 300},
                                           PassCase{"SixteenBit", Form::Sixteen, 1000},
                                           PassCase{"ThirtyTwoBit", Form::ThirtyTwo, 70000}),
                         [](const ::testing::TestParamInfo<PassCase>& info) {
                             return std::string(info.param.name);
                         });

// 600 * 12 and 1,200 * 6 are both 7,200, so a check of the vertex count alone would let this
// through. The pass has to compare the strand layout, report the mismatch and leave the groom
// untouched.
TEST(SkinningPass, OffsetsAreNotReadForStrandsTheyWereNotMadeFor) {
    // Influences installed for 600 strands of 12 vertices and strands information replaced by
    // 1,200 strands of 6 (the same vertex count): the offsets' bases belong to other strands.
    const PassCase narrow{"", Form::Narrow, 300};
    std::vector<Influence> slots;
    std::vector<std::uint8_t> used;
    makeInfluences(narrow, 600, slots, used);
    std::vector<std::uint32_t> strands(600);
    for (std::size_t s = 0; s < strands.size(); ++s) strands[s] = static_cast<std::uint32_t>(s);
    ScriptedController ctrl;
    ctrl.install(strands, std::vector<Yvec3<float>>(600 * kVertices, Yvec3<float>(0.0f, 1.0f, 0.0f)), slots,
                 used, 5, makeBones(300));
    ASSERT_TRUE(ctrl.narrowBones());
    YMavoFur fur(nullptr, 6);
    setGridSurface(fur, 8, 8);
    // A lattice of 35 by 35 gives 1,225 strands, enough for the indices 0 to 1,199 used below. The
    // refusal therefore can't come from a strand that doesn't exist.
    addStrands(fur, lattice(0.5f, 7.5f, 0.5f, 7.5f, 35), 2.0f);
    ScriptedController other;
    std::vector<std::uint32_t> more(1200);
    for (std::size_t s = 0; s < more.size(); ++s) more[s] = static_cast<std::uint32_t>(s);
    // This controller only serves to write strands information, so it gets no influences and no
    // bones.
    other.install(more, std::vector<Yvec3<float>>(1200 * 6, Yvec3<float>(0.0f, 1.0f, 0.0f)), {}, {}, 5, {});
    std::vector<std::uint32_t> words(other.serializedStrandsInfoBufferSize());
    std::uint32_t* out = words.data();
    other.serializeStrandsInfo(out);
    const std::uint32_t* in = words.data();
    // Replaces the strands of ctrl while its influences stay those of the 600 strands, which
    // creates the mismatch.
    ASSERT_TRUE(ctrl.deserializeStrandsInfo(in, words.size()));
    const std::vector<Yvec3<float>> before = positions(fur);
    ErrorCapture errors;
    EXPECT_FALSE(ctrl.applySkinning(fur));
    EXPECT_NE(errors.text().find("the influences are for 600 strands of 12 vertices"), std::string::npos)
        << errors.text();
    EXPECT_EQ(0, std::memcmp(before.data(), positions(fur).data(), before.size() * sizeof(before[0])));
}

}  // namespace
