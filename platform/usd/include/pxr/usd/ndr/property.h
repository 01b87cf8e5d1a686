/*
 * Holds one input or output of a node as a read-only record, filled by its constructor and read
 * through const getters. A node owns its properties through unique pointers, hence the virtual
 * destructor.
 */
#ifndef PXR_USD_NDR_PROPERTY_H
#define PXR_USD_NDR_PROPERTY_H

#include "pxr/pxr.h"
#include "pxr/base/tf/token.h"
#include "pxr/base/vt/value.h"
#include "pxr/usd/ndr/api.h"
#include "pxr/usd/ndr/declare.h"

PXR_NAMESPACE_OPEN_SCOPE

/// An input or output of a node, as its parser plug-in read it.
class NdrProperty {
public:
    NDR_API NdrProperty(const TfToken &name, const TfToken &type, const VtValue &defaultValue, bool isOutput,
                        size_t arraySize, bool isDynamicArray, const NdrTokenMap &metadata);
    NDR_API virtual ~NdrProperty();

    const TfToken &GetName() const { return _name; }
    const TfToken &GetType() const { return _type; }
    /// The default value the node's definition gives; empty when it gives none.
    const VtValue &GetDefaultValue() const { return _defaultValue; }
    bool IsOutput() const { return _isOutput; }
    // A fixed size of 3 or the dynamic flag alone makes this an array; size 0 without the flag
    // does not.
    bool IsArray() const { return _arraySize > 0 || _isDynamicArray; }
    bool IsDynamicArray() const { return _isDynamicArray; }
    // Zero does not rule out an array, since a dynamic one may have no fixed size; ask IsArray
    // instead.
    int GetArraySize() const { return _arraySize; }
    NDR_API std::string GetInfoString() const;
    const NdrTokenMap &GetMetadata() const { return _metadata; }

protected:
    NdrProperty &operator=(const NdrProperty &) = delete;

    TfToken _name;
    TfToken _type;
    VtValue _defaultValue;
    bool _isOutput;
    int _arraySize;
    bool _isDynamicArray;
    NdrTokenMap _metadata;
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
