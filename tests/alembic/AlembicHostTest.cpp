// The Alembic host layer: what an archive written through it reads back as, its error policies
// and its reader's refusals.
#include <Alembic/Abc/All.h>
#include <Alembic/AbcCoreOgawa/All.h>
#include <Alembic/AbcGeom/All.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AlembicTestGroom.h"
#include "mavotest/TempDir.h"

using namespace Alembic::AbcGeom;
namespace Abc = Alembic::Abc;

namespace {

// One archive: top / "xf" (translate 1,0,0 over scale 2) / "curves" with widths, a user property,
// an indexed and a plain geometry parameter.
void writeSample(const std::string& path) {
    Abc::OArchive archive =
        Abc::CreateArchiveWithInfo(Alembic::AbcCoreOgawa::WriteArchive(), path, "writer app", "");
    OXform outer(archive.getTop(), "outer");
    XformSample scale;
    scale.addOp(XformOp(kScaleOperation, kScaleHint), Abc::V3d(2, 2, 2));
    outer.getSchema().set(scale);
    OXform xf(outer, "xf");
    XformSample move;
    move.addOp(XformOp(kTranslateOperation, kTranslateHint), Abc::V3d(1, 0, 0));
    xf.getSchema().set(move);
    OCurves curves(xf, "curves");
    const std::vector<Abc::V3f> p = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {2, 2, 2}};
    const std::vector<Abc::int32_t> n = {2, 3};
    const std::vector<float> w = {0.5f, 0.25f};
    OCurvesSchema::Sample s(Abc::P3fArraySample(p), Abc::Int32ArraySample(n), kCubic, kNonPeriodic,
                            OFloatGeomParam::Sample(Abc::FloatArraySample(w), kUniformScope));
    curves.getSchema().set(s);
    Abc::OCompoundProperty arb = curves.getSchema().getArbGeomParams();
    OInt32GeomParam ids(arb, "ids", false, kUniformScope, 1);
    const std::vector<Abc::int32_t> idv = {7, -3};
    ids.set(OInt32GeomParam::Sample(Abc::Int32ArraySample(idv), kUniformScope));
    OV2fGeomParam uv(arb, "uvIndexed", true, kVertexScope, 1);
    const std::vector<Abc::V2f> uvVals = {{0.5f, 0.5f}, {1, 0}};
    const std::vector<Abc::uint32_t> uvIdx = {1, 0, 0, 1, 1};
    uv.set(OV2fGeomParam::Sample(Abc::V2fArraySample(uvVals), Abc::UInt32ArraySample(uvIdx), kVertexScope));
    Abc::OInt16Property major(outer.getSchema().getUserProperties(), "major");
    major.set(12);
    Abc::OStringProperty tool(outer.getSchema().getUserProperties(), "tool");
    tool.set("a tool");
}

}  // namespace

