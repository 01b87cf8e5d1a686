#include "YmMavoExportCmd.h"

#include <maya/MArgDatabase.h>
#include <maya/MDagPath.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MGlobal.h>
#include <maya/MItDag.h>
#include <maya/MPlug.h>
#include <maya/MPointArray.h>
#include <maya/MSelectionList.h>

#include <exception>
#include <sstream>
#include <string>
#include <vector>

#include "MavoAlembicIO.h"
#include "YMavoClumpAlembicCurves.h"
#include "YMavoFur.h"
#include "YmMavoCommandFrame.h"
#include "YmMavoFurNode.h"

namespace {

const char* const kHelpText =
    "ymMavoExport\n\n    Export strands data to an alembic (.abc) file.\n\n    Use with selected fur nodes.\n\n"
    "Options:\n\n    -help/-h\n    Show this help.\n\n    -file/-f <fileName>\n    Set the output file.\n\n"
    "    -widthPerVertex/-wpv\n    Export widths at the vertex level.\n    If not set, the widths are exported at the "
    "strand level instead.\n\n    -packCurves/-pc\n    Pack all strands in a single curve node.\n\n"
    "    -exportRatio/-er <ratio>\n    Set the ratio of strands to be exported from each of the selected fur nodes.\n"
    "    A value of 0.1 means only 10% of the strands will be exported.\n    \n    Individual ratios can be set per "
    "fur node by creating an \"exportPercentage\"\n    attribute on the fur nodes. If the \"exportPercentage\" "
    "attribute is set on a\n    fur node, the fraction of strands to be exported is computed as:\n"
    "        exportRatio * exportPercentage / 100\n\n    -exportClumpCurves/-ecc\n    Export only one curve per "
    "clump.\n    This requires a ClumpID attribute to be defined on the fur nodes.\n    The ClumpID attribute can be "
    "computed using the 'ymMavoClump' command.\n\n    -clumpAttribute/-ca <attribute>\n    To be used with the "
    "-exportClumpCurves/-ecc option.\n    Set the name of the attribute defining the clump ID of each strand.\n\n"
    "    -forUnrealEngine/-ue\n    Export the groom attributes required for the Unreal Engine 4.\n\n"
    "    -tagGuideCurves/-tgc <ratio>\n    To be used with the -forUnrealEngine/-ue option.\n    Export an additional "
    "'groom_guide' attribute that indicates which curves should\n    drive the animation of the groom.\n    Guide "
    "curves are picked from the strands based on the clump ID attribute - each\n    clump can have a single guide "
    "at most.\n    The final number of guides is given by numClumps * ratio.\n    \n    Individual ratios can be set "
    "per fur node by creating an \"guidesPercentage\"\n    attribute on the fur nodes. If the \"guidesPercentage\" "
    "attribute is set on a\n    fur node, the fraction of guides to be exported is computed as:\n"
    "        ratio * guidesPercentage / 100\n\n    -includeExternalGuides/-ieg\n    To be used with the "
    "-forUnrealEngine/-ue option.\n    The selected nurbs curves will be exported as guides along the strands.\n"
    "    This allows one to export a specific set of guides curves if required. \n    This option is incompatible "
    "with the -tagGuideCurves/-tgc option.\n\n    -overrideGroupId/-og <groupId>\n    To be used with the "
    "-forUnrealEngine/-ue option.\n    Override the value of the \"groom_group_id\" attribute required by Unreal "
    "Engine 4.\n    By default, the groom_group_id is generated in the range [ 0; numFurNodes-1 ]\n    ( 1 value "
    "per fur node ).\n\nExamples -\n\n    // Export Converts 50 of the strands on the ymMavoFurNode1 to curves.\n"
    "    ymMavoExport -file \"/var/tmp/test.abc\" -packCurves ymMavoFurNode1;\n";

const MTypeId kNurbsCurveId(0x4E4352, 0x56);

// The share p of a percentage attribute: value / 100 for a value in (0, 100], else 1.
double percentageOf(const MDagPath& node, const char* attribute) {
    MFnDependencyNode fn(node.node());
    if (!fn.hasAttribute(attribute)) return 1.0;
    const MPlug plug = fn.findPlug(attribute, true);
    const float f = plug.asFloat();
    if (f > 0.0f && f <= 100.0f) return double(f) / 100.0;
    const double d = plug.asDouble();
    return d > 0.0 && d <= 100.0 ? d / 100.0 : 1.0;
}

}  // namespace

