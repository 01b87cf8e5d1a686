#pragma once
// The commands that turn a braid core node's outputs into ordinary scene nodes: curves along the
// braid strands, meshes of the strand hulls, meshes of baked debris and fly-away guide curves. Each
// output element gets a node whose geometry input is connected to it, pulled once and, unless
// asked to stay live, disconnected again. Every change goes through the command's DAG modifier.
#include <vector>

#include <maya/MDagModifier.h>
#include <maya/MDagPath.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MIntArray.h>
#include <maya/MPxCommand.h>
#include <maya/MStatus.h>
#include <maya/MSyntax.h>

/// What one export command creates for the output elements of a braid core node.
struct BraidExportKind {
    /// "nurbsCurve" or "mesh".
    const char* nodeType;
    /// The compound output of braid b and its element array (null for a flat output array).
    const char* outputArray;
    const char* outputElements;
    /// The created node's name: node name, braid and element.
    MString (*nodeName)(const MString& core, unsigned braid, unsigned element);
    /// One element per braid (the strand meshes).
    bool onePerBraid;
    /// Fly-away guides: the nodes go into a group per core node and one per braid.
    bool guideGroups;
    /// A braid's elements are computed together and may leave gaps (a debris slot without
    /// instances, a fly-away guide too short to keep): the walk takes the indices the braid's
    /// array holds, where the others end at the first element without geometry.
    bool sparse;
    /// The command's name, which its warnings and errors start with.
    const char* commandName;
};

/// The state of one export command: its modifier, the core nodes gathered and its options.
class ExportStrandsCmdInternal {
public:
    explicit ExportStrandsCmdInternal(const BraidExportKind& kind) : m_kind(kind) {}

    MStatus initialize(const MArgList& args, const MSyntax& syntax);
    MStatus exportAll();
    void showHelp(const char* text) const;

    MDagModifier modifier;
    std::vector<MDagPath> coreNodes;
    bool keepConnection = false;
    bool done = false;
    // Fly-away guides only.
    double guideRatio = 0.2;
    double guideSegmentLength = 0.5;
    int guideNumIterations = 20;

private:
    /// Exports one core node's elements; `leftOut` counts its braids left out of them, each said
    /// in a warning naming the node, the braid and why.
    MStatus exportNode(const MDagPath& core, unsigned& leftOut);
    /// Sets the fly-away guide options on every core node, evaluates their guides and weighs the nodes
    /// and CVs the export would make against the operation's work bound and the memory they would hold
    /// against what the process may still take, refusing the export before any node is made when past
    /// either, with an error naming the braid.
    MStatus weighGuides();
    /// The logical indices that braid `braid`'s element array holds once evaluated.
    MStatus heldElements(MIntArray& held, const MFnDependencyNode& fnCore, unsigned braid) const;
    const BraidExportKind& m_kind;
};

/// What the four commands share.
class ExportBraidOutputsCmd : public MPxCommand {
public:
    ~ExportBraidOutputsCmd() override;
    MStatus doIt(const MArgList& args) override;
    MStatus undoIt() override;
    MStatus redoIt() override;
    bool isUndoable() const override;
    bool hasSyntax() const override { return true; }
    static MSyntax GetSyntax();

    const ExportStrandsCmdInternal& state() const { return m_state; }

protected:
    ExportBraidOutputsCmd(const BraidExportKind& kind, const char* help) : m_state(kind), m_help(help) {}
    ExportStrandsCmdInternal m_state;

private:
    const char* m_help;
};

/// `ymMavoExportBraidCurves`: one NURBS curve per final strand.
class ExportStrandsCurvesCmd : public ExportBraidOutputsCmd {
public:
    ExportStrandsCurvesCmd();
    static void* Creator();
};

/// `ymMavoExportBraidMeshes`: one mesh per braid.
class ExportStrandsMeshesCmd : public ExportBraidOutputsCmd {
public:
    ExportStrandsMeshesCmd();
    static void* Creator();
};

/// `ymMavoExportBakedBraidDebris`: one mesh per baked debris element.
class ExportBakedDebrisCmd : public ExportBraidOutputsCmd {
public:
    ExportBakedDebrisCmd();
    static void* Creator();
};

/// `ymMavoExportBraidFlyAwayGuides`: one NURBS curve per fly-away guide, grouped by braid.
class ExportFlyAwayGuidesCmd : public ExportBraidOutputsCmd {
public:
    ExportFlyAwayGuidesCmd();
    static void* Creator();
    static MSyntax GetSyntax();
};
