/*
 * Keeps the parsed settings, the fur nodes and the undo records of one call together, so that undo
 * and redo can run later on the same object without reading the arguments again.
 */
#pragma once
// ymMavoStochasticDeform: displaces the strands of fur nodes by smooth random noise along each
// strand; undo puts the displaced strands back.
#include <maya/MApiNamespace.h>
#include <maya/MObjectArray.h>
#include <maya/MPxCommand.h>
#include <maya/MSelectionList.h>
#include <maya/MString.h>
#include <maya/MSyntax.h>

#include <vector>

#include "YMavoStochasticDeform.h"

class YmMavoStochasticDeformCmd : public MPxCommand {
public:
    YmMavoStochasticDeformCmd();
    ~YmMavoStochasticDeformCmd() override;

    MStatus doIt(const MArgList& args) override;
    MStatus undoIt() override;
    MStatus redoIt() override;
    // A call for help changes nothing and so stays off Maya's undo queue.
    bool isUndoable() const override { return m_operation == 1; }
    bool hasSyntax() const override { return true; }

    static void* creator();
    static MSyntax syntaxCreator();
    void printHelp() const;

    static const MString cmdString;

private:
    MStatus parseArguments(const MArgList& args);
    void findFurNodes();
    MStatus applyDeformation();
    MStatus undoDeformation();

    MSelectionList m_objects;
    // 1 deforms, 0 shows the help.
    int m_operation = 1;
    double m_magnitudeOrthogonal = 0.5;
    double m_magnitudeTangential = 0.0;
    double m_rootPeriod = 1.0;
    double m_octaveRatio = 0.25;
    double m_strandRatio = 1.0;
    unsigned int m_numOctaves = 1;
    MObjectArray m_furNodes;
    // Entry k belongs to m_furNodes[k]; empty until a deformation has run and again after undo.
    std::vector<YMavoStochasticDeform::Record> m_undo;
};
