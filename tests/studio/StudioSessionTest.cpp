// A groomer's session on a head, as a studio user scripts it: ymMavo loaded by name, a fur node made on
// the head by MEL, density down and up, a comb stroke and a trim stroke through the viewport's pointer
// events, a clump made with the clump tool, debris added by the command's own example, the groom through
// Alembic and back, the scene saved and opened in a new session, clump curves with a guide-curve deformer
// and a skinning node on them, the play phase with curves bent and moved and the head swelling, a braid
// from a curve, and the groom through maya-usd into a new scene. The length, brush, smooth and mask steps
// and the renders have sessions of their own beside this one.
// Every step is checked on the strands themselves, every edit is one undo step whose undo and redo give the
// groom back bit for bit (but for the strands a density change grows again), and the pictures of the groom
// through the viewport's fur drawer change where the step acted and nowhere else.
#include "StudioSupport.h"

#include <maya/MCommandResult.h>
#include <maya/MDoubleArray.h>
#include <maya/MFileIO.h>
#include <maya/MFnMesh.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MPointArray.h>
#include <maya/MStringArray.h>
#include <mavotest/DebrisPrototypes.h>
#include <mavotest/TempDir.h>

#include <pxr/base/plug/registry.h>

#include <sys/stat.h>

#include <algorithm>
#include <map>

