#pragma once
// An independent reader of Maya ASCII files for the tests: it splits the text into commands by the format's
// own rules (quoted strings, ';' ends) and checks each against the documented commands and flags, without
// the host's script interpreter.
#include <map>
#include <string>
#include <vector>

namespace mayascenetest {

struct AsciiCommand {
    std::string name;
    std::vector<std::string> words;  // after the name; quoted words keep their quotes
    int line = 0;
};

// A `file -r` line: the file, its namespace, its reference node, deferred (-dr 1) and locked (-lck).
struct AsciiReference {
    std::string file, ns, node;
    bool deferred = false, locked = false;
};

struct AsciiScene {
    std::vector<AsciiCommand> commands;
    std::vector<std::string> problems;
    // node -> type, node -> parent, "node.path" -> value words (quotes removed), connections.
    std::map<std::string, std::string> types;
    std::map<std::string, std::string> parents;
    std::map<std::string, std::vector<std::string>> values;
    std::map<std::string, bool> locked;
    std::vector<std::pair<std::string, std::string>> connections;
    std::vector<std::string> requiredPlugins;
    std::vector<AsciiReference> references;
    // reference node -> its edits, each as kind and three texts (quotes removed).
    std::map<std::string, std::vector<std::vector<std::string>>> referenceEdits;
};

AsciiScene checkAscii(const std::string& text);

}  // namespace mayascenetest
