// The groom curves export: the archive model (objects, names, metadata, scopes, samples) and the
// values of positions, widths, groom properties and strand attributes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "AlembicTestGroom.h"
#include "GroomFileTestSupport.h"
#include "MavoAlembicIO.h"
#include "YMavoStrand.h"
#include "YMavoStrandAttributes.h"
#include "mavotest/ReadBackCheck.h"
#include "mavotest/TempDir.h"

using namespace Alembic::AbcGeom;
namespace Abc = Alembic::Abc;
using alembictest::geomValues;
using alembictest::makeGroom;
using alembictest::openArchive;
using alembictest::propertyNames;

// Packed layout with the game-engine properties: the object tree, the archive metadata, the
// world-space positions, widths, numbering across grooms and the version properties.
TEST(AlembicExport, PackedLayoutWithGroomProperties) {
    mavotest::TempDir dir;
    auto a = makeGroom(3, 4), b = makeGroom(0, 4), c = makeGroom(2, 4);
    a->width(0.02f);
    a->attributes().widthScaleAttr()->value(1) = YFraction1(128);
    // Points as row vectors: scale 2, then move by (10, 0, 0) (the translation divided by m15).
    Yhmat3<double>& m = a->surfaceMatrix();
    m.m[0] = m.m[5] = m.m[10] = 2.0;
    m.m[12] = 20.0;
    m.m[15] = 2.0;
    const YMavoFur* furs[3] = {a.get(), b.get(), c.get()};
    const char* names[3] = {"groomA", "groomB", nullptr};
    std::uint64_t counts[3] = {9, 9, 9};
    const std::string path = dir.file("packed.abc");
    ASSERT_TRUE(MavoAlembicIO::ExportFurNodes(furs, 3, names, nullptr, nullptr, path.c_str(), 0x1 | 0x4 | 0x8,
                                              nullptr, nullptr, counts));
    EXPECT_TRUE(mavotest::readsBackConsistently(mavotest::readBackAlembic(path),
                                                {"/transform", "/transform/groomA", "/transform/furNode_2"}));
    EXPECT_EQ(counts[0], 3u);
    EXPECT_EQ(counts[1], 0u);  // no strands: skipped
    EXPECT_EQ(counts[2], 2u);

    Abc::IArchive archive = openArchive(path);
    ASSERT_TRUE(archive.valid());
    const Abc::MetaData& md = archive.getPtr()->getMetaData();
    EXPECT_EQ(md.size(), 3u);  // the application, the date and the library that wrote it
    EXPECT_FALSE(md.get("_ai_AlembicVersion").empty());
    EXPECT_FALSE(md.get("_ai_Application").empty());
    EXPECT_FALSE(md.get("_ai_DateWritten").empty());
    Abc::IObject top = archive.getTop();
    ASSERT_EQ(top.getNumChildren(), 1u);
    Abc::IObject transform = top.getChild(0);
    EXPECT_EQ(transform.getName(), "transform");
    ASSERT_TRUE(IXform::matches(transform.getHeader()));
    ASSERT_EQ(transform.getNumChildren(), 2u);
    EXPECT_EQ(transform.getChild(0).getName(), "groomA");
    EXPECT_EQ(transform.getChild(1).getName(), "furNode_2");
    IXform xf(transform, Abc::kWrapExisting);
    EXPECT_EQ(xf.getSchema().getNumSamples(), 0u);  // no transform sample is set

    ICurves curves(transform.getChild(0), Abc::kWrapExisting);
    ASSERT_TRUE(curves.valid());
    ICurvesSchema::Sample s;
    curves.getSchema().get(s);
    EXPECT_EQ(curves.getSchema().getNumSamples(), 1u);
    ASSERT_EQ(s.getNumCurves(), 3u);
    ASSERT_EQ(s.getPositions()->size(), 12u);
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ((*s.getCurvesNumVertices())[k], 4);
        for (std::size_t j = 0; j < 4; ++j) {
            const Yvec3<float>& p = a->strand(k)->vertices()[j];
            const Imath::V3f q = (*s.getPositions())[k * 4 + j];
            EXPECT_EQ(q, Imath::V3f(float(double(p.x) * 2.0 + 10.0), float(double(p.y) * 2.0),
                                    float(double(p.z) * 2.0)));
        }
    }
    EXPECT_EQ(s.getType(), kCubic);
    EXPECT_EQ(s.getWrap(), kNonPeriodic);
    EXPECT_EQ(s.getBasis(), kBezierBasis);
    IFloatGeomParam widths = curves.getSchema().getWidthsParam();
    EXPECT_EQ(widths.getScope(), kUniformScope);
    IFloatGeomParam::Sample ws;
    widths.getExpanded(ws);
    ASSERT_EQ(ws.getVals()->size(), 3u);
    EXPECT_EQ((*ws.getVals())[1], 0.02f * (128.0f * 0.003921569f));
    EXPECT_EQ((*ws.getVals())[0],
              0.02f * (float(a->attributes().widthScaleAttr()->value(0).value) * 0.003921569f));

    Abc::ICompoundProperty arb = curves.getSchema().getArbGeomParams();
    // No external guides and no clump tagging: no "groom_guide".
    EXPECT_EQ(propertyNames(arb), (std::vector<std::string>{"groom_group_id", "groom_id", "groom_root_uv"}));
    EXPECT_EQ(geomValues<IInt32GeomParam>(arb, "groom_group_id", kConstantScope),
              (std::vector<Abc::int32_t>{0}));
    EXPECT_EQ(geomValues<IInt32GeomParam>(arb, "groom_id", kUniformScope),
              (std::vector<Abc::int32_t>{0, 1, 2}));
    const auto uvs = geomValues<IV2fGeomParam>(arb, "groom_root_uv", kUniformScope);
    ASSERT_EQ(uvs.size(), 3u);
    EXPECT_EQ(uvs[2], Imath::V2f(a->strand(2)->rootSubdTextureUV().x, a->strand(2)->rootSubdTextureUV().y));

    ICurves second(transform.getChild(1), Abc::kWrapExisting);
    Abc::ICompoundProperty arb2 = second.getSchema().getArbGeomParams();
    EXPECT_EQ(geomValues<IInt32GeomParam>(arb2, "groom_id", kUniformScope),
              (std::vector<Abc::int32_t>{3, 4}));
    EXPECT_EQ(geomValues<IInt32GeomParam>(arb2, "groom_group_id", kConstantScope),
              (std::vector<Abc::int32_t>{2}));

    Abc::ICompoundProperty user = xf.getSchema().getUserProperties();
    EXPECT_EQ(propertyNames(user),
              (std::vector<std::string>{"groom_version_major", "groom_version_minor", "groom_tool"}));
    EXPECT_EQ(Abc::IInt16Property(user, "groom_version_major").getValue(), 1);
    EXPECT_EQ(Abc::IInt16Property(user, "groom_version_minor").getValue(), 4);
    EXPECT_EQ(Abc::IStringProperty(user, "groom_tool").getValue(), "Mavo-1.0.0-beta.1");
}

