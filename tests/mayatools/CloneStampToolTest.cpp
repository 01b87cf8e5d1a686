// The clone-stamp tool through the host's event path: the stamp's frame change against rotations composed
// with Eigen, stamps (onto their own spot, half round, leaning by opacity), the source turn's stored angle,
// empty areas, mirror strokes and floods, undo and redo, and the help line on entering the view.
#include "StrokeSupport.h"

#include <Eigen/Geometry>
#include <maya/MCommandResult.h>
#include <maya/MEvent.h>

#include <orvo/Yhmat3.h>
#include <orvo/Yhvec3.h>

#include "mavotest/MessageCapture.h"
#include "mavotest/Process.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>

namespace tooltest {
namespace {

Eigen::Vector3d eig(const Yvec3<float>& v) { return Eigen::Vector3d(v.x, v.y, v.z); }
Eigen::Vector3d eig(const Yvec3<double>& v) { return Eigen::Vector3d(v.x, v.y, v.z); }

// The frame change for column vectors, composed with Eigen: target normal onto +y, the turn about y,
// +y onto the source normal.
Eigen::Matrix3d columnFrameChange(const Eigen::Vector3d& target, const Eigen::Vector3d& source, double theta,
                                  bool flip) {
    const Eigen::Vector3d y = Eigen::Vector3d::UnitY();
    Eigen::Matrix3d turn = Eigen::AngleAxisd(theta, y).toRotationMatrix();
    if (flip) turn.row(2) *= -1.0;
    return Eigen::Quaterniond::FromTwoVectors(y, source).toRotationMatrix() * turn *
           Eigen::Quaterniond::FromTwoVectors(target, y).toRotationMatrix();
}

TEST(CloneStampFrame, TheFrameChangeAgreesWithEigenAndTheFlipReflects) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int k = 0; k < 50; ++k) {
        // Normals well away from -y, where the half turn's axis is a free choice.
        Eigen::Vector3d a(u(random), 0.3 + std::fabs(u(random)), u(random)), b(u(random), 0.3 + std::fabs(u(random)), u(random));
        a.normalize();
        b.normalize();
        const double theta = 3.0 * u(random);
        for (bool flip : {false, true}) {
            const Ymat3<double> r = YmMavoCloneStampContext::sourceFrameRotation(
                Yvec3<double>(a.x(), a.y(), a.z()), Yvec3<double>(b.x(), b.y(), b.z()), theta, flip);
            // The row-vector matrix is the transpose of the column composition.
            const Eigen::Matrix3d c = columnFrameChange(a, b, theta, flip);
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) EXPECT_NEAR(r(i, j), c(j, i), 1e-9) << k << " " << flip;
            EXPECT_NEAR(r.determinant(), flip ? -1.0 : 1.0, 1e-9);
            // The target normal goes to the source normal.
            const Yvec3<double> n = Yvec3<double>(a.x(), a.y(), a.z()) * r;
            EXPECT_NEAR((eig(n) - b).norm(), 0.0, 1e-9);
        }
    }
    // The same normal and no turn: the identity.
    const Ymat3<double> same =
        YmMavoCloneStampContext::sourceFrameRotation(Yvec3<double>(0, 0, 1), Yvec3<double>(0, 0, 1), 0.0, false);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(same(i, j), i == j ? 1.0 : 0.0, 1e-12);
}

class CloneStampToolTest : public StrokeTest {
protected:
    void SetUp() override {
        StrokeTest::SetUp();
        mayasim::setScriptPath({std::string(MAVO_MODULE_DIR) + "/ymMavo/scripts"});
        ASSERT_TRUE(mayasim::executeMel("ymMavoCloneStampContext clone1; setToolTo clone1; "
                                        "ymMavoCloneStampContext -e -radius 0.2 -fallOff 0 -scaleStrands false clone1"));
        // The host sets a context up at its first event.
        ASSERT_TRUE(mayasim::movePointer({1, 1}));
        m_context = static_cast<YmMavoCloneStampContext*>(mayasim::findContext("clone1"));
        ASSERT_NE(m_context, nullptr);
        ASSERT_NE(m_context->brushManip(), nullptr);
        ASSERT_NE(m_context->cloneStampManip(), nullptr);
    }
    // The source ring on the grid (world = groom space here) at a groom-space point.
    void placeSource(double x, double y) {
        YmMavoCloneStampManip* source = m_context->cloneStampManip();
        ASSERT_TRUE(source->setPosition(MPoint(x, y, 0.0)));
        ASSERT_TRUE(source->setNormal(MVector(0.0, 0.0, 1.0)));
        ASSERT_TRUE(source->setVisible(true));
    }
    // A click of the left button at a pixel: one stamp, committed at the release.
    void click(short x, short y, int modifiers = 0) {
        ASSERT_TRUE(mayasim::stroke({{x, y, MEvent::kLeftMouse, modifiers}, {x, y, MEvent::kLeftMouse, modifiers}}));
    }
    // The strand whose root is nearest to p, by looking at every enabled strand.
    const YMavoStrand* nearestRoot(const Eigen::Vector3d& p) {
        const YMavoStrand* best = nullptr;
        double d = 1e300;
        for (const YMavoStrand* s : groom().strands()) {
            if (!s || !s->isEnabled()) continue;
            const double e = (eig(s->vertices()[0]) - p).squaredNorm();
            if (e < d) {
                d = e;
                best = s;
            }
        }
        return best;
    }
    // The brush centre as the ray through its pixel put it.
    Eigen::Vector3d brushCentre() const {
        const MPoint p = m_context->brushManip()->position();
        return Eigen::Vector3d(p.x, p.y, p.z);
    }
    YmMavoCloneStampContext* m_context = nullptr;
};

TEST_F(CloneStampToolTest, AStampOntoItsOwnSpotKeepsEveryStrandAndIsOneUndoStep) {
    const std::vector<Yvec3<float>> before = positions();
    const std::size_t steps = mayasim::undoQueueLength();
    // The first stamp: no source shown yet, so source and target start on the pressed spot.
    click(100, 100);
    EXPECT_EQ(mayasim::undoQueueLength(), steps + 1);
    EXPECT_TRUE(m_context->cloneStampManip()->isVisible());
    EXPECT_FALSE(m_context->storedStrands().empty()) << "the stamp reached strands";
    const std::vector<Yvec3<float>> after = positions();
    for (std::size_t i = 0; i < before.size(); ++i) EXPECT_NEAR((eig(after[i]) - eig(before[i])).norm(), 0.0, 1e-5) << i;
    ASSERT_TRUE(mayasim::undo());
    EXPECT_TRUE(bitEqual(positions(), before));
    ASSERT_TRUE(mayasim::redo());
    EXPECT_TRUE(bitEqual(positions(), after));
}

