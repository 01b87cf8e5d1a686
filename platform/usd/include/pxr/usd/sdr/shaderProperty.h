/*
 * Extends NdrProperty with the hints and options of a shader input or output, and declares the
 * tokens that name property types. Both collections are handed to the constructor along with the
 * base data, and the public interface here only reads them.
 */
#ifndef PXR_USD_SDR_SHADER_PROPERTY_H
#define PXR_USD_SDR_SHADER_PROPERTY_H

#include "pxr/pxr.h"
#include "pxr/base/tf/staticTokens.h"
#include "pxr/base/tf/token.h"
#include "pxr/base/vt/value.h"
#include "pxr/usd/ndr/property.h"
#include "pxr/usd/sdr/api.h"
#include "pxr/usd/sdr/declare.h"

PXR_NAMESPACE_OPEN_SCOPE

#define SDR_PROPERTY_TYPE_TOKENS                                                                  \
    ((Int, "int"))((String, "string"))((Float, "float"))((Color, "color"))((Point, "point"))      \
    ((Normal, "normal"))((Vector, "vector"))((Matrix, "matrix"))((Struct, "struct"))              \
    ((Terminal, "terminal"))((Vstruct, "vstruct"))((Unknown, "unknown"))

TF_DECLARE_PUBLIC_TOKENS(SdrPropertyTypes, SDR_API, SDR_PROPERTY_TYPE_TOKENS);

/// An input or output of a shader node.
class SdrShaderProperty : public NdrProperty {
public:
    /// Metadata "isDynamicArray" (any value but "0" or empty) marks a dynamically sized array.
    SDR_API SdrShaderProperty(const TfToken &name, const TfToken &type, const VtValue &defaultValue, bool isOutput,
                              size_t arraySize, const NdrTokenMap &metadata, const NdrTokenMap &hints,
                              const NdrOptionVec &options);
    SDR_API ~SdrShaderProperty() override;

    // Returns a reference into the property, so it must not be used after the property is
    // destroyed; copy the map to keep it longer.
    const NdrTokenMap &GetHints() const { return _hints; }
    const NdrOptionVec &GetOptions() const { return _options; }

protected:
    // Protected rather than private, so a derived property class can adjust the hints and options
    // directly.
    NdrTokenMap _hints;
    NdrOptionVec _options;
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
