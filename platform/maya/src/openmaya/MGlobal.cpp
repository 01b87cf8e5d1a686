#include <maya/MGlobal.h>

#include <map>
#include <string>

#include "HostLog.h"
#include "HostText.h"
#include "detail/Graph.h"
#include "detail/OptionVars.h"
#include "detail/UndoQueue.h"

using namespace MayaInternal;

namespace MayaInternal {

std::map<std::string, OptionVar>& optionVars() {
    static std::map<std::string, OptionVar> vars;
    return vars;
}

}  // namespace MayaInternal

MGlobal::MMayaState MGlobal::mayaState(MStatus* status) {
    if (status) *status = MStatus::kSuccess;
    return Graph::instance().mayaState;
}

MString MGlobal::mayaVersion() {
    return MString("2022");
}

int MGlobal::apiVersion() {
    return MAYA_API_VERSION;
}

bool MGlobal::isUndoing() {
    return UndoQueue::instance().undoing();
}

bool MGlobal::isRedoing() {
    return UndoQueue::instance().redoing();
}

void MGlobal::displayInfo(const MString& message) {
    HostLog::instance().add(MessageKind::Info, message.asChar());
}

void MGlobal::displayWarning(const MString& message) {
    HostLog::instance().add(MessageKind::Warning, message.asChar());
}

void MGlobal::displayError(const MString& message) {
    HostLog::instance().add(MessageKind::Error, message.asChar());
}

namespace {

const OptionVar* findVar(const MString& name, bool* exists) {
    auto it = optionVars().find(name.asChar());
    const OptionVar* var = it == optionVars().end() ? nullptr : &it->second;
    if (exists) *exists = var != nullptr;
    return var;
}

}  // namespace

int MGlobal::optionVarIntValue(const MString& name, bool* exists) {
    const OptionVar* v = findVar(name, exists);
    if (!v) return 0;
    if (v->kind == OptionVar::Kind::String) return MString(v->text.c_str()).asInt();
    return static_cast<int>(v->number);
}

double MGlobal::optionVarDoubleValue(const MString& name, bool* exists) {
    const OptionVar* v = findVar(name, exists);
    if (!v) return 0;
    if (v->kind == OptionVar::Kind::String) return MString(v->text.c_str()).asDouble();
    return v->number;
}

MString MGlobal::optionVarStringValue(const MString& name, bool* exists) {
    const OptionVar* v = findVar(name, exists);
    if (!v) return MString();
    if (v->kind == OptionVar::Kind::String) return MString(v->text.c_str());
    return v->kind == OptionVar::Kind::Int
               ? MayaInternal::toMString(std::to_string(static_cast<long long>(v->number)))
               : MString() + v->number;
}

bool MGlobal::setOptionVarValue(const MString& name, int value) {
    if (name.length() == 0) return false;
    optionVars()[name.asChar()] = OptionVar{OptionVar::Kind::Int, static_cast<double>(value), std::string()};
    return true;
}

bool MGlobal::setOptionVarValue(const MString& name, double value) {
    if (name.length() == 0) return false;
    optionVars()[name.asChar()] = OptionVar{OptionVar::Kind::Double, value, std::string()};
    return true;
}

bool MGlobal::setOptionVarValue(const MString& name, const MString& value) {
    if (name.length() == 0) return false;
    optionVars()[name.asChar()] = OptionVar{OptionVar::Kind::String, 0.0, value.asChar()};
    return true;
}

bool MGlobal::optionVarExists(const MString& name) {
    return optionVars().count(name.asChar()) > 0;
}

void MGlobal::removeOptionVar(const MString& name) {
    optionVars().erase(name.asChar());
}

MStatus MGlobal::deleteNode(MObject& node) {
    NodePtr n = nodeOf(node);
    if (!n) return MStatus::kInvalidParameter;
    return Graph::instance().removeNode(n, nullptr, nullptr);
}