TEST_F(CloneStampToolTest, AHalfTurnCarriesTheSourceShapesRoundAndTheFlipMirrorsThem) {
    const double pi = 3.14159265358979323846;
    for (bool flip : {false, true}) {
        SCOPED_TRACE(flip ? "flip" : "no flip");
        ASSERT_TRUE(mayasim::executeMel(std::string("ymMavoCloneStampContext -e -rotate 3.141592653589793 -flip ") +
                                        (flip ? "true" : "false") + " clone1"));
        const std::vector<Yvec3<float>> before = positions();
        const std::size_t n = groom().numVerticesPerStrand();
        placeSource(0.3, 0.5);
        click(120, 100);  // target near (0.7, 0.5)
        const Eigen::Vector3d target = brushCentre(), source(0.3, 0.5, 0.0);
        const Eigen::Matrix3d turn = columnFrameChange(Eigen::Vector3d::UnitZ(), Eigen::Vector3d::UnitZ(), pi, flip);
        std::size_t checked = 0;
        for (const YMavoStrand* t : groom().strands()) {
            const Eigen::Vector3d root = eig(before[t->index() * n]);
            if ((root - target).norm() > 0.2 - 1e-4) continue;
            // The source strand as it was before the stamp (source and target areas do not meet here).
            const Eigen::Vector3d sample = source + turn * (root - target);
            const YMavoStrand* src = nearestRoot(sample);
            ASSERT_NE(src, nullptr);
            const std::size_t s0 = src->index() * n;
            for (std::size_t i = 1; i < n; ++i) {
                const Eigen::Vector3d expected = root + turn.transpose() * (eig(before[s0 + i]) - eig(before[s0]));
                EXPECT_NEAR((eig(t->vertices()[i]) - expected).norm(), 0.0, 2e-4) << t->index() << " " << i;
            }
            ++checked;
        }
        EXPECT_GT(checked, 0u);
        ASSERT_TRUE(mayasim::completeAction());
        ASSERT_TRUE(mayasim::undo());
        EXPECT_TRUE(bitEqual(positions(), before));
    }
}

TEST_F(CloneStampToolTest, HalfOpacityLeansEachSegmentHalfwayByAngle) {
    ASSERT_TRUE(mayasim::executeMel("ymMavoCloneStampContext -e -opacity 0.5 clone1"));
    const std::vector<Yvec3<float>> before = positions();
    const std::size_t n = groom().numVerticesPerStrand();
    placeSource(0.3, 0.5);
    click(120, 100);
    const Eigen::Vector3d target = brushCentre(), source(0.3, 0.5, 0.0);
    std::size_t checked = 0;
    for (const YMavoStrand* t : groom().strands()) {
        const Eigen::Vector3d root = eig(before[t->index() * n]);
        if ((root - target).norm() > 0.2 - 1e-4) continue;
        const YMavoStrand* src = nearestRoot(source + (root - target));
        ASSERT_NE(src, nullptr);
        const std::size_t s0 = src->index() * n, t0 = t->index() * n;
        std::vector<Eigen::Vector3d> carried(n), blended(n);
        for (std::size_t i = 0; i < n; ++i) {
            carried[i] = root + eig(before[s0 + i]) - eig(before[s0]);
            blended[i] = eig(before[t0 + i]);
        }
        for (std::size_t p = 1; p < n; ++p) {
            const Eigen::Quaterniond full = Eigen::Quaterniond::FromTwoVectors(blended[p] - blended[p - 1],
                                                                              carried[p] - carried[p - 1]);
            const Eigen::Quaterniond half = Eigen::Quaterniond::Identity().slerp(0.5, full);
            for (std::size_t j = p; j < n; ++j) blended[j] = blended[p - 1] + half * (blended[j] - blended[p - 1]);
        }
        // The length moves halfway towards the source's (scaleStrands off); the shape is scaled about the root.
        double length = 0.0, srcLength = 0.0, blendedLength = 0.0;
        for (std::size_t i = 1; i < n; ++i) {
            length += (eig(before[t0 + i]) - eig(before[t0 + i - 1])).norm();
            srcLength += (eig(before[s0 + i]) - eig(before[s0 + i - 1])).norm();
            blendedLength += (blended[i] - blended[i - 1]).norm();
        }
        const double scale = (0.5 * length + 0.5 * srcLength) / blendedLength;
        for (std::size_t i = 1; i < n; ++i)
            EXPECT_NEAR((eig(t->vertices()[i]) - (root + scale * (blended[i] - root))).norm(), 0.0, 2e-4)
                << t->index() << " " << i;
        ++checked;
    }
    EXPECT_GT(checked, 0u);
}

TEST_F(CloneStampToolTest, TurningTheSourceStoresTheWrappedAngle) {
    ASSERT_TRUE(mayasim::executeMel("ymMavoCloneStampContext -e -rotate 3.0 clone1"));
    const std::size_t steps = mayasim::undoQueueLength();
    const int ctrl = MEvent::controlKey;
    // The turn is the last drag's: +50 pixels from the press.
    ASSERT_TRUE(mayasim::stroke({{100, 100, MEvent::kLeftMouse, ctrl}, {125, 100, MEvent::kLeftMouse, ctrl},
                                 {150, 100, MEvent::kLeftMouse, ctrl}, {150, 100, MEvent::kLeftMouse, ctrl}}));
    EXPECT_EQ(m_context->actionState(), 3);
    EXPECT_EQ(mayasim::undoQueueLength(), steps + 1);
    MCommandResult r;
    ASSERT_TRUE(mayasim::executeMel("ymMavoCloneStampContext -q -rotate clone1", r));
    double rotate = 0.0;
    r.getResult(rotate);
    EXPECT_NEAR(rotate, std::fmod(3.0 + double(50 * 0.01f), 6.283) - 6.283, 1e-7);
    EXPECT_NEAR(rotate, -2.783, 1e-6);
    EXPECT_EQ(m_context->rotationOffset(), 0.0);
}

// A new scene while the tool stays current takes the stamped fur node away with its groom: the tool, told of
// the new scene's selection, has no strands left to give back, and the new scene's work goes on.
TEST_F(CloneStampToolTest, ANewSceneWhileTheToolIsCurrentLeavesTheStampsOfTheOldGroomBehind) {
    click(100, 100);
    ASSERT_FALSE(m_context->storedStrands().empty()) << "the stamp reached strands";
    ASSERT_TRUE(mayasim::executeMel("file -f -new"));
    MCommandResult made;
    ASSERT_TRUE(mayasim::executeMel("createNode transform -n afterNew; select -r afterNew", made));
    EXPECT_TRUE(m_context->storedStrands().empty());
    EXPECT_FALSE(m_context->hasTarget());
}

TEST_F(CloneStampToolTest, AnEmptyTargetOrSourceAreaStampsNothingAndSaysSo) {
    const std::vector<Yvec3<float>> before = positions();
    placeSource(0.3, 0.5);
    {
        ASSERT_TRUE(mayasim::executeMel("ymMavoCloneStampContext -e -radius 0 -fallOff 0 clone1"));
        mavotest::MessageCapture capture;
        click(120, 100);
        EXPECT_NE(capture.warnings().find("nothing is stamped"), std::string::npos) << capture.warnings();
        EXPECT_TRUE(bitEqual(positions(), before));
    }
    {
        // In mirror mode the source ring's radius is the source area.
        ASSERT_TRUE(mayasim::executeMel("ymMavoCloneStampContext -e -radius 0.2 -lockRadius false -reflect 1 "
                                        "-sourceRadius 0 clone1"));
        mavotest::MessageCapture capture;
        ASSERT_TRUE(mayasim::stroke({{120, 100}, {121, 100}, {122, 100}}));
        EXPECT_NE(capture.warnings().find("nothing is mirrored"), std::string::npos) << capture.warnings();
        EXPECT_TRUE(bitEqual(positions(), before));
    }
}