YmMavoExportCmd::YmMavoExportCmd() : m_internals(std::make_unique<Internals>()) {}

YmMavoExportCmd::~YmMavoExportCmd() {}

void* YmMavoExportCmd::Creator() { return new YmMavoExportCmd; }

MSyntax YmMavoExportCmd::GetSyntax() {
    MSyntax s = yMavoCommandSyntaxWithHelp();
    yMavoAddCommandFlag(s, "-f", "-file", __LINE__, MSyntax::kString);
    yMavoAddCommandFlag(s, "-wpv", "-widthPerVertex", __LINE__);
    yMavoAddCommandFlag(s, "-pc", "-packCurves", __LINE__);
    yMavoAddCommandFlag(s, "-ecc", "-exportClumpCurves", __LINE__);
    yMavoAddCommandFlag(s, "-ca", "-clumpAttribute", __LINE__, MSyntax::kString);
    yMavoAddCommandFlag(s, "-ue", "-forUnrealEngine", __LINE__);
    yMavoAddCommandFlag(s, "-er", "-exportRatio", __LINE__, MSyntax::kDouble);
    yMavoAddCommandFlag(s, "-tgc", "-tagGuideCurves", __LINE__, MSyntax::kDouble);
    yMavoAddCommandFlag(s, "-ieg", "-includeExternalGuides", __LINE__);
    yMavoAddCommandFlag(s, "-og", "-overrideGroupId", __LINE__, MSyntax::kLong);
    s.useSelectionAsDefault(false);
    YMAVO_REPORT_STATUS(s.setObjectType(MSyntax::kSelectionList, 0));
    s.enableQuery(false);
    s.enableEdit(false);
    return s;
}

MStatus YmMavoExportCmd::Internals::initialize(const MArgList& args, const MSyntax& syntax) {
    options = MavoAlembicIO::kEnabledStrandsOnly;
    MStatus status;
    MArgDatabase db(syntax, args, &status);
    if (!status) return status;
    if (!yMavoRealFlagsAreNumbers(MString("ymMavoExport"), db, {"-er", "-tgc"})) return MS::kFailure;
    if (db.isFlagSet("-help")) return MS::kSuccess;
    if (db.isFlagSet("-file")) YMAVO_REPORT_STATUS(db.getFlagArgument("-file", 0, fileName));
    if (db.isFlagSet("-clumpAttribute")) YMAVO_REPORT_STATUS(db.getFlagArgument("-clumpAttribute", 0, clumpAttribute));
    if (db.isFlagSet("-widthPerVertex")) options |= MavoAlembicIO::kWidthPerVertex;
    if (db.isFlagSet("-packCurves")) options |= MavoAlembicIO::kPackCurves;
    if (db.isFlagSet("-exportClumpCurves")) options |= MavoAlembicIO::kExportClumpCurves;
    if (db.isFlagSet("-forUnrealEngine")) options |= MavoAlembicIO::kForUnrealEngine;
    if (db.isFlagSet("-exportRatio")) {
        YMAVO_REPORT_STATUS(db.getFlagArgument("-exportRatio", 0, exportRatio));
        // A share of no strands or fewer would export nothing of any node.
        if (!(exportRatio > 0.0)) {
            std::ostringstream text;
            text << "-exportRatio " << exportRatio << ": the ratio must be above 0.";
            yMavoCommandError(MString("ymMavoExport"), text.str());
            return MS::kFailure;
        }
    }
    if (db.isFlagSet("-tagGuideCurves")) {
        options |= MavoAlembicIO::kTagGuideCurves;
        YMAVO_REPORT_STATUS(db.getFlagArgument("-tagGuideCurves", 0, guideRatio));
    }
    if (db.isFlagSet("-overrideGroupId")) {
        options |= MavoAlembicIO::kOverrideGroupId;
        int id = 0;
        YMAVO_REPORT_STATUS(db.getFlagArgument("-overrideGroupId", 0, id));
        groupId = static_cast<std::uint32_t>(id);
    }
    MSelectionList selection;
    YMAVO_REPORT_STATUS(db.getObjects(selection));
    if (selection.length() == 0) YMAVO_REPORT_STATUS(MGlobal::getActiveSelectionList(selection));
    FetchNodesFromSelection(furNodes, selection, MFn::kLocator, YmMavoFurNode::id);
    if (db.isFlagSet("-includeExternalGuides"))
        FetchNodesFromSelection(externalGuides, selection, MFn::kNurbsCurve, kNurbsCurveId);
    return MS::kSuccess;
}

