#include "YMavoDocumentation.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

namespace YMavoDocumentation {

namespace {

bool exists(const std::string& path) {
    struct stat s;
    return ::stat(path.c_str(), &s) == 0;
}

bool endsWith(const std::string& text, char c) { return !text.empty() && text.back() == c; }

// A location found by walking up from MAVO_DIR: the first folder tested is the parent of MAVO_DIR, the
// last the nearest ancestor named "mavo".
std::string walkFrom(std::string folder) {
    while (!folder.empty()) {
        const std::string::size_type slash = folder.rfind('/');
        folder = slash == std::string::npos ? std::string() : folder.substr(0, slash);
        const std::string candidate = folder + "/documentation";
        if (exists(candidate)) {
            const std::string url = folder.empty() || folder[0] != '/' ? "file://" + candidate : fileURI(candidate);
            ::setenv("MAVO_DOCS", url.c_str(), 1);
            return url + "/";
        }
        const std::string::size_type last = folder.rfind('/');
        if (folder.substr(last == std::string::npos ? 0 : last + 1) == "mavo") break;
    }
    return std::string();
}

}  // namespace

std::string fileURI(const std::string& absolutePath) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const char c : absolutePath) {
        const unsigned char b = static_cast<unsigned char>(c);
        const bool plain = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '/' ||
                           b == '-' || b == '.' || b == '_' || b == '~';
        if (plain) {
            uri += c;
        } else {
            uri += '%';
            uri += kHex[b >> 4];
            uri += kHex[b & 0xF];
        }
    }
    return uri;
}

std::string baseURL(std::string& warning) {
    warning.clear();
    if (const char* docs = std::getenv("MAVO_DOCS")) {
        std::string url = docs;
        if (url.empty()) return url;
        if (url[0] == '/')
            url = fileURI(url);
        else if (url[0] == '.')
            url = "file://" + url;
        if (url.find("://") != std::string::npos) {
            if (!endsWith(url, '/')) url += '/';
            return url;
        }
        warning = "ymMavoHelp malformatted url, check MAVO_DOCS environment variable is valid";
        return std::string();
    }
    if (const char* dir = std::getenv("MAVO_DIR")) return walkFrom(dir);
    warning = "ymMavoHelp documentation is not installed and MAVO_DOCS environment variable not set";
    return std::string();
}

std::string topicURL(const std::string& base, const std::string& topic) {
    const std::string joined = base + topic;
    std::string url;
    url.reserve(joined.size());
    for (const char c : joined)
        if (c != '"' && c != '\n' && c != ';') url += c;
    return url;
}

}  // namespace YMavoDocumentation
