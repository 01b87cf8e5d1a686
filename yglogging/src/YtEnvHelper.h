#pragma once
// Who runs the process and on which host: the environment first, the system's own answers after.
#include <initializer_list>
#include <string>

class YtEnvHelper {
public:
    /// The value of the first variable that is set (even to the empty text); empty when none is.
    std::string getFromEnv(const char* const* names, int count) const;
    std::string getFromEnv(std::initializer_list<const char*> names) const;
    /// USER, LOGNAME, REMOTEUSER; else the login name of the real user id; else "unknown".
    std::string getUserName() const;
    /// HOST, HOSTNAME; else the system's host name; else "unknown".
    std::string getHostName() const;
    /// The host name without the site's domain suffix when it ends with it.
    std::string getStrippedHostName() const;
    /// The site's domain suffix that getStrippedHostName removes.
    static const char* siteDomainSuffix();
};