TEST_F(CloneStampToolTest, DraggingTheTargetLeavesOnlyTheLastStampAndRedoBringsBackExactlyIt) {
    const std::vector<Yvec3<float>> before = positions();
    placeSource(0.3, 0.5);
    // Across the groom: every preview starts from the stored untouched strands.
    const std::size_t steps = mayasim::undoQueueLength();
    ASSERT_TRUE(mayasim::stroke({{60, 60}, {80, 70}, {100, 80}, {120, 100}, {130, 130}}));
    EXPECT_EQ(mayasim::undoQueueLength(), steps + 1);
    const std::vector<Yvec3<float>> after = positions();
    EXPECT_FALSE(bitEqual(after, before));
    const std::size_t n = groom().numVerticesPerStrand();
    const Eigen::Vector3d last = brushCentre();
    for (std::size_t s = 0; s < groom().numStrands(); ++s) {
        const bool changed = std::memcmp(&before[s * n], &after[s * n], n * sizeof(Yvec3<float>)) != 0;
        if (changed) {
            EXPECT_LE((eig(before[s * n]) - last).norm(), 0.2 + 1e-4) << s;
        }
    }
    ASSERT_TRUE(mayasim::undo());
    EXPECT_TRUE(bitEqual(positions(), before));
    ASSERT_TRUE(mayasim::redo());
    EXPECT_TRUE(bitEqual(positions(), after)) << "no preview's shape comes back with redo";
    // Enter commits; a stamp after it no longer takes this one back.
    ASSERT_TRUE(mayasim::completeAction());
    EXPECT_TRUE(m_context->storedStrands().empty());
}

TEST_F(CloneStampToolTest, EachOfSeveralStampsUndoesAndRedoesToTheGroomItsUserSaw) {
    // A second stamp without Enter first takes the earlier one back (its preview starts from the untouched
    // strands); with Enter between them the two add up. Either way every undo and redo gives back exactly
    // the groom that was on screen before and after that stamp.
    for (const bool confirm : {false, true}) {
        const std::string name = confirm ? "Enter between the stamps" : "no Enter";
        std::vector<std::vector<Yvec3<float>>> seen = {positions()};
        placeSource(0.3, 0.5);
        ASSERT_TRUE(mayasim::stroke({{100, 60}, {110, 70}, {120, 80}})) << name;
        seen.push_back(positions());
        if (confirm) {
            ASSERT_TRUE(mayasim::completeAction());
        }
        ASSERT_TRUE(mayasim::stroke({{80, 130}, {90, 130}, {100, 135}})) << name;
        seen.push_back(positions());
        click(130, 110);
        seen.push_back(positions());
        ASSERT_FALSE(bitEqual(seen[1], seen[0])) << name;
        ASSERT_FALSE(bitEqual(seen[2], seen[1])) << name;
        ASSERT_FALSE(bitEqual(seen[3], seen[2])) << name;
        for (int k = 2; k >= 0; --k) {
            ASSERT_TRUE(mayasim::undo()) << name;
            EXPECT_TRUE(bitEqual(positions(), seen[std::size_t(k)])) << name << ": undo back to step " << k;
        }
        for (int k = 1; k <= 3; ++k) {
            ASSERT_TRUE(mayasim::redo()) << name;
            EXPECT_TRUE(bitEqual(positions(), seen[std::size_t(k)])) << name << ": redo of step " << k;
        }
        for (int k = 0; k < 3; ++k) ASSERT_TRUE(mayasim::undo()) << name;
        ASSERT_TRUE(mayasim::completeAction());
    }
}

TEST_F(CloneStampToolTest, AStampTakenBackUndoesAndRedoesThroughTheGroomsTheUserSaw) {
    // Escape, leaving the tool, a selection change and a press off the surface each put an unconfirmed
    // stamp's strands back; the user then goes on grooming elsewhere. Walking the undo queue back to the
    // start and forward again, every undo and redo shows a groom that was on screen, and the steps of each
    // action undo to the groom before it and redo to the groom after it.
    struct Row {
        const char* name;
        // Takes the stamp back.
        std::function<void()> takeBack;
        // A further change to the groom away from the stamp.
        std::function<void()> further;
    };
    // The source is placed again: a selection change hides the ring, and a stamp with no ring shown takes its
    // source on the pressed spot.
    const auto secondStamp = [this] {
        placeSource(0.3, 0.5);
        click(60, 130);
    };
    const std::vector<Row> rows = {
        {"Escape", [] { ASSERT_TRUE(mayasim::abortAction()); }, secondStamp},
        {"tool switch, then a comb stroke",
         [] {
             ASSERT_TRUE(
                 mayasim::executeMel("ymMavoCombContext comb1; setToolTo comb1; "
                                     "ymMavoCombContext -e -radius 10 -fallOff 20 comb1"));
             // The host changes tools at the next event.
             ASSERT_TRUE(mayasim::movePointer({1, 1}));
         },
         [] {
             ASSERT_TRUE(mayasim::stroke({{60, 140}, {65, 142}, {70, 144}, {75, 146}, {80, 148}}));
         }},
        {"selection change", [] { ASSERT_TRUE(mayasim::executeMel("select -cl")); },
         [&] {
             ASSERT_TRUE(mayasim::executeMel("select -r furShape"));
             secondStamp();
         }},
        {"press off the surface", [this] { click(5, 5); }, secondStamp},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(mayasim::executeMel("setToolTo clone1"));
        ASSERT_TRUE(mayasim::movePointer({1, 1}));
        ASSERT_TRUE(m_context->hasTarget());
        // The groom after each action, and the undo queue's position after it.
        std::vector<std::vector<Yvec3<float>>> seen = {positions()};
        std::vector<std::size_t> at = {mayasim::undoQueuePosition()};
        const auto done = [&] {
            seen.push_back(positions());
            at.push_back(mayasim::undoQueuePosition());
        };
        placeSource(0.3, 0.5);
        click(120, 100);
        done();
        row.takeBack();
        if (HasFatalFailure()) return;
        done();
        row.further();
        if (HasFatalFailure()) return;
        done();
        ASSERT_FALSE(bitEqual(seen[1], seen[0]));
        ASSERT_TRUE(bitEqual(seen[2], seen[0])) << "the stamp was taken back";
        ASSERT_FALSE(bitEqual(seen[3], seen[2]));
        const auto wasSeen = [&](const std::vector<Yvec3<float>>& now) {
            return std::any_of(seen.begin(), seen.end(), [&](const auto& g) { return bitEqual(now, g); });
        };
        for (std::size_t k = seen.size() - 1; k > 0; --k) {
            while (mayasim::undoQueuePosition() > at[k - 1]) {
                ASSERT_TRUE(mayasim::executeMel("undo"));
                EXPECT_TRUE(wasSeen(positions())) << "undo within action " << k;
            }
            EXPECT_TRUE(bitEqual(positions(), seen[k - 1])) << "undo of action " << k;
        }
        for (std::size_t k = 1; k < seen.size(); ++k) {
            while (mayasim::undoQueuePosition() < at[k]) {
                ASSERT_TRUE(mayasim::executeMel("redo"));
                EXPECT_TRUE(wasSeen(positions())) << "redo within action " << k;
            }
            EXPECT_TRUE(bitEqual(positions(), seen[k])) << "redo of action " << k;
        }
        // The next row starts from the untouched groom again.
        while (mayasim::undoQueuePosition() > at[0]) ASSERT_TRUE(mayasim::executeMel("undo"));
        ASSERT_TRUE(bitEqual(positions(), seen[0]));
        ASSERT_TRUE(mayasim::executeMel("select -r furShape"));
    }
}