void YmMavoExportCmd::FetchNodesFromSelection(MDagPathArray& paths, const MSelectionList& selection, MFn::Type type,
                                              const MTypeId& id) {
    MSelectionList found;
    const unsigned int n = selection.length() > 0 ? selection.length() : 1;
    for (unsigned int i = 0; i < n; ++i) {
        MItDag it(MItDag::kDepthFirst, type);
        if (i < selection.length()) {
            MDagPath root;
            if (!selection.getDagPath(i, root)) continue;
            it.reset(root, MItDag::kDepthFirst, type);
        }
        for (; !it.isDone(); it.next()) {
            MDagPath path;
            if (!it.getPath(path)) continue;
            MFnDagNode fn(path);
            if (fn.isIntermediateObject() || fn.typeId() != id) continue;
            found.add(path, MObject::kNullObj, false);
        }
    }
    paths.setLength(found.length());
    for (unsigned int i = 0; i < found.length(); ++i) found.getDagPath(i, paths[i]);
}

MStatus YmMavoExportCmd::doIt(const MArgList& args) {
    Internals& in = *m_internals;
    const MStatus parsed = in.initialize(args, syntax());
    if (!parsed || in.furNodes.length() == 0) {
        yMavoShowCommandHelp(kHelpText);
        return parsed;
    }
    // Refused before anything is written: the writer would otherwise be handed no file at all.
    if (in.fileName.length() == 0) {
        MGlobal::displayError("ymMavoExport: no output file given (-file).");
        return MS::kFailure;
    }
    const unsigned int count = in.furNodes.length();
    std::vector<const YMavoFur*> furs(count, nullptr);
    std::vector<std::string> names(count);
    std::vector<const char*> namePointers(count);
    std::vector<float> exportFractions(count), guideFractions(count);
    std::vector<std::uint64_t> exported(count, 0);
    for (unsigned int i = 0; i < count; ++i) {
        bool updated = false;
        YMAVO_REPORT_STATUS(MPlug(in.furNodes[i].node(), YmMavoFurNode::ca_update).getValue(updated));
        YmMavoFurNode* node = YmMavoFurNode::furNode(in.furNodes[i].node());
        furs[i] = node ? node->fur(false) : nullptr;
        MDagPath transform(in.furNodes[i]);
        transform.pop();
        names[i] = transform.partialPathName().asChar();
        namePointers[i] = names[i].c_str();
        exportFractions[i] = float(in.exportRatio * percentageOf(in.furNodes[i], "exportPercentage"));
        guideFractions[i] = float(in.guideRatio * percentageOf(in.furNodes[i], "guidesPercentage"));
    }
    // A fur node without a groom would be written as nothing: the export is refused before any file
    // is written, each node said with why (the one rule of every export's left-out items).
    unsigned int leftOut = 0;
    for (unsigned int i = 0; i < count; ++i) {
        if (furs[i] && furs[i]->numStrands() != 0) continue;
        MGlobal::displayWarning(
            MString("ymMavoExport: ") + namePointers[i] +
            ": the fur node holds no strands (its compute failed, or it has no growth mesh); it "
            "would be left out of the export");
        ++leftOut;
    }
    std::uint32_t options = in.options;
    if (options & MavoAlembicIO::kOverrideGroupId) options |= in.groupId << 16;

    std::vector<std::uint32_t> offsets(1, 0);
    std::vector<Yvec3<float>> points;
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) points.reserve(offsets.back());
        for (unsigned int g = 0; g < in.externalGuides.length(); ++g) {
            MStatus status;
            MFnNurbsCurve curve(in.externalGuides[g], &status);
            if (!status || curve.numCVs() < 2) {
                if (pass == 0) {
                    MGlobal::displayWarning("ymMavoExport: " + in.externalGuides[g].partialPathName() +
                                            ": a guide curve needs 2 CVs at least, it has " +
                                            MString(std::to_string(status ? curve.numCVs() : 0).c_str()) +
                                            "; it would be left out of the export");
                    ++leftOut;
                }
                continue;
            }
            if (pass == 0) {
                offsets.push_back(offsets.back() + std::uint32_t(curve.numCVs()));
                continue;
            }
            MPointArray cvs;
            YMAVO_REPORT_STATUS(curve.getCVs(cvs, MSpace::kWorld));
            for (unsigned int k = 0; k < cvs.length(); ++k)
                points.emplace_back(float(cvs[k].x), float(cvs[k].y), float(cvs[k].z));
        }
    }
    if (leftOut != 0) {
        MGlobal::displayError(MString("ymMavoExport: ") + MString(std::to_string(leftOut).c_str()) +
                              (leftOut == 1 ? " item" : " items") +
                              " would be left out of the export; nothing is "
                              "written.");
        return MS::kFailure;
    }
    MavoAlembicIO::ExtraGuides guides;
    guides.points = points.data();
    guides.offsets = offsets.data();
    guides.count = offsets.size() - 1;

    const YMavoClump::AlembicClumpStrands clumps;
    bool written = false;
    // The writer's exceptions stop here: the host sees a failed command, never an exception.
    try {
        written = MavoAlembicIO::ExportFurNodes(furs.data(), count, namePointers.data(), exportFractions.data(),
                                                guideFractions.data(), in.fileName.asChar(), options,
                                                in.clumpAttribute.asChar(), guides.count > 0 ? &guides : nullptr,
                                                exported.data(), &clumps);
    } catch (const std::exception& e) {
        MGlobal::displayError(MString("ymMavoExport: ") + e.what());
        return MS::kFailure;
    } catch (...) {
        MGlobal::displayError("ymMavoExport: the Alembic writer failed.");
        return MS::kFailure;
    }
    std::uint64_t sum = 0;
    for (const std::uint64_t n : exported) sum += n;
    for (unsigned int i = 0; i < count; ++i) {
        if (exported[i] > 0) {
            MString line("ymMavoExport: ");
            line += double(exported[i]);
            line += " / ";
            line += double(sum);
            line += MString(" strands exported from ") + namePointers[i];
            MGlobal::displayInfo(line);
        } else if (written) {
            // Its share of the strands kept none of them: the file is not the export asked for.
            MString line("ymMavoExport: ");
            line += MString(namePointers[i]) + ": its export share (";
            line += double(exportFractions[i]);
            line += ") keeps none of its ";
            line += double(furs[i]->numStrands());
            line += " strands; it is left out of the export";
            MGlobal::displayWarning(line);
            ++leftOut;
        }
    }
    if (written && leftOut != 0) {
        MGlobal::displayError(MString("ymMavoExport: '") + in.fileName + "' was written without " +
                              MString(std::to_string(leftOut).c_str()) +
                              (leftOut == 1 ? " fur node." : " fur nodes."));
        return MS::kFailure;
    }
    // The writer has reported why; scripts see that nothing was written.
    return written ? MStatus(MS::kSuccess) : MStatus(MS::kFailure);
}
