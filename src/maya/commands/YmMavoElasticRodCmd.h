#pragma once
// ymMavoElasticRod: the rest shape of one hanging hair as an elastic rod, made into a curve, or
// written out as each segment's angle from the vertical or as tip heights over a range of lengths.
#include <maya/MApiNamespace.h>
#include <maya/MPointArray.h>
#include <maya/MPxCommand.h>
#include <maya/MString.h>
#include <maya/MSyntax.h>

#include "YElasticRodEquilibrium.h"

class YmMavoElasticRodCmd : public MPxCommand {
public:
    YmMavoElasticRodCmd();
    ~YmMavoElasticRodCmd() override;

    MStatus doIt(const MArgList& args) override;
    MStatus undoIt() override { return MS::kSuccess; }
    MStatus redoIt() override { return MS::kSuccess; }
    bool isUndoable() const override { return false; }
    bool hasSyntax() const override { return true; }

    static void* creator();
    static MSyntax syntaxCreator();
    void printHelp() const;

    static const MString cmdString;

private:
    enum Operation { kNone = 0, kHelp = 1, kGenerateCurve = 2, kBuildDataSet = 3, kExportVerticalAngles = 4 };
    MStatus parseArguments(const MArgList& args);
    /// False, with the error shown, when the segment count is more than a solve can take or hold.
    bool segmentCountFits() const;
    MStatus computeRod(bool exportAngles);
    MStatus buildDataSet();

    int m_operation = kNone;
    YElasticRods::RodParameters m_rod;
    double m_naturalTwisting = 0.0;  // taken for scripts that pass it; the rod has no natural twist
    MString m_path;
};
