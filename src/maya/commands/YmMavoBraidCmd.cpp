/*
 * Builds a braid set-up for each selected curve with two modifiers, one that creates and wires
 * nodes and one that names them. doIt parses the arguments, collects the curves, queues and runs
 * the creation, then queues and runs the naming, because the names derive from the one Maya really
 * gave the braid's transform. The member arrays link the steps: entry i of the braid and hull
 * arrays goes with curve i, and the strand, path and profile arrays hold three entries per curve.
 * Undo and redo replay the modifiers and do not look at the selection again.
 */
#include "YmMavoBraidCmd.h"

#include <maya/MArgDatabase.h>
#include <maya/MDagPath.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MPlug.h>

#include "YmMavoCommandFrame.h"

const MString YmMavoBraidCmd::cmdString("ymMavoBraid");

namespace {

const char* const kHelpText =
    "ymMavoBraid\n\n    Converts the selected curves to braids.\n\n    Use with selected curve node(s).\n\n"
    "Flags -\n\n    For normal execution, no flags are needed.\n\n    -help/-h\n    Shows this help.\n\n"
    "Examples -\n\n    // Converts the currently selected curves to braids.\n    ymMavoBraid;\n\n"
    "    // Converts the two curves to braids.\n    ymMavoBraid curve1 curve2;";

// A name the node does not have is reported and the plug found is returned as it is, so one
// missing attribute does not stop the rest of the set-up.
MPlug plugNamed(const MObject& node, const char* name) {
    MStatus status;
    const MPlug plug = MFnDependencyNode(node).findPlug(MString(name), true, &status);
    YMAVO_REPORT_STATUS(status);
    return plug;
}

// Creates one node through the modifier, under `parent` when it is given, and keeps it in `into`.
MObject create(MDagModifier& modifier, const char* type, const MObject& parent, MObjectArray& into) {
    MStatus status;
    const MObject node = modifier.createNode(MString(type), parent, &status);
    YMAVO_REPORT_STATUS(status);
    // Appended even when the creation failed: createBraidNodesPost finds nodes by position, and a
    // missing entry would shift the names of the ones after it.
    into.append(node);
    return node;
}

void connect(MDagModifier& modifier, const MPlug& source, const MPlug& destination) {
    YMAVO_REPORT_STATUS(modifier.connect(source, destination));
}

}  // namespace

YmMavoBraidCmd::YmMavoBraidCmd() { setCommandString(cmdString); }

YmMavoBraidCmd::~YmMavoBraidCmd() {}

void* YmMavoBraidCmd::creator() { return new YmMavoBraidCmd; }

MSyntax YmMavoBraidCmd::syntaxCreator() {
    MSyntax s = yMavoCommandSyntaxWithHelp();
    yMavoFinishCommandSyntax(s);
    return s;
}

void YmMavoBraidCmd::printHelp() const { yMavoShowCommandHelp(kHelpText); }

MStatus YmMavoBraidCmd::parseArguments(const MArgList& args) {
    MStatus status;
    MArgDatabase db(syntax(), args, &status);
    if (!status) return status;
    m_operation = kBuild;
    // Help is answered before the objects are read, so it works with nothing selected.
    if (db.isFlagSet("-help")) {
        m_operation = kHelp;
        return MS::kSuccess;
    }
    return db.getObjects(m_selection);
}

MStatus YmMavoBraidCmd::doIt(const MArgList& args) {
    // A failed parse is answered with the help text, and nothing has been created at that point.
    if (!parseArguments(args)) {
        printHelp();
        return MS::kFailure;
    }
    if (m_operation == kHelp) {
        printHelp();
        return MS::kSuccess;
    }
    findTargetCurves();
    createBraidNodes();
    // Must run before createBraidNodesPost, which reads the names the new nodes have received in
    // the scene.
    YMAVO_REPORT_STATUS(m_creation.doIt());
    createBraidNodesPost();
    YMAVO_REPORT_STATUS(m_naming.doIt());
    return MS::kSuccess;
}

