// The curves import: round trips through the export, transforms above the curves, widths, the
// callback and the refusals of damaged samples.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "AlembicTestGroom.h"
#include "GroomFileTestSupport.h"
#include "MavoAlembicIO.h"
#include "OgawaSharedArchive.h"
#include "YMavoStrand.h"
#include "YMavoStrandAttributes.h"
#include "mavotest/TempDir.h"

using namespace Alembic::AbcGeom;
namespace Abc = Alembic::Abc;
using alembictest::makeGroom;

namespace {

struct Calls {
    int count = 0;
    float density = -1.0f;
    int vertices = -1;
};

std::function<void(float, int)> recorder(Calls& calls) {
    return [&calls](float density, int vertices) {
        ++calls.count;
        calls.density = density;
        calls.vertices = vertices;
    };
}

// Writes curves objects (each a list of curves) with optional uniform widths, under `parent`.
void writeCurves(Abc::OObject parent, const std::string& name,
                 const std::vector<std::vector<Imath::V3f>>& curves, const std::vector<float>& widths = {},
                 GeometryScope scope = kUniformScope, std::size_t dropPoints = 0) {
    std::vector<Imath::V3f> p;
    std::vector<Abc::int32_t> n;
    for (const auto& c : curves) {
        p.insert(p.end(), c.begin(), c.end());
        n.push_back(Abc::int32_t(c.size()));
    }
    p.resize(p.size() - dropPoints);
    OCurves o(parent, name);
    OCurvesSchema::Sample s{Abc::P3fArraySample(p), Abc::Int32ArraySample(n)};
    if (!widths.empty()) s.setWidths(OFloatGeomParam::Sample(Abc::FloatArraySample(widths), scope));
    o.getSchema().set(s);
}

std::vector<Imath::V3f> straight(float x, float z, std::size_t n) {
    std::vector<Imath::V3f> c;
    for (std::size_t j = 0; j < n; ++j) c.emplace_back(x, 0.1f * float(j), z);
    return c;
}

}  // namespace

// A groom exported in either layout and imported onto the same surface gives back its strands.
TEST(AlembicImport, RoundTripGivesTheSameStrands) {
    mavotest::TempDir dir;
    for (std::uint32_t flags : {0x4u, 0x0u}) {
        SCOPED_TRACE(flags);
        auto source = makeGroom(25, 6);
        source->width(0.01f);
        const YMavoFur* furs[1] = {source.get()};
        const std::string path = dir.file("rt.abc");
        ASSERT_TRUE(MavoAlembicIO::ExportFurNodes(furs, 1, nullptr, nullptr, nullptr, path.c_str(), flags,
                                                  nullptr, nullptr, nullptr));
        auto target = makeGroom(0, 12);
        target->width(0.02f);
        Calls calls;
        auto callback = recorder(calls);
        ASSERT_TRUE(MavoAlembicIO::ImportFurNode(path.c_str(), 0, callback, *target));
        EXPECT_EQ(calls.count, 1);
        EXPECT_EQ(calls.vertices, 6);
        // One packed object: its 25 curves; 25 per-curve objects: 25 as well.
        EXPECT_FLOAT_EQ(calls.density, 25.0f / target->calculateTotalArea());
        EXPECT_FALSE(target->growthIsEnabled());
        ASSERT_EQ(target->numVerticesPerStrand(), 6u);
        ASSERT_EQ(target->numStrands(), 25u);
        for (std::size_t s = 0; s < 25; ++s) {
            for (std::size_t j = 0; j < 6; ++j) {
                const Yvec3<float>& a = source->strand(s)->vertices()[j];
                const Yvec3<float>& b = target->strand(s)->vertices()[j];
                EXPECT_NEAR(a.x, b.x, 1e-5f);
                EXPECT_NEAR(a.y, b.y, 1e-5f);
                EXPECT_NEAR(a.z, b.z, 1e-5f);
            }
            // Width D·k over a base width of 2D: half the source's scale, to the nearest 1/255 step.
            const float k = float(source->attributes().widthScaleAttr()->value(s).value) / 255.0f;
            const float expected = flags & 0x4
                                       ? float(source->attributes().widthScaleAttr()->value(0).value) / 510.0f
                                       : k / 2.0f;
            EXPECT_NEAR(target->attributes().widthScaleAttr()->value(s).value / 255.0f, expected,
                        0.5f / 255.0f + 1e-6f);
            EXPECT_EQ(target->attributes().flagsAttr()->value(s) & 0x1F, 0x1B);
        }
    }
}

