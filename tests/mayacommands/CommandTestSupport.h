/*
 * Each test starts from a groom already evaluated on its mesh and with the commands callable by
 * name. Set-up builds that scene, registers the commands and only then redirects the info stream,
 * and tear-down undoes the redirection before the scene goes. A test passes script text to mel,
 * then compares the state before and after through readers that return copies or plain text. Two
 * message channels stay separate: the info stream gathers in a buffer of the fixture, while host
 * messages are kept by the simulated session.
 */
#pragma once
// A fur node grown on a grid mesh with the strand data commands registered as the plug-in registers
// them, and the readers the command tests share: messages of the stream and of the host, the scene as
// Maya ASCII text, strand data, and MEL runs whose selecting statements stay off the undo queue.
#include <gtest/gtest.h>

#include <maya/MCommandResult.h>
#include <maya/MDGModifier.h>
#include <maya/MFileIO.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MIntArray.h>
#include <mavotest/MessageCapture.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "FurLifeSupport.h"
#include "YMavoFur.h"
#include "YMavoMsg.h"
#include "YMavoStrand.h"
#include "YMavoVertexBuffer.h"
#include "YmMavoBraidCmd.h"
#include "YmMavoCoilCmd.h"
#include "YmMavoCollideCmd.h"
#include "YmMavoColoursCmd.h"
#include "YmMavoConflictingStrandsCmd.h"
#include "YmMavoCreateCmd.h"
#include "YmMavoCurvesCmd.h"
#include "YmMavoDisplayPropertyCmd.h"
#include "YmMavoElasticRodCmd.h"
#include "YmMavoExportCmd.h"
#include "YmMavoHelpCmd.h"
#include "YmMavoInfoCmd.h"
#include "YmMavoMergeCmd.h"
#include "YmMavoPaintCmd.h"
#include "YmMavoSelectCmd.h"
#include "YmMavoSkinningCmd.h"
#include "YmMavoStochasticDeformCmd.h"
#include "YmMavoStrandAttrCmd.h"
#include "YmMavoStrandsCmd.h"
#include "YmMavoVertexUVsCmd.h"

