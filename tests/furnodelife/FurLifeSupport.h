#pragma once
// A fur node on a mesh in a scene of its own folder, and the small readers the tests share.
#include <mavotest/TempDir.h>
#include <maya/M3dView.h>
#include <maya/MDagPath.h>
#include <maya/MFnMesh.h>
#include <maya/MPlug.h>
#include <orvo/Yvec3.h>

#include <sstream>
#include <string>
#include <vector>

#include "FurNodeTestSupport.h"

namespace furlifetest {

// Collects the message stream's debug lines while it lives.
class DebugCapture {
public:
    DebugCapture();
    ~DebugCapture();
    DebugCapture(const DebugCapture&) = delete;
    DebugCapture& operator=(const DebugCapture&) = delete;
    std::string text();

private:
    std::stringbuf m_debug;
    std::streambuf* m_old;
    int m_oldLevel;
};

class FurOnMeshTest : public furnodetest::FurNodeTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // A grid mesh of n x n quads over [0, 1]^2 at z = 0 with UVs, under a transform of its own.
    MObject makeGrid(int n, bool withUVs = true);
    MPlug plug(const char* name) const;
    void pull();
    // The strand vertices in the groom's own space, and carried to world space by its surface matrix.
    std::vector<Yvec3<float>> localPositions() const;
    std::vector<Yvec3<double>> worldPositions() const;
    void setTransform(const MObject& transform, const double matrix[4][4]);
    std::string sceneFile(const std::string& name) const { return m_dir.file(name); }
    // Saves the fur node, in play with the groom path "grooms/a.mv", as the asset scene assets/char.ma (the
    // folders assets and shots made first); no groom file is written.
    void saveAssetScene();
    // The groom paths of every fur node in the scene, in the scene's node order.
    static std::vector<std::string> groomPaths();

    mavotest::TempDir m_dir;
    MObject m_meshTransform;
    MDagPath m_meshShape;
    MObject m_node;
    YmMavoFurNode* m_fur = nullptr;
};

// Clears the current framebuffer to black at the view's size and loads the view's projection, as Maya does
// before a legacy draw; the model-view matrix stack is left current, its matrix the caller's to set.
void startLegacyFrame(M3dView& view);

// Runs Python code (as `-c`) with the Debian interpreter and answers its standard output.
std::string python(const std::string& code, const std::vector<std::string>& args);

}  // namespace furlifetest
