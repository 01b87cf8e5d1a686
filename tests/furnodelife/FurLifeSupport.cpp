/*
 * Builds the scene the fur tests run in and reads results back out of it. SetUp names a scene,
 * makes a grid mesh, creates a fur node and connects the mesh's world-space output to it, so later
 * edits to points or transform reach the fur through the dependency graph. Tests change plugs or
 * the mesh, call pull(), then read strands with localPositions() or worldPositions(). The
 * remaining helpers capture debug text, prepare an OpenGL frame and run Python.
 */
#include "FurLifeSupport.h"

#include <mavotest/Process.h>
#include <maya/MDGModifier.h>
#include <maya/MFileIO.h>
#include <maya/MFloatArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnTransform.h>
#include <maya/MIntArray.h>
#include <maya/MMatrix.h>
#include <maya/MPointArray.h>
#include <maya/MTransformationMatrix.h>

#include <GL/gl.h>
#include <mayasim/Scripting.h>

#include <filesystem>

#include "YMavoMsg.h"

namespace furlifetest {

// The old buffer and level are read in the initializer list, before the body replaces them.
DebugCapture::DebugCapture() : m_old(yMavoDebug.streamBuffer), m_oldLevel(yMavoMsg.level()) {
    yMavoDebug.streamBuffer = &m_debug;
    yMavoMsg.level(YMavoMsgDebug);
}

DebugCapture::~DebugCapture() {
    yMavoMsg.buffer(nullptr);
    // m_debug dies with this object, so the stream must stop pointing at it here. Nested captures
    // have to end in reverse order for the right buffer to return.
    yMavoDebug.streamBuffer = m_old;
    yMavoMsg.level(YMavoMsgLevel(m_oldLevel));
}

std::string DebugCapture::text() {
    yMavoMsg.flush();
    return m_debug.str();
}

void FurOnMeshTest::SetUp() {
    FurNodeTest::SetUp();
    // This only names the scene; nothing is written to disk yet.
    ASSERT_TRUE(MFileIO::setCurrentFile(MString(sceneFile("scene.ma").c_str())));
    m_meshTransform = makeGrid(3);
    ASSERT_TRUE(MDagPath::getAPathTo(m_meshTransform, m_meshShape));
    ASSERT_TRUE(m_meshShape.extendToShape());
    m_node = createFurNode("furShape");
    m_fur = userNode(m_node);
    ASSERT_NE(m_fur, nullptr);
    MDGModifier mod;
    // worldMesh has one element per instance of the shape; element 0 includes the transform, so
    // setTransform() also moves the fur's input.
    const MPlug world =
        MFnDependencyNode(m_meshShape.node()).findPlug(MString("worldMesh"), true).elementByLogicalIndex(0);
    ASSERT_TRUE(mod.connect(world, plug("inputMesh")));
    ASSERT_TRUE(mod.doIt());
}

void FurOnMeshTest::TearDown() {
    FurNodeTest::TearDown();
}

// Needs n of at least 1, since the coordinates divide by n.
MObject FurOnMeshTest::makeGrid(int n, bool withUVs) {
    MPointArray points;
    MFloatArray u, v;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            points.append(MPoint(double(i) / n, double(j) / n, 0.0));
            u.append(float(i) / n);
            v.append(float(j) / n);
        }
    MIntArray counts, connects;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            counts.append(4);
            // Points run row by row, n + 1 to a row. With n = 3, i = 1, j = 1, a is 5 and the quad
            // is 5, 6, 10, 9, counter-clockwise seen from +z.
            const int a = j * (n + 1) + i;
            connects.append(a);
            connects.append(a + 1);
            connects.append(a + n + 2);
            connects.append(a + n + 1);
        }
    MFnMesh fn;
    MObject made = withUVs ? fn.create(points.length(), counts.length(), points, counts, connects, u, v)
                           : fn.create(points.length(), counts.length(), points, counts, connects);
    // create() only stores the UV values; this ties them to face corners. Each point has one UV in
    // the same order, so the vertex indices serve again.
    if (withUVs) fn.assignUVs(counts, connects);
    return made;
}

