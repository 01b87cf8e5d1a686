#pragma once
// ymMavoConflictingStrands: finds the strands of fur nodes that intersect or come too close to others,
// and zaps a greedy choice of them so that no conflict is left.
#include <maya/MApiNamespace.h>
#include <maya/MIntArray.h>
#include <maya/MObjectArray.h>
#include <maya/MPxCommand.h>
#include <maya/MSelectionList.h>
#include <maya/MString.h>
#include <maya/MSyntax.h>

#include <vector>

class YmMavoFurNode;

class YmMavoConflictingStrandsCmd : public MPxCommand {
public:
    YmMavoConflictingStrandsCmd();
    ~YmMavoConflictingStrandsCmd() override;

    MStatus doIt(const MArgList& args) override;
    MStatus undoIt() override;
    MStatus redoIt() override;
    bool isUndoable() const override { return m_operation == kZap; }
    bool hasSyntax() const override { return true; }

    static void* creator();
    static MSyntax syntaxCreator();
    void printHelp() const;

    /// Share of its length a strand's overlap must reach when -minHairOverlap is not given: any
    /// overlap, so that a zap leaves no conflict.
    static constexpr double kDefaultMinHairOverlap = 0.0;

    static const MString cmdString;

private:
    enum Operation { kHelp = 1, kFind = 2, kZap = 3 };
    MStatus parseArguments(const MArgList& args);
    MStatus findConflictingStrands();
    MStatus doZapConflictingStrands();
    MStatus undoZapConflictingStrands();

    MSelectionList m_selection;
    int m_operation = kHelp;
    double m_hairWidthScale = 1.0;
    double m_maxGroomRatio = 1.0;
    double m_minHairOverlap = kDefaultMinHairOverlap;
    MObjectArray m_furNodes;
    std::vector<YmMavoFurNode*> m_nodes;
    std::vector<MIntArray> m_zapLists;
    std::vector<MIntArray> m_savedLists;
    bool m_searched = false;
    bool m_zapped = false;
};
