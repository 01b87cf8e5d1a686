// The usda text format: Sdf's text reader and writer under USD's format id, as libusd declares it.
#include "pxr/usd/usd/usdaFileFormat.h"

#include "pxr/base/tf/registryManager.h"
#include "pxr/base/tf/type.h"

PXR_NAMESPACE_OPEN_SCOPE

TF_DEFINE_PUBLIC_TOKENS(UsdUsdaFileFormatTokens, USD_USDA_FILE_FORMAT_TOKENS);

TF_REGISTRY_FUNCTION(TfType) {
    SDF_DEFINE_FILE_FORMAT(UsdUsdaFileFormat, SdfTextFileFormat);
}

UsdUsdaFileFormat::UsdUsdaFileFormat()
    : SdfTextFileFormat(UsdUsdaFileFormatTokens->Id, UsdUsdaFileFormatTokens->Version, UsdUsdaFileFormatTokens->Target) {
}

UsdUsdaFileFormat::~UsdUsdaFileFormat() = default;

PXR_NAMESPACE_CLOSE_SCOPE
