#pragma once
// Site configuration files: sections of key-value entries, one shared instance per requested name.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "YtEnvHelper.h"

class YtConfigFile {
public:
    static YtConfigFile* getInstance(std::string name);
    explicit YtConfigFile(std::string name);
    YtConfigFile(const YtConfigFile&) = delete;
    YtConfigFile& operator=(const YtConfigFile&) = delete;

    std::string getConfigFileName() const;
    void readConfigFile();
    void refresh() { readConfigFile(); }
    static std::string trim(std::string s);
    static bool exists(std::string path);
    bool hasSection(std::string section);
    bool hasKey(std::string section, std::string key);
    std::vector<std::string> getSectionList();
    std::vector<std::string> getKeyList(std::string section);
    std::string getValue(std::string section, std::string key, std::string def);
    std::int64_t getValueLong(std::string section, std::string key, std::int64_t def);
    double getValueDouble(std::string section, std::string key, double def);
    std::vector<std::string> getValueList(std::string section, std::string key, std::string def);
    std::vector<std::int64_t> getValueListLong(std::string section, std::string key, std::string def);
    std::vector<double> getValueListDouble(std::string section, std::string key, std::string def);
    std::string getPathValue(std::string section, std::string key, std::string def);
    void dump();
    const std::string& fileName() const { return m_fileName; }

private:
    using Sections = std::map<std::string, std::map<std::string, std::string>>;
    std::string m_fileName;
    Sections m_sections;
    YtEnvHelper m_env;
    std::mutex m_lock;
    static std::map<std::string, YtConfigFile*>* singletons;
};
