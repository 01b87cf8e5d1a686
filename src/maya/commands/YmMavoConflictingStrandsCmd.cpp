#include "YmMavoConflictingStrandsCmd.h"

#include <maya/MArgDatabase.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MPlug.h>

#include <cmath>
#include <cstdio>
#include <set>

#include "YMavoConflictingStrands.h"
#include "YMavoFur.h"
#include "YMavoStrand.h"
#include "YmMavoCommandFrame.h"
#include "YmMavoFurNode.h"

const MString YmMavoConflictingStrandsCmd::cmdString("ymMavoConflictingStrands");

namespace {

const char* const kHelpText =
    "ymMavoConflictingStrands\n\n    Detects and/or zaps conflicting strands inside a fur node.\n    Strands are in "
    "conflict when they are intersecting or too close to each other.\n\n    Use with selected Fur node(s).\n\n"
    "Flags -\n\n    -help/-h\n    Shows this help.\n\n    -find/-f\n    Finds all the strands in conflict with another "
    "strand.\n\n    -zap\n    Fixes all conflicts by zapping appropriate strands.\n\n"
    "    -maxGroomRatio/-mgr <ratio>\n    Sets the maximal portion of the groom to be selected/zapped (0.1 = 10% of "
    "the groom).\n\n    -minHairOverlap/-mho <overlap_ratio>\n    Sets the minimal overlap length ratio for a hair "
    "to be selected/zapped (0.1 = 10% of the hair length).\n    Defaults to 0: any overlap counts.\n\n"
    "    -hairWidthScale/-hws <scale>\n    Sets the scaling to be applied to each hair before detecting "
    "conflicts.\n\n";

// A ratio held to [0, 1]; a value not greater than 0, NaN included, is 0.
double clampRatio(double v) { return v > 0.0 ? (v < 1.0 ? v : 1.0) : 0.0; }

}  // namespace

YmMavoConflictingStrandsCmd::YmMavoConflictingStrandsCmd() { setCommandString(cmdString); }

YmMavoConflictingStrandsCmd::~YmMavoConflictingStrandsCmd() {}

void* YmMavoConflictingStrandsCmd::creator() { return new YmMavoConflictingStrandsCmd; }

MSyntax YmMavoConflictingStrandsCmd::syntaxCreator() {
    MSyntax s = yMavoCommandSyntaxWithHelp();
    yMavoAddCommandFlag(s, "-f", "-find", __LINE__);
    yMavoAddCommandFlag(s, "-zap", "-zapAll", __LINE__);
    yMavoAddCommandFlag(s, "-mgr", "-maxGroomRatio", __LINE__, MSyntax::kDouble);
    yMavoAddCommandFlag(s, "-mho", "-minHairOverlap", __LINE__, MSyntax::kDouble);
    yMavoAddCommandFlag(s, "-hws", "-hairWidthScale", __LINE__, MSyntax::kDouble);
    yMavoFinishCommandSyntax(s);
    return s;
}

void YmMavoConflictingStrandsCmd::printHelp() const { yMavoShowCommandHelp(kHelpText); }

MStatus YmMavoConflictingStrandsCmd::parseArguments(const MArgList& args) {
    MStatus status;
    MArgDatabase db(syntax(), args, &status);
    if (!status) return status;
    if (!yMavoRealFlagsAreNumbers(cmdString, db, {"-mgr", "-mho", "-hws"})) return MS::kFailure;
    m_operation = kHelp;
    m_hairWidthScale = 1.0;
    m_maxGroomRatio = 1.0;
    m_minHairOverlap = kDefaultMinHairOverlap;
    if (db.isFlagSet("-help")) return MS::kSuccess;
    if (db.isFlagSet("-zapAll"))
        m_operation = kZap;
    else if (db.isFlagSet("-find"))
        m_operation = kFind;
    double v = 0.0;
    if (db.isFlagSet("-maxGroomRatio") && db.getFlagArgument("-maxGroomRatio", 0, v)) m_maxGroomRatio = clampRatio(v);
    if (db.isFlagSet("-minHairOverlap") && db.getFlagArgument("-minHairOverlap", 0, v))
        m_minHairOverlap = clampRatio(v);
    if (db.isFlagSet("-hairWidthScale") && db.getFlagArgument("-hairWidthScale", 0, v))
        m_hairWidthScale = std::fabs(v);
    return db.getObjects(m_selection);
}

