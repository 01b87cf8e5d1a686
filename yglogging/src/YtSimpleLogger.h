#pragma once
// A process-wide logger: one line per message with time, origin, user and host, to standard
// output, standard error and a per-user log file as the site configuration says.
#include <cstdint>
#include <string>

#include "YtConfigFile.h"
#include "YtEnvHelper.h"

class YtSimpleLogger {
public:
    static YtSimpleLogger* getInstance();

    void warn(std::string message, std::string file, int line);
    void warnstdout(std::string message, std::string file, int line);
    void warnstderr(std::string message, std::string file, int line);
    void emitstdout(std::string message, std::string file, int line);
    void emitstderr(std::string message, std::string file, int line);
    void warncfg(std::string line);
    std::string formatMessage(std::string message, std::string file, int line);
    void writeToFile(std::string text);
    void logStderr(std::string message);
    std::string getLogFileName();
    std::string getFileName();
    void createDir(std::string path);
    void setScriptNames();
    std::string getLineFromFile();
    void replace(std::string oldText, std::string newText);

    const std::string& loggers() const { return m_loggers; }
    const std::string& logFilePath() const { return m_logFile; }
    const std::string& scriptName() const { return m_scriptName; }
    const std::string& scriptBaseName() const { return m_scriptBase; }
    std::int64_t maxFileSize() const { return m_maxFileSize; }

    /// Derives the two script names from a program path (exposed for tests).
    static void scriptNamesOf(const std::string& program, std::string& name, std::string& base);

private:
    YtSimpleLogger();
    std::string m_loggers;
    std::string m_logFile;
    std::string m_user;
    std::string m_host;
    std::string m_scriptBase = "unknown";
    std::string m_scriptName = "unknown";
    std::string m_pid = "unknown";
    std::int64_t m_useStdLogger = 0;
    YtConfigFile* m_config = nullptr;
    YtEnvHelper m_env;
    std::int64_t m_written = 0;
    std::int64_t m_maxFileSize = 50000000;
    static YtSimpleLogger* singleton;
};
