// The braid fibers in an Alembic archive, read back through the layer's reader: the object tree
// and names of the layouts, vertex counts, positions and widths equal to the bundles' curves, the
// parent frame, the groom properties, and the refusals.
#include <gtest/gtest.h>

#include <Alembic/Abc/All.h>
#include <Alembic/AbcCoreOgawa/All.h>
#include <Alembic/AbcGeom/All.h>

#include <memory>
#include <string>
#include <vector>

#include "TrelixAlembicExport.h"
#include "core/BraidSet.h"
#include "core/FiberBundle.h"
#include "core/FibersGenerator.h"
#include "mavotest/TempDir.h"

namespace {

using namespace orvo::trelix;
namespace Abc = Alembic::Abc;
namespace AG = Alembic::AbcGeom;

void Braids(BraidSet& set, int count) {
    for (int b = 0; b < count; ++b) {
        InputBraidData* d = set.editBraidData(b);
        d->curve.cvs = {3.0 * b, 0, 0, 1, 3.0 * b + 1, 8, 1, 1, 3.0 * b - 1, 16, 2, 1, 3.0 * b, 24, 1, 1};
        d->curve.knots = {0, 0, 0, 1, 1, 1};
        d->fiberProperties.NumFibers = 30 + 10 * b;
    }
    set.updateAllEmptyBraidStrands(false, false);
}

/// The curves of every bundle the export computes, per slot.
std::vector<std::vector<FiberBundle::Curve>> Curves(const BraidSet& set, std::vector<std::unique_ptr<FiberBundle>>& keep,
                                                     bool skip) {
    FibersGenerator g;
    set.computeAllBraidFibers(keep, g, 0);
    std::vector<std::vector<FiberBundle::Curve>> out(keep.size());
    for (std::size_t s = 0; s < keep.size(); ++s)
        if (keep[s]) keep[s]->getAllCurves(out[s], 4, skip);
    return out;
}

void ExpectSample(const Abc::IObject& object, const std::vector<FiberBundle::Curve>& curves, std::size_t first,
                  std::size_t count) {
    ASSERT_TRUE(AG::ICurvesSchema::matches(object.getMetaData())) << object.getFullName();
    AG::ICurves c(object, Abc::kWrapExisting);
    AG::ICurvesSchema::Sample s;
    c.getSchema().get(s);
    ASSERT_EQ(s.getNumCurves(), count);
    EXPECT_EQ(s.getType(), AG::kCubic);
    EXPECT_EQ(s.getBasis(), AG::kBezierBasis);
    AG::IFloatGeomParam widths = c.getSchema().getWidthsParam();
    ASSERT_TRUE(widths.valid());
    EXPECT_EQ(widths.getScope(), AG::kVertexScope);
    AG::IFloatGeomParam::Sample ws;
    widths.getExpanded(ws);
    std::size_t at = 0;
    for (std::size_t k = first; k < first + count; ++k) {
        ASSERT_EQ((*s.getCurvesNumVertices())[k - first], static_cast<int>(curves[k].second));
        for (std::size_t i = 0; i < curves[k].second; ++i, ++at) {
            const float* p = curves[k].first.positions[i];
            ASSERT_EQ((*s.getPositions())[at], Abc::V3f(p[0], p[1], p[2]));
            ASSERT_EQ((*ws.getVals())[at], curves[k].first.widths[i]);
        }
    }
    EXPECT_EQ(s.getPositions()->size(), at);
}

TEST(BraidFiberExport, PackedAndPerCurveLayoutsHoldTheBundlesCurves) {
    mavotest::TempDir dir;
    BraidSet set;
    Braids(set, 2);
    set.parentFrame[3][0] = 2.5;
    std::vector<std::unique_ptr<FiberBundle>> keep;
    const auto curves = Curves(set, keep, false);
    ASSERT_GT(curves[0].size(), 3u);

    const std::string packed = dir.file("packed.abc");
    ASSERT_TRUE(alembic::ExportFibers(packed.c_str(), set, alembic::PackedCurves | alembic::ForUnrealEngine));
    {
        Abc::IArchive a(Alembic::AbcCoreOgawa::ReadArchive(), packed, Abc::ErrorHandler::kQuietNoopPolicy);
        ASSERT_TRUE(a.valid());
        EXPECT_FALSE(a.getPtr()->getMetaData().get(Abc::kDateWrittenKey).empty());
        Abc::IObject top = a.getTop();
        ASSERT_EQ(top.getNumChildren(), 1u);
        Abc::IObject t = top.getChild("transform");
        ASSERT_TRUE(AG::IXform::matches(t.getHeader()));
        AG::IXform xf(t, Abc::kWrapExisting);
        EXPECT_EQ(xf.getSchema().getValue().getMatrix()[3][0], 2.5);
        ASSERT_EQ(t.getNumChildren(), 2u);
        std::int32_t next = 0;
        for (int k = 0; k < 2; ++k) {
            Abc::IObject g = t.getChild("braid" + std::to_string(k) + "Shape");
            ASSERT_TRUE(g.valid());
            ExpectSample(g, curves[k], 0, curves[k].size());
            AG::ICurves c(g, Abc::kWrapExisting);
            Abc::ICompoundProperty arb = c.getSchema().getArbGeomParams();
            AG::IInt32GeomParam group(arb, "groom_group_id"), ids(arb, "groom_id");
            AG::IInt32GeomParam::Sample gs, is;
            group.getExpanded(gs);
            ids.getExpanded(is);
            EXPECT_EQ((*gs.getVals())[0], k);
            ASSERT_EQ(is.getVals()->size(), curves[k].size());
            for (std::size_t j = 0; j < curves[k].size(); ++j) EXPECT_EQ((*is.getVals())[j], next++);
        }
        Abc::ICompoundProperty user = xf.getSchema().getUserProperties();
        EXPECT_EQ(Abc::IInt16Property(user, "groom_version_major").getValue(), 1);
        EXPECT_EQ(Abc::IInt16Property(user, "groom_version_minor").getValue(), 4);
        EXPECT_EQ(Abc::IStringProperty(user, "groom_tool").getValue(), "Trelix-1.0.0-beta.1");
    }

    // One curves object per curve under the group's transform, no groom properties.
    const std::string per = dir.file("per.abc");
    ASSERT_TRUE(alembic::ExportFibers(per.c_str(), set, alembic::AsBasisCurves));
    {
        Abc::IArchive a(Alembic::AbcCoreOgawa::ReadArchive(), per, Abc::ErrorHandler::kQuietNoopPolicy);
        Abc::IObject t = a.getTop().getChild("transform");
        for (int k = 0; k < 2; ++k) {
            Abc::IObject g = t.getChild("braid" + std::to_string(k) + "Shape");
            ASSERT_TRUE(AG::IXform::matches(g.getHeader()));
            ASSERT_EQ(g.getNumChildren(), curves[k].size());
            for (std::size_t j = 0; j < curves[k].size(); ++j) {
                Abc::IObject c = g.getChild("curve" + std::to_string(j) + "Shape");
                ExpectSample(c, curves[k], j, 1);
                AG::ICurves cv(c, Abc::kWrapExisting);
                EXPECT_EQ(cv.getSchema().getArbGeomParams().getNumProperties(), 0u);
            }
        }
        AG::IXform xf(t, Abc::kWrapExisting);
        EXPECT_EQ(xf.getSchema().getUserProperties().getNumProperties(), 0u);
    }

    // Flattened: one group "braidShape" with both braids' curves in slot order; unrooted left out.
    std::vector<std::unique_ptr<FiberBundle>> keepRooted;
    const auto rooted = Curves(set, keepRooted, true);
    std::vector<FiberBundle::Curve> both = rooted[0];
    both.insert(both.end(), rooted[1].begin(), rooted[1].end());
    const std::string flat = dir.file("flat.abc");
    ASSERT_TRUE(alembic::ExportFibers(flat.c_str(), set,
                                      alembic::FlattenScene | alembic::PackedCurves | alembic::SkipUnrooted));
    {
        Abc::IArchive a(Alembic::AbcCoreOgawa::ReadArchive(), flat, Abc::ErrorHandler::kQuietNoopPolicy);
        Abc::IObject t = a.getTop().getChild("transform");
        ASSERT_EQ(t.getNumChildren(), 1u);
        ExpectSample(t.getChild("braidShape"), both, 0, both.size());
    }
}

TEST(BraidFiberExport, EmptySetsBadPathsAndUnwritableFiles) {
    mavotest::TempDir dir;
    BraidSet none;
    const std::string empty = dir.file("empty.abc");
    ASSERT_TRUE(alembic::ExportFibers(empty.c_str(), none, alembic::ForUnrealEngine));
    {
        Abc::IArchive a(Alembic::AbcCoreOgawa::ReadArchive(), empty, Abc::ErrorHandler::kQuietNoopPolicy);
        Abc::IObject t = a.getTop().getChild("transform");
        ASSERT_TRUE(t.valid());
        EXPECT_EQ(t.getNumChildren(), 0u);
        AG::IXform xf(t, Abc::kWrapExisting);
        EXPECT_EQ(xf.getSchema().getUserProperties().getNumProperties(), 3u);
    }
    testing::internal::CaptureStderr();
    EXPECT_FALSE(alembic::ExportFibers(nullptr, none, 0));
    EXPECT_FALSE(alembic::ExportFibers("", none, 0));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("ERROR Alembic ExportFibers(): invalid filepath"),
              std::string::npos);
    // A file that cannot be created: false and a message, nothing thrown.
    const std::string missing = dir.file("no/such/folder/f.abc");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(alembic::ExportFibers(missing.c_str(), none, 0));
    EXPECT_NE(testing::internal::GetCapturedStderr().find(missing), std::string::npos);
}

}  // namespace
