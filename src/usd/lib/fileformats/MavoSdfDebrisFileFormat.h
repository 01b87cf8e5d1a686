#ifndef MAVOUSD_MAVOSDFDEBRISFILEFORMAT_H
#define MAVOUSD_MAVOSDFDEBRISFILEFORMAT_H

#include <pxr/base/tf/staticTokens.h>
#include <pxr/usd/pcp/dynamicFileFormatInterface.h>
#include <pxr/usd/sdf/fileFormat.h>

#include <string>

PXR_NAMESPACE_OPEN_SCOPE

#define MAVO_SDF_DEBRIS_FILE_FORMAT_TOKENS                                                                       \
    ((Id, "mavoDebris"))((Version, "1.0"))((Target, "usd"))((BakeFilePath, "mavoDebrisBakeFilePath"))(          \
        (OBJsFolderPath, "mavoDebrisOBJsFolderPath"))

TF_DECLARE_PUBLIC_TOKENS(MavoSdfDebrisFileFormatTokens, MAVO_SDF_DEBRIS_FILE_FORMAT_TOKENS);

/// Presents a debris source, a bake file or a folder of OBJ files named by the layer's file-format
/// arguments, as a read-only layer of prototype meshes under "/prototypes". The arguments come from
/// the prim fields of the same names; the file USD opens only carries the extension.
class MavoSdfDebrisFileFormat : public SdfFileFormat, public PcpDynamicFileFormatInterface {
public:
    bool CanRead(const std::string& filePath) const override;
    bool Read(SdfLayer* layer, const std::string& resolvedPath, bool metadataOnly) const override;
    bool WriteToFile(const SdfLayer& layer, const std::string& filePath, const std::string& comment,
                     const FileFormatArguments& args) const override;
    bool ReadFromString(SdfLayer* layer, const std::string& str) const override;
    bool WriteToStream(const SdfSpecHandle& spec, std::ostream& out, size_t indent) const override;
    bool WriteToString(const SdfLayer& layer, std::string* str, const std::string& comment) const override;

    void ComposeFieldsForFileFormatArguments(const std::string& assetPath, const PcpDynamicFileFormatContext& context,
                                             FileFormatArguments* args, VtValue* dependencyContextData) const override;
    bool CanFieldChangeAffectFileFormatArguments(const TfToken& field, const VtValue& oldValue,
                                                 const VtValue& newValue,
                                                 const VtValue& dependencyContextData) const override;

    ~MavoSdfDebrisFileFormat() override;

    /// The placeholder file exported debris-node prims point their payload at.
    static const char* PlaceholderPath() { return "/tmp/default.mavoDebris"; }
    /// Creates the placeholder at `path` when nothing is there. Never follows a link planted there
    /// and never truncates what exists; false when it could not be created or something was there.
    static bool CreatePlaceholder(const std::string& path);

protected:
    SDF_FILE_FORMAT_FACTORY_ACCESS;
    MavoSdfDebrisFileFormat();
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