// Transforms above a curves object move its points: the nearest transform applies first.
TEST(AlembicImport, TransformsAboveTheCurvesApply) {
    mavotest::TempDir dir;
    const std::string path = dir.file("xf.abc");
    {
        Abc::OArchive archive(Alembic::AbcCoreOgawa::WriteArchive(), path);
        OXform grand(archive.getTop(), "grand");
        XformSample scale;
        scale.addOp(XformOp(kScaleOperation, kScaleHint), Abc::V3d(2, 2, 2));
        grand.getSchema().set(scale);
        OXform parent(grand, "parent");
        XformSample move;
        move.addOp(XformOp(kTranslateOperation, kTranslateHint), Abc::V3d(1, 0, 0));
        parent.getSchema().set(move);
        writeCurves(parent, "moved", {{{0.0f, 0.0f, 0.5f}, {0.0f, 0.25f, 0.5f}}});
        writeCurves(archive.getTop(), "plain", {{{0.25f, 0.0f, 0.25f}, {0.25f, 0.5f, 0.25f}}});
    }
    auto fur = makeGroom(0, 12);
    Calls calls;
    auto callback = recorder(calls);
    ASSERT_TRUE(MavoAlembicIO::ImportFurNode(path.c_str(), 0, callback, *fur));
    EXPECT_EQ(calls.count, 1);
    EXPECT_FLOAT_EQ(calls.density, 2.0f / fur->calculateTotalArea());  // two objects
    ASSERT_EQ(fur->numStrands(), 2u);
    // (0, 0.25, 0.5) + (1, 0, 0), then scaled by 2; the root vertex moves onto the surface.
    const Yvec3<float>& tip = fur->strand(0)->vertices()[1];
    EXPECT_FLOAT_EQ(tip.x, 2.0f);
    EXPECT_FLOAT_EQ(tip.y, 0.5f);
    EXPECT_FLOAT_EQ(tip.z, 1.0f);
    EXPECT_FLOAT_EQ(fur->strand(1)->vertices()[1].y, 0.5f);
    EXPECT_FLOAT_EQ(fur->strand(1)->vertices()[1].x, 0.25f);
}

// Width scales: uniform widths over the base width; other scopes and no widths give 1.
TEST(AlembicImport, WidthScaleComesFromUniformWidthsOnly) {
    mavotest::TempDir dir;
    const std::string path = dir.file("w.abc");
    {
        Abc::OArchive archive(Alembic::AbcCoreOgawa::WriteArchive(), path);
        writeCurves(archive.getTop(), "uniform", {straight(0.5f, 0.5f, 3)}, {0.005f}, kUniformScope);
        writeCurves(archive.getTop(), "constant", {straight(0.5f, 1.5f, 3)}, {0.005f}, kConstantScope);
        writeCurves(archive.getTop(), "vertex", {straight(1.5f, 0.5f, 3)}, {0.005f, 0.005f, 0.005f},
                    kVertexScope);
        writeCurves(archive.getTop(), "none", {straight(1.5f, 1.5f, 3)});
    }
    auto fur = makeGroom(0, 12);
    fur->width(0.01f);
    Calls calls;
    auto callback = recorder(calls);
    ASSERT_TRUE(MavoAlembicIO::ImportFurNode(path.c_str(), 0, callback, *fur));
    ASSERT_EQ(fur->numStrands(), 4u);
    const auto* ws = fur->attributes().widthScaleAttr();
    EXPECT_EQ(ws->value(0).value, YFraction1::fromFloat(0.5f).value);
    for (int s = 1; s < 4; ++s) EXPECT_EQ(ws->value(s).value, 255) << s;
}

// Damaged samples: too few points for the counts skips the object; NaN points go to the origin
// (and are reported); a curve of another length is refused by the fur.
TEST(AlembicImport, DamagedSamplesAreRefusedOrReported) {
    mavotest::TempDir dir;
    const std::string path = dir.file("bad.abc");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    {
        Abc::OArchive archive(Alembic::AbcCoreOgawa::WriteArchive(), path);
        writeCurves(archive.getTop(), "short", {straight(0.5f, 0.5f, 4), straight(1.0f, 1.0f, 4)}, {},
                    kUniformScope, 1);
        writeCurves(archive.getTop(), "good",
                    {straight(0.5f, 0.5f, 4),
                     {{1.5f, 0.0f, 1.5f}, {nan, 1.0f, 1.0f}, {1.5f, 0.2f, 1.5f}, {1.5f, 0.3f, 1.5f}},
                     straight(1.0f, 1.0f, 6)});
    }
    auto fur = makeGroom(0, 12);
    Calls calls;
    auto callback = recorder(calls);
    groomtest::MessageCapture messages;
    ASSERT_TRUE(MavoAlembicIO::ImportFurNode(path.c_str(), 0, callback, *fur));
    EXPECT_NE(
        messages.errors().find("/short: the positions hold fewer points than the curves' vertex counts"),
        std::string::npos)
        << messages.errors();
    EXPECT_NE(messages.warnings().find("1 points with coordinates that are not finite"), std::string::npos)
        << messages.warnings();
    EXPECT_EQ(calls.vertices, 4);  // from "good": "short" is skipped
    EXPECT_EQ(fur->numVerticesPerStrand(), 4u);
    ASSERT_EQ(fur->numStrands(), 2u);  // the 6-point curve is refused
    const Yvec3<float>& nanPoint = fur->strand(1)->vertices()[1];
    EXPECT_EQ(nanPoint.x, 0.0f);
    EXPECT_EQ(nanPoint.y, 0.0f);
    EXPECT_EQ(nanPoint.z, 0.0f);
}