MStatus YmMavoBraidCmd::undoIt() {
    if (m_operation != kBuild) return MS::kSuccess;
    // Reverse order of doIt: the renames are taken back while the nodes still exist, then the
    // nodes go.
    YMAVO_REPORT_STATUS(m_naming.undoIt());
    YMAVO_REPORT_STATUS(m_creation.undoIt());
    return MS::kSuccess;
}

MStatus YmMavoBraidCmd::redoIt() {
    if (m_operation != kBuild) return MS::kSuccess;
    YMAVO_REPORT_STATUS(m_creation.doIt());
    YMAVO_REPORT_STATUS(m_naming.doIt());
    return MS::kSuccess;
}

void YmMavoBraidCmd::findTargetCurves() {
    // The three arrays are filled together below and share one index.
    m_curvePaths.clear();
    m_curveTransforms.clear();
    m_curveShapes.clear();
    for (unsigned int i = 0; i < m_selection.length(); ++i) {
        MDagPath path;
        if (!m_selection.getDagPath(i, path) || !path.isValid()) continue;
        // A selected transform is led to its shape here. Whatever is not a NURBS curve afterwards
        // fails to attach to the function set and is skipped without a message.
        path.extendToShape();
        MStatus status;
        MFnNurbsCurve curve(path, &status);
        if (!status) continue;
        // A copy, as pop() changes the path in place and the path to the shape is still needed.
        MDagPath transform(path);
        transform.pop();
        m_curvePaths.append(path);
        m_curveShapes.append(path.node());
        m_curveTransforms.append(transform.node());
    }
}

