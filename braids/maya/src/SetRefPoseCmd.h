#pragma once
// `ymMavoSetBraidRefPose`: takes the reference pose of braid curves and braid core nodes from their
// current pose, or with `-check` lists those whose stored pose is missing or out of date.
#include <maya/MPxCommand.h>
#include <maya/MStatus.h>
#include <maya/MSyntax.h>

class SetRefPoseCommand : public MPxCommand {
public:
    ~SetRefPoseCommand() override;
    MStatus doIt(const MArgList& args) override;
    MStatus undoIt() override { return MS::kSuccess; }
    MStatus redoIt() override { return MS::kSuccess; }
    bool isUndoable() const override { return false; }
    bool hasSyntax() const override { return true; }
    static void* Creator();
    static MSyntax GetSyntax();
    static void showHelp();
};
