#pragma once
// The commands that connect braid curves to a wind-motion node and disconnect them again.
#include <vector>

#include <maya/MDGModifier.h>
#include <maya/MDagPath.h>
#include <maya/MPlug.h>
#include <maya/MPxCommand.h>
#include <maya/MStatus.h>
#include <maya/MSyntax.h>

#include "BraidConnectorCommand.h"

/// The wind-motion nodes and braid curves gathered, and the modifier every change goes through.
class WindMotionConnector {
public:
    MStatus initialize(const MArgList& args, const MSyntax& syntax);
    MStatus doConnect();
    MStatus doDisconnect();
    void showHelp(const char* text) const;
    /// Connecting needs a wind-motion node and a braid curve, disconnecting the node alone.
    bool hasWork(bool connect) const { return !windNodes.empty() && (!connect || !curves.empty()); }

    MDGModifier modifier;
    /// The core node elements connecting made, which undoing the connections leaves: `cleanup`
    /// removes them after an undo and brings them back before a redo.
    std::vector<MPlug> addedElements;
    MDGModifier cleanup;
    bool cleanupQueued = false;
    bool cleanupDone = false;
    std::vector<MDagPath> windNodes;
    std::vector<MDagPath> curves;
};

/// `ymMavoConnectBraidWindMotionNode`: connects one wind-motion node to braid curves.
class ConnectBraidWindMotionNodeCmd : public BraidConnectorCommand<WindMotionConnector, true> {
public:
    ConnectBraidWindMotionNodeCmd();
    static void* Creator();
    MStatus undoIt() override;
    MStatus redoIt() override;
};

/// `ymMavoDisconnectBraidWindMotionNode`: disconnects all braid curves from wind-motion nodes.
class DisconnectBraidWindMotionNodeCmd : public BraidConnectorCommand<WindMotionConnector, false> {
public:
    DisconnectBraidWindMotionNodeCmd();
    static void* Creator();
};

/// Whether the node is a braid curve: a NURBS curve whose integer `TrelixEnable` is not 0.
bool IsBraidCurve(const MObject& node);
