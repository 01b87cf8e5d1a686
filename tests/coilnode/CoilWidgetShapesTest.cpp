// The coil manipulator's widgets where they land on screen: a Viewport 2.0 frame of the tool read back
// pixel by pixel against the widget shapes built from Eigen's projection of the curve's world points, and
// the legacy selection pass's hit records, whose names are exactly the widgets under the pick square.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <maya/M3dView.h>
#include <maya/MColor.h>
#include <maya/MDagPath.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnCamera.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MGlobal.h>
#include <maya/MPlug.h>
#include <maya/MPxToolCommand.h>
#include <maya/MSelectionList.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>
#include <mayasim/Viewport.h>

#include <Eigen/Dense>
#include <Eigen/Geometry>
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "CoilCurves.h"
#include "YmMavoCoilManip.h"
#include "YmMavoCoilManipContext.h"

namespace {

using Vec2 = Eigen::Vector2d;
using Row4 = Eigen::RowVector4d;

struct NoToolCommand : MPxToolCommand {
    static void* creator() { return new NoToolCommand; }
};

Eigen::Matrix4d ToEigen(const MMatrix& m) {
    Eigen::Matrix4d e;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) e(r, c) = m(r, c);
    return e;
}

/// World to viewport pixels (origin lower left) in row-vector form, from the frame's own matrices.
struct Projection {
    Eigen::Matrix4d M;
    Eigen::Vector3d viewVector;
    Projection(const MMatrix& view, const MMatrix& projection, int width, int height) {
        Eigen::Matrix4d port = Eigen::Matrix4d::Identity();
        port(0, 0) = port(3, 0) = width / 2.0;
        port(1, 1) = port(3, 1) = height / 2.0;
        const Eigen::Matrix4d mv = ToEigen(view);
        M = mv * ToEigen(projection) * port;
        viewVector = Eigen::Vector3d(mv(0, 2), mv(1, 2), mv(2, 2));
    }
    Vec2 operator()(const Eigen::Vector3d& p) const {
        const Row4 h = Row4(p.x(), p.y(), p.z(), 1.0) * M;
        EXPECT_GT(h(3), 0.0);
        return Vec2(h(0) / h(3), h(1) / h(3));
    }
    /// The screen direction of a world tangent at p.
    Vec2 direction(const Eigen::Vector3d& p, const Eigen::Vector3d& t) const {
        const Row4 h = Row4(p.x(), p.y(), p.z(), 1.0) * M;
        const Row4 d = Row4(t.x(), t.y(), t.z(), 0.0) * M;
        return Vec2(d(0) * h(3) - h(0) * d(3), d(1) * h(3) - h(1) * d(3)).normalized();
    }
};

using Triangle = std::array<Vec2, 3>;

double Cross(const Vec2& a, const Vec2& b) { return a.x() * b.y() - a.y() * b.x(); }

/// Distance from q to the triangle (0 inside).
double Distance(const Triangle& t, const Vec2& q) {
    const double s = Cross(t[1] - t[0], t[2] - t[0]) >= 0 ? 1.0 : -1.0;
    bool inside = true;
    double best = 1e30;
    for (int i = 0; i < 3; ++i) {
        const Vec2 &a = t[i], &b = t[(i + 1) % 3];
        if (s * Cross(b - a, q - a) < 0) inside = false;
        const Vec2 ab = b - a;
        const double u = std::clamp((q - a).dot(ab) / std::max(ab.squaredNorm(), 1e-30), 0.0, 1.0);
        best = std::min(best, (a + u * ab - q).norm());
    }
    return inside ? 0.0 : best;
}

double Distance(const std::vector<Triangle>& shape, const Vec2& q) {
    double best = 1e30;
    for (const Triangle& t : shape) best = std::min(best, Distance(t, q));
    return best;
}

std::vector<Triangle> Mesh(const std::vector<Vec2>& p, const std::vector<std::array<int, 3>>& indices) {
    std::vector<Triangle> out;
    for (const auto& i : indices) out.push_back({p[i[0]], p[i[1]], p[i[2]]});
    return out;
}

const std::vector<std::array<int, 3>> kBars = {{0, 1, 2}, {2, 3, 0}, {4, 5, 6}, {6, 7, 4}};

/// The widgets of one sample at P (tangent T, radius scale r, pitch scale p) and of the creators, as the
/// manipulator's documentation builds them in screen space.
struct Expected {
    std::vector<Triangle> drag, pitch, close, creators;
    /// The radius ring's centre line: the 16 projected circle points.
    std::vector<Vec2> ring;
};

