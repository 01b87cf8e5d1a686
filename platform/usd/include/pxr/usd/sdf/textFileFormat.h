/*
 * Reads layers from text files and strings and writes layers or single specs back as text, by
 * overriding the virtual functions of SdfFileFormat. It is also the base for concrete text
 * formats, which inherit these readers and writers.
 */
#ifndef PXR_USD_SDF_TEXT_FILE_FORMAT_H
#define PXR_USD_SDF_TEXT_FILE_FORMAT_H

#include "pxr/pxr.h"
#include "pxr/base/tf/staticTokens.h"
#include "pxr/usd/sdf/api.h"
#include "pxr/usd/sdf/fileFormat.h"

PXR_NAMESPACE_OPEN_SCOPE

#define SDF_TEXT_FILE_FORMAT_TOKENS ((Id, "sdf"))((Version, "1.4.32"))((Target, "sdf"))

TF_DECLARE_PUBLIC_TOKENS(SdfTextFileFormatTokens, SDF_API, SDF_TEXT_FILE_FORMAT_TOKENS);
TF_DECLARE_WEAK_AND_REF_PTRS(SdfTextFileFormat);

/// Layers as text: read with the bounded reader, written with shortest round-trip numbers.
class SdfTextFileFormat : public SdfFileFormat {
public:
    SDF_API bool CanRead(const std::string &file) const override;
    // The caller supplies the layer to fill, and the bool result is how failure reaches it.
    SDF_API bool Read(SdfLayer *layer, const std::string &resolvedPath, bool metadataOnly) const override;
    SDF_API bool WriteToFile(const SdfLayer &layer, const std::string &filePath,
                             const std::string &comment = std::string(),
                             const FileFormatArguments &args = FileFormatArguments()) const override;
    SDF_API bool ReadFromString(SdfLayer *layer, const std::string &str) const override;
    /// The prim, attribute or relationship spec as usda text, indented by indent levels.
    SDF_API bool WriteToStream(const SdfSpecHandle &spec, std::ostream &out, size_t indent) const override;
    // The text comes back through str, as the return value only reports success.
    SDF_API bool WriteToString(const SdfLayer &layer, std::string *str,
                               const std::string &comment = std::string()) const override;

protected:
    // Protected, so outside code cannot construct the format directly; a derived format such as
    // SdfUsdaFileFormat can use it to supply its own id, version and target.
    SDF_API explicit SdfTextFileFormat(const TfToken &formatId, const TfToken &versionString = TfToken(),
                                       const TfToken &target = TfToken());
    SDF_API ~SdfTextFileFormat() override;
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
