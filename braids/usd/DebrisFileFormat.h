#ifndef TRELIXUSD_DEBRISFILEFORMAT_H
#define TRELIXUSD_DEBRISFILEFORMAT_H
// The braid debris layers: the prototype meshes of a bake file, named by the file-format argument
// "prototypesFilePath", presented under "/prototypes". USD composes the argument from the prim
// field of the same name on the prim whose payload names a ".braidDebris" file; that file is only
// a placeholder and its content is never read. The format reads only. A relative prototypes path
// is anchored at the folder of that placeholder file: the composed field arrives without the
// layer that authored it, so the payload's own file is the one layer the format knows.
#include <pxr/base/tf/staticTokens.h>
#include <pxr/usd/pcp/dynamicFileFormatInterface.h>
#include <pxr/usd/sdf/fileFormat.h>

#include <string>

PXR_NAMESPACE_OPEN_SCOPE

#define TRELIX_DEBRIS_FILE_FORMAT_TOKENS \
    ((Id, "braidDebris"))((Version, "1.0"))((Target, "usd"))((prototypesFilePath, "prototypesFilePath"))

TF_DECLARE_PUBLIC_TOKENS(TrelixDebrisFileFormatTokens, TRELIX_DEBRIS_FILE_FORMAT_TOKENS);

class TrelixDebrisFileFormat : public SdfFileFormat, public PcpDynamicFileFormatInterface {
public:
    ~TrelixDebrisFileFormat() override;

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

    /// The placeholder file exported braid debris prims point their payload at.
    static const char* PlaceholderPath() { return "/tmp/default.braidDebris"; }
    /// Creates the placeholder at PlaceholderPath() under `root` (empty: the file system's root),
    /// in one open that neither follows a link there nor touches a file that is already there.
    /// True when this call made the file. Done once when the format registers.
    static bool CreatePlaceholder(const std::string& root = std::string());

protected:
    SDF_FILE_FORMAT_FACTORY_ACCESS;
    TrelixDebrisFileFormat();
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
