#include "YtConfigFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <libgen.h>
#include <sstream>
#include <sys/stat.h>

#ifndef MAVO_SITE_LIBRARY_DIR
#define MAVO_SITE_LIBRARY_DIR "/usr/local/share/mavo"
#endif

std::map<std::string, YtConfigFile*>* YtConfigFile::singletons = nullptr;

YtConfigFile* YtConfigFile::getInstance(std::string name) {
    if (singletons) {
        const auto it = singletons->find(name);
        if (it != singletons->end()) return it->second;
    }
    // Readers may still hold the old map: it is retired, not freed, and stays reachable.
    static auto* retired = new std::vector<std::map<std::string, YtConfigFile*>*>();
    auto* next = singletons ? new std::map<std::string, YtConfigFile*>(*singletons)
                            : new std::map<std::string, YtConfigFile*>();
    YtConfigFile* inst = new YtConfigFile(name);
    (*next)[name] = inst;
    if (singletons) retired->push_back(singletons);
    singletons = next;
    return inst;
}

YtConfigFile::YtConfigFile(std::string name) : m_fileName(std::move(name)) {
    if (m_fileName.empty()) m_fileName = getConfigFileName();
    readConfigFile();
}

std::string YtConfigFile::getConfigFileName() const {
    if (const char* f = std::getenv("YTPE_CONFIGFILE")) return f;
    std::string base = __FILE__;
    const auto slash = base.rfind('/');
    if (slash != std::string::npos) base.erase(0, slash + 1);
    base += ".cfg";
    const char* dev = std::getenv("PIPELINE_DEV");
    const std::string folder = std::string(dev ? dev : MAVO_SITE_LIBRARY_DIR) + "/ytpecfg/";
    const std::string perUser = folder + m_env.getUserName() + "/" + base;
    if (exists(perUser)) return perUser;
    return folder + base;
}

std::string YtConfigFile::trim(std::string s) {
    const char* blanks = " \t\f\v\n\r";
    const auto b = s.find_first_not_of(blanks);
    if (b == std::string::npos) return std::string();
    const auto e = s.find_last_not_of(blanks);
    return s.substr(b, e - b + 1);
}

bool YtConfigFile::exists(std::string path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

void YtConfigFile::readConfigFile() {
    FILE* f = std::fopen(m_fileName.c_str(), "r");
    if (!f) {
        const int err = errno;
        std::cerr << "YtConfigFile: Failed to open " << m_fileName << " : " << std::strerror(err) << std::endl;
        return;
    }
    Sections sections;
    std::string current = "global";
    std::string line;
    bool firstLine = true;
    for (;;) {
        line.clear();
        int c;
        bool newline = false;
        while ((c = std::fgetc(f)) != EOF) {
            if (c == '\n') {
                newline = true;
                break;
            }
            line += static_cast<char>(c);
        }
        if (!newline) {
            if (std::ferror(f)) {
                const int err = errno;
                std::cerr << "YtConfigFile: Failed to read " << m_fileName << " : " << std::strerror(err) << std::endl;
            }
            break;  // a last line without its newline is not used
        }
        // Editors that save UTF-8 with a byte-order mark put it before the first line: it is no
        // part of the text, and left in place it would spoil the first header or key.
        if (firstLine && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
        firstLine = false;
        const std::string t = trim(line);
        if (t.empty() || t[0] == '#') continue;
        if (t.front() == '[' && t.back() == ']' && t.size() >= 2) {
            current = t.substr(1, t.size() - 2);
            continue;
        }
        const auto eq = t.find('=');
        if (eq == std::string::npos || eq == 0) continue;
        sections[current][t.substr(0, eq)] = t.substr(eq + 1);
    }
    std::fclose(f);
    std::lock_guard<std::mutex> g(m_lock);
    m_sections.swap(sections);
}

bool YtConfigFile::hasSection(std::string section) {
    std::lock_guard<std::mutex> g(m_lock);
    return m_sections.count(section) != 0;
}

bool YtConfigFile::hasKey(std::string section, std::string key) {
    std::lock_guard<std::mutex> g(m_lock);
    const auto s = m_sections.find(section);
    return s != m_sections.end() && s->second.count(key) != 0;
}

std::vector<std::string> YtConfigFile::getSectionList() {
    std::lock_guard<std::mutex> g(m_lock);
    std::vector<std::string> out;
    for (const auto& s : m_sections) out.push_back(s.first);
    return out;
}

std::vector<std::string> YtConfigFile::getKeyList(std::string section) {
    std::lock_guard<std::mutex> g(m_lock);
    std::vector<std::string> out;
    const auto s = m_sections.find(section);
    if (s != m_sections.end())
        for (const auto& k : s->second) out.push_back(k.first);
    return out;
}

std::string YtConfigFile::getValue(std::string section, std::string key, std::string def) {
    std::lock_guard<std::mutex> g(m_lock);
    const auto s = m_sections.find(section);
    if (s == m_sections.end()) return def;
    const auto k = s->second.find(key);
    return k == s->second.end() ? def : k->second;
}

std::int64_t YtConfigFile::getValueLong(std::string section, std::string key, std::int64_t def) {
    const std::string v = getValue(section, key, std::to_string(def));
    return std::strtoll(v.c_str(), nullptr, 10);
}

double YtConfigFile::getValueDouble(std::string section, std::string key, double def) {
    std::ostringstream os;
    os << def;
    const std::string v = getValue(section, key, os.str());
    return std::strtod(v.c_str(), nullptr);
}

namespace {
std::vector<std::string> splitCommas(const std::string& v) {
    std::vector<std::string> out;
    std::string item;
    std::istringstream is(v);
    while (std::getline(is, item, ',')) out.push_back(item);
    return out;
}
}  // namespace

std::vector<std::string> YtConfigFile::getValueList(std::string section, std::string key, std::string def) {
    return splitCommas(getValue(section, key, def));
}

std::vector<std::int64_t> YtConfigFile::getValueListLong(std::string section, std::string key, std::string def) {
    std::vector<std::int64_t> out;
    for (const auto& s : getValueList(section, key, def)) out.push_back(std::strtoll(s.c_str(), nullptr, 10));
    return out;
}

std::vector<double> YtConfigFile::getValueListDouble(std::string section, std::string key, std::string def) {
    std::vector<double> out;
    for (const auto& s : getValueList(section, key, def)) out.push_back(std::strtod(s.c_str(), nullptr));
    return out;
}

std::string YtConfigFile::getPathValue(std::string section, std::string key, std::string def) {
    std::vector<char> copy(m_fileName.begin(), m_fileName.end());
    copy.push_back('\0');
    return std::string(::dirname(copy.data())) + "/" + getValue(section, key, def);
}

void YtConfigFile::dump() {
    Sections copy;
    {
        std::lock_guard<std::mutex> g(m_lock);
        copy = m_sections;
    }
    for (const auto& s : copy)
        for (const auto& k : s.second) std::cerr << s.first << " => " << k.first << ":" << k.second << std::endl;
}
