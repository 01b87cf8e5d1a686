// File-backed layers: the registry of open layers, opening and saving usda files, and asset
// paths resolved against a layer's folder.
#include "pxr/usd/sdf/layer.h"
#include "pxr/usd/sdf/layerUtils.h"
#include "pxr/usd/sdf/fileFormat.h"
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

// The format registered for the identifier's extension; the binary formats no plug-in here
// registers are named in the refusal.
SdfFileFormatConstPtr FormatFor(const std::string &identifier) {
    if (SdfFileFormatConstPtr format = SdfFileFormat::FindByExtension(identifier))
        return format;
    const std::string ext = TfStringToLower(SdfFileFormat::GetFileExtension(identifier));
    if (ext == "usdc" || ext == "usd" || ext == "usdz")
        TF_RUNTIME_ERROR("Cannot use @%s@: the %s format is not supported, only usda text", identifier.c_str(),
                         ext.c_str());
    else
        TF_RUNTIME_ERROR("Cannot use @%s@: unknown file format '%s'", identifier.c_str(), ext.c_str());
    return SdfFileFormatConstPtr();
}

}  // namespace

SdfLayerRefPtr SdfLayer::CreateNew(const std::string &identifier) {
    if (identifier.empty() || IsAnonymousLayerIdentifier(identifier)) {
        TF_CODING_ERROR("Cannot create a new layer with identifier '%s'", identifier.c_str());
        return SdfLayerRefPtr();
    }
    const SdfFileFormatConstPtr format = FormatFor(identifier);
    if (!format)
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
    layer->_fileFormat = format;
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
    const SdfFileFormatConstPtr format = FormatFor(identifier);
    if (!format)
        return SdfLayerRefPtr();
    const std::string path = AbsolutePath(identifier);
    LayerRegistry &r = Registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.byPath.find(path);
    if (it != r.byPath.end() && it->second)
        return SdfLayerRefPtr(it->second);
    SdfLayerRefPtr layer = TfCreateRefPtr(new SdfLayer(identifier));
    layer->_realPath = path;
    layer->_fileFormat = format;
    if (!format->Read(get_pointer(layer), path, false))
        return SdfLayerRefPtr();
    r.byPath[path] = layer;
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

bool SdfLayer::Export(const std::string &filename, const std::string &comment) const {
    const SdfFileFormatConstPtr format = FormatFor(filename);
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
