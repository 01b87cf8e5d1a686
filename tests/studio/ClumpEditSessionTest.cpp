// A clump made with the clump tool on a cube-sphere head, then its set's weight profile and parameters
// edited by setAttr, as a groomer shapes a new clump: every edit re-clumps the new clump's members with the
// set's parameters as they now are, is one undo step, and undo and redo give the grooms before and after it
// bit for bit. The session is run bare, after clumps were detected over the groom, and after a comb and a
// trim stroke.
#include <mavotest/TempDir.h>
#include <maya/MFileIO.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MPointArray.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "CubeSphereSession.h"

namespace studio {
namespace {

// What comes before the clump: nothing, clumps detected over the groom, or a comb and a trim stroke and
// then the detection.
enum class Before { Nothing, DetectedClumps, Strokes };

class ClumpEditSession : public CubeSphereSession, public ::testing::WithParamInterface<Before> {
protected:
    // A stroke of a fresh context of the tool through the view's pixels, one undo step; back to selection.
    void strokeWith(const std::string& setup, const std::vector<mayasim::PointerEvent>& path) {
        ASSERT_TRUE(mel(setup, false)) << messages(mayasim::MessageKind::Error);
        edit(setup, [&] { ASSERT_TRUE(mayasim::stroke(path)); });
        ASSERT_TRUE(mel("setToolTo selectSuperContext", false));
    }

    // The clump node of the curve "A", which changes every strand.
    void makeEarlierClumpNode() {
        const Groom before = groom();
        ASSERT_FALSE(clumpEveryStrand(&m_earlierCurve).empty());
        const Groom after = groom();
        for (std::size_t s = 0; s < after.size(); ++s) ASSERT_FALSE(after.sameStrand(before, s)) << s;
    }

    // The clump tool's create at (0, 0.5); the grooms before and after it, which undo and redo give.
    void createClump(Groom& unclumped, Groom& gathered) {
        std::tie(unclumped, gathered) = edit("clump create", [&] { ASSERT_FALSE(toolCreateAt(0.5).empty()); });
    }

    // The new clump curve's control polygon, in world space.
    void readCurve() {
        std::vector<std::string> curves;
        for (const std::string& c : nodesOfType("nurbsCurve"))
            if (m_earlierCurve.isNull() || shapePath(c).node() != m_earlierCurve) curves.push_back(c);
        ASSERT_EQ(curves.size(), 1u);
        const MDagPath path = shapePath(curves[0]);
        ASSERT_TRUE(path.isValid());
        ASSERT_TRUE(MFnNurbsCurve(path).getCVs(m_cvs, MSpace::kWorld));
        ASSERT_GT(m_cvs.length(), 2u);
    }
    double fromCurve(const Yvec3<float>& p) const { return fromPolygon(m_cvs, p); }
    // The members' mean distance from the curve at vertex `i` of each (the last for -1).
    double meanDistance(const Groom& g, int i = -1) const {
        double sum = 0.0;
        for (std::size_t s : m_members) {
            const auto& strand = g.strands[s];
            sum += fromCurve(i < 0 ? strand.back() : strand[std::size_t(i)]);
        }
        return m_members.empty() ? 0.0 : sum / double(m_members.size());
    }