void YmMavoBraidCmd::createBraidNodes() {
    // The default shading group, when the scene has one, takes the hull and the strand surfaces.
    MObject shadingGroup;
    MObject setMembers;
    {
        MSelectionList list;
        if (list.add(MString(":initialShadingGroup")) && list.getDependNode(0, shadingGroup)) {
            MStatus status;
            setMembers = MFnDependencyNode(shadingGroup).attribute(MString("dagSetMembers"), &status);
            YMAVO_REPORT_STATUS(status);
            // Without the member attribute nothing can be assigned; clearing the group makes the
            // test at the end of the loop skip the assignment.
            if (!status) shadingGroup = MObject();
        }
    }
    // A null parent puts the braid's transform directly under the world.
    const MObject none;
    for (unsigned int i = 0; i < m_curvePaths.length(); ++i) {
        const MObject braidTransform = create(m_creation, "transform", none, m_braidTransforms);
        const MObject braid = create(m_creation, "ymMavoBraidNode", braidTransform, m_braidNodes);
        YMAVO_REPORT_STATUS(m_creation.renameNode(braidTransform, MString("ymMavoBraid")));
        // The input curve arrives in world space, so the transforms of parents must not be applied
        // to the braid a second time.
        YMAVO_REPORT_STATUS(m_creation.newPlugValueBool(plugNamed(braidTransform, "inheritsTransform"), false));

        const MObject hullTransform = create(m_creation, "transform", braidTransform, m_hullTransforms);
        const MObject hull = create(m_creation, "mesh", hullTransform, m_hullMeshes);
        MObject strandTransforms[3], strands[3], pathTransforms[3], paths[3], profileTransforms[3], profiles[3];
        // Three nodes per braid are appended in a row: those of braid i sit at 3 * i to 3 * i + 2,
        // which the naming step counts on.
        for (MObject& t : strandTransforms) t = create(m_creation, "transform", braidTransform, m_strandTransforms);
        for (int k = 0; k < 3; ++k) strands[k] = create(m_creation, "nurbsSurface", strandTransforms[k], m_strandSurfaces);
        for (MObject& t : pathTransforms) t = create(m_creation, "transform", braidTransform, m_pathTransforms);
        for (int k = 0; k < 3; ++k) paths[k] = create(m_creation, "nurbsCurve", pathTransforms[k], m_pathCurves);
        for (MObject& t : profileTransforms) t = create(m_creation, "transform", braidTransform, m_profileTransforms);
        for (int k = 0; k < 3; ++k) profiles[k] = create(m_creation, "nurbsCurve", profileTransforms[k], m_profileCurves);

        // An instanced curve feeds the world-space shape of the instance that was selected.
        MStatus status;
        const unsigned int instance = m_curvePaths[i].instanceNumber(&status);
        YMAVO_REPORT_STATUS(status);
        const MPlug worldSpace = plugNamed(m_curveShapes[i], "worldSpace");
        // When the instance number could not be read, the first instance's curve is used.
        connect(m_creation, worldSpace.elementByLogicalIndex(status ? instance : 0), plugNamed(braid, "inCurve"));
        connect(m_creation, plugNamed(braid, "showHull"), plugNamed(hullTransform, "visibility"));
        connect(m_creation, plugNamed(braid, "outHull"), plugNamed(hull, "inMesh"));
        for (const MObject& t : strandTransforms)
            connect(m_creation, plugNamed(braid, "showStrands"), plugNamed(t, "visibility"));
        const char* const strandOut[3] = {"outStrand1", "outStrand2", "outStrand3"};
        const char* const profileOut[3] = {"outProfile1", "outProfile2", "outProfile3"};
        const char* const pathOut[3] = {"outPath1", "outPath2", "outPath3"};
        for (int k = 0; k < 3; ++k) connect(m_creation, plugNamed(braid, strandOut[k]), plugNamed(strands[k], "create"));
        for (int k = 0; k < 3; ++k)
            connect(m_creation, plugNamed(braid, profileOut[k]), plugNamed(profiles[k], "create"));
        for (int k = 0; k < 3; ++k) connect(m_creation, plugNamed(braid, pathOut[k]), plugNamed(paths[k], "create"));
        if (!shadingGroup.isNull()) {
            // The hull and the three strand surfaces join the shading group by a connection from
            // their object groups to the set's members. The path and profile curves are left out.
            for (const MObject& shape : {hull, strands[0], strands[1], strands[2]}) {
                const MObject groups = MFnDependencyNode(shape).attribute(MString("instObjGroups"));
                m_creation.connect(shape, groups, shadingGroup, setMembers);
            }
        }
    }
}

void YmMavoBraidCmd::createBraidNodesPost() {
    for (unsigned int i = 0; i < m_braidTransforms.length(); ++i) {
        // The name may carry a number Maya added to keep it unique: a transform called
        // ymMavoBraid1 gives ymMavoBraid1_Hull and ymMavoBraid1_Strand1.
        const MString n = MFnDependencyNode(m_braidTransforms[i]).name();
        auto rename = [&](const MObject& node, const MString& name) {
            YMAVO_REPORT_STATUS(m_naming.renameNode(node, name));
        };
        rename(m_braidNodes[i], n + "Shape");
        rename(m_hullTransforms[i], n + "_Hull");
        rename(m_hullMeshes[i], n + "_HullShape");
        for (unsigned int k = 0; k < 3; ++k) {
            const MString number(std::to_string(k + 1).c_str());
            // Position in the arrays of three: for the second braid (i = 1) and its third strand
            // (k = 2) this is 5.
            const unsigned int at = 3 * i + k;
            rename(m_strandTransforms[at], n + "_Strand" + number);
            rename(m_strandSurfaces[at], n + "_Strand" + number + "Shape");
            rename(m_pathTransforms[at], "Path" + number);
            rename(m_pathCurves[at], "Path" + number + "Shape");
            rename(m_profileTransforms[at], "Profile" + number);
            rename(m_profileCurves[at], "Profile" + number + "Shape");
        }
    }
}