TEST(AlembicHost, ArchiveReadsBackAsWritten) {
    mavotest::TempDir dir;
    const std::string path = dir.file("a.abc");
    writeSample(path);
    Abc::IArchive archive(Alembic::AbcCoreOgawa::ReadArchive(), path, Abc::ErrorHandler::kQuietNoopPolicy);
    ASSERT_TRUE(archive.valid());
    const Abc::MetaData& md = archive.getPtr()->getMetaData();
    EXPECT_EQ(md.get(Abc::kApplicationNameKey), "writer app");
    EXPECT_FALSE(md.get(Abc::kDateWrittenKey).empty());
    EXPECT_EQ(md.size(), 3u);  // no description, no frames per second
    EXPECT_EQ(md.get("_ai_AlembicVersion"), "Alembic 1.8.5 (Mavo host layer)");
    std::string app, version, date, description;
    Abc::uint32_t api = 0;
    Abc::GetArchiveInfo(archive, app, version, api, date, description);
    EXPECT_EQ(api, 10805u);
    EXPECT_EQ(version, md.get("_ai_AlembicVersion"));

    Abc::IObject top = archive.getTop();
    EXPECT_EQ(top.getFullName(), "/");
    EXPECT_EQ(top.getMetaData().serialize(), md.serialize());  // the top object carries the archive's
    EXPECT_FALSE(top.getParent().valid());
    ASSERT_EQ(top.getNumChildren(), 1u);
    Abc::IObject outer = top.getChild(0);
    ASSERT_TRUE(IXform::matches(outer.getHeader()));
    Abc::IObject curvesObject = outer.getChild("xf").getChild("curves");
    EXPECT_EQ(curvesObject.getFullName(), "/outer/xf/curves");
    EXPECT_TRUE(ICurvesSchema::matches(curvesObject.getMetaData()));
    EXPECT_EQ(curvesObject.getMetaData().get("schema"), "AbcGeom_Curve_v2");

    ICurves curves(curvesObject, Abc::kWrapExisting);
    ASSERT_TRUE(curves.getSchema().valid());
    ICurvesSchema::Sample s;
    curves.getSchema().get(s);
    ASSERT_TRUE(s.valid());
    ASSERT_EQ(s.getPositions()->size(), 5u);
    EXPECT_EQ((*s.getPositions())[4], Abc::V3f(2, 2, 2));
    EXPECT_EQ(s.getNumCurves(), 2u);
    EXPECT_EQ((*s.getCurvesNumVertices())[1], 3);
    EXPECT_EQ(s.getType(), kCubic);
    EXPECT_EQ(s.getBasis(), kBezierBasis);
    IFloatGeomParam widths = curves.getSchema().getWidthsParam();
    ASSERT_TRUE(widths.valid());
    EXPECT_EQ(widths.getScope(), kUniformScope);
    IFloatGeomParam::Sample ws;
    widths.getExpanded(ws);
    ASSERT_EQ(ws.getVals()->size(), 2u);
    EXPECT_EQ((*ws.getVals())[1], 0.25f);

    Abc::ICompoundProperty arb = curves.getSchema().getArbGeomParams();
    ASSERT_EQ(arb.getNumProperties(), 2u);
    EXPECT_EQ(arb.getPropertyHeader(0).getName(), "ids");
    EXPECT_EQ(GetGeometryScope(arb.getPropertyHeader(0).getMetaData()), kUniformScope);
    IInt32GeomParam ids(arb, "ids");
    IInt32GeomParam::Sample is;
    ids.getExpanded(is);
    EXPECT_EQ((*is.getVals())[1], -3);
    IV2fGeomParam uv(arb, "uvIndexed");
    ASSERT_TRUE(uv.valid());
    EXPECT_TRUE(uv.isIndexed());
    IV2fGeomParam::Sample us;
    uv.getExpanded(us);
    ASSERT_EQ(us.getVals()->size(), 5u);
    EXPECT_EQ((*us.getVals())[0], Abc::V2f(1, 0));
    EXPECT_EQ((*us.getVals())[1], Abc::V2f(0.5f, 0.5f));
    EXPECT_EQ(us.getScope(), kVertexScope);

    // The translate of the inner transform applies in the space the outer one scales.
    IXform xf(outer.getChild("xf"), Abc::kWrapExisting);
    IXform out(outer, Abc::kWrapExisting);
    const Abc::M44d m = xf.getSchema().getValue().getMatrix() * out.getSchema().getValue().getMatrix();
    EXPECT_EQ(Abc::V3d(1, 1, 1) * m, Abc::V3d(4, 2, 2));

    Abc::ICompoundProperty user = out.getSchema().getUserProperties();
    EXPECT_EQ(Abc::IInt16Property(user, "major").getValue(), 12);
    EXPECT_EQ(Abc::IStringProperty(user, "tool").getValue(), "a tool");
}

