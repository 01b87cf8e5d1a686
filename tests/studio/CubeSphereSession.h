#pragma once
// The clump sessions' head and view: a cube-sphere head of radius 1 and a front orthographic view 5 units
// wide on 500 x 500 pixels, centred on the origin.
#include <mavotest/TempDir.h>
#include <maya/MFileIO.h>
#include <maya/MFloatArray.h>
#include <maya/MFnMesh.h>
#include <maya/MIntArray.h>
#include <maya/MPointArray.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "StudioSupport.h"

namespace studio {

// A cube-sphere of radius 1 about the origin: the six faces of a cube, each a k x k grid of quads, their
// points pushed out onto the sphere; normals outwards, each face's UVs in its own cell of a 3 x 2 atlas.
inline MObject makeCubeSphere(int k) {
    MPointArray points;
    std::vector<int> id(std::size_t((k + 1) * (k + 1) * (k + 1)), -1);
    const auto at = [&](int x, int y, int z) {
        int& i = id[std::size_t((z * (k + 1) + y) * (k + 1) + x)];
        if (i < 0) {
            i = int(points.length());
            const MVector p(2.0 * x / k - 1.0, 2.0 * y / k - 1.0, 2.0 * z / k - 1.0);
            points.append(MPoint(p.normal()));
        }
        return i;
    };
    MIntArray counts, connects, uvIds;
    MFloatArray u, v;
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side <= 1; ++side) {
            const int b = (axis + 1) % 3, c = (axis + 2) % 3;
            const int cell = 2 * axis + side;
            const int firstUv = int(u.length());
            for (int j = 0; j <= k; ++j)
                for (int i = 0; i <= k; ++i) {
                    u.append(float((cell % 3) + double(i) / k) / 3.0f);
                    v.append(float((cell / 3) + double(j) / k) / 2.0f);
                }
            for (int i = 0; i < k; ++i)
                for (int j = 0; j < k; ++j) {
                    const int di[4] = {0, 1, 1, 0}, dj[4] = {0, 0, 1, 1};
                    int corner[4], uv[4];
                    for (int n = 0; n < 4; ++n) {
                        int q[3];
                        q[axis] = side * k;
                        q[b] = i + di[n];
                        q[c] = j + dj[n];
                        corner[n] = at(q[0], q[1], q[2]);
                        uv[n] = firstUv + (j + dj[n]) * (k + 1) + (i + di[n]);
                    }
                    counts.append(4);
                    // Counter-clockwise seen from outside: the far side's faces as they come, the near side's
                    // turned round.
                    for (int n = 0; n < 4; ++n) {
                        const int m = side == 1 ? n : 3 - n;
                        connects.append(corner[m]);
                        uvIds.append(uv[m]);
                    }
                }
        }
    MFnMesh fn;
    MObject made = fn.create(int(points.length()), int(counts.length()), points, counts, connects, u, v);
    fn.assignUVs(counts, uvIds);
    return made;
}

// The front camera of this session: orthographic, 5 units across a 500-pixel view, centred on the origin.
struct WideView {
    static constexpr int kPixels = 500;
    static constexpr double kWidth = 5.0;
    static short pixelX(double x) { return short(std::lround((x / kWidth + 0.5) * kPixels)); }
    static short pixelY(double y) { return short(std::lround((y / kWidth + 0.5) * kPixels)); }
};

// The distance of a point from a control polygon.
inline double fromPolygon(const MPointArray& cvs, const Yvec3<float>& p) {
    double best = 1e30;
    const MVector q(p.x, p.y, p.z);
    for (unsigned i = 1; i < cvs.length(); ++i) {
        const MVector a = cvs[i - 1], ab = MVector(cvs[i]) - a;
        const double t = std::clamp((q - a) * ab / std::max(ab * ab, 1e-30), 0.0, 1.0);
        best = std::min(best, (q - (a + ab * t)).length());
    }
    return best;
}

