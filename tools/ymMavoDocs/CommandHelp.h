#pragma once
// What the documentation pages hold: a command's help as the command gives it on -help, written into
// HTML with the characters HTML gives a meaning escaped.
#include <maya/MCommandResult.h>
#include <maya/MString.h>
#include <maya/MStringArray.h>
#include <mayasim/Scripting.h>

#include <string>
#include <vector>

namespace mavodocs {

inline std::string escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

inline bool endsWith(const std::string& name, const std::string& end) {
    return name.size() >= end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
}

// The tools' context commands and the tool commands their contexts run carry no help text (a context
// command given a flag it lacks makes a context); the lower-case spelling of the vertex-copy command
// is the same command as ymVertCopy.
inline bool hasNoPageOfItsOwn(const std::string& name) {
    return endsWith(name, "Context") || endsWith(name, "ToolCommand") || name == "ymvertcopy";
}

// The help a command gives on -help: its info message, or for the commands that answer with their
// help as the result, that result (one string, or one string a line). Empty when it has none.
inline std::string helpOf(const std::string& name) {
    mayasim::clearMessages();
    MCommandResult result;
    if (!mayasim::executeMel(name + " -help", result, false)) return std::string();
    const std::vector<std::string> info = mayasim::messageTexts(mayasim::MessageKind::Info);
    if (!info.empty() && info.back().size() >= 20) return info.back();
    MString one;
    MStringArray lines;
    std::string text;
    if (result.getResult(one)) {
        text = one.asChar();
    } else if (result.getResult(lines)) {
        for (unsigned int i = 0; i < lines.length(); ++i) {
            text += lines[i].asChar();
            if (!endsWith(text, "\n")) text += "\n";
        }
    }
    return text.size() >= 20 ? text : std::string();
}

}  // namespace mavodocs
