#pragma once
// A host session with the braid toolset registered through the test plug-in's plug-in object, and
// the scene pieces the braid commands work on.
#include <gtest/gtest.h>
#include <maya/MCommandResult.h>
#include <maya/MDagPath.h>
#include <maya/MDGModifier.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnVectorArrayData.h>
#include <maya/MVectorArray.h>
#include <maya/MFnMesh.h>
#include <maya/MIntArray.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnAttribute.h>
#include <maya/MFileIO.h>
#include <maya/MFnPlugin.h>
#include <maya/MPlugArray.h>
#include <maya/MFnTransform.h>
#include <maya/MPlug.h>
#include <maya/MPointArray.h>
#include <maya/MSelectionList.h>
#include <maya/MStringArray.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "MayaBraidCoreNode.h"
#include "MayaMeshUtils.h"
#include "Plugin.h"

namespace braidmayatest {

/// A double-array or vector-array plug's values; empty when it holds no data.
inline MDoubleArray DoublesOf(const MPlug& plug) {
    MObject data = plug.asMObject();
    return data.isNull() ? MDoubleArray() : MFnDoubleArrayData(data).array();
}
inline MVectorArray VectorsOf(const MPlug& plug) {
    MObject data = plug.asMObject();
    return data.isNull() ? MVectorArray() : MFnVectorArrayData(data).array();
}

/// The scene as Maya ASCII text, without the lines that name the file.
inline std::string SceneText(const std::string& path) {
    EXPECT_TRUE(MFileIO::exportAll(MString(path.c_str()), "mayaAscii"));
    std::ifstream in(path);
    std::string text, line;
    while (std::getline(in, line))
        if (line.rfind("//Name: ", 0) != 0 && line.rfind("// End of ", 0) != 0) text += line + "\n";
    return text;
}

inline bool Has(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

/// Every node's attribute names and every connection of the scene, to compare before and after.
struct SceneState {
    std::map<std::string, std::set<std::string>> attributes;
    std::set<std::pair<std::string, std::string>> connections;
    std::map<std::string, int> ints;
    bool operator==(const SceneState& o) const {
        return attributes == o.attributes && connections == o.connections && ints == o.ints;
    }
};

inline SceneState Capture() {
    SceneState state;
    for (const std::string& name : mayasim::nodeNames()) {
        MObject node = mayasim::findNode(name.c_str());
        MFnDependencyNode fn(node);
        for (unsigned k = 0; k < fn.attributeCount(); ++k) {
            MFnAttribute attr(fn.attribute(k));
            state.attributes[name].insert(attr.name().asChar());
        }
        MPlugArray plugs;
        fn.getConnections(plugs);
        for (unsigned k = 0; k < plugs.length(); ++k) {
            MPlugArray sources;
            plugs[k].connectedTo(sources, true, false);
            for (unsigned s = 0; s < sources.length(); ++s)
                state.connections.insert({sources[s].name().asChar(), plugs[k].name().asChar()});
        }
        for (const char* attr : {"TrelixEnable", "BraidAttribVersion"})
            if (fn.hasAttribute(attr)) state.ints[name + "." + attr] = fn.findPlug(attr, true).asInt();
    }
    return state;
}

class BraidSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        mayasim::setPluginPath({BRAIDMAYA_PLUGIN_DIR});
        ASSERT_TRUE(mayasim::loadPlugin("mayaTestPlugin"));
        pluginObject = MFnPlugin::findPlugin("mayaTestPlugin");
        MFnPlugin plugin(pluginObject);
        ASSERT_TRUE(initializePlugin_braids(pluginObject, plugin));
        mayasim::clearMessages();
    }
    void TearDown() override {
        session.resetScene();
        mayasim::flushUndo();
        MFnPlugin plugin(pluginObject);
        EXPECT_TRUE(uninitializePlugin_braids(pluginObject, plugin));
        EXPECT_TRUE(mayasim::unloadPlugin("mayaTestPlugin"));
    }

    /// Runs MEL (undoable); false when it fails.
    bool mel(const std::string& text) { return bool(mayasim::executeMel(text)); }
    MStringArray melStrings(const std::string& text) {
        MCommandResult result;
        EXPECT_TRUE(mayasim::executeMel(text, result)) << text;
        MStringArray out;
        result.getResult(out);
        return out;
    }

    /// A cubic curve shape of `cvs` points along x (spacing `dx`), bending in y, under its own
    /// transform named `name`.
    MObject makeCurve(const char* name, unsigned cvs = 8, double dx = 1.5, double bend = 0.5) {
        MPointArray points;
        for (unsigned k = 0; k < cvs; ++k) points.append(MPoint(dx * k, bend * (k % 2), 0.0));
        MDoubleArray knots;
        const unsigned spans = cvs - 3;
        for (unsigned k = 0; k < cvs + 2; ++k) knots.append(k < 2 ? 0.0 : (k - 2 > spans ? spans : k - 2.0));
        MFnTransform fnTransform;
        MObject transform = fnTransform.create();
        fnTransform.setName(name);
        MStatus status;
        MFnNurbsCurve fn;
        MObject shape = fn.create(points, knots, 3, MFnNurbsCurve::kOpen, false, false, transform, &status);
        EXPECT_TRUE(status);
        MFnDependencyNode(shape).setName(MString(name) + "Shape");
        return shape;
    }
    /// A braid core node made as the host's createNode makes it; its shape.
    MObject makeCore(const char* name = "braidShape") {
        MStatus status;
        MObject core = mayasim::createNode("ymBraidCore", name, &status);
        EXPECT_TRUE(status);
        return core;
    }
    /// An n x n grid of unit quads under the curves, fed to the core node's scalp input.
    void connectScalp(int n, const MObject& core) {
        MPointArray points;
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i) points.append(MPoint(i - 1, -0.5, j - n / 2.0));
        MIntArray counts, connects;
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                counts.append(4);
                const int a = j * (n + 1) + i;
                for (int v : {a, a + n + 1, a + n + 2, a + 1}) connects.append(v);
            }
        MFnMesh fn;
        fn.create(points.length(), counts.length(), points, counts, connects, MFnTransform().create());
        MObject shape = fn.object();
        MPlug maskPlug;
        ASSERT_TRUE(GetVertexClipMaskPlug(maskPlug, shape));
        ASSERT_TRUE(maskPlug.setValue(MFnDoubleArrayData().create(MDoubleArray(points.length(), 1.0))));
        MDGModifier mod;
        ASSERT_TRUE(mod.connect(Plug(shape, "worldMesh").elementByLogicalIndex(0), Plug(core, "inScalpMesh")));
        ASSERT_TRUE(mod.connect(maskPlug, Plug(core, "inScalpMeshClipMask")));
        ASSERT_TRUE(mod.doIt());
    }
    static std::string FullPath(const MObject& node) {
        MDagPath path;
        MDagPath::getAPathTo(node, path);
        return path.fullPathName().asChar();
    }
    static MPlug Plug(const MObject& node, const char* name) { return MFnDependencyNode(node).findPlug(name, true); }

    std::vector<std::string> errors() { return mayasim::messageTexts(mayasim::MessageKind::Error); }
    std::vector<std::string> warnings() { return mayasim::messageTexts(mayasim::MessageKind::Warning); }
    std::vector<std::string> infos() { return mayasim::messageTexts(mayasim::MessageKind::Info); }

    mayasim::Session session;
    MObject pluginObject;
};

}  // namespace braidmayatest
