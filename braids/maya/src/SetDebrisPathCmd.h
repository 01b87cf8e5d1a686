#pragma once
// `ymMavoSetBraidDebrisPath`: records on each given debris node, as path patterns in its
// `inDebrisCurvesPath`, the braid curves it serves now, so that it can be reconnected to them later.
#include <maya/MPxCommand.h>
#include <maya/MStatus.h>
#include <maya/MStringArray.h>
#include <maya/MSyntax.h>

#include <memory>

class SetDebrisPathCommand : public MPxCommand {
public:
    SetDebrisPathCommand();
    ~SetDebrisPathCommand() override;
    MStatus doIt(const MArgList& args) override;
    MStatus undoIt() override;
    MStatus redoIt() override;
    bool isUndoable() const override;
    bool hasSyntax() const override { return true; }
    static void* Creator();
    static MSyntax GetSyntax();

    class Internals;

private:
    std::unique_ptr<Internals> m_internals;
};
