#pragma once
// The commands that connect debris nodes to braid curves and disconnect them again.
#include <maya/MDGModifier.h>
#include <maya/MDagPath.h>
#include <maya/MStatus.h>
#include <maya/MSyntax.h>

#include <vector>

#include "BraidConnectorCommand.h"

/// The debris nodes and braid curves gathered, and the modifier every change goes through.
class DebrisConnector {
public:
    MStatus initialize(const MArgList& args, const MSyntax& syntax);
    MStatus doConnect();
    MStatus doDisconnect();
    void showHelp(const char* text) const;
    /// Connecting needs a debris node and a braid curve, disconnecting the node alone.
    bool hasWork(bool connect) const { return !debrisNodes.empty() && (!connect || !curves.empty()); }

    MDGModifier modifier;
    std::vector<MDagPath> debrisNodes;
    std::vector<MDagPath> curves;
};

/// `ymMavoConnectBraidDebrisToCurve`: connects every given debris node to every given braid curve.
class ConnectBraidDebrisCmd : public BraidConnectorCommand<DebrisConnector, true> {
public:
    ConnectBraidDebrisCmd();
    static void* Creator();
};

/// `ymMavoDisconnectBraidDebrisFromCurve`: disconnects all braid curves from the given debris nodes.
class DisconnectBraidDebrisCmd : public BraidConnectorCommand<DebrisConnector, false> {
public:
    DisconnectBraidDebrisCmd();
    static void* Creator();
};