MStatus YmMavoConflictingStrandsCmd::doIt(const MArgList& args) {
    if (!parseArguments(args)) {
        printHelp();
        return MS::kFailure;
    }
    if (m_operation == kHelp) {
        printHelp();
        return MS::kSuccess;
    }
    YmMavoFoundFurNodes found;
    yMavoFindFurNodes(m_selection, found);
    m_furNodes = found.shapes;
    m_nodes = found.nodes;
    if (!findConflictingStrands()) return MS::kFailure;
    if (m_operation == kFind) {
        setResult(m_zapLists.front());
        return MS::kSuccess;
    }
    return redoIt();
}

MStatus YmMavoConflictingStrandsCmd::findConflictingStrands() {
    if (m_nodes.empty()) {
        yMavoCommandError(cmdString, "You must select at least one fur node.");
        return MS::kFailure;
    }
    if (m_operation == kFind && m_nodes.size() > 1) {
        yMavoCommandError(cmdString, "At most 1 fur node should be selected in query mode.");
        return MS::kFailure;
    }
    YMavoConflictSettings settings;
    settings.hairWidthScale = m_hairWidthScale;
    settings.maxGroomRatio = m_maxGroomRatio;
    settings.minHairOverlap = m_minHairOverlap;
    m_zapLists.assign(m_nodes.size(), MIntArray());
    for (std::size_t k = 0; k < m_nodes.size(); ++k) {
        const YMavoFur* fur = m_nodes[k] ? m_nodes[k]->fur(false) : nullptr;
        if (!fur) continue;
        for (const unsigned long i : yMavoFindConflictingStrands(*fur, settings, stdout))
            m_zapLists[k].append(int(i));
    }
    std::fflush(stdout);
    m_searched = true;
    return MS::kSuccess;
}

MStatus YmMavoConflictingStrandsCmd::redoIt() {
    return m_operation == kZap ? doZapConflictingStrands() : MStatus(MS::kSuccess);
}

MStatus YmMavoConflictingStrandsCmd::undoIt() {
    return m_operation == kZap ? undoZapConflictingStrands() : MStatus(MS::kSuccess);
}

MStatus YmMavoConflictingStrandsCmd::doZapConflictingStrands() {
    if (!m_searched) return MS::kFailure;
    m_savedLists.assign(m_furNodes.length(), MIntArray());
    for (unsigned int k = 0; k < m_furNodes.length(); ++k) {
        MPlug plug(m_furNodes[k], YmMavoFurNode::ia_zappedStrands);
        MObject current;
        YMAVO_REPORT_STATUS(plug.getValue(current));
        MIntArray list = m_zapLists[k];
        if (!current.isNull()) {
            m_savedLists[k] = MFnIntArrayData(current).array();
            std::set<int> merged;
            for (unsigned int i = 0; i < list.length(); ++i) merged.insert(list[i]);
            for (unsigned int i = 0; i < m_savedLists[k].length(); ++i) merged.insert(m_savedLists[k][i]);
            list.clear();
            for (const int v : merged) list.append(v);
        }
        MStatus status;
        MFnIntArrayData fn;
        const MObject data = fn.create(list, &status);
        YMAVO_REPORT_STATUS(status);
        YMAVO_REPORT_STATUS(plug.setValue(data));
    }
    m_zapped = true;
    return MS::kSuccess;
}

MStatus YmMavoConflictingStrandsCmd::undoZapConflictingStrands() {
    if (!m_zapped) return MS::kFailure;
    for (unsigned int k = 0; k < m_furNodes.length(); ++k) {
        YMavoFur* fur = k < m_nodes.size() && m_nodes[k] ? m_nodes[k]->fur(false) : nullptr;
        if (fur) {
            const MIntArray& zapped = m_zapLists[k];
            for (unsigned int i = 0; i < zapped.length(); ++i)
                if (zapped[i] >= 0 && std::size_t(zapped[i]) < fur->numStrands())
                    fur->strand(std::size_t(zapped[i]))->isRootEnabled(true);
            fur->stopUpdatingStrands(YMavoFur::StrandSetChanged);
        }
        MStatus status;
        MFnIntArrayData fn;
        const MObject data = fn.create(m_savedLists[k], &status);
        YMAVO_REPORT_STATUS(status);
        YMAVO_REPORT_STATUS(MPlug(m_furNodes[k], YmMavoFurNode::ia_zappedStrands).setValue(data));
    }
    return MS::kSuccess;
}
