#include "YtSimpleLogger.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

YtSimpleLogger* YtSimpleLogger::singleton = nullptr;

YtSimpleLogger* YtSimpleLogger::getInstance() {
    if (!singleton) singleton = new YtSimpleLogger();
    return singleton;
}

YtSimpleLogger::YtSimpleLogger() {
    m_user = m_env.getUserName();
    m_host = m_env.getHostName();
    m_config = YtConfigFile::getInstance(std::string());
    m_pid = std::to_string(::getpid());
    m_loggers = m_config->getValue("logging", "loggers", "stderr");
    m_useStdLogger = m_config->getValueLong("logging", "use_std_logger", 0);
    m_maxFileSize = m_config->getValueLong("logging", "max_file_size", 50000000);
    if (const char* l = std::getenv("YTPE_LOGGERS")) m_loggers = l;
    setScriptNames();
    if (m_loggers.find("file") != std::string::npos) m_logFile = getLogFileName();
}

namespace {
void writeAll(int fd, const std::string& s) {
    std::size_t done = 0;
    while (done < s.size()) {
        const ssize_t w = ::write(fd, s.data() + done, s.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        done += static_cast<std::size_t>(w);
    }
}
std::string baseName(const std::string& p) {
    const auto s = p.rfind('/');
    return s == std::string::npos ? p : p.substr(s + 1);
}
}  // namespace

void YtSimpleLogger::warn(std::string message, std::string file, int line) {
    warncfg(formatMessage(message, file, line));
}

void YtSimpleLogger::warnstdout(std::string message, std::string file, int line) {
    const std::string l = formatMessage(message, file, line);
    warncfg(l);
    std::cout << l << std::flush;
}

void YtSimpleLogger::warnstderr(std::string message, std::string file, int line) {
    const std::string l = formatMessage(message, file, line);
    warncfg(l);
    writeAll(2, l);
}

void YtSimpleLogger::emitstdout(std::string message, std::string file, int line) {
    writeAll(1, formatMessage(message, file, line));
}

void YtSimpleLogger::emitstderr(std::string message, std::string file, int line) {
    writeAll(2, formatMessage(message, file, line));
}

void YtSimpleLogger::warncfg(std::string line) {
    if (m_loggers.find("stdout") != std::string::npos) writeAll(1, line);
    if (m_loggers.find("stderr") != std::string::npos) writeAll(2, line);
    if (m_loggers.find("file") != std::string::npos) {
        writeToFile(line);
        if (m_maxFileSize != -1 && m_written >= m_maxFileSize) {
            writeToFile(formatMessage("ERROR: Maximum log file size reached " + std::to_string(m_maxFileSize),
                                      __FILE__, __LINE__));
            m_maxFileSize = -1;
        }
    }
}

std::string YtSimpleLogger::formatMessage(std::string message, std::string file, int line) {
    std::string m;
    const std::size_t limit = 16386;
    for (std::size_t i = 0; i < message.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(message[i]);
        m += (c >= 32 && c <= 126) ? static_cast<char>(c) : '.';
        if (i + 1 == limit) {
            m += " WARNING: maximum line length reached ...";
            break;
        }
    }
    char when[64] = "unknown";
    const std::time_t now = std::time(nullptr);
    std::tm tm;
    if (localtime_r(&now, &tm)) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &tm);
    return "[" + std::string(when) + "] " + m + " (" + m_scriptName + ":" + m_pid + ":" + baseName(file) + ":" +
           std::to_string(line) + ") " + m_user + "@" + m_host + "\n";
}

void YtSimpleLogger::writeToFile(std::string text) {
    if (text.empty() || m_maxFileSize == -1) return;
    // O_NOFOLLOW: the log folders are shared, and a link planted at the file's name must not send
    // this user's lines into a file of the link's choosing. O_NONBLOCK: a pipe at that name must not
    // hold the program until someone reads it. Either fails the open below; a file is unaffected.
    const int fd =
        ::open(m_logFile.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0664);
    if (fd < 0) {
        const int err = errno;
        logStderr("Failed to open " + m_logFile + " : " + std::strerror(err));
        return;
    }
    const ssize_t w = ::write(fd, text.data(), text.size());
    if (w < 0) {
        const int err = errno;
        logStderr("Failed to write " + text + " to file " + m_logFile + " : " + std::strerror(err));
        ::close(fd);
        return;
    }
    m_written += w;
    if (::close(fd) != 0) {
        const int err = errno;
        logStderr("Failed to close " + m_logFile + " : " + std::strerror(err));
    }
}

void YtSimpleLogger::logStderr(std::string message) {
    if (m_useStdLogger != 0) writeAll(2, "YtSimpleLogger: " + message + "\n");
}

std::string YtSimpleLogger::getLogFileName() {
    const std::int64_t farm = m_config->getValueLong("logging", "alfreduid", 89);
    std::string folder = m_config->getValue("logging", "logdirname", "/vol/pe_logs/dev/logs/user");
    folder += "/" + std::to_string(::getuid());
    createDir(folder);
    if (static_cast<std::int64_t>(::getuid()) == farm) {
        folder += "/" + m_user;
        createDir(folder);
    }
    return folder + "/" + m_user + "_" + m_host + "_" + m_scriptBase + ".log";
}

std::string YtSimpleLogger::getFileName() {
    return m_loggers.find("file") != std::string::npos ? getLogFileName() : std::string();
}

void YtSimpleLogger::createDir(std::string path) {
    if (::mkdir(path.c_str(), 0775) != 0 && errno != EEXIST) {
        const int err = errno;
        logStderr("Failed to mkdir " + path + " : " + std::strerror(err));
    }
}

std::string YtSimpleLogger::getLineFromFile() {
    const char* path = "/proc/self/cmdline";
    FILE* f = std::fopen(path, "r");
    if (!f) {
        const int err = errno;
        logStderr(std::string("Failed to open ") + path + " : " + std::strerror(err));
        return std::string();
    }
    std::string all;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) all.append(buf, n);
    if (std::ferror(f)) {
        const int err = errno;
        logStderr(std::string("Failed to read ") + path + " : " + std::strerror(err));
        std::fclose(f);
        return std::string();
    }
    std::fclose(f);
    const auto nl = all.rfind('\n', all.empty() ? 0 : all.size() - 1);
    return nl == std::string::npos ? all : all.substr(nl + 1);
}

void YtSimpleLogger::scriptNamesOf(const std::string& program, std::string& name, std::string& base) {
    const std::string b = baseName(program);
    if (b.empty()) return;
    name = b;
    const auto dot = b.rfind('.');
    base = (dot == std::string::npos || dot == 0) ? b : b.substr(0, dot);
}

void YtSimpleLogger::setScriptNames() {
    const std::string record = getLineFromFile();
    scriptNamesOf(record.substr(0, record.find('\0')), m_scriptName, m_scriptBase);
}

void YtSimpleLogger::replace(std::string oldText, std::string newText) {
    const auto at = m_logFile.find(oldText);
    if (at != std::string::npos) m_logFile.replace(at, oldText.size(), newText);
}