namespace studio {
namespace {

constexpr double kDensity = 200.0;

// A box of port pixels, grown by `margin` and clipped to the view.
struct PixelBox {
    int x0 = FrontView::kPixels, y0 = FrontView::kPixels, x1 = -1, y1 = -1;
    void add(const Yvec3<float>& p) {
        const int x = int(std::floor(FrontView::px(p.x))), y = int(std::floor(FrontView::py(p.y)));
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    void addStrand(const std::vector<Yvec3<float>>& strand) {
        for (const Yvec3<float>& p : strand) add(p);
    }
    bool contains(int x, int y, int margin) const {
        return x >= x0 - margin && x <= x1 + margin && y >= y0 - margin && y <= y1 + margin;
    }
};

// The pixels two pictures differ in, as port pixels (the image's rows run from the top).
std::vector<std::pair<int, int>> changedPixels(const mayasim::Image& a, const mayasim::Image& b) {
    std::vector<std::pair<int, int>> out;
    if (a.width != b.width || a.height != b.height) return out;
    for (int row = 0; row < a.height; ++row)
        for (int x = 0; x < a.width; ++x)
            if (a.pixel(x, row) != b.pixel(x, row)) out.emplace_back(x, a.height - 1 - row);
    return out;
}

// The step changed the picture, and only near the strands it changed (those of `before` and `after` that
// differ, both poses) and the other things it moved (`alsoMoved`, points in world space).
void expectPictureChangedWhereStrandsDid(const mayasim::Image& was, const mayasim::Image& now, const Groom& before,
                                         const Groom& after, const std::vector<Yvec3<float>>& alsoMoved = {}) {
    PixelBox acted;
    for (const Yvec3<float>& p : alsoMoved) acted.add(p);
    if (before.size() != after.size()) {
        for (const auto& s : before.strands) acted.addStrand(s);
        for (const auto& s : after.strands) acted.addStrand(s);
    } else {
        for (std::size_t s = 0; s < before.size(); ++s)
            if (!before.sameStrand(after, s)) acted.addStrand(before.strands[s]), acted.addStrand(after.strands[s]);
    }
    const std::vector<std::pair<int, int>> changed = changedPixels(was, now);
    EXPECT_GT(changed.size(), 20u);
    std::size_t outside = 0;
    for (const auto& [x, y] : changed) outside += acted.contains(x, y, 3) ? 0 : 1;
    EXPECT_EQ(outside, 0u) << "of " << changed.size() << " changed pixels, acted on [" << acted.x0 << ", " << acted.x1
                           << "] x [" << acted.y0 << ", " << acted.y1 << "]";
}

class StudioSession : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        const MObject head = makeHead();
        // The mesh is made under a new transform, which it returns.
        MFnDependencyNode(head).setName("head");
        // The scene's folder keeps the files its nodes write beside it.
        ASSERT_TRUE(MFileIO::setCurrentFile(MString(m_files.file("scene.ma").c_str())));
    }
    void savePicture(const mayasim::Image& image, const std::string& step) {
        mkdir("pictures", 0755);
        EXPECT_TRUE(mayasim::writePng(image, "pictures/" + step + ".png"));
    }
    void selectFur() { ASSERT_TRUE(mel("select -r " + m_furTransform, false)); }
    // Grows the fur node on the head.
    void grow() { ASSERT_NO_FATAL_FAILURE(growFurOnHead(kDensity)); }
    mavotest::TempDir m_files;
};

TEST_F(StudioSession, AGroomersSessionOnAHead) {
    const mayasim::Image bare = picture();
    // Grown: every root on the head's surface (the faces lie inside the sphere by at most their sag), every
    // strand leaving it outwards.
    ASSERT_NO_FATAL_FAILURE(grow());
    const Groom grown = groom();
    ASSERT_GT(grown.size(), 200u);
    for (std::size_t s = 0; s < grown.size(); ++s) {
        const Yvec3<float> r = grown.root(s), t = grown.tip(s);
        const float rootRadius = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
        const float tipRadius = std::sqrt(t.x * t.x + t.y * t.y + t.z * t.z);
        ASSERT_GT(rootRadius, 0.97f) << s;
        ASSERT_LT(rootRadius, 1.0001f) << s;
        ASSERT_GT(tipRadius, rootRadius + 0.5f * grown.length(s)) << s;
    }
    const mayasim::Image grownPicture = picture();
    savePicture(grownPicture, "grown");
    expectPictureChangedWhereStrandsDid(bare, grownPicture, Groom(), grown);

    // Density halved and given back: about half the strands, then as many as at first, those both densities
    // share unchanged and the others grown again at their roots. The undo, and the density typed back while
    // the groom is the halved one, give the strands from before the change bit for bit.
    const auto [full, halved] = edit(
        "density down", [&] { ASSERT_TRUE(mel("setAttr " + m_furShape + ".masterDensity 100")); },
        Undo::Exact);
    EXPECT_GT(double(halved.size()), 0.35 * double(full.size()));
    EXPECT_LT(double(halved.size()), 0.65 * double(full.size()));
    for (std::size_t s = 0; s < halved.size(); ++s) EXPECT_TRUE(halved.sameStrand(grown, s)) << s;
    const auto [low, restored] = edit(
        "density up",
        [&] { ASSERT_TRUE(mel("setAttr " + m_furShape + ".masterDensity " + std::to_string(kDensity))); },
        Undo::Exact);
    ASSERT_EQ(restored.size(), grown.size());
    EXPECT_TRUE(restored == full) << "density typed back, by up to " << largestDifference(restored, full);
    for (std::size_t s = 0; s < restored.size(); ++s) {
        EXPECT_EQ(std::memcmp(&restored.root(s), &grown.root(s), sizeof(Yvec3<float>)), 0) << s;
        EXPECT_TRUE(s >= halved.size() || restored.sameStrand(grown, s)) << s;
        EXPECT_NEAR(restored.length(s), grown.length(s), 0.02f * grown.length(s)) << s;
    }

    // Combed to the right across the forehead: the strands under the brush lean right at their tips, their
    // roots stay, and no strand whose root lies beyond the brush and its fall-off moves.
    ASSERT_TRUE(mel("ymMavoCombContext comb1; setToolTo comb1; ymMavoCombContext -e -radius 10 -fallOff 20 comb1",
                    false));
    const short browY = FrontView::pixelY(0.7);
    const std::vector<mayasim::PointerEvent> combPath = {
        {70, browY}, {85, browY}, {100, browY}, {115, browY}, {130, browY}};
    const mayasim::Image uncombedPicture = picture();
    const auto [uncombed, combed] = edit("comb stroke", [&] { ASSERT_TRUE(mayasim::stroke(combPath)); });
    std::size_t moved = 0;
    double rightwards = 0.0, leftwards = 0.0;
    for (std::size_t s = 0; s < combed.size(); ++s) {
        if (combed.sameStrand(uncombed, s)) continue;
        ++moved;
        EXPECT_EQ(std::memcmp(&combed.root(s), &uncombed.root(s), sizeof(Yvec3<float>)), 0) << s;
        const double dx = double(combed.tip(s).x) - double(uncombed.tip(s).x);
        (dx > 0.0 ? rightwards : leftwards) += std::fabs(dx);
        // The brush reaches the strands that come within its radius and fall-off of the path on the screen.
        double nearest = 1e9;
        for (const Yvec3<float>& p : uncombed.strands[s]) {
            const double x = FrontView::px(p.x), y = FrontView::py(p.y);
            const double beyond = x < 70.0 ? 70.0 - x : x > 130.0 ? x - 130.0 : 0.0;
            nearest = std::min(nearest, std::hypot(beyond, y - browY));
        }
        EXPECT_LE(nearest, 10.0 + 20.0 + 1.0) << s;
    }
    EXPECT_GT(moved, 10u);
    // Laid along the stroke: the tips' moves to the right outweigh those to the left many times over.
    EXPECT_GT(rightwards, 5.0 * leftwards);
    ASSERT_TRUE(mel("setToolTo selectSuperContext", false));
    const mayasim::Image combedPicture = picture();
    savePicture(combedPicture, "combed");
    expectPictureChangedWhereStrandsDid(uncombedPicture, combedPicture, uncombed, combed);

    // Cut along a line above the crown: the strands the cut caught end at it, shorter than they were, and
    // reached across it with roots facing the camera (the tool leaves those facing away); they are most of
    // those that reached across it. The others keep every vertex.
    float highest = -1.0f;
    for (std::size_t s = 0; s < combed.size(); ++s)
        for (const Yvec3<float>& p : combed.strands[s]) highest = std::max(highest, p.y);
    ASSERT_GT(highest, 1.1f);
    const short cutY = FrontView::pixelY(1.0 + 0.5 * (highest - 1.0));
    const double cutHeight = (double(cutY) / FrontView::kPixels - 0.5) * FrontView::kWidth + FrontView::kCentreY;
    const double pixel = FrontView::kWidth / FrontView::kPixels;
    ASSERT_TRUE(mel("ymMavoTrimContext trim1; setToolTo trim1", false));
    const std::vector<mayasim::PointerEvent> cutPath = {{10, cutY}, {55, cutY}, {100, cutY}, {145, cutY}, {190, cutY}};
    const auto [uncut, cut] = edit("trim stroke", [&] { ASSERT_TRUE(mayasim::stroke(cutPath)); });
    std::size_t shortened = 0, across = 0;
    for (std::size_t s = 0; s < cut.size(); ++s) {
        float top = -1.0f;
        for (const Yvec3<float>& p : uncut.strands[s]) top = std::max(top, p.y);
        const Yvec3<float> r = uncut.root(s);
        // The root's normal taken as the sphere's; the tool takes the mesh's, off by a little near the outline.
        const double facing = (0.0 - r.x) * r.x + (FrontView::kCentreY - r.y) * r.y + (10.0 - r.z) * r.z;
        if (facing > 0.5 && top > cutHeight + pixel) ++across;
        if (cut.sameStrand(uncut, s)) continue;
        ++shortened;
        EXPECT_GT(facing, -0.5) << s;
        EXPECT_GT(top, cutHeight - pixel) << s;
        EXPECT_LT(cut.length(s), uncut.length(s)) << s;
        EXPECT_NEAR(cut.tip(s).y, cutHeight, 3.0 * pixel) << s;
    }
    EXPECT_GT(shortened, 10u);
    EXPECT_GT(double(shortened), 0.5 * double(across));
    ASSERT_TRUE(mel("setToolTo selectSuperContext", false));
    const mayasim::Image cutPicture = picture();
    savePicture(cutPicture, "cut");
    expectPictureChangedWhereStrandsDid(combedPicture, cutPicture, uncut, cut);
    ASSERT_TRUE(mel("setToolTo selectSuperContext", false));

    // Clumps detected over the groom first, as a groomer starts clumping; then a clump made with the clump
    // tool at the brow, a press and Enter: one undo step that gathers the strands about the press to a new
    // curve and clumps them with the new set's weights. With the set's first weight falling from 1 at the
    // root to 0 at the tip, the members come closer to their curve towards their tips, and the strands of
    // no other clump move.
    ASSERT_TRUE(mel("ymMavoClump -detectClumps 40")) << messages(mayasim::MessageKind::Error);
    ASSERT_TRUE(mel("ymMavoClumpToolContext clump1; setToolTo clump1; ymMavoClumpToolContext -e -createMode 0 "
                    "-majorRadius 0.35 -minorRadius 0.35 clump1",
                    false));
    ASSERT_TRUE(mayasim::movePointer({1, 1}));
    ASSERT_NO_FATAL_FAILURE(selectFur());
    const short clumpX = FrontView::pixelX(0.0), clumpY = FrontView::pixelY(0.7);
    const auto [unclumped, gathered] = edit("clump create", [&] {
        ASSERT_TRUE(mayasim::stroke({{clumpX, clumpY}, {clumpX, clumpY}}));
        ASSERT_TRUE(mayasim::completeAction());
    });
    EXPECT_FALSE(gathered == unclumped) << "the create clumps the strands about the press";
    ASSERT_TRUE(mel("setToolTo selectSuperContext", false));
    const std::vector<std::string> curveNames = nodesOfType("nurbsCurve");
    ASSERT_EQ(curveNames.size(), 1u);
    const MDagPath clumpCurvePath = shapePath(curveNames[0]);
    ASSERT_TRUE(clumpCurvePath.isValid());
    MPointArray clumpCvs;
    ASSERT_TRUE(MFnNurbsCurve(clumpCurvePath).getCVs(clumpCvs, MSpace::kWorld));
    // The distance of a point from the curve's control polygon.
    const auto fromCurve = [&](const Yvec3<float>& p) {
        double best = 1e30;
        for (unsigned int i = 1; i < clumpCvs.length(); ++i) {
            const MVector a = clumpCvs[i - 1], b = clumpCvs[i], q(p.x, p.y, p.z);
            const MVector ab = b - a;
            const double t = std::clamp((q - a) * ab / std::max(ab * ab, 1e-30), 0.0, 1.0);
            best = std::min(best, (q - (a + ab * t)).length());
        }
        return best;
    };
    ASSERT_TRUE(mel("setAttr ymMavoClumpCurveSetShape1.splineWeights[0].splineWeights_FloatValue 1; "
                    "setAttr ymMavoClumpCurveSetShape1.clumpWeights1[0].clumpWeights1_FloatValue 1; "
                    "setAttr ymMavoClumpCurveSetShape1.clumpWeights1[1].clumpWeights1_Position 1; "
                    "setAttr ymMavoClumpCurveSetShape1.clumpWeights1[1].clumpWeights1_FloatValue 0; "
                    "setAttr ymMavoClumpCurveSetShape1.clumpWeights1[1].clumpWeights1_Interp 1"))
        << messages(mayasim::MessageKind::Error);
    const Groom clumped = groom();
    ASSERT_EQ(clumped.size(), gathered.size());
    std::size_t members = 0, closer = 0;
    for (std::size_t s = 0; s < clumped.size(); ++s) {
        if (clumped.sameStrand(gathered, s)) continue;
        ++members;
        EXPECT_EQ(std::memcmp(&clumped.root(s), &gathered.root(s), sizeof(Yvec3<float>)), 0) << s;
        closer += fromCurve(clumped.tip(s)) < fromCurve(gathered.tip(s)) ? 1 : 0;
        EXPECT_LT(std::hypot(double(gathered.root(s).x), double(gathered.root(s).y) - 0.7), 0.35 + 0.35) << s;
    }
    EXPECT_GT(members, 10u);
    EXPECT_GE(double(closer), 0.9 * double(members));
    const mayasim::Image clumpedPicture = picture();
    savePicture(clumpedPicture, "clumped");
    expectPictureChangedWhereStrandsDid(cutPicture, clumpedPicture, unclumped, clumped);
    const Groom& groomed = clumped;

    // Debris by the command's own example, on a node nothing has evaluated yet: the first add places one
    // instance on each listed strand.
    const std::string prototypes = mavotest::writeDebrisPrototypeFolder(m_files.file("debris"));
    ASSERT_TRUE(mel("ymMavoDebris -cdb " + m_furTransform));
    const std::string debris = m_furTransform + "_debris";
    ASSERT_TRUE(mel("setAttr -type \"string\" " + debris + "Shape.objDirectoryPath \"" + prototypes + "\"; select -r " +
                    debris));
    ASSERT_TRUE(mel("ymMavoDebris -add \"12 34 34 56\""));
    MCommandResult r;
    ASSERT_TRUE(mayasim::executeMel("ymMavoDebris -getStrands " + debris, r));
    MIntArray on;
    r.getResult(on);
    std::vector<int> strands;
    for (unsigned int i = 0; i < on.length(); ++i) strands.push_back(on[i]);
    EXPECT_EQ(strands, (std::vector<int>{12, 34, 34, 56}));
    EXPECT_TRUE(groom() == groomed) << "debris leaves the strands as they are";

    // Through Alembic and back: the groom written by ymMavoExport and read by ymMavoCreate onto the head
    // again gives a new fur node with every groomed strand, vertex for vertex to the rounding of carrying
    // them into the new node's surface space and out again; undone, the groom is left as it was.
    EXPECT_LT(largestDifference(throughAlembic(m_files.file("groom.abc")), groomed), 5e-5f);
    EXPECT_EQ(nodesOfType("ymMavoFurNode").size(), 1u);
    EXPECT_TRUE(groom() == groomed);
    ASSERT_TRUE(mel("select -r " + debris, false));

    // Saved and opened in a new session: the same groom, bit for bit, and the same debris.
    const std::string scene = m_files.file("groom.ma");
    ASSERT_TRUE(MFileIO::saveAs(MString(scene.c_str())));
    endSession();
    ASSERT_NO_FATAL_FAILURE(startSession());
    ASSERT_TRUE(mel("file -f -o \"" + scene + "\"", false));
    ASSERT_NO_FATAL_FAILURE(makeFrontView());
    EXPECT_TRUE(groom() == groomed);
    ASSERT_TRUE(mayasim::executeMel("ymMavoDebris -getStrands " + debris, r));
    r.getResult(on);
    std::vector<int> reopened;
    for (unsigned int i = 0; i < on.length(); ++i) reopened.push_back(on[i]);
    EXPECT_EQ(reopened, strands);

    // Clumps found and made into curves, a guide-curve deformer bound to them, the scene saved (which
    // writes the groom the play phase loads) and played. The curves follow the surface: moved as a whole
    // by their transform, a curve's root goes back onto its place on the head and no strand moves. Bent
    // by its control points past the root, the strands bound to it follow towards +x and the others stay.
    ASSERT_TRUE(mel("ymMavoDetectClumps -dc1 12 -mnc " + m_furTransform)) << messages(mayasim::MessageKind::Error);
    ASSERT_FALSE(nodeNamed("clump_2").isNull());
    ASSERT_TRUE(mel("ymMavoDeformer -gcd -n gcd1 " + m_furTransform + " strandControlCurves"))
        << messages(mayasim::MessageKind::Error);
    // A skinning node on the same curves, which the play phase's checks below turn on and off by its envelope.
    ASSERT_TRUE(mel("select -r " + m_furTransform + " strandControlCurves; ymMavoSkinning -cn -sm curves"))
        << messages(mayasim::MessageKind::Error);
    const std::vector<std::string> skinningNodes = nodesOfType("ymMavoFurSkinningNode");
    ASSERT_EQ(skinningNodes.size(), 1u);
    const std::string skin = skinningNodes[0];
    ASSERT_TRUE(MFileIO::save());
    ASSERT_TRUE(mel("setAttr " + m_furShape + ".phase 1")) << messages(mayasim::MessageKind::Error);
    // Skinned, the strands follow a curve moved whole.
    {
        const Groom still = groom();
        ASSERT_TRUE(mel("setAttr clump_2.translateX 0.3"));
        const Groom skinned = groom();
        std::size_t carried = 0;
        for (std::size_t s = 0; s < skinned.size(); ++s) {
            if (skinned.sameStrand(still, s)) continue;
            ++carried;
            EXPECT_GT(skinned.tip(s).x, still.tip(s).x) << s;
        }
        EXPECT_GT(carried, 10u);
        ASSERT_TRUE(mel("setAttr clump_2.translateX 0"));
        EXPECT_TRUE(groom() == still) << "the curve back in place gives the strands back";
    }
    ASSERT_TRUE(mel("setAttr " + skin + ".envelope 0")) << messages(mayasim::MessageKind::Error);
    const Groom played = groom();
    ASSERT_EQ(played.size(), groomed.size());
    // Played, the groom loaded back from its file is the one groomed, to the rounding of its new origin.
    EXPECT_LT(largestDifference(played, groomed), 1e-5f);
    ASSERT_TRUE(mel("setAttr clump_2.translateX 0.3"));
    EXPECT_TRUE(groom() == played) << "a curve moved whole keeps its root on the head";
    ASSERT_TRUE(mel("setAttr clump_2.translateX 0"));
    const mayasim::Image playedPicture = picture();
    const MDagPath curvePath = shapePath("clump_2");
    ASSERT_TRUE(curvePath.isValid());
    MFnNurbsCurve curve(curvePath);
    MPointArray cvs;
    ASSERT_TRUE(curve.getCVs(cvs, MSpace::kObject));
    ASSERT_GT(cvs.length(), 2u);
    // The curve is drawn too, between its control points.
    std::vector<Yvec3<float>> curvePoints;
    const auto addCurvePoints = [&] {
        MPointArray world;
        ASSERT_TRUE(curve.getCVs(world, MSpace::kWorld));
        for (unsigned int i = 0; i < world.length(); ++i)
            curvePoints.emplace_back(float(world[i].x), float(world[i].y), float(world[i].z));
    };
    addCurvePoints();
    for (unsigned int i = 1; i < cvs.length(); ++i) cvs[i].x += 0.3 * double(i) / double(cvs.length() - 1);
    ASSERT_TRUE(curve.setCVs(cvs, MSpace::kObject));
    ASSERT_TRUE(curve.updateCurve());
    addCurvePoints();
    const Groom deformed = groom();
    ASSERT_EQ(deformed.size(), played.size());
    std::size_t followed = 0;
    double sideways = 0.0, backwards = 0.0;
    for (std::size_t s = 0; s < deformed.size(); ++s) {
        if (deformed.sameStrand(played, s)) continue;
        ++followed;
        const double dx = double(deformed.tip(s).x) - double(played.tip(s).x);
        (dx > 0.0 ? sideways : backwards) += std::fabs(dx);
    }
    EXPECT_GT(followed, 10u);
    EXPECT_LT(followed, deformed.size() / 2) << "only the strands bound to the bent curve";
    EXPECT_GT(sideways, 10.0 * backwards);
    const mayasim::Image deformedPicture = picture();
    savePicture(deformedPicture, "deformed");
    expectPictureChangedWhereStrandsDid(playedPicture, deformedPicture, played, deformed, curvePoints);

    // Played while the head swells by a tenth: every root stays on the head's surface, now the larger one.
    const MDagPath headPath = shapePath("head");
    ASSERT_TRUE(headPath.isValid());
    MFnMesh headMesh(headPath);
    MPointArray headPoints;
    ASSERT_TRUE(headMesh.getPoints(headPoints, MSpace::kObject));
    MPointArray swollen = headPoints;
    for (unsigned int i = 0; i < swollen.length(); ++i) swollen[i] = MPoint(MVector(swollen[i]) * 1.1);
    ASSERT_TRUE(headMesh.setPoints(swollen, MSpace::kObject));
    const Groom onSwollen = groom();
    ASSERT_EQ(onSwollen.size(), deformed.size());
    for (std::size_t s = 0; s < onSwollen.size(); ++s) {
        const Yvec3<float> r = onSwollen.root(s);
        const float radius = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
        EXPECT_GT(radius, 0.97f * 1.1f) << s;
        EXPECT_LT(radius, 1.1001f) << s;
    }
    ASSERT_TRUE(headMesh.setPoints(headPoints, MSpace::kObject));

    // A braid from a curve hanging in front of the face: ymMavoBraid makes one braid node on it in one
    // undo step, whose three strands run along the curve within the braid's width and leave the groom
    // as it is. The braid's own drawer draws its proxy strands (its surfaces are Maya's own shapes),
    // so with the proxy shown the picture changes where the strands run and nowhere else.
    {
        const mayasim::Image unbraided = picture();
        const Groom before = groom();
        MPointArray guide;
        MDoubleArray knots;
        for (int i = 0; i < 5; ++i) {
            guide.append(MPoint(0.05 * std::sin(1.3 * i), 0.6 - 0.3 * i, 1.6));
            knots.append(double(i));
        }
        MFnNurbsCurve made;
        MStatus status;
        const MObject curveTransform =
            made.create(guide, knots, 1, MFnNurbsCurve::kOpen, false, false, MObject::kNullObj, &status);
        ASSERT_TRUE(status);
        MFnDependencyNode(curveTransform).setName("braidCurve");
        const std::size_t steps = mayasim::undoQueueLength();
        ASSERT_TRUE(mel("ymMavoBraid braidCurve")) << messages(mayasim::MessageKind::Error);
        EXPECT_EQ(mayasim::undoQueueLength(), steps + 1);
        const std::vector<std::string> braidNodes = nodesOfType("ymMavoBraidNode");
        ASSERT_EQ(braidNodes.size(), 1u);
        const std::string braid = braidNodes[0];
        ASSERT_TRUE(mel("setAttr " + braid + ".braidSize 0.25; setAttr " + braid + ".displayProxy 1"))
            << messages(mayasim::MessageKind::Error);
        EXPECT_TRUE(groom() == before) << "a braid leaves the strands as they are";
        // The braid's three strand paths, beside the curve by at most the braid's width.
        std::vector<Yvec3<float>> braidPoints;
        const auto fromGuide = [&](const MPoint& q) {
            double best = 1e30;
            for (unsigned int i = 1; i < guide.length(); ++i) {
                const MVector a = guide[i - 1], ab = guide[i] - guide[i - 1];
                const double t = std::clamp((MVector(q) - a) * ab / (ab * ab), 0.0, 1.0);
                best = std::min(best, (MVector(q) - (a + ab * t)).length());
            }
            return best;
        };
        for (const char* path : {"Path1", "Path2", "Path3"}) {
            const MDagPath strandPath = shapePath(path);
            ASSERT_TRUE(strandPath.isValid()) << path;
            MPointArray points;
            ASSERT_TRUE(MFnNurbsCurve(strandPath).getCVs(points, MSpace::kWorld));
            ASSERT_GT(points.length(), 10u) << path;
            double lowest = 1e30, highest = -1e30;
            for (unsigned int i = 0; i < points.length(); ++i) {
                EXPECT_LT(fromGuide(points[i]), 0.25) << path << " " << i;
                lowest = std::min(lowest, points[i].y), highest = std::max(highest, points[i].y);
                braidPoints.emplace_back(float(points[i].x), float(points[i].y), float(points[i].z));
            }
            EXPECT_GT(highest - lowest, 0.9 * 1.2) << path << " runs the curve's length";
        }
        const mayasim::Image braided = picture();
        savePicture(braided, "braid");
        expectPictureChangedWhereStrandsDid(unbraided, braided, before, groom(), braidPoints);
        // Undone, the braid is gone and the picture is the one before.
        ASSERT_TRUE(mayasim::undo());  // the display settings
        ASSERT_TRUE(mayasim::undo());  // the braid
        EXPECT_TRUE(nodesOfType("ymMavoBraidNode").empty());
        EXPECT_TRUE(changedPixels(unbraided, picture()).empty());
        ASSERT_TRUE(mel("delete braidCurve", false));
    }

    // Back in the groom phase, through maya-usd and back into a new scene: the imported node is in the
    // groom phase it was exported in, with the groomed strands bit for bit.
    ASSERT_TRUE(mel("setAttr " + m_furShape + ".phase 0")) << messages(mayasim::MessageKind::Error);
    EXPECT_TRUE(groom() == groomed);
    ASSERT_TRUE(mel("loadPlugin ymMavoUsd; loadPlugin mayaUsdPlugin", false));
    PXR_NS::PlugRegistry::GetInstance().RegisterPlugins(MAVO_SCHEMA_RESOURCES);
    const std::string usd = m_files.file("groom.usda");
    ASSERT_TRUE(mel("mayaUSDExport -file \"" + usd + "\" -frameRange 1 1 -chaser mavo", false))
        << messages(mayasim::MessageKind::Error);
    ASSERT_TRUE(mel("file -f -new", false));
    ASSERT_TRUE(mel("mayaUSDImport -file \"" + usd + "\" -chaser Mavo", false)) << messages(mayasim::MessageKind::Error);
    const std::vector<std::string> imported = nodesOfType("ymMavoFurNode");
    ASSERT_EQ(imported.size(), 1u);
    m_furShape = imported[0];
    EXPECT_EQ(MFnDependencyNode(furShape()).findPlug("phase", true).asShort(), 0);
    const Groom roundTrip = groom();
    EXPECT_TRUE(roundTrip == groomed);
}

}  // namespace
}  // namespace studio

