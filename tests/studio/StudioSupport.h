#pragma once
// What the studio session shares: a batch session that loads ymMavo by name from its module, a head
// to groom, a front camera whose viewport the tools' pointer events reach, the groom the fur node shows
// copied for comparison, and the pictures of the groom through the viewport's fur drawer.
#include <gtest/gtest.h>

#include <maya/MCommandResult.h>
#include <maya/MDagPath.h>
#include <maya/MFloatArray.h>
#include <maya/MFnCamera.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMesh.h>
#include <maya/MFnTransform.h>
#include <maya/MIntArray.h>
#include <maya/MPointArray.h>
#include <maya/MSelectionList.h>
#include <maya/MStringArray.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>
#include <mayasim/Tools.h>
#include <mayasim/Viewport.h>
#include <mayausdsim/Registries.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "SampleScene.h"
#include "YMavoFur.h"
#include "YMavoStrand.h"

namespace studio {

// A head: a sphere of radius 1 about the origin from the crown down to 25 degrees below the equator,
// rings of quads closed at the crown by triangles, normals outwards, UVs unwrapped by longitude and
// latitude with a seam of its own.
inline MObject makeHead(int rings = 10, int segments = 24) {
    const double lowest = (90.0 + 25.0) * M_PI / 180.0;
    MPointArray points;
    points.append(MPoint(0.0, 1.0, 0.0));
    for (int r = 1; r <= rings; ++r) {
        const double theta = lowest * r / rings;
        for (int s = 0; s < segments; ++s) {
            const double phi = 2.0 * M_PI * s / segments;
            points.append(MPoint(std::sin(theta) * std::sin(phi), std::cos(theta), std::sin(theta) * std::cos(phi)));
        }
    }
    // UVs: the crown's, then (segments + 1) per ring so the seam's faces have their own.
    MFloatArray u, v;
    u.append(0.5f);
    v.append(1.0f);
    for (int r = 1; r <= rings; ++r)
        for (int s = 0; s <= segments; ++s) {
            u.append(float(s) / float(segments));
            v.append(1.0f - float(r) / float(rings));
        }
    const auto vertex = [&](int r, int s) { return 1 + (r - 1) * segments + (s % segments); };
    const auto uv = [&](int r, int s) { return 1 + (r - 1) * (segments + 1) + s; };
    MIntArray counts, connects, uvIds;
    // Counter-clockwise seen from outside.
    for (int s = 0; s < segments; ++s) {
        counts.append(3);
        for (const int k : {0, vertex(1, s), vertex(1, s + 1)}) connects.append(k);
        for (const int k : {0, uv(1, s), uv(1, s + 1)}) uvIds.append(k);
    }
    for (int r = 1; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            counts.append(4);
            for (const int k : {vertex(r, s), vertex(r + 1, s), vertex(r + 1, s + 1), vertex(r, s + 1)})
                connects.append(k);
            for (const int k : {uv(r, s), uv(r + 1, s), uv(r + 1, s + 1), uv(r, s + 1)}) uvIds.append(k);
        }
    MFnMesh fn;
    MObject made = fn.create(int(points.length()), int(counts.length()), points, counts, connects, u, v);
    fn.assignUVs(counts, uvIds);
    return made;
}

// The strands of a groom, vertex by vertex.
struct Groom {
    std::vector<std::vector<Yvec3<float>>> strands;
    std::size_t size() const { return strands.size(); }
    const Yvec3<float>& root(std::size_t s) const { return strands[s].front(); }
    const Yvec3<float>& tip(std::size_t s) const { return strands[s].back(); }
    float length(std::size_t s) const {
        float l = 0.0f;
        for (std::size_t i = 1; i < strands[s].size(); ++i) {
            const Yvec3<float> d = strands[s][i] - strands[s][i - 1];
            l += std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        }
        return l;
    }
    bool sameStrand(const Groom& other, std::size_t s) const {
        return strands[s].size() == other.strands[s].size() &&
               std::memcmp(strands[s].data(), other.strands[s].data(), strands[s].size() * sizeof(Yvec3<float>)) == 0;
    }
    // Bit for bit.
    bool operator==(const Groom& other) const {
        if (size() != other.size()) return false;
        for (std::size_t s = 0; s < size(); ++s)
            if (!sameStrand(other, s)) return false;
        return true;
    }
};

// The strands where the viewport shows them: the groom keeps its vertices in the space of its surface
// (in the play phase, about the surface's own origin), which its surface matrix carries into the scene.
inline Groom copyOf(const YMavoFur& fur) {
    const Yhmat3<double>& m = fur.surfaceMatrix();
    Groom g;
    for (std::size_t s = 0; s < fur.numStrands(); ++s) {
        const YMavoStrand& strand = *fur.strand(s);
        std::vector<Yvec3<float>> points;
        for (std::size_t i = 0; i < strand.numVertices(); ++i) {
            const Yvec3<float>& p = strand.vertices()[i];
            const double x = p.x, y = p.y, z = p.z;
            points.emplace_back(float(x * m(0, 0) + y * m(1, 0) + z * m(2, 0) + m(3, 0)),
                                float(x * m(0, 1) + y * m(1, 1) + z * m(2, 1) + m(3, 1)),
                                float(x * m(0, 2) + y * m(1, 2) + z * m(2, 2) + m(3, 2)));
        }
        g.strands.push_back(std::move(points));
    }
    return g;
}

// The front camera: orthographic, looking down -z at the head, kWidth units across kPixels pixels.
struct FrontView {
    static constexpr int kPixels = 200;
    static constexpr double kWidth = 3.0;
    static constexpr double kCentreY = 0.4;
    // Port pixels (origin at the lower left) of a point.
    static double px(double x) { return (x / kWidth + 0.5) * kPixels; }
    static double py(double y) { return ((y - kCentreY) / kWidth + 0.5) * kPixels; }
    static short pixelX(double x) { return short(std::lround(px(x))); }
    static short pixelY(double y) { return short(std::lround(py(y))); }
};

inline bool mel(const std::string& text, bool undoable = true) { return bool(mayasim::executeMel(text, undoable)); }

// The session's messages of one kind, a line each.
inline std::string messages(mayasim::MessageKind kind) {
    std::string all;
    for (const std::string& t : mayasim::messageTexts(kind)) all += t + "\n";
    return all;
}

// The names of the scene's nodes of a type, as `ls -type` lists them.
inline std::vector<std::string> nodesOfType(const std::string& type) {
    MCommandResult result;
    std::vector<std::string> names;
    if (!mayasim::executeMel("ls -type " + type, result, false)) return names;
    MStringArray listed;
    result.getResult(listed);
    for (unsigned int i = 0; i < listed.length(); ++i) names.emplace_back(listed[i].asChar());
    return names;
}

inline MObject nodeNamed(const std::string& name) {
    MSelectionList list;
    if (!list.add(MString(name.c_str()))) return MObject();
    MObject node;
    list.getDependNode(0, node);
    return node;
}

// The path of the shape of a named transform or shape; an invalid path when there is none.
inline MDagPath shapePath(const std::string& name) {
    MDagPath path;
    const MObject node = nodeNamed(name);
    if (node.isNull() || !MDagPath::getAPathTo(node, path) || !path.extendToShape()) return MDagPath();
    return path;
}

// A session with ymMavo loaded from its module and the front view current, drawing into an offscreen
// context so that the tools find strands on the screen.
class SessionTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startSession()); }
    void TearDown() override { endSession(); }

    void startSession() {
        m_session = std::make_unique<mayasim::Session>();
        const std::string module = MAVO_MODULE_DIR;
        mayasim::setPluginPath({module + "/ymMavo/plug-ins", mayausdsim::pluginDirectory()});
        mayasim::setScriptPath({module + "/ymMavo/scripts"});
        ASSERT_TRUE(mel("loadPlugin ymMavo", false));
        std::string error;
        if (!mayasim::makeGLContextCurrent(FrontView::kPixels, FrontView::kPixels, &error)) GTEST_FAIL() << error;
        ASSERT_NO_FATAL_FAILURE(makeFrontView());
    }
    // The front camera and the view through it; a file opened replaces the scene and its cameras, so it is
    // made again after an open.
    void makeFrontView() {
        const MObject camera = mayasim::createNode("camera");
        ASSERT_TRUE(MFnCamera(camera).setIsOrtho(true, FrontView::kWidth));
        MFnTransform xf(MFnDagNode(camera).parent(0));
        ASSERT_TRUE(xf.setTranslation(MVector(0.0, FrontView::kCentreY, 10.0), MSpace::kTransform));
        ASSERT_TRUE(MDagPath::getAPathTo(camera, m_camera));
        ASSERT_TRUE(mayasim::setView(0, m_camera, FrontView::kPixels, FrontView::kPixels));
        mayasim::redrawOnForcedRefresh(true);
    }
    void endSession() {
        if (!m_session) return;
        mayasim::redrawOnForcedRefresh(false);
        mel("setToolTo selectSuperContext", false);
        m_session.reset();
    }

    MObject furShape() const { return nodeNamed(m_furShape); }
    // The groom the fur node shows now, brought up to date.
    Groom groom() const {
        const YMavoFur* fur = mainjob::nodeGroom(furShape());
        EXPECT_NE(fur, nullptr);
        return fur ? copyOf(*fur) : Groom();
    }
    // The groom through the viewport's fur drawer.
    mayasim::Image picture() {
        mayasim::Image image;
        EXPECT_TRUE(mayasim::renderView(0, image));
        return image;
    }

    // What undo gives back: the groom bit for bit, or (for a density change) the strand count, every root
    // and the strands both densities share bit for bit; a strand that comes back grows again at its root,
    // shaped from its neighbours as a denser groom's new strands are.
    enum class Undo { Exact, Regrown };
    // One edit: `action` must be one undo step; undo gives the groom from before back and redo the edited
    // one bit for bit. Returns the groom before and after.
    template <class Action>
    std::pair<Groom, Groom> edit(const std::string& name, Action&& action, Undo undo = Undo::Exact) {
        SCOPED_TRACE(name);
        Groom before = groom();
        const std::size_t steps = mayasim::undoQueuePosition();
        action();
        Groom after = groom();
        EXPECT_EQ(mayasim::undoQueuePosition(), steps + 1);
        EXPECT_TRUE(mayasim::undo());
        const Groom undone = groom();
        if (undo == Undo::Exact) {
            EXPECT_TRUE(undone == before) << "undo";
        } else {
            EXPECT_EQ(undone.size(), before.size()) << "undo";
            const std::size_t shared = std::min(before.size(), after.size());
            for (std::size_t s = 0; s < std::min(undone.size(), before.size()); ++s) {
                EXPECT_EQ(std::memcmp(&undone.root(s), &before.root(s), sizeof(Yvec3<float>)), 0) << "undo, root " << s;
                EXPECT_TRUE(s >= shared || undone.sameStrand(before, s)) << "undo, strand " << s;
            }
        }
        EXPECT_TRUE(mayasim::redo());
        EXPECT_TRUE(groom() == after) << "redo";
        return {std::move(before), std::move(after)};
    }

    // The fur node written by ymMavoExport to `file` and read back onto the head by ymMavoCreate, which is
    // one undo step; undone again, so that the scene keeps only its own fur node. The groom the new node
    // shows; empty when a step failed.
    Groom throughAlembic(const std::string& file) {
        Groom none;
        EXPECT_TRUE(mel("select -r " + m_furTransform + "; ymMavoExport -f \"" + file + "\"", false))
            << messages(mayasim::MessageKind::Error);
        const std::size_t steps = mayasim::undoQueuePosition();
        MCommandResult made;
        if (!mayasim::executeMel("select -r head; ymMavoCreate -cma -abc \"" + file + "\" head", made)) {
            ADD_FAILURE() << messages(mayasim::MessageKind::Error);
            return none;
        }
        EXPECT_EQ(mayasim::undoQueuePosition(), steps + 1);
        MStringArray names;
        made.getResult(names);
        EXPECT_EQ(names.length(), 1u);
        if (names.length() != 1) return none;
        const YMavoFur* fur = mainjob::nodeGroom(shapePath(names[0].asChar()).node());
        EXPECT_NE(fur, nullptr);
        Groom imported = fur ? copyOf(*fur) : none;
        EXPECT_TRUE(mayasim::undo());
        EXPECT_TRUE(nodeNamed(names[0].asChar()).isNull()) << "undo takes the imported node away";
        return imported;
    }
    // The largest coordinate difference of two grooms' vertices; infinite when their shapes differ.
    static float largestDifference(const Groom& a, const Groom& b) {
        if (a.size() != b.size()) return INFINITY;
        float most = 0.0f;
        for (std::size_t s = 0; s < a.size(); ++s) {
            if (a.strands[s].size() != b.strands[s].size()) return INFINITY;
            for (std::size_t i = 0; i < a.strands[s].size(); ++i) {
                const Yvec3<float> d = a.strands[s][i] - b.strands[s][i];
                most = std::max({most, std::fabs(d.x), std::fabs(d.y), std::fabs(d.z)});
            }
        }
        return most;
    }

    // Grows a fur node on the mesh named "head" by `ymMavoCreate -cm` at the given density and selects it.
    void growFurOnHead(double density) {
        MCommandResult r;
        ASSERT_TRUE(mayasim::executeMel("select -r head; ymMavoCreate -cm -dns " + std::to_string(density) + " head", r))
            << messages(mayasim::MessageKind::Error);
        MStringArray made;
        r.getResult(made);
        ASSERT_EQ(made.length(), 1u);
        m_furTransform = made[0].asChar();
        const MDagPath path = shapePath(m_furTransform);
        ASSERT_TRUE(path.isValid());
        m_furShape = MFnDependencyNode(path.node()).name().asChar();
        ASSERT_TRUE(mel("select -r " + m_furTransform, false));
    }

    std::unique_ptr<mayasim::Session> m_session;
    MDagPath m_camera;
    std::string m_furTransform, m_furShape;
};

}  // namespace studio