Expected ExpectedWidgets(const Projection& project, const Eigen::Vector3d& P, const Eigen::Vector3d& T, double r,
                         double p, const std::vector<Eigen::Vector3d>& creators) {
    Expected e;
    const Vec2 C = project(P), d = project.direction(P, T), n(-d.y(), d.x());
    e.drag = Mesh({C - 8 * d, C - 6 * d + 2 * n, C - 6 * d - 2 * n, C + 6 * d + 2 * n, C + 6 * d - 2 * n, C + 8 * d},
                  {{0, 1, 2}, {2, 1, 4}, {3, 4, 1}, {4, 3, 5}});
    const Vec2 K = C + 10 * d + 10 * Vec2(d.y(), -d.x());
    std::vector<Vec2> cross;
    for (const auto& o : {Vec2(-4, 2), Vec2(2, -4), Vec2(4, -2), Vec2(-2, 4), Vec2(-4, -2), Vec2(-2, -4), Vec2(4, 2),
                          Vec2(2, 4)})
        cross.push_back(K + o);
    e.close = Mesh(cross, kBars);
    for (const Eigen::Vector3d& c : creators) {
        const Vec2 S = project(c);
        std::vector<Vec2> plus;
        for (const auto& o : {Vec2(-4.5, -1.5), Vec2(-4.5, 1.5), Vec2(4.5, 1.5), Vec2(4.5, -1.5), Vec2(1.5, -4.5),
                              Vec2(-1.5, -4.5), Vec2(-1.5, 4.5), Vec2(1.5, 4.5)})
            plus.push_back(S + o);
        const auto bars = Mesh(plus, kBars);
        e.creators.insert(e.creators.end(), bars.begin(), bars.end());
    }
    // The spring: from C towards the screen image of P + p * (view vector x T), zigzagging across it.
    const Vec2 E = project(P + p * project.viewVector.cross(T).normalized()) - C;
    const Vec2 side = Vec2(E.y(), -E.x()) / E.norm(), z = (0.125 / p) * Vec2(E.y(), -E.x());
    const double f[6] = {0, 1.0 / 8, 3.0 / 8, 5.0 / 8, 7.0 / 8, 1};
    const double sign[6] = {0, -1, 1, -1, 1, 0};
    std::vector<Vec2> band;
    for (int m = 0; m < 6; ++m) {
        const Vec2 c = C + f[m] * E + sign[m] * z;
        band.push_back(c + side);
        band.push_back(c - side);
    }
    std::vector<std::array<int, 3>> strip;
    for (int m = 0; m < 5; ++m) {
        strip.push_back({2 * m, 2 * m + 1, 2 * m + 2});
        strip.push_back({2 * m + 2, 2 * m + 1, 2 * m + 3});
    }
    e.pitch = Mesh(band, strip);
    const Eigen::Vector3d u = T.cross(Eigen::Vector3d(1, 1, 1)).normalized(), v = T.cross(u);
    for (int i = 0; i < 16; ++i)
        e.ring.push_back(project(P + r * (std::cos(i * M_PI / 8) * u + std::sin(i * M_PI / 8) * v)));
    return e;
}

/// Distance from q to the closed polyline.
double RingDistance(const std::vector<Vec2>& ring, const Vec2& q) {
    double best = 1e30;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const Vec2 &a = ring[i], &b = ring[(i + 1) % ring.size()];
        const Vec2 ab = b - a;
        const double u = std::clamp((q - a).dot(ab) / ab.squaredNorm(), 0.0, 1.0);
        best = std::min(best, (a + u * ab - q).norm());
    }
    return best;
}

class CoilWidgetShapesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        if (!mayasim::makeGLContextCurrent(kWidth, kHeight, &error)) GTEST_FAIL() << error;
        ASSERT_TRUE(mayasim::registerNode(YmMavoCoilManip::typeName, YmMavoCoilManip::GetTypeId(),
                                          YmMavoCoilManip::Creator, YmMavoCoilManip::Initialize,
                                          MPxNode::kManipulatorNode));
        ASSERT_TRUE(mayasim::registerContextCommand("ymMavoCoilManipContext", YmMavoCoilManipContextCmd::Creator,
                                                    "coilWidgetShapesTestTool", NoToolCommand::creator));
        // A slanted curve, so that no widget lines up with the pixel grid.
        curve = coiltest::makeCubic(MPoint(-4, -1, 1), MPoint(4, 1.5, -1));
        MSelectionList list;
        list.add(MFnDagNode(curve).parent(0));
        ASSERT_TRUE(MGlobal::setActiveSelectionList(list));
        ASSERT_TRUE(mayasim::executeMel("ymMavoCoilManipContext coilManip1; setToolTo coilManip1", false));
        ASSERT_TRUE(mayasim::renderView(0, image, &stats));  // the host sets the tool up as it first shows it
        // The tool gave the curve its samples attribute: one sample.
        MFnDoubleArrayData fn;
        ASSERT_TRUE(MFnDependencyNode(curve)
                        .findPlug("CoilScalingSamples", true)
                        .setValue(fn.create(MDoubleArray(kSample, 3))));
        ASSERT_NO_FATAL_FAILURE(findManip());
        M3dView view = M3dView::active3dView();
        ASSERT_EQ(view.portWidth(), kWidth);
        ASSERT_EQ(view.portHeight(), kHeight);
    }

    /// The context's one manipulator (an option edit makes it anew).
    void findManip() {
        auto* context = dynamic_cast<YmMavoCoilManipContext*>(mayasim::findContext("coilManip1"));
        ASSERT_NE(context, nullptr);
        ASSERT_EQ(context->manipulatorObjects().size(), 1u);
        manip = dynamic_cast<YmMavoCoilManip*>(MFnDependencyNode(context->manipulatorObjects()[0]).userNode());
        ASSERT_NE(manip, nullptr);
    }
    void setSamples(const std::vector<double>& samples) {
        MFnDoubleArrayData fn;
        ASSERT_TRUE(MFnDependencyNode(curve)
                        .findPlug("CoilScalingSamples", true)
                        .setValue(fn.create(MDoubleArray(samples.data(), unsigned(samples.size())))));
    }
    /// The pixels of a frame in one of the active colour table's colours, as (column, row) pairs.
    std::set<std::pair<int, int>> pixelsOf(short colourIndex) {
        EXPECT_TRUE(mayasim::renderView(0, image, &stats));
        const MColor m = M3dView::active3dView().colorAtIndex(colourIndex);
        std::set<std::pair<int, int>> out;
        for (int row = 0; row < kHeight; ++row)
            for (int col = 0; col < kWidth; ++col) {
                const auto c = image.pixel(col, row);
                if (std::abs(c[0] - m.r * 255) < 8 && std::abs(c[1] - m.g * 255) < 8 && std::abs(c[2] - m.b * 255) < 8)
                    out.insert({col, row});
            }
        return out;
    }
    unsigned rangeSize(YmMavoCoilManip::Kind kind) const {
        unsigned first = 0, end = 0;
        manip->handleRange(kind, first, end);
        return end - first;
    }

    /// World position and unit tangent of the curve at parameter u.
    void at(double u, Eigen::Vector3d& p, Eigen::Vector3d& t) const {
        MDagPath path;
        ASSERT_TRUE(MDagPath::getAPathTo(curve, path));
        MFnNurbsCurve fn(path);
        MPoint q;
        ASSERT_TRUE(fn.getPointAtParam(u, q, MSpace::kWorld));
        MVector d = fn.tangent(u, MSpace::kWorld);
        d.normalize();
        p = Eigen::Vector3d(q.x, q.y, q.z);
        t = Eigen::Vector3d(d.x, d.y, d.z);
    }
    Expected expected(const MMatrix& view, const MMatrix& projection) const {
        Eigen::Vector3d P, T, a, b, unused;
        at(kSample[0], P, T);
        at(kSample[0] / 2, a, unused);
        at((kSample[0] + 1) / 2, b, unused);
        return ExpectedWidgets(Projection(view, projection, kWidth, kHeight), P, T, kSample[1], kSample[2], {a, b});
    }

    static constexpr int kWidth = 640;
    static constexpr int kHeight = 480;
    static constexpr double kSample[3] = {0.4, 1.5, 3.5};
    mayasim::Session session;
    MObject curve;
    YmMavoCoilManip* manip = nullptr;
    mayasim::Image image;
    mayasim::FrameStats stats;
};

constexpr double CoilWidgetShapesTest::kSample[3];

