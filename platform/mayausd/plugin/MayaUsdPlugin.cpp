// The stand-in maya-usd plug-in: loaded by name as "mayaUsdPlugin", it registers the export and
// import commands with the flags the jobs take: -file, -frameRange, -chaser (repeatable) and
// -chaserArgs (repeatable: chaser, argument, value); the export also -selection.
#include <maya/MArgDatabase.h>
#include <maya/MArgList.h>
#include <maya/MFnPlugin.h>
#include <maya/MGlobal.h>
#include <maya/MPxCommand.h>
#include <maya/MSelectionList.h>
#include <maya/MStringArray.h>
#include <maya/MSyntax.h>

#include <cmath>

#include "Detail.h"

namespace {

using namespace PXR_NS;

struct CommonFlags {
    std::string file;
    bool hasRange = false;
    double start = 0, end = 0;
    std::vector<std::string> chasers;
    MayaUsdInternal::JobArgsAccess::ChaserArgMap chaserArgs;
};

MSyntax commonSyntax() {
    MSyntax s;
    s.addFlag("-f", "-file", MSyntax::kString);
    s.addFlag("-fr", "-frameRange", MSyntax::kDouble, MSyntax::kDouble);
    s.addFlag("-chr", "-chaser", MSyntax::kString);
    s.makeFlagMultiUse("-chr");
    s.addFlag("-cha", "-chaserArgs", MSyntax::kString, MSyntax::kString, MSyntax::kString);
    s.makeFlagMultiUse("-cha");
    return s;
}

MStatus parse(const MSyntax& syntax, const MArgList& list, CommonFlags& out) {
    MStatus status;
    MArgDatabase db(syntax, list, &status);
    if (!status) return status;
    if (db.isFlagSet("-f")) {
        MString f;
        db.getFlagArgument("-f", 0, f);
        out.file = f.asChar();
    }
    if (db.isFlagSet("-fr")) {
        db.getFlagArgument("-fr", 0, out.start);
        db.getFlagArgument("-fr", 1, out.end);
        if (!std::isfinite(out.start) || !std::isfinite(out.end) || out.end < out.start) {
            MGlobal::displayError("Invalid frame range: the end comes before the start");
            return MStatus::kInvalidParameter;
        }
        out.hasRange = true;
    }
    for (unsigned int i = 0; i < db.numberOfFlagUses("-chr"); ++i) {
        MArgList args;
        db.getFlagArgumentList("-chr", i, args);
        out.chasers.push_back(args.asString(0).asChar());
    }
    for (unsigned int i = 0; i < db.numberOfFlagUses("-cha"); ++i) {
        MArgList args;
        db.getFlagArgumentList("-cha", i, args);
        out.chaserArgs[args.asString(0).asChar()][args.asString(1).asChar()] = args.asString(2).asChar();
    }
    return MStatus::kSuccess;
}

class ExportCommand : public MPxCommand {
public:
    static void* creator() { return new ExportCommand; }
    static MSyntax syntax() {
        MSyntax s = commonSyntax();
        s.addFlag("-sl", "-selection");
        return s;
    }
    MStatus doIt(const MArgList& list) override {
        CommonFlags flags;
        MStatus s = parse(syntax(), list, flags);
        if (!s) return s;
        // With -selection only the selected DAG objects, what lies under them and what lies above them
        // are exported.
        std::vector<MDagPath> selected;
        const MArgDatabase db(syntax(), list, &s);
        const bool selectionOnly = s && db.isFlagSet("-sl");
        if (selectionOnly) {
            MSelectionList active;
            MGlobal::getActiveSelectionList(active);
            for (unsigned int i = 0; i < active.length(); ++i) {
                MDagPath path;
                if (active.getDagPath(i, path)) selected.push_back(path);
            }
        }
        std::vector<double> times;
        if (flags.hasRange)
            for (double t = flags.start; t <= flags.end + 1e-9; t += 1.0) times.push_back(t);
        const UsdMayaJobExportArgs args =
            MayaUsdInternal::JobArgsAccess::exportArgs(flags.chasers, flags.chaserArgs, flags.file, times);
        return MayaUsdInternal::ExportJob::run(args, selectionOnly ? &selected : nullptr);
    }
};

class ImportCommand : public MPxCommand {
public:
    static void* creator() { return new ImportCommand; }
    static MSyntax syntax() { return commonSyntax(); }
    MStatus doIt(const MArgList& list) override {
        CommonFlags flags;
        MStatus s = parse(syntax(), list, flags);
        if (!s) return s;
        const GfInterval interval = flags.hasRange ? GfInterval(flags.start, flags.end) : GfInterval();
        const UsdMayaJobImportArgs args =
            MayaUsdInternal::JobArgsAccess::importArgs(flags.chasers, flags.chaserArgs, interval);
        std::vector<std::string> created;
        s = MayaUsdInternal::ImportJob::run(flags.file, args, &created);
        MStringArray result;
        for (const std::string& c : created) result.append(MString(c.c_str()));
        setResult(result);
        return s;
    }
};

}  // namespace

MStatus initializePlugin(MObject obj) {
    MFnPlugin plugin(obj, "Autodesk", "0.14.0", "Any");
    MStatus s = plugin.registerCommand("mayaUSDExport", ExportCommand::creator, ExportCommand::syntax);
    if (!s) return s;
    return plugin.registerCommand("mayaUSDImport", ImportCommand::creator, ImportCommand::syntax);
}

MStatus uninitializePlugin(MObject obj) {
    MFnPlugin plugin(obj);
    plugin.deregisterCommand("mayaUSDExport");
    return plugin.deregisterCommand("mayaUSDImport");
}
