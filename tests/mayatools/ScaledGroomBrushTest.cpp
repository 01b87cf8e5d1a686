// The brush tools on a groom under a scale that is not the same along every axis: each finds and weighs the
// strands by their roots' world distance to the brush, so a stroke on the scaled groom edits as the same
// stroke on the unscaled groom with its radius and fall-off scaled.
#include "StrokeSupport.h"

#include <maya/MFnCamera.h>

#include <cmath>
#include <set>

namespace tooltest {
namespace {

// The groom's transformation: its roots' plane scaled by 0.6, its normal by 1.8. (The fur node bakes its
// mesh's transformation into the surface while grooming, so a groom transformation with a scale, as a groom
// first built or read from a file may have, is given to the groom directly.)
constexpr double kPlaneScale = 0.6;
// How far a strand's root may lie past the brush's reach from the stroke's pixels: the contexts smooth the
// pointer's motion, so the brush passes a little off them.
constexpr double kSlack = 0.01;

struct BrushRow {
    const char* name;
    // MEL making a fresh context current, with `%r` and `%f` for its radius and fall-off.
    const char* setup;
    // Whether the tool's edit is made in the groom's own space (the groom's edit then equals the unscaled
    // groom's); the brush lays strands along the stroke in the world, so only the strands it moves compare.
    bool groomSpaceEdit;
};

std::vector<BrushRow> brushRows() {
    return {
        {"bend", "ymMavoBendingContext %n; setToolTo %n; ymMavoBendingContext -e -radius %r -fallOff %f "
                 "-bendAngleMin 20 -bendAngleMax 20 %n", true},
        {"brush", "ymMavoBrushContext %n; setToolTo %n; ymMavoBrushContext -e -radius %r -fallOff %f -opacity 1 %n",
         false},
        {"eccentricity", "ymMavoEccentricityContext %n; setToolTo %n; ymMavoEccentricityContext -e -radius %r "
                         "-fallOff %f %n", true},
        {"length", "ymMavoLengthContext %n; setToolTo %n; ymMavoLengthContext -e -radius %r -fallOff %f %n", true},
        {"clone stamp", "ymMavoCloneStampContext %n; setToolTo %n; ymMavoCloneStampContext -e -radius %r "
                        "-fallOff %f -rotate 1.5 %n", true},
    };
}

std::string filled(const char* pattern, const std::string& name, double radius, double fallOff) {
    std::string out;
    for (const char* c = pattern; *c; ++c) {
        if (*c == '%' && c[1]) {
            ++c;
            if (*c == 'n') out += name;
            else if (*c == 'r') out += std::to_string(radius);
            else if (*c == 'f') out += std::to_string(fallOff);
            continue;
        }
        out += *c;
    }
    return out;
}

// The stroke's pixels; through the views below each lands on the groom-space point ((x + 0.5) / 100 - 0.5,
// (y + 0.5) / 100 - 0.5) of the mesh.
const std::pair<int, int> kStroke[] = {{70, 97},  {75, 98},  {80, 98},  {85, 99},  {90, 99},  {95, 100}, {100, 100},
                                        {105, 100}, {110, 101}, {115, 101}, {120, 102}, {125, 102}, {130, 103}};

class ScaledGroomBrushTest : public StrokeTest {
protected:
    // One stroke of the row's tool with a world radius and fall-off; answers the groom after it and undoes it.
    std::vector<Yvec3<float>> strokeAndUndo(const BrushRow& row, const std::string& context, double radius,
                                            double fallOff, const char* fallOffRamp = nullptr) {
        const std::vector<Yvec3<float>> before = positions();
        // The tools' noise offsets and draws start alike on both grooms.
        ::srand48(7);
        std::string setup = filled(row.setup, context, radius, fallOff);
        if (fallOffRamp) setup.insert(setup.rfind(' '), std::string(" -fallOffRamp \"") + fallOffRamp + "\"");
        EXPECT_TRUE(mayasim::executeMel(setup));
        EXPECT_TRUE(mayasim::movePointer({1, 1}));
        std::vector<mayasim::PointerEvent> points;
        for (const auto& [x, y] : kStroke) points.push_back({short(x), short(y)});
        EXPECT_TRUE(mayasim::stroke(points));
        EXPECT_TRUE(mayasim::completeAction());
        const std::vector<Yvec3<float>> after = positions();
        EXPECT_TRUE(mayasim::undo());
        EXPECT_TRUE(bitEqual(positions(), before));
        return after;
    }
    // The groom-space distance from a strand's root, as grown, to the stroke's nearest point.
    double strokeDistance(const std::vector<Yvec3<float>>& grown, std::size_t s) {
        const Yvec3<float>& root = grown[s * groom().numVerticesPerStrand()];
        double d = 1e9;
        for (const auto& [x, y] : kStroke)
            d = std::min(d, std::hypot(double(root.x) - ((x + 0.5) / 100.0 - 0.5),
                                       double(root.y) - ((y + 0.5) / 100.0 - 0.5)));
        return d;
    }
    std::set<std::size_t> moved(const std::vector<Yvec3<float>>& before, const std::vector<Yvec3<float>>& after) {
        const std::size_t n = groom().numVerticesPerStrand();
        std::set<std::size_t> out;
        for (std::size_t s = 0; s < groom().numStrands(); ++s)
            for (std::size_t i = 0; i < n; ++i)
                if ((before[s * n + i] - after[s * n + i]).length() > 1e-6f) {
                    out.insert(s);
                    break;
                }
        return out;
    }
};

TEST_F(ScaledGroomBrushTest, EachBrushEditsAsOnTheUnscaledGroomWithTheRadiusScaled) {
    // A denser groom, so that the fall-off band holds strands.
    regrowBent(400.0, 0, 0.05f, 1.3f);
    ASSERT_FALSE(HasFatalFailure());
    const double radius = 0.06, fallOff = 0.09;
    // The radius of the strokes with a fall-off of weight 0: wide enough that the brush lays strands past the
    // groom-unit radius along the stroke.
    const double ringRadius = 0.12;
    const std::vector<Yvec3<float>> grown = positions();
    int c = 0;
    for (const BrushRow& row : brushRows()) {
        SCOPED_TRACE(row.name);
        Yhmat3<double> scaled;
        scaled.r_scale(Yvec3<double>(kPlaneScale, kPlaneScale, 1.8));
        groom().surfaceMatrix() = scaled;
        frameScaledGroom(kPlaneScale);
        ASSERT_FALSE(HasFatalFailure());
        const std::vector<Yvec3<float>> onScaled = strokeAndUndo(row, "scaled" + std::to_string(++c), radius, fallOff);
        groom().surfaceMatrix().setidentity();
        frameScaledGroom(1.0);
        ASSERT_FALSE(HasFatalFailure());
        const std::vector<Yvec3<float>> onUnscaled =
            strokeAndUndo(row, "unscaled" + std::to_string(c), radius / kPlaneScale, fallOff / kPlaneScale);
        const std::set<std::size_t> scaledMoved = moved(grown, onScaled), unscaledMoved = moved(grown, onUnscaled);
        // The brush lays each strand along as much of the stroke as its world length covers, which the scale
        // changes; the other tools move the same strands.
        if (row.groomSpaceEdit) {
            EXPECT_EQ(scaledMoved, unscaledMoved);
        }
        // Strands beyond the radius the groom's own units would give moved too, so the world radius counted;
        // none beyond the world radius.
        std::size_t beyond = 0;
        for (std::size_t s : scaledMoved) {
            const double d = strokeDistance(grown, s);
            beyond += d > (radius + fallOff) + 0.01 ? 1 : 0;
            EXPECT_LE(d, (radius + fallOff) / kPlaneScale + kSlack) << s;
        }
        EXPECT_GT(beyond, 0u) << "strands the world radius reaches past the groom-unit radius";
        EXPECT_LT(scaledMoved.size(), groom().numStrands());
        if (row.groomSpaceEdit) {
            float largest = 0.0f;
            for (std::size_t k = 0; k < onScaled.size(); ++k)
                largest = std::max(largest, (onScaled[k] - onUnscaled[k]).length());
            EXPECT_LT(largest, 2e-4f) << "each strand weighed as on the unscaled groom";
        }
        // With a fall-off ramp of 0 only the strands within the world radius move, each at full weight: among
        // them those past the groom-unit radius.
        groom().surfaceMatrix() = scaled;
        frameScaledGroom(kPlaneScale);
        ASSERT_FALSE(HasFatalFailure());
        const std::vector<Yvec3<float>> inRadius =
            strokeAndUndo(row, "ring" + std::to_string(c), ringRadius, fallOff, "0,0,1,0,1,1");
        std::size_t pastGroomUnits = 0;
        for (std::size_t s : moved(grown, inRadius)) {
            const double d = strokeDistance(grown, s);
            pastGroomUnits += d > ringRadius + 0.005 ? 1 : 0;
            EXPECT_LE(d, ringRadius / kPlaneScale + kSlack) << s;
        }
        EXPECT_GT(pastGroomUnits, 0u) << "strands within the world radius but past the groom-unit one";
    }
}

}  // namespace
}  // namespace tooltest
