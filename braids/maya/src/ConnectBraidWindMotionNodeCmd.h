#pragma once
// The commands that connect braid curves to a wind-motion node and disconnect them again.
#include <vector>

#include <maya/MDGModifier.h>
#include <maya/MDagPath.h>
#include <maya/MPxCommand.h>
#include <maya/MStatus.h>
#include <maya/MSyntax.h>

/// The wind-motion nodes and braid curves gathered, and the modifier every change goes through.
class WindMotionConnector {
public:
    MStatus initialize(const MArgList& args, const MSyntax& syntax);
    MStatus doConnect();
    MStatus doDisconnect();
    void showHelp(const char* text) const;

    MDGModifier modifier;
    std::vector<MDagPath> windNodes;
    std::vector<MDagPath> curves;
};

/// `ymMavoConnectBraidWindMotionNode`: connects one wind-motion node to braid curves.
class ConnectBraidWindMotionNodeCmd : public MPxCommand {
public:
    ~ConnectBraidWindMotionNodeCmd() override;
    MStatus doIt(const MArgList& args) override;
    MStatus undoIt() override;
    MStatus redoIt() override;
    bool isUndoable() const override;
    bool hasSyntax() const override { return true; }
    static void* Creator();
    static MSyntax GetSyntax();

private:
    WindMotionConnector m_connector;
    bool m_done = false;
};

/// `ymMavoDisconnectBraidWindMotionNode`: disconnects all braid curves from wind-motion nodes.
class DisconnectBraidWindMotionNodeCmd : public MPxCommand {
public:
    ~DisconnectBraidWindMotionNodeCmd() override;
    MStatus doIt(const MArgList& args) override;
    MStatus undoIt() override;
    MStatus redoIt() override;
    bool isUndoable() const override;
    bool hasSyntax() const override { return true; }
    static void* Creator();
    static MSyntax GetSyntax();

private:
    WindMotionConnector m_connector;
};

/// Whether the node is a braid curve: a NURBS curve whose integer `TrelixEnable` is not 0.
bool IsBraidCurve(const MObject& node);
