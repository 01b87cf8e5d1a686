#include "YmMavoInfoCmd.h"

#include <maya/MArgDatabase.h>
#include <maya/MDoubleArray.h>
#include <maya/MIntArray.h>

#include <cfloat>
#include <climits>
#include <iterator>
#include <cstdint>
#include <string>

#include "YMavoFur.h"
#include "YMavoStrand.h"
#include "YmMavoCommandFrame.h"
#include "YmMavoFurNode.h"
#include "ymMavoBuildInfo.h"

const MString YmMavoInfoCmd::cmdString("ymMavoInfo");

namespace {

const char* const kHelp =
    "ymMavoInfo\n\n    Get information from Mavo and it's nodes.\n\n    Use with selected Fur node(s).\n\nFlags -\n\n"
    "    -help/-h\n    Shows this help.\n\n"
    "    -numTotalStrands/-nts\n    Shows the number of strands.\n\n"
    "    -numVisibleStrands/-nvs\n    Shows the number of visible strands.\n\n"
    "    -numTotalVertices/-ntv\n    Shows the number of vertices.\n\n"
    "    -numVisibleVertices/-nvv\n    Shows the number of visible vertices.\n\n"
    "    -numClumps/-nc\n    Shows the number of clumps.\n\n"
    "        -clumpRegionName/-crn <string name>\n        Which clump named region to use.  If none is given, "
    "then the default\n        region will be used.\n\n"
    "    -numClumpCurves/-ncc\n    Shows the number of clump curves.\n\n"
    "        -clumpRegionName/-crn <string name>\n        Which clump named region to use.  If none is given, "
    "then the default\n        region will be used.\n\n"
    "    -realDensity/-rd\n    Shows the real density of the fur.\n\n"
    "    -area/-a\n    Shows the current total area of the surface (cm squared).\n\n"
    "    -lengthStatistics/-lns\n    Returns statistics about strand lengths: min, max, average\n\n"
    "    -build/-b\n    Shows the Mavo build version string.\n\n"
    "    -version/-v\n    Shows a simple Mavo build version string.\n\n"
    "Examples -\n\n    // Gives the number of visible strands on the Fur node ymMavoFurNode1\n"
    "    ymMavoInfo -nvs ymMavoFurNode1;\n";

// The operation flags in the order in which the first one set wins; their codes run from 2.
const char* const kOperationFlags[] = {"-numTotalStrands", "-numVisibleStrands", "-numTotalVertices",
                                       "-numVisibleVertices", "-numClumps", "-numClumpCurves",
                                       "-realDensity", "-area", "-lengthStatistics", "-build", "-version"};

enum Code {
    kHelpCode = 1, kTotalStrands, kVisibleStrands, kTotalVertices, kVisibleVertices, kClumps, kClumpCurves,
    kRealDensity, kArea, kLengthStatistics, kBuild, kVersion
};

// A vertex count is strands times vertices per strand, which passes 2^31 on large grooms; the result
// is an int array, so a count it cannot hold is given as the largest it can, with a warning.
int vertexCount(std::size_t strands, std::size_t verticesPerStrand, const char* node) {
    const std::uint64_t count = std::uint64_t(strands) * std::uint64_t(verticesPerStrand);
    if (count <= std::uint64_t(INT_MAX)) return int(count);
    yMavoCommandWarning(YmMavoInfoCmd::cmdString, "The fur node " + std::string(node) + " has " +
                                                      std::to_string(count) + " vertices, more than the result holds; " +
                                                      "it is given as " + std::to_string(INT_MAX) + ".");
    return INT_MAX;
}

}  // namespace

YmMavoInfoCmd::YmMavoInfoCmd() { setCommandString(cmdString); }

YmMavoInfoCmd::~YmMavoInfoCmd() {}

void* YmMavoInfoCmd::creator() { return new YmMavoInfoCmd; }

MSyntax YmMavoInfoCmd::syntaxCreator() {
    MSyntax s = yMavoCommandSyntaxWithHelp();
    yMavoAddCommandFlag(s, "-nts", "-numTotalStrands", __LINE__);
    yMavoAddCommandFlag(s, "-nvs", "-numVisibleStrands", __LINE__);
    yMavoAddCommandFlag(s, "-ntv", "-numTotalVertices", __LINE__);
    yMavoAddCommandFlag(s, "-nvv", "-numVisibleVertices", __LINE__);
    yMavoAddCommandFlag(s, "-nc", "-numClumps", __LINE__);
    yMavoAddCommandFlag(s, "-ncc", "-numClumpCurves", __LINE__);
    yMavoAddCommandFlag(s, "-rd", "-realDensity", __LINE__);
    yMavoAddCommandFlag(s, "-a", "-area", __LINE__);
    yMavoAddCommandFlag(s, "-lns", "-lengthStatistics", __LINE__);
    yMavoAddCommandFlag(s, "-b", "-build", __LINE__);
    yMavoAddCommandFlag(s, "-v", "-version", __LINE__);
    yMavoAddCommandFlag(s, "-crn", "-clumpRegionName", __LINE__, MSyntax::kString);
    yMavoFinishCommandSyntax(s);
    return s;
}

