// The braid fiber export command: checks, then the Alembic writer of the core node.
#include "ExportFibersCmd.h"

#include <maya/MArgDatabase.h>
#include <maya/MArgList.h>
#include <maya/MDagPath.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>
#include <maya/MPlug.h>
#include <maya/MSelectionList.h>

#include <cstring>
#include <string>
#include <vector>

#include "../inc/DynamicAttrUtils.h"
#include "BraidConnectorCommand.h"
#include "MayaBraidCoreNode.h"
#include "core/BraidSet.h"

namespace {

const char* const kHelp =
    "ymMavoBraidFibersExport\n\n"
    "    Exports the fibers of the selected braid node in a Bake, Alembic or YCF file.\n\n"
    "Options:\n\n"
    "    -help/-h\n"
    "    Shows this help.\n\n"
    "    -file/-f <file_path>\n"
    "    Defines the path of the exported file (must be provided).\n"
    "    The extension of the file defines its type:\n"
    "        .abc  for Alembic files\n\n"
    "    -objectPath/-op\n"
    "    Defines the path of the node containing the fibers in the exported Bake file.\n"
    "    If not specified, the node is created at the root of the Bake scene.\n\n"
    "    -skipUnrooted/-su\n"
    "    Do not export fibers not connected to the scalp.\n\n"
    "    -usePackedCurves/-upc\n"
    "    Use the packed curve representation when exporting bake/alembic files.\n\n"
    "    -asBasisCurves/-abc\n"
    "    Use basis curves instead of nurbs curves when exporting bake files.\n\n"
    "    -flattenScene/-fs\n"
    "    When exporting bake/alembic files, do not create separate nodes for each braid.\n"
    "    Instead, put all the fibers under a single parent node.\n\n"
    "    -forUnrealEngine/-ue\n"
    "    When exporting alembic files, produce the groom attributes required by Unreal Engine 4.\n\n";

struct ExportFlag {
    const char* shortName;
    const char* longName;
    unsigned value;
};
// One table serves both the syntax and the parsing, so a new row is enough to have a switch
// accepted and passed on. Each value must be a separate bit, because `doIt` adds them up.
const ExportFlag kExportFlags[] = {
    {"-su", "-skipUnrooted", 1}, {"-upc", "-usePackedCurves", 2}, {"-fs", "-flattenScene", 4},
    {"-abc", "-asBasisCurves", 8}, {"-ue", "-forUnrealEngine", 16},
};

}  // namespace

BraidFibersExportCmd::~BraidFibersExportCmd() = default;

// Maya owns the returned command object and deletes it.
void* BraidFibersExportCmd::Creator() {
    return new BraidFibersExportCmd;
}

// The syntax cannot express that `-file` is required, and it accepts an empty object list. `doIt`
// checks for both and reports its own errors.
MSyntax BraidFibersExportCmd::GetSyntax() {
    MSyntax syntax;
    syntax.addFlag("-h", "-help");
    syntax.addFlag("-f", "-file", MSyntax::kString);
    syntax.addFlag("-op", "-objectPath", MSyntax::kString);
    for (const ExportFlag& flag : kExportFlags) syntax.addFlag(flag.shortName, flag.longName);
    syntax.setObjectType(MSyntax::kSelectionList, 0);
    syntax.enableQuery(false);
    syntax.enableEdit(false);
    return syntax;
}

void BraidFibersExportCmd::showHelp() {
    MGlobal::displayInfo(kHelp);
}

// Looks only at the text from the last dot, so `fibers.v2.abc` is an Alembic file. Just the listed
// spellings match: `.aBc` is unknown, and so is a name without an extension inside a folder that
// has a dot, since the slash then becomes part of the compared text.
BraidFibersExportCmd::FileType BraidFibersExportCmd::fileType(const char* path) {
    const char* dot = std::strrchr(path, '.');
    if (!dot) return kUnknown;
    for (const char* ext : {".abc", ".Abc", ".ABC"})
        if (!std::strcmp(dot, ext)) return kAlembic;
    for (const char* ext : {".bake", ".Bake", ".BAKE"})
        if (!std::strcmp(dot, ext)) return kBake;
    for (const char* ext : {".ycf", ".Ycf", ".YCF"})
        if (!std::strcmp(dot, ext)) return kYcf;
    return kUnknown;
}

