#include <maya/MPxToolCommand.h>

#include "ContextRegistry.h"
#include "detail/Access.h"

#include <cctype>
#include <cstdio>
#include <string>

namespace {

// A string as a MEL string literal, so that the echoed line runs the same arguments and nothing else.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default: out += c;
        }
    }
    return out + "\"";
}

// A flag word ("-strands") stands as it is; every other string is quoted.
bool isFlag(const std::string& text) {
    if (text.size() < 2 || text[0] != '-' || !std::isalpha(static_cast<unsigned char>(text[1]))) return false;
    for (char c : text.substr(1))
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}

std::string number(double value, bool integer) {
    if (integer) return std::to_string(static_cast<long long>(value));
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    return buffer;
}

// The command line Maya echoes for a finalized stroke: the first argument is the command's name.
std::string journalLine(const MArgList& args) {
    using Kind = MayaInternal::ArgItem::Kind;
    std::string line;
    bool first = true;
    auto add = [&](const std::string& word) {
        if (!line.empty()) line += ' ';
        line += word;
    };
    for (const MayaInternal::ArgItem& a : MayaInternal::ApiAccess::args(args)) {
        switch (a.kind) {
            case Kind::Bool: add(a.number != 0 ? "true" : "false"); break;
            case Kind::Int: add(number(a.number, true)); break;
            case Kind::Double: add(number(a.number, false)); break;
            case Kind::String: {
                const std::string text = a.text.asChar();
                add(first || isFlag(text) ? text : quoted(text));
                break;
            }
            case Kind::IntArray:
            case Kind::DoubleArray:
                for (double v : a.numbers) add(number(v, a.kind == Kind::IntArray));
                break;
            case Kind::StringArray:
                for (const MString& v : a.strings) add(quoted(v.asChar()));
                break;
        }
        first = false;
    }
    return line;
}

}  // namespace

MPxToolCommand::MPxToolCommand() = default;

MPxToolCommand::~MPxToolCommand() = default;

MStatus MPxToolCommand::doIt(const MArgList& args) {
    return MPxCommand::doIt(args);
}

MStatus MPxToolCommand::cancel() {
    return MStatus::kSuccess;
}

MStatus MPxToolCommand::finalize() {
    MArgList command;
    command.addArg(commandString());
    return doFinalize(command);
}

const char* MPxToolCommand::className() {
    return "MPxToolCommand";
}

MStatus MPxToolCommand::doFinalize(MArgList& command) {
    // Taken before the command may be deleted (a command that is not undoable is).
    std::string line = journalLine(command);
    MayaInternal::ContextRegistry& registry = MayaInternal::ContextRegistry::instance();
    const MStatus status = registry.finalize(this);
    if (status) registry.journal(std::move(line));
    return status;
}