MPlug FurOnMeshTest::plug(const char* name) const {
    return MFnDependencyNode(m_node).findPlug(MString(name), true);
}

void FurOnMeshTest::pull() {
    m_fur->fur(true);
}

void FurOnMeshTest::saveAssetScene() {
    std::filesystem::create_directories(sceneFile("assets"));
    std::filesystem::create_directories(sceneFile("shots"));
    // Both values must be set before saveAs(), which stores them as they stand.
    ASSERT_TRUE(plug("phase").setValue(short(1)));
    ASSERT_TRUE(plug("groomFilePath").setValue(MString("grooms/a.mv")));
    ASSERT_TRUE(MFileIO::saveAs(MString(sceneFile("assets/char.ma").c_str())));
}

std::vector<std::string> FurOnMeshTest::groomPaths() {
    std::vector<std::string> out;
    for (const std::string& name : mayasim::nodeNames()) {
        const MObject node = mayasim::findNode(MString(name.c_str()));
        if (MFnDependencyNode(node).typeName() == YmMavoFurNode::typeName)
            out.push_back(MFnDependencyNode(node).findPlug(MString("groomFilePath"), true).asString().asChar());
    }
    return out;
}

std::vector<Yvec3<float>> FurOnMeshTest::localPositions() const {
    const YMavoFur& fur = *m_fur->fur(false);
    std::vector<Yvec3<float>> out;
    for (std::size_t s = 0; s < fur.numStrands(); ++s) {
        const YMavoStrand* strand = fur.strand(s);
        // Vertex k of strand s lands at s * numVerticesPerStrand() + k, so tests find roots at
        // multiples of that count.
        for (std::size_t k = 0; k < fur.numVerticesPerStrand(); ++k) out.push_back(strand->vertices()[k]);
    }
    return out;
}

std::vector<Yvec3<double>> FurOnMeshTest::worldPositions() const {
    const Yhmat3<double>& m = m_fur->fur(false)->surfaceMatrix();
    std::vector<Yvec3<double>> out;
    for (const Yvec3<float>& p : localPositions()) {
        double w[3];
        // Points are row vectors, with the translation in row 3.
        for (int c = 0; c < 3; ++c) w[c] = p.x * m(0, c) + p.y * m(1, c) + p.z * m(2, c) + m(3, c);
        const double h = p.x * m(0, 3) + p.y * m(1, 3) + p.z * m(2, 3) + m(3, 3);
        out.emplace_back(w[0] / h, w[1] / h, w[2] / h);
    }
    return out;
}

void FurOnMeshTest::setTransform(const MObject& transform, const double matrix[4][4]) {
    MFnTransform fn(transform);
    ASSERT_TRUE(fn.set(MTransformationMatrix(MMatrix(matrix))));
}

void startLegacyFrame(M3dView& view) {
    glViewport(0, 0, view.portWidth(), view.portHeight());
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    MMatrix projection;
    EXPECT_TRUE(view.projectionMatrix(projection));
    glMatrixMode(GL_PROJECTION);
    // Maya's row-vector layout matches OpenGL's column-major order in memory, so no transpose is
    // needed.
    glLoadMatrixd(projection[0]);
    glMatrixMode(GL_MODELVIEW);
}

std::string python(const std::string& code, const std::vector<std::string>& args) {
    std::vector<std::string> argv{mavotest::systemPython(), "-c", code};
    argv.insert(argv.end(), args.begin(), args.end());
    const mavotest::ProcessResult r = mavotest::runProcess(argv, {}, 60);
    // A failure is recorded without stopping, and the output is still returned.
    EXPECT_EQ(r.exitCode, 0) << code;
    return r.out;
}

}  // namespace furlifetest
