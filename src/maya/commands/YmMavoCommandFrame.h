#pragma once
// What every command of the plug-in that edits fur nodes does the same way: finding the fur nodes
// among its objects, showing its help, reporting failed host calls and writing its messages.
#include <maya/MArgDatabase.h>
#include <maya/MDagPathArray.h>
#include <maya/MObjectArray.h>
#include <maya/MPlug.h>
#include <maya/MSelectionList.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MSyntax.h>

#include <initializer_list>
#include <string>
#include <vector>

class YmMavoFurNode;

/// The fur nodes a command found among its objects, each once, in the order first named; the
/// arrays are parallel.
struct YmMavoFoundFurNodes {
    MDagPathArray paths;  ///< the fur node shapes' paths
    MObjectArray shapes;
    MObjectArray transforms;
    std::vector<YmMavoFurNode*> nodes;

    unsigned int length() const { return shapes.length(); }
    void clear();
};

/// Fills `found` with the fur nodes among `objects`: each item's path extended to its shape, kept
/// when the shape is a fur node and skipped silently otherwise. Naming a fur node twice (its
/// transform and its shape, say) finds it once, so no operation edits one groom twice over or
/// takes a node as both the destination and a source.
void yMavoFindFurNodes(const MSelectionList& objects, YmMavoFoundFurNodes& found);

/// The fur nodes that `mesh`'s worldMesh elements feed, each once, in the order of the elements.
std::vector<MObject> yMavoFurNodesFedBy(const MObject& mesh);

/// The element a new connection into `array` takes: one past the last logical index in use, so that no
/// element already connected is taken over, whatever gaps the array has; when the last index in use is
/// the highest there is, the first unused index from 0.
unsigned int yMavoNextFreeLogicalIndex(MPlug& array);

/// Shows a command's help text through Maya's info display.
void yMavoShowCommandHelp(const MString& text);

/// Prints a failed status of a host call with its source position (below src/maya); the caller
/// goes on.
void yMavoReportCommandStatus(const MStatus& status, const char* file, int line);
#define YMAVO_REPORT_STATUS(expr) yMavoReportCommandStatus((expr), __FILE__, __LINE__)

/// Adds one flag to a command's syntax, reporting a failed registration; the syntax goes on.
void yMavoAddCommandFlag(MSyntax& syntax, const char* shortName, const char* longName, int line,
                         MSyntax::MArgType a1 = MSyntax::kNoArg, MSyntax::MArgType a2 = MSyntax::kNoArg);

/// A command's syntax with -help/-h, before its own flags are added.
MSyntax yMavoCommandSyntaxWithHelp();
/// Ends a command's syntax: the objects are a selection list of any length, the active selection
/// standing in when none are given.
void yMavoFinishCommandSyntax(MSyntax& syntax);

/// Whether a number typed for a flag is one it can take: finite and at least `least`; otherwise an
/// error names the command, the flag and the value.
bool yMavoFlagNumberFits(const MString& command, const char* flag, double value, double least);

/// Whether every real number given to the listed flags (each by its short name, up to its first three
/// arguments) is a number: none of them has a meaning for NaN, and the first NaN is refused with an
/// error naming the command and the flag. (An infinity stays for the commands to weigh: some take it as
/// beyond every count.)
bool yMavoRealFlagsAreNumbers(const MString& command, const MArgDatabase& db,
                              std::initializer_list<const char*> flags);

/// "<command> -- <text>" at error, warning or information level on the message stream.
void yMavoCommandError(const MString& command, const std::string& text);
void yMavoCommandWarning(const MString& command, const std::string& text);
void yMavoCommandInfo(const MString& command, const std::string& text);
