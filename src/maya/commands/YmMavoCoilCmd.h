#pragma once
// ymMavoCoil: wires NURBS curves into a coil node at free inputs, takes curves off every coil node they
// feed, or copies the coils' properties onto the node's output curves. Every change goes through one
// modifier, so that the call is one undo step whenever it found curves.
#include <maya/MApiNamespace.h>
#include <maya/MPxCommand.h>
#include <maya/MString.h>
#include <maya/MSyntax.h>

#include <memory>

struct CoilCmdInternals;

class YmMavoCoilCmd : public MPxCommand {
public:
    YmMavoCoilCmd();
    ~YmMavoCoilCmd() override;

    MStatus doIt(const MArgList& args) override;
    MStatus undoIt() override;
    MStatus redoIt() override;
    bool isUndoable() const override;
    bool hasSyntax() const override { return true; }

    static void* creator();
    static MSyntax syntaxCreator();

    static const MString cmdString;

private:
    std::unique_ptr<CoilCmdInternals> m;
};
