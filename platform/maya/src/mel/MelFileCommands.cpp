// Built-in commands a scene file opens with: requires, fileInfo, currentUnit.
#include <maya/MAngle.h>
#include <maya/MDistance.h>
#include <maya/MTime.h>

#include <map>

#include "HostLog.h"
#include "MelCommandArgs.h"
#include "detail/PluginRegistry.h"
#include "detail/SceneWriter.h"

namespace MayaInternal {
namespace mel {

std::map<std::string, std::string>& fileInfoValues() {
    static std::map<std::string, std::string> values;
    return values;
}

namespace {

// requires [-nodeType T]... [-dataType T]... PRODUCT VERSION: "maya" is this host; anything else is a
// plug-in, loaded now so the types the file uses exist.
void requiresCommand(Interpreter&, CallContext& call) {
    CommandArgs a(call, {{"nt", "nodeType", 1}, {"dt", "dataType", 1}});
    if (a.positional.size() != 2) throw MelError{call.pos, "requires: give the product and its version"};
    const std::string product = a.positional[0].asString();
    if (product == "maya") return;
    // A file names plug-ins, found on the plug-in path; it never points at a library of its own choosing.
    std::string loaded;
    if (product.find('/') != std::string::npos || !PluginRegistry::instance().load(product, loaded))
        HostLog::instance().add(MessageKind::Warning, "The scene requires the plug-in \"" + product +
                                                          "\", which could not be loaded.");
}

void fileInfo(Interpreter&, CallContext& call) {
    CommandArgs a(call, {{"rm", "remove", 1}, {"q", "query", 0}});
    if (a.has("remove")) {
        fileInfoValues().erase(a.text("remove"));
        return;
    }
    if (a.query || a.has("query")) {
        std::vector<std::string> out;
        for (const auto& [key, value] : fileInfoValues())
            if (a.positional.empty() || a.positional[0].asString() == key) {
                if (a.positional.empty()) out.push_back(key);
                out.push_back(value);
            }
        call.result = ScriptValue::ofStrings(out);
        return;
    }
    if (a.positional.size() != 2) throw MelError{call.pos, "fileInfo: give a keyword and its value"};
    fileInfoValues()[a.positional[0].asString()] = a.positional[1].asString();
}

template <class Unit>
Unit unitNamed(const std::map<std::string, Unit>& units, const CommandArgs& a, const char* flag,
               Position pos) {
    const auto it = units.find(a.text(flag));
    if (it == units.end())
        throw MelError{pos, "currentUnit: unknown " + std::string(flag) + " unit " + a.text(flag)};
    return it->second;
}

void currentUnit(Interpreter&, CallContext& call) {
    CommandArgs a(call, {{"l", "linear", 1}, {"a", "angle", 1}, {"t", "time", 1}, {"f", "fullName", 0}});
    static const std::map<std::string, MDistance::Unit> linear = {
        {"mm", MDistance::kMillimeters}, {"millimeter", MDistance::kMillimeters},
        {"cm", MDistance::kCentimeters}, {"centimeter", MDistance::kCentimeters},
        {"m", MDistance::kMeters},       {"meter", MDistance::kMeters},
        {"in", MDistance::kInches},      {"inch", MDistance::kInches},
        {"ft", MDistance::kFeet},        {"foot", MDistance::kFeet},
        {"yd", MDistance::kYards},       {"yard", MDistance::kYards}};
    static const std::map<std::string, MAngle::Unit> angle = {{"deg", MAngle::kDegrees},
                                                              {"degree", MAngle::kDegrees},
                                                              {"rad", MAngle::kRadians},
                                                              {"radian", MAngle::kRadians}};
    static const std::map<std::string, MTime::Unit> time(sceneTimeUnits().begin(), sceneTimeUnits().end());
    // Every unit is checked before any is changed.
    const MDistance::Unit l =
        a.has("linear") ? unitNamed(linear, a, "linear", call.pos) : MDistance::uiUnit();
    const MAngle::Unit g = a.has("angle") ? unitNamed(angle, a, "angle", call.pos) : MAngle::uiUnit();
    const MTime::Unit t = a.has("time") ? unitNamed(time, a, "time", call.pos) : MTime::uiUnit();
    MDistance::setUIUnit(l);
    MAngle::setUIUnit(g);
    MTime::setUIUnit(t);
}

}  // namespace

void addFileCommands(Interpreter& interpreter) {
    interpreter.addBuiltin("requires", requiresCommand);
    interpreter.addBuiltin("fileInfo", fileInfo);
    interpreter.addBuiltin("currentUnit", currentUnit);
}

}  // namespace mel
}  // namespace MayaInternal
