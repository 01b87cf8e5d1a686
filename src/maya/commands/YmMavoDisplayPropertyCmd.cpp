#include "YmMavoDisplayPropertyCmd.h"

#include <maya/MArgDatabase.h>
#include <maya/MDagPath.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MGlobal.h>
#include <maya/MPlug.h>
#include <maya/MStringArray.h>

#include <set>
#include <string>

#include "YMavoFur.h"
#include "YMavoStrandAttributes.h"
#include "YmMavoCommandFrame.h"
#include "YmMavoFurNode.h"

const MString YmMavoDisplayPropertyCmd::cmdString("ymMavoDisplayProperty");

namespace {

const char* const kAttributeName = "DisplayedProperty";
const char* const kBuiltInProperties[] = {"StrandColour", "IsSeparated", "CanDeform", "StrandIndex"};

}  // namespace

YmMavoDisplayPropertyCmd::YmMavoDisplayPropertyCmd() { setCommandString(cmdString); }

YmMavoDisplayPropertyCmd::~YmMavoDisplayPropertyCmd() {}

void* YmMavoDisplayPropertyCmd::creator() { return new YmMavoDisplayPropertyCmd; }

MSyntax YmMavoDisplayPropertyCmd::syntaxCreator() {
    // The one command of the family without a help flag.
    MSyntax s;
    yMavoAddCommandFlag(s, "-qap", "-queryAllProps", __LINE__);
    yMavoAddCommandFlag(s, "-qp", "-queryProp", __LINE__);
    yMavoAddCommandFlag(s, "-sp", "-setProp", __LINE__, MSyntax::kString);
    yMavoFinishCommandSyntax(s);
    return s;
}

MStatus YmMavoDisplayPropertyCmd::parseArguments(const MArgList& args) {
    MStatus status;
    MArgDatabase db(syntax(), args, &status);
    if (!status) return status;
    m_operation = kNone;
    m_value.clear();
    const std::pair<const char*, int> flags[] = {
        {"-queryAllProps", kQueryAll}, {"-queryProp", kQuery}, {"-setProp", kSet}};
    for (const auto& flag : flags) {
        if (!db.isFlagSet(flag.first)) continue;
        if (m_operation != kNone) {
            MGlobal::displayError("Only one operation can be executed at a time.");
            return MS::kFailure;
        }
        m_operation = flag.second;
    }
    if (m_operation == kSet) YMAVO_REPORT_STATUS(db.getFlagArgument("-setProp", 0, m_value));
    return db.getObjects(m_objects);
}

MStatus YmMavoDisplayPropertyCmd::doIt(const MArgList& args) {
    if (!parseArguments(args)) return MS::kFailure;
    if (m_operation == kNone) return MS::kSuccess;
    findFurNodes();
    switch (m_operation) {
    case kQueryAll: return queryAllDisplayProperties();
    case kQuery: return queryDisplayProperty();
    default: return setDisplayProperty();
    }
}

// Redo replays the set through the modifier that undo reversed, so the same attribute comes back.
MStatus YmMavoDisplayPropertyCmd::redoIt() {
    if (m_operation == kNone) return MS::kFailure;
    return m_operation == kSet ? m_modifier.doIt() : MStatus(MS::kSuccess);
}

MStatus YmMavoDisplayPropertyCmd::undoIt() { return m_modifier.undoIt(); }

void YmMavoDisplayPropertyCmd::findFurNodes() {
    // Through the frame's lookup, so a fur node whose transform and shape are both named counts once.
    YmMavoFoundFurNodes found;
    yMavoFindFurNodes(m_objects, found);
    m_furNodes = found.shapes;
}

MStatus YmMavoDisplayPropertyCmd::queryAllDisplayProperties() {
    std::set<std::string> names;
    for (unsigned int i = 0; i < m_furNodes.length(); ++i) {
        YmMavoFurNode* node = YmMavoFurNode::furNode(m_furNodes[i]);
        const YMavoFur* fur = node ? node->fur(false) : nullptr;
        if (!fur) continue;
        for (const YMavoStrandAttributes::AttributeInterface* a : fur->attributes().attributes())
            if (a->flags() & YMavoStrandAttributes::Displayable) names.insert(a->name());
    }
    MStringArray result;
    for (const char* name : kBuiltInProperties) result.append(name);
    for (const std::string& name : names) result.append(MString(name.c_str()));
    setResult(result);
    return MS::kSuccess;
}

MStatus YmMavoDisplayPropertyCmd::queryDisplayProperty() {
    MString value;
    if (m_furNodes.length() > 0) {
        MStatus status;
        MFnDependencyNode fn(m_furNodes[0], &status);
        if (status) {
            const MPlug plug = fn.findPlug(kAttributeName, true, &status);
            if (status && !plug.isNull()) value = plug.asString();
        }
    }
    setResult(value);
    return MS::kSuccess;
}

MStatus YmMavoDisplayPropertyCmd::setDisplayProperty() {
    for (unsigned int i = 0; i < m_furNodes.length(); ++i) {
        MStatus status;
        MFnDependencyNode fn(m_furNodes[i], &status);
        if (!status) return MS::kFailure;
        MPlug plug;
        if (fn.hasAttribute(kAttributeName)) {
            plug = fn.findPlug(kAttributeName, true, &status);
        } else {
            MFnTypedAttribute typed;
            const MObject attribute = typed.create(kAttributeName, "", MFnData::kString, MObject::kNullObj, &status);
            if (!status) return MS::kFailure;
            typed.setStorable(true);
            typed.setWritable(true);
            typed.setKeyable(true);
            typed.setHidden(true);
            if (!m_modifier.addAttribute(m_furNodes[i], attribute) || !m_modifier.doIt()) return MS::kFailure;
            plug = fn.findPlug(attribute, true, &status);
        }
        if (!status || plug.isNull()) return MS::kFailure;
        if (!m_modifier.newPlugValueString(plug, m_value) || !m_modifier.doIt()) return MS::kFailure;
    }
    return MS::kSuccess;
}
