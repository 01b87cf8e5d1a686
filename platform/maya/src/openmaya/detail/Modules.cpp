#include "detail/Modules.h"

#include <maya/MTypes.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace MayaInternal {

namespace fs = std::filesystem;

namespace {

// Module files are a few lines; anything larger is not a module description.
constexpr std::uintmax_t kMaxModuleFileBytes = 1 << 20;

std::vector<std::string> splitPath(const char* text) {
    std::vector<std::string> out;
    if (!text) return out;
    std::stringstream ss(text);
    std::string part;
    while (std::getline(ss, part, ':'))
        if (!part.empty()) out.push_back(part);
    return out;
}

std::string resolved(const fs::path& base, const std::string& path) {
    const fs::path p(path);
    return (p.is_absolute() ? p : base / p).lexically_normal().string();
}

void appendEnv(const std::string& name, const std::string& value) {
    const char* old = std::getenv(name.c_str());
    const std::string joined = old && *old ? std::string(old) + ":" + value : value;
    ::setenv(name.c_str(), joined.c_str(), 1);
}

struct Module {
    fs::path root;
    bool applies = false;
    std::string plugins, scripts, icons;
};

void finish(const Module& m, ModuleFolders& out) {
    if (!m.applies) return;
    out.plugins.push_back(m.plugins.empty() ? (m.root / "plug-ins").string() : m.plugins);
    out.scripts.push_back(m.scripts.empty() ? (m.root / "scripts").string() : m.scripts);
    out.icons.push_back(m.icons.empty() ? (m.root / "icons").string() : m.icons);
}

// One description line "+ [KEY:VALUE ...] name version path"; the conditions Maya knows
// (MAYAVERSION, PLATFORM, LOCALE) must all hold for the module to apply.
Module parseHeader(const std::string& line, const fs::path& fileDir, const std::string& release) {
    std::stringstream ss(line.substr(1));
    std::vector<std::string> words;
    for (std::string w; ss >> w;) words.push_back(w);
    Module m;
    size_t i = 0;
    bool ok = true;
    for (; i < words.size(); ++i) {
        const size_t colon = words[i].find(':');
        if (colon == std::string::npos || colon == 0) break;
        const std::string key = words[i].substr(0, colon), value = words[i].substr(colon + 1);
        if (key == "MAYAVERSION") ok = ok && value == release;
        else if (key == "PLATFORM") ok = ok && value == "linux";
        else if (key == "LOCALE") ok = ok && (value == "en_US" || value.empty());
        else break;
    }
    if (words.size() < i + 3) return m;  // name, version and path are all required
    m.root = fs::path(resolved(fileDir, words[i + 2]));
    m.applies = ok;
    return m;
}

// A line inside a module's block: "folder: path" overrides a standard folder, "VAR:=value" sets a
// variable, "VAR+:=value" appends to it (values relative to the module's root).
void parseSetting(std::string line, Module& m, ModuleFolders& out) {
    if (!m.applies) return;
    if (line.rfind("[r]", 0) == 0) line = line.substr(3);
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos) return;
    line = line.substr(start);
    for (const char* folder : {"plug-ins:", "scripts:", "icons:"}) {
        const std::string f(folder);
        if (line.rfind(f, 0) == 0) {
            std::string value = line.substr(f.size());
            value.erase(0, value.find_first_not_of(" \t"));
            const std::string path = resolved(m.root, value);
            if (f == "plug-ins:") m.plugins = path;
            else if (f == "scripts:") m.scripts = path;
            else m.icons = path;
            return;
        }
    }
    const size_t eq = line.find(":=");
    if (eq == std::string::npos || eq == 0) return;
    const bool append = line[eq - 1] == '+';
    std::string name = line.substr(0, append ? eq - 1 : eq);
    name.erase(name.find_last_not_of(" \t") + 1);
    std::string value = line.substr(eq + 2);
    value.erase(0, value.find_first_not_of(" \t"));
    value.erase(value.find_last_not_of(" \t\r") + 1);
    const std::string path = resolved(m.root, value);
    if (name == "MAYA_PLUG_IN_PATH") out.plugins.push_back(path);
    else if (name == "MAYA_SCRIPT_PATH") out.scripts.push_back(path);
    else if (name == "XBMLANGPATH") out.icons.push_back(path);
    else if (append) appendEnv(name, path);
    else ::setenv(name.c_str(), path.c_str(), 1);
}

void readFile(const fs::path& file, const std::string& release, ModuleFolders& out) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec) || fs::file_size(file, ec) > kMaxModuleFileBytes) return;
    std::ifstream in(file);
    Module current;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("//", 0) == 0 || line.find_first_not_of(" \t") == std::string::npos) continue;
        if (line[0] == '+' || line[0] == '-') {
            finish(current, out);
            // A line starting with '-' describes a module that is switched off.
            current = line[0] == '+' ? parseHeader(line, file.parent_path(), release) : Module{};
            continue;
        }
        parseSetting(line, current, out);
    }
    finish(current, out);
}

}  // namespace

ModuleFolders readModuleFolders(const std::vector<std::string>& directories, const std::string& release) {
    ModuleFolders out;
    for (const std::string& dir : directories) {
        std::error_code ec;
        std::vector<fs::path> files;
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) files.push_back(it->path());
        // Every file of a module folder is a description, whatever its extension, read in name order.
        std::sort(files.begin(), files.end());
        for (const fs::path& f : files) readFile(f, release, out);
    }
    return out;
}

const ModuleFolders& moduleFolders() {
    static const ModuleFolders folders =
        readModuleFolders(splitPath(std::getenv("MAYA_MODULE_PATH")), std::to_string(MAYA_API_VERSION / 10000));
    return folders;
}

}  // namespace MayaInternal
