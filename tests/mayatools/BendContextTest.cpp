// The bend tool's context through the host's event path: curve creation from the nearest strand, the
// knots of its cubic, and the options a flood sends.
#include "StrokeSupport.h"

#include "YmMavoToolNoise.h"

#include <maya/MDoubleArray.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MItDag.h>
#include <maya/MPointArray.h>

#include <Eigen/Core>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace tooltest {
namespace {

Eigen::Vector3d eig(const Yvec3<float>& v) { return Eigen::Vector3d(v.x, v.y, v.z); }

std::vector<double> values(const MDoubleArray& a) {
    std::vector<double> v;
    for (unsigned int i = 0; i < a.length(); ++i) v.push_back(a[i]);
    return v;
}

TEST(BendCurveKnots, OpenCubicKnotsAndTheHostRefusingThreePoints) {
    EXPECT_EQ(values(YmMavoBendingContext::curveKnots(4)), (std::vector<double>{0, 0, 0, 1, 1, 1}));
    EXPECT_EQ(values(YmMavoBendingContext::curveKnots(6)), (std::vector<double>{0, 0, 0, 1, 2, 3, 3, 3}));
    mayasim::Session session;
    MPointArray three;
    for (int i = 0; i < 3; ++i) three.append(MPoint(double(i), 0.0, 0.0));
    MStatus status;
    MFnNurbsCurve curve;
    curve.create(three, YmMavoBendingContext::curveKnots(3), 3, MFnNurbsCurve::kOpen, false, false,
                 MObject::kNullObj, &status);
    EXPECT_FALSE(status) << "no cubic through three points";
}

class BendContextTest : public StrokeTest {
protected:
    void SetUp() override {
        StrokeTest::SetUp();
        mayasim::setScriptPath({std::string(MAVO_MODULE_DIR) + "/ymMavo/scripts"});
    }
    static std::vector<MDagPath> curves() {
        std::vector<MDagPath> found;
        for (MItDag it(MItDag::kDepthFirst, MFn::kNurbsCurve); !it.isDone(); it.next()) {
            MDagPath path;
            it.getPath(path);
            found.push_back(path);
        }
        return found;
    }
};

TEST_F(BendContextTest, AClickInCurveModeLaysACurveAlongTheNearestStrandAndSelectsItWithTheFur) {
    allowError("radioButtonGrp");
    ASSERT_TRUE(mayasim::executeMel("ymMavoBendingContext bendc; setToolTo bendc; "
                                    "ymMavoBendingContext -e -curveBend true -createCurve true bendc"));
    const std::size_t steps = mayasim::undoQueueLength();
    const std::vector<Yvec3<float>> before = positions();
    ASSERT_TRUE(mayasim::stroke({{100, 100}, {100, 100}}));
    EXPECT_EQ(mayasim::undoQueueLength(), steps) << "curve creation is no bend step";
    EXPECT_TRUE(bitEqual(positions(), before));
    const std::vector<MDagPath> made = curves();
    ASSERT_EQ(made.size(), 1u);
    // The CVs are the nearest strand's vertices in world space (the grid's transform is the identity).
    MFnNurbsCurve curve(made[0]);
    MPointArray cvs;
    ASSERT_TRUE(curve.getCVs(cvs, MSpace::kWorld));
    const std::size_t n = groom().numVerticesPerStrand();
    ASSERT_EQ(cvs.length(), n);
    YMavoStrand* nearest = nullptr;
    ASSERT_TRUE(groom().nearestStrandWorld(Yvec3<float>(0.5f, 0.5f, 0.0f), nearest, YMavoSelectMode(1)));
    for (unsigned int k = 0; k < n; ++k) {
        const Yvec3<float>& v = nearest->vertices()[k];
        EXPECT_NEAR(cvs[k].x, v.x, 1e-6);
        EXPECT_NEAR(cvs[k].y, v.y, 1e-6);
        EXPECT_NEAR(cvs[k].z, v.z, 1e-6);
    }
    EXPECT_EQ(values([&] {
                  MDoubleArray k;
                  curve.getKnots(k);
                  return k;
              }()),
              values(YmMavoBendingContext::curveKnots(n)));
    // Selected: the new curve, then the fur node's transform.
    MSelectionList selection;
    MGlobal::getActiveSelectionList(selection);
    ASSERT_EQ(selection.length(), 2u);
    MDagPath first, second;
    selection.getDagPath(0, first);
    selection.getDagPath(1, second);
    EXPECT_EQ(first.node(), made[0].transform());
    EXPECT_EQ(second.node(), MFnDagNode(m_node).parent(0));
    // The release cleared the working switch only: the next stroke bends along the curve.
    MCommandResult r;
    ASSERT_TRUE(mayasim::executeMel("ymMavoBendingContext -q -createCurve bendc", r));
    int createCurve = 0;
    r.getResult(createCurve);
    EXPECT_EQ(createCurve, 1);
    ASSERT_TRUE(mayasim::stroke({{90, 100}, {100, 100}, {110, 100}}));
    EXPECT_EQ(mayasim::undoQueueLength(), steps + 1);
    EXPECT_FALSE(bitEqual(positions(), before));
    EXPECT_EQ(curves().size(), 1u) << "no second curve";
}

TEST_F(BendContextTest, ADragNeverReachesEveryStrandButAFloodDoes) {
    // A negative radius option: a drag still sends a radius of 0, so strands away from the brush stay.
    ASSERT_TRUE(mayasim::executeMel("ymMavoBendingContext bendn; setToolTo bendn; "
                                    "ymMavoBendingContext -e -radius -5 -fallOff 0.2 -bendAngleMin 20 bendn"));
    const std::vector<Yvec3<float>> before = positions();
    ASSERT_TRUE(mayasim::stroke({{80, 80}, {90, 80}, {100, 80}}));
    const std::vector<Yvec3<float>> after = positions();
    const std::size_t n = groom().numVerticesPerStrand();
    std::size_t moved = 0;
    for (std::size_t s = 0; s < groom().numStrands(); ++s)
        moved += std::memcmp(&before[s * n], &after[s * n], n * sizeof(Yvec3<float>)) != 0;
    EXPECT_GT(moved, 0u);
    EXPECT_LT(moved, groom().numStrands());
    ASSERT_TRUE(mayasim::executeMel("ymMavoBendingContext -e -alongBrush true -flood bendn"));
    const std::vector<Yvec3<float>> flooded = positions();
    moved = 0;
    for (std::size_t s = 0; s < groom().numStrands(); ++s)
        moved += std::memcmp(&after[s * n], &flooded[s * n], n * sizeof(Yvec3<float>)) != 0;
    EXPECT_EQ(moved, groom().numStrands());
}

// The fall-off band through the context's options: a strand rooted in the band is bent by the ramp's weight at
// its place in the band, counted from the radius (1 there) to the band's outer edge. One drag step with a ramp
// of 1 everywhere gives each strand in reach its full bend; with a ramp falling linearly from 1 to 0 a band
// strand ends as the blend of its shape before and its full bend by that weight, put back to its segment
// lengths, and a strand inside the radius as with the ramp of 1. The weight that blend needs is found for
// each band strand and compared with its place in the band.
TEST_F(BendContextTest, ABandStrandBendsByTheRampsWeightAtItsPlaceInTheBand) {
    regrowBent(600.0, 1, 0.03f, 0.7f);
    const std::size_t n = groom().numVerticesPerStrand();
    const std::vector<Yvec3<float>> before = positions();
    const double radius = 0.1, fallOff = 0.15;
    int contexts = 0;
    auto dragWith = [&](const char* ramp) {
        const std::string context = "bendBand" + std::to_string(++contexts);
        std::ostringstream mel;
        mel << "ymMavoBendingContext " << context << "; setToolTo " << context << "; ymMavoBendingContext -e -radius "
            << radius << " -fallOff " << fallOff << " -fallOffRamp \"" << ramp
            << "\" -bendAngleMin 25 -bendAngleMax 25 " << context;
        EXPECT_TRUE(mayasim::executeMel(mel.str())) << mel.str();
        EXPECT_TRUE(mayasim::movePointer({1, 1}));
        srand48(5);
        // A press, one drag event (the step, its brush where the drag ends) and the release.
        EXPECT_TRUE(mayasim::stroke({{92, 100}, {100, 100}, {100, 100}}));
        const std::vector<Yvec3<float>> after = positions();
        EXPECT_TRUE(mayasim::undo());
        EXPECT_TRUE(bitEqual(positions(), before));
        return after;
    };
    const std::vector<Yvec3<float>> full = dragWith("1,0,0,1,1,0");
    const std::vector<Yvec3<float>> banded = dragWith("1,0,0,0,1,0");
    // Strand s blended by w between its shape before and its full bend, each segment then given its length back.
    const auto blend = [&](std::size_t s, double w) {
        std::vector<Eigen::Vector3d> out(n);
        out[0] = eig(before[s * n]);
        Eigen::Vector3d previous = out[0];
        for (std::size_t k = 1; k < n; ++k) {
            const Eigen::Vector3d mixed = eig(before[s * n + k]) * (1.0 - w) + eig(full[s * n + k]) * w;
            const double length = (eig(before[s * n + k]) - eig(before[s * n + k - 1])).norm();
            out[k] = out[k - 1] + (mixed - previous).normalized() * length;
            previous = mixed;
        }
        return out;
    };
    const auto distance = [&](std::size_t s, const std::vector<Eigen::Vector3d>& shape) {
        double d = 0.0;
        for (std::size_t k = 0; k < n; ++k) d = std::max(d, (shape[k] - eig(banded[s * n + k])).norm());
        return d;
    };
    // The step's brush is at pixel (100, 100): the grid's point (0.5, 0.5).
    std::size_t inside = 0, band = 0;
    double worst = 0.0, worstFit = 0.0;
    for (std::size_t s = 0; s < groom().numStrands(); ++s) {
        const Yvec3<float> root = before[s * n];
        const double r = std::hypot(double(root.x) - 0.5, double(root.y) - 0.5);
        const bool bent = std::memcmp(&full[s * n], &before[s * n], n * sizeof(Yvec3<float>)) != 0;
        if (r < radius - 0.01) {
            ++inside;
            EXPECT_TRUE(bent) << s;
            EXPECT_EQ(std::memcmp(&full[s * n], &banded[s * n], n * sizeof(Yvec3<float>)), 0)
                << "strand " << s << " inside the radius has weight 1";
        } else if (r > radius + 0.01 && r < radius + fallOff - 0.01 && bent) {
            ++band;
            double fit = 0.0, best = distance(s, blend(s, 0.0));
            for (int k = 1; k <= 1000; ++k) {
                const double d = distance(s, blend(s, k / 1000.0));
                if (d < best) best = d, fit = k / 1000.0;
            }
            const double weight = (radius + fallOff - r) / fallOff;
            worst = std::max(worst, std::fabs(fit - weight));
            worstFit = std::max(worstFit, best);
        }
    }
    EXPECT_GT(inside, 10u);
    EXPECT_GT(band, 20u);
    // The brush centre is known to half a pixel (0.005 of the grid), 0.034 of the band's weight.
    EXPECT_LT(worst, 0.05) << "the largest difference of a fitted weight from its place in the band";
    EXPECT_LT(worstFit, 5e-3) << "a band strand is not a blend of its shape before and its full bend";
}

// Every angle a stroke draws from the noise field (bend, tangent turn, follicle tilt, polar spin) under a
// persistence whose octave weights cancel (-1 over the default 8 octaves) or overflow (3 over 128 octaves,
// -1e30 over 6): the drag bends strands, every vertex stays finite, and undo gives back the groom.
TEST_F(BendContextTest, NoisePersistencesWhoseWeightsCancelOrOverflowBendToFiniteStrands) {
    YmMavoToolNoise::create();
    const char* const rows[] = {"-noisePersistence -1", "-noiseOctaves 128 -noisePersistence 3",
                                "-noiseOctaves 6 -noisePersistence -1e30"};
    int made = 0;
    for (const char* row : rows) {
        SCOPED_TRACE(row);
        const std::string context = "noiseBend" + std::to_string(++made);
        ASSERT_TRUE(
            mayasim::executeMel("ymMavoBendingContext " + context + "; setToolTo " + context +
                                "; ymMavoBendingContext -e -radius 0.2 -fallOff 0 -noiseMode 0 "
                                "-bendAngleMin 10 -bendAngleMax 30 -tangentAngle 30 -follicleAngleMin 2 "
                                "-follicleAngleMax 12 -polarAngleMin 5 -polarAngleMax 20 " +
                                row + " " + context));
        ASSERT_TRUE(mayasim::movePointer({1, 1}));
        const std::vector<Yvec3<float>> before = positions();
        ASSERT_TRUE(mayasim::stroke({{80, 100}, {90, 100}, {100, 100}, {110, 100}}));
        const std::vector<Yvec3<float>> after = positions();
        EXPECT_FALSE(bitEqual(after, before)) << "the drag bends strands";
        std::size_t notFinite = 0;
        for (const Yvec3<float>& v : after)
            notFinite += !(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
        EXPECT_EQ(notFinite, 0u);
        ASSERT_TRUE(mayasim::undo());
        EXPECT_TRUE(bitEqual(positions(), before));
    }
    YmMavoToolNoise::destroy();
}

// A groom of 3,000 bent strands, so that a drag reaches enough of them for every worker to have a share.
class DenseBendContextTest : public BendContextTest {
protected:
    void SetUp() override {
        BendContextTest::SetUp();
        regrowBent(3000.0, 1, 0.03f, 0.7f);
    }
};

// Drags through the context's events under settings that reach every part of a step (both benders, the
// fall-off and its ramp, noise by field and by drand48 in strand order, the tangent turn and bend, the
// follicle tilt and polar spin, bending along the brush), each by a fresh context with drand48 seeded alike:
// the groom after each drag, after undo and after redo is the same on one thread and on sixteen, and the
// drag bends strands.
TEST_F(DenseBendContextTest, DragsGiveTheSameGroomOnOneAndSixteenThreads) {
    const char* const settings[] = {
        "-radius 0.15 -fallOff 0 -bendAngleMin 10 -bendAngleMax 30",
        "-radius 0.12 -fallOff 0.08 -fallOffRamp \"0,1,2,1,0.3,2\" -bendAngleMin 5 -bendAngleMax 40 -deform true",
        "-radius 0.1 -fallOff 0.05 -noiseMode 1 -follicleAngleMin 2 -follicleAngleMax 12 -polarAngleMin 5 "
        "-polarAngleMax 20",
        "-radius 0.15 -fallOff 0 -tangentAngle 30 -tangentBendStart 0.2 -tangentBendEnd 0.9 "
        "-tangentBendAngleMin 5 -tangentBendAngleMax 25 -alongBrush true",
        "-radius 0.2 -fallOff 0.1 -effect 0.6 -bendStart 0.3 -bendEnd 0.8 -bendAngleMin -20 -bendAngleMax 20 "
        "-noiseScale 3 -noiseOctaves 3",
    };
    std::vector<mayasim::PointerEvent> drag;
    for (int k = 0; k <= 20; ++k) {
        const double t = double(k) / 20.0;
        drag.push_back({short(50 + 100 * t), short(100 + 30 * std::sin(3.0 * t))});
    }
    const std::uint64_t start = groomHash();
    const int threads[2] = {1, 16};
    int contexts = 0;
    for (const char* setting : settings) {
        ActionHashes hashes[2];
        for (int k = 0; k < 2; ++k) {
            const std::string context = "denseBend" + std::to_string(++contexts);
            std::ostringstream mel;
            mel << "ymMavoBendingContext " << context << "; setToolTo " << context << "; ymMavoBendingContext -e "
                << setting << " " << context;
            ASSERT_TRUE(mayasim::executeMel(mel.str())) << mel.str();
            ASSERT_TRUE(mayasim::movePointer({1, 1}));
            ASSERT_TRUE(hashesOf(threads[k], [&] {
                srand48(11);
                return mayasim::stroke(drag);
            }, hashes[k])) << setting;
        }
        expectAlike(hashes, start, setting);
    }
}

}  // namespace
}  // namespace tooltest
