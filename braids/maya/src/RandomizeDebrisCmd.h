#pragma once
// `ymMavoRandomizeBraidDebris`: a new random seed for each given debris node.
#include <maya/MDagPath.h>
#include <maya/MPxCommand.h>
#include <maya/MStatus.h>
#include <maya/MSyntax.h>

#include <vector>

/// The debris node shapes among the command's objects (or the active selection), in order; none
/// without `-help` is the error "Require at least a debris node.".
MStatus GatherDebrisNodes(std::vector<MDagPath>& debrisNodes, const MArgList& args, const MSyntax& syntax);

class RandomizeDebrisCommand : public MPxCommand {
public:
    RandomizeDebrisCommand();
    ~RandomizeDebrisCommand() override;
    MStatus doIt(const MArgList& args) override;
    MStatus undoIt() override;
    MStatus redoIt() override;
    bool isUndoable() const override;
    bool hasSyntax() const override { return true; }

    static void* Creator();
    static MSyntax GetSyntax();

    class Internals;

private:
    Internals* m_internals;
};