TEST_F(CloneStampToolTest, ASelectionUndoneWhileAStampWaitsLeavesTheGroomToTheUndoQueue) {
    // A stamp confirmed with Enter, a second one on the same spot left unconfirmed, then undo after undo back
    // past a selection: the undone selection change comes back while the tool still holds the second stamp's
    // untouched strands (which hold the first stamp), and the groom must stay the one the queue gives back.
    ASSERT_TRUE(mayasim::executeMel("select -cl"));
    ASSERT_TRUE(mayasim::executeMel("select -r furShape"));
    ASSERT_TRUE(m_context->hasTarget());
    const std::size_t start = mayasim::undoQueuePosition();
    std::vector<std::vector<Yvec3<float>>> seen = {positions()};
    placeSource(0.3, 0.5);
    click(120, 100);
    ASSERT_TRUE(mayasim::completeAction());
    seen.push_back(positions());
    placeSource(0.3, 0.8);
    click(120, 100);
    seen.push_back(positions());
    ASSERT_FALSE(bitEqual(seen[1], seen[0]));
    ASSERT_FALSE(bitEqual(seen[2], seen[1]));
    ASSERT_EQ(mayasim::undoQueuePosition(), start + 2);
    for (int k = 1; k >= 0; --k) {
        ASSERT_TRUE(mayasim::executeMel("undo"));
        EXPECT_TRUE(bitEqual(positions(), seen[std::size_t(k)])) << "undo of stamp " << k + 1;
    }
    ASSERT_TRUE(mayasim::executeMel("undo"));
    EXPECT_FALSE(m_context->hasTarget()) << "the selection was undone";
    EXPECT_TRUE(bitEqual(positions(), seen[0])) << "undo of the selection";
    ASSERT_TRUE(mayasim::executeMel("redo"));
    EXPECT_TRUE(bitEqual(positions(), seen[0])) << "redo of the selection";
    for (std::size_t k = 1; k <= 2; ++k) {
        ASSERT_TRUE(mayasim::executeMel("redo"));
        EXPECT_TRUE(bitEqual(positions(), seen[k])) << "redo of stamp " << k;
    }
}

TEST_F(CloneStampToolTest, AQueueStepDuringADragLeavesTheStampUndoingToTheGroomBeforeThePress) {
    // A script (a script job, a command port) may step the undo queue while a stamp is being dragged. When
    // the step is a selection change the tool hears of it in the middle of its stroke; the preview it has
    // drawn is its own and on no step, so the stamp it then commits must still undo to the groom from before
    // the press, and undo and redo walk only through grooms the user saw.
    MFnDagNode cameraFn(m_camera.transform());
    const std::string camera = cameraFn.partialPathName().asChar();
    struct Row {
        const char* name;
        // Leaves the queue with a selection change ahead (undone) or behind, the fur node still the target.
        std::function<void()> before;
        // The queue's step in the middle of the drag.
        const char* during;
    };
    const std::vector<Row> rows = {
        {"redo of a selection change",
         [&] {
             ASSERT_TRUE(mayasim::executeMel("select -add " + camera));
             ASSERT_TRUE(mayasim::executeMel("undo"));
         },
         "redo"},
        {"undo of a selection change", [&] { ASSERT_TRUE(mayasim::executeMel("select -add " + camera)); },
         "undo"},
        {"undo of a selection change after two stamps were undone",
         // The stamps' untouched strands, kept by the tool, hold the first stamp the queue has taken back.
         [&] {
             ASSERT_TRUE(mayasim::executeMel("select -add " + camera));
             placeSource(0.3, 0.5);
             click(120, 100);
             ASSERT_TRUE(mayasim::completeAction());
             placeSource(0.3, 0.8);
             click(120, 100);
             ASSERT_TRUE(mayasim::executeMel("undo"));
             ASSERT_TRUE(mayasim::executeMel("undo"));
         },
         "undo"},
    };
    const std::vector<Yvec3<float>> untouched = positions();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(mayasim::executeMel("select -r furShape"));
        row.before();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(m_context->hasTarget());
        const std::vector<Yvec3<float>> atPress = positions();
        ASSERT_TRUE(bitEqual(atPress, untouched));
        placeSource(0.3, 0.5);
        mayasim::clearToolJournal();
        ASSERT_TRUE(mayasim::press({60, 130}));
        ASSERT_TRUE(mayasim::drag({62, 130}));
        ASSERT_TRUE(mayasim::drag({64, 131}));
        const std::vector<Yvec3<float>> preview = positions();
        ASSERT_FALSE(bitEqual(preview, atPress)) << "the drag drew a preview";
        const std::size_t steps = mayasim::undoQueuePosition();
        ASSERT_TRUE(mayasim::executeMel(row.during));
        EXPECT_NE(mayasim::undoQueuePosition(), steps) << "the queue moved";
        ASSERT_TRUE(m_context->hasTarget());
        ASSERT_TRUE(mayasim::drag({66, 131}));
        ASSERT_TRUE(mayasim::release({66, 131}));
        const std::vector<Yvec3<float>> stamped = positions();
        ASSERT_FALSE(bitEqual(stamped, atPress));
        // The script history holds the one stroke the user made: the tool finalizes no command of its own
        // while the queue steps, when it could be no step.
        EXPECT_EQ(mayasim::toolJournal().size(), 1u);
        // Only strands of the stamp's area moved.
        const std::size_t n = groom().numVerticesPerStrand();
        const Eigen::Vector3d last = brushCentre();
        for (std::size_t s = 0; s < groom().numStrands(); ++s)
            if (std::memcmp(&atPress[s * n], &stamped[s * n], n * sizeof(Yvec3<float>)) != 0) {
                EXPECT_LE((eig(atPress[s * n]) - last).norm(), 0.2 + 1e-4) << s;
            }
        ASSERT_TRUE(mayasim::executeMel("undo"));
        EXPECT_TRUE(bitEqual(positions(), atPress)) << "undo of the stamp";
        ASSERT_TRUE(mayasim::executeMel("redo"));
        EXPECT_TRUE(bitEqual(positions(), stamped)) << "redo of the stamp";
        // Back to the start of the row through grooms the user saw, and forward again.
        const std::size_t end = mayasim::undoQueuePosition();
        std::size_t undone = 0;
        while (mayasim::undoQueuePosition() > 0) {
            ASSERT_TRUE(mayasim::executeMel("undo"));
            ++undone;
            EXPECT_TRUE(bitEqual(positions(), atPress)) << "undo " << undone;
        }
        while (mayasim::undoQueuePosition() < end) {
            ASSERT_TRUE(mayasim::executeMel("redo"));
            const bool last = mayasim::undoQueuePosition() == end;
            EXPECT_TRUE(bitEqual(positions(), last ? stamped : atPress))
                << "redo to " << mayasim::undoQueuePosition();
        }
        // The next row starts from the untouched groom again.
        ASSERT_TRUE(mayasim::completeAction());
        while (mayasim::undoQueuePosition() > 0) ASSERT_TRUE(mayasim::executeMel("undo"));
        ASSERT_TRUE(bitEqual(positions(), untouched));
    }
}

