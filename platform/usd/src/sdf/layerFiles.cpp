// File-backed layers: the registry of open layers, opening and saving usda files, and asset
// paths resolved against a layer's folder.
#include "pxr/usd/sdf/layer.h"
#include "pxr/base/tf/diagnostic.h"
#include "pxr/base/tf/stringUtils.h"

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

std::string AbsolutePath(const std::string &identifier) {
    std::error_code ec;
    const fs::path abs = fs::absolute(fs::path(identifier), ec);
    return ec ? identifier : abs.lexically_normal().string();
}

// Only usda text is read and written here; the binary format is refused by name.
bool CheckFormat(const std::string &identifier) {
    const std::string ext = TfStringToLower(fs::path(identifier).extension().string());
    if (ext == ".usda")
        return true;
    if (ext == ".usdc" || ext == ".usd" || ext == ".usdz")
        TF_RUNTIME_ERROR("Cannot use @%s@: the %s format is not supported, only usda text", identifier.c_str(),
                         ext.c_str() + 1);
    else
        TF_RUNTIME_ERROR("Cannot use @%s@: unknown file format '%s'", identifier.c_str(), ext.c_str());
    return false;
}

// Writes through a temporary file renamed over the target, so a failed write never leaves a
// half-written layer file behind.
bool WriteFileAtomically(const std::string &path, const std::string &text) {
    const std::string tmp = path + ".tmp" + std::to_string(reinterpret_cast<uintptr_t>(&text));
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out.write(text.data(), std::streamsize(text.size()));
        out.close();
        if (!out) {
            std::remove(tmp.c_str());
            return false;
        }
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

}  // namespace

SdfLayerRefPtr SdfLayer::CreateNew(const std::string &identifier) {
    if (identifier.empty() || IsAnonymousLayerIdentifier(identifier)) {
        TF_CODING_ERROR("Cannot create a new layer with identifier '%s'", identifier.c_str());
        return SdfLayerRefPtr();
    }
    if (!CheckFormat(identifier))
        return SdfLayerRefPtr();
    const std::string path = AbsolutePath(identifier);
    LayerRegistry &r = Registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.byPath.find(path);
    if (it != r.byPath.end() && it->second) {
        TF_CODING_ERROR("A layer already exists with identifier '%s'", identifier.c_str());
        return SdfLayerRefPtr();
    }
    SdfLayerRefPtr layer = TfCreateRefPtr(new SdfLayer(identifier));
    layer->_realPath = path;
    if (!layer->Save(true)) {
        TF_RUNTIME_ERROR("Cannot create layer file '%s'", path.c_str());
        return SdfLayerRefPtr();
    }
    r.byPath[path] = layer;
    return layer;
}

SdfLayerHandle SdfLayer::Find(const std::string &identifier) {
    LayerRegistry &r = Registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.byPath.find(AbsolutePath(identifier));
    return it != r.byPath.end() && it->second ? it->second : SdfLayerHandle();
}

SdfLayerRefPtr SdfLayer::FindOrOpen(const std::string &identifier) {
    if (identifier.empty()) {
        TF_CODING_ERROR("Cannot open a layer with an empty identifier");
        return SdfLayerRefPtr();
    }
    if (!CheckFormat(identifier))
        return SdfLayerRefPtr();
    const std::string path = AbsolutePath(identifier);
    LayerRegistry &r = Registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.byPath.find(path);
    if (it != r.byPath.end() && it->second)
        return SdfLayerRefPtr(it->second);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        TF_RUNTIME_ERROR("Cannot open layer file '%s'", path.c_str());
        return SdfLayerRefPtr();
    }
    std::ostringstream text;
    text << in.rdbuf();
    SdfLayerRefPtr layer = TfCreateRefPtr(new SdfLayer(identifier));
    layer->_realPath = path;
    if (!layer->ImportFromString(text.str()))
        return SdfLayerRefPtr();
    r.byPath[path] = layer;
    return layer;
}

bool SdfLayer::Save(bool) const {
    if (IsAnonymous() || _realPath.empty()) {
        TF_CODING_ERROR("Cannot save anonymous layer @%s@", _identifier.c_str());
        return false;
    }
    std::string text;
    if (!ExportToString(&text))
        return false;
    if (!WriteFileAtomically(_realPath, text)) {
        TF_RUNTIME_ERROR("Cannot write layer file '%s'", _realPath.c_str());
        return false;
    }
    return true;
}

bool SdfLayer::Export(const std::string &filename, const std::string &) const {
    if (!CheckFormat(filename))
        return false;
    std::string text;
    if (!ExportToString(&text))
        return false;
    if (!WriteFileAtomically(AbsolutePath(filename), text)) {
        TF_RUNTIME_ERROR("Cannot write layer file '%s'", filename.c_str());
        return false;
    }
    return true;
}

const std::string &SdfLayer::GetRealPath() const { return _realPath; }

std::string SdfComputeAssetPathRelativeToLayer(const SdfLayerHandle &anchor, const std::string &assetPath) {
    if (assetPath.empty() || fs::path(assetPath).is_absolute() || !anchor || anchor->GetRealPath().empty())
        return assetPath;
    return (fs::path(anchor->GetRealPath()).parent_path() / assetPath).lexically_normal().string();
}

PXR_NAMESPACE_CLOSE_SCOPE
