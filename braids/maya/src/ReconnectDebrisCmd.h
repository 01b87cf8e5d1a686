#pragma once
// Finding the braid debris nodes of a scene, and reconnecting them to the braid curves their
// curves-path patterns name.
#include <maya/MPxCommand.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MSyntax.h>

#include <memory>
#include <string>
#include <vector>

/// The MEL text that connects the debris node to the curves, each name quoted.
MString ConnectDebrisToCurvesMel(const MString& debrisNode, const std::vector<std::string>& curves);

/// `ymMavoFindBraidDebrisNodes`: the debris nodes below the given objects, or in the whole scene.
class FindDebrisNodesCmd : public MPxCommand {
public:
    ~FindDebrisNodesCmd() override;
    MStatus doIt(const MArgList& args) override;
    bool isUndoable() const override { return false; }
    bool hasSyntax() const override { return true; }
    static void* Creator();
    static MSyntax GetSyntax();
    static void showHelp();
};

/// `ymMavoReconnectBraidDebrisNodes`: each debris node found loses its curve connections and is
/// connected to the braid curves its `inDebrisCurvesPath` patterns match, in one modifier.
class ReconnectDebrisNodesCmd : public MPxCommand {
public:
    ReconnectDebrisNodesCmd();
    ~ReconnectDebrisNodesCmd() override;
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
