// Built-in commands about plug-ins, scripts, conditions, paint registration, tools and the user interface.
#include <maya/MGlobal.h>

#include <algorithm>
#include <cstdio>

#include "HostText.h"
#include "MelCommandArgs.h"
#include "detail/CommandRegistry.h"
#include "detail/NodeRegistry.h"
#include "detail/NumberText.h"
#include "detail/PluginRegistry.h"

namespace MayaInternal {
namespace mel {

namespace {

// A failure the failing part already reported ends the script without a second message.
[[noreturn]] void abortQuietly(Position pos) {
    throw MelError{pos, std::string()};
}

void loadPlugin(Interpreter&, CallContext& call) {
    CommandArgs a(
        call, {{"qt", "quiet", 0}, {"n", "name", 1}, {"ac", "addCallback", 1}, {"rc", "removeCallback", 1}});
    if (a.positional.empty()) throw MelError{call.pos, "loadPlugin: give the plug-in to load"};
    std::vector<std::string> loaded;
    for (const ScriptValue& v : a.positional) {
        std::string name;
        if (!PluginRegistry::instance().load(v.asString(), name)) abortQuietly(call.pos);
        loaded.push_back(name);
    }
    call.result = ScriptValue::ofStrings(loaded);
}

void unloadPlugin(Interpreter&, CallContext& call) {
    CommandArgs a(call, {{"f", "force", 0}});
    if (a.positional.empty()) throw MelError{call.pos, "unloadPlugin: give the plug-in to unload"};
    std::vector<std::string> unloaded;
    for (const ScriptValue& v : a.positional) {
        if (!PluginRegistry::instance().unload(v.asString())) abortQuietly(call.pos);
        unloaded.push_back(v.asString());
    }
    call.result = ScriptValue::ofStrings(unloaded);
}

void pluginInfo(Interpreter&, CallContext& call) {
    CommandArgs a(call, {{"q", "query", 0},
                         {"l", "loaded", 0},
                         {"p", "path", 0},
                         {"vd", "vendor", 0},
                         {"v", "version", 0},
                         {"uo", "unloadOk", 0},
                         {"ls", "listPlugins", 0},
                         {"c", "command", 0},
                         {"dn", "dependNode", 0}});
    PluginRegistry& r = PluginRegistry::instance();
    if (a.has("listPlugins")) {
        call.result = ScriptValue::ofStrings(r.loadedNames());
        return;
    }
    if (a.positional.size() != 1) throw MelError{call.pos, "pluginInfo: give one plug-in"};
    const std::string name = a.positional[0].asString();
    std::shared_ptr<PluginImpl> p = r.find(name);
    if (a.has("loaded")) {
        call.result = ScriptValue::ofInt(p ? 1 : 0);
        return;
    }
    if (!p) throw MelError{call.pos, "Plug-in, \"" + name + "\", is not loaded."};
    if (a.has("path")) call.result = ScriptValue::ofString(p->path);
    if (a.has("vendor")) call.result = ScriptValue::ofString(p->vendor);
    if (a.has("version")) call.result = ScriptValue::ofString(p->version);
    if (a.has("unloadOk")) call.result = ScriptValue::ofInt(r.inUse(*p).empty() ? 1 : 0);
    if (a.has("command")) call.result = ScriptValue::ofStrings(p->commands);
    if (a.has("dependNode")) {
        std::vector<std::string> types;
        for (const unsigned int id : p->nodeIds)
            if (const NodeTypePtr type = NodeRegistry::instance().findType(MTypeId(id)))
                types.push_back(type->name);
        call.result = ScriptValue::ofStrings(types);
    }
}

void source(Interpreter& in, CallContext& call) {
    if (call.args.size() != 1) throw MelError{call.pos, "source: give one script file"};
    if (!in.sourceFile(call.args[0].asString())) abortQuietly(call.pos);
}

void exists(Interpreter& in, CallContext& call) {
    if (call.args.size() != 1) throw MelError{call.pos, "exists: give one name"};
    const std::string name = call.args[0].asString();
    // A script of the name on the script path counts too, sourced or not, as the command reference says.
    const bool found = in.procedureExists(name) || in.builtinExists(name) || CommandRegistry::instance().find(name) ||
                       (!name.empty() && !in.findScript(name + ".mel").empty());
    call.result = ScriptValue::ofInt(found ? 1 : 0);
}

void condition(Interpreter& in, CallContext& call) {
    CommandArgs a(call, {{"s", "state", 1},
                         {"delete", "delete", 0},
                         {"q", "query", 0},
                         {"d", "dependency", 1},
                         {"i", "initialize", 0},
                         {"scr", "script", 1}});
    if (a.positional.size() != 1) throw MelError{call.pos, "condition: give one condition name"};
    const std::string name = a.positional[0].asString();
    auto it = in.conditions.find(name);
    if (a.query) {
        if (it == in.conditions.end()) throw MelError{call.pos, "Condition '" + name + "' does not exist."};
        call.result = ScriptValue::ofInt(it->second ? 1 : 0);
        return;
    }
    if (a.has("delete")) {
        if (it == in.conditions.end()) throw MelError{call.pos, "Condition '" + name + "' does not exist."};
        in.conditions.erase(it);
        return;
    }
    in.conditions[name] = a.has("state") ? boolOf(a.value("state"), call.pos) : false;
    call.result = ScriptValue::ofString(name);
}

void makePaintable(Interpreter& in, CallContext& call) {
    CommandArgs a(call, {{"at", "attrType", 1},
                         {"ui", "uiName", 1},
                         {"rm", "remove", 0},
                         {"q", "query", 0},
                         {"ac", "activate", 1},
                         {"aca", "activateAll", 1},
                         {"sm", "shapeMode", 1},
                         {"ca", "clearAll", 0},
                         {"aa", "altAttribute", 1}});
    if (a.has("clearAll") && !a.query) {
        in.paintables.clear();
        return;
    }
    if (a.positional.size() != 2)
        throw MelError{call.pos, "makePaintable: give a node type and an attribute"};
    const std::string key = a.positional[0].asString() + "." + a.positional[1].asString();
    auto it = in.paintables.find(key);
    if (a.query) {
        // The bare query answers whether the attribute is registered, as a one-element int array.
        const bool known = it != in.paintables.end();
        const char* flags[] = {"attrType", "uiName", "shapeMode"};
        for (const char* f : flags)
            if (a.has(f)) {
                call.result =
                    ScriptValue::ofString(known && it->second.count(f) ? it->second.at(f) : std::string());
                return;
            }
        if (a.has("activate")) {
            call.result = ScriptValue::ofInt(known && it->second["activate"] != "0" ? 1 : 0);
            return;
        }
        call.result = ScriptValue::ofInts({known ? 1 : 0});
        return;
    }
    if (a.has("remove")) {
        if (it != in.paintables.end()) in.paintables.erase(it);
        return;
    }
    auto& entry = in.paintables[key];
    if (a.has("attrType")) entry["attrType"] = a.text("attrType");
    if (a.has("uiName")) entry["uiName"] = a.text("uiName");
    if (a.has("shapeMode")) entry["shapeMode"] = a.text("shapeMode");
    if (a.has("activate")) entry["activate"] = boolOf(a.value("activate"), call.pos) ? "1" : "0";
    if (!entry.count("activate")) entry["activate"] = "1";
}

void optionVar(Interpreter&, CallContext& call) {
    CommandArgs a(call, {{"iv", "intValue", 2},
                         {"fv", "floatValue", 2},
                         {"sv", "stringValue", 2},
                         {"q", "query", 0},
                         {"ex", "exists", 1},
                         {"rm", "remove", 1}});
    if (a.query) {
        if (a.positional.size() != 1) throw MelError{call.pos, "optionVar: give the variable to query"};
        const MString name = MayaInternal::toMString(a.positional[0].asString());
        bool exists = false;
        const MString text = MGlobal::optionVarStringValue(name, &exists);
        if (!exists) {
            call.result = ScriptValue::ofInt(0);
            return;
        }
        // The stored kind decides the answer's type.
        const double number = MGlobal::optionVarDoubleValue(name);
        if (text == MayaInternal::toMString(std::to_string(static_cast<long long>(number))))
            call.result = ScriptValue::ofInt(static_cast<long long>(number));
        else if (text.isDouble() && MayaInternal::toMString(scriptNumberText(number)) == text)
            call.result = ScriptValue::ofFloat(number);
        else
            call.result = ScriptValue::ofString(text.asChar());
        return;
    }
    if (a.has("exists")) {
        call.result =
            ScriptValue::ofInt(MGlobal::optionVarExists(MayaInternal::toMString(a.text("exists"))) ? 1 : 0);
        return;
    }
    if (a.has("remove")) MGlobal::removeOptionVar(MayaInternal::toMString(a.text("remove")));
    for (const auto& use : a.uses("intValue"))
        MGlobal::setOptionVarValue(MayaInternal::toMString(use[0].asString()),
                                   static_cast<int>(use[1].asInt()));
    for (const auto& use : a.uses("floatValue"))
        MGlobal::setOptionVarValue(MayaInternal::toMString(use[0].asString()), use[1].asFloat());
    for (const auto& use : a.uses("stringValue"))
        MGlobal::setOptionVarValue(MayaInternal::toMString(use[0].asString()),
                                   MayaInternal::toMString(use[1].asString()));
}

void currentCtx(Interpreter& in, CallContext& call) {
    if (!call.args.empty()) throw MelError{call.pos, "currentCtx: takes no arguments"};
    call.result = ScriptValue::ofString(in.currentContext);
}

void setToolTo(Interpreter& in, CallContext& call) {
    if (call.args.size() != 1) throw MelError{call.pos, "setToolTo: give one context"};
    const std::string name = call.args[0].asString();
    if (std::find(in.contexts.begin(), in.contexts.end(), name) == in.contexts.end())
        throw MelError{call.pos, "Context " + name + " does not exist."};
    in.currentContext = name;
}

// Controls exist only when a test made them (a batch session has no windows): existence queries answer
// whether one of that command's kind exists; editing stores each flag's value on it, querying answers it;
// editing or querying a missing control fails as for a missing control.
void uiControl(Interpreter& in, CallContext& call) {
    bool existsQuery = false, edit = false, query = false;
    for (const ScriptValue& v : call.args) {
        if (!isFlagValue(v)) continue;
        if (v.s == "-ex" || v.s == "-exists") existsQuery = true;
        if (v.s == "-e" || v.s == "-edit") edit = true;
        if (v.s == "-q" || v.s == "-query") query = true;
    }
    const std::string target = call.args.empty() ? std::string() : call.args.back().asString();
    auto found = in.uiControls.find(target);
    const bool exists = found != in.uiControls.end() && found->second.command == call.name;
    if (existsQuery) {
        call.result = ScriptValue::ofInt(exists ? 1 : 0);
        return;
    }
    if ((edit || query) && !exists) throw MelError{call.pos, call.name + ": Object '" + target + "' not found."};
    if (edit) {
        for (size_t k = 0; k + 1 < call.args.size(); ++k) {
            const ScriptValue& flag = call.args[k];
            if (!isFlagValue(flag) || flag.s == "-e" || flag.s == "-edit") continue;
            if (k + 2 < call.args.size() && !isFlagValue(call.args[k + 1]))
                found->second.values[flag.s] = call.args[k + 1].asString();
        }
        return;
    }
    if (query) {
        for (const ScriptValue& flag : call.args) {
            if (!isFlagValue(flag) || flag.s == "-q" || flag.s == "-query") continue;
            auto value = found->second.values.find(flag.s);
            call.result = ScriptValue::ofString(value == found->second.values.end() ? std::string() : value->second);
            return;
        }
        return;
    }
    throw MelError{call.pos, call.name + ": user interface controls cannot be created in this session."};
}

void confirmDialog(Interpreter&, CallContext& call) {
    // Without a window the dialog is dismissed at once.
    std::string dismiss;
    for (size_t k = 0; k + 1 < call.args.size(); ++k)
        if (call.args[k].s == "-ds" || call.args[k].s == "-dismissString")
            dismiss = call.args[k + 1].asString();
    call.result = ScriptValue::ofString(dismiss);
}

void showHelp(Interpreter&, CallContext& call) {
    call.result = ScriptValue::ofString(std::string());
}

void print(Interpreter&, CallContext& call) {
    for (const ScriptValue& v : call.args) std::fputs(v.asString().c_str(), stdout);
    std::fflush(stdout);
}

// The elements of an array, the characters of a string.
void size(Interpreter&, CallContext& call) {
    if (call.raw.size() != 1) throw MelError{call.pos, "size: give one value"};
    const ScriptValue& v = call.raw[0];
    call.result = ScriptValue::ofInt(static_cast<long long>(v.isArray() ? v.size() : v.asString().size()));
}

// A script's own warning: the host's warning of the text, as a command's displayWarning gives it, and the
// script goes on. -showLineNumber true puts the statement's place before the text as run-time errors give
// it ("line L: ", inside a script file "file: PATH line L: "); -noContext leaves every such context out.
void warning(Interpreter& in, CallContext& call) {
    CommandArgs a(call, {{"n", "noContext", 0}, {"sl", "showLineNumber", 1}});
    if (a.positional.size() != 1) throw MelError{call.pos, "warning: give one message"};
    std::string text = a.positional[0].asString();
    const bool lineNumber = a.has("showLineNumber") && boolOf(a.value("showLineNumber"), call.pos);
    if (lineNumber && !a.has("noContext")) {
        const std::string file = in.currentFile();
        text = (file.empty() ? std::string() : "file: " + file + " ") + "line " +
               std::to_string(call.pos.line) + ": " + text;
    }
    MGlobal::displayWarning(MayaInternal::toMString(text));
}

void python(Interpreter& in, CallContext& call) {
    if (call.args.size() != 1) throw MelError{call.pos, "python: give one command"};
    in.pythonLog.push_back(call.args[0].asString());
}

void evalDeferred(Interpreter& in, CallContext& call) {
    CommandArgs a(call, {{"lp", "lowestPriority", 0}, {"low", "lowPriority", 0}});
    if (a.positional.size() != 1) throw MelError{call.pos, "evalDeferred: give one command"};
    in.idleQueue.push_back(a.positional[0].asString());
}

}  // namespace

void addSystemCommands(Interpreter& interpreter) {
    interpreter.addBuiltin("loadPlugin", loadPlugin);
    interpreter.addBuiltin("unloadPlugin", unloadPlugin);
    interpreter.addBuiltin("pluginInfo", pluginInfo);
    interpreter.addBuiltin("source", source);
    interpreter.addBuiltin("exists", exists);
    interpreter.addBuiltin("condition", condition);
    interpreter.addBuiltin("makePaintable", makePaintable);
    interpreter.addBuiltin("optionVar", optionVar);
    interpreter.addBuiltin("currentCtx", currentCtx);
    interpreter.addBuiltin("setToolTo", setToolTo);
    for (const char* ui : {"intSliderGrp",   "floatSliderGrp",     "radioButtonGrp", "checkBoxGrp",
                           "textFieldGrp",   "textFieldButtonGrp", "optionMenuGrp",  "colorSliderGrp",
                           "button",         "checkBox",           "text",           "textField",
                           "window",         "columnLayout",       "rowLayout",      "formLayout",
                           "frameLayout",    "scrollLayout",       "menu",           "menuItem",
                           "iconTextButton", "optionMenu",         "floatField",     "intField",
                           "floatSlider",    "intSlider",          "radioButton",    "shelfButton"})
        interpreter.addBuiltin(ui, uiControl);
    interpreter.addBuiltin("confirmDialog", confirmDialog);
    interpreter.addBuiltin("showHelp", showHelp);
    interpreter.addBuiltin("print", print);
    interpreter.addBuiltin("warning", warning);
    interpreter.addBuiltin("python", python);
    interpreter.addBuiltin("size", size);
    interpreter.addBuiltin("evalDeferred", evalDeferred);
}

}  // namespace mel
}  // namespace MayaInternal