// Each widget kind draws in its own colour (drag and close share the x colour). Every pixel of a kind's
// colour lies on one of its shapes (within the half pixel that rasterisation rounds), and the pixels well
// inside a shape, and clear of the other kinds' shapes, all show its colour.
TEST_F(CoilWidgetShapesTest, TheViewportFrameShowsEachWidgetWhereTheProjectionPutsIt) {
    ASSERT_TRUE(mayasim::renderView(0, image, &stats));
    ASSERT_EQ(stats.manipulatorsDrawn, 1);
    ASSERT_TRUE(mayasim::writePng(image, std::string(COILNODE_PICTURE_DIR) + "/coil_widgets.png"));
    const Expected e = expected(stats.view, stats.projection);
    M3dView view = M3dView::active3dView();
    const MColor x = view.colorAtIndex(manip->xColor()), y = view.colorAtIndex(manip->yColor()),
                 z = view.colorAtIndex(manip->zColor()), main = view.colorAtIndex(manip->mainColor());
    struct Kind {
        const char* name;
        MColor colour;
        std::vector<Triangle> shape;
        bool ring;
        int pixels = 0, stray = 0, inner = 0, innerShown = 0;
    };
    std::vector<Triangle> dragAndClose = e.drag;
    dragAndClose.insert(dragAndClose.end(), e.close.begin(), e.close.end());
    std::vector<Kind> kinds = {{"drag and close", x, dragAndClose, false},
                               {"pitch", y, e.pitch, false},
                               {"creator", z, e.creators, false},
                               {"radius", main, {}, true}};
    auto distance = [&](const Kind& k, const Vec2& q) {
        // The ring is 2 pixels wide about its circle, its mitred corners at most sqrt(2) out.
        return k.ring ? std::max(RingDistance(e.ring, q) - std::sqrt(2.0), 0.0) : Distance(k.shape, q);
    };
    auto matches = [](const std::array<std::uint8_t, 4>& c, const MColor& m) {
        return std::abs(c[0] - m.r * 255) < 8 && std::abs(c[1] - m.g * 255) < 8 && std::abs(c[2] - m.b * 255) < 8;
    };
    // The shapes' box, a few pixels wide: outside it every widget pixel is a stray.
    Eigen::AlignedBox2d box;
    for (const Kind& k : kinds)
        for (const Triangle& t : k.shape)
            for (const Vec2& v : t) box.extend(v);
    for (const Vec2& v : e.ring) box.extend(v);
    box.min() -= Vec2(4, 4);
    box.max() += Vec2(4, 4);
    int background = 0;
    for (int row = 0; row < kHeight; ++row)
        for (int col = 0; col < kWidth; ++col) {
            const auto c = image.pixel(col, row);
            const Vec2 q(col + 0.5, kHeight - row - 0.5);
            const bool near = box.contains(q);
            bool any = false;
            for (Kind& k : kinds) {
                if (!matches(c, k.colour)) continue;
                any = true;
                ++k.pixels;
                if (!near || distance(k, q) > 0.75) ++k.stray;
            }
            if (!any && (c[0] | c[1] | c[2]) == 0) ++background;
            if (!near) continue;
            // Well inside one kind's shape (more than a pixel in) and clear of every other kind's.
            for (Kind& k : kinds) {
                if (k.ring ? RingDistance(e.ring, q) > 0.25 : Distance(k.shape, q) > 0.0) continue;
                if (!k.ring) {
                    bool deep = true;
                    for (const Vec2& o : {Vec2(1, 0), Vec2(-1, 0), Vec2(0, 1), Vec2(0, -1)})
                        if (Distance(k.shape, q + 0.6 * o) > 0.0) deep = false;
                    if (!deep) continue;
                }
                bool clear = true;
                for (const Kind& other : kinds)
                    if (&other != &k && distance(other, q) < 1.5) clear = false;
                if (!clear) continue;
                ++k.inner;
                k.innerShown += matches(c, k.colour);
            }
        }
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        EXPECT_GT(k.pixels, 10);
        EXPECT_EQ(k.stray, 0) << "of " << k.pixels << " pixels";
        EXPECT_GT(k.inner, 5);
        EXPECT_EQ(k.innerShown, k.inner);
    }
    EXPECT_GT(background, kWidth * kHeight * 9 / 10) << "the widgets cover little of the frame";
}

