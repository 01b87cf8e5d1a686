#pragma once
// ymMavoStrands: one bulk operation on the strands of fur nodes per call: repair, unkinking, masks,
// density and enablement, texture UV checks, random colours, re-interpolation, locators at strand
// roots and tips, and rebuilding or enabling strands with respect to a locator.
#include <maya/MApiNamespace.h>
#include <maya/MDagModifier.h>
#include <maya/MDagPathArray.h>
#include <maya/MObjectArray.h>
#include <maya/MPxCommand.h>
#include <maya/MSelectionList.h>
#include <maya/MString.h>
#include <maya/MSyntax.h>

#include <set>
#include <vector>

#include "YmMavoCommandFrame.h"

class YMavoFur;

class YmMavoStrandsCmd : public MPxCommand {
public:
    /// Which strands a mask operation chooses.
    enum MaskOperation : int {
        kMaskNone = 0,
        kMaskByIndexList = 1,
        kMaskByFaceSelection = 2,
        kMaskBySurfaceIntersection = 3,
        kMaskByLengthRange = 4,
        kMaskInvert = 5,
        kMaskClear = 6,
    };
    /// How the chosen strands meet an existing mask.
    enum MaskBoolean : int { kMaskReplace = 0, kMaskAddToExisting = 1, kMaskConfineToExisting = 2 };

    YmMavoStrandsCmd();
    ~YmMavoStrandsCmd() override;

    MStatus doIt(const MArgList& args) override;
    MStatus undoIt() override;
    MStatus redoIt() override;
    /// True only after a call whose changes undo restores: the locators it made, the master
    /// density it queued, the masks it queued. The operations that edit strands in place are not
    /// put on the undo queue, so that no undo step claims to restore them.
    bool isUndoable() const override;
    bool hasSyntax() const override { return true; }

    static void* creator();
    static MSyntax syntaxCreator();
    void printHelp() const;

    static const MString cmdString;

private:
    MStatus parseArguments(const MArgList& args);
    void findFurNodes();
    void findLocatorNodes();
    /// Runs the modifiers the call's operation filled, forwards (redo) or backwards (undo).
    void replayModifiers(bool forwards);

    void randomlyColourAll();
    void resetTextureUVs(bool reset);
    void rootEnableAll();
    void reinterpolateDisabled();

    void mask(MaskOperation operation, MaskBoolean boolean);
    bool getMaskStrands(MObject furNode, std::set<int>& mask);
    void setMaskStrands(MObject furNode, const std::set<int>& mask, bool setResult);
    void clearMaskStrands(MObject furNode);
    void invertMaskStrands(MObject furNode);
    void combineMask(MObject furNode, const std::set<int>& chosen, bool setResult);
    std::vector<MObject> furNodesFedBy(const MObject& mesh) const;

    void fixAll();
    void unKinkAll();

    void recalculateDensity();
    void optimizeDensity();
    void recalculateEnablement();

    void locatePre();
    bool locatePost();
    void processUsingPosition();

    YMavoFur* furOf(unsigned int i) const;
    /// True when the call found a fur node; otherwise false after the error that asks for one.
    bool haveFurNodes() const;

    MSelectionList m_objects;
    int m_operation = 1;
    MaskOperation m_maskOperation = kMaskNone;
    MaskBoolean m_maskBoolean = kMaskReplace;
    bool m_show = false;
    int m_strandIndex = -1;
    bool m_rootEnablement = true;
    double m_minLength = -1.0;
    double m_maxLength = -1.0;
    std::vector<int> m_indexList;
    double m_unkinkPower = 0.0;

    YmMavoFoundFurNodes m_furs;
    MDagPathArray m_locatorPaths;
    MObjectArray m_locatorShapes;
    MObjectArray m_locatorTransforms;
    MObjectArray m_createdTransforms;
    MObjectArray m_createdLocators;
    MDagModifier m_creationModifier;
    MDagModifier m_placementModifier;
    MDagModifier m_maskModifier;
    MDagModifier m_densityModifier;
    // Whether the modifiers of this call hold changes that undo takes back.
    bool m_undoable = false;
    // Fur node shapes whose mask this call queued, so that a node named twice is handled once.
    std::vector<MObject> m_maskedNodes;
};