// Per-curve layout: a transform per curve holding a one-curve object, tapered widths per vertex,
// constant-scope guide tags and an overridden group id.
TEST(AlembicExport, PerCurveLayoutWithTaperedWidths) {
    mavotest::TempDir dir;
    auto fur = makeGroom(2, 5);
    fur->width(0.5f);
    fur->tipScale(0.2f);
    fur->tipScaleOffset(0.5f);
    fur->attributes().widthScaleAttr()->value(0) = YFraction1(255);
    const YMavoFur* furs[1] = {fur.get()};
    // One external guide far from the surface still goes to the only groom.
    const Yvec3<float> guidePoints[2] = {Yvec3<float>(0.5f, 3.0f, 0.5f), Yvec3<float>(0.5f, 4.0f, 0.5f)};
    const std::uint32_t offsets[2] = {0, 2};
    MavoAlembicIO::ExtraGuides guides;
    guides.points = guidePoints;
    guides.offsets = offsets;
    guides.count = 1;
    std::uint64_t count = 0;
    const std::uint32_t flags = 0x1 | 0x2 | 0x8 | 0x40 | (7u << 16);
    const std::string path = dir.file("percurve.abc");
    ASSERT_TRUE(MavoAlembicIO::ExportFurNodes(furs, 1, nullptr, nullptr, nullptr, path.c_str(), flags,
                                              nullptr, &guides, &count));
    EXPECT_TRUE(mavotest::readsBackConsistently(mavotest::readBackAlembic(path)));
    EXPECT_EQ(count, 3u);
    Abc::IArchive archive = openArchive(path);
    Abc::IObject groom = archive.getTop().getChild("transform").getChild("furNode_0");
    ASSERT_TRUE(IXform::matches(groom.getHeader()));
    ASSERT_EQ(groom.getNumChildren(), 3u);
    const float profile[5] = {1.0f, 1.0f, 1.0f, 0.6f, 0.2f};
    for (std::size_t c = 0; c < 3; ++c) {
        Abc::IObject curveXf = groom.getChild(c);
        EXPECT_EQ(curveXf.getName(), "curve_" + std::to_string(c));
        ASSERT_EQ(curveXf.getNumChildren(), 1u);
        EXPECT_EQ(curveXf.getChild(0).getName(), "curve_Shape" + std::to_string(c));
        ICurves curves(curveXf.getChild(0), Abc::kWrapExisting);
        ICurvesSchema::Sample s;
        curves.getSchema().get(s);
        ASSERT_EQ(s.getNumCurves(), 1u);
        EXPECT_EQ(s.getPositions()->size(), 5u);
        IFloatGeomParam::Sample ws;
        curves.getSchema().getWidthsParam().getExpanded(ws);
        EXPECT_EQ(curves.getSchema().getWidthsParam().getScope(), kVertexScope);
        ASSERT_EQ(ws.getVals()->size(), 5u);
        const float w =
            c == 0   ? 0.5f * (255.0f * 0.003921569f)
            : c == 1 ? 0.5f * (float(fur->attributes().widthScaleAttr()->value(1).value) * 0.003921569f)
                     : 0.5f;
        for (int j = 0; j < 5; ++j) EXPECT_NEAR((*ws.getVals())[j], w * profile[j], 1e-6f) << c << " " << j;
        Abc::ICompoundProperty arb = curves.getSchema().getArbGeomParams();
        EXPECT_EQ(propertyNames(arb),
                  (std::vector<std::string>{"groom_group_id", "groom_id", "groom_root_uv", "groom_guide"}));
        EXPECT_EQ(geomValues<IInt32GeomParam>(arb, "groom_group_id", kConstantScope),
                  (std::vector<Abc::int32_t>{7}));
        EXPECT_EQ(geomValues<IInt32GeomParam>(arb, "groom_id", kUniformScope),
                  (std::vector<Abc::int32_t>{int(c)}));
        EXPECT_EQ(geomValues<ICharGeomParam>(arb, "groom_guide", kConstantScope),
                  (std::vector<Abc::int8_t>{Abc::int8_t(c == 2 ? 1 : 0)}));
    }
    // The guide's points are resampled in world space: 2 points to 5 vertices.
    ICurves guide(groom.getChild(2).getChild(0), Abc::kWrapExisting);
    ICurvesSchema::Sample gs;
    guide.getSchema().get(gs);
    EXPECT_EQ((*gs.getPositions())[2], Imath::V3f(0.5f, 3.5f, 0.5f));
}