// The session on the head: the fur node grown by `ymMavoCreate -cm -dns 150` (1,874 strands), the scene
// named in a folder of its own, the view through the front camera.
class CubeSphereSession : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        MFnDependencyNode(makeCubeSphere(16)).setName("head");
        ASSERT_TRUE(MFileIO::setCurrentFile(MString(m_files.file("scene.ma").c_str())));
        ASSERT_NO_FATAL_FAILURE(makeWideView());
        ASSERT_NO_FATAL_FAILURE(growFurOnHead(150.0));
    }
    // The front camera and the view through it, made again after a file open replaced the scene.
    void makeWideView() {
        std::string error;
        if (!mayasim::makeGLContextCurrent(WideView::kPixels, WideView::kPixels, &error))
            GTEST_FAIL() << error;
        const MObject camera = mayasim::createNode("camera");
        ASSERT_TRUE(MFnCamera(camera).setIsOrtho(true, WideView::kWidth));
        MFnTransform xf(MFnDagNode(camera).parent(0));
        ASSERT_TRUE(xf.setTranslation(MVector(0.0, 0.0, 10.0), MSpace::kTransform));
        ASSERT_TRUE(MDagPath::getAPathTo(camera, m_camera));
        ASSERT_TRUE(mayasim::setView(0, m_camera, WideView::kPixels, WideView::kPixels));
    }

    // The clump node made by `ymMavoClump -cfw` from a curve (unless `points` are given, "A", rooted on the
    // head's right side): with no membership radius its one clump takes every strand. Its tool node's name;
    // the curve's shape in `curve` (a node, not a path: the command moves the curve into its set's group).
    std::string clumpEveryStrand(MObject* curve = nullptr,
                                 const std::string& points = "-p 0.8 0 0.6 -p 0.9 0.1 0.7 -p 1.0 0.2 0.8") {
        MCommandResult made;
        // Named afresh each time: the command moves the curve into its set's group, where a name the next
        // curve takes would no longer be unique.
        EXPECT_TRUE(mayasim::executeMel(
            "curve -d 1 " + points + " -n everyStrand" + std::to_string(++m_everyStrandCurves), made, false));
        MString name;
        made.getResult(name);
        const MDagPath path = shapePath(name.asChar());
        EXPECT_TRUE(path.isValid());
        if (curve && path.isValid()) *curve = path.node();
        const std::vector<std::string> before = nodesOfType("ymMavoClumpToolNode");
        EXPECT_TRUE(
            mel("select -r " + m_furTransform + "; select -add " + name.asChar() + "; ymMavoClump -cfw"))
            << messages(mayasim::MessageKind::Error);
        return newNode(before);
    }

    // The clump tool's create at the view point of (0, y), one undo step: a press and release there and
    // Enter, the fur node selected, then back to selection. The new tool node's name.
    std::string toolCreateAt(double y) {
        useClumpTool("-createMode 0 -majorRadius 0.35 -minorRadius 0.35");
        EXPECT_TRUE(mel("select -r " + m_furTransform, false));
        const std::vector<std::string> before = nodesOfType("ymMavoClumpToolNode");
        const std::size_t steps = mayasim::undoQueuePosition();
        const short x = WideView::pixelX(0.0), py = WideView::pixelY(y);
        EXPECT_TRUE(mayasim::stroke({{x, py}, {x, py}}));
        EXPECT_TRUE(mayasim::completeAction());
        EXPECT_EQ(mayasim::undoQueuePosition(), steps + 1);
        EXPECT_TRUE(mel("setToolTo selectSuperContext", false));
        return newNode(before);
    }

    // The clump tool context "clump1" (made the first time) current with the flags, the pointer away from
    // the head.
    void useClumpTool(const std::string& flags) {
        if (!m_clumpToolMade) {
            EXPECT_TRUE(mel("ymMavoClumpToolContext clump1", false));
        }
        m_clumpToolMade = true;
        EXPECT_TRUE(mel("setToolTo clump1; ymMavoClumpToolContext -e " + flags + " clump1", false))
            << messages(mayasim::MessageKind::Error);
        EXPECT_TRUE(mayasim::movePointer({1, 1}));
    }

    // The node of the type (a clump tool node unless named) listed now and not in `before`; empty unless
    // there is exactly one.
    static std::string newNode(const std::vector<std::string>& before,
                               const std::string& type = "ymMavoClumpToolNode") {
        std::string found;
        int count = 0;
        for (const std::string& n : nodesOfType(type))
            if (std::find(before.begin(), before.end(), n) == before.end()) found = n, ++count;
        EXPECT_EQ(count, 1);
        return count == 1 ? found : std::string();
    }

    mavotest::TempDir m_files;
    bool m_clumpToolMade = false;
    int m_everyStrandCurves = 0;
};

}  // namespace studio
