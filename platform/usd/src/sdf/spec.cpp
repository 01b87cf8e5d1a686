/*
 * A spec holds no scene data itself: it pairs a layer handle with a path and forwards type and
 * field queries to that layer. Those queries test IsDormant first, so a spec whose layer or path
 * has gone answers with empty values instead of failing.
 */
#include "pxr/usd/sdf/spec.h"

#include "pxr/usd/sdf/layer.h"

PXR_NAMESPACE_OPEN_SCOPE

struct SdfSpec::_Data {
    SdfLayerHandle layer;
    SdfPath path;
};

SdfSpec::SdfSpec() = default;
SdfSpec::~SdfSpec() = default;
SdfSpec::SdfSpec(const SdfSpec &other) = default;
SdfSpec &SdfSpec::operator=(const SdfSpec &other) = default;

SdfSpec::SdfSpec(const SdfLayerHandle &layer, const SdfPath &path)
    : _data(std::make_shared<_Data>(_Data{layer, path})) {}

SdfLayerHandle SdfSpec::GetLayer() const { return _data ? _data->layer : SdfLayerHandle(); }
SdfPath SdfSpec::GetPath() const { return _data ? _data->path : SdfPath(); }

// The order matters: each test guards the one after it, so HasSpec is reached only with a live
// layer. GetLayer and GetPath skip this check and still return what was stored.
bool SdfSpec::IsDormant() const { return !_data || !_data->layer || !_data->layer->HasSpec(_data->path); }

SdfSpecType SdfSpec::GetSpecType() const {
    return IsDormant() ? SdfSpecTypeUnknown : _data->layer->GetSpecType(_data->path);
}

std::vector<TfToken> SdfSpec::ListFields() const {
    return IsDormant() ? std::vector<TfToken>() : _data->layer->ListFields(_data->path);
}

bool SdfSpec::HasField(const TfToken &name) const {
    return !IsDormant() && _data->layer->HasField(_data->path, name);
}

VtValue SdfSpec::GetField(const TfToken &name) const {
    return IsDormant() ? VtValue() : _data->layer->GetField(_data->path, name);
}

bool SdfSpec::operator==(const SdfSpec &rhs) const {
    return GetLayer() == rhs.GetLayer() && GetPath() == rhs.GetPath();
}

SdfSpecHandle SdfLayer::GetObjectAtPath(const SdfPath &path) {
    if (!HasSpec(path))
        return SdfSpecHandle();
    return SdfSpecHandle(SdfSpec(SdfLayerHandle(this), path));
}

PXR_NAMESPACE_CLOSE_SCOPE