// Arguments are checked first, then the braid node is found and brought up to date, and only then
// is the file written. Everything refused before the writer call leaves the disk untouched.
MStatus BraidFibersExportCmd::doIt(const MArgList& args) {
    MStatus status;
    const BraidCommandArgs parsed(syntax(), args);
    if (!parsed.status) return parsed.status;
    // Refers into `parsed`, which therefore has to stay alive for as long as the flags are read.
    const MArgDatabase& db = parsed.db;
    // Help is answered before the required options are checked, so `-help` works without `-file`.
    if (parsed.help) {
        showHelp();
        return MS::kSuccess;
    }
    if (!db.isFlagSet("-f")) {
        MGlobal::displayError("Option '-file' must be provided.");
        showHelp();
        return MS::kFailure;
    }
    MString path;
    if (!(status = db.getFlagArgument("-f", 0, path))) {
        MGlobal::displayError("Option '-file' require a string value.");
        return status;
    }
    // The type is settled before any work: a file this command cannot write is refused at once.
    const FileType type = fileType(path.asChar());
    if (type == kUnknown) {
        MGlobal::displayError("Unknown file extension '" + path + "'.");
        return MS::kFailure;
    }
    // Recognised but unsupported types get their own message, so the user learns that the
    // extension was understood and which one to use instead.
    if (type != kAlembic) {
        MGlobal::displayError("Cannot export '" + path +
                              "': bake and ycf files are not written by this build; use an Alembic file (.abc).");
        return MS::kFailure;
    }
    if (db.isFlagSet("-op")) {
        MString objectPath;
        if (!(status = db.getFlagArgument("-op", 0, objectPath))) {
            MGlobal::displayError("Option '-objectPath' require a string value.");
            return status;
        }
    }
    // With `-skipUnrooted` and `-flattenScene` the sum is 1 + 4 = 5. Each row is tested once, so
    // no bit is added twice.
    unsigned flags = 0;
    for (const ExportFlag& flag : kExportFlags)
        if (db.isFlagSet(flag.shortName)) flags += flag.value;

    const MayaBraidCoreNode* core = nullptr;
    // A node given twice (by its transform and by its shape) counts twice.
    for (const MDagPath& dagPath : BraidCommandShapePaths(db, false)) {
        // Shapes of other types are skipped without an error, so a mixed selection works as long
        // as it holds exactly one braid node. The type check is also what makes the cast of the
        // user node below valid.
        MFnDependencyNode fn(dagPath.node(), &status);
        if (!status || fn.typeId() != MayaBraidCoreNode::id) continue;
        if (core) {
            MGlobal::displayError("Must run on a single braid node.");
            return MS::kFailure;
        }
        core = static_cast<const MayaBraidCoreNode*>(fn.userNode());
        // Reading the flag brings the node's braids up to date.
        fn.findPlug("outUpToDate", true).asBool();
    }
    if (!core) {
        MGlobal::displayError("A braid node must be provided.");
        return MS::kFailure;
    }
    // `refusals` collects the braids that had to be left out, while `error` explains a write that
    // failed altogether. The first still leaves a file behind; the second ends the command at
    // once.
    std::vector<std::string> refusals;
    std::string error;
    if (!core->exportFibersAsAlembicFile(path.asChar(), flags, refusals, error)) {
        MGlobal::displayError("Could not write the braid fibers to '" + path +
                              "': " + MString(error.c_str()) + ".");
        return MS::kFailure;
    }
    // A braid without strands (refused by a bound, or a curve that gives none) has no fibers for
    // the writer to weigh; the node says why.
    for (std::size_t b = 0; b < core->getAllBraids().getNumBraids(); ++b)
        for (const std::string& reason : core->leftOutOfExport(unsigned(b), false))
            refusals.push_back(reason);
    // The archive holds the other braids' fibers; the braids written without theirs are said, and
    // the command fails, since the file is not the export that was asked for.
    if (!refusals.empty()) {
        // Each reason becomes a warning and the closing error carries the total: two reasons give
        // two warnings and "2 braids". A script that sees the command fail here may still find the
        // archive on disk.
        const MString node = MFnDependencyNode(core->thisMObject()).name();
        for (const std::string& refusal : refusals)
            MGlobal::displayWarning("ymMavoBraidFibersExport: " + node + ": " + MString(refusal.c_str()));
        MGlobal::displayError("ymMavoBraidFibersExport: '" + path + "' was written without the fibers of " +
                              MString(std::to_string(refusals.size()).c_str()) +
                              (refusals.size() == 1 ? " braid" : " braids") + " of " + node + ".");
        return MS::kFailure;
    }
    return MS::kSuccess;
}
