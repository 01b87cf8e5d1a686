#pragma once
// The debris tool's command, also the MEL command "ymMavoDebris": it lists, adds and removes the debris
// instances of a debris node through the node's hidden edit lists, clears its manual edits, creates and
// connects debris nodes, places debris by the force of dynamics fields and has the node read or write its
// particle file. It never changes instances itself: the node applies the lists at its next update.
#include <maya/MApiNamespace.h>
#include <maya/MArgList.h>
#include <maya/MDGModifier.h>
#include <maya/MDagModifier.h>
#include <maya/MDagPath.h>
#include <maya/MDagPathArray.h>
#include <maya/MIntArray.h>
#include <maya/MObject.h>
#include <maya/MObjectArray.h>
#include <maya/MPxToolCommand.h>
#include <maya/MSelectionList.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MSyntax.h>

class YmMavoDebrisToolCommand : public MPxToolCommand {
public:
    enum Operation {
        kGetStrands = 0,
        kAddStrands,
        kRemoveStrands,
        kRemoveAllStrands,
        kClearManualEdits,
        kInfo,
        kCreateDebris,
        kInstanceWithFields,
        kWriteGTO,
        kReadGTO,
        kHelp,
        kNoOperation = -1
    };
    /// Which part of a field's force counts as the probability.
    enum FieldComponent { kUnknownComponent = -1, kX = 0, kY, kZ, kMagnitude };

    static const MString cmdString;   ///< "ymMavoDebris"
    static const MString helpString;  ///< the 26 lines "-help" shows
    static constexpr const char* kFlag_help_short = "-h";
    static constexpr const char* kFlag_help_long = "-help";
    static constexpr const char* kFlag_info_short = "-i";
    static constexpr const char* kFlag_info_long = "-info";
    static constexpr const char* kFlag_getStrands_short = "-dsi";
    static constexpr const char* kFlag_getStrands_long = "-getStrands";
    static constexpr const char* kFlag_addStrands_short = "-add";
    static constexpr const char* kFlag_addStrands_long = "-addStrands";
    static constexpr const char* kFlag_removeStrands_short = "-rem";
    static constexpr const char* kFlag_removeStrands_long = "-removeStrands";
    static constexpr const char* kFlag_removeAllStrands_short = "-rma";
    static constexpr const char* kFlag_removeAllStrands_long = "-removeAllStrands";
    static constexpr const char* kFlag_createDebris_short = "-cdb";
    static constexpr const char* kFlag_createDebris_long = "-createDebris";
    static constexpr const char* kFlag_withPelt_short = "-wp";
    static constexpr const char* kFlag_withPelt_long = "-withPelt";
    static constexpr const char* kFlag_instanceWithFields_short = "-if";
    static constexpr const char* kFlag_instanceWithFields_long = "-instanceWithProbabilityFields";
    static constexpr const char* kFlag_fieldComponent_short = "-fc";
    static constexpr const char* kFlag_fieldComponent_long = "-fieldComponent";
    static constexpr const char* kFlag_writeGTO_short = "-wgt";
    static constexpr const char* kFlag_writeGTO_long = "-writeGTO";
    static constexpr const char* kFlag_readGTO_short = "-rgt";
    static constexpr const char* kFlag_readGTO_long = "-readGTO";
    static constexpr const char* kFlag_gtoFilePath_short = "-gfp";
    static constexpr const char* kFlag_gtoFilePath_long = "-gtoFilePath";

    YmMavoDebrisToolCommand();
    ~YmMavoDebrisToolCommand() override;
    static void* creator();
    static MSyntax syntaxCreator();

    MStatus doIt(const MArgList& args) override;
    MStatus undoIt() override;
    MStatus redoIt() override;
    bool isUndoable() const override { return true; }
    bool hasSyntax() const override { return true; }
    MStatus finalize() override;

    // ---- The context's side ----
    void setDebrisNode(MObject& node) { m_debrisNode = node; }
    /// Makes the command an add (or a removal) of the strands; with `applyToNode` false the strands were
    /// already sent to the node, so the first redo only records them. A node that allows no manual edits
    /// gets a warning and the command keeps no strands.
    void addDebrisStrands(MIntArray& strands, bool applyToNode);
    void removeDebrisStrands(MIntArray& strands, bool applyToNode);
    void clearEdits() { m_operation = kClearManualEdits; }
    void printHelp();

    /// The vertex offset of field sample k (0 root, 1 middle, 2 tip) of a strand of n vertices.
    static int fieldSampleOffset(int k, int n);
    /// p of one strand from the forces at its three samples (single precision, as the placement uses it).
    static float fieldProbability(const double forces[3][3], int component);

    int operation() const { return m_operation; }
    const MIntArray& strandList() const { return m_strandList; }
    int fieldComponent() const { return m_fieldComponent; }

private:
    MStatus parseArguments(const MArgList& args);
    void parseDebrisStrandIndices();
    void getAllDebrisStrandIndices();
    void findDebrisNodes();
    void findFurNodes();
    void findMeshNode();
    void findFieldNodes();
    void printInfo();
    MStatus writeGTO();
    MStatus readGTO();
    MStatus createDebris(bool withPelt);
    MStatus createDebrisPost(bool withPelt);
    MStatus instanceWithFields();
    void setStrandEdit(bool additions, const MIntArray& strands, bool applyToNode);
    MStatus sendToNode(const char* attribute, const MIntArray& strands);
    void applyNow();

    int m_operation = kNoOperation;
    MSelectionList m_objects;
    MString m_strandText;
    MDagPathArray m_furNodePaths;
    MObjectArray m_furNodeTransforms;
    MObjectArray m_furNodeShapes;
    MDagPath m_debrisPath;
    MObject m_debrisTransform;
    MObject m_debrisNode;
    MDagPath m_meshPath;
    MObject m_meshTransform;
    MObject m_meshShape;
    MObject m_peltTransform;
    MObject m_peltShape;
    MDagPathArray m_fieldPaths;
    MObjectArray m_fieldTransforms;
    MObjectArray m_fieldShapes;
    MIntArray m_strandList;
    MIntArray m_savedAdditions;
    MIntArray m_savedRemovals;
    MDagModifier m_creationModifier;
    MDGModifier m_connectionModifier;
    bool m_applyToNode = true;
    int m_fieldComponent = kX;
    MString m_gtoPath;
    bool m_withPelt = false;
    // Deletes the pelt node the creation made through the pelt command, on undo; its undo brings it back.
    MDGModifier m_peltModifier;
    bool m_peltDeleteQueued = false;
    // The selection before and after a creation with a pelt, which undo and redo put back.
    MSelectionList m_selectionBefore;
    MSelectionList m_selectionAfter;
    bool m_selectionChanged = false;
};
