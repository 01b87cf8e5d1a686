#pragma once
// `ymMavoBraidRebuildPrepare` and `ymMavoBraidRebuildRestore`: bracket a rebuild of braid curves so
// that their radius and normal samples stay where they were along the curve, with the same twist.
#include <memory>
#include <vector>

#include <maya/MPxCommand.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MSyntax.h>

/// The MEL text that replaces the curve `shapePath` by the control points (x, y, z each) and knots
/// given: every number with all its digits, the path quoted so that it stays one argument.
MString StraightCurveCommand(unsigned degree, const std::vector<double>& points, const std::vector<double>& knots,
                             const MString& shapePath);

/// What both commands share: the curves, the flags, the modifier every change goes through, and
/// redo as a replay of it.
class BraidCurveReparamCmd : public MPxCommand {
public:
    ~BraidCurveReparamCmd() override;
    MStatus undoIt() override;
    MStatus redoIt() override;
    bool isUndoable() const override { return true; }
    bool hasSyntax() const override { return true; }

    class Internals;

protected:
    BraidCurveReparamCmd();
    /// Parses the arguments, then works on every curve, or shows `help` when there is none.
    MStatus parse(const MArgList& args, const char* help);
    /// One curve's work through the command's modifier.
    virtual MStatus work(const MDagPath& curve) = 0;

    std::unique_ptr<Internals> m_internals;
};

class BraidCurveReparamPrepareCmd : public BraidCurveReparamCmd {
public:
    MStatus doIt(const MArgList& args) override;
    static void* Creator();
    static MSyntax GetSyntax();
    static void ShowHelp();
    static const char* const s_help;

private:
    MStatus work(const MDagPath& curve) override;
};

class BraidCurveReparamRestoreCmd : public BraidCurveReparamCmd {
public:
    MStatus doIt(const MArgList& args) override;
    static void* Creator();
    static MSyntax GetSyntax();
    static void ShowHelp();
    static const char* const s_help;

private:
    MStatus work(const MDagPath& curve) override;
    MStatus straighten(const MDagPath& curve);
};
