#include "YmContextOptions.h"

#include <maya/MGlobal.h>

#include <cfloat>
#include <cmath>
#include <cstdio>

#include "YMavoMsg.h"

namespace {
const char* const kThisFile = "src/maya/tools/YmContextOptions";

// Preference variables of the integer kinds hold the low 32 bits.
int low32(std::uint64_t value) { return static_cast<int>(static_cast<std::uint32_t>(value)); }
}  // namespace

YmContextOption::~YmContextOption() = default;

void YmContextOption::setOptionVarName(const char* contextName, const char* optionName) {
    optionVarName = MString(contextName) + optionName + "OptionVar";
}

namespace YmContextOptionDetail {

void store(const MString& var, bool value) { MGlobal::setOptionVarValue(var, value ? 1 : 0); }
void store(const MString& var, std::int64_t value) { MGlobal::setOptionVarValue(var, low32(std::uint64_t(value))); }
void store(const MString& var, std::uint64_t value) { MGlobal::setOptionVarValue(var, low32(value)); }
void store(const MString& var, double value) { MGlobal::setOptionVarValue(var, value); }
void store(const MString& var, const MString& value) { MGlobal::setOptionVarValue(var, value); }
void store(const MString& var, const MDistance& value) { MGlobal::setOptionVarValue(var, value.value()); }
void store(const MString& var, const MAngle& value) { MGlobal::setOptionVarValue(var, value.value()); }
void store(const MString& var, const MTime& value) { MGlobal::setOptionVarValue(var, value.value()); }

bool load(const MString& var, bool& value) {
    bool exists = false;
    const int v = MGlobal::optionVarIntValue(var, &exists);
    if (exists) value = v > 0;
    return exists;
}
bool load(const MString& var, std::int64_t& value) {
    bool exists = false;
    const int v = MGlobal::optionVarIntValue(var, &exists);
    if (exists) value = v;
    return exists;
}
bool load(const MString& var, std::uint64_t& value) {
    bool exists = false;
    const int v = MGlobal::optionVarIntValue(var, &exists);
    if (exists) value = static_cast<std::uint64_t>(static_cast<std::int64_t>(v));
    return exists;
}
bool load(const MString& var, double& value) {
    bool exists = false;
    const double v = MGlobal::optionVarDoubleValue(var, &exists);
    if (exists) value = v;
    return exists;
}
bool load(const MString& var, MString& value) {
    bool exists = false;
    const MString v = MGlobal::optionVarStringValue(var, &exists);
    if (exists) value = v;
    return exists;
}
bool load(const MString& var, MDistance& value) {
    double v = 0.0;
    if (!load(var, v)) return false;
    value = MDistance(v, MDistance::kCentimeters);
    return true;
}
bool load(const MString& var, MAngle& value) {
    double v = 0.0;
    if (!load(var, v)) return false;
    value = MAngle(v, MAngle::kRadians);
    return true;
}
bool load(const MString& var, MTime& value) {
    double v = 0.0;
    if (!load(var, v)) return false;
    value = MTime(v, MTime::k24FPS);
    return true;
}

bool argument(const MArgParser& parser, const char* flag, bool& value) {
    return bool(parser.getFlagArgument(flag, 0, value));
}
bool argument(const MArgParser& parser, const char* flag, std::int64_t& value) {
    int v = 0;
    if (!parser.getFlagArgument(flag, 0, v)) return false;
    value = v;
    return true;
}
bool argument(const MArgParser& parser, const char* flag, std::uint64_t& value) {
    unsigned int v = 0;
    if (!parser.getFlagArgument(flag, 0, v)) return false;
    value = v;
    return true;
}
bool argument(const MArgParser& parser, const char* flag, double& value) {
    return bool(parser.getFlagArgument(flag, 0, value));
}
bool argument(const MArgParser& parser, const char* flag, MString& value) {
    return bool(parser.getFlagArgument(flag, 0, value));
}
bool argument(const MArgParser& parser, const char* flag, MDistance& value) {
    return bool(parser.getFlagArgument(flag, 0, value));
}
bool argument(const MArgParser& parser, const char* flag, MAngle& value) {
    return bool(parser.getFlagArgument(flag, 0, value));
}
bool argument(const MArgParser& parser, const char* flag, MTime& value) {
    return bool(parser.getFlagArgument(flag, 0, value));
}

void result(MPxContextCommand& command, bool value) { command.setResult(value); }
void result(MPxContextCommand& command, std::int64_t value) { command.setResult(low32(std::uint64_t(value))); }
void result(MPxContextCommand& command, std::uint64_t value) { command.setResult(low32(value)); }
void result(MPxContextCommand& command, double value) { command.setResult(value); }
void result(MPxContextCommand& command, const MString& value) { command.setResult(value); }
void result(MPxContextCommand& command, const MDistance& value) { command.setResult(value.value()); }
void result(MPxContextCommand& command, const MAngle& value) { command.setResult(value.value()); }
void result(MPxContextCommand& command, const MTime& value) { command.setResult(value.value()); }

bool unusable(double value, double& shown) {
    shown = value;
    return !std::isfinite(value) || std::fabs(value) > double(FLT_MAX);
}
bool unusable(const MDistance& value, double& shown) {
    return unusable(value.value(), shown);
}
bool unusable(const MAngle& value, double& shown) {
    return unusable(value.value(), shown);
}
bool unusable(const MTime& value, double& shown) {
    return unusable(value.value(), shown);
}
void reportUnusablePreference(const MString& var, const char* flag, double shown) {
    yMavoMsg << yMavoWarn << "preference " << var.asChar() << " holds " << shown
             << ", not a finite number within single precision; tool option " << (flag ? flag : "")
             << " takes its default" << std::endl;
}

}  // namespace YmContextOptionDetail

