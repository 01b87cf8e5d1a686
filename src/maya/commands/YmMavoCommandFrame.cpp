#include "YmMavoCommandFrame.h"

#include <maya/MArgDatabase.h>
#include <maya/MDagPath.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>
#include <maya/MPlugArray.h>

#include <cmath>
#include <cstring>
#include <ostream>
#include <sstream>

#include "YMavoMsg.h"
#include "YmMavoFurNode.h"
#include "YmMavoHelpers.h"

void YmMavoFoundFurNodes::clear() {
    paths.clear();
    shapes.clear();
    transforms.clear();
    nodes.clear();
}

void yMavoFindFurNodes(const MSelectionList& objects, YmMavoFoundFurNodes& found) {
    found.clear();
    for (unsigned int i = 0; i < objects.length(); ++i) {
        MDagPath path;
        if (!objects.getDagPath(i, path) || !path.isValid()) continue;
        if (!path.extendToShape()) continue;
        const MObject shape = path.node();
        MFnDependencyNode fn(shape);
        if (fn.typeId() != YmMavoFurNode::id) continue;
        bool seen = false;
        for (unsigned int k = 0; k < found.shapes.length() && !seen; ++k) seen = found.shapes[k] == shape;
        if (seen) continue;
        MDagPath transform(path);
        transform.pop();
        found.paths.append(path);
        found.shapes.append(shape);
        found.transforms.append(transform.node());
        found.nodes.push_back(dynamic_cast<YmMavoFurNode*>(fn.userNode()));
    }
}

std::vector<MObject> yMavoFurNodesFedBy(const MObject& mesh) {
    std::vector<MObject> out;
    MStatus status;
    const MPlug world = MFnDependencyNode(mesh).findPlug(MString("worldMesh"), true, &status);
    if (!status) return out;
    for (unsigned int e = 0; e < world.numElements(); ++e) {
        MPlugArray targets;
        world.elementByPhysicalIndex(e).connectedTo(targets, false, true);
        for (unsigned int t = 0; t < targets.length(); ++t) {
            const MObject node = targets[t].node();
            if (MFnDependencyNode(node).typeId() != YmMavoFurNode::id) continue;
            bool seen = false;
            for (const MObject& o : out) seen = seen || o == node;
            if (!seen) out.push_back(node);
        }
    }
    return out;
}

unsigned int yMavoNextFreeLogicalIndex(MPlug& array) {
    MStatus status;
    const unsigned int n = array.evaluateNumElements(&status);
    YMAVO_REPORT_STATUS(status);
    if (!status || n < 1) return 0;
    const unsigned int last = array.elementByPhysicalIndex(n - 1).logicalIndex();
    if (last != ~0u) return last + 1;
    // A scene can hold an element at the very last index: nothing lies past it, so the first gap from 0
    // is taken instead (elements come in logical order).
    unsigned int expected = 0;
    for (unsigned int k = 0; k < n; ++k, ++expected)
        if (array.elementByPhysicalIndex(k).logicalIndex() != expected) break;
    return expected;
}

void yMavoShowCommandHelp(const MString& text) { MGlobal::displayInfo(text); }

void yMavoReportCommandStatus(const MStatus& status, const char* file, int line) {
    if (status) return;
    // The position names the source below the tree's root, as the plug-in's other reports do.
    const char* relative = std::strstr(file, "src/maya/");
    status.pAPIerror(relative ? relative : file, line);
}

void yMavoAddCommandFlag(MSyntax& syntax, const char* shortName, const char* longName, int line,
                         MSyntax::MArgType a1, MSyntax::MArgType a2) {
    yMavoReportCommandStatus(syntax.addFlag(shortName, longName, a1, a2), __FILE__, line);
}

MSyntax yMavoCommandSyntaxWithHelp() {
    MSyntax syntax;
    yMavoAddCommandFlag(syntax, "-h", "-help", __LINE__);
    return syntax;
}

void yMavoFinishCommandSyntax(MSyntax& syntax) {
    syntax.useSelectionAsDefault(true);
    YMAVO_REPORT_STATUS(syntax.setObjectType(MSyntax::kSelectionList, 0));
}

bool yMavoFlagNumberFits(const MString& command, const char* flag, double value, double least) {
    const std::string why = YmMavoHelpers::flagNumberRefusal(flag, value, least);
    if (why.empty()) return true;
    yMavoCommandError(command, why);
    return false;
}

bool yMavoRealFlagsAreNumbers(const MString& command, const MArgDatabase& db,
                              std::initializer_list<const char*> flags) {
    for (const char* flag : flags) {
        if (!db.isFlagSet(flag)) continue;
        for (unsigned i = 0; i < 3; ++i) {
            double value = 0.0;
            if (!db.getFlagArgument(flag, i, value) || !std::isnan(value)) continue;
            std::ostringstream text;
            text << flag << " nan: the value must be a number.";
            yMavoCommandError(command, text.str());
            return false;
        }
    }
    return true;
}

void yMavoCommandError(const MString& command, const std::string& text) {
    yMavoMsg << yMavoError << command.asChar() << " -- " << text << std::endl;
}

void yMavoCommandWarning(const MString& command, const std::string& text) {
    yMavoMsg << yMavoWarn << command.asChar() << " -- " << text << std::endl;
}

void yMavoCommandInfo(const MString& command, const std::string& text) {
    yMavoMsg << yMavoInfo << command.asChar() << " -- " << text << std::endl;
}
