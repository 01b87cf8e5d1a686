// The length, brush and smooth tools on the grown head as a groomer uses them: each made, made current and
// set by MEL, a flood by the context command's action and strokes through the viewport's pointer events
// across the brow. Each edit is one undo step with the groom given back and redone bit for bit.
#include "GrownHeadSession.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace studio {
namespace {

// The brow, where the strokes run: world y 0.7 on the head's front, from x = -0.45 to 0.45.
constexpr double kBrowY = 0.7, kBrowHalfWidth = 0.45;

bool sameRoot(const Groom& a, const Groom& b, std::size_t s) {
    return std::memcmp(&a.root(s), &b.root(s), sizeof(Yvec3<float>)) == 0;
}

// How far a point lies on the screen from the stroke's line across the brow, in world units.
double fromBrowOnScreen(const Yvec3<float>& p) {
    const double x = std::fabs(double(p.x));
    const double beyond = x > kBrowHalfWidth ? x - kBrowHalfWidth : 0.0;
    return std::hypot(beyond, double(p.y) - kBrowY);
}

// The stroke's pixels across the brow, `steps` moves from left to right.
std::vector<mayasim::PointerEvent> browStroke(int steps) {
    std::vector<mayasim::PointerEvent> path;
    const short y = FrontView::pixelY(kBrowY);
    for (int i = 0; i <= steps; ++i)
        path.push_back({FrontView::pixelX(-kBrowHalfWidth + 2.0 * kBrowHalfWidth * i / steps), y});
    return path;
}

// How much a strand bends: the sum of its second differences' lengths.
double bending(const std::vector<Yvec3<float>>& strand) {
    double sum = 0.0;
    for (std::size_t i = 1; i + 1 < strand.size(); ++i) {
        const Yvec3<float> d = strand[i - 1] - strand[i] * 2.0f + strand[i + 1];
        sum += std::sqrt(double(d.x) * d.x + double(d.y) * d.y + double(d.z) * d.z);
    }
    return sum;
}

using StrokeSession = GrownHeadSession;

// A flood setting every length, then a scaling press at the brow: the flood gives every strand the tool's
// length along its old shape, the press scales by the tool's scale only the strands whose roots lie under
// the brush (its radius measured on the head, no fall-off) and leaves every other strand as it was.
TEST_F(StrokeSession, LengthFloodSetsEveryStrandAndAStrokeScalesOnlyThoseUnderTheBrush) {
    ASSERT_TRUE(mel("ymMavoLengthContext len1; setToolTo len1; ymMavoLengthContext -e -selectionMode 0 -length 0.3 "
                    "-radius 0.15 -fallOff 0 len1",
                    false));
    ASSERT_TRUE(mayasim::movePointer({1, 1}));
    const auto [grown, flooded] =
        edit("length flood", [&] { ASSERT_TRUE(mel("ymMavoLengthContext -e -flood len1")); });
    ASSERT_EQ(flooded.size(), grown.size());
    for (std::size_t s = 0; s < flooded.size(); ++s) {
        EXPECT_TRUE(sameRoot(flooded, grown, s)) << s;
        EXPECT_NEAR(flooded.length(s), 0.3f, 3e-3f) << s;
    }

    ASSERT_TRUE(mel("ymMavoLengthContext -e -selectionMode 1 -scale 1.5 len1", false));
    const short x = FrontView::pixelX(0.0), y = FrontView::pixelY(kBrowY);
    // The press lands on the head's front at the brow.
    const Yvec3<float> press(0.0f, float(kBrowY), float(std::sqrt(1.0 - kBrowY * kBrowY)));
    const auto [unscaled, scaled] = edit("length stroke", [&] { ASSERT_TRUE(mayasim::stroke({{x, y}, {x, y}})); });
    std::size_t under = 0;
    for (std::size_t s = 0; s < scaled.size(); ++s) {
        const Yvec3<float> d = unscaled.root(s) - press;
        const double away = std::sqrt(double(d.x) * d.x + double(d.y) * d.y + double(d.z) * d.z);
        EXPECT_TRUE(sameRoot(scaled, unscaled, s)) << s;
        // A pixel of slack either side of the brush's edge for where the press meets the faceted head.
        if (away < 0.15 - 0.02) {
            ++under;
            EXPECT_NEAR(scaled.length(s), 1.5f * unscaled.length(s), 3e-3f) << s;
        } else if (away > 0.15 + 0.02) {
            EXPECT_TRUE(scaled.sameStrand(unscaled, s)) << "strand " << s << " beyond the brush";
        }
    }
    EXPECT_GT(under, 5u);
}

// A brush stroke to the right across the brow lays the strands under it along the stroke: their tips move
// right, their roots stay, and no strand whose root lies beyond the brush on the screen moves. A smooth
// stroke over the same line then straightens the brushed strands, roots in place, and leaves the strands
// beyond its reach (radius and fall-off in pixels) alone.
TEST_F(StrokeSession, BrushThenSmoothStrokesAcrossTheBrow) {
    ASSERT_TRUE(mel("ymMavoBrushContext brush1; setToolTo brush1; ymMavoBrushContext -e -radius 0.1 -fallOff 0 "
                    "brush1",
                    false));
    ASSERT_TRUE(mayasim::movePointer({1, 1}));
    const auto [grown, brushed] = edit("brush stroke", [&] { ASSERT_TRUE(mayasim::stroke(browStroke(12))); });
    ASSERT_EQ(brushed.size(), grown.size());
    std::size_t moved = 0;
    double rightwards = 0.0, leftwards = 0.0;
    for (std::size_t s = 0; s < brushed.size(); ++s) {
        EXPECT_TRUE(sameRoot(brushed, grown, s)) << s;
        if (brushed.sameStrand(grown, s)) continue;
        ++moved;
        EXPECT_LT(fromBrowOnScreen(grown.root(s)), 0.1 + 2.0 * FrontView::kWidth / FrontView::kPixels) << s;
        const double dx = double(brushed.tip(s).x) - double(grown.tip(s).x);
        (dx > 0.0 ? rightwards : leftwards) += std::fabs(dx);
    }
    EXPECT_GT(moved, 10u);
    EXPECT_GT(rightwards, 5.0 * leftwards);

    ASSERT_TRUE(mel("ymMavoSmoothContext smooth1; setToolTo smooth1; ymMavoSmoothContext -e -radius 10 -fallOff 20 "
                    "-individualStrand false smooth1",
                    false));
    ASSERT_TRUE(mayasim::movePointer({1, 1}));
    const auto [bent, smoothed] = edit("smooth stroke", [&] { ASSERT_TRUE(mayasim::stroke(browStroke(6))); });
    ASSERT_EQ(smoothed.size(), bent.size());
    // The smooth brush reaches strands that come within its radius and fall-off of the line on the screen.
    const double reach = (10.0 + 20.0 + 1.0) * FrontView::kWidth / FrontView::kPixels;
    std::size_t changed = 0, straighter = 0, brushedAndChanged = 0;
    for (std::size_t s = 0; s < smoothed.size(); ++s) {
        EXPECT_TRUE(sameRoot(smoothed, bent, s)) << s;
        if (smoothed.sameStrand(bent, s)) continue;
        ++changed;
        double nearest = 1e30;
        for (const Yvec3<float>& p : bent.strands[s]) nearest = std::min(nearest, fromBrowOnScreen(p));
        EXPECT_LE(nearest, reach) << s;
        if (bent.sameStrand(grown, s)) continue;
        ++brushedAndChanged;
        straighter += bending(smoothed.strands[s]) < bending(bent.strands[s]) ? 1 : 0;
    }
    EXPECT_GT(changed, 10u);
    EXPECT_GT(brushedAndChanged, 5u);
    EXPECT_GE(double(straighter), 0.9 * double(brushedAndChanged));
}

}  // namespace
}  // namespace studio
