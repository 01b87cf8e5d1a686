// Writes the documentation folder that ymMavoHelp opens: index.html naming every command that has a
// help text, one page per command holding that text as the command gives it on -help, and the
// "braids" topic of the help's example naming the braid commands.
#include <maya/MCommandResult.h>
#include <maya/MString.h>
#include <maya/MStringArray.h>
#include <mayasim/Session.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "CommandHelp.h"

namespace fs = std::filesystem;

using mavodocs::escaped;
using mavodocs::helpOf;

namespace {

std::string page(const std::string& title, const std::string& body) {
    return "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" + escaped(title) +
           "</title>\n</head>\n<body>\n<h1>" + escaped(title) + "</h1>\n" + body + "</body>\n</html>\n";
}

std::string links(const std::vector<std::string>& names, const std::string& prefix) {
    std::string list = "<ul>\n";
    for (const std::string& n : names)
        list += "<li><a href=\"" + prefix + escaped(n) + ".html\">" + escaped(n) + "</a></li>\n";
    return list + "</ul>\n";
}

// The pages of an earlier run go first, so that a command dropped since leaves no page behind; only
// the pages themselves, whatever else the folder holds.
bool clearPages(const fs::path& folder) {
    std::error_code ec;
    for (const fs::path& dir : {folder, folder / "braids"}) {
        std::vector<fs::path> pages;
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
            if (it->path().extension() == ".html" && it->is_regular_file()) pages.push_back(it->path());
        for (std::size_t i = 0; !ec && i < pages.size(); ++i) fs::remove(pages[i], ec);
        if (ec) {
            std::cerr << "ymMavoDocs: cannot clear " << dir << ": " << ec.message() << "\n";
            return false;
        }
    }
    return true;
}

bool write(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
    return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: ymMavoDocs <documentation folder>\n";
        return 2;
    }
    const fs::path folder(argv[1]);
    std::error_code ec;
    fs::create_directories(folder / "braids", ec);
    if (ec) {
        std::cerr << "ymMavoDocs: cannot make " << (folder / "braids") << ": " << ec.message() << "\n";
        return 1;
    }
    if (!clearPages(folder)) return 1;
    mayasim::Session session;
    const std::string module = MAVO_MODULE_DIR;
    mayasim::setPluginPath({module + "/ymMavo/plug-ins"});
    mayasim::setScriptPath({module + "/ymMavo/scripts"});
    const std::vector<std::string> host = mayasim::commandNames();
    if (!mayasim::loadPlugin("ymMavo")) {
        std::cerr << "ymMavoDocs: ymMavo does not load from " << module << "\n";
        return 1;
    }
    std::vector<std::string> names, braids;
    for (const std::string& name : mayasim::commandNames()) {
        if (std::find(host.begin(), host.end(), name) != host.end()) continue;
        if (mavodocs::hasNoPageOfItsOwn(name)) continue;
        const std::string help = helpOf(name);
        if (help.empty()) continue;
        if (!write(folder / (name + ".html"), page(name, "<pre>" + escaped(help) + "</pre>\n"))) {
            std::cerr << "ymMavoDocs: cannot write the page of " << name << "\n";
            return 1;
        }
        names.push_back(name);
        if (name.find("Braid") != std::string::npos || name.find("Trelix") != std::string::npos) braids.push_back(name);
    }
    std::sort(names.begin(), names.end());
    std::sort(braids.begin(), braids.end());
    const std::string intro = "<p>Each command also shows its help in Maya with <code>-help</code>.</p>\n";
    if (!write(folder / "index.html", page("Mavo commands", intro + links(names, ""))) ||
        !write(folder / "braids" / "index.html", page("Mavo braid commands", intro + links(braids, "../")))) {
        std::cerr << "ymMavoDocs: cannot write the index pages\n";
        return 1;
    }
    std::cout << names.size() << " command pages in " << folder << "\n";
    return 0;
}
