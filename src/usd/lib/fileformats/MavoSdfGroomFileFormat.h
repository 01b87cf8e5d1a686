#ifndef MAVOUSD_MAVOSDFGROOMFILEFORMAT_H
#define MAVOUSD_MAVOSDFGROOMFILEFORMAT_H

#include <pxr/base/tf/staticTokens.h>
#include <pxr/usd/sdf/fileFormat.h>

#include <string>

PXR_NAMESPACE_OPEN_SCOPE

#define MAVO_SDF_GROOM_FILE_FORMAT_TOKENS ((Id, "mavoGroom"))((Version, "1.0"))((Target, "usd"))

TF_DECLARE_PUBLIC_TOKENS(MavoSdfGroomFileFormatTokens, MAVO_SDF_GROOM_FILE_FORMAT_TOKENS);

/// Presents a groom file (".mv") as a read-only layer: a "/mavo" scope holding the surface the
/// groom grows on as the mesh "furGeo" and the enabled strands as the linear curves "strands".
class MavoSdfGroomFileFormat : public SdfFileFormat {
public:
    bool CanRead(const std::string& filePath) const override;
    bool Read(SdfLayer* layer, const std::string& resolvedPath, bool metadataOnly) const override;
    bool WriteToFile(const SdfLayer& layer, const std::string& filePath, const std::string& comment,
                     const FileFormatArguments& args) const override;
    bool ReadFromString(SdfLayer* layer, const std::string& str) const override;
    bool WriteToStream(const SdfSpecHandle& spec, std::ostream& out, size_t indent) const override;
    bool WriteToString(const SdfLayer& layer, std::string* str, const std::string& comment) const override;

    ~MavoSdfGroomFileFormat() override;

protected:
    SDF_FILE_FORMAT_FACTORY_ACCESS;
    MavoSdfGroomFileFormat();
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
