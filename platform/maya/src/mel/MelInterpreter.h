#pragma once
// The host's script interpreter: runs parsed scripts, procedures, built-in and plug-in commands.
#include <maya/MStatus.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "MelAst.h"
#include "detail/ScriptValue.h"

namespace MayaInternal {
namespace mel {

// A script error: reported as one host error line, it ends the script.
struct MelError {
    Position pos;
    std::string message;
};

// What a built-in command receives: its name, its arguments (arrays spread out) and where it was called.
struct CallContext {
    std::string name;
    std::vector<ScriptValue> args;
    // The arguments as given, arrays whole.
    std::vector<ScriptValue> raw;
    Position pos;
    ScriptValue result;
};

class Interpreter;
// A built-in command; it throws MelError to fail with a message.
using Builtin = std::function<void(Interpreter&, CallContext&)>;

class Interpreter {
public:
    static Interpreter& instance();

    // Parses and runs script text; `result` is the value of the last statement. Errors are reported as host
    // errors with their line ("file: PATH line N: ..." inside sourced files) and give kFailure.
    MStatus run(const std::string& text, ScriptValue& result);
    // Runs a scene file's text: a line that fails is reported ("file: PATH line N: ...") and reading goes on
    // with the next, as the host reads scenes; kFailure when the text does not parse or any line failed.
    MStatus runScene(const std::string& text, const std::string& path);
    // Runs a script file, found as given or on the script path.
    MStatus sourceFile(const std::string& nameOrPath);
    // The file a script name stands for, or empty.
    std::string findScript(const std::string& nameOrPath) const;

    bool procedureExists(const std::string& name) const;
    bool builtinExists(const std::string& name) const { return fBuiltins.count(name) > 0; }
    std::vector<std::string>& scriptPath() { return fScriptPath; }
    // The script file being read, or empty for text given directly.
    std::string currentFile() const { return fOrigins.empty() ? std::string() : fOrigins.back(); }
    void addBuiltin(const std::string& name, Builtin builtin);

    // Calls a procedure or command with already evaluated arguments.
    ScriptValue invoke(const std::string& name, const std::vector<ScriptValue>& args, Position pos);

    // Forgets procedures, globals and the state of the built-in commands.
    void reset();

    // State the built-in commands keep.
    std::map<std::string, bool> conditions;
    std::map<std::string, std::map<std::string, std::string>> paintables;  // "type.attr" -> flag -> value
    std::string currentContext = "selectSuperContext";
    // Interface controls a test made exist, as an open window holds them: name -> (command, flag -> value).
    struct UiControl {
        std::string command;
        std::map<std::string, std::string> values;
    };
    std::map<std::string, UiControl> uiControls;
    // Contexts that exist by name: the host's own tools and those context commands made.
    std::vector<std::string> contexts;
    // Script text waiting for the host to be idle, and Python text recorded instead of run.
    std::vector<std::string> idleQueue;
    std::vector<std::string> pythonLog;
    // While a test records them, the script texts given to MGlobal::executeCommand with their
    // display and undo flags, oldest first.
    struct ScriptRun {
        std::string text;
        bool display = false;
        bool undo = false;
    };
    bool recordScripts = false;
    std::vector<ScriptRun> scriptLog;

private:
    Interpreter();

    struct Variable {
        ScriptValue value;
        ScriptValue::Type type = ScriptValue::Type::None;  // declared scalar type
        bool isArray = false;
    };
    struct Procedure {
        const Stmt* stmt = nullptr;
        std::shared_ptr<Script> owner;
    };
    using Scope = std::map<std::string, Variable>;
    struct Frame {
        std::vector<Scope> scopes;
    };
    enum class Flow { Normal, Return };

    MStatus runParsed(const std::shared_ptr<Script>& script, const std::string& origin, ScriptValue& result,
                      bool keepGoing = false);
    Flow execute(const Stmt& s, ScriptValue& last);
    Flow executeBlock(const std::vector<std::unique_ptr<Stmt>>& body, ScriptValue& last, bool newScope);
    void declare(const Stmt& s);
    void assign(const Stmt& s);
    ScriptValue evaluate(const Expr& e);
    ScriptValue commandStatement(const Stmt& s);
    ScriptValue binary(const Expr& e);
    ScriptValue callProcedure(const Procedure& proc, const std::vector<ScriptValue>& args, Position pos);
    ScriptValue runCommand(const std::string& name, const std::vector<ScriptValue>& args, Position pos);
    Variable* lookup(const std::string& name);
    static ScriptValue::Type typeOf(const std::string& typeName);

    std::map<std::string, Builtin> fBuiltins;
    std::map<std::string, Procedure> fProcedures;
    Scope fGlobals;
    std::vector<Frame> fFrames;
    std::vector<std::string> fScriptPath;
    std::vector<std::string> fOrigins;
    std::shared_ptr<Script> fCurrentScript;
    int fCallDepth = 0;
};

// Registers the built-in commands of each group.
void addAttributeCommands(Interpreter& interpreter);
void addSceneCommands(Interpreter& interpreter);
void addSystemCommands(Interpreter& interpreter);
void addDagCommands(Interpreter& interpreter);
void addGeometryCommands(Interpreter& interpreter);
// requires, fileInfo and currentUnit: the head of a scene file.
void addFileCommands(Interpreter& interpreter);
// Clear what the built-in commands of a group keep between calls.
void resetAttributeCommands();
void resetSceneCommands();

}  // namespace mel
}  // namespace MayaInternal
