// The coil node through MEL in a batch session with the plug-in loaded: curves carrying their coil
// settings and scale samples wired to a coil node whose outputs feed curve shapes, beside a braid node;
// the scene saved as Maya ASCII and opened again gives the same output curves.
#include <gtest/gtest.h>
#include <maya/MFileIO.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnPlugin.h>
#include <maya/MGlobal.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MPoint.h>
#include <maya/MPointArray.h>
#include <maya/MSelectionList.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>

#include <algorithm>
#include <string>
#include <vector>

#include "MelSceneHelpers.h"
#include "mavotest/TempDir.h"

namespace {

const std::string kModule = MAVO_MODULE_DIR;

using meltest::errors;
using meltest::nodeNamed;

// The coil settings a curve keeps, as MEL adds them.
std::string coilSettings(const std::string& shape, double radius) {
    std::string mel = "addAttr -ln CoilProperties -at compound -nc 12 " + shape + ";";
    const char* doubles[] = {"NaturalRadius",      "NaturalPitch",      "LinearMassDensity",
                             "BendingStiffness",   "TwistingStiffness", "RootPhase",
                             "RootBlendingLength", "Heterogeneity",     "PerversionDensity"};
    const double values[] = {radius, 1.5, 0.065, 8.0, 4.0, 0.25, 0.0, 0.5, 0.0};
    for (int k = 0; k < 9; ++k)
        mel += "addAttr -ln " + std::string(doubles[k]) + " -at double -dv " + std::to_string(values[k]) +
               " -p CoilProperties " + shape + ";";
    mel += "addAttr -ln Seed -at long -dv 3 -p CoilProperties " + shape + ";";
    mel += "addAttr -ln NumSamples -at long -dv 24 -p CoilProperties " + shape + ";";
    mel += "addAttr -ln OutputCVDensity -at double -dv 2 -p CoilProperties " + shape + ";";
    mel += "addAttr -ln CoilScalingSamples -dt doubleArray " + shape + ";";
    mel += "setAttr " + shape + ".CoilScalingSamples -type doubleArray 6 0.2 1.5 1 0.8 0.5 2;";
    return mel;
}

std::vector<MPoint> cvsOf(const char* shape) {
    MPointArray cvs;
    MFnNurbsCurve(nodeNamed(shape)).getCVs(cvs);
    return std::vector<MPoint>(&cvs[0], &cvs[0] + cvs.length());
}

TEST(CoilNodePlugin, CoilsFromMelCurvesSurviveAMayaAsciiRoundTrip) {
    mayasim::Session session;
    mayasim::setPluginPath({kModule + "/ymMavo/plug-ins"});
    mayasim::setScriptPath({kModule + "/ymMavo/scripts"});
    ASSERT_TRUE(mayasim::loadPlugin("ymMavo"));
    EXPECT_TRUE(MFnPlugin::isNodeRegistered("ymMavoCoilNode"));
    EXPECT_TRUE(MFnPlugin::isNodeRegistered("ymMavoCoilManip"));
    // The manipulator tool's context command, registered without a tool command.
    int editRadius = 0;
    ASSERT_TRUE(MGlobal::executeCommand("ymMavoCoilManipContext coilManipCtx; "
                                        "ymMavoCoilManipContext -q -editRadiusScale coilManipCtx",
                                        editRadius));
    EXPECT_EQ(editRadius, 1);
    int overrides = 0;
    for (const mayasim::DrawOverride& o : mayasim::drawOverrides())
        overrides += o.classification == "drawdb/geometry/ymFurCoilNode" && o.registrant == "jentra";
    EXPECT_EQ(overrides, 1);

    std::string mel =
        "createNode transform -n ymMavoCoil; createNode ymMavoCoilNode -n coilShape -p ymMavoCoil;";
    for (int k = 0; k < 3; ++k) {
        const std::string c = "c" + std::to_string(k), s = c + "Shape", o = "out" + std::to_string(k);
        const std::string z = std::to_string(3 * k);
        mel += "createNode transform -n " + c + "; createNode nurbsCurve -n " + s + " -p " + c + ";";
        mel +=
            "curve -r -d 3 -p 0 0 " + z + " -p 3 1 " + z + " -p 7 -1 " + z + " -p 10 0 " + z + " " + s + ";";
        mel += coilSettings(s, 0.5 + 0.25 * k);
        const std::string i = "[" + std::to_string(k) + "]";
        mel += "connectAttr " + s + ".worldSpace[0] coilShape.inCurve" + i + ";";
        mel += "connectAttr " + s + ".CoilProperties coilShape.CoilProperties" + i + ";";
        mel += "connectAttr " + s + ".CoilScalingSamples coilShape.CoilScalingSamples" + i + ";";
        mel += "createNode transform -n " + o + "; createNode nurbsCurve -n " + o + "Shape -p " + o + ";";
        mel += "connectAttr coilShape.outCurves" + i + " " + o + "Shape.create;";
    }
    // A braid node on the first curve in the same scene.
    mel +=
        "createNode transform -n ymMavoBraid; createNode ymMavoBraidNode -n braidShape -p ymMavoBraid;"
        "connectAttr c0Shape.worldSpace[0] braidShape.inCurve;"
        "createNode transform -n path1; createNode nurbsCurve -n path1Shape -p path1;"
        "connectAttr braidShape.outPath1 path1Shape.create;"
        "setAttr coilShape.relaxCenterLine 0; setAttr coilShape.maxNumIterations 30;";
    ASSERT_TRUE(mayasim::executeMel(mel.c_str(), false)) << errors();

    std::vector<std::vector<MPoint>> saved;
    for (const char* o : {"out0Shape", "out1Shape", "out2Shape"}) {
        saved.push_back(cvsOf(o));
        EXPECT_GT(saved.back().size(), 10u) << o;
    }
    // Different radii give different coils.
    EXPECT_NE(saved[0].size() == saved[1].size() ? saved[0][5].y : 1e9, saved[1][5].y);
    const std::vector<MPoint> path = cvsOf("path1Shape");
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(mayasim::messageTexts(mayasim::MessageKind::ApiError).empty());

    mavotest::TempDir dir;
    const std::string sceneFile = dir.file("coil.ma");
    ASSERT_TRUE(MFileIO::saveAs(MString(sceneFile.c_str()), "mayaAscii"));
    ASSERT_TRUE(MFileIO::newFile(true));
    ASSERT_TRUE(mayasim::unloadPlugin("ymMavo"));
    ASSERT_TRUE(MFileIO::open(MString(sceneFile.c_str()), nullptr, true)) << errors();
    EXPECT_TRUE(MFnPlugin::isNodeRegistered("ymMavoCoilNode"));
    EXPECT_EQ(MFnDependencyNode(nodeNamed("coilShape")).findPlug("maxNumIterations", true).asInt(), 30);
    EXPECT_DOUBLE_EQ(MFnDependencyNode(nodeNamed("c2Shape")).findPlug("NaturalRadius", true).asDouble(), 1.0);
    const char* outs[] = {"out0Shape", "out1Shape", "out2Shape"};
    for (int k = 0; k < 3; ++k) {
        const std::vector<MPoint> opened = cvsOf(outs[k]);
        ASSERT_EQ(opened.size(), saved[k].size()) << outs[k];
        for (std::size_t i = 0; i < opened.size(); ++i)
            ASSERT_LT(opened[i].distanceTo(saved[k][i]), 1e-9) << i;
    }
    const std::vector<MPoint> reopenedPath = cvsOf("path1Shape");
    ASSERT_EQ(reopenedPath.size(), path.size());
    EXPECT_LT(reopenedPath.back().distanceTo(path.back()), 1e-6);

    session.resetScene();
    ASSERT_TRUE(mayasim::unloadPlugin("ymMavo"));
    EXPECT_FALSE(MFnPlugin::isNodeRegistered("ymMavoCoilNode"));
    EXPECT_FALSE(MFnPlugin::isNodeRegistered("ymMavoCoilManip"));
    for (const std::string& name : mayasim::commandNames()) EXPECT_NE(name, "ymMavoCoilManipContext");
}

// The inputs the coil node solved since the messages were last cleared, from its debug lines.
std::vector<int> solvedInputs() {
    const std::string prefix = "Debug: YmMavoCoilNode::compute() - Solving the coil of input ";
    std::vector<int> out;
    for (const std::string& text : mayasim::messageTexts(mayasim::MessageKind::Info))
        if (text.rfind(prefix, 0) == 0) out.push_back(std::stoi(text.substr(prefix.size())));
    std::sort(out.begin(), out.end());
    return out;
}

// Evaluates the coil node through MEL and answers which inputs it solved.
std::vector<int> evaluateCoils() {
    mayasim::clearMessages();
    int update = 0;
    EXPECT_TRUE(MGlobal::executeCommand("getAttr coilShape.update", update));
    return solvedInputs();
}

const char* const kExported[] = {"rootFrame_t",   "rootFrame_m1",     "rootFrame_m2",
                                 "linearDensity", "bendingStiffness", "twistingStiffness",
                                 "materialAngle", "naturalCurvature", "naturalTwisting"};

int exportedOn(const char* shape) {
    int count = 0;
    for (const char* name : kExported) {
        int exists = 0;
        EXPECT_TRUE(MGlobal::executeCommand(MString("objExists ") + shape + "." + name, exists));
        count += exists;
    }
    return count;
}

// The coil command and the node from MEL: a curve already feeding a plug (here a braid node's) is refused
// and the next curve takes the next free index; each change re-solves only the curves it concerns, counted
// from the node's debug lines; the attribute export writes nine attributes that one MEL undo removes.
TEST(CoilNodePlugin, MelConnectsCurvesReSolvesOnlyWhatChangedAndOneUndoTakesTheExportBack) {
    mayasim::Session session;
    mayasim::setPluginPath({kModule + "/ymMavo/plug-ins"});
    mayasim::setScriptPath({kModule + "/ymMavo/scripts"});
    ASSERT_TRUE(mayasim::loadPlugin("ymMavo"));
    // The settings node (as a scene keeps it) sets the message level: debug, so each solve is reported.
    MStatus made;
    mayasim::createNode("ymMavoSettingsNode", "ymMavoSettings", &made);
    ASSERT_TRUE(made);
    std::string mel =
        "setAttr ymMavoSettings.messageLevel 3;"
        "createNode transform -n ymMavoCoil; createNode ymMavoCoilNode -n coilShape -p ymMavoCoil;"
        "createNode transform -n ymMavoBraid; createNode ymMavoBraidNode -n braidShape -p ymMavoBraid;";
    for (int k = 0; k < 3; ++k) {
        const std::string c = "c" + std::to_string(k), s = c + "Shape", z = std::to_string(3 * k);
        mel += "createNode transform -n " + c + "; createNode nurbsCurve -n " + s + " -p " + c + ";";
        mel += "curve -r -d 3 -p 0 0 " + z + " -p 3 -1 " + z + " -p 7 -2 " + z + " -p 10 -3 " + z + " " + s +
               ";";
    }
    mel += "connectAttr c1Shape.worldSpace[0] braidShape.inCurve;";
    ASSERT_TRUE(mayasim::executeMel(mel, false)) << errors();

    ASSERT_TRUE(MGlobal::executeCommand("ymMavoCoil -ccc c0 coilShape")) << errors();
    // c1 feeds the braid node: refused, and left without coil settings.
    ASSERT_TRUE(MGlobal::executeCommand("ymMavoCoil -ccc c1 coilShape")) << errors();
    // c2 takes the next free index.
    ASSERT_TRUE(MGlobal::executeCommand("ymMavoCoil -ccc c2 coilShape")) << errors();
    const MPlug inputs = MFnDependencyNode(nodeNamed("coilShape")).findPlug("inCurve", true);
    EXPECT_EQ(inputs.numConnectedElements(), 2u);
    for (const auto& [index, source] : {std::pair<unsigned, std::string>{0, "c0Shape.worldSpace[0]"},
                                        std::pair<unsigned, std::string>{1, "c2Shape.worldSpace[0]"}}) {
        MPlugArray sources;
        inputs.elementByLogicalIndex(index).connectedTo(sources, true, false);
        ASSERT_EQ(sources.length(), 1u) << index;
        EXPECT_EQ(std::string(sources[0].name().asChar()), source);
    }
    EXPECT_FALSE(MFnDependencyNode(nodeNamed("c1Shape")).hasAttribute("CoilProperties"));
    EXPECT_TRUE(MFnDependencyNode(nodeNamed("c2Shape")).hasAttribute("CoilProperties"));
    MPlugArray braidInput;
    MFnDependencyNode(nodeNamed("braidShape")).findPlug("inCurve", true).connectedTo(braidInput, true, false);
    ASSERT_EQ(braidInput.length(), 1u);
    EXPECT_EQ(std::string(braidInput[0].name().asChar()), "c1Shape.worldSpace[0]");

    ASSERT_TRUE(
        mayasim::executeMel("createNode transform -n out0; createNode nurbsCurve -n out0Shape -p out0;"
                            "connectAttr coilShape.outCurves[0] out0Shape.create;"
                            "createNode transform -n out1; createNode nurbsCurve -n out1Shape -p out1;"
                            "connectAttr coilShape.outCurves[1] out1Shape.create;",
                            false))
        << errors();
    EXPECT_EQ(evaluateCoils(), (std::vector<int>{0, 1}));
    EXPECT_EQ(evaluateCoils(), std::vector<int>{});
    // A setting of one curve, a move of the other: each re-solves its own curve.
    ASSERT_TRUE(MGlobal::executeCommand("setAttr c2Shape.NaturalRadius 0.5"));
    EXPECT_EQ(evaluateCoils(), std::vector<int>{1});
    ASSERT_TRUE(MGlobal::executeCommand("setAttr c0.translateY 2"));
    EXPECT_EQ(evaluateCoils(), std::vector<int>{0});
    ASSERT_TRUE(MGlobal::executeCommand("setAttr coilShape.displayCoilCurves 0"));
    EXPECT_EQ(evaluateCoils(), std::vector<int>{});
    ASSERT_TRUE(MGlobal::executeCommand("setAttr coilShape.maxNumIterations 20"));
    EXPECT_EQ(evaluateCoils(), (std::vector<int>{0, 1}));
    MPointArray cvs;
    MFnNurbsCurve(nodeNamed("out0Shape")).getCVs(cvs);
    ASSERT_GT(cvs.length(), 10u);
    EXPECT_NEAR(cvs[0].y, 2.0, 1e-6);  // the moved curve's coil starts at its moved root

    // The export, undone and redone by MEL.
    EXPECT_EQ(exportedOn("out0Shape") + exportedOn("out1Shape"), 0);
    ASSERT_TRUE(MGlobal::executeCommand("ymMavoCoil -dca c0 coilShape", false, true)) << errors();
    EXPECT_EQ(exportedOn("out0Shape"), 9);
    EXPECT_EQ(exportedOn("out1Shape"), 9);
    ASSERT_TRUE(MGlobal::executeCommand("undo"));
    EXPECT_EQ(exportedOn("out0Shape") + exportedOn("out1Shape"), 0);
    ASSERT_TRUE(MGlobal::executeCommand("redo"));
    EXPECT_EQ(exportedOn("out0Shape") + exportedOn("out1Shape"), 18);
    EXPECT_TRUE(mayasim::messageTexts(mayasim::MessageKind::ApiError).empty());

    // The settings node is locked: the session's end removes it with the plug-in.
    ASSERT_TRUE(MGlobal::executeCommand("setAttr ymMavoSettings.messageLevel 2"));
}

}  // namespace