// With both scale edits off only the drag, close and creator widgets are drawn, and the pitch and radius
// ranges are empty.
TEST_F(CoilWidgetShapesTest, WithoutScaleEditsNeitherSpringNorRingIsDrawn) {
    EXPECT_FALSE(pixelsOf(manip->yColor()).empty());
    EXPECT_FALSE(pixelsOf(manip->mainColor()).empty());
    ASSERT_TRUE(mayasim::executeMel("ymMavoCoilManipContext -e -er false -ep false coilManip1", false));
    ASSERT_NO_FATAL_FAILURE(findManip());
    EXPECT_TRUE(pixelsOf(manip->yColor()).empty());
    EXPECT_TRUE(pixelsOf(manip->mainColor()).empty());
    EXPECT_FALSE(pixelsOf(manip->xColor()).empty());
    EXPECT_FALSE(pixelsOf(manip->zColor()).empty());
    EXPECT_EQ(rangeSize(YmMavoCoilManip::PitchWidget), 0u);
    EXPECT_EQ(rangeSize(YmMavoCoilManip::RadiusWidget), 0u);
    EXPECT_EQ(rangeSize(YmMavoCoilManip::DragWidget), 1u);
    EXPECT_EQ(rangeSize(YmMavoCoilManip::CloseWidget), 1u);
    EXPECT_EQ(rangeSize(YmMavoCoilManip::CreatorWidget), 2u);
}

// A radius scale of -1 draws the ring of 1, pixel for pixel; a pitch scale twice as large draws the spring
// twice as long with the same zigzag in world terms (so at half the zigzag factor on screen).
TEST_F(CoilWidgetShapesTest, TheRingIgnoresTheRadiusSignAndTheSpringFollowsThePitch) {
    ASSERT_TRUE(mayasim::executeMel("ymMavoCoilManipContext -e -ep false coilManip1", false));
    ASSERT_NO_FATAL_FAILURE(findManip());
    setSamples({0.4, 1.0, 1.0});
    const auto positive = pixelsOf(manip->mainColor());
    setSamples({0.4, -1.0, 1.0});
    const auto negative = pixelsOf(manip->mainColor());
    EXPECT_GT(positive.size(), 40u);
    EXPECT_EQ(negative, positive);

    ASSERT_TRUE(mayasim::executeMel("ymMavoCoilManipContext -e -ep true -er false coilManip1", false));
    ASSERT_NO_FATAL_FAILURE(findManip());
    // The spring's screen length: the farthest of its pixels from the sample's projection.
    M3dView view = M3dView::active3dView();
    MMatrix modelView, projection;
    ASSERT_TRUE(view.modelViewMatrix(modelView));
    ASSERT_TRUE(view.projectionMatrix(projection));
    Eigen::Vector3d P, T;
    at(0.4, P, T);
    const Projection project(modelView, projection, kWidth, kHeight);
    const Vec2 C = project(P);
    const Vec2 axis = (project(P + project.viewVector.cross(T).normalized()) - C).normalized();
    // The spring's length along its axis and its width across it, from its pixels.
    auto spring = [&](double pitch, double& length, double& width) {
        setSamples({0.4, 1.0, pitch});
        length = width = 0;
        for (const auto& [col, row] : pixelsOf(manip->yColor())) {
            const Vec2 q = Vec2(col + 0.5, kHeight - row - 0.5) - C;
            length = std::max(length, q.dot(axis));
            width = std::max(width, std::abs(Cross(axis, q)));
        }
    };
    double one = 0, two = 0, widthOne = 0, widthTwo = 0;
    spring(2.0, one, widthOne);
    spring(4.0, two, widthTwo);
    const double expectedOne = (project(P + 2.0 * project.viewVector.cross(T).normalized()) - C).norm();
    EXPECT_NEAR(one, expectedOne, 2.0);
    EXPECT_NEAR(two, 2 * expectedOne, 2.0);
    // The zigzag reaches 1/(8 p) of the spring's length either side of its axis, and the band a pixel more.
    EXPECT_NEAR(widthOne, expectedOne / 16 + 1, 1.5);
    EXPECT_NEAR(widthTwo, widthOne, 1.0);
}

