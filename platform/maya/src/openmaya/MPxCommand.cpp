#include <maya/MGlobal.h>
#include <maya/MPxCommand.h>

#include "detail/Access.h"
#include "detail/CommandRegistry.h"
#include "detail/ScriptValue.h"

using MayaInternal::CommandRegistry;
using MayaInternal::ScriptValue;
using VT = ScriptValue::Type;

MPxCommand::MPxCommand() = default;

MPxCommand::~MPxCommand() = default;

MStatus MPxCommand::doIt(const MArgList&) {
    return MStatus::kSuccess;
}

MStatus MPxCommand::undoIt() {
    return MStatus::kSuccess;
}

MStatus MPxCommand::redoIt() {
    return MStatus::kSuccess;
}

bool MPxCommand::isUndoable() const {
    return false;
}

bool MPxCommand::hasSyntax() const {
    return true;
}

MSyntax MPxCommand::syntax() const {
    return fSyntax ? *fSyntax : MSyntax();
}

bool MPxCommand::isHistoryOn() const {
    return fHistoryOn;
}

MString MPxCommand::commandString() const {
    return fCommandString;
}

MStatus MPxCommand::setHistoryOn(bool state) {
    fHistoryOn = state;
    return MStatus::kSuccess;
}

MStatus MPxCommand::setCommandString(const MString& name) {
    fCommandString = name;
    return MStatus::kSuccess;
}

void MPxCommand::displayInfo(const MString& theInfo) {
    MGlobal::displayInfo(theInfo);
}

void MPxCommand::displayWarning(const MString& theWarning, bool) {
    MGlobal::displayWarning(theWarning);
}

void MPxCommand::displayError(const MString& theError, bool) {
    MGlobal::displayError(theError);
}

namespace {

ScriptValue& current() {
    return CommandRegistry::instance().currentResult();
}

// Appending to a scalar or empty result makes it an array of the appended kind.
void appendValue(const ScriptValue& x) {
    ScriptValue& r = current();
    if (r.type == VT::None) {
        r = ScriptValue::emptyArray(x.elementType());
    } else if (!r.isArray()) {
        ScriptValue first = r;
        r = ScriptValue::emptyArray(r.type == VT::Vector ? VT::Float : r.type);
        r.append(first);
    }
    if (x.isArray())
        for (size_t k = 0; k < x.size(); ++k) r.append(x.element(k));
    else
        r.append(x);
}

template <class Array>
std::vector<std::string> texts(const Array& a) {
    std::vector<std::string> out;
    for (const MString& s : a) out.push_back(s.asChar());
    return out;
}

}  // namespace

void MPxCommand::clearResult() {
    current() = ScriptValue();
}

void MPxCommand::setResult(unsigned int value) {
    current() = ScriptValue::ofInt(static_cast<long long>(value));
}

void MPxCommand::setResult(int value) {
    current() = ScriptValue::ofInt(value);
}

void MPxCommand::setResult(double value) {
    current() = ScriptValue::ofFloat(value);
}

void MPxCommand::setResult(bool value) {
    current() = ScriptValue::ofInt(value ? 1 : 0);
}

void MPxCommand::setResult(const char* value) {
    current() = ScriptValue::ofString(value ? value : "");
}

void MPxCommand::setResult(const MString& value) {
    current() = ScriptValue::ofString(value.asChar());
}

void MPxCommand::setResult(const MIntArray& value) {
    current() = ScriptValue::ofInts(std::vector<long long>(value.begin(), value.end()));
}

void MPxCommand::setResult(const MDoubleArray& value) {
    current() = ScriptValue::ofFloats(MayaInternal::ApiAccess::items(value));
}

void MPxCommand::setResult(const MStringArray& value) {
    current() = ScriptValue::ofStrings(texts(value));
}

void MPxCommand::appendToResult(int value) {
    appendValue(ScriptValue::ofInt(value));
}

void MPxCommand::appendToResult(double value) {
    appendValue(ScriptValue::ofFloat(value));
}

void MPxCommand::appendToResult(bool value) {
    appendValue(ScriptValue::ofInt(value ? 1 : 0));
}

void MPxCommand::appendToResult(const char* value) {
    appendValue(ScriptValue::ofString(value ? value : ""));
}

void MPxCommand::appendToResult(const MString& value) {
    appendValue(ScriptValue::ofString(value.asChar()));
}

void MPxCommand::appendToResult(const MStringArray& value) {
    appendValue(ScriptValue::ofStrings(texts(value)));
}

bool MPxCommand::isCurrentResultArray() {
    return current().isArray();
}

MPxCommand::MResultType MPxCommand::currentResultType() {
    switch (current().elementType()) {
        case ScriptValue::Type::Int:
            return kLong;
        case ScriptValue::Type::Float:
            return kDouble;
        case ScriptValue::Type::String:
            return kString;
        default:
            return kNoArg;
    }
}

MStatus MPxCommand::setUndoable(bool) {
    return MStatus::kSuccess;
}

int MPxCommand::currentIntResult(MStatus* status) {
    int v = 0;
    MStatus s = getCurrentResult(v);
    if (status) *status = s;
    return v;
}

double MPxCommand::currentDoubleResult(MStatus* status) {
    double v = 0;
    MStatus s = getCurrentResult(v);
    if (status) *status = s;
    return v;
}

MString MPxCommand::currentStringResult(MStatus* status) {
    MString v;
    MStatus s = getCurrentResult(v);
    if (status) *status = s;
    return v;
}

namespace {

template <class T>
MStatus currentAs(T& value) {
    MCommandResult r;
    MayaInternal::ApiAccess::setValue(r, current());
    return r.getResult(value);
}

}  // namespace

MStatus MPxCommand::getCurrentResult(int& value) {
    return currentAs(value);
}

MStatus MPxCommand::getCurrentResult(double& value) {
    return currentAs(value);
}

MStatus MPxCommand::getCurrentResult(MString& value) {
    return currentAs(value);
}

MStatus MPxCommand::getCurrentResult(MIntArray& value) {
    return currentAs(value);
}

MStatus MPxCommand::getCurrentResult(MDoubleArray& value) {
    return currentAs(value);
}

MStatus MPxCommand::getCurrentResult(MStringArray& value) {
    return currentAs(value);
}

const char* MPxCommand::className() {
    return "MPxCommand";
}
