#pragma once
// `ymMavoMakeTwistCurvesFromBraid` makes a twist curve beside each braid curve (those of the selected
// braid core nodes, or the selected curves); `ymMavoConnectTwistCurvesToBraid` wires the selected
// twist curves to their braid curves so that the braids follow them.
#include <vector>

#include <maya/MDGModifier.h>
#include <maya/MDagModifier.h>
#include <maya/MDagPath.h>
#include <maya/MPxCommand.h>
#include <maya/MStatus.h>
#include <maya/MSyntax.h>

class MakeTwistCurvesCommand : public MPxCommand {
public:
    MStatus doIt(const MArgList& args) override;
    MStatus undoIt() override;
    MStatus redoIt() override;
    bool isUndoable() const override { return !m_coreNodes.empty() || !m_curves.empty(); }
    bool hasSyntax() const override { return true; }
    static void* Creator();
    static MSyntax GetSyntax();

private:
    MStatus parseArguments(const MArgList& args);

    MDagModifier m_modifier;
    std::vector<MDagPath> m_coreNodes;
    std::vector<MDagPath> m_curves;
    double m_offset = 1.0;
    bool m_done = false;
};

class ConnectTwistCurvesCommand : public MPxCommand {
public:
    MStatus doIt(const MArgList& args) override;
    MStatus undoIt() override;
    MStatus redoIt() override;
    bool isUndoable() const override { return !m_twistCurves.empty(); }
    bool hasSyntax() const override { return true; }
    static void* Creator();
    static MSyntax GetSyntax();

private:
    MStatus parseArguments(const MArgList& args);

    MDGModifier m_modifier;
    std::vector<MDagPath> m_twistCurves;
    bool m_done = false;
};
