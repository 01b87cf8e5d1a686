#pragma once
// The commands that connect braid curves to a braid core node and disconnect them again.
#include <vector>

#include <maya/MDGModifier.h>
#include <maya/MDagPath.h>
#include <maya/MPxCommand.h>
#include <maya/MStatus.h>
#include <maya/MSyntax.h>

#include "BraidConnectorCommand.h"

/// What both commands share: the objects gathered from the command line or the selection and the
/// modifier every change goes through, so that one undo reverts the whole command.
class CurveToBraidConnector {
public:
    /// Parses the arguments and sorts the objects: NURBS curves, and at most one braid core node.
    MStatus initialize(const MArgList& args, const MSyntax& syntax);
    MStatus doConnect();
    MStatus doDisconnect();
    void showHelp(const char* text) const;
    /// Both commands need a curve.
    bool hasWork(bool) const { return !curves.empty(); }

    MDGModifier modifier;
    MDagPath coreNode;
    std::vector<MDagPath> curves;
};

/// `ymMavoConnectCurveToBraid`: connects curves to one braid core node, upgrading their braid
/// attributes to the current version first.
class ConnectBraidCurveCmd : public BraidConnectorCommand<CurveToBraidConnector, true> {
public:
    ConnectBraidCurveCmd();
    static void* Creator();
};

/// `ymMavoDisconnectCurveFromBraid`: disconnects curves from every braid core node they feed.
class DisconnectBraidCurveCmd : public BraidConnectorCommand<CurveToBraidConnector, false> {
public:
    DisconnectBraidCurveCmd();
    static void* Creator();
};