TEST_F(CloneStampToolTest, StrandsKeptForAStampThatWasUndoneAreNotWrittenBackOverTheGroomTheQueueGave) {
    // A stamp confirmed with Enter and a second one on the same spot left unconfirmed, both undone: the tool
    // still keeps the second stamp's untouched strands, which hold the first stamp. Whatever takes the second
    // stamp back next (a stamp elsewhere, a press off the surface, Escape) finds the groom the queue gave and
    // must not bring the undone first stamp back.
    struct Row {
        const char* name;
        std::function<void()> next;
        // Whether the action stamps (near the brush centre) and is one step.
        bool stamps;
    };
    const std::vector<Row> rows = {
        {"a stamp elsewhere",
         [this] {
             placeSource(0.6, 0.8);
             click(70, 70);
         },
         true},
        {"a press off the surface", [this] { click(5, 5); }, false},
        {"Escape", [] { ASSERT_TRUE(mayasim::abortAction()); }, false},
    };
    ASSERT_TRUE(mayasim::executeMel("select -r furShape"));
    const std::size_t start = mayasim::undoQueuePosition();
    const std::vector<Yvec3<float>> untouched = positions();
    const std::size_t n = groom().numVerticesPerStrand();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        placeSource(0.3, 0.5);
        click(120, 100);
        ASSERT_TRUE(mayasim::completeAction());
        ASSERT_FALSE(bitEqual(positions(), untouched));
        placeSource(0.3, 0.8);
        click(120, 100);
        ASSERT_TRUE(mayasim::executeMel("undo"));
        ASSERT_TRUE(mayasim::executeMel("undo"));
        ASSERT_TRUE(bitEqual(positions(), untouched));
        row.next();
        if (HasFatalFailure()) return;
        const std::vector<Yvec3<float>> after = positions();
        const Eigen::Vector3d centre = brushCentre();
        for (std::size_t s = 0; s < groom().numStrands(); ++s)
            if (std::memcmp(&untouched[s * n], &after[s * n], n * sizeof(Yvec3<float>)) != 0) {
                EXPECT_TRUE(row.stamps && (eig(untouched[s * n]) - centre).norm() <= 0.2 + 1e-4) << s;
            }
        EXPECT_EQ(mayasim::undoQueuePosition(), start + (row.stamps ? 1u : 0u));
        if (row.stamps) {
            ASSERT_TRUE(mayasim::executeMel("undo"));
            EXPECT_TRUE(bitEqual(positions(), untouched)) << "undo";
            ASSERT_TRUE(mayasim::executeMel("redo"));
            EXPECT_TRUE(bitEqual(positions(), after)) << "redo";
            ASSERT_TRUE(mayasim::completeAction());
            ASSERT_TRUE(mayasim::executeMel("undo"));
        }
        ASSERT_TRUE(bitEqual(positions(), untouched));
    }
}

TEST_F(CloneStampToolTest, AStampUndoneFromAScriptWhileTheNextIsDraggedStaysUndone) {
    // A stamp confirmed with Enter, then a second one on the same spot whose drag a script interrupts with
    // undo (the first stamp undone): the second stamp then stands on the groom the undo gave, as if the
    // first had never been, and undoing it (or the whole queue) gives that groom back.
    ASSERT_TRUE(mayasim::executeMel("select -r furShape"));
    const std::size_t start = mayasim::undoQueuePosition();
    const std::vector<Yvec3<float>> untouched = positions();
    // The press, drags and release of the second stamp; `during` runs between the second and third drag.
    auto secondStamp = [this](const std::function<void()>& during) {
        placeSource(0.3, 0.8);
        ASSERT_TRUE(mayasim::press({120, 100}));
        ASSERT_TRUE(mayasim::drag({122, 100}));
        ASSERT_TRUE(mayasim::drag({124, 101}));
        during();
        ASSERT_TRUE(mayasim::drag({126, 101}));
        ASSERT_TRUE(mayasim::release({126, 101}));
    };
    // The second stamp alone on the untouched groom.
    secondStamp([] {});
    if (HasFatalFailure()) return;
    const std::vector<Yvec3<float>> alone = positions();
    ASSERT_FALSE(bitEqual(alone, untouched));
    ASSERT_TRUE(mayasim::completeAction());
    ASSERT_TRUE(mayasim::executeMel("undo"));
    ASSERT_TRUE(bitEqual(positions(), untouched));

    placeSource(0.3, 0.5);
    click(120, 100);
    ASSERT_TRUE(mayasim::completeAction());
    const std::vector<Yvec3<float>> first = positions();
    ASSERT_FALSE(bitEqual(first, untouched));
    secondStamp([] { ASSERT_TRUE(mayasim::executeMel("undo")); });
    if (HasFatalFailure()) return;
    EXPECT_TRUE(bitEqual(positions(), alone)) << "the second stamp on the groom the undo gave";
    ASSERT_TRUE(mayasim::completeAction());
    ASSERT_TRUE(mayasim::executeMel("undo"));
    EXPECT_TRUE(bitEqual(positions(), untouched)) << "undo of the second stamp";
    const std::size_t end = mayasim::undoQueuePosition() + 1;
    while (mayasim::undoQueuePosition() > start) ASSERT_TRUE(mayasim::executeMel("undo"));
    EXPECT_TRUE(bitEqual(positions(), untouched)) << "undo of the whole queue";
    while (mayasim::undoQueuePosition() < end) ASSERT_TRUE(mayasim::executeMel("redo"));
    EXPECT_TRUE(bitEqual(positions(), alone)) << "redo of the whole queue";
}

