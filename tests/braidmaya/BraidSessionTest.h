/*
 * Runs each test in a live host session and turns scene contents into text, so that two moments of
 * a scene can be compared and their differences read. Text is built bottom up: DataText renders a
 * data object, LeafText a single plug, CaptureValues walks a plug down to its leaves, and Capture
 * collects the results for the whole scene in a SceneState, which Differences compares with
 * another. The fixture's order matters: the plug-in is loaded before the braids are registered on
 * it, and the scene and undo queue are emptied before they are unregistered.
 */
#pragma once
// A host session with the braid toolset registered through the test plug-in's plug-in object, and
// the scene pieces the braid commands work on.
#include <gtest/gtest.h>
#include <maya/MCommandResult.h>
#include <maya/MDGModifier.h>
#include <maya/MDagPath.h>
#include <maya/MDagPathArray.h>
#include <maya/MDoubleArray.h>
#include <maya/MFileIO.h>
#include <maya/MFnAttribute.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnFloatArrayData.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MFnMatrixData.h>
#include <maya/MFnMesh.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnPlugin.h>
#include <maya/MFnPluginData.h>
#include <maya/MFnPointArrayData.h>
#include <maya/MFnStringArrayData.h>
#include <maya/MFnStringData.h>
#include <maya/MFnTransform.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MFnVectorArrayData.h>
#include <maya/MIntArray.h>
#include <maya/MObjectArray.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MPointArray.h>
#include <maya/MPxData.h>
#include <maya/MSelectionList.h>
#include <maya/MStringArray.h>
#include <maya/MVectorArray.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "MayaBraidCoreNode.h"
#include "MayaMeshUtils.h"
#include "Plugin.h"
#include "core/BraidSet.h"
#include "core/Strand.h"

