#pragma once
// `ymMavoBraidMakeIdentity`: freezes the transform of braid curves, turning their normal samples by
// the frozen part first so that the braid keeps its twist.
#include <memory>

#include <maya/MPxCommand.h>
#include <maya/MStatus.h>
#include <maya/MSyntax.h>

class MakeIdentityCommand : public MPxCommand {
public:
    MakeIdentityCommand();
    ~MakeIdentityCommand() override;
    MStatus doIt(const MArgList& args) override;
    MStatus undoIt() override;
    MStatus redoIt() override;
    bool isUndoable() const override { return true; }
    bool hasSyntax() const override { return true; }
    static void* Creator();
    static MSyntax GetSyntax();

    class Internals;

private:
    std::unique_ptr<Internals> m_internals;
};