// Run alone in a child process, so that its stamp is the session's first.
TEST_F(CloneStampToolTest, DISABLED_TheSessionsFirstStampUndoneLeavesItsKeptStrandsUnwritten) {
    ASSERT_TRUE(mayasim::executeMel("select -r furShape"));
    const std::size_t start = mayasim::undoQueuePosition();
    const std::vector<Yvec3<float>> untouched = positions();
    // A comb stroke over the spot, then back to the clone stamp.
    ASSERT_TRUE(mayasim::executeMel("ymMavoCombContext comb1; setToolTo comb1; "
                                    "ymMavoCombContext -e -radius 10 -fallOff 20 comb1"));
    ASSERT_TRUE(mayasim::movePointer({1, 1}));
    ASSERT_TRUE(mayasim::stroke({{110, 100}, {115, 101}, {120, 102}, {125, 103}, {130, 104}}));
    ASSERT_FALSE(bitEqual(positions(), untouched)) << "the comb stroke";
    ASSERT_TRUE(mayasim::executeMel("setToolTo clone1"));
    ASSERT_TRUE(mayasim::movePointer({1, 1}));
    // The first stamp, left unconfirmed: the strands it keeps hold the combed shapes.
    const std::vector<Yvec3<float>> combed = positions();
    placeSource(0.3, 0.5);
    click(120, 100);
    ASSERT_FALSE(bitEqual(positions(), combed)) << "the stamp";
    ASSERT_TRUE(mayasim::executeMel("undo"));
    ASSERT_TRUE(mayasim::executeMel("undo"));
    ASSERT_TRUE(bitEqual(positions(), untouched));
    ASSERT_EQ(mayasim::undoQueuePosition(), start);
    // Escape takes back unconfirmed stamps; the stamp is undone, and the combed shapes stay away.
    ASSERT_TRUE(mayasim::abortAction());
    EXPECT_TRUE(bitEqual(positions(), untouched));
    EXPECT_EQ(mayasim::undoQueuePosition(), start);
}

TEST(CloneStampSession, TheSessionsFirstStampIsKnownToTheToolWhenUndone) {
    const mavotest::ProcessResult r = mavotest::runProcess(
        {"/proc/self/exe", "--gtest_also_run_disabled_tests",
         "--gtest_filter=CloneStampToolTest.DISABLED_TheSessionsFirstStampUndoneLeavesItsKeptStrandsUnwritten"},
        "", 120);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("[  PASSED  ] 1 test"), std::string::npos) << r.out;
}

TEST_F(CloneStampToolTest, AStampUndoneAndRedoneIsStillTakenBackByTheNextOne) {
    // Undo and redo give the unconfirmed stamp back as it was, so the next stamp still takes it back, and
    // undoing that one shows it again.
    ASSERT_TRUE(mayasim::executeMel("select -r furShape"));
    const std::vector<Yvec3<float>> untouched = positions();
    placeSource(0.3, 0.5);
    click(120, 100);
    const std::vector<Yvec3<float>> first = positions();
    ASSERT_FALSE(bitEqual(first, untouched));
    ASSERT_TRUE(mayasim::executeMel("undo"));
    ASSERT_TRUE(mayasim::executeMel("redo"));
    ASSERT_TRUE(bitEqual(positions(), first));
    placeSource(0.6, 0.8);
    click(70, 70);
    const std::vector<Yvec3<float>> second = positions();
    const std::size_t n = groom().numVerticesPerStrand();
    const Eigen::Vector3d centre = brushCentre();
    std::size_t changed = 0;
    for (std::size_t s = 0; s < groom().numStrands(); ++s) {
        if (std::memcmp(&untouched[s * n], &second[s * n], n * sizeof(Yvec3<float>)) == 0) continue;
        ++changed;
        EXPECT_LE((eig(untouched[s * n]) - centre).norm(), 0.2 + 1e-4) << s << " kept the first stamp";
    }
    EXPECT_GT(changed, 0u);
    ASSERT_TRUE(mayasim::executeMel("undo"));
    EXPECT_TRUE(bitEqual(positions(), first));
}

TEST_F(CloneStampToolTest, EscapePutsBackTheUncommittedStamp) {
    const std::vector<Yvec3<float>> before = positions();
    placeSource(0.3, 0.5);
    click(120, 100);
    EXPECT_FALSE(bitEqual(positions(), before));
    ASSERT_TRUE(mayasim::abortAction());
    EXPECT_TRUE(bitEqual(positions(), before));
    EXPECT_TRUE(m_context->storedStrands().empty());
}

TEST_F(CloneStampToolTest, LockedRadiusKeepsTheSourceRingAtRadiusPlusFallOff) {
    ASSERT_TRUE(mayasim::executeMel("ymMavoCloneStampContext -e -lockRadius true -radius 0.3 -fallOff 0.1 clone1"));
    MCommandResult r;
    ASSERT_TRUE(mayasim::executeMel("ymMavoCloneStampContext -q -sourceRadius clone1", r));
    double sourceRadius = 0.0;
    r.getResult(sourceRadius);
    EXPECT_NEAR(sourceRadius, 0.4, 1e-12);
    EXPECT_FLOAT_EQ(m_context->cloneStampManip()->radius(), 0.4f);
    ASSERT_TRUE(mayasim::executeMel("ymMavoCloneStampContext -e -sourceRadius 4 clone1"));
    EXPECT_FLOAT_EQ(m_context->cloneStampManip()->radius(), 4.0f);
    const double c = 4.0 / (0.3 + 0.1 + 1e-7);
    EXPECT_FLOAT_EQ(m_context->brushManip()->radius(), float(0.3 * c));
    EXPECT_FLOAT_EQ(m_context->brushManip()->fallOff(), float(0.1 * c));
    // A middle drag with shift by 300 pixels left stops the radius at 0.
    const int shift = MEvent::shiftKey;
    ASSERT_TRUE(mayasim::stroke({{100, 100, MEvent::kMiddleMouse, shift}, {-200, 100, MEvent::kMiddleMouse, shift},
                                 {-200, 100, MEvent::kMiddleMouse, shift}}));
    EXPECT_EQ(m_context->actionState(), 1);
    EXPECT_EQ(m_context->brushManip()->radius(), 0.0f);
}

// The grid under a transform that moves it to x in [-0.5, 0.5] before the groom grows: world x decides the
// sides.
class CloneStampMirrorTest : public CloneStampToolTest {
protected:
    void beforeGrowth() override {
        const double m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {-0.5, 0, 0, 1}};
        setTransform(m_meshTransform, m);
    }
    Eigen::Vector3d world(const Yvec3<float>& local) {
        const Yvec3<double> w = Yvec3<double>(local) * groom().surfaceMatrix();
        return eig(w);
    }
    // The groom-space point of a world point.
    Eigen::Vector3d local(const Eigen::Vector3d& w) {
        Yhmat3<double> inverse;
        inverse.assign_inverse(groom().surfaceMatrix());
        return eig(Yvec3<double>(w.x(), w.y(), w.z()) * inverse);
    }
    // A groom-space direction mirrored in world x.
    Eigen::Vector3d mirrorDirection(const Eigen::Vector3d& d) {
        const Yhvec3<double> w = Yhvec3<double>(Yvec3<double>(d.x(), d.y(), d.z()), 0.0) * groom().surfaceMatrix();
        Yhmat3<double> inverse;
        inverse.assign_inverse(groom().surfaceMatrix());
        const Yhvec3<double> back = Yhvec3<double>(-w.x, w.y, w.z, 0.0) * inverse;
        return Eigen::Vector3d(back.x, back.y, back.z);
    }
    static Eigen::Vector3d mirrorX(Eigen::Vector3d v) {
        v.x() = -v.x();
        return v;
    }
};

