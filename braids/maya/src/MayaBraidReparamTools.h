#pragma once
// `ymMavoBraidRebuildPrepare` and `ymMavoBraidRebuildRestore`: bracket a rebuild of braid curves so
// that their radius and normal samples stay where they were along the curve, with the same twist.
#include <memory>

#include <maya/MPxCommand.h>
#include <maya/MStatus.h>
#include <maya/MSyntax.h>

class BraidCurveReparamPrepareCmd : public MPxCommand {
public:
    BraidCurveReparamPrepareCmd();
    ~BraidCurveReparamPrepareCmd() override;
    MStatus doIt(const MArgList& args) override;
    MStatus undoIt() override;
    MStatus redoIt() override;
    bool isUndoable() const override { return true; }
    bool hasSyntax() const override { return true; }
    static void* Creator();
    static MSyntax GetSyntax();
    static void ShowHelp();
    static const char* const s_help;

    class Internals;

private:
    std::unique_ptr<Internals> m_internals;
};

class BraidCurveReparamRestoreCmd : public MPxCommand {
public:
    BraidCurveReparamRestoreCmd();
    ~BraidCurveReparamRestoreCmd() override;
    MStatus doIt(const MArgList& args) override;
    MStatus undoIt() override;
    MStatus redoIt() override;
    bool isUndoable() const override { return true; }
    bool hasSyntax() const override { return true; }
    static void* Creator();
    static MSyntax GetSyntax();
    static void ShowHelp();
    static const char* const s_help;

    class Internals;

private:
    std::unique_ptr<Internals> m_internals;
};