// A file that is not an archive: false, callback not called, fur untouched. An archive without
// curves: true and no callback. A surface without area: density 0, not a division by zero.
TEST(AlembicImport, NoArchiveNoCurvesNoArea) {
    mavotest::TempDir dir;
    mavotest::writeFile(dir.file("text.abc"), "Ogawa is not what this is");
    auto fur = makeGroom(3, 12);
    Calls calls;
    auto callback = recorder(calls);
    EXPECT_FALSE(MavoAlembicIO::ImportFurNode(dir.file("text.abc").c_str(), 0, callback, *fur));
    EXPECT_FALSE(MavoAlembicIO::ImportFurNode(dir.file("absent.abc").c_str(), 0, callback, *fur));
    EXPECT_EQ(calls.count, 0);
    EXPECT_EQ(fur->numStrands(), 3u);

    {
        Abc::OArchive archive(Alembic::AbcCoreOgawa::WriteArchive(), dir.file("nocurves.abc"));
        OXform x(archive.getTop(), "x");
    }
    EXPECT_TRUE(MavoAlembicIO::ImportFurNode(dir.file("nocurves.abc").c_str(), 0, callback, *fur));
    EXPECT_EQ(calls.count, 0);
    EXPECT_TRUE(fur->growthIsEnabled());

    {
        Abc::OArchive archive(Alembic::AbcCoreOgawa::WriteArchive(), dir.file("one.abc"));
        writeCurves(archive.getTop(), "c", {straight(0.5f, 0.5f, 3)});
    }
    YMavoFur bare(nullptr, 12);             // no surface: no area
    std::function<void(float, int)> empty;  // an empty callback is not called
    EXPECT_TRUE(MavoAlembicIO::ImportFurNode(dir.file("one.abc").c_str(), 0, empty, bare));
    Calls bareCalls;
    auto bareCallback = recorder(bareCalls);
    YMavoFur bare2(nullptr, 12);
    groomtest::MessageCapture messages;
    EXPECT_TRUE(MavoAlembicIO::ImportFurNode(dir.file("one.abc").c_str(), 0, bareCallback, bare2));
    EXPECT_NE(messages.warnings().find("the surface has no area"), std::string::npos) << messages.warnings();
    EXPECT_EQ(bareCalls.count, 1);
    EXPECT_EQ(bareCalls.density, 0.0f);
}

// An archive whose objects share their children's groups: 8 levels of two children each, both the
// same object below, name 510 objects in under a kilobyte. Each object read takes one item of a budget
// the size of the file and each group read its children, over two thousand in all: the import refuses
// the file and the groom keeps its strands.
TEST(AlembicImport, SharedGroupsNamingMoreItemsThanTheFileHoldsAreRefused) {
    const std::string bytes = alembictest::sharedObjectsArchive(8);
    ASSERT_LT(bytes.size(), 1000u);
    mavotest::TempDir dir;
    const std::string path = dir.file("shared.abc");
    mavotest::writeFile(path, bytes);
    auto fur = makeGroom(3, 12);
    Calls calls;
    auto callback = recorder(calls);
    EXPECT_FALSE(MavoAlembicIO::ImportFurNode(path.c_str(), 0, callback, *fur));
    EXPECT_EQ(calls.count, 0);
    EXPECT_EQ(fur->numStrands(), 3u);
    // The archive's reader says why.
    try {
        Abc::IArchive archive(Alembic::AbcCoreOgawa::ReadArchive(), path);
        ADD_FAILURE() << "shared groups: not refused";
    } catch (const Alembic::Util::Exception& e) {
        EXPECT_NE(std::string(e.what()).find("the file refers to more items than it can hold"), std::string::npos)
            << e.what();
    }
}

// A groom that already has strands takes the archive's vertex count: its strands are resampled
// and the imported ones added after them.
TEST(AlembicImport, ExistingStrandsTakeTheArchivesVertexCount) {
    mavotest::TempDir dir;
    {
        Abc::OArchive archive(Alembic::AbcCoreOgawa::WriteArchive(), dir.file("three.abc"));
        writeCurves(archive.getTop(), "c", {straight(0.5f, 0.5f, 3)});
    }
    auto fur = makeGroom(2, 4);
    Calls calls;
    auto callback = recorder(calls);
    ASSERT_TRUE(MavoAlembicIO::ImportFurNode(dir.file("three.abc").c_str(), 0, callback, *fur));
    EXPECT_EQ(fur->numVerticesPerStrand(), 3u);
    EXPECT_EQ(fur->numStrands(), 3u);
    EXPECT_FLOAT_EQ(fur->strand(2)->vertices()[2].y, 0.2f);
}