TEST_F(CloneStampMirrorTest, AFloodMirrorsOneSideAndLeavesTheOtherBitForBit) {
    const std::vector<Yvec3<float>> before = positions();
    const std::size_t n = groom().numVerticesPerStrand();
    const std::size_t steps = mayasim::undoQueueLength();
    ASSERT_TRUE(mayasim::executeMel("ymMavoCloneStampContext -e -mirror 0 -flood clone1"));
    EXPECT_EQ(mayasim::undoQueueLength(), steps + 1);
    const std::vector<Yvec3<float>> after = positions();
    std::size_t mirrored = 0, kept = 0;
    for (const YMavoStrand* t : groom().strands()) {
        if (!t->isEnabled()) continue;
        const std::size_t t0 = t->index() * n;
        const Eigen::Vector3d root = world(before[t0]);
        if (root.x() < 0.0) {
            EXPECT_EQ(std::memcmp(&before[t0], &after[t0], n * sizeof(Yvec3<float>)), 0) << t->index();
            ++kept;
            continue;
        }
        // The counterpart: the strand rooted nearest to the mirrored root (groom space = world + 0.5 in x).
        const YMavoStrand* src = nearestRoot(local(mirrorX(root)));
        ASSERT_NE(src, nullptr);
        const std::size_t s0 = src->index() * n;
        // A counterpart on the rewritten side may already carry its new shape; those are left out here.
        if (world(before[s0]).x() >= 0.0) continue;
        for (std::size_t i = 1; i < n; ++i) {
            const Eigen::Vector3d expected = eig(before[t0]) + mirrorDirection(eig(before[s0 + i]) - eig(before[s0]));
            EXPECT_NEAR((eig(after[t0 + i]) - expected).norm(), 0.0, 1e-6) << t->index() << " " << i;
        }
        ++mirrored;
    }
    EXPECT_GT(mirrored, 5u);
    EXPECT_GT(kept, 5u);
    ASSERT_TRUE(mayasim::undo());
    EXPECT_TRUE(bitEqual(positions(), before));
    ASSERT_TRUE(mayasim::redo());
    EXPECT_TRUE(bitEqual(positions(), after));
}

// A flood below full opacity blends each rewritten strand's length with its counterpart's by the opacity: at a
// quarter, three quarters of its own and one of its counterpart's, on lengths the length tool's jitter made
// differ; the other side keeps its lengths.
TEST_F(CloneStampMirrorTest, AFloodAtAQuarterOpacityMovesEachLengthAQuarterOfTheWayToItsCounterparts) {
    ::srand48(5);
    ASSERT_TRUE(mayasim::executeMel("ymMavoLengthContext lenJitter; setToolTo lenJitter; ymMavoLengthContext -e "
                                    "-selectionMode 3 -lowJitter 0.5 -highJitter 1.5 -noiseScale 3 lenJitter"));
    ASSERT_TRUE(mayasim::movePointer({1, 1}));
    ASSERT_TRUE(mayasim::executeMel("ymMavoLengthContext -e -flood lenJitter"));
    ASSERT_TRUE(mayasim::executeMel("setToolTo clone1; ymMavoCloneStampContext -e -opacity 0.25 clone1"));
    ASSERT_TRUE(mayasim::movePointer({1, 1}));
    std::vector<float> was;
    for (const YMavoStrand* t : groom().strands()) was.push_back(t->length());
    const std::vector<Yvec3<float>> before = positions();
    const std::size_t n = groom().numVerticesPerStrand();
    ASSERT_TRUE(mayasim::executeMel("ymMavoCloneStampContext -e -mirror 0 -flood clone1"));
    std::size_t blended = 0, kept = 0;
    for (const YMavoStrand* t : groom().strands()) {
        if (!t->isEnabled()) continue;
        const Eigen::Vector3d root = world(before[t->index() * n]);
        const float own = was[t->index()];
        if (root.x() < 0.0) {
            EXPECT_EQ(t->length(), own) << t->index();
            ++kept;
            continue;
        }
        const YMavoStrand* src = nearestRoot(local(mirrorX(root)));
        ASSERT_NE(src, nullptr);
        if (world(before[src->index() * n]).x() >= 0.0) continue;
        const float theirs = was[src->index()];
        EXPECT_NEAR(t->length(), 0.75f * own + 0.25f * theirs, 1e-6f * own) << t->index();
        blended += std::fabs(own - theirs) > 1e-3f * own;
    }
    EXPECT_GT(blended, 5u) << "strands whose counterpart's length differs from theirs";
    EXPECT_GT(kept, 5u);
}

TEST_F(CloneStampMirrorTest, AFloodWithAnUnknownSideChangesNothingButIsOneUndoStep) {
    const std::vector<Yvec3<float>> before = positions();
    const std::size_t steps = mayasim::undoQueueLength();
    ASSERT_TRUE(mayasim::executeMel("ymMavoCloneStampContext -e -mirror 6 -flood clone1"));
    EXPECT_EQ(mayasim::undoQueueLength(), steps + 1);
    EXPECT_TRUE(bitEqual(positions(), before));
}

TEST_F(CloneStampMirrorTest, AMirrorStrokePaintsTheMirroredShapesAndRepeatedDragsDoNotPushFurther) {
    ASSERT_TRUE(mayasim::executeMel("ymMavoCloneStampContext -e -reflect 1 -radius 0.15 clone1"));
    const std::vector<Yvec3<float>> before = positions();
    const std::size_t n = groom().numVerticesPerStrand();
    const std::size_t steps = mayasim::undoQueueLength();
    // World (0.2, 0.5) is pixel (70, 100); the mirrored spot is (-0.2, 0.5).
    ASSERT_TRUE(mayasim::stroke({{70, 100}, {70, 100}, {70, 100}}));
    EXPECT_EQ(mayasim::undoQueueLength(), steps + 1);
    EXPECT_FALSE(m_context->cloneStampManip()->isVisible()) << "mirror mode hides the source ring";
    const std::vector<Yvec3<float>> after = positions();
    std::size_t checked = 0;
    for (const YMavoStrand* t : groom().strands()) {
        const std::size_t t0 = t->index() * n;
        const Eigen::Vector3d root = world(before[t0]);
        if ((root - brushCentre()).norm() > 0.15 - 1e-4) continue;
        const YMavoStrand* src = nearestRoot(local(mirrorX(root)));
        ASSERT_NE(src, nullptr);
        const std::size_t s0 = src->index() * n;
        for (std::size_t i = 1; i < n; ++i) {
            const Eigen::Vector3d expected = eig(before[t0]) + mirrorDirection(eig(before[s0 + i]) - eig(before[s0]));
            EXPECT_NEAR((eig(after[t0 + i]) - expected).norm(), 0.0, 2e-4) << t->index() << " " << i;
        }
        ++checked;
    }
    EXPECT_GT(checked, 0u);
    EXPECT_FALSE(m_context->strokeSlots().empty());
    ASSERT_TRUE(mayasim::undo());
    EXPECT_TRUE(bitEqual(positions(), before));
    ASSERT_TRUE(mayasim::redo());
    EXPECT_TRUE(bitEqual(positions(), after));

    // At half opacity one drag event and three over the same strands give the same shapes.
    ASSERT_TRUE(mayasim::undo());
    ASSERT_TRUE(mayasim::executeMel("ymMavoCloneStampContext -e -opacity 0.5 clone1"));
    ASSERT_TRUE(mayasim::stroke({{70, 100}, {70, 100}, {70, 100}}));
    const std::vector<Yvec3<float>> once = positions();
    ASSERT_TRUE(mayasim::undo());
    ASSERT_TRUE(mayasim::stroke({{70, 100}, {70, 100}, {70, 100}, {70, 100}, {70, 100}}));
    EXPECT_TRUE(bitEqual(positions(), once));
    EXPECT_FALSE(bitEqual(once, before));
}