std::size_t YmContextOptionsManager::registerOption(YmContextOption* option) {
    m_options.push_back(option);
    return m_options.size() - 1;
}

void YmContextOptionsManager::init(MPxContext* context) {
    m_context = context;
    for (YmContextOption* option : m_options) option->context = context;
}

MStatus YmContextOptionsManager::appendSyntax(MSyntax& syntax) {
    for (std::size_t i = 0; i < m_options.size(); ++i) {
        const YmContextOption& option = *m_options[i];
        const MSyntax::MArgType type = static_cast<MSyntax::MArgType>(option.argType);
        const MStatus status = type == MSyntax::kNoArg ? syntax.addFlag(option.shortName, option.longName)
                                                       : syntax.addFlag(option.shortName, option.longName, type);
        if (!status) {
            std::fprintf(stderr,
                         "ERROR: YmContextOptionsManager::appendSyntax() options[%zu]->shortName:[%s] "
                         "options[%zu]->longName:[%s]\n",
                         i, option.shortName ? option.shortName : "", i, option.longName ? option.longName : "");
            status.pAPIerror(kThisFile, __LINE__);
        }
    }
    syntax.enableEdit(true);
    syntax.enableQuery(true);
    return MS::kSuccess;
}

MStatus YmContextOptionsManager::doEditFlags(MArgParser& parser) {
    // Every argument is looked at before any is stored, so that a refused edit changes no option at all.
    bool refused = false;
    for (const YmContextOption* option : m_options) {
        double shown = 0.0;
        if (!option->longName || !option->holdsValue() || !parser.isFlagSet(option->longName) ||
            !option->refusesFlag(parser, shown))
            continue;
        yMavoMsg << yMavoError << "tool option " << option->longName
                 << " takes a finite number within single precision, not " << shown
                 << "; no option was changed" << std::endl;
        refused = true;
    }
    if (refused) return MS::kFailure;
    for (YmContextOption* option : m_options) {
        if (!option->longName || !parser.isFlagSet(option->longName)) continue;
        if (option->argType == MSyntax::kNoArg) {
            option->notify();
        } else if (option->holdsValue() && option->readFlag(parser)) {
            option->notify();
        }
    }
    return MS::kSuccess;
}

MStatus YmContextOptionsManager::doQueryFlags(MArgParser& parser, MPxContextCommand& command) {
    for (const YmContextOption* option : m_options) {
        if (!option->longName || !parser.isFlagSet(option->longName)) continue;
        if (option->holdsValue()) option->setResult(command);
    }
    return MS::kSuccess;
}

void YmContextOptionsManager::saveToPreferences() {
    for (const YmContextOption* option : m_options)
        if (option->holdsValue()) option->writePreference();
}

void YmContextOptionsManager::loadFromPreferences() {
    for (YmContextOption* option : m_options) {
        if (!option->holdsValue()) continue;
        if (option->readPreference())
            option->notify();
        else
            option->reset();
    }
}

void YmContextOptionsManager::resetOptions() {
    for (YmContextOption* option : m_options) option->reset();
}