// The writer's errors throw under the default policy; the reader's quiet policy leaves objects
// and properties invalid instead.
TEST(AlembicHost, ErrorPolicies) {
    mavotest::TempDir dir;
    {
        Abc::OArchive archive(Alembic::AbcCoreOgawa::WriteArchive(), dir.file("e.abc"));
        Abc::OObject a(archive.getTop(), "a");
        EXPECT_THROW(Abc::OObject(archive.getTop(), "a"), Alembic::Util::Exception);
        EXPECT_THROW(Abc::OObject(archive.getTop(), "x/y"), Alembic::Util::Exception);
        EXPECT_THROW(Abc::OObject(archive.getTop(), ""), Alembic::Util::Exception);
        OCurves c(a, "c");
        EXPECT_THROW(c.getSchema().set(OCurvesSchema::Sample()), Alembic::Util::Exception);
    }
    EXPECT_THROW(Abc::OArchive(Alembic::AbcCoreOgawa::WriteArchive(), dir.file("missing/e.abc")),
                 Alembic::Util::Exception);
    EXPECT_THROW(Abc::IArchive(Alembic::AbcCoreOgawa::ReadArchive(), dir.file("none.abc")),
                 Alembic::Util::Exception);

    Abc::IArchive quiet(Alembic::AbcCoreOgawa::ReadArchive(), dir.file("e.abc"),
                        Abc::ErrorHandler::kQuietNoopPolicy);
    ASSERT_TRUE(quiet.valid());
    Abc::IObject a = quiet.getTop().getChild("a");
    EXPECT_TRUE(a.valid());
    EXPECT_FALSE(a.getChild("nothing").valid());
    EXPECT_FALSE(a.getChild(5).valid());
    // The curves whose sample was refused keep their properties without a sample.
    ICurves c(a.getChild("c"), Abc::kWrapExisting);
    EXPECT_TRUE(c.getSchema().valid());
    EXPECT_EQ(c.getSchema().getNumSamples(), 0u);
    EXPECT_FALSE(c.getSchema().getValue().valid());
    EXPECT_FALSE(ICurves(a, Abc::kWrapExisting).getSchema().valid());  // not a curves object
}

// Files that are not archives, an empty Ogawa file among them, a good archive with its magic
// changed, and every truncation of a good archive are refused as a whole.
TEST(AlembicHost, ForeignAndDamagedFilesAreRefused) {
    mavotest::TempDir dir;
    writeSample(dir.file("good.abc"));
    const std::string good = mavotest::readFile(dir.file("good.abc"));
    std::vector<std::string> bad = {"", "Ogawa\xff\x00\x01" + std::string(64, '\0'), "not an archive at all",
                                    "ogawa" + good.substr(5)};
    for (std::size_t n = 0; n < good.size(); n += 7) bad.push_back(good.substr(0, n));
    for (const std::string& bytes : bad) {
        mavotest::writeFile(dir.file("bad.abc"), bytes);
        Abc::IArchive a(Alembic::AbcCoreOgawa::ReadArchive(), dir.file("bad.abc"),
                        Abc::ErrorHandler::kQuietNoopPolicy);
        EXPECT_FALSE(a.valid()) << bytes.size();
        EXPECT_THROW(Abc::IArchive(Alembic::AbcCoreOgawa::ReadArchive(), dir.file("bad.abc")),
                     Alembic::Util::Exception);
    }
}

// The frame rate is a double, recorded with six decimals: NTSC's 30000/1001 must not come back as 29.
TEST(AlembicHost, FractionalFrameRateReadsBack) {
    mavotest::TempDir dir;
    const std::string path = dir.file("fps.abc");
    const double ntsc = 30000.0 / 1001.0;
    { Abc::CreateArchiveWithInfo(Alembic::AbcCoreOgawa::WriteArchive(), path, ntsc, "writer app", "notes"); }
    Abc::IArchive archive(Alembic::AbcCoreOgawa::ReadArchive(), path, Abc::ErrorHandler::kQuietNoopPolicy);
    ASSERT_TRUE(archive.valid());
    const alembictest::ArchiveInfo info = alembictest::archiveInfo(archive);
    EXPECT_EQ(info.application, "writer app");
    EXPECT_EQ(info.description, "notes");
    EXPECT_NEAR(info.fps, ntsc, 1e-6);
    EXPECT_EQ(archive.getPtr()->getMetaData().get(Abc::kDCCFPSKey), "29.970030");
}
