#ifndef PXR_USD_SDF_FILE_FORMAT_H
#define PXR_USD_SDF_FILE_FORMAT_H

#include "pxr/pxr.h"
#include "pxr/base/tf/declarePtrs.h"
#include "pxr/base/tf/refBase.h"
#include "pxr/base/tf/refPtr.h"
#include "pxr/base/tf/token.h"
#include "pxr/base/tf/type.h"
#include "pxr/base/tf/weakBase.h"
#include "pxr/usd/sdf/api.h"
#include "pxr/usd/sdf/declareHandles.h"

#include <map>
#include <set>
#include <ostream>
#include <string>
#include <vector>

PXR_NAMESPACE_OPEN_SCOPE

class SdfLayer;
TF_DECLARE_WEAK_AND_REF_PTRS(SdfFileFormat);

/// A file format of layers, found by id or by file extension. Formats are TfTypes derived from
/// SdfFileFormat that plug-ins declare with "formatId", "extensions", "target" and "primary" in
/// their plugInfo.json; the registry creates one instance of each through the type's factory
/// (loading the plug-in first when the type has none yet).
class SdfFileFormat : public TfRefBase, public TfWeakBase {
public:
    typedef std::map<std::string, std::string> FileFormatArguments;

    SDF_API ~SdfFileFormat() override;

    const TfToken &GetFormatId() const { return _formatId; }
    const TfToken &GetTarget() const { return _target; }
    const TfToken &GetFileCookie() const { return _cookie; }
    const TfToken &GetVersionString() const { return _versionString; }
    const std::vector<std::string> &GetFileExtensions() const { return _extensions; }
    SDF_API const std::string &GetPrimaryFileExtension() const;
    /// Whether the extension (of a path, or an extension alone) is one of this format's.
    SDF_API bool IsSupportedExtension(const std::string &extension) const;
    /// Whether the plug-in marks this format the primary one for its extensions.
    SDF_API bool IsPrimaryFormatForExtensions() const;

    /// Whether the file looks like this format.
    SDF_API virtual bool CanRead(const std::string &file) const = 0;
    /// Replaces the layer's content with the file's; false (with an error) when it cannot.
    SDF_API virtual bool Read(SdfLayer *layer, const std::string &resolvedPath, bool metadataOnly) const = 0;
    SDF_API virtual bool WriteToFile(const SdfLayer &layer, const std::string &filePath,
                                     const std::string &comment = std::string(),
                                     const FileFormatArguments &args = FileFormatArguments()) const;
    SDF_API virtual bool ReadFromString(SdfLayer *layer, const std::string &str) const;
    /// Writes the spec, and what it holds, at the indent level; false when the format cannot.
    SDF_API virtual bool WriteToStream(const SdfSpecHandle &spec, std::ostream &out, size_t indent) const;
    SDF_API virtual bool WriteToString(const SdfLayer &layer, std::string *str,
                                       const std::string &comment = std::string()) const;

    SDF_API static SdfFileFormatConstPtr FindById(const TfToken &formatId);
    /// The format for the path's extension (or an extension alone); with a target, the format of
    /// that target, else the primary one.
    SDF_API static SdfFileFormatConstPtr FindByExtension(const std::string &path,
                                                         const std::string &target = std::string());
    /// The same, with the target taken from the arguments' "target" entry when there is one.
    SDF_API static SdfFileFormatConstPtr FindByExtension(const std::string &path, const FileFormatArguments &args);
    SDF_API static std::set<std::string> FindAllFileFormatExtensions();
    /// The extension of a path without its dot ("usda"); a string without a dot is returned as it is.
    SDF_API static std::string GetFileExtension(const std::string &s);

protected:
    SDF_API SdfFileFormat(const TfToken &formatId, const TfToken &versionString, const TfToken &target,
                          const std::string &extension);
    SDF_API SdfFileFormat(const TfToken &formatId, const TfToken &versionString, const TfToken &target,
                          const std::vector<std::string> &extensions);

private:
    TfToken _formatId, _target, _cookie, _versionString;
    std::vector<std::string> _extensions;
};

/// Makes instances of a file format type for the registry.
class Sdf_FileFormatFactoryBase : public TfType::FactoryBase {
public:
    virtual SdfFileFormatRefPtr New() const = 0;
};

template <class T>
class Sdf_FileFormatFactory : public Sdf_FileFormatFactoryBase {
public:
    SdfFileFormatRefPtr New() const override { return TfCreateRefPtr(new T); }
};

/// In a TF_REGISTRY_FUNCTION(TfType): defines the format type with its bases and its factory.
#define SDF_DEFINE_FILE_FORMAT(c, ...) TfType::Define<c, TfType::Bases<__VA_ARGS__>>().SetFactory<Sdf_FileFormatFactory<c>>()
/// The same for an abstract format: no factory.
#define SDF_DEFINE_ABSTRACT_FILE_FORMAT(c, ...) TfType::Define<c, TfType::Bases<__VA_ARGS__>>()
/// In a format class whose constructor is private: lets the registry's factory make it.
#define SDF_FILE_FORMAT_FACTORY_ACCESS template <typename T> friend class Sdf_FileFormatFactory

PXR_NAMESPACE_CLOSE_SCOPE

#endif
