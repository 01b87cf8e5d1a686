#include "MelInterpreter.h"

#include <maya/MArgList.h>
#include <maya/MGlobal.h>
#include <sys/stat.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "HostText.h"
#include "MelParser.h"
#include "detail/Access.h"
#include "detail/CommandRegistry.h"
#include "detail/Modules.h"

namespace MayaInternal {
namespace mel {

namespace {

using Type = ScriptValue::Type;

std::vector<std::string> builtinContexts() {
    return {"selectSuperContext", "moveSuperContext", "RotateSuperContext", "scaleSuperContext"};
}

// Deepest chain of procedure calls before the interpreter gives up (runaway recursion).
constexpr int kMaxCallDepth = 256;

bool isFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void spread(const ScriptValue& v, std::vector<ScriptValue>& out) {
    if (v.isArray()) {
        for (size_t k = 0; k < v.size(); ++k) out.push_back(v.element(k));
    } else if (v.type == Type::Vector) {
        for (double c : v.v) out.push_back(ScriptValue::ofFloat(c));
    } else if (v.type != Type::None) {
        out.push_back(v);
    }
}

const char* typeName(const ScriptValue& v) {
    switch (v.elementType()) {
        case Type::Int:
            return "int";
        case Type::Float:
            return "float";
        case Type::Vector:
            return "vector";
        default:
            return "string";
    }
}

// The value a variable of a declared type holds, converted as assignment converts.
ScriptValue conform(const ScriptValue& value, Type type, bool isArray, Position pos) {
    if (type == Type::None) return value;
    if (isArray) return value.convertedTo(ScriptValue::emptyArray(type).type);
    if (value.isArray())
        throw MelError{pos, std::string("Cannot convert data of type ") + typeName(value) + "[] to type " +
                                typeName(ScriptValue::emptyArray(type).element(0)) + "."};
    return value.convertedTo(type);
}

}  // namespace

Interpreter& Interpreter::instance() {
    // Never destroyed: plug-in commands torn down at exit may still run scripts.
    static Interpreter* interpreter = new Interpreter;
    return *interpreter;
}

Interpreter::Interpreter() {
    if (const char* env = std::getenv("MAYA_SCRIPT_PATH")) {
        std::stringstream ss(env);
        std::string dir;
        while (std::getline(ss, dir, ':'))
            if (!dir.empty()) fScriptPath.push_back(dir);
    }
    for (const std::string& dir : moduleFolders().scripts) fScriptPath.push_back(dir);
    contexts = builtinContexts();
    addAttributeCommands(*this);
    addSceneCommands(*this);
    addSystemCommands(*this);
    addDagCommands(*this);
    addGeometryCommands(*this);
    addFileCommands(*this);
}

void Interpreter::addBuiltin(const std::string& name, Builtin builtin) {
    fBuiltins[name] = std::move(builtin);
    CommandRegistry::instance().reserve(name);
}

void Interpreter::reset() {
    fProcedures.clear();
    fGlobals.clear();
    conditions.clear();
    paintables.clear();
    uiControls.clear();
    currentContext = "selectSuperContext";
    contexts = builtinContexts();
    idleQueue.clear();
    pythonLog.clear();
    resetAttributeCommands();
    resetSceneCommands();
}

bool Interpreter::procedureExists(const std::string& name) const {
    return fProcedures.count(name) > 0;
}

std::string Interpreter::findScript(const std::string& nameOrPath) const {
    if (nameOrPath.empty()) return std::string();
    std::vector<std::string> names{nameOrPath};
    if (nameOrPath.size() < 4 || nameOrPath.compare(nameOrPath.size() - 4, 4, ".mel") != 0)
        names.push_back(nameOrPath + ".mel");
    for (const std::string& n : names) {
        if (n[0] == '/' || n.compare(0, 2, "./") == 0) {
            if (isFile(n)) return n;
            continue;
        }
        for (const std::string& dir : fScriptPath)
            if (isFile(dir + "/" + n)) return dir + "/" + n;
        if (n.find('/') != std::string::npos && isFile(n)) return n;
    }
    return std::string();
}

MStatus Interpreter::run(const std::string& text, ScriptValue& result) {
    auto script = std::make_shared<Script>();
    ParseError error;
    if (!parseScript(text, *script, error)) {
        const std::string where =
            fOrigins.empty() || fOrigins.back().empty() ? std::string() : "file: " + fOrigins.back() + " ";
        MGlobal::displayError(MayaInternal::toMString(where + "Line " + std::to_string(error.pos.line) + "." +
                                                      std::to_string(error.pos.column) + ": " +
                                                      error.message));
        return MStatus::kFailure;
    }
    return runParsed(script, fOrigins.empty() ? std::string() : fOrigins.back(), result);
}

MStatus Interpreter::runScene(const std::string& text, const std::string& path) {
    fOrigins.push_back(path);
    auto script = std::make_shared<Script>();
    ParseError error;
    MStatus s = MStatus::kFailure;
    ScriptValue ignored;
    if (parseScript(text, *script, error))
        s = runParsed(script, path, ignored, true);
    else
        MGlobal::displayError(
            MayaInternal::toMString("file: " + path + " Line " + std::to_string(error.pos.line) + "." +
                                    std::to_string(error.pos.column) + ": " + error.message));
    fOrigins.pop_back();
    return s;
}

MStatus Interpreter::sourceFile(const std::string& nameOrPath) {
    const std::string path = findScript(nameOrPath);
    if (path.empty()) {
        MGlobal::displayError(
            MayaInternal::toMString("Cannot find file \"" + nameOrPath + "\" for source statement."));
        return MStatus::kNotFound;
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    fOrigins.push_back(path);
    ScriptValue ignored;
    MStatus s = run(text.str(), ignored);
    fOrigins.pop_back();
    return s;
}

MStatus Interpreter::runParsed(const std::shared_ptr<Script>& script, const std::string& origin,
                               ScriptValue& result, bool keepGoing) {
    const size_t frames = fFrames.size();
    fFrames.push_back(Frame{{Scope()}});
    std::shared_ptr<Script> previous = fCurrentScript;
    fCurrentScript = script;
    MStatus status = MStatus::kSuccess;
    result = ScriptValue();
    const auto report = [&](const MelError& e) {
        if (!e.message.empty()) {
            const std::string where = origin.empty() ? std::string() : "file: " + origin + " ";
            MGlobal::displayError(
                MayaInternal::toMString(where + "line " + std::to_string(e.pos.line) + ": " + e.message));
        }
        status = MStatus::kFailure;
    };
    try {
        for (const auto& s : script->statements) {
            try {
                if (execute(*s, result) == Flow::Return) break;
            } catch (const MelError& e) {
                if (!keepGoing) throw;
                report(e);
                // What the failed line had open (procedure frames, blocks) is gone with it.
                fFrames.resize(frames + 1);
                fFrames.back().scopes.resize(1);
            }
        }
    } catch (const MelError& e) {
        report(e);
    }
    fCurrentScript = previous;
    fFrames.resize(frames);
    return status;
}

Interpreter::Flow Interpreter::executeBlock(const std::vector<std::unique_ptr<Stmt>>& body, ScriptValue& last,
                                            bool newScope) {
    if (newScope) fFrames.back().scopes.emplace_back();
    Flow flow = Flow::Normal;
    try {
        for (const auto& s : body) {
            flow = execute(*s, last);
            if (flow == Flow::Return) break;
        }
    } catch (...) {
        if (newScope) fFrames.back().scopes.pop_back();
        throw;
    }
    if (newScope) fFrames.back().scopes.pop_back();
    return flow;
}

Interpreter::Flow Interpreter::execute(const Stmt& s, ScriptValue& last) {
    switch (s.kind) {
        case Stmt::Kind::Empty:
            return Flow::Normal;
        case Stmt::Kind::Command:
            last = commandStatement(s);
            return Flow::Normal;
        case Stmt::Kind::Expression:
            last = evaluate(*s.expr);
            return Flow::Normal;
        case Stmt::Kind::Declare:
            declare(s);
            return Flow::Normal;
        case Stmt::Kind::Assign:
            assign(s);
            return Flow::Normal;
        case Stmt::Kind::If: {
            const bool condition = evaluate(*s.expr).truth();
            if (condition) return execute(*s.body[0], last);
            if (s.body.size() > 1) return execute(*s.body[1], last);
            return Flow::Normal;
        }
        case Stmt::Kind::Block:
            return executeBlock(s.body, last, true);
        case Stmt::Kind::Proc:
            fProcedures[s.name] = Procedure{&s, fCurrentScript};
            return Flow::Normal;
        case Stmt::Kind::Return:
            last = s.expr ? evaluate(*s.expr) : ScriptValue();
            return Flow::Return;
    }
    return Flow::Normal;
}

Type Interpreter::typeOf(const std::string& typeName) {
    if (typeName == "int") return Type::Int;
    if (typeName == "float") return Type::Float;
    if (typeName == "vector") return Type::Vector;
    if (typeName == "matrix") return Type::Float;
    return Type::String;
}

Interpreter::Variable* Interpreter::lookup(const std::string& name) {
    if (!fFrames.empty()) {
        auto& scopes = fFrames.back().scopes;
        for (auto it = scopes.rbegin(); it != scopes.rend(); ++it) {
            auto found = it->find(name);
            if (found != it->end()) return &found->second;
        }
    }
    auto g = fGlobals.find(name);
    return g == fGlobals.end() ? nullptr : &g->second;
}

void Interpreter::declare(const Stmt& s) {
    const Type type = typeOf(s.type);
    for (const Declarator& d : s.declarators) {
        Variable v;
        v.type = type;
        v.isArray = d.isArray;
        if (d.init) {
            v.value = conform(evaluate(*d.init), type, d.isArray, d.pos);
        } else if (d.isArray) {
            v.value = ScriptValue::emptyArray(type);
            const long long n = d.size ? evaluate(*d.size).asInt() : 0;
            if (n < 0 || n > 1000000) throw MelError{d.pos, "Invalid array size."};
            for (long long k = 0; k < n; ++k) v.value.append(ScriptValue::ofInt(0));
        } else {
            v.value = ScriptValue::ofInt(0).convertedTo(type);
        }
        if (s.isGlobal) {
            auto existing = fGlobals.find(d.name);
            if (existing != fGlobals.end() && !d.init) continue;
            fGlobals[d.name] = v;
        } else {
            if (fFrames.empty()) fFrames.push_back(Frame{{Scope()}});
            fFrames.back().scopes.back()[d.name] = v;
        }
    }
}

void Interpreter::assign(const Stmt& s) {
    ScriptValue value = evaluate(*s.expr);
    Variable* var = lookup(s.name);
    if (!var) {
        // An assignment to an unknown variable declares it with the value's type.
        Variable v;
        v.type = value.elementType();
        v.isArray = value.isArray();
        if (s.index) {
            v.isArray = true;
            v.value = ScriptValue::emptyArray(v.type);
        }
        fFrames.back().scopes.back()[s.name] = v;
        var = lookup(s.name);
    }
    if (!s.index) {
        var->value = conform(value, var->type, var->isArray, s.pos);
        return;
    }
    if (!var->isArray) throw MelError{s.pos, "\"$" + s.name + "\" is not an array."};
    const long long index = evaluate(*s.index).asInt();
    if (index < 0 || index > 10000000) throw MelError{s.pos, "Array index out of range."};
    while (var->value.size() <= static_cast<size_t>(index)) var->value.append(ScriptValue::ofInt(0));
    switch (var->value.type) {
        case Type::IntArray:
            var->value.ia[static_cast<size_t>(index)] = value.asInt();
            break;
        case Type::FloatArray:
            var->value.fa[static_cast<size_t>(index)] = value.asFloat();
            break;
        default:
            var->value.sa[static_cast<size_t>(index)] = value.asString();
    }
}

ScriptValue Interpreter::commandStatement(const Stmt& s) {
    std::vector<ScriptValue> args;
    for (const auto& a : s.args) args.push_back(evaluate(*a));
    return invoke(s.name, args, s.pos);
}

ScriptValue Interpreter::evaluate(const Expr& e) {
    switch (e.kind) {
        case Expr::Kind::Int:
            return ScriptValue::ofInt(e.intValue);
        case Expr::Kind::Float:
            return ScriptValue::ofFloat(e.floatValue);
        case Expr::Kind::String:
        case Expr::Kind::Word:
            return ScriptValue::ofString(e.text);
        case Expr::Kind::Variable: {
            Variable* var = lookup(e.text);
            if (!var) throw MelError{e.pos, "\"$" + e.text + "\" is an undeclared variable."};
            if (e.children.empty()) return var->value;
            const long long index = evaluate(*e.children[0]).asInt();
            if (!var->value.isArray()) throw MelError{e.pos, "\"$" + e.text + "\" is not an array."};
            if (index < 0) throw MelError{e.pos, "Array index out of range."};
            return var->value.element(static_cast<size_t>(index));
        }
        case Expr::Kind::Call: {
            std::vector<ScriptValue> args;
            for (const auto& c : e.children) args.push_back(evaluate(*c));
            return invoke(e.text, args, e.pos);
        }
        case Expr::Kind::Command: {
            ScriptValue last;
            execute(*e.command, last);
            return last;
        }
        case Expr::Kind::Unary: {
            const ScriptValue x = evaluate(*e.children[0]);
            if (e.text == "!") return ScriptValue::ofInt(x.truth() ? 0 : 1);
            if (e.text == "+") return x;
            if (x.type == Type::Int) return ScriptValue::ofInt(-x.i);
            if (x.type == Type::Vector) return ScriptValue::ofVector(-x.v[0], -x.v[1], -x.v[2]);
            return ScriptValue::ofFloat(-x.asFloat());
        }
        case Expr::Kind::Binary:
            return binary(e);
        case Expr::Kind::ArrayLiteral: {
            std::vector<ScriptValue> items;
            Type type = Type::Int;
            for (const auto& c : e.children) {
                items.push_back(evaluate(*c));
                const Type t = items.back().elementType();
                if (t == Type::String)
                    type = Type::String;
                else if (t == Type::Float && type == Type::Int)
                    type = Type::Float;
            }
            ScriptValue array = ScriptValue::emptyArray(items.empty() ? Type::String : type);
            for (const ScriptValue& v : items) array.append(v);
            return array;
        }
        case Expr::Kind::VectorLiteral:
            return ScriptValue::ofVector(evaluate(*e.children[0]).asFloat(),
                                         evaluate(*e.children[1]).asFloat(),
                                         evaluate(*e.children[2]).asFloat());
    }
    return ScriptValue();
}

ScriptValue Interpreter::binary(const Expr& e) {
    const std::string& op = e.text;
    if (op == "&&" || op == "||") {
        const bool left = evaluate(*e.children[0]).truth();
        if (op == "&&" && !left) return ScriptValue::ofInt(0);
        if (op == "||" && left) return ScriptValue::ofInt(1);
        return ScriptValue::ofInt(evaluate(*e.children[1]).truth() ? 1 : 0);
    }
    const ScriptValue l = evaluate(*e.children[0]);
    const ScriptValue r = evaluate(*e.children[1]);
    const bool strings = l.type == Type::String || r.type == Type::String;
    if (op == "+" && strings) return ScriptValue::ofString(l.asString() + r.asString());
    if (op == "==" || op == "!=" || op == "<" || op == ">" || op == "<=" || op == ">=") {
        int c;
        if (l.type == Type::String && r.type == Type::String) {
            c = l.s.compare(r.s);
        } else {
            const double a = l.asFloat(), b = r.asFloat();
            c = a < b ? -1 : (a > b ? 1 : 0);
        }
        const bool t = op == "=="   ? c == 0
                       : op == "!=" ? c != 0
                       : op == "<"  ? c < 0
                       : op == ">"  ? c > 0
                       : op == "<=" ? c <= 0
                                    : c >= 0;
        return ScriptValue::ofInt(t ? 1 : 0);
    }
    if (l.type == Type::Int && r.type == Type::Int) {
        const long long a = l.i, b = r.i;
        if ((op == "/" || op == "%") && b == 0) throw MelError{e.pos, "Divide by zero."};
        if (op == "/" && a == LLONG_MIN && b == -1) return ScriptValue::ofInt(a);
        if (op == "%" && b == -1) return ScriptValue::ofInt(0);
        // Wrapping arithmetic: scripts see 64-bit integers that overflow silently.
        const auto ua = static_cast<unsigned long long>(a), ub = static_cast<unsigned long long>(b);
        if (op == "+") return ScriptValue::ofInt(static_cast<long long>(ua + ub));
        if (op == "-") return ScriptValue::ofInt(static_cast<long long>(ua - ub));
        if (op == "*") return ScriptValue::ofInt(static_cast<long long>(ua * ub));
        if (op == "/") return ScriptValue::ofInt(a / b);
        return ScriptValue::ofInt(a % b);
    }
    const double a = l.asFloat(), b = r.asFloat();
    if (op == "+") return ScriptValue::ofFloat(a + b);
    if (op == "-") return ScriptValue::ofFloat(a - b);
    if (op == "*") return ScriptValue::ofFloat(a * b);
    if (op == "/") {
        if (b == 0) throw MelError{e.pos, "Divide by zero."};
        return ScriptValue::ofFloat(a / b);
    }
    if (b == 0) throw MelError{e.pos, "Divide by zero."};
    return ScriptValue::ofFloat(std::fmod(a, b));
}

ScriptValue Interpreter::invoke(const std::string& name, const std::vector<ScriptValue>& args, Position pos) {
    auto proc = fProcedures.find(name);
    if (proc != fProcedures.end()) return callProcedure(proc->second, args, pos);
    auto builtin = fBuiltins.find(name);
    if (builtin != fBuiltins.end()) {
        CallContext call;
        call.name = name;
        call.pos = pos;
        call.raw = args;
        for (const ScriptValue& a : args) spread(a, call.args);
        builtin->second(*this, call);
        return call.result;
    }
    if (CommandRegistry::instance().find(name)) return runCommand(name, args, pos);
    // A procedure unknown so far is looked for in a script file of its name, which is then sourced.
    const std::string file = findScript(name + ".mel");
    if (!file.empty()) {
        if (!sourceFile(file)) throw MelError{pos, std::string()};
        proc = fProcedures.find(name);
        if (proc != fProcedures.end()) return callProcedure(proc->second, args, pos);
    }
    throw MelError{pos, "Cannot find procedure \"" + name + "\"."};
}

ScriptValue Interpreter::callProcedure(const Procedure& proc, const std::vector<ScriptValue>& args,
                                       Position pos) {
    const Stmt& p = *proc.stmt;
    if (args.size() != p.params.size())
        throw MelError{pos, "Wrong number of arguments on call to " + p.name + "."};
    if (fCallDepth >= kMaxCallDepth)
        throw MelError{pos, "Procedure calls nested too deeply in " + p.name + "."};
    Frame frame{{Scope()}};
    for (size_t k = 0; k < args.size(); ++k) {
        Variable v;
        v.type = typeOf(p.params[k].type);
        v.isArray = p.params[k].isArray;
        v.value = conform(args[k], v.type, v.isArray, pos);
        frame.scopes.back()[p.params[k].name] = v;
    }
    // Keep the procedure's script alive while it runs, even if it redefines itself.
    const std::shared_ptr<Script> keep = proc.owner;
    std::shared_ptr<Script> previous = fCurrentScript;
    fCurrentScript = keep;
    fFrames.push_back(std::move(frame));
    ++fCallDepth;
    ScriptValue last;
    Flow flow = Flow::Normal;
    try {
        flow = executeBlock(p.body, last, false);
    } catch (...) {
        --fCallDepth;
        fFrames.pop_back();
        fCurrentScript = previous;
        throw;
    }
    --fCallDepth;
    fFrames.pop_back();
    fCurrentScript = previous;
    if (p.returnType.empty()) return ScriptValue();
    const Type rt = typeOf(p.returnType);
    if (flow != Flow::Return)
        return p.returnsArray ? ScriptValue::emptyArray(rt) : ScriptValue::ofInt(0).convertedTo(rt);
    return conform(last, rt, p.returnsArray, pos);
}

ScriptValue Interpreter::runCommand(const std::string& name, const std::vector<ScriptValue>& args,
                                    Position pos) {
    MArgList list;
    for (const ScriptValue& a : args) {
        // An array stays one argument, as the command's asIntArray/asDoubleArray/asStringArray read it;
        // the syntax parser spreads it where single values are wanted.
        if (a.isArray()) {
            ArgItem item;
            if (a.type == Type::IntArray) {
                item.kind = ArgItem::Kind::IntArray;
                item.numbers.assign(a.ia.begin(), a.ia.end());
            } else if (a.type == Type::FloatArray) {
                item.kind = ArgItem::Kind::DoubleArray;
                item.numbers = a.fa;
            } else {
                item.kind = ArgItem::Kind::StringArray;
                for (const std::string& s : a.sa) item.strings.push_back(MayaInternal::toMString(s));
            }
            ApiAccess::addArg(list, item);
            continue;
        }
        std::vector<ScriptValue> flat;
        spread(a, flat);
        for (const ScriptValue& v : flat) {
            if (v.type == Type::Int && v.i >= INT_MIN && v.i <= INT_MAX)
                list.addArg(static_cast<int>(v.i));
            else if (v.type == Type::Int || v.type == Type::Float)
                list.addArg(v.asFloat());
            else
                list.addArg(MayaInternal::toMString(v.asString()));
        }
    }
    const CommandType* type = CommandRegistry::instance().find(name);
    ScriptValue result;
    MStatus status;
    try {
        status = CommandRegistry::instance().run(*type, list, result);
    } catch (const MelError&) {
        throw;
    } catch (...) {
        throw MelError{pos, name + ": an exception left the command."};
    }
    // A failing command ends the script; what went wrong is the command's to report.
    if (!status) throw MelError{pos, std::string()};
    return result;
}

}  // namespace mel
}  // namespace MayaInternal
