// Clump curves and clump guide tags in the groom curves export, with the clump strands handed in
// by the clump library.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "AlembicTestGroom.h"
#include "GroomFileTestSupport.h"
#include "MavoAlembicIO.h"
#include "YMavoClump.h"
#include "YMavoClumpAlembicCurves.h"
#include "YMavoStrand.h"
#include "mavotest/ReadBackCheck.h"
#include "mavotest/TempDir.h"

using namespace Alembic::AbcGeom;
namespace Abc = Alembic::Abc;
using alembictest::geomValues;
using alembictest::makeGroom;
using alembictest::openArchive;
using alembictest::propertyNames;

namespace {

// Clump ids id(s) on every strand s of the groom, into the attribute `name` (null: the default).
template <class F>
void setClumpIds(YMavoFur& fur, const char* name, F id) {
    auto* attr = YMavoClump::GetAttrClumpId(fur, name);
    ASSERT_NE(attr, nullptr);
    for (std::size_t s = 0; s < fur.numStrands(); ++s) attr->values()[s] = id(s);
}

// For each clump id 0, 1, ... in use, the member nearest (summed squared vertex distance) to the
// mean of its members, worked out here from the strands alone: the straight test strands all
// have one length, so every member counts towards the mean.
std::vector<std::size_t> nearestToClumpMeans(const YMavoFur& fur, const std::vector<int>& ids) {
    const std::size_t V = fur.numVerticesPerStrand();
    int maxId = -1;
    for (int id : ids) maxId = std::max(maxId, id);
    std::vector<std::size_t> result;
    for (int c = 0; c <= maxId; ++c) {
        std::vector<double> mean(3 * V, 0.0);
        std::size_t count = 0;
        for (std::size_t s = 0; s < ids.size(); ++s) {
            if (ids[s] != c) continue;
            ++count;
            for (std::size_t j = 0; j < V; ++j)
                for (int a = 0; a < 3; ++a) mean[3 * j + a] += fur.strand(s)->vertices()[j][a];
        }
        if (!count) continue;
        double best = std::numeric_limits<double>::infinity();
        std::size_t bestStrand = 0;
        for (std::size_t s = 0; s < ids.size(); ++s) {
            if (ids[s] != c) continue;
            double d = 0.0;
            for (std::size_t j = 0; j < V; ++j)
                for (int a = 0; a < 3; ++a) {
                    const double e = fur.strand(s)->vertices()[j][a] - mean[3 * j + a] / double(count);
                    d += e * e;
                }
            if (d < best - 1e-9) best = d, bestStrand = s;
        }
        result.push_back(bestStrand);
    }
    return result;
}

std::vector<int> clumpIds(const YMavoFur& fur, const char* name) {
    const int* v = YMavoClump::GetClumpIdValues(fur, name);
    return v ? std::vector<int>(v, v + fur.numStrands()) : std::vector<int>();
}

}  // namespace

