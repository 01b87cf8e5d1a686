// File-backed layers: the registry of open layers, opening and saving usda files, and asset
// paths resolved against a layer's folder.
#include "pxr/usd/sdf/layer.h"
#include "fileIO.h"
#include "pxr/usd/sdf/layerUtils.h"
#include "pxr/usd/sdf/fileFormat.h"
#include "pxr/base/tf/diagnostic.h"
#include "pxr/base/tf/stringUtils.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

PXR_NAMESPACE_OPEN_SCOPE

namespace {

namespace fs = std::filesystem;

// Open file-backed layers by absolute path. Entries are weak: a layer closes when its last
// owner lets go, and a stale entry is simply replaced.
struct LayerRegistry {
    std::mutex mutex;
    std::map<std::string, SdfLayerHandle> byPath;
};

LayerRegistry &Registry() {
    static LayerRegistry *r = new LayerRegistry;
    return *r;
}

// An anonymous layer is found by its identifier while it lives, as a sublayer list names it.
SdfLayerRefPtr FindAnonymous(const std::string &identifier) {
    LayerRegistry &r = Registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.byPath.find(identifier);
    return it != r.byPath.end() && it->second ? SdfLayerRefPtr(it->second) : SdfLayerRefPtr();
}

std::string AbsolutePath(const std::string &identifier) {
    std::error_code ec;
    const fs::path abs = fs::absolute(fs::path(identifier), ec);
    return ec ? identifier : abs.lexically_normal().string();
}

// The format registered for the identifier's extension (and the arguments' target); the binary
// formats no plug-in here registers are named in the refusal.
SdfFileFormatConstPtr FormatFor(const std::string &identifier, const SdfLayer::FileFormatArguments &args) {
    if (SdfFileFormatConstPtr format = SdfFileFormat::FindByExtension(identifier, args))
        return format;
    const std::string ext = TfStringToLower(SdfFileFormat::GetFileExtension(identifier));
    if (ext == "usdc" || ext == "usd" || ext == "usdz")
        TF_RUNTIME_ERROR("Cannot use @%s@: the %s format is not supported, only usda text", identifier.c_str(),
                         ext.c_str());
    else
        TF_RUNTIME_ERROR("Cannot use @%s@: unknown file format '%s'", identifier.c_str(), ext.c_str());
    return SdfFileFormatConstPtr();
}

// An identifier taken apart: its path, the arguments it carries merged under the given ones,
// and the registry key (absolute path and arguments). False for a malformed identifier.
struct OpenRequest {
    std::string path, key, identifier;
    SdfLayer::FileFormatArguments args;
};

bool MakeRequest(const std::string &identifier, const SdfLayer::FileFormatArguments &given, OpenRequest *out) {
    if (!SdfLayer::SplitIdentifier(identifier, &out->path, &out->args))
        return false;
    for (const auto &kv : given)
        out->args[kv.first] = kv.second;
    out->identifier = SdfLayer::CreateIdentifier(out->path, out->args);
    out->key = SdfLayer::CreateIdentifier(AbsolutePath(out->path), out->args);
    return true;
}

// Identifiers come from scene data: their argument lists are bounded.
constexpr size_t kMaxIdentifierLength = 1u << 16;
constexpr size_t kMaxFormatArguments = 256;
const char kFormatArgsDelimiter[] = ":SDF_FORMAT_ARGS:";

}  // namespace

void Sdf_ForgetAnonymousLayer(const std::string &identifier) {
    LayerRegistry &r = Registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.byPath.erase(identifier);
}

SdfLayerRefPtr SdfLayer::CreateAnonymous(const std::string &tag) {
    static std::atomic<unsigned long> counter{0};
    const std::string id = TfStringPrintf("anon:%08lx:%s", counter.fetch_add(1) + 1, tag.c_str());
    SdfLayerRefPtr layer = TfCreateRefPtr(new SdfLayer(id));
    LayerRegistry &r = Registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.byPath[id] = layer;
    return layer;
}

std::string SdfLayer::CreateIdentifier(const std::string &layerPath, const FileFormatArguments &arguments) {
    if (arguments.empty())
        return layerPath;
    std::string out = layerPath + kFormatArgsDelimiter;
    bool first = true;
    for (const auto &kv : arguments) {
        if (!first)
            out += "&";
        first = false;
        out += kv.first + "=" + kv.second;
    }
    return out;
}

bool SdfLayer::SplitIdentifier(const std::string &identifier, std::string *layerPath, FileFormatArguments *arguments) {
    if (identifier.size() > kMaxIdentifierLength) {
        TF_RUNTIME_ERROR("Layer identifier of %zu characters is longer than the %zu allowed", identifier.size(),
                         kMaxIdentifierLength);
        return false;
    }
    const size_t at = identifier.find(kFormatArgsDelimiter);
    FileFormatArguments args;
    if (at != std::string::npos) {
        const std::string list = identifier.substr(at + sizeof(kFormatArgsDelimiter) - 1);
        size_t begin = 0;
        while (begin <= list.size()) {
            size_t end = list.find('&', begin);
            if (end == std::string::npos)
                end = list.size();
            const std::string item = list.substr(begin, end - begin);
            const size_t eq = item.find('=');
            if (eq == std::string::npos || eq == 0) {
                TF_RUNTIME_ERROR("Malformed file format argument '%s' in layer identifier '%s'", item.c_str(),
                                 identifier.substr(0, at).c_str());
                return false;
            }
            if (args.size() == kMaxFormatArguments) {
                TF_RUNTIME_ERROR("Layer identifier '%s' carries more than %zu file format arguments",
                                 identifier.substr(0, at).c_str(), kMaxFormatArguments);
                return false;
            }
            if (!args.emplace(item.substr(0, eq), item.substr(eq + 1)).second) {
                TF_RUNTIME_ERROR("File format argument '%s' is given twice in layer identifier '%s'",
                                 item.substr(0, eq).c_str(), identifier.substr(0, at).c_str());
                return false;
            }
            begin = end + 1;
        }
    }
    if (layerPath)
        *layerPath = identifier.substr(0, at);
    if (arguments)
        *arguments = std::move(args);
    return true;
}

