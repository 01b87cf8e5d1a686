#include <maya/MFileObject.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "detail/FileState.h"

namespace {

// $NAME and ${NAME} replaced by the environment's value (empty when unset).
std::string expand(const std::string& text) {
    std::string out;
    for (size_t k = 0; k < text.size(); ++k) {
        if (text[k] != '$' || k + 1 >= text.size()) {
            out += text[k];
            continue;
        }
        size_t start = k + 1, end;
        if (text[start] == '{') {
            end = text.find('}', start);
            if (end == std::string::npos) {
                out += text.substr(k);
                break;
            }
            const char* value = std::getenv(text.substr(start + 1, end - start - 1).c_str());
            out += value ? value : "";
            k = end;
            continue;
        }
        end = start;
        while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_'))
            ++end;
        if (end == start) {
            out += '$';
            continue;
        }
        const char* value = std::getenv(text.substr(start, end - start).c_str());
        out += value ? value : "";
        k = end - 1;
    }
    return out;
}

bool isFile(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string join(const std::string& path, const std::string& name) {
    if (path.empty()) return name;
    if (name.empty()) return path;
    return path.back() == '/' ? path + name : path + "/" + name;
}

std::string baseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::vector<std::string> splitPath(const std::string& path) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t end = std::min(path.find(':', start), path.size());
        out.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// The file an expanded name stands for under `method`: as given (kExact), relative to the workspace root and
// then to the scene's folder (kRelative), by its base name in the scene's folder (kBaseName). Empty when none
// of them exists.
std::string resolve(const std::string& expanded, int method) {
    if (expanded.empty()) return std::string();
    const bool absolute = expanded[0] == '/';
    if ((method & MFileObject::kExact) && (absolute || method == MFileObject::kExact) && isFile(expanded))
        return expanded;
    if ((method & MFileObject::kRelative) && !absolute) {
        for (const std::string& root : {MayaInternal::workspaceRoot(), MayaInternal::sceneDirectory()}) {
            const std::string candidate = join(root, expanded);
            if (isFile(candidate)) return candidate;
        }
    }
    if (method & MFileObject::kBaseName) {
        const std::string candidate = join(MayaInternal::sceneDirectory(), baseName(expanded));
        if (isFile(candidate)) return candidate;
    }
    return std::string();
}

// An object's files are resolved as the host resolves input files.
constexpr int kObjectMethod = MFileObject::kInputFile;

}  // namespace

OPENMAYA_MAJOR_NAMESPACE_OPEN

MStatus MFileObject::setRawName(const MString& fileName) {
    fName = fileName;
    fOverride = MString();
    return MStatus::kSuccess;
}

MStatus MFileObject::setRawPath(const MString& filePath) {
    fPath = filePath;
    fOverride = MString();
    return MStatus::kSuccess;
}

MStatus MFileObject::setRawFullName(const MString& fullFileName) {
    const std::string full = fullFileName.asChar();
    const size_t slash = full.find_last_of('/');
    fPath = slash == std::string::npos ? MString() : MString(full.substr(0, slash).c_str());
    fName = MString((slash == std::string::npos ? full : full.substr(slash + 1)).c_str());
    fOverride = MString();
    return MStatus::kSuccess;
}

MStatus MFileObject::overrideResolvedFullName(const MString& fullFileName, bool reresolveType) {
    (void)reresolveType;
    fOverride = fullFileName;
    return MStatus::kSuccess;
}

MString MFileObject::rawName() const {
    return fName;
}
MString MFileObject::rawPath() const {
    return fPath;
}
MString MFileObject::rawFullName() const {
    return MString(join(fPath.asChar(), fName.asChar()).c_str());
}
MString MFileObject::expandedPath() const {
    return MString(expand(fPath.asChar()).c_str());
}
MString MFileObject::expandedFullName() const {
    return MString(expand(rawFullName().asChar()).c_str());
}

MString MFileObject::resolvedFullName() const {
    if (fOverride.length() > 0) return fOverride;
    return MString(resolve(expandedFullName().asChar(), kObjectMethod).c_str());
}
MString MFileObject::resolvedName() const {
    return MString(baseName(resolvedFullName().asChar()).c_str());
}
MString MFileObject::resolvedPath() const {
    const std::string full = resolvedFullName().asChar();
    const size_t slash = full.find_last_of('/');
    return MString(slash == std::string::npos ? "" : full.substr(0, slash).c_str());
}

bool MFileObject::isSet() const {
    return fName.length() > 0 || fPath.length() > 0;
}

unsigned int MFileObject::pathCount() {
    return static_cast<unsigned int>(splitPath(expand(fPath.asChar())).size());
}
MString MFileObject::ithPath(unsigned int index) {
    const std::vector<std::string> paths = splitPath(expand(fPath.asChar()));
    return index < paths.size() ? MString(paths[index].c_str()) : MString();
}
MString MFileObject::ithFullName(unsigned int index) {
    const std::vector<std::string> paths = splitPath(expand(fPath.asChar()));
    return index < paths.size() ? MString(join(paths[index], expand(fName.asChar())).c_str()) : MString();
}
bool MFileObject::exists() {
    return isFile(resolvedFullName().asChar());
}
bool MFileObject::exists(unsigned int index) {
    return isFile(ithFullName(index).asChar());
}

bool MFileObject::isAbsolutePath(const MString& fileName) {
    const std::string name = expand(fileName.asChar());
    return !name.empty() && name[0] == '/';
}

MString MFileObject::getResolvedFullName(const MString& rawFullName) {
    bool found = false;
    return getResolvedFullName(rawFullName, found, kInputFile);
}

MString MFileObject::getResolvedFullName(const MString& rawFullName, bool& exists,
                                         MFileResolveMethod method) {
    const std::string expanded = expand(rawFullName.asChar());
    if (method == kNone) {
        exists = isFile(expanded);
        return MString(expanded.c_str());
    }
    const std::string resolved = resolve(expanded, method);
    exists = !resolved.empty();
    return MString(resolved.c_str());
}

OPENMAYA_NAMESPACE_CLOSE
