#pragma once

// One stroke of the wire-pin tool on the undo queue. Create mode builds a wire node (full-control pin,
// wire deformer or pin) with its wire curves for the strands the context selected; manipulate mode
// handles one drag event per call on the selected pin or deformer node: it lays the wire on the strand
// nearest to the brush, or brushes strands in or out of the node's influence. Undo and redo put back the
// node's own records of its state before and after the stroke.
//
// Strands are kept by index, so that a stroke waiting on the undo queue never holds a pointer into a
// groom that has been rebuilt since. The options come from the context that made the command.

#include <maya/MArgList.h>
#include <maya/MObject.h>
#include <maya/MPoint.h>
#include <maya/MPxToolCommand.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MVector.h>

#include <vector>

#include "YMavoWireBinding.h"
#include "YmMavoToolCommand.h"

class YMavoStrand;
class YmMavoWireDeformerNode;
class YmMavoWirePinNode;

/// The wire-pin node's state before or after a stroke.
struct YmMavoWirePinUndoData {
    std::vector<MPoint> wirePoints;
    MVector wireNormal = MVector(0.0, 0.0, 0.0);
    /// -1 nothing captured, 0 the wire pose, 1 the pinned strands.
    int type = -1;
    bool storeWire = true;
    bool storeInfluence = true;
    bool restoreOnly = false;
    YmMavoWireBindings strandInfluence;
};

/// The wire deformer's state before or after a stroke.
struct YmMavoWireDeformerUndoData {
    /// -1 nothing captured, 0 the wire was moved, 1 strands were added, 2 strands were removed.
    int type = -1;
    YmMavoWireBindings strandInfluence;
    /// The strand whose shape the wire takes; -1 for none.
    long wireStrandIndex = -1;
    /// The wire's control points in world space, so that undo puts back the wire itself.
    std::vector<MPoint> wirePoints;
    /// The wire's rest (its reference's control points) before the move: undo puts back the wire's
    /// displacement, not only its shape.
    std::vector<MPoint> referencePoints;
    bool storeWire = true;
    bool storeInfluence = true;
    bool restoreOnly = false;
};

class YmMavoWirePinToolCommand : public MPxToolCommand, public YmMavoToolCommand {
public:
    static const MString typeName;  ///< "ymMavoWirePinToolCommand"

    YmMavoWirePinToolCommand();
    ~YmMavoWirePinToolCommand() override;
    static void* creator();

    MStatus doIt(const MArgList& args) override;
    MStatus undoIt() override;
    MStatus redoIt() override;
    bool isUndoable() const override { return true; }
    MStatus finalize() override;

    /// The context's options: 0 create or 1 manipulate; 0 full-control pin, 1 deformer, 2 pin; the new node's
    /// `draw`; the degree of the curves made for full-control pins and deformers.
    void setOptions(int createMode, int wireMode, bool highlight, int degree);
    void setSelectedStrands(const std::vector<YMavoStrand*>& strands);

    /// The transform of the node create mode made (null otherwise).
    MObject createdNode() const { return mCreatedNode; }

private:
    MStatus manipulate();
    MStatus createWireDeformerNode();
    MStatus createWireFullNode();
    MStatus createWirePinNode();
    MStatus addCurveToWirePinNode(MObject& parent, MPlug& wireCurvePlug, YMavoStrand& strand, bool lockTransform);
    MStatus findAndStoreWirePinOrDeformerNode();
    // Removes what a failed create made, so that no half-built node stays in the scene.
    MStatus failCreate(const MStatus& status);
    std::vector<YMavoStrand*> strandsOf(const std::vector<unsigned long>& indices) const;
    void toggle(const MObject& node);
    void redoManipulation();

    MArgList mLastArgs;
    int mCreateMode = 0;
    int mWireMode = 0;
    bool mHighlight = true;
    int mCurveDegree = 1;
    bool mOptionsSet = false;
    std::vector<unsigned long> mSelectedStrands;
    MObject mWirePinNodeObject;
    YmMavoWirePinNode* mWirePinNode = nullptr;
    MObject mWireDeformerNodeObject;
    YmMavoWireDeformerNode* mWireDeformerNode = nullptr;
    YmMavoWirePinUndoData mWirePinUndo, mWirePinRedo;
    YmMavoWireDeformerUndoData mWireDeformerUndo, mWireDeformerRedo;
    MObject mCreatedNode;
};
