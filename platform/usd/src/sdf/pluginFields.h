#ifndef PXR_USD_SDF_PLUGIN_FIELDS_H
#define PXR_USD_SDF_PLUGIN_FIELDS_H

#include "pxr/pxr.h"
#include "pxr/base/tf/token.h"
#include "pxr/base/vt/value.h"

PXR_NAMESPACE_OPEN_SCOPE

/// The fallback of a metadata field a plug-in declared; empty for built-in and unknown fields.
VtValue Sdf_PluginMetadataFallback(const TfToken &key);

PXR_NAMESPACE_CLOSE_SCOPE

#endif