const SdfLayer::FileFormatArguments &SdfLayer::GetFileFormatArguments() const { return _fileFormatArgs; }

SdfLayerRefPtr SdfLayer::CreateNew(const std::string &identifier, const FileFormatArguments &args) {
    OpenRequest req;
    if (identifier.empty() || IsAnonymousLayerIdentifier(identifier)) {
        TF_CODING_ERROR("Cannot create a new layer with identifier '%s'", identifier.c_str());
        return SdfLayerRefPtr();
    }
    if (!MakeRequest(identifier, args, &req))
        return SdfLayerRefPtr();
    const SdfFileFormatConstPtr format = FormatFor(req.path, req.args);
    if (!format)
        return SdfLayerRefPtr();
    LayerRegistry &r = Registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.byPath.find(req.key);
    if (it != r.byPath.end() && it->second) {
        TF_CODING_ERROR("A layer already exists with identifier '%s'", req.identifier.c_str());
        return SdfLayerRefPtr();
    }
    SdfLayerRefPtr layer = TfCreateRefPtr(new SdfLayer(req.identifier));
    layer->_realPath = AbsolutePath(req.path);
    layer->_fileFormat = format;
    layer->_fileFormatArgs = req.args;
    if (!layer->Save(true)) {
        TF_RUNTIME_ERROR("Cannot create layer file '%s'", layer->_realPath.c_str());
        return SdfLayerRefPtr();
    }
    r.byPath[req.key] = layer;
    return layer;
}

SdfLayerHandle SdfLayer::Find(const std::string &identifier, const FileFormatArguments &args) {
    if (IsAnonymousLayerIdentifier(identifier))
        return FindAnonymous(identifier);
    OpenRequest req;
    if (!MakeRequest(identifier, args, &req))
        return SdfLayerHandle();
    LayerRegistry &r = Registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.byPath.find(req.key);
    return it != r.byPath.end() && it->second ? it->second : SdfLayerHandle();
}

SdfLayerRefPtr SdfLayer::FindOrOpen(const std::string &identifier, const FileFormatArguments &args) {
    if (identifier.empty()) {
        TF_CODING_ERROR("Cannot open a layer with an empty identifier");
        return SdfLayerRefPtr();
    }
    if (IsAnonymousLayerIdentifier(identifier))
        return FindAnonymous(identifier);
    OpenRequest req;
    if (!MakeRequest(identifier, args, &req))
        return SdfLayerRefPtr();
    const SdfFileFormatConstPtr format = FormatFor(req.path, req.args);
    if (!format)
        return SdfLayerRefPtr();
    LayerRegistry &r = Registry();
    std::unique_lock<std::mutex> lock(r.mutex);
    auto it = r.byPath.find(req.key);
    if (it != r.byPath.end() && it->second)
        return SdfLayerRefPtr(it->second);
    SdfLayerRefPtr layer = TfCreateRefPtr(new SdfLayer(req.identifier));
    layer->_realPath = AbsolutePath(req.path);
    layer->_fileFormat = format;
    layer->_fileFormatArgs = req.args;
    // A format may open other layers while it reads (a dynamic format composing its content),
    // so the registry is not held during the read; a racing opener of the same layer keeps the
    // layer registered first.
    lock.unlock();
    if (!format->Read(get_pointer(layer), layer->_realPath, false))
        return SdfLayerRefPtr();
    lock.lock();
    it = r.byPath.find(req.key);
    if (it != r.byPath.end() && it->second)
        return SdfLayerRefPtr(it->second);
    r.byPath[req.key] = layer;
    return layer;
}

bool SdfLayer::Save(bool) const {
    if (IsAnonymous() || _realPath.empty()) {
        TF_CODING_ERROR("Cannot save anonymous layer @%s@", _identifier.c_str());
        return false;
    }
    const SdfFileFormatConstPtr format = GetFileFormat();
    return format && format->WriteToFile(*this, _realPath);
}

bool SdfLayer::Export(const std::string& filename, const std::string& comment,
                      const FileFormatArguments& args) const {
    const SdfFileFormatConstPtr format = FormatFor(filename, args);
    return format && format->WriteToFile(*this, AbsolutePath(filename), comment);
}

SdfFileFormatConstPtr SdfLayer::GetFileFormat() const {
    return _fileFormat ? _fileFormat : SdfFileFormat::FindById(TfToken("usda"));
}

const std::string &SdfLayer::GetRealPath() const { return _realPath; }

std::string SdfComputeAssetPathRelativeToLayer(const SdfLayerHandle &anchor, const std::string &assetPath) {
    if (assetPath.empty() || fs::path(assetPath).is_absolute() || !anchor || anchor->GetRealPath().empty())
        return assetPath;
    return (fs::path(anchor->GetRealPath()).parent_path() / assetPath).lexically_normal().string();
}

PXR_NAMESPACE_CLOSE_SCOPE
