#include "YtEnvHelper.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

std::string YtEnvHelper::getFromEnv(const char* const* names, int count) const {
    for (int i = 0; i < count; ++i)
        if (const char* v = std::getenv(names[i])) return v;
    return std::string();
}

std::string YtEnvHelper::getFromEnv(std::initializer_list<const char*> names) const {
    return getFromEnv(names.begin(), static_cast<int>(names.size()));
}

std::string YtEnvHelper::getUserName() const {
    std::string name = getFromEnv({"USER", "LOGNAME", "REMOTEUSER"});
    if (!name.empty()) return name;
    // getpwuid_r: the process may have other threads asking the password database.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buf(size > 0 ? static_cast<std::size_t>(size) : 16384);
    struct passwd pw;
    struct passwd* found = nullptr;
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_name)
        return found->pw_name;
    return "unknown";
}

std::string YtEnvHelper::getHostName() const {
    std::string name = getFromEnv({"HOST", "HOSTNAME"});
    if (!name.empty()) return name;
    char buf[1024] = {};
    if (gethostname(buf, sizeof buf - 1) != 0) return "unknown";
    return buf;
}

const char* YtEnvHelper::siteDomainSuffix() { return ".mavo.local"; }

std::string YtEnvHelper::getStrippedHostName() const {
    std::string h = getHostName();
    const std::string suffix = siteDomainSuffix();
    if (h.size() >= suffix.size() && h.compare(h.size() - suffix.size(), suffix.size(), suffix) == 0)
        h.erase(h.size() - suffix.size());
    return h;
}
