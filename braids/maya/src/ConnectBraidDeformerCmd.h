#pragma once
// The commands that connect a deformer node to a braid curve and its guide curves (or a rod node),
// and disconnect deformer nodes again.
#include <maya/MDGModifier.h>
#include <maya/MDagPath.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MSyntax.h>

#include <vector>

#include "BraidConnectorCommand.h"

/// The MEL text that builds a topology-locked braid core node for the curve, its path quoted.
MString ReconstructForCurveMel(const MString& curvePath);

/// The deformer nodes, braid curves, guide curves and rod nodes gathered, and the modifier every
/// change goes through.
class DeformerConnector {
public:
    MStatus initialize(const MArgList& args, const MSyntax& syntax);
    /// Connects, then with `-rebind` binds the guides; a refused connection or a binding that fails
    /// takes back what the earlier steps made, so a failed command leaves the scene as it was.
    MStatus doConnect();
    MStatus doDisconnect();
    /// Stores the guides' reference pose, computed from the current pose, on the deformer node.
    MStatus bindGuides();
    void showHelp(const char* text) const;
    /// Connecting needs a deformer node and a braid curve, disconnecting the node alone.
    bool hasWork(bool connect) const { return !deformerNodes.empty() && (!connect || !curves.empty()); }

    MDGModifier modifier;
    std::vector<MDagPath> deformerNodes;
    std::vector<MDagPath> curves;
    std::vector<MDagPath> guideCurves;
    std::vector<MDagPath> rodNodes;
    bool rebind = false;

private:
    /// The curve's and the guides' connections, without the binding.
    MStatus connectAll();
};

/// `ymMavoConnectBraidDeformer`: connects one deformer node to one braid curve and its guides.
class ConnectBraidDeformerCmd : public BraidConnectorCommand<DeformerConnector, true> {
public:
    ConnectBraidDeformerCmd();
    static void* Creator();
    /// The shared syntax and `-rb`/`-rebind`.
    static MSyntax GetSyntax();
};

/// `ymMavoDisconnectBraidDeformer`: disconnects all braid curves from the given deformer nodes.
class DisconnectBraidDeformerCmd : public BraidConnectorCommand<DeformerConnector, false> {
public:
    DisconnectBraidDeformerCmd();
    static void* Creator();
};