// Widgets behind the camera. A curve from in front of the eye to behind it, passing beside it: the
// widgets whose anchor is behind draw nothing but still open their drawables under their names, so the
// later ones keep theirs; a ring with any point behind the eye is left out whole.
TEST_F(CoilWidgetShapesTest, WidgetsBehindTheCameraKeepTheirNamesAndDrawNothing) {
    MDagPath cameraPath;
    M3dView view = M3dView::active3dView();
    ASSERT_TRUE(view.getCamera(cameraPath));
    MFnCamera camera(cameraPath);
    const MPoint eye = camera.eyePoint(MSpace::kWorld);
    MVector dir = camera.viewDirection(MSpace::kWorld), up = camera.upDirection(MSpace::kWorld),
            right = camera.rightDirection(MSpace::kWorld);
    dir.normalize();
    up.normalize();
    right.normalize();
    // In front at parameter 0, behind at 1, crossing the eye's plane at 0.5 one unit above the eye.
    const MObject through = coiltest::makeCubic(eye + 5 * dir + 5 * right + up, eye - 5 * dir - 5 * right + up);
    MSelectionList list;
    list.add(MFnDagNode(through).parent(0));
    ASSERT_TRUE(MGlobal::setActiveSelectionList(list));
    curve = through;
    ASSERT_TRUE(mayasim::renderView(0, image, &stats));
    ASSERT_NO_FATAL_FAILURE(findManip());
    auto count = [&](const char* call) {
        return std::count(stats.uiCalls.begin(), stats.uiCalls.end(), std::string(call));
    };

    // Sample 0 in front (0.2), sample 1 behind (0.9); creators at 0.1 (in front), 0.55 and 0.95 (behind).
    setSamples({0.2, 0.3, 1.0, 0.9, 0.3, 1.0});
    ASSERT_TRUE(mayasim::renderView(0, image, &stats));
    EXPECT_EQ(manip->sampleWidgets(), 2u);
    EXPECT_EQ(manip->creatorWidgets(), 3u);
    EXPECT_EQ(count("beginDrawable"), 11) << "every widget opens its drawable";
    EXPECT_EQ(count("mesh"), 5) << "drag, spring, ring and cross of sample 0, and the first creator";
    unsigned first = 0, end = 0;
    manip->handleRange(YmMavoCoilManip::CreatorWidget, first, end);
    EXPECT_EQ(end - first, 3u);
    manip->handleRange(YmMavoCoilManip::DragWidget, first, end);
    const unsigned base = first;
    EXPECT_EQ(end - first, 2u);
    manip->handleRange(YmMavoCoilManip::CreatorWidget, first, end);
    EXPECT_EQ(first, base + 8) << "two of each sample widget come first, hidden or not";

    // A sample half a unit in front of the eye's plane: a small ring stays in front and is drawn; one
    // of radius 2 reaches behind the eye and is not drawn at all, while the drag bar still is.
    setSamples({0.45, 0.2, 1.0});
    ASSERT_TRUE(mayasim::renderView(0, image, &stats));
    // Creators at 0.225 (in front) and 0.725 (behind).
    EXPECT_EQ(count("mesh"), 5) << "drag, spring, ring, cross and the first creator";
    setSamples({0.45, 2.0, 1.0});
    ASSERT_TRUE(mayasim::renderView(0, image, &stats));
    EXPECT_EQ(count("mesh"), 4) << "only the ring is left out";
    EXPECT_EQ(count("beginDrawable"), 6);
}

/// The hit records of a selection pass: the names of each hit.
std::vector<std::set<unsigned>> Hits(const GLuint* buffer, GLint count) {
    std::vector<std::set<unsigned>> hits;
    const GLuint* p = buffer;
    for (GLint h = 0; h < count; ++h) {
        const GLuint names = p[0];
        std::set<unsigned> record(p + 3, p + 3 + names);
        hits.push_back(record);
        p += 3 + names;
    }
    return hits;
}

