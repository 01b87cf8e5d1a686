#ifndef PXR_USD_USD_USDA_FILE_FORMAT_H
#define PXR_USD_USD_USDA_FILE_FORMAT_H

#include "pxr/pxr.h"
#include "pxr/base/tf/staticTokens.h"
#include "pxr/usd/sdf/textFileFormat.h"
#include "pxr/usd/usd/api.h"

PXR_NAMESPACE_OPEN_SCOPE

#define USD_USDA_FILE_FORMAT_TOKENS ((Id, "usda"))((Version, "1.0"))((Target, "usd"))

TF_DECLARE_PUBLIC_TOKENS(UsdUsdaFileFormatTokens, USD_API, USD_USDA_FILE_FORMAT_TOKENS);
TF_DECLARE_WEAK_AND_REF_PTRS(UsdUsdaFileFormat);

/// The usda text format ("#usda 1.0"): Sdf's text format under USD's id, version and target.
class UsdUsdaFileFormat : public SdfTextFileFormat {
public:
    USD_API ~UsdUsdaFileFormat() override;

private:
    SDF_FILE_FORMAT_FACTORY_ACCESS;
    UsdUsdaFileFormat();
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