namespace braidmayatest {

/// A double-array or vector-array plug's values; empty when it holds no data.
inline MDoubleArray DoublesOf(const MPlug& plug) {
    // A plug without data yields a null object, which a data function set cannot be attached to,
    // so that case returns an empty array first.
    MObject data = plug.asMObject();
    return data.isNull() ? MDoubleArray() : MFnDoubleArrayData(data).array();
}
inline MVectorArray VectorsOf(const MPlug& plug) {
    MObject data = plug.asMObject();
    return data.isNull() ? MVectorArray() : MFnVectorArrayData(data).array();
}

/// The scene as Maya ASCII text, without the lines that name the file.
inline std::string SceneText(const std::string& path) {
    // The scene goes through a real file at `path`, which is then read back. As the lines dropped
    // below carry the file name, exports of one scene to two paths can compare equal.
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

/// A number as the shortest text that reads back as the same double.
inline std::string NumberText(double value) {
    // 17 significant digits are enough for any double to read back unchanged; 0.1 becomes
    // 0.10000000000000001. The longest such text has 24 characters (sign, 17 digits, point,
    // e-308), so 32 bytes suffice.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    return buffer;
}

/// The contents of a data object as text: arrays element by element, curves by degree, form, CVs and
/// knots, meshes by points and faces, plug-in data by its own ASCII form.
inline std::string DataText(const MObject& data) {
    // Gives missing data its own word, distinct from an array that is present but empty, which
    // reads "doubles 0:".
    if (data.isNull()) return "null";
    std::ostringstream out;
    // The length comes first, so an array of 1 and 2.5 reads "2: 1 2.5". Integers pass through
    // double too, which holds every 32-bit int exactly.
    auto numbers = [&](const auto& array) {
        out << array.length() << ":";
        for (unsigned k = 0; k < array.length(); ++k) out << " " << NumberText(array[k]);
    };
    // Serves both point and vector arrays because it reads only x, y and z; a point's w does not
    // enter the text.
    auto points = [&](const auto& array) {
        out << array.length() << ":";
        for (unsigned k = 0; k < array.length(); ++k)
            out << " (" << NumberText(array[k].x) << " " << NumberText(array[k].y) << " "
                << NumberText(array[k].z) << ")";
    };
    // Each branch writes a type word before the contents, so an int array and a double array with
    // the same numbers still give different texts.
    if (data.hasFn(MFn::kDoubleArrayData)) {
        out << "doubles ";
        numbers(MFnDoubleArrayData(data).array());
    } else if (data.hasFn(MFn::kFloatArrayData)) {
        out << "floats ";
        numbers(MFnFloatArrayData(data).array());
    } else if (data.hasFn(MFn::kIntArrayData)) {
        out << "ints ";
        numbers(MFnIntArrayData(data).array());
    } else if (data.hasFn(MFn::kPointArrayData)) {
        out << "points ";
        points(MFnPointArrayData(data).array());
    } else if (data.hasFn(MFn::kVectorArrayData)) {
        out << "vectors ";
        points(MFnVectorArrayData(data).array());
    } else if (data.hasFn(MFn::kStringArrayData)) {
        const MStringArray strings = MFnStringArrayData(data).array();
        out << "strings " << strings.length() << ":";
        for (unsigned k = 0; k < strings.length(); ++k) out << " \"" << strings[k].asChar() << "\"";
    } else if (data.hasFn(MFn::kStringData)) {
        out << "string \"" << MFnStringData(data).string().asChar() << "\"";
    } else if (data.hasFn(MFn::kMatrixData)) {
        const MMatrix m = MFnMatrixData(data).matrix();
        out << "matrix";
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) out << " " << NumberText(m(r, c));
    } else if (data.hasFn(MFn::kNurbsCurveData)) {
        // Knots are needed beside the CVs: two curves with equal CVs but different knots have
        // different shapes or parameters.
        MFnNurbsCurve fn(data);
        MPointArray cvs;
        MDoubleArray knots;
        fn.getCVs(cvs);
        fn.getKnots(knots);
        out << "curve degree " << fn.degree() << " form " << int(fn.form()) << " cvs ";
        points(cvs);
        out << " knots ";
        numbers(knots);
    } else if (data.hasFn(MFn::kMeshData)) {
        // `counts` holds the number of vertices of each face and `connects` all the faces' vertex
        // indices end to end, so only the two together describe the topology.
        MFnMesh fn(data);
        MPointArray vertices;
        MIntArray counts, connects;
        fn.getPoints(vertices);
        fn.getVertices(counts, connects);
        out << "mesh ";
        points(vertices);
        out << " faces ";
        numbers(counts);
        out << " ";
        numbers(connects);
    } else if (data.hasFn(MFn::kPluginData)) {
        // The type id is written even when the data has no ASCII form, so a change of type shows
        // in the text in that case as well.
        MPxData* own = MFnPluginData(data).data();
        out << "plug-in data " << (own ? own->typeId().id() : 0u) << " ";
        if (own && !own->writeASCII(out)) out << "(no text)";
    } else {
        // For types not handled above only the type is compared: two such objects with different
        // contents give the same text.
        out << "data of type " << data.apiTypeStr();
    }
    return out.str();
}

/// One plug's value as text, or empty when it has no value of its own to compare.
inline std::string LeafText(const MPlug& plug) {
    const MObject attr = plug.attribute();
    if (attr.hasFn(MFn::kTypedAttribute)) {
        // The quotes keep an empty string from giving an empty result, which CaptureValues would
        // take for "no value" and drop.
        if (MFnTypedAttribute(attr).attrType() == MFnData::kString)
            return "\"" + std::string(plug.asString().asChar()) + "\"";
        return DataText(plug.asMObject());
    }
    if (attr.hasFn(MFn::kMatrixAttribute)) return DataText(plug.asMObject());
    if (attr.hasFn(MFn::kNumericAttribute) || attr.hasFn(MFn::kUnitAttribute) ||
        attr.hasFn(MFn::kEnumAttribute)) {
        // Booleans, integers and enums are all read as doubles. A plug that cannot be read this
        // way gets a fixed text instead of a number that would look like a real value.
        MStatus status;
        const double value = plug.asDouble(&status);
        return status ? NumberText(value) : "(unreadable)";
    }
    // Any other kind of attribute gives the empty text that CaptureValues leaves out.
    return std::string();
}

/// The scene node by node: each node's type, DAG paths, lock state and attribute names; attribute values
/// (every one the scene holds itself, or only the braid switches, see Capture); and every connection.
struct SceneState {
    // Node name to description. Names are the keys, so a renamed node appears as one node gone and
    // another added.
    std::map<std::string, std::string> nodes;
    std::map<std::string, std::set<std::string>> attributes;
    // Full plug name to text. An array plug has a further entry, its name followed by "[]", that
    // lists its logical indices.
    std::map<std::string, std::string> values;
    // Pairs of source plug and destination plug, in that order.
    std::set<std::pair<std::string, std::string>> connections;
    bool operator==(const SceneState& o) const;
};

// Recurses through array elements and compound children; the tests at the top are applied again at
// each level, so a single connected or computed child is left out while its siblings are kept.
inline void CaptureValues(const MFnDependencyNode& node, MPlug plug,
                          std::map<std::string, std::string>& values) {
    const MObject attr = plug.attribute();
    if (attr.hasFn(MFn::kMessageAttribute)) return;
    MFnAttribute fn(attr);
    // Attributes that others affect are outputs of the node's compute. They follow from the inputs
    // and are not state the scene holds itself.
    MObjectArray sources;
    node.getAffectedByAttributes(attr, sources);
    if (!fn.isWritable() || sources.length() != 0) return;
    const std::string name = plug.name().asChar();
    if (plug.isArray()) {
        // Logical indices, not positions: elements 0 and 4 are listed as " 0 4". The list is
        // stored even when empty, so adding or removing an element shows up whatever its value is.
        MIntArray indices;
        plug.getExistingArrayAttributeIndices(indices);
        std::string list;
        for (unsigned k = 0; k < indices.length(); ++k) list += " " + std::to_string(indices[k]);
        values[name + "[]"] = list;
        for (unsigned k = 0; k < indices.length(); ++k)
            CaptureValues(node, plug.elementByLogicalIndex(unsigned(indices[k])), values);
        return;
    }
    // Comes after the array case, so an array is still walked and only its connected elements are
    // skipped. A compound connected as a whole is skipped with its children, as its value belongs
    // to the source.
    if (plug.isDestination()) return;
    if (plug.isCompound()) {
        for (unsigned k = 0; k < plug.numChildren(); ++k) CaptureValues(node, plug.child(k), values);
        return;
    }
    const std::string text = LeafText(plug);
    if (!text.empty()) values[name] = text;
}

/// With `everyValue`, the value of every attribute the scene holds itself (writable, computed from no
/// other attribute, fed by no connection; array elements by logical index); otherwise only the braid
/// curves' `TrelixEnable` and `BraidAttribVersion`.
inline SceneState Capture(bool everyValue = false) {
    SceneState state;
    for (const std::string& name : mayasim::nodeNames()) {
        MObject node = mayasim::findNode(name.c_str());
        MFnDependencyNode fn(node);
        std::string description = std::string(fn.typeName().asChar()) + (fn.isLocked() ? " locked" : "");
        if (node.hasFn(MFn::kDagNode)) {
            // An instanced node has one path per instance, so adding or removing an instance
            // changes the description.
            MDagPathArray paths;
            MDagPath::getAllPathsTo(node, paths);
            for (unsigned k = 0; k < paths.length(); ++k)
                description += std::string(" ") + paths[k].fullPathName().asChar();
        }
        state.nodes[name] = description;
        for (unsigned k = 0; k < fn.attributeCount(); ++k) {
            const MObject attribute = fn.attribute(k);
            MFnAttribute attr(attribute);
            state.attributes[name].insert(attr.name().asChar());
            // Only top-level attributes start a walk. Children are reached through their parent,
            // which also supplies the element index when the parent is an array.
            if (everyValue && attr.parent().isNull()) CaptureValues(fn, MPlug(node, attribute), state.values);
        }
        if (!everyValue)
            for (const char* attr : {"TrelixEnable", "BraidAttribVersion"})
                if (fn.hasAttribute(attr))
                    state.values[name + "." + attr] = LeafText(fn.findPlug(attr, true));
        MPlugArray plugs;
        fn.getConnections(plugs);
        for (unsigned k = 0; k < plugs.length(); ++k) {
            MPlugArray sources;
            // Asks only for the plugs that feed this one, so each connection is recorded at its
            // destination node and not a second time at its source.
            plugs[k].connectedTo(sources, true, false);
            for (unsigned s = 0; s < sources.length(); ++s)
                state.connections.insert({sources[s].name().asChar(), plugs[k].name().asChar()});
        }
    }
    return state;
}

/// What differs between two captures, a line per node, attribute, value or connection (at most `limit`).
inline std::string Differences(const SceneState& a, const SceneState& b, size_t limit = 60) {
    // All lines are gathered before `limit` is applied, so the number left out can be reported at
    // the end.
    std::vector<std::string> lines;
    // Two passes: the first finds keys missing from `y` and keys whose values differ, the second
    // finds keys that only `y` has. `text` turns a map's value into what is printed.
    auto maps = [&](const char* what, const auto& x, const auto& y, auto text) {
        for (const auto& [key, value] : x) {
            const auto it = y.find(key);
            if (it == y.end())
                lines.push_back(std::string(what) + " " + key + " only before: " + text(value));
            else if (!(it->second == value))
                lines.push_back(std::string(what) + " " + key + ": " + text(value) + " then " +
                                text(it->second));
        }
        for (const auto& [key, value] : y)
            if (!x.count(key)) lines.push_back(std::string(what) + " " + key + " only after: " + text(value));
    };
    maps("node", a.nodes, b.nodes, [](const std::string& s) { return s; });
    maps("attributes of", a.attributes, b.attributes, [](const std::set<std::string>& s) {
        std::string out;
        for (const std::string& n : s) out += " " + n;
        return out;
    });
    // Only the printed text is cut to 200 characters; the comparison uses the full values. A line
    // may thus show the same text twice when the difference lies further on.
    maps("value", a.values, b.values, [](const std::string& s) { return s.substr(0, 200); });
    for (const auto& c : a.connections)
        if (!b.connections.count(c))
            lines.push_back("connection " + c.first + " -> " + c.second + " only before");
    for (const auto& c : b.connections)
        if (!a.connections.count(c))
            lines.push_back("connection " + c.first + " -> " + c.second + " only after");
    std::string out;
    for (size_t k = 0; k < lines.size() && k < limit; ++k) out += lines[k] + "\n";
    // With 75 differences and a limit of 60, the last line reads "... 15 more".
    if (lines.size() > limit) out += "... " + std::to_string(lines.size() - limit) + " more\n";
    return out;
}

// Covers the same four members as Differences, so two states are equal exactly when Differences
// returns an empty string. A new member has to be added to both.
inline bool SceneState::operator==(const SceneState& o) const {
    return nodes == o.nodes && attributes == o.attributes && values == o.values &&
           connections == o.connections;
}

// Base fixture of the braid tests: a derived fixture that overrides SetUp or TearDown has to call
// these, or the braid node types and commands are not registered or stay behind for the next test.
class BraidSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        mayasim::setPluginPath({BRAIDMAYA_PLUGIN_DIR});
        ASSERT_TRUE(mayasim::loadPlugin("mayaTestPlugin"));
        // Kept for TearDown, which must unregister the braids from the same plug-in object they
        // were registered on.
        pluginObject = MFnPlugin::findPlugin("mayaTestPlugin");
        MFnPlugin plugin(pluginObject);
        ASSERT_TRUE(initializePlugin_braids(pluginObject, plugin));
        // Done last, so that errors(), warnings() and infos() do not report messages from loading
        // and registering.
        mayasim::clearMessages();
    }
    void TearDown() override {
        // Nodes of the braid types must be gone before their types are unregistered, and the undo
        // queue can still hold deleted ones, so both are emptied first.
        session.resetScene();
        mayasim::flushUndo();
        MFnPlugin plugin(pluginObject);
        // EXPECT rather than ASSERT, so the plug-in is still unloaded when unregistering fails.
        EXPECT_TRUE(uninitializePlugin_braids(pluginObject, plugin));
        EXPECT_TRUE(mayasim::unloadPlugin("mayaTestPlugin"));
    }

    /// Runs MEL (undoable); false when it fails.
    bool mel(const std::string& text) { return bool(mayasim::executeMel(text)); }
    MStringArray melStrings(const std::string& text) {
        MCommandResult result;
        // A failure is recorded but the function goes on, since gtest's ASSERT macros cannot be
        // used in a function that returns a value.
        EXPECT_TRUE(mayasim::executeMel(text, result)) << text;
        MStringArray out;
        result.getResult(out);
        return out;
    }

    /// A cubic curve shape of `cvs` points along x (spacing `dx`), bending in y, under its own
    /// transform named `name`.
    MObject makeCurve(const char* name, unsigned cvs = 8, double dx = 1.5, double bend = 0.5) {
        MPointArray points;
        // y alternates between 0 and `bend`, so a bend of 0 gives a straight line.
        for (unsigned k = 0; k < cvs; ++k) points.append(MPoint(dx * k, bend * (k % 2), 0.0));
        MDoubleArray knots;
        // A cubic with `cvs` points has cvs - 3 spans, so `cvs` must be at least 4; the
        // subtraction is unsigned and would wrap below 3.
        const unsigned spans = cvs - 3;
        // Maya expects cvs + degree - 1 knots. Eight points give ten: 0 0 0 1 2 3 4 5 5 5. The
        // triple end knots make the curve begin and end at its first and last points.
        for (unsigned k = 0; k < cvs + 2; ++k) knots.append(k < 2 ? 0.0 : (k - 2 > spans ? spans : k - 2.0));
        MFnTransform fnTransform;
        MObject transform = fnTransform.create();
        fnTransform.setName(name);
        MStatus status;
        MFnNurbsCurve fn;
        MObject shape = fn.create(points, knots, 3, MFnNurbsCurve::kOpen, false, false, transform, &status);
        EXPECT_TRUE(status);
        // Named explicitly because the tests' MEL addresses shapes as c0Shape or c1Shape.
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
    /// Curves c0 and c1 connected to the core node named braidShape, each with a scalp connection
    /// length of 2, over an 8 x 8 scalp grid: both braids get scalp patches.
    void makeTwoScalpBraids(const MObject& core) {
        // The command below finds the core by the name braidShape, while `core` is used only for
        // the scalp, so both must mean the same node. A failed ASSERT here returns from this
        // helper only; the calling test goes on unless it checks for it.
        makeCurve("c0", 6, 1.0, 0.3);
        makeCurve("c1", 6, 0.8, 0.2);
        ASSERT_TRUE(mel("ymMavoConnectCurveToBraid braidShape c0 c1"));
        for (const char* curve : {"c0Shape", "c1Shape"})
            ASSERT_TRUE(mel(std::string("setAttr ") + curve + ".ScalpConnectionLength 2"));
        connectScalp(8, core);
    }
    /// An n x n grid of unit quads under the curves, fed to the core node's scalp input.
    void connectScalp(int n, const MObject& core) {
        // For n = 8 this is 81 points, x from -1 to 7 and z from -4 to 4, half a unit below the
        // curves' lowest points. Dividing by 2.0 keeps the grid centred in z for odd n.
        MPointArray points;
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i) points.append(MPoint(i - 1, -0.5, j - n / 2.0));
        MIntArray counts, connects;
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                counts.append(4);
                // `a` is the quad's first corner and a + n + 1 the same corner one row on. For n =
                // 8 the first face is 0 9 10 1, a winding whose normal points up in y, towards the
                // curves.
                const int a = j * (n + 1) + i;
                for (int v : {a, a + n + 1, a + n + 2, a + 1}) connects.append(v);
            }
        MFnMesh fn;
        fn.create(points.length(), counts.length(), points, counts, connects, MFnTransform().create());
        MObject shape = fn.object();
        MPlug maskPlug;
        ASSERT_TRUE(GetVertexClipMaskPlug(maskPlug, shape));
        // One mask value of 1 per vertex; the array's length has to follow the number of points.
        ASSERT_TRUE(maskPlug.setValue(MFnDoubleArrayData().create(MDoubleArray(points.length(), 1.0))));
        MDGModifier mod;
        // worldMesh has an element per instance and the grid has one instance, hence index 0. The
        // connections are only queued here and are made together by doIt.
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
    /// The sample data of every final strand of the core node's braids, brought up to date first.
    static std::vector<std::vector<double>> BraidStrands(const MObject& core) {
        // Read for its effect: pulling this output makes the graph evaluate the node. The braids
        // are then read straight from the node object, which by itself triggers no evaluation.
        Plug(core, "outUpToDate").asBool();
        const auto& braids =
            static_cast<MayaBraidCoreNode*>(MFnDependencyNode(core).userNode())->getAllBraids();
        std::vector<std::vector<double>> out;
        // A braid may be null and is passed over, so positions in the result are not tied to braid
        // indices. The samples are copied and stay as they were when the node is evaluated again.
        for (unsigned b = 0; b < braids.getNumBraids(); ++b)
            if (const auto* braid = braids.getBraid(b))
                for (const auto& strand : braid->finalStrands) out.push_back(strand->sampleData);
        return out;
    }

    std::vector<std::string> errors() { return mayasim::messageTexts(mayasim::MessageKind::Error); }
    std::vector<std::string> warnings() { return mayasim::messageTexts(mayasim::MessageKind::Warning); }
    std::vector<std::string> infos() { return mayasim::messageTexts(mayasim::MessageKind::Info); }

    // As a member it is built before SetUp runs and destroyed after TearDown, so the session spans
    // all use of the host.
    mayasim::Session session;
    MObject pluginObject;
};

}  // namespace braidmayatest