// The export ratio and the enabled-strands flag choose the strands; no numbers go to a skipped groom.
TEST(AlembicExport, RatiosAndDisabledStrands) {
    mavotest::TempDir dir;
    auto fur = makeGroom(10, 3);
    fur->attributes().flagsAttr()->value(3) &= static_cast<unsigned char>(~0x2u);  // mask disabled
    const YMavoFur* furs[1] = {fur.get()};
    struct Case {
        float ratio;
        std::uint32_t flags;
        std::uint64_t expected;
    };
    const Case cases[] = {{0.5f, 0x1 | 0x4, 4}, {0.5f, 0x4, 5}, {2.0f, 0x4, 10}, {0.0f, 0x4, 0},
                          {-1.0f, 0x4, 0},      {NAN, 0x4, 0},  {0.5f, 0x1, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ratio);
        std::uint64_t count = 99;
        const std::string path = dir.file("ratio.abc");
        ASSERT_TRUE(MavoAlembicIO::ExportFurNodes(furs, 1, nullptr, &c.ratio, nullptr, path.c_str(), c.flags,
                                                  nullptr, nullptr, &count));
        EXPECT_TRUE(mavotest::readsBackConsistently(mavotest::readBackAlembic(path)));
        EXPECT_EQ(count, c.expected);
        Abc::IArchive archive = openArchive(path);
        Abc::IObject transform = archive.getTop().getChild("transform");
        EXPECT_EQ(transform.getNumChildren(), c.expected ? 1u : 0u);
        if (!c.expected) continue;
        Abc::IObject g = transform.getChild(0);
        if (c.flags & 0x4) {
            ICurves curves(g, Abc::kWrapExisting);
            EXPECT_EQ(curves.getSchema().getValue().getNumCurves(), c.expected);
        } else {
            EXPECT_EQ(g.getNumChildren(), c.expected);
        }
    }
}