// Scaled strands when a source turn is released in mirror mode: a source ring of half the brush's radius gives
// k = 0.5, so each strand at full strength takes its own length over k, twice what it had, and strands outside
// the brush keep theirs.
TEST_F(CloneStampMirrorTest, AScaledMirrorStampWithHalfTheSourceRadiusDoublesEachLength) {
    // The lock goes off first: while it is on, a source radius scales the brush with it.
    ASSERT_TRUE(mayasim::executeMel("ymMavoCloneStampContext -e -lockRadius false clone1; "
                                    "ymMavoCloneStampContext -e -reflect 1 -radius 0.15 -sourceRadius 0.075 "
                                    "-scaleStrands true clone1"));
    std::vector<float> start;
    for (const YMavoStrand* t : groom().strands()) start.push_back(t->length());
    const std::vector<Yvec3<float>> before = positions();
    // A middle click puts the brush at world (0.2, 0.5) and changes no strand; a control-drag there turns the
    // source and its release stamps.
    ASSERT_TRUE(mayasim::stroke({{70, 100, MEvent::kMiddleMouse, 0}, {70, 100, MEvent::kMiddleMouse, 0}}));
    ASSERT_TRUE(bitEqual(positions(), before));
    const int ctrl = MEvent::controlKey;
    ASSERT_TRUE(mayasim::stroke({{70, 100, MEvent::kLeftMouse, ctrl}, {70, 100, MEvent::kLeftMouse, ctrl}}));
    EXPECT_EQ(m_context->actionState(), 3);
    ASSERT_EQ(m_context->brushManip()->radius(), 0.15f);
    ASSERT_EQ(m_context->cloneStampManip()->radius(), 0.075f);
    std::size_t inside = 0, outside = 0;
    for (const YMavoStrand* t : groom().strands()) {
        if (!t->isEnabled()) continue;
        const double d = (world(t->vertices()[0]) - brushCentre()).norm();
        const float was = start[t->index()];
        if (d < 0.15 - 1e-4) {
            ++inside;
            EXPECT_NEAR(t->length(), 2.0f * was, 1e-5f * was) << "strand " << t->index();
        } else if (d > 0.15 + 1e-4) {
            ++outside;
            EXPECT_EQ(t->length(), was) << "strand " << t->index();
        }
    }
    EXPECT_GT(inside, 0u);
    EXPECT_GT(outside, 0u);
    ASSERT_TRUE(mayasim::undo());
    EXPECT_TRUE(bitEqual(positions(), before));
}

// Test contexts whose set-up clears the help line, so that only entering the view sets it again.
template <class Context>
class HelpProbe : public Context {
public:
    void toolOnSetup(MEvent& event) override {
        Context::toolOnSetup(event);
        this->setHelpString("");
    }
};
template <class Context>
class HelpProbeCommand : public YmMavoToolContextCommand<HelpProbe<Context>> {
public:
    static void* creator() { return new HelpProbeCommand; }
};

TEST_F(StrokeTest, EnteringTheViewSetsTheHelpLine) {
    ASSERT_TRUE(mayasim::registerContextCommand("probeCloneContext",
                                                HelpProbeCommand<YmMavoCloneStampContext>::creator,
                                                "probeCloneTool", YmMavoCloneStampToolCommand::creator));
    ASSERT_TRUE(mayasim::registerContextCommand("probeBendContext", HelpProbeCommand<YmMavoBendingContext>::creator,
                                                "probeBendTool", YmMavoBendingToolCommand::creator));
    const std::pair<const char*, const char*> tools[] = {
        {"probeCloneContext probe1; setToolTo probe1", "Tool for clone-stamping strand shapes"},
        {"probeBendContext probe2; setToolTo probe2", "Tool for bending strands"},
    };
    for (const auto& [mel, help] : tools) {
        ASSERT_TRUE(mayasim::executeMel(mel));
        ASSERT_TRUE(mayasim::movePointer({1, 1}));
        MPxContext* context = mayasim::findContext(mayasim::currentContext());
        ASSERT_NE(context, nullptr);
        EXPECT_EQ(mayasim::contextHelp(*context), "");
        ASSERT_TRUE(mayasim::enterRegion({5, 5}));
        EXPECT_EQ(mayasim::contextHelp(*context), help);
    }
}

// A groom dense enough that a stamp hands the workers a thousand strands or more.
class DenseCloneStampToolTest : public CloneStampToolTest {
protected:
    void SetUp() override {
        CloneStampToolTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(plug("masterDensity").setValue(10000.0));
        pull();
    }
};

// Stamps dragged away from their source and mirror strokes through the context under settings that reach
// every part of a stamp (fall-off with its per-segment lean, a turn and the flip, scaled or kept
// lengths, the mirror), each by a fresh context: the groom after each, after undo and after redo is the same
// on one thread and on sixteen.
TEST_F(DenseCloneStampToolTest, StampsGiveTheSameGroomOnOneAndSixteenThreads) {
    std::vector<mayasim::PointerEvent> path;
    for (int k = 0; k <= 12; ++k) path.push_back({short(50 + 8 * k), short(70 + 5 * k)});
    expectStrokesAndFloodsAlikeOnOneAndSixteenThreads(
        "ymMavoCloneStampContext", "denseStamp",
        {"-radius 0.25 -fallOff 0 -rotate 40",
         "-radius 0.2 -fallOff 0.08 -rotate 120 -flip true -scaleStrands false",
         "-radius 0.2 -fallOff 0.06 -opacity 0.6 -rotate 75",
         "-radius 0.2 -fallOff 0.04 -reflect 1"},
        path, false);
}

}  // namespace
}  // namespace tooltest
