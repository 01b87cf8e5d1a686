#pragma once
// `ymMavoRandomizeBraidDebris`: a new random seed for each given debris node.
#include <maya/MPxCommand.h>
#include <maya/MStatus.h>
#include <maya/MSyntax.h>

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
