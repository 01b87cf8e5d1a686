// The fixture of the ymMavoClump command tests: the command, the clump nodes and the pelt node registered
// on a groom grown on a grid mesh, with the helpers the tests share.
#pragma once

#include <gtest/gtest.h>
#include <mavotest/AddressSpaceLimit.h>
#include <maya/MDoubleArray.h>
#include <maya/MFileIO.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MFnMesh.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnPluginData.h>
#include <maya/MFnVectorArrayData.h>
#include <maya/MIntArray.h>
#include <maya/MPlugArray.h>
#include <maya/MPointArray.h>
#include <maya/MPxLocatorNode.h>
#include <maya/MRampAttribute.h>
#include <maya/MSelectionList.h>
#include <maya/MStringArray.h>
#include <maya/MVectorArray.h>
#include <mayasim/Interface.h>
#include <mayasim/Nurbs.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>

#include "CommandTestSupport.h"
#include "YMavoClump.h"
#include "YmMavoClumpAttribute.h"
#include "YmMavoClumpCmd.h"
#include "YmMavoClumpCmd_core.h"
#include "YmMavoClumpCurveSet.h"
#include "YmMavoClumpDataManager.h"
#include "YmMavoClumpToolNode.h"
#include "YmMavoFurNode.h"
#include "pelt/maya/YmPeltCmd.h"
#include "pelt/maya/YmPeltNode.h"

namespace clumpcmdtest {

class ClumpCommandTest : public commandtest::CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        ASSERT_TRUE(mayasim::registerCommand(YmMavoClumpCmd::cmdString, YmMavoClumpCmd::creator,
                                             YmMavoClumpCmd::syntaxCreator));
        mayasim::registerData(YmMavoClumpAttribute::typeName, YmMavoClumpAttribute::id,
                              YmMavoClumpAttribute::creator);
        ASSERT_TRUE(mayasim::registerNode(YmMavoClumpCurveSet::typeName, YmMavoClumpCurveSet::id,
                                          YmMavoClumpCurveSet::creator, YmMavoClumpCurveSet::initialize,
                                          MPxNode::kLocatorNode));
        ASSERT_TRUE(mayasim::registerNode(YmMavoClumpToolNode::typeName, YmMavoClumpToolNode::id,
                                          YmMavoClumpToolNode::creator, YmMavoClumpToolNode::initialize,
                                          MPxNode::kLocatorNode));
        mayasim::setScriptPath({std::string(MAVO_SOURCE_TREE) + "/src/maya/module/scripts"});
    }
    void TearDown() override {
        // Clump curves stay locked in their sets, and the host keeps locked nodes: unlock them so
        // that the next test starts from an empty scene.
        for (const std::string& t : ls("transform")) MFnDependencyNode(node(t)).setLocked(false);
        CommandTest::TearDown();
    }
    MStatus clump(const std::string& selection, const std::string& flags, MCommandResult& r) {
        return mel((selection.empty() ? std::string("select -cl") : "select -r " + selection) +
                       "; ymMavoClump " + flags,
                   r);
    }
    MStatus clump(const std::string& selection, const std::string& flags) {
        MCommandResult r;
        return clump(selection, flags, r);
    }
    std::vector<std::string> ls(const std::string& type) {
        MCommandResult r;
        EXPECT_TRUE(mayasim::executeMel("ls -type " + type, r));
        MStringArray names;
        r.getResult(names);
        std::vector<std::string> out;
        for (unsigned i = 0; i < names.length(); ++i) out.emplace_back(names[i].asChar());
        return out;
    }
    // A cubic curve of 4 CVs from `start` along +z, under a new transform; its transform's name.
    std::string addCurve(const MPoint& start, double length = 1.0) {
        MPointArray cvs;
        for (int i = 0; i < 4; ++i) cvs.append(start + MVector(0.0, 0.0, length * i / 3.0));
        MDoubleArray knots;
        for (double k : {0.0, 0.0, 0.0, 1.0, 1.0, 1.0}) knots.append(k);
        MFnNurbsCurve fn;
        MStatus s;
        const MObject transform =
            fn.create(cvs, knots, 3, MFnNurbsCurve::kOpen, false, false, MObject::kNullObj, &s);
        EXPECT_TRUE(s);
        return MFnDependencyNode(transform).name().asChar();
    }
    // The clump network ymMavoClump -cfw makes from the fur and the given curves, evaluated once so that
    // its tool node is bound: the tool node (null on failure) and its name.
    YmMavoClumpToolNode* clumpNetwork(const std::string& curves, std::string& name) {
        MCommandResult r;
        EXPECT_TRUE(clump(transformName() + " " + curves, "-cfw", r)) << errors();
        MString made;
        if (!r.getResult(made)) return nullptr;
        name = made.asChar();
        YmMavoClumpToolNode* tool = toolNode(name);
        if (!tool) return nullptr;
        pull();
        return tool->dataManager ? tool : nullptr;
    }
    static MObject node(const std::string& name) {
        MSelectionList list;
        MObject o;
        if (list.add(name.c_str())) list.getDependNode(0, o);
        return o;
    }
    static YmMavoClumpToolNode* toolNode(const std::string& name) {
        return dynamic_cast<YmMavoClumpToolNode*>(MFnDependencyNode(node(name)).userNode());
    }
    static MPlug plugOf(const std::string& nodeName, const char* attribute) {
        return MFnDependencyNode(node(nodeName)).findPlug(attribute, true);
    }
    std::vector<int> intArray(const char* attribute) {
        MObject data;
        EXPECT_TRUE(plug(attribute).getValue(data));
        return data.isNull() ? std::vector<int>() : ints(MFnIntArrayData(data).array());
    }
    void setInts(const char* attribute, const std::vector<int>& values) {
        MIntArray a;
        for (int v : values) a.append(v);
        MFnIntArrayData fn;
        ASSERT_TRUE(plug(attribute).setValue(fn.create(a)));
    }
    std::vector<int> clumpIds() {
        const int* ids = YMavoClump::GetClumpIdValues(groom(), "ClumpID");
        return ids ? std::vector<int>(ids, ids + groom().numStrands()) : std::vector<int>();
    }
    std::string helpStart() {
        const std::vector<std::string> infos = hostInfos();
        return infos.empty() ? std::string() : infos.back().substr(0, 13);
    }
    // A new scene, then the scene file at `path` opened, and the fixture's fur node found again by the name
    // `furName` it had. Locked nodes outlive a new scene here, as in TearDown: unlocked, the new scene is
    // empty.
    void reopen(const std::string& path, const std::string& furName) {
        for (const std::string& t : ls("transform")) MFnDependencyNode(node(t)).setLocked(false);
        ASSERT_TRUE(MFileIO::newFile(true));
        ASSERT_TRUE(ls(YmMavoClumpCurveSet::typeName.asChar()).empty());
        ASSERT_TRUE(MFileIO::open(MString(path.c_str()), nullptr, true)) << errors();
        m_node = mayasim::findNode(furName.c_str());
        m_fur = userNode(m_node);
        ASSERT_NE(m_fur, nullptr);
    }
};

}  // namespace clumpcmdtest