void YmMavoInfoCmd::printHelp() const { yMavoShowCommandHelp(kHelp); }

MStatus YmMavoInfoCmd::doIt(const MArgList& args) {
    MStatus status;
    MArgDatabase db(syntax(), args, &status);
    if (!status) {
        printHelp();
        return MS::kFailure;
    }
    m_operation = kHelpCode;
    m_clumpRegionName.clear();
    if (!db.isFlagSet("-help")) {
        for (int i = 0; i < int(std::size(kOperationFlags)); ++i) {
            if (db.isFlagSet(kOperationFlags[i])) {
                m_operation = i + 2;
                break;
            }
        }
        if ((m_operation == kClumps || m_operation == kClumpCurves) && db.isFlagSet("-clumpRegionName"))
            YMAVO_REPORT_STATUS(db.getFlagArgument("-clumpRegionName", 0, m_clumpRegionName));
        YMAVO_REPORT_STATUS(db.getObjects(m_objects));
    }
    switch (m_operation) {
    case kHelpCode: printHelp(); break;
    case kBuild: setResult(MString(kYmMavoBuildInfo)); break;
    case kVersion: setResult(MString(kYmMavoBuildId)); break;
    default:
        findFurNodes();
        calculate();
        break;
    }
    return MS::kSuccess;
}

void YmMavoInfoCmd::findFurNodes() {
    // Through the frame's lookup, so a fur node whose transform and shape are both named counts once.
    YmMavoFoundFurNodes found;
    yMavoFindFurNodes(m_objects, found);
    m_furNodes.clear();
    for (YmMavoFurNode* node : found.nodes)
        if (node) m_furNodes.push_back(node);
}

MStatus YmMavoInfoCmd::calculate() {
    if (m_furNodes.empty()) {
        yMavoCommandError(cmdString, "Please select at least one Fur node.");
        return MS::kFailure;
    }
    if (m_operation >= kTotalStrands && m_operation <= kClumpCurves) {
        MIntArray counts;
        for (YmMavoFurNode* node : m_furNodes) {
            YMavoFur* fur = node->fur(true);
            const std::string name = node->name().asChar();
            const std::size_t strands = fur ? fur->numStrands() : 0;
            const std::size_t vertices = fur ? fur->numVerticesPerStrand() : 0;
            switch (m_operation) {
            case kTotalStrands: counts.append(int(strands)); break;
            case kVisibleStrands: counts.append(fur ? int(fur->enabledStrands().size()) : 0); break;
            case kTotalVertices: counts.append(vertexCount(strands, vertices, name.c_str())); break;
            case kVisibleVertices:
                counts.append(vertexCount(fur ? fur->enabledStrands().size() : 0, vertices, name.c_str()));
                break;
            case kClumps: counts.append(int(node->clumps(m_clumpRegionName, nullptr).size())); break;
            default: counts.append(int(node->clumpCurves(m_clumpRegionName, nullptr).size())); break;
            }
        }
        setResult(counts);
        return MS::kSuccess;
    }
    if (m_operation == kRealDensity || m_operation == kArea) {
        MDoubleArray values;
        for (YmMavoFurNode* node : m_furNodes) {
            YMavoFur* fur = node->fur(true);
            const double area = fur ? fur->calculateTotalArea() : 0.0;
            if (m_operation == kArea) {
                values.append(area);
            } else {
                // A surface without area holds no density; 0 rather than a division by zero.
                values.append(area > 0.0 ? double(fur->numStrands()) / area : 0.0);
            }
        }
        setResult(values);
        return MS::kSuccess;
    }
    if (m_operation == kLengthStatistics) {
        YMavoFur* fur = m_furNodes.front()->fur(true);
        if (!fur || fur->numStrands() == 0) return MS::kFailure;
        float minimum = FLT_MAX, maximum = FLT_MIN, sum = 0.0f;
        std::size_t count = 0;
        for (const YMavoStrand* strand : fur->strands()) {
            if (!strand->isEnabled()) continue;
            const float length = strand->length();
            if (length < minimum) minimum = length;
            if (length > maximum) maximum = length;
            sum += length;
            ++count;
        }
        if (count == 0) return MS::kFailure;
        MDoubleArray values;
        values.append(minimum);
        values.append(maximum);
        values.append(sum / float(count));
        setResult(values);
        return MS::kSuccess;
    }
    return MS::kSuccess;
}