    MObject m_earlierCurve;
    MPointArray m_cvs;
    std::vector<std::size_t> m_members;
};

TEST_P(ClumpEditSession, EveryEditOfTheNewSetReclumpsItsMembersAsOneUndoStep) {
    const Groom grown = groom();
    ASSERT_GT(grown.size(), 1500u);
    if (GetParam() == Before::Strokes) {
        const short brow = WideView::pixelY(0.7);
        std::vector<mayasim::PointerEvent> comb;
        for (double x = -0.5; x <= 0.51; x += 0.1) comb.push_back({WideView::pixelX(x), brow});
        ASSERT_NO_FATAL_FAILURE(strokeWith(
            "ymMavoCombContext comb1; setToolTo comb1; ymMavoCombContext -e -radius 20 -fallOff 30 comb1",
            comb));
        const short cut = WideView::pixelY(1.25);
        std::vector<mayasim::PointerEvent> trim;
        for (double x = -1.2; x <= 1.21; x += 0.3) trim.push_back({WideView::pixelX(x), cut});
        ASSERT_NO_FATAL_FAILURE(strokeWith("ymMavoTrimContext trim1; setToolTo trim1", trim));
        EXPECT_FALSE(groom() == grown) << "the strokes changed the groom";
    }
    if (GetParam() != Before::Nothing) {
        ASSERT_TRUE(mel("ymMavoClump -detectClumps 40 " + m_furShape))
            << messages(mayasim::MessageKind::Error);
    }

    // The create: a press at (0, 0.5) and Enter gather the strands about it to a new curve.
    Groom unclumped, gathered;
    ASSERT_NO_FATAL_FAILURE(createClump(unclumped, gathered));
    ASSERT_NO_FATAL_FAILURE(readCurve());
    for (std::size_t s = 0; s < gathered.size(); ++s)
        if (!gathered.sameStrand(unclumped, s)) m_members.push_back(s);
    ASSERT_GT(m_members.size(), 20u);
    for (std::size_t s : m_members) {
        EXPECT_EQ(std::memcmp(&gathered.root(s), &unclumped.root(s), sizeof(Yvec3<float>)), 0) << s;
        EXPECT_LT(std::hypot(double(unclumped.root(s).x), double(unclumped.root(s).y) - 0.5), 0.35 + 0.2)
            << s;
    }
    const double unclumpedTips = meanDistance(unclumped), gatheredTips = meanDistance(gathered);
    EXPECT_LT(gatheredTips, 0.75 * unclumpedTips) << "the create gathers the members to the curve";

    // One edit of the new set, one undo step given back bit for bit: it moves the new clump's members only.
    const std::string set = "ymMavoClumpCurveSetShape1.";
    const auto setAttr = [&](const std::string& what) {
        const auto [before, after] = edit(what, [&] {
            ASSERT_TRUE(mel("setAttr " + set + what)) << messages(mayasim::MessageKind::Error);
        });
        for (std::size_t s = 0; s < after.size(); ++s) {
            if (!std::binary_search(m_members.begin(), m_members.end(), s)) {
                EXPECT_TRUE(after.sameStrand(before, s)) << what << ": a strand of no new clump, " << s;
            }
        }
        return std::make_pair(before, after);
    };
    // The set's weight profile, one setAttr at a time (the third makes the ramp's second entry, which the
    // undo of that setAttr leaves at the host's defaults).
    for (const char* step :
         {"splineWeights[0].splineWeights_FloatValue 1", "clumpWeights1[0].clumpWeights1_FloatValue 1",
          "clumpWeights1[1].clumpWeights1_Position 1", "clumpWeights1[1].clumpWeights1_FloatValue 0",
          "clumpWeights1[1].clumpWeights1_Interp 1"})
        setAttr(step);
    // Falling from 1 at the root to 0 at the tip, the weight brings the members' tips onto the curve; the
    // groom is not the one from before the create.
    const Groom pulled = groom();
    EXPECT_FALSE(pulled == unclumped) << "the edit keeps the clump";
    const double pulledTips = meanDistance(pulled);
    EXPECT_LT(pulledTips, 0.25 * gatheredTips)
        << "after the create " << gatheredTips << ", unclumped " << unclumpedTips;
    std::size_t closer = 0;
    for (std::size_t s : m_members) closer += fromCurve(pulled.tip(s)) < fromCurve(gathered.tip(s)) ? 1 : 0;
    EXPECT_GE(double(closer), 0.9 * double(m_members.size()));

    // The weights halved bring the members' middles closer to the curve; back at 1 they give the profile's
    // groom back.
    const int middle = int(pulled.strands[m_members.front()].size() / 2);
    const auto [full, halved] = setAttr("clumpWeightScaler 0.5");
    EXPECT_LT(meanDistance(halved, middle), 0.75 * meanDistance(full, middle));
    setAttr("clumpWeightScaler 1");
    EXPECT_TRUE(groom() == pulled);
    // The spline weight at one half takes the members halfway back to the shapes they had before the create.
    const auto [whole, half] = setAttr("splineWeights[0].splineWeights_FloatValue 0.5");
    EXPECT_GT(meanDistance(half), pulledTips + 0.25 * (unclumpedTips - pulledTips));
    EXPECT_LT(meanDistance(half), unclumpedTips - 0.25 * (unclumpedTips - pulledTips));
    setAttr("splineWeights[0].splineWeights_FloatValue 1");
    EXPECT_TRUE(groom() == pulled);
    // Scalars that each move the members.
    for (const char* scalar : {"twist 90", "clumpRandomThreshold 1", "packingMagnitude 0.25"}) {
        const auto [before, after] = setAttr(scalar);
        EXPECT_FALSE(after == before) << scalar << " moves the members";
    }
    for (const char* back : {"twist 0", "clumpRandomThreshold 0", "packingMagnitude 1"}) setAttr(back);
    EXPECT_LT(largestDifference(groom(), pulled), 1e-5f) << "the scalars back give the profile's groom back";

    // An entry made on the spline weight by setAttr and undone leaves the host's default entry beside the one
    // at position 0; the spline weight reads as it did, and the next edit still clumps the members.
    setAttr("splineWeights[1].splineWeights_Position 1");
    ASSERT_TRUE(mayasim::undo());
    EXPECT_TRUE(groom() == pulled);
    setAttr("clumpWeightScaler 0.5");
    EXPECT_FALSE(groom() == unclumped) << "an edit after an undone spline-weight entry keeps the clump";
    EXPECT_TRUE(groom() == halved) << "the spline weight reads as before the undone entry";
    setAttr("clumpWeightScaler 1");
    EXPECT_TRUE(groom() == pulled);

    // A constant weight of 1, the new set's own, gives the create's groom back: the members keep their
    // offsets from the curve.
    setAttr("clumpWeights1[1].clumpWeights1_FloatValue 1");
    EXPECT_LT(largestDifference(groom(), gathered), 1e-5f);
    EXPECT_GT(largestDifference(groom(), unclumped), 0.05f);
}

// The session with a clump node made before the tool's: its set is the first, ymMavoClumpCurveSetShape1,
// and its one clump holds every strand, the new clump's members too. Each node clumps the strands it
// holds; the later one is applied over what the earlier one gives. The weight profile set on the earlier
// set, each edit one undo step, moves the groom under the new clump while its members keep their clumped
// shapes, which with the new set's own weights of 1 depend only on their roots, the new curve and the
// lengths the earlier clump gives them.
using ClumpOverAnEarlierClumpNode = ClumpEditSession;

TEST_F(ClumpOverAnEarlierClumpNode, EditsOfTheEarlierSetKeepTheNewClump) {
    ASSERT_NO_FATAL_FAILURE(makeEarlierClumpNode());
    Groom unclumped, gathered;
    ASSERT_NO_FATAL_FAILURE(createClump(unclumped, gathered));
    for (std::size_t s = 0; s < gathered.size(); ++s)
        if (!gathered.sameStrand(unclumped, s)) m_members.push_back(s);
    ASSERT_GT(m_members.size(), 20u);

    std::size_t movedOthers = 0;
    for (const char* step :
         {"splineWeights[0].splineWeights_FloatValue 1", "clumpWeights1[0].clumpWeights1_FloatValue 1",
          "clumpWeights1[1].clumpWeights1_Position 1", "clumpWeights1[1].clumpWeights1_FloatValue 0",
          "clumpWeights1[1].clumpWeights1_Interp 1", "clumpWeights1[1].clumpWeights1_FloatValue 1"}) {
        const std::string what = std::string("setAttr ymMavoClumpCurveSetShape1.") + step;
        const auto [before, after] =
            edit(what, [&] { ASSERT_TRUE(mel(what)) << messages(mayasim::MessageKind::Error); });
        float worst = 0, worstLen = 0;
        for (std::size_t s : m_members) {
            for (std::size_t i = 0; i < after.strands[s].size(); ++i) {
                const Yvec3<float> d = after.strands[s][i] - gathered.strands[s][i];
                worst = std::max({worst, std::fabs(d.x), std::fabs(d.y), std::fabs(d.z)});
            }
            worstLen = std::max(worstLen, std::fabs(after.length(s) - before.length(s)));
        }
        // The earlier clump brings its strands back to their lengths up to a float's rounding, and the new
        // clump takes the lengths it is given.
        EXPECT_LT(worst, 1e-6f) << what << ": the new clump's members left their clumped shapes";
        EXPECT_LT(worstLen, 1e-6f) << what;
        for (std::size_t s = 0; s < after.size(); ++s) movedOthers += after.sameStrand(before, s) ? 0 : 1;
    }
    EXPECT_GT(movedOthers, 1000u) << "the earlier set's weight profile moves the strands only it holds";
}

INSTANTIATE_TEST_SUITE_P(Sessions, ClumpEditSession,
                         ::testing::Values(Before::Nothing, Before::DetectedClumps, Before::Strokes),
                         [](const ::testing::TestParamInfo<Before>& info) {
                             return info.param == Before::Nothing ? std::string("Bare")
                                    : info.param == Before::DetectedClumps
                                        ? std::string("AfterDetectedClumps")
                                        : std::string("AfterStrokes");
                         });

}  // namespace
}  // namespace studio