// No grooms at all: the archive holds "transform" and, with the game-engine flag, its properties.
TEST(AlembicExport, NoGroomsLeaveOnlyTheTransform) {
    mavotest::TempDir dir;
    for (std::uint32_t flags : {0x0u, 0x8u}) {
        const std::string path = dir.file("empty.abc");
        ASSERT_TRUE(MavoAlembicIO::ExportFurNodes(nullptr, 0, nullptr, nullptr, nullptr, path.c_str(), flags,
                                                  nullptr, nullptr, nullptr));
        EXPECT_TRUE(mavotest::readsBackConsistently(mavotest::readBackAlembic(path)));
        Abc::IArchive archive = openArchive(path);
        Abc::IObject transform = archive.getTop().getChild("transform");
        ASSERT_TRUE(transform.valid());
        EXPECT_EQ(transform.getNumChildren(), 0u);
        IXform xf(transform, Abc::kWrapExisting);
        EXPECT_EQ(propertyNames(xf.getSchema().getUserProperties()).size(), flags ? 3u : 0u);
    }
}

// Failures are reported with false and leave no archive; nothing is thrown to the caller.
TEST(AlembicExport, FailuresAreReportedNotThrown) {
    mavotest::TempDir dir;
    auto fur = makeGroom(2, 3);
    const YMavoFur* furs[2] = {fur.get(), fur.get()};
    const char* names[2] = {"same", "same"};  // the second object name is refused by the library
    std::uint64_t counts[2] = {5, 5};
    const std::string path = dir.file("dup.abc");
    groomtest::MessageCapture messages;
    bool ok = true;
    EXPECT_NO_THROW(ok = MavoAlembicIO::ExportFurNodes(furs, 2, names, nullptr, nullptr, path.c_str(), 0x4,
                                                       nullptr, nullptr, counts));
    EXPECT_FALSE(ok);
    EXPECT_NE(messages.errors().find("MavoAlembicIO::ExportFurNodes() - " + path +
                                     ": Already have an Object named: same"),
              std::string::npos)
        << messages.errors();
    EXPECT_FALSE(openArchive(path).valid());
    EXPECT_EQ(counts[0], 0u);
    EXPECT_NO_THROW(ok = MavoAlembicIO::ExportFurNodes(furs, 1, nullptr, nullptr, nullptr,
                                                       dir.file("no/folder.abc").c_str(), 0x4, nullptr,
                                                       nullptr, nullptr));
    EXPECT_FALSE(ok);
    // Clump curves need the clump library.
    EXPECT_FALSE(MavoAlembicIO::ExportFurNodes(furs, 1, nullptr, nullptr, nullptr, dir.file("c.abc").c_str(),
                                               0x10, nullptr, nullptr, nullptr));
}