// Clump curves replace the strands: one curve per clump that has a member, the strand nearest its
// clump's mean, in clump order; neither the export ratio nor the enabled filter applies.
TEST(AlembicClumpExport, PackedClumpCurvesAreTheClumpRepresentatives) {
    mavotest::TempDir dir;
    auto fur = makeGroom(40, 5);
    fur->width(0.5f);
    // Clumps 0, 1, 3 (2 is empty), with some strands in none.
    setClumpIds(*fur, nullptr, [](std::size_t s) { return s % 7 == 6 ? -1 : int(s % 4 == 2 ? 3 : s % 4); });
    const std::vector<std::size_t> expected = nearestToClumpMeans(*fur, clumpIds(*fur, nullptr));
    ASSERT_EQ(expected.size(), 3u);
    const std::vector<const YMavoStrand*> direct =
        YMavoClump::ExtractRepresentativeStrands(*fur, 0.0f, true, "");
    ASSERT_EQ(direct.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(direct[k]->index(), expected[k]);

    const YMavoFur* furs[1] = {fur.get()};
    const float ratio = 0.05f;  // would take two strands
    std::uint64_t count = 0;
    const YMavoClump::AlembicClumpStrands clumps;
    const std::string path = dir.file("clumps.abc");
    ASSERT_TRUE(MavoAlembicIO::ExportFurNodes(furs, 1, nullptr, &ratio, nullptr, path.c_str(),
                                              0x1 | 0x4 | 0x10, nullptr, nullptr, &count, &clumps));
    EXPECT_TRUE(mavotest::readsBackConsistently(mavotest::readBackAlembic(path)));
    EXPECT_EQ(count, 3u);
    Abc::IArchive archive = openArchive(path);
    ASSERT_TRUE(archive.valid());
    Abc::IObject transform = archive.getTop().getChild(0);
    ASSERT_EQ(transform.getNumChildren(), 1u);
    ICurves curves(transform.getChild(0), Abc::kWrapExisting);
    ASSERT_TRUE(curves.valid());
    ICurvesSchema::Sample s;
    curves.getSchema().get(s);
    ASSERT_EQ(s.getNumCurves(), 3u);
    ASSERT_EQ(s.getPositions()->size(), 15u);
    IFloatGeomParam::Sample ws;
    curves.getSchema().getWidthsParam().getExpanded(ws);
    ASSERT_EQ(ws.getVals()->size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        const YMavoStrand* strand = fur->strand(expected[k]);
        for (std::size_t j = 0; j < 5; ++j) {
            const Yvec3<float>& p = strand->vertices()[j];
            EXPECT_EQ((*s.getPositions())[k * 5 + j], Imath::V3f(p.x, p.y, p.z)) << k << " " << j;
        }
        EXPECT_EQ(
            (*ws.getVals())[k],
            0.5f * (float(fur->attributes().widthScaleAttr()->value(expected[k]).value) * 0.003921569f));
    }
}

// Per-curve layout with the groom properties: clump curves are numbered like strands and, without
// tagging, carry no "groom_guide"; a named clump attribute is the one read.
TEST(AlembicClumpExport, PerCurveClumpCurvesWithGroomProperties) {
    mavotest::TempDir dir;
    auto fur = makeGroom(12, 3);
    setClumpIds(*fur, "MyClumps", [](std::size_t s) { return int(s / 6); });
    const std::vector<std::size_t> expected = nearestToClumpMeans(*fur, clumpIds(*fur, "MyClumps"));
    ASSERT_EQ(expected.size(), 2u);
    const YMavoFur* furs[1] = {fur.get()};
    std::uint64_t count = 0;
    const YMavoClump::AlembicClumpStrands clumps;
    const std::string path = dir.file("percurve.abc");
    ASSERT_TRUE(MavoAlembicIO::ExportFurNodes(furs, 1, nullptr, nullptr, nullptr, path.c_str(), 0x8 | 0x10,
                                              "MyClumps", nullptr, &count, &clumps));
    EXPECT_TRUE(mavotest::readsBackConsistently(mavotest::readBackAlembic(path)));
    EXPECT_EQ(count, 2u);
    Abc::IArchive archive = openArchive(path);
    Abc::IObject groom = archive.getTop().getChild(0).getChild(0);
    EXPECT_EQ(groom.getName(), "furNode_0");
    ASSERT_EQ(groom.getNumChildren(), 2u);
    for (std::size_t c = 0; c < 2; ++c) {
        Abc::IObject curveXf = groom.getChild(c);
        EXPECT_EQ(curveXf.getName(), "curve_" + std::to_string(c));
        ICurves curves(curveXf.getChild(0), Abc::kWrapExisting);
        ASSERT_TRUE(curves.valid());
        EXPECT_EQ(curves.getName(), "curve_Shape" + std::to_string(c));
        ICurvesSchema::Sample s;
        curves.getSchema().get(s);
        ASSERT_EQ(s.getPositions()->size(), 3u);
        const Yvec3<float>& tip = fur->strand(expected[c])->vertices()[2];
        EXPECT_EQ((*s.getPositions())[2], Imath::V3f(tip.x, tip.y, tip.z));
        Abc::ICompoundProperty arb = curves.getSchema().getArbGeomParams();
        EXPECT_EQ(propertyNames(arb),
                  (std::vector<std::string>{"groom_group_id", "groom_id", "groom_root_uv"}));
        EXPECT_EQ(geomValues<IInt32GeomParam>(arb, "groom_id", kUniformScope),
                  (std::vector<Abc::int32_t>{Abc::int32_t(c)}));
        const Yvec2<float> uv = fur->strand(expected[c])->rootSubdTextureUV();
        EXPECT_EQ(geomValues<IV2fGeomParam>(arb, "groom_root_uv", kUniformScope),
                  (std::vector<Imath::V2f>{Imath::V2f(uv.x, uv.y)}));
    }
}

// Without clump ids the groom has no clump curves and is skipped, with the clump code's message;
// the groom after it is still written.
TEST(AlembicClumpExport, MissingClumpIdsSkipTheGroom) {
    mavotest::TempDir dir;
    auto bare = makeGroom(5, 3), clumped = makeGroom(6, 3);
    setClumpIds(*clumped, nullptr, [](std::size_t s) { return int(s % 2); });
    const YMavoFur* furs[2] = {bare.get(), clumped.get()};
    std::uint64_t counts[2] = {9, 9};
    const YMavoClump::AlembicClumpStrands clumps;
    const std::string path = dir.file("missing.abc");
    groomtest::MessageCapture messages;
    ASSERT_TRUE(MavoAlembicIO::ExportFurNodes(furs, 2, nullptr, nullptr, nullptr, path.c_str(), 0x4 | 0x10,
                                              nullptr, nullptr, counts, &clumps));
    EXPECT_TRUE(mavotest::readsBackConsistently(mavotest::readBackAlembic(path)));
    EXPECT_NE(messages.errors().find("Could not find attribute: 'ClumpID'"), std::string::npos)
        << messages.errors();
    EXPECT_EQ(counts[0], 0u);
    EXPECT_EQ(counts[1], 2u);
    Abc::IObject transform = openArchive(path).getTop().getChild(0);
    ASSERT_EQ(transform.getNumChildren(), 1u);
    EXPECT_EQ(transform.getChild(0).getName(), "furNode_1");
}

// The share of representatives kept as guides.
TEST(AlembicClumpExport, GuideCount) {
    struct Case {
        unsigned long representatives;
        float ratio;
        unsigned long expected;
    } cases[] = {{7, 0.5f, 4}, {7, 1.0f, 7},  {7, 0.0f, 0},
                 {7, 2.0f, 7}, {7, -1.0f, 0}, {7, std::numeric_limits<float>::quiet_NaN(), 0},
                 {3, 0.5f, 2}, {1, 0.49f, 0}, {10, 0.25f, 3},
                 {0, 0.5f, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(YMavoClump::GuideCount(c.representatives, c.ratio), c.expected)
            << c.representatives << " " << c.ratio;
}

// Guide tags without external guides: the clump representatives, thinned by the guide ratio. The
// tags sit on the exported strands whose index is a guide's, packed with uniform scope.
TEST(AlembicClumpExport, GuideTagsFromClumps) {
    mavotest::TempDir dir;
    auto fur = makeGroom(35, 4);
    setClumpIds(*fur, nullptr, [](std::size_t s) { return int(s % 7); });
    const std::vector<const YMavoStrand*> R =
        YMavoClump::ExtractRepresentativeStrands(*fur, 0.0f, true, nullptr);
    ASSERT_EQ(R.size(), 7u);
    std::set<std::size_t> representatives;
    for (const YMavoStrand* s : R) representatives.insert(s->index());

    struct Case {
        const char* name;
        const float* ratio;
        std::size_t minTags, maxTags;  // count of tags within [minTags, maxTags]
        bool all;                      // every representative tagged
    };
    const float half = 0.5f, one = 1.0f, zero = 0.0f;
    const Case cases[] = {{"no ratios", nullptr, 7, 7, true},
                          {"ratio 1", &one, 7, 7, true},
                          {"ratio 0", &zero, 0, 0, false},
                          {"ratio 0.5", &half, 1, 4, false}};
    const YMavoClump::AlembicClumpStrands clumps;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const YMavoFur* furs[1] = {fur.get()};
        const std::string path = dir.file(std::string(c.name) + ".abc");
        ASSERT_TRUE(MavoAlembicIO::ExportFurNodes(furs, 1, nullptr, nullptr, c.ratio, path.c_str(),
                                                  0x4 | 0x8 | 0x20, nullptr, nullptr, nullptr, &clumps));
        EXPECT_TRUE(mavotest::readsBackConsistently(mavotest::readBackAlembic(path)));
        ICurves curves(openArchive(path).getTop().getChild(0).getChild(0), Abc::kWrapExisting);
        ASSERT_TRUE(curves.valid());
        Abc::ICompoundProperty arb = curves.getSchema().getArbGeomParams();
        EXPECT_EQ(propertyNames(arb),
                  (std::vector<std::string>{"groom_group_id", "groom_id", "groom_root_uv", "groom_guide"}));
        const auto tags = geomValues<ICharGeomParam>(arb, "groom_guide", kUniformScope);
        ASSERT_EQ(tags.size(), 35u);
        std::set<std::size_t> tagged;
        for (std::size_t s = 0; s < tags.size(); ++s) {
            ASSERT_TRUE(tags[s] == 0 || tags[s] == 1) << int(tags[s]);
            if (tags[s]) tagged.insert(s);
        }
        EXPECT_GE(tagged.size(), c.minTags);
        EXPECT_LE(tagged.size(), c.maxTags);
        for (std::size_t s : tagged) EXPECT_EQ(representatives.count(s), 1u) << "strand " << s;
        if (c.all) {
            EXPECT_EQ(tagged, representatives);
        }
        if (c.ratio == &half) {
            // The thinning: the representatives of a 4-means of the representatives.
            std::vector<unsigned int> ids(R.size());
            YMavoClump::ComputeClumpsKMeans(ids.data(), R.data(), R.size(), R.data(), 4, 20, 7, nullptr,
                                            false);
            std::set<std::size_t> expected;
            for (const YMavoStrand* s :
                 YMavoClump::ExtractRepresentativeStrands(R.data(), R.size(), ids.data(), 0.0f, true))
                expected.insert(s->index());
            EXPECT_EQ(tagged, expected);
        }
    }
}

// Tagging a groom without clump ids writes "groom_guide" with no guide; clump tagging and clump
// curves without the clump strands handed in are refused with a message and no archive.
TEST(AlembicClumpExport, TagsWithoutClumpIdsAndWithoutClumpStrands) {
    mavotest::TempDir dir;
    auto fur = makeGroom(4, 3);
    const YMavoFur* furs[1] = {fur.get()};
    const YMavoClump::AlembicClumpStrands clumps;
    groomtest::MessageCapture messages;
    const std::string path = dir.file("noids.abc");
    ASSERT_TRUE(MavoAlembicIO::ExportFurNodes(furs, 1, nullptr, nullptr, nullptr, path.c_str(), 0x8 | 0x20,
                                              nullptr, nullptr, nullptr, &clumps));
    EXPECT_TRUE(mavotest::readsBackConsistently(mavotest::readBackAlembic(path)));
    Abc::IObject curveXf = openArchive(path).getTop().getChild(0).getChild(0).getChild(2);
    ICurves curves(curveXf.getChild(0), Abc::kWrapExisting);
    ASSERT_TRUE(curves.valid());
    EXPECT_EQ(
        geomValues<ICharGeomParam>(curves.getSchema().getArbGeomParams(), "groom_guide", kConstantScope),
        (std::vector<Abc::int8_t>{0}));

    for (std::uint32_t flags : {0x10u, 0x4u | 0x10u, 0x8u | 0x20u}) {
        const std::string refused = dir.file("refused" + std::to_string(flags) + ".abc");
        groomtest::MessageCapture refusal;
        EXPECT_FALSE(MavoAlembicIO::ExportFurNodes(furs, 1, nullptr, nullptr, nullptr, refused.c_str(), flags,
                                                   nullptr, nullptr, nullptr));
        EXPECT_NE(refusal.errors().find("clump curves and clump guide tags are not available here"),
                  std::string::npos)
            << flags;
        EXPECT_FALSE(openArchive(refused).valid()) << flags;
    }
}
