#pragma once
// The braid toolset's registration with the main plug-in: node types, commands and their removal.
#include <maya/MApiNamespace.h>
#include <maya/MFnPlugin.h>
#include <maya/MPxCommand.h>
#include <maya/MStatus.h>

/// Registers the braid node types, then the braid commands, through `plugin`, in a fixed order. The
/// first refused registration is reported and returned; what was registered before it stays.
MStatus initializePlugin_braids(MObject pluginObject, MFnPlugin& plugin);
/// Deregisters what the last load registered (the commands, then the node types in reverse order);
/// items that were never registered are passed over. The first refused deregistration is reported
/// and returned.
MStatus uninitializePlugin_braids(MObject pluginObject, MFnPlugin& plugin);

/// `ymMavoTrelix`: lists the braid commands, whatever its arguments.
class TrelixHelpCmd : public MPxCommand {
public:
    ~TrelixHelpCmd() override;
    MStatus doIt(const MArgList& args) override;
    static void* Creator();
    static const char* const s_commandsHelp;
};
