#pragma once
// Finding the braid curves of a scene, and building a braid core node for them.
#include <memory>

#include <maya/MPxCommand.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MSyntax.h>

/// `ymMavoFindBraidCurves`: the braid curves below the given objects, or in the whole scene.
class FindBraidCurvesCmd : public MPxCommand {
public:
    ~FindBraidCurvesCmd() override;
    MStatus doIt(const MArgList& args) override;
    bool isUndoable() const override { return false; }
    bool hasSyntax() const override { return true; }
    static void* Creator();
    static MSyntax GetSyntax();
    static void showHelp();
};

/// `ymMavoReconstructBraids`: a new braid core node with every braid curve found connected to it.
class ReconstructBraidsCmd : public MPxCommand {
public:
    ReconstructBraidsCmd();
    ~ReconstructBraidsCmd() override;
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