// The legacy viewport's selection pass, set up as the host's legacy selection does: the view in select
// mode, the name stack initialised and a pick matrix in front of the camera's projection. The records
// name exactly the widgets whose shapes reach into the 8 by 8 pixel square around the pick point.
TEST_F(CoilWidgetShapesTest, TheLegacySelectionPassNamesTheWidgetsUnderThePickPoint) {
    M3dView view = M3dView::active3dView();
    MMatrix modelView, projection;
    ASSERT_TRUE(view.modelViewMatrix(modelView));
    ASSERT_TRUE(view.projectionMatrix(projection));
    const Expected e = expected(modelView, projection);

    // A first normal pass sets the handle ranges.
    manip->draw(view, MDagPath(), M3dView::kFlatShaded, M3dView::kDormant);
    unsigned first[5], end[5];
    const YmMavoCoilManip::Kind kinds[5] = {YmMavoCoilManip::DragWidget, YmMavoCoilManip::PitchWidget,
                                            YmMavoCoilManip::RadiusWidget, YmMavoCoilManip::CloseWidget,
                                            YmMavoCoilManip::CreatorWidget};
    for (int k = 0; k < 5; ++k) manip->handleRange(kinds[k], first[k], end[k]);
    ASSERT_EQ(end[0] - first[0], 1u);
    ASSERT_EQ(end[1] - first[1], 1u);
    ASSERT_EQ(end[2] - first[2], 1u);
    ASSERT_EQ(end[3] - first[3], 1u);
    ASSERT_EQ(end[4] - first[4], 2u);

    // The widgets under an 8 by 8 square about q: those with a shape within it.
    auto under = [&](const Vec2& q) {
        std::set<unsigned> names;
        auto reaches = [&](const std::vector<Triangle>& shape) {
            for (double dx = -4; dx <= 4; dx += 0.25)
                for (double dy = -4; dy <= 4; dy += 0.25)
                    if (Distance(shape, q + Vec2(dx, dy)) == 0.0) return true;
            return false;
        };
        if (reaches(e.drag)) names.insert(first[0]);
        if (reaches(e.pitch)) names.insert(first[1]);
        if (reaches(e.close)) names.insert(first[3]);
        for (unsigned c = 0; c < 2; ++c)
            if (reaches({e.creators.begin() + 4 * c, e.creators.begin() + 4 * c + 4})) names.insert(first[4] + c);
        // The ring by its circle: within the square grown by the ring's half width, or clearly not.
        double d = 1e30;
        for (double dx = -4; dx <= 4; dx += 0.25)
            for (double dy = -4; dy <= 4; dy += 0.25) d = std::min(d, RingDistance(e.ring, q + Vec2(dx, dy)));
        EXPECT_TRUE(d < 0.5 || d > 2.0) << "a pick point at the ring's edge says nothing";
        if (d < 0.5) names.insert(first[2]);
        return names;
    };

    const Vec2 C = e.drag[0][0] + (e.drag[3][2] - e.drag[0][0]) / 2;
    Vec2 K(0, 0);
    for (const Triangle& t : e.close) K += (t[0] + t[1] + t[2]) / 3;
    K /= double(e.close.size());
    const struct {
        const char* what;
        Vec2 at;
    } picks[] = {{"the sample", C},
                 {"the drag bar's tip", e.drag[3][2]},
                 {"the spring's end", (e.pitch.back()[1] + e.pitch.back()[2]) / 2},
                 {"the close cross", K},
                 {"the first creator", (e.creators[0][0] + e.creators[0][2]) / 2},
                 {"the second creator", (e.creators[4][0] + e.creators[4][2]) / 2},
                 {"the top of the ring", e.ring[4]},
                 {"the ring's far side", e.ring[12]},
                 {"empty space", Vec2(20, 20)}};
    std::set<unsigned> everyName;
    ASSERT_TRUE(mayasim::setSelectMode(0, true));
    for (const auto& pick : picks) {
        SCOPED_TRACE(pick.what);
        const std::set<unsigned> want = under(pick.at);
        everyName.insert(want.begin(), want.end());
        GLuint buffer[512];
        glSelectBuffer(512, buffer);
        glRenderMode(GL_SELECT);
        glInitNames();
        glPushName(~0u);
        // The host's pick matrix (an 8-pixel region about the point) in front of the camera's projection.
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        const double region = 8;
        glTranslated((kWidth - 2 * pick.at.x()) / region, (kHeight - 2 * pick.at.y()) / region, 0);
        glScaled(kWidth / region, kHeight / region, 1.0);
        glMultMatrixd(&projection.matrix[0][0]);
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixd(&modelView.matrix[0][0]);
        manip->draw(view, MDagPath(), M3dView::kFlatShaded, M3dView::kDormant);
        const GLint count = glRenderMode(GL_RENDER);
        ASSERT_GE(count, 0) << "the hit buffer holds every record";
        std::set<unsigned> got;
        for (const auto& hit : Hits(buffer, count)) {
            EXPECT_EQ(hit.size(), 1u) << "one name per hit, the stack's bottom replaced";
            got.insert(hit.begin(), hit.end());
        }
        EXPECT_EQ(got, want);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    ASSERT_TRUE(mayasim::setSelectMode(0, false));
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Between them the picks reach every widget.
    EXPECT_EQ(everyName.size(), 6u);
}

}  // namespace
