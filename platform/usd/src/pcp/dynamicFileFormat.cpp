/*
 * Gathers the opinions on a plug-in metadata field through the _stack callback, strongest first,
 * and composes them into one value. ComposeValue builds on ComposeValueStack, which rejects fields
 * that are not plug-in fields.
 */
#include "pxr/usd/pcp/dynamicFileFormatContext.h"
#include "pxr/usd/pcp/dynamicFileFormatInterface.h"

#include "pxr/base/tf/diagnostic.h"
#include "pxr/base/vt/dictionary.h"
#include "pxr/usd/sdf/detail/layerEdits.h"

PXR_NAMESPACE_OPEN_SCOPE

PcpDynamicFileFormatInterface::~PcpDynamicFileFormatInterface() = default;

bool PcpDynamicFileFormatContext::ComposeValueStack(const TfToken &field, VtValueVector *values) const {
    if (!values)
        return false;
    // Cleared before the field is checked, so old content is gone on failure too.
    values->clear();
    if (!Sdf_IsPluginMetadataField(field)) {
        TF_CODING_ERROR("Field %s is not a plugin field and is not supported for composing dynamic file format "
                        "arguments",
                        field.GetText());
        return false;
    }
    // Without a callback the list stays empty and the result is false.
    if (_stack)
        _stack(field, values);
    return !values->empty();
}

bool PcpDynamicFileFormatContext::ComposeValue(const TfToken &field, VtValue *value) const {
    VtValueVector stack;
    // On failure *value is left as it was.
    if (!value || !ComposeValueStack(field, &stack))
        return false;
    // Dictionaries compose key by key, the stronger opinion winning; other values take the
    // strongest opinion whole.
    if (stack.front().IsHolding<VtDictionary>()) {
        // Starting empty and going from strong to weak, {a: 1} over {a: 2, b: 3} gives {a: 1, b:
        // 3}; opinions that are not dictionaries are skipped.
        VtDictionary composed;
        for (const VtValue &v : stack)
            if (v.IsHolding<VtDictionary>())
                VtDictionaryOverRecursive(&composed, v.UncheckedGet<VtDictionary>());
        *value = VtValue(composed);
        return true;
    }
    *value = stack.front();
    return true;
}

PXR_NAMESPACE_CLOSE_SCOPE
