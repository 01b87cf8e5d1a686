/*
 * Specializes SdfTextFileFormat for usda; it declares no reading or writing of its own, so those
 * calls go to the inherited functions.
 */
#ifndef PXR_USD_SDF_USDA_FILE_FORMAT_H
#define PXR_USD_SDF_USDA_FILE_FORMAT_H

#include "pxr/pxr.h"
#include "pxr/base/tf/staticTokens.h"
#include "pxr/usd/sdf/api.h"
#include "pxr/usd/sdf/textFileFormat.h"

PXR_NAMESPACE_OPEN_SCOPE

#define SDF_USDA_FILE_FORMAT_TOKENS ((Id, "usda"))((Version, "1.0"))((Target, "usd"))

TF_DECLARE_PUBLIC_TOKENS(SdfUsdaFileFormatTokens, SDF_API, SDF_USDA_FILE_FORMAT_TOKENS);
TF_DECLARE_WEAK_AND_REF_PTRS(SdfUsdaFileFormat);

/// The usda text format ("#usda 1.0").
class SdfUsdaFileFormat : public SdfTextFileFormat {
public:
    SDF_API ~SdfUsdaFileFormat() override;

private:
    // Gives the file format factory access to the private constructor below, which other code
    // cannot call.
    SDF_FILE_FORMAT_FACTORY_ACCESS;
    SdfUsdaFileFormat();
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