namespace commandtest {

// Returns the whole file as one string. A file that cannot be opened gives an empty string, not an
// error, so callers have to check the write themselves.
inline std::string read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class CommandTest : public furlifetest::FurOnMeshTest {
protected:
    // The assertions end set-up at the first failure, and gtest then skips the test body.
    void SetUp() override {
        FurOnMeshTest::SetUp();
        // The density has to be set before the pull, as the strand count checked next comes from
        // that evaluation: 21 strands pass, 20 do not.
        ASSERT_TRUE(plug("masterDensity").setValue(40.0));
        pull();
        ASSERT_GT(groom().numStrands(), 20u);
        ASSERT_TRUE(mayasim::registerCommand(YmMavoStrandsCmd::cmdString, YmMavoStrandsCmd::creator,
                                             YmMavoStrandsCmd::syntaxCreator));
        ASSERT_TRUE(mayasim::registerCommand(YmMavoStrandAttrCmd::cmdString, YmMavoStrandAttrCmd::creator,
                                             YmMavoStrandAttrCmd::syntaxCreator));
        ASSERT_TRUE(mayasim::registerCommand(YmMavoMergeCmd::cmdString, YmMavoMergeCmd::creator,
                                             YmMavoMergeCmd::syntaxCreator));
        ASSERT_TRUE(mayasim::registerCommand(YmMavoSelectCmd::cmdString, YmMavoSelectCmd::creator,
                                             YmMavoSelectCmd::syntaxCreator));
        ASSERT_TRUE(mayasim::registerCommand(YmMavoVertexUVsCmd::cmdString, YmMavoVertexUVsCmd::creator,
                                             YmMavoVertexUVsCmd::syntaxCreator));
        ASSERT_TRUE(mayasim::registerCommand(YmMavoStochasticDeformCmd::cmdString, YmMavoStochasticDeformCmd::creator,
                                             YmMavoStochasticDeformCmd::syntaxCreator));
        ASSERT_TRUE(mayasim::registerCommand(YmMavoConflictingStrandsCmd::cmdString, YmMavoConflictingStrandsCmd::creator,
                                             YmMavoConflictingStrandsCmd::syntaxCreator));
        ASSERT_TRUE(mayasim::registerCommand(YmMavoCreateCmd::cmdString, YmMavoCreateCmd::creator,
                                             YmMavoCreateCmd::syntaxCreator));
        ASSERT_TRUE(mayasim::registerCommand(YmMavoCurvesCmd::cmdString, YmMavoCurvesCmd::creator,
                                             YmMavoCurvesCmd::syntaxCreator));
        ASSERT_TRUE(mayasim::registerCommand(YmMavoDisplayPropertyCmd::cmdString, YmMavoDisplayPropertyCmd::creator,
                                             YmMavoDisplayPropertyCmd::syntaxCreator));
        ASSERT_TRUE(mayasim::registerCommand(YmMavoElasticRodCmd::cmdString, YmMavoElasticRodCmd::creator,
                                             YmMavoElasticRodCmd::syntaxCreator));
        // This command's name is spelled out here, and its functions are called Creator and
        // GetSyntax, unlike the cmdString, creator and syntaxCreator of the others.
        ASSERT_TRUE(mayasim::registerCommand("ymMavoExport", YmMavoExportCmd::Creator, YmMavoExportCmd::GetSyntax));
        ASSERT_TRUE(mayasim::registerCommand(YmMavoHelpCmd::cmdString, YmMavoHelpCmd::creator,
                                             YmMavoHelpCmd::syntaxCreator));
        ASSERT_TRUE(mayasim::registerCommand(YmMavoInfoCmd::cmdString, YmMavoInfoCmd::creator,
                                             YmMavoInfoCmd::syntaxCreator));
        ASSERT_TRUE(mayasim::registerCommand(YmMavoSkinningCmd::cmdString, YmMavoSkinningCmd::creator,
                                             YmMavoSkinningCmd::syntaxCreator));
        ASSERT_TRUE(mayasim::registerCommand(YmMavoPaintCmd::cmdString, YmMavoPaintCmd::creator,
                                             YmMavoPaintCmd::syntaxCreator));
        ASSERT_TRUE(mayasim::registerCommand(YmMavoBraidCmd::cmdString, YmMavoBraidCmd::creator,
                                             YmMavoBraidCmd::syntaxCreator));
        ASSERT_TRUE(mayasim::registerCommand(YmMavoCoilCmd::cmdString, YmMavoCoilCmd::creator,
                                             YmMavoCoilCmd::syntaxCreator));
        ASSERT_TRUE(mayasim::registerCommand(YmMavoCollideCmd::cmdString, YmMavoCollideCmd::creator,
                                             YmMavoCollideCmd::syntaxCreator));
        ASSERT_TRUE(mayasim::registerCommand(YmMavoColoursCmd::cmdString, YmMavoColoursCmd::creator,
                                             YmMavoColoursCmd::syntaxCreator));
        // The previous buffer is kept so that TearDown can put it back; the stream is global and
        // would otherwise point into m_info after the fixture is destroyed.
        m_oldInfo = yMavoInfo.streamBuffer;
        yMavoInfo.streamBuffer = &m_info;
        m_capture = std::make_unique<mavotest::MessageCapture>();
        // Comes last, so that hostInfos starts without the messages of building the scene and
        // registering.
        mayasim::clearMessages();
    }
    // The flush comes before the old buffer returns, so that pending text lands in m_info and not
    // in the restored stream. The base class takes the scene down last.
    void TearDown() override {
        m_capture.reset();
        yMavoMsg.flush();
        yMavoInfo.streamBuffer = m_oldInfo;
        FurOnMeshTest::TearDown();
    }
    // Dereferences without a check, so the node must already hold a groom; the pull in SetUp comes
    // before the first use. The groom is looked up anew on each call.
    YMavoFur& groom() { return *m_fur->fur(false); }
    // Gives the node's own name without its DAG path, so script text using it needs that name to
    // be unique in the scene.
    std::string transformName() const { return MFnDagNode(MFnDagNode(m_node).parent(0)).name().asChar(); }
    std::string shapeName() const { return MFnDependencyNode(m_node).name().asChar(); }
    std::string errors() { return m_capture->errors(); }
    std::string warnings() { return m_capture->warnings(); }
    // Flushes first, since messages may still be pending. The text builds up over the whole test:
    // nothing here empties m_info, and mayasim::clearMessages does not reach it.
    std::string infos() {
        yMavoMsg.flush();
        return m_info.str();
    }
    std::vector<std::string> hostInfos() { return mayasim::messageTexts(mayasim::MessageKind::Info); }
    // Null data is read as an empty array, so an attribute without data and one holding an empty
    // array look the same to the caller.
    MIntArray maskStrands() {
        MObject data;
        EXPECT_TRUE(plug("maskStrands").getValue(data));
        return data.isNull() ? MIntArray() : MFnIntArrayData(data).array();
    }
    std::vector<int> ints(const MIntArray& a) {
        std::vector<int> out;
        for (unsigned i = 0; i < a.length(); ++i) out.push_back(a[i]);
        return out;
    }
    // The scene as Maya ASCII text.
    std::string sceneText() {
        // The counter gives state0.ma, then state1.ma, so a second export in a test does not
        // overwrite the first.
        const std::string path = sceneFile("state" + std::to_string(m_exports++) + ".ma");
        EXPECT_TRUE(MFileIO::exportAll(MString(path.c_str())));
        std::string text = read(path);
        // The header names the file; what follows is the scene.
        const std::size_t body = text.find("\ncreateNode");
        // The closing line names the file too, so it is cut as well; otherwise two exports of an
        // unchanged scene would differ. Searching from the back finds the last such line. With
        // body at 200 and end at 900, the 700 characters between them are returned.
        const std::size_t end = text.rfind("// End of");
        return text.substr(body == std::string::npos ? 0 : body, end == std::string::npos ? std::string::npos : end - body);
    }
    // Runs script text whose last statement is the command under test; what comes before it (selecting)
    // runs outside the undo queue, so that the queue shows the command's own steps.
    MStatus mel(const std::string& text, MCommandResult& result) {
        // Splits at the last semicolon followed by a space: "select -r a; ymMavoInfo -nts" gives
        // "select -r a" and "ymMavoInfo -nts". The command under test must therefore not contain
        // that pair itself, even inside a quoted argument.
        const std::size_t split = text.rfind("; ");
        if (split != std::string::npos) {
            // A failed selection returns here with result untouched, so a failure status does not
            // by itself show that the command ran.
            const MStatus prefix = mayasim::executeMel(text.substr(0, split), false);
            if (!prefix) return prefix;
        }
        return mayasim::executeMel(split == std::string::npos ? text : text.substr(split + 2), result);
    }
    MStatus mel(const std::string& text) {
        MCommandResult ignored;
        return mel(text, ignored);
    }
    // Returns a copy, so values taken before a command stay as they were when the command changes
    // the buffer.
    std::vector<Yvec3<float>> positions() {
        const YMavoVertexBuffer& b = groom().vertexBuffer();
        return std::vector<Yvec3<float>>(b.positions.begin(), b.positions.end());
    }
    // One entry per strand, in the order of strands().
    std::vector<unsigned char> flags() {
        std::vector<unsigned char> out;
        for (const YMavoStrand* s : groom().strands()) out.push_back(s->flags());
        return out;
    }
    // A second fur node on the same mesh.
    MObject secondFurNode() {
        const MObject node = createFurNode("furShape2");
        MDGModifier mod;
        const MPlug world =
            MFnDependencyNode(m_meshShape.node()).findPlug(MString("worldMesh"), true).elementByLogicalIndex(1);
        EXPECT_TRUE(mod.connect(world, MFnDependencyNode(node).findPlug(MString("inputMesh"), true)));
        // connect only queues the connection and doIt makes it, so this has to come before the fur
        // call below, which would otherwise run without an input mesh.
        EXPECT_TRUE(mod.doIt());
        userNode(node)->fur(true);
        return node;
    }
    // Saves the groom, switches to play and moves the mesh by a rotation about z and a translation, so
    // that the groom's own space is no longer world space.
    void playMoved() {
        // A failed assertion leaves only this helper, not the calling test, which goes on unless
        // it checks for a fatal failure.
        ASSERT_TRUE(MFileIO::saveAs(MString(sceneFile("scene.ma").c_str())));
        ASSERT_TRUE(plug("phase").setValue(short(1)));
        // Evaluates the new phase while the mesh is still in its old place; the move follows as a
        // separate step.
        pull();
        const double c = std::cos(0.7), s = std::sin(0.7);
        // Rows act on row vectors, with the translation in the last row. The angle is 0.7 radians,
        // so the point (1, 0, 0) goes to about (3.76, -0.36, 2).
        const double m[4][4] = {{c, s, 0, 0}, {-s, c, 0, 0}, {0, 0, 1, 0}, {3.0, -1.0, 2.0, 1}};
        setTransform(m_meshTransform, m);
        pull();
        // Guards the tests that rely on the move: with an identity matrix, mixing up the two
        // spaces would go unnoticed.
        ASSERT_FALSE(groom().surfaceMatrix().isidentity());
    }

    std::stringbuf m_info;
    std::streambuf* m_oldInfo = nullptr;
    // Held by pointer so that capturing starts at the end of SetUp and stops first in TearDown,
    // not with the fixture's own lifetime.
    std::unique_ptr<mavotest::MessageCapture> m_capture;
    int m_exports = 0;
};

}  // namespace commandtest
