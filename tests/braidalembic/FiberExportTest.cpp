// The braid fibers in an Alembic archive, read back through the layer's reader: the object tree
// and names of the layouts, vertex counts, positions and widths equal to the bundles' curves, the
// parent frame, the groom properties, and the refusals.
#include <Alembic/Abc/All.h>
#include <Alembic/AbcCoreOgawa/All.h>
#include <Alembic/AbcGeom/All.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TrelixAlembicExport.h"
#include "core/BraidSet.h"
#include "core/FiberBundle.h"
#include "core/FibersGenerator.h"
#include "mavotest/ReadBackCheck.h"
#include "mavotest/TempDir.h"

namespace {

using namespace orvo::trelix;
namespace Abc = Alembic::Abc;
namespace AG = Alembic::AbcGeom;

// Fills slots 0 to count - 1 with one cubic curve each, three units apart along x. The fiber
// counts differ by slot (30 for braid 0, 40 for braid 1), which helps tell the braids apart in the
// comparisons.
void Braids(BraidSet& set, int count) {
    for (int b = 0; b < count; ++b) {
        InputBraidData* d = set.editBraidData(b);
        // Four control points of x, y, z and weight. For b = 1 they are (3, 0, 0), (4, 8, 1), (2,
        // 16, 2) and (3, 24, 1), each with weight 1.
        d->curve.cvs = {3.0 * b, 0, 0, 1, 3.0 * b + 1, 8, 1, 1, 3.0 * b - 1, 16, 2, 1, 3.0 * b, 24, 1, 1};
        // Four control points take six knots here (count + 2), which makes a single clamped cubic
        // span from 0 to 1.
        d->curve.knots = {0, 0, 0, 1, 1, 1};
        d->fiberProperties.NumFibers = 30 + 10 * b;
    }
    // The strands are filled in here because Curves() takes the set as const and goes straight to
    // computing fibers.
    set.updateAllEmptyBraidStrands(false, false);
}

/// The curves of every bundle the export computes, per slot.
std::vector<std::vector<FiberBundle::Curve>> Curves(const BraidSet& set, std::vector<std::unique_ptr<FiberBundle>>& keep,
                                                     bool skip) {
    // The bundles are left in the caller's `keep`, so they outlive the curves gathered from them.
    // A caller must hold on to `keep` for as long as it reads the result.
    FibersGenerator g;
    set.computeAllBraidFibers(keep, g, 0);
    // One entry per slot, even for a slot without a bundle, which keeps an empty list. The index
    // into the result therefore stays the braid's slot number.
    std::vector<std::vector<FiberBundle::Curve>> out(keep.size());
    for (std::size_t s = 0; s < keep.size(); ++s)
        if (keep[s]) keep[s]->getAllCurves(out[s], 4, skip);
    return out;
}

// Compares the first sample of a curves object with curves[first] to curves[first + count - 1].
// The packed layouts pass a whole list and the per-curve layout passes a window of one. A failed
// ASSERT returns from this helper alone, so the calling test goes on.
void ExpectSample(const Abc::IObject& object, const std::vector<FiberBundle::Curve>& curves, std::size_t first,
                  std::size_t count) {
    ASSERT_TRUE(AG::ICurvesSchema::matches(object.getMetaData())) << object.getFullName();
    // kWrapExisting makes the reader use `object` itself; without it the constructor would look
    // for a child.
    AG::ICurves c(object, Abc::kWrapExisting);
    AG::ICurvesSchema::Sample s;
    c.getSchema().get(s);
    ASSERT_EQ(s.getNumCurves(), count);
    EXPECT_EQ(s.getType(), AG::kCubic);
    EXPECT_EQ(s.getBasis(), AG::kBezierBasis);
    AG::IFloatGeomParam widths = c.getSchema().getWidthsParam();
    ASSERT_TRUE(widths.valid());
    // Vertex scope means one width per point, which lets the single index `at` below walk
    // positions and widths together.
    EXPECT_EQ(widths.getScope(), AG::kVertexScope);
    AG::IFloatGeomParam::Sample ws;
    widths.getExpanded(ws);
    // Runs over the object's packed points across curve borders, while i restarts for every curve.
    // With curves of 5 and 7 vertices, the second curve's first point is at = 5. k indexes the
    // expected list and k - first the object's own counts.
    std::size_t at = 0;
    for (std::size_t k = first; k < first + count; ++k) {
        ASSERT_EQ((*s.getCurvesNumVertices())[k - first], static_cast<int>(curves[k].second));
        for (std::size_t i = 0; i < curves[k].second; ++i, ++at) {
            const float* p = curves[k].first.positions[i];
            // Exact equality is meant: the export has to store the bundle's floats unchanged, with
            // no transform or rounding applied to the points.
            ASSERT_EQ((*s.getPositions())[at], Abc::V3f(p[0], p[1], p[2]));
            ASSERT_EQ((*ws.getVals())[at], curves[k].first.widths[i]);
        }
    }
    // The loop has proved that the expected points are there; this proves that no further points
    // follow the last curve.
    EXPECT_EQ(s.getPositions()->size(), at);
}

// Exports one set three times with different flags and compares every file with curves computed
// directly from that same set.
TEST(BraidFiberExport, PackedAndPerCurveLayoutsHoldTheBundlesCurves) {
    mavotest::TempDir dir;
    BraidSet set;
    Braids(set, 2);
    // Row 3 of the matrix holds the translation. 2.5 is exact in binary, so the value read back
    // from the file's transform can be compared with ==.
    set.parentFrame[3][0] = 2.5;
    std::vector<std::unique_ptr<FiberBundle>> keep;
    const auto curves = Curves(set, keep, false);
    // Guards against an empty comparison: with no curves, the loops below would pass without
    // checking anything.
    ASSERT_GT(curves[0].size(), 3u);

    const std::string packed = dir.file("packed.abc");
    ASSERT_TRUE(alembic::ExportFibers(packed.c_str(), set, alembic::PackedCurves | alembic::ForUnrealEngine));
    EXPECT_TRUE(mavotest::readsBackConsistently(mavotest::readBackAlembic(packed),
                                                {"/transform/braid0Shape", "/transform/braid1Shape"}));
    {
        // Under this policy Alembic does not throw on errors, so an archive that failed to open
        // has to be noticed through valid().
        Abc::IArchive a(Alembic::AbcCoreOgawa::ReadArchive(), packed, Abc::ErrorHandler::kQuietNoopPolicy);
        ASSERT_TRUE(a.valid());
        // The date changes with every run, so the test asks just that one was written.
        EXPECT_FALSE(a.getPtr()->getMetaData().get(Abc::kDateWrittenKey).empty());
        Abc::IObject top = a.getTop();
        ASSERT_EQ(top.getNumChildren(), 1u);
        Abc::IObject t = top.getChild("transform");
        ASSERT_TRUE(AG::IXform::matches(t.getHeader()));
        AG::IXform xf(t, Abc::kWrapExisting);
        EXPECT_EQ(xf.getSchema().getValue().getMatrix()[3][0], 2.5);
        ASSERT_EQ(t.getNumChildren(), 2u);
        // Not reset between braids: the ids are unique over the whole groom. If braid 0 has N
        // curves, its ids are 0 to N - 1 and braid 1 starts at N. The group id, by contrast, is
        // the braid's slot.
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
        // The groom's version and tool name are stored as user properties of the parent transform,
        // not on the curves objects.
        Abc::ICompoundProperty user = xf.getSchema().getUserProperties();
        EXPECT_EQ(Abc::IInt16Property(user, "groom_version_major").getValue(), 1);
        EXPECT_EQ(Abc::IInt16Property(user, "groom_version_minor").getValue(), 4);
        EXPECT_EQ(Abc::IStringProperty(user, "groom_tool").getValue(), "Trelix-1.0.0-beta.1");
    }

    // One curves object per curve under the group's transform, no groom properties.
    const std::string per = dir.file("per.abc");
    ASSERT_TRUE(alembic::ExportFibers(per.c_str(), set, alembic::AsBasisCurves));
    // The list names objects that must be present and need not be complete: the first curve of
    // each braid stands for the rest, whose number is checked below.
    EXPECT_TRUE(mavotest::readsBackConsistently(
        mavotest::readBackAlembic(per),
        {"/transform/braid0Shape/curve0Shape", "/transform/braid1Shape/curve0Shape"}));
    {
        Abc::IArchive a(Alembic::AbcCoreOgawa::ReadArchive(), per, Abc::ErrorHandler::kQuietNoopPolicy);
        Abc::IObject t = a.getTop().getChild("transform");
        for (int k = 0; k < 2; ++k) {
            Abc::IObject g = t.getChild("braid" + std::to_string(k) + "Shape");
            ASSERT_TRUE(AG::IXform::matches(g.getHeader()));
            ASSERT_EQ(g.getNumChildren(), curves[k].size());
            for (std::size_t j = 0; j < curves[k].size(); ++j) {
                Abc::IObject c = g.getChild("curve" + std::to_string(j) + "Shape");
                // A window of one: object j must hold curve j of the braid and nothing else.
                ExpectSample(c, curves[k], j, 1);
                AG::ICurves cv(c, Abc::kWrapExisting);
                // Without ForUnrealEngine the curves carry no ids or group either, so the count is
                // zero rather than merely lacking the groom names.
                EXPECT_EQ(cv.getSchema().getArbGeomParams().getNumProperties(), 0u);
            }
        }
        AG::IXform xf(t, Abc::kWrapExisting);
        EXPECT_EQ(xf.getSchema().getUserProperties().getNumProperties(), 0u);
    }

    // Flattened: one group "braidShape" with both braids' curves in slot order; unrooted left out.
    std::vector<std::unique_ptr<FiberBundle>> keepRooted;
    // Computed afresh with unrooted curves skipped, to match the SkipUnrooted flag, and held in
    // its own `keepRooted` so that the bundles behind `curves` stay untouched.
    const auto rooted = Curves(set, keepRooted, true);
    // Slot order is part of what is checked: the merged object holds braid 0's curves first and
    // braid 1's directly after them.
    std::vector<FiberBundle::Curve> both = rooted[0];
    both.insert(both.end(), rooted[1].begin(), rooted[1].end());
    const std::string flat = dir.file("flat.abc");
    ASSERT_TRUE(alembic::ExportFibers(flat.c_str(), set,
                                      alembic::FlattenScene | alembic::PackedCurves | alembic::SkipUnrooted));
    EXPECT_TRUE(mavotest::readsBackConsistently(mavotest::readBackAlembic(flat), {"/transform/braidShape"}));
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
    // A set without braids is not an error: the export succeeds and writes the transform with no
    // children.
    ASSERT_TRUE(alembic::ExportFibers(empty.c_str(), none, alembic::ForUnrealEngine));
    {
        Abc::IArchive a(Alembic::AbcCoreOgawa::ReadArchive(), empty, Abc::ErrorHandler::kQuietNoopPolicy);
        Abc::IObject t = a.getTop().getChild("transform");
        ASSERT_TRUE(t.valid());
        EXPECT_EQ(t.getNumChildren(), 0u);
        AG::IXform xf(t, Abc::kWrapExisting);
        // The three are the major version, the minor version and the tool name, present even when
        // there are no curves to describe.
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
    // The message has to contain the full path, so that a user can see which file failed.
    EXPECT_NE(testing::internal::GetCapturedStderr().find(missing), std::string::npos);
}

// The read-back check itself: curves whose counts do not fit their points, a negative count, a
// point that is not finite, widths that do not fit their scope, an object reported but not written
// and a file that is no archive are each a fault naming the object and the sample; a sound archive
// of two samples, its topology changing between them, is none.
TEST(ReadBackCheck, EachInconsistencyOfAWrittenArchiveIsAFault) {
    mavotest::TempDir dir;
    // Writes curves "c" with one sample per entry of `points`. `widths` of 0 gives every point a
    // width; another number is used as the width count as it stands, which is how a mismatch is
    // produced.
    const auto write = [&](const char* name, const std::vector<std::vector<Imath::V3f>>& points,
                           const std::vector<std::vector<Abc::int32_t>>& counts, std::size_t widths) {
        const std::string path = dir.file(name);
        {
            // The inner block matters: an Ogawa archive is completed when its writer is destroyed,
            // and the path is handed out for reading right after.
            Abc::OArchive archive(Alembic::AbcCoreOgawa::WriteArchive(), path);
            AG::OCurves curves(archive.getTop(), "c");
            for (std::size_t s = 0; s < points.size(); ++s) {
                const std::vector<float> w(widths == 0 ? points[s].size() : widths, 0.1f);
                const Abc::FloatArraySample wv(w);
                const Abc::P3fArraySample pv(points[s]);
                const Abc::Int32ArraySample cv(counts[s]);
                AG::OFloatGeomParam::Sample ws(wv, AG::kVertexScope);
                AG::OCurvesSchema::Sample sample(pv, cv, AG::kCubic, AG::kNonPeriodic, ws);
                curves.getSchema().set(sample);
            }
        }
        return path;
    };
    const std::vector<Imath::V3f> four(4, Imath::V3f(0, 1, 2)), eight(8, Imath::V3f(1, 2, 3));
    std::vector<Imath::V3f> nan = four;
    // One bad component is enough: point 2 keeps a finite x and z and has y alone as NaN.
    nan[2].y = std::nanf("");
    const std::string sound = write("sound.abc", {four, eight}, {{4}, {4, 4}}, 0);
    const mavotest::ReadBack read = mavotest::readBackAlembic(sound);
    EXPECT_TRUE(mavotest::readsBackConsistently(read, {"/c"}));
    EXPECT_EQ(read.samples, 2u);
    // Each entry breaks one rule. The counts {8, -4} sum to 4, which agrees with the four points
    // held, so that case depends on the check for negative counts and not on the sum. "none.abc"
    // is a path at which nothing is ever written.
    const struct {
        std::string path;
        std::string fault;
    } cases[] = {
        {write("counts.abc", {four, eight}, {{4}, {4, 5}}, 0),
         "/c at sample 1: the vertex counts sum to 9 but 8 points are held"},
        {write("negative.abc", {four}, {{8, -4}}, 0), "/c at sample 0: curve 1 counts -4 points"},
        {write("widths.abc", {eight}, {{4, 4}}, 3), "/c at sample 0: 3 widths where their scope asks for 8"},
        {dir.file("none.abc"), "does not"},
    };
    {
        // Kept apart from the table because it pins the whole fault list: exactly one fault with
        // exactly this text, where the table looks for a part of the message.
        const std::string path = write("nan.abc", {nan}, {{4}}, 0);
        const mavotest::ReadBack r = mavotest::readBackAlembic(path);
        EXPECT_FALSE(mavotest::readsBackConsistently(r));
        ASSERT_EQ(r.faults.size(), 1u);
        EXPECT_EQ(r.faults[0], "/c at sample 0: point 2 is not finite");
    }
    // The file exists but is not Alembic data, unlike "none.abc", which is missing altogether.
    mavotest::writeFile(dir.file("text.abc"), "not an archive");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const ::testing::AssertionResult result =
            mavotest::readsBackConsistently(mavotest::readBackAlembic(c.path));
        EXPECT_FALSE(result);
        EXPECT_NE(std::string(result.message()).find(c.fault), std::string::npos) << result.message();
    }
    EXPECT_FALSE(mavotest::readsBackConsistently(mavotest::readBackAlembic(dir.file("text.abc"))));
    // Reuses the sound archive's result: the same read that passed with "/c" must fail once "/d"
    // is expected as well.
    const ::testing::AssertionResult missing = mavotest::readsBackConsistently(read, {"/c", "/d"});
    EXPECT_FALSE(missing);
    EXPECT_NE(std::string(missing.message()).find("/d: reported by the export, not in the file"),
              std::string::npos);
}

// Every object kind the exports write is read back: a transform whose matrix is not finite at a
// sample, and a curves object's geometry parameters (groom ids, root texture coordinates, strand
// attributes) whose values do not fit their scope at a sample, are not finite, or, indexed, name a
// value past theirs, are each one fault naming the object, the sample and the parameter. A parameter
// of a type the check does not read and an object of another schema (a polygon mesh) are faults
// rather than passed over. A sound archive, its transform and parameters animated over two samples
// and its topology changing between them, is none.
TEST(ReadBackCheck, EachInconsistencyOfAnArchivesTransformsAndGeometryParametersIsAFault) {
    mavotest::TempDir dir;
    const std::vector<Imath::V3f> four(4, Imath::V3f(0, 1, 2)), eight(8, Imath::V3f(1, 2, 3));
    const std::vector<Abc::int32_t> one{4}, two{4, 4};
    Abc::M44d moved;
    moved.setTranslation(Imath::V3d(1, 2, 3));
    Abc::M44d nan = moved;
    // Row 3, column 1 is the y translation; the rest of the matrix stays finite.
    nan[3][1] = std::nan("");
    // A transform "x" of the given samples over curves "c" of four points in one curve, then eight in
    // two; `params` adds the curves' parameters.
    const auto write = [&](const char* name, const std::vector<Abc::M44d>& matrices,
                           const std::function<void(Abc::OCompoundProperty, Abc::OObject)>& params) {
        // No inner block is needed here: the archive and its objects are locals of the lambda, so
        // they are closed by the time the caller has the path.
        const std::string path = dir.file(name);
        Abc::OArchive archive(Alembic::AbcCoreOgawa::WriteArchive(), path);
        AG::OXform x(archive.getTop(), "x");
        // The number of matrices sets the number of transform samples. Most cases pass one, while
        // the curves below always get two, so the two objects need not have equal sample counts.
        for (const Abc::M44d& m : matrices) {
            AG::XformSample s;
            s.setMatrix(m);
            x.getSchema().set(s);
        }
        AG::OCurves curves(x, "c");
        for (int s = 0; s < 2; ++s) {
            const std::vector<Imath::V3f>& points = s == 0 ? four : eight;
            const Abc::P3fArraySample pv(points);
            const Abc::Int32ArraySample cv(s == 0 ? one : two);
            curves.getSchema().set(AG::OCurvesSchema::Sample(pv, cv));
        }
        // Hands over both the curves' parameter compound and the transform "x"; the latter lets a
        // case add a further child object. An empty function adds nothing.
        if (params) params(curves.getSchema().getArbGeomParams(), x);
        return path;
    };
    // A parameter of `scope` whose sample k holds samples[k].
    const auto param = [](auto tag, Abc::OCompoundProperty arb, const char* name, AG::GeometryScope scope,
                          const auto& samples) {
        using P = decltype(tag);
        // `tag` serves just to carry the parameter type. The `false` makes the parameter
        // unindexed, so its number of values is what has to fit the scope.
        P p(arb, name, false, scope, 1);
        for (const auto& values : samples)
            p.set(typename P::Sample(typename P::prop_type::sample_type(values), scope));
    };
    using Ids = std::vector<std::vector<Abc::int32_t>>;
    using Uvs = std::vector<std::vector<Imath::V2f>>;
    const Imath::V2f uv(0.25f, 0.5f);

    const std::string sound = write("sound.abc", {Abc::M44d(), moved}, [&](Abc::OCompoundProperty arb, Abc::OObject) {
        // Written once although the curves have two samples: Alembic holds the last sample, and a
        // constant scope asks for one value whatever the topology, so this stays consistent.
        param(AG::OInt32GeomParam(), arb, "groom_group_id", AG::kConstantScope, Ids{{1}});
        // Uniform scope asks for one value per curve: one for the first sample's single curve, two
        // for the second sample's pair.
        param(AG::OInt32GeomParam(), arb, "groom_id", AG::kUniformScope, Ids{{0}, {0, 1}});
        param(AG::OV2fGeomParam(), arb, "groom_root_uv", AG::kUniformScope, Uvs{{uv}, {uv, uv}});
        param(AG::OV3fGeomParam(), arb, "dir", AG::kVertexScope,
              std::vector<std::vector<Imath::V3f>>{four, eight});
        // An indexed parameter: one stored value, 0.5, shared by 4 and then 8 indices of 0. The
        // number of indices has to fit the vertex scope, so a single value is no fault here.
        AG::OFloatGeomParam tone(arb, "tone", true, AG::kVertexScope, 1);
        const std::vector<float> vals{0.5f};
        for (std::size_t n : {4u, 8u}) {
            const std::vector<Abc::uint32_t> indices(n, 0);
            tone.set(AG::OFloatGeomParam::Sample(Abc::FloatArraySample(vals), Abc::UInt32ArraySample(indices),
                                                 AG::kVertexScope));
        }
    });
    const mavotest::ReadBack read = mavotest::readBackAlembic(sound);
    EXPECT_TRUE(mavotest::readsBackConsistently(read, {"/x", "/x/c"}));
    EXPECT_EQ(read.samples, 4u) << "two of the transform, two of the curves";

    const struct {
        std::string path;
        std::vector<std::string> faults;
    } cases[] = {
        {write("matrix.abc", {Abc::M44d(), nan}, nullptr), {"/x at sample 1: the matrix is not finite"}},
        {write("written-once.abc", {moved},
               [&](Abc::OCompoundProperty arb, Abc::OObject) {
                   // The single value fits sample 0 with its one curve. Held over to sample 1,
                   // which has two curves, it is one short, so the fault names sample 1.
                   param(AG::OInt32GeomParam(), arb, "groom_id", AG::kUniformScope, Ids{{0}});
               }),
         {"/x/c at sample 1: 1 groom_id values where their scope asks for 2"}},
        {write("uniform.abc", {moved},
               [&](Abc::OCompoundProperty arb, Abc::OObject) {
                   param(AG::OInt32GeomParam(), arb, "groom_id", AG::kUniformScope, Ids{{0}, {0, 1, 2}});
               }),
         {"/x/c at sample 1: 3 groom_id values where their scope asks for 2"}},
        {write("constant.abc", {moved},
               [&](Abc::OCompoundProperty arb, Abc::OObject) {
                   param(AG::OInt32GeomParam(), arb, "groom_group_id", AG::kConstantScope, Ids{{1, 2}});
               }),
         // Written once, it is held at the second sample too.
         {"/x/c at sample 0: 2 groom_group_id values where their scope asks for 1",
          "/x/c at sample 1: 2 groom_group_id values where their scope asks for 1"}},
        {write("vertex.abc", {moved},
               [&](Abc::OCompoundProperty arb, Abc::OObject) {
                   // Drops the last vector of the second sample, leaving 7 for 8 points; the first
                   // sample stays whole.
                   param(AG::OV3fGeomParam(), arb, "dir", AG::kVertexScope,
                         std::vector<std::vector<Imath::V3f>>{four, {eight.begin(), eight.end() - 1}});
               }),
         {"/x/c at sample 1: 7 dir values where their scope asks for 8"}},
        {write("uv.abc", {moved},
               [&](Abc::OCompoundProperty arb, Abc::OObject) {
                   // The second sample has the right count, two for two curves, so the NaN is the
                   // one thing left to report.
                   param(AG::OV2fGeomParam(), arb, "groom_root_uv", AG::kUniformScope,
                         Uvs{{uv}, {uv, Imath::V2f(0.5f, std::nanf(""))}});
               }),
         {"/x/c at sample 1: groom_root_uv value 1 is not finite"}},
        {write("double.abc", {moved},
               [&](Abc::OCompoundProperty arb, Abc::OObject) {
                   // Infinity counts as not finite just as NaN does, and the case also shows that
                   // double parameters are read.
                   param(AG::ODoubleGeomParam(), arb, "weight", AG::kUniformScope,
                         std::vector<std::vector<double>>{{HUGE_VAL}, {1, 2}});
               }),
         {"/x/c at sample 0: weight value 0 is not finite"}},
        {write("index.abc", {moved},
               [&](Abc::OCompoundProperty arb, Abc::OObject) {
                   AG::OFloatGeomParam tone(arb, "tone", true, AG::kUniformScope, 1);
                   const std::vector<float> vals{0.5f};
                   const std::vector<Abc::uint32_t> indices{0};
                   // Two indices fit the two curves, so the count is right. Index 1 names value 8,
                   // though, where one value is stored, hence "value 8 of 1".
                   const std::vector<Abc::uint32_t> past{0, 8};
                   tone.set(AG::OFloatGeomParam::Sample(Abc::FloatArraySample(vals),
                                                        Abc::UInt32ArraySample(indices), AG::kUniformScope));
                   tone.set(AG::OFloatGeomParam::Sample(Abc::FloatArraySample(vals), Abc::UInt32ArraySample(past),
                                                        AG::kUniformScope));
               }),
         {"/x/c at sample 1: tone value index 1 names value 8 of 1"}},
        {write("type.abc", {moved},
               [&](Abc::OCompoundProperty arb, Abc::OObject) {
                   // The fault for an unread type names no sample, since it concerns the parameter
                   // as a whole and not its values.
                   param(AG::OTypedGeomParam<Abc::M44dTPTraits>(), arb, "frame", AG::kUniformScope,
                         std::vector<std::vector<Abc::M44d>>{{moved}});
               }),
         {"/x/c: geometry parameter frame is of a type this check does not read"}},
        {write("mesh.abc", {moved},
               [&](Abc::OCompoundProperty, Abc::OObject x) {
                   // Schema metadata alone makes the object a mesh for the check, so no mesh
                   // geometry has to be written.
                   Abc::MetaData md;
                   md.set("schema", "AbcGeom_PolyMesh_v1");
                   Abc::OObject(x, "mesh", md);
               }),
         {"/x/mesh: an object of schema AbcGeom_PolyMesh_v1, which this check does not read"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const mavotest::ReadBack r = mavotest::readBackAlembic(c.path);
        // Compares the whole list in order, so a case also fails when the check reports a second,
        // unexpected fault.
        EXPECT_EQ(r.faults, c.faults);
    }
}

}  // namespace
