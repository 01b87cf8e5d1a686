// The clump tool as a groomer first meets it: a fur node grown by `ymMavoCreate -cm`, clumps detected over
// it, then the clump tool made, made current and set to create by MEL, a press on the head and Enter.
#include "GrownHeadSession.h"

#include <maya/MCommandResult.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MStringArray.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace studio {
namespace {

class ClumpToolSession : public GrownHeadSession {
protected:
    // The curve points of the only NURBS curve of the scene, in world space.
    MPointArray onlyCurve() {
        MCommandResult list;
        EXPECT_TRUE(mayasim::executeMel("ls -type nurbsCurve", list, false));
        MStringArray names;
        list.getResult(names);
        EXPECT_EQ(names.length(), 1u);
        MPointArray cvs;
        if (names.length() != 1) return cvs;
        const MDagPath curve = shapePath(names[0].asChar());
        EXPECT_TRUE(curve.isValid());
        if (curve.isValid()) {
            EXPECT_TRUE(MFnNurbsCurve(curve).getCVs(cvs, MSpace::kWorld));
        }
        return cvs;
    }
};

// The distance of a point from a control polygon.
double fromPolygon(const MPointArray& cvs, const Yvec3<float>& p) {
    double best = 1e30;
    const MVector q(p.x, p.y, p.z);
    for (unsigned int i = 1; i < cvs.length(); ++i) {
        const MVector a = cvs[i - 1], ab = MVector(cvs[i]) - a;
        const double t = std::clamp((q - a) * ab / std::max(ab * ab, 1e-30), 0.0, 1.0);
        best = std::min(best, (q - (a + ab * t)).length());
    }
    return best;
}

// The create clumps its strands as the action ends, with no API error on the way: the tool's own selection
// callback meets the clump command's shapeless set group, and the curve it locks has moved into that group.
// With the new set's weights the members keep their offsets from the curve, so the create moves them only
// as far as clumping brings them back to their lengths; with the first weight falling from 1 at the root to
// 0 at the tip, their tips come to the curve.
TEST_F(ClumpToolSession, ACreatePressAndEnterClumpsTheStrandsAboutThePress) {
    ASSERT_TRUE(mel("ymMavoClump -detectClumps 40")) << messages(mayasim::MessageKind::Error);
    ASSERT_TRUE(mel("ymMavoClumpToolContext clump1; setToolTo clump1; ymMavoClumpToolContext -e -createMode 0 "
                    "-majorRadius 0.35 -minorRadius 0.35 clump1",
                    false));
    ASSERT_TRUE(mel("select -r " + m_furTransform, false));
    mayasim::clearMessages();
    const Groom unclumped = groom();
    const std::size_t steps = mayasim::undoQueueLength();
    const short x = FrontView::pixelX(0.0), y = FrontView::pixelY(0.7);
    ASSERT_TRUE(mayasim::stroke({{x, y}, {x, y}}));
    ASSERT_TRUE(mayasim::completeAction());
    EXPECT_EQ(mayasim::undoQueueLength(), steps + 1);
    EXPECT_EQ(messages(mayasim::MessageKind::ApiError), "");
    const Groom clumped = groom();
    ASSERT_EQ(clumped.size(), unclumped.size());
    const MPointArray cvs = onlyCurve();
    ASSERT_GT(cvs.length(), 2u);
    std::size_t members = 0;
    for (std::size_t s = 0; s < clumped.size(); ++s) {
        if (clumped.sameStrand(unclumped, s)) continue;
        ++members;
        EXPECT_EQ(std::memcmp(&clumped.root(s), &unclumped.root(s), sizeof(Yvec3<float>)), 0) << s;
        EXPECT_LT(std::hypot(double(unclumped.root(s).x), double(unclumped.root(s).y) - 0.7), 0.35 + 0.35) << s;
        EXPECT_NEAR(clumped.length(s), unclumped.length(s), 1e-3f * unclumped.length(s)) << s;
    }
    EXPECT_GT(members, 10u) << "the create clumps the strands about the press";

    // Later evaluations keep the clumped groom; undo gives the unclumped one back bit for bit, redo the
    // clumped one.
    ASSERT_TRUE(mel("setAttr ymMavoClumpToolNodeShape1.clumpConsistent 1"));
    EXPECT_TRUE(groom() == clumped);
    ASSERT_TRUE(mayasim::undo());  // the attribute edit
    ASSERT_TRUE(mayasim::undo());
    EXPECT_TRUE(groom() == unclumped);
    ASSERT_TRUE(mayasim::redo());
    EXPECT_TRUE(groom() == clumped);

    // The tips pulled onto the curve.
    ASSERT_TRUE(mel("setAttr ymMavoClumpCurveSetShape1.clumpWeights1[0].clumpWeights1_FloatValue 1; "
                    "setAttr ymMavoClumpCurveSetShape1.clumpWeights1[1].clumpWeights1_Position 1; "
                    "setAttr ymMavoClumpCurveSetShape1.clumpWeights1[1].clumpWeights1_FloatValue 0; "
                    "setAttr ymMavoClumpCurveSetShape1.clumpWeights1[1].clumpWeights1_Interp 1"))
        << messages(mayasim::MessageKind::Error);
    const Groom pulled = groom();
    std::size_t closer = 0, pulledMembers = 0;
    for (std::size_t s = 0; s < pulled.size(); ++s) {
        if (clumped.sameStrand(unclumped, s)) {
            EXPECT_TRUE(pulled.sameStrand(clumped, s)) << "a strand of no clump, " << s;
            continue;
        }
        ++pulledMembers;
        closer += fromPolygon(cvs, pulled.tip(s)) < 0.5 * fromPolygon(cvs, unclumped.tip(s)) ? 1 : 0;
    }
    EXPECT_EQ(pulledMembers, members);
    EXPECT_GE(double(closer), 0.9 * double(members));
}

}  // namespace
}  // namespace studio
