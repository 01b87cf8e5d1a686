#ifndef PXR_USD_SDF_LAYER_H
#define PXR_USD_SDF_LAYER_H

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "pxr/base/tf/refBase.h"
#include "pxr/base/tf/token.h"
#include "pxr/base/tf/weakBase.h"
#include "pxr/base/vt/value.h"
#include "pxr/pxr.h"
#include "pxr/usd/sdf/api.h"
#include "pxr/usd/sdf/declareHandles.h"
#include "pxr/usd/sdf/fileFormat.h"
#include "pxr/usd/sdf/layerOffset.h"
#include "pxr/usd/sdf/path.h"
#include "pxr/usd/sdf/types.h"
#include "pxr/usd/sdf/valueTypeName.h"

PXR_NAMESPACE_OPEN_SCOPE

SDF_DECLARE_HANDLES(SdfLayer);
TF_DECLARE_WEAK_AND_REF_PTRS(SdfFileFormat);

struct Sdf_LayerData;

/// A layer of scene description: specs at paths, each with a type and named fields. Here the
/// layer lives in memory; text files come with the usda format.
class SdfLayer : public TfRefBase, public TfWeakBase {
public:
    SdfLayer(const SdfLayer &) = delete;
    SdfLayer &operator=(const SdfLayer &) = delete;
    SDF_API ~SdfLayer() override;

    typedef SdfFileFormat::FileFormatArguments FileFormatArguments;

    /// A new empty layer with a unique "anon:" identifier that names the tag.
    SDF_API static SdfLayerRefPtr CreateAnonymous(const std::string &tag = std::string());

    /// A new layer saved at once to the file named by identifier (a .usda path); null with an
    /// error when a layer with that identifier and arguments is open or the file cannot be written.
    SDF_API static SdfLayerRefPtr CreateNew(const std::string &identifier,
                                            const FileFormatArguments &args = FileFormatArguments());
    /// The open layer for the file and file-format arguments, or the file read into a new layer
    /// through the file format registered for its extension; null with an error when it cannot be
    /// read. Arguments may also come in the identifier (`CreateIdentifier`); those given here win.
    /// One file opened under distinct arguments gives distinct layers. Extensions no plug-in
    /// registers (usdc among them) are refused by name.
    SDF_API static SdfLayerRefPtr FindOrOpen(const std::string &identifier,
                                             const FileFormatArguments &args = FileFormatArguments());
    /// The open layer for the identifier and arguments, or an invalid handle.
    SDF_API static SdfLayerHandle Find(const std::string &identifier,
                                       const FileFormatArguments &args = FileFormatArguments());

    /// The file-format arguments the layer was opened or created with.
    SDF_API const FileFormatArguments &GetFileFormatArguments() const;
    /// "path:SDF_FORMAT_ARGS:key=value&key=value" (the path alone without arguments).
    SDF_API static std::string CreateIdentifier(const std::string &layerPath, const FileFormatArguments &arguments);
    /// The path and arguments of an identifier; false (with a runtime error) for a malformed
    /// argument list: an empty or repeated key, an item without '=', or more text than is allowed.
    SDF_API static bool SplitIdentifier(const std::string &identifier, std::string *layerPath,
                                        FileFormatArguments *arguments);

    /// Writes a file-backed layer to its file; anonymous layers cannot be saved.
    SDF_API bool Save(bool force = false) const;
    /// Writes the layer as usda text to another file, leaving the layer's own file alone.
    SDF_API bool Export(const std::string& filename, const std::string& comment = std::string(),
                        const FileFormatArguments& args = FileFormatArguments()) const;
    /// The absolute file path of a file-backed layer; empty for anonymous layers.
    SDF_API const std::string &GetRealPath() const;
    /// The format the layer is read and written with: the one registered for its file's
    /// extension; usda for anonymous layers.
    SDF_API SdfFileFormatConstPtr GetFileFormat() const;

    SDF_API const std::string &GetIdentifier() const;
    SDF_API bool IsAnonymous() const;
    SDF_API static bool IsAnonymousLayerIdentifier(const std::string &identifier);

    /// The spec at path; a null handle when the layer holds none there.
    SDF_API SdfSpecHandle GetObjectAtPath(const SdfPath &path);
    SDF_API bool HasSpec(const SdfPath &path) const;
    SDF_API SdfSpecType GetSpecType(const SdfPath &path) const;

    /// Whether the field is authored; its value goes to *value when given.
    SDF_API bool HasField(const SdfPath &path, const TfToken &fieldName, VtValue *value = nullptr) const;
    SDF_API VtValue GetField(const SdfPath &path, const TfToken &fieldName) const;
    template <class T>
    T GetFieldAs(const SdfPath &path, const TfToken &fieldName, const T &defaultValue = T()) const {
        const VtValue v = GetField(path, fieldName);
        return v.IsHolding<T>() ? v.UncheckedGet<T>() : defaultValue;
    }
    /// Sets a field of an existing spec; on a missing spec it is a coding error. An empty value
    /// erases the field.
    SDF_API void SetField(const SdfPath &path, const TfToken &fieldName, const VtValue &value);
    template <class T>
    void SetField(const SdfPath &path, const TfToken &fieldName, const T &val) {
        SetField(path, fieldName, VtValue(val));
    }
    SDF_API void EraseField(const SdfPath &path, const TfToken &fieldName);
    SDF_API std::vector<TfToken> ListFields(const SdfPath &path) const;

    typedef std::function<void(const SdfPath &)> TraversalFunction;
    /// Calls func for the spec at path and every spec below it: a prim, then its properties (and
    /// their targets), then its child prims, in authored order.
    SDF_API void Traverse(const SdfPath &path, const TraversalFunction &func);

    SDF_API TfToken GetDefaultPrim() const;
    SDF_API void SetDefaultPrim(const TfToken &name);
    SDF_API bool HasDefaultPrim();
    SDF_API void ClearDefaultPrim();

    /// The sublayer asset paths, strongest first (the layer's "subLayers" metadata).
    SDF_API void SetSubLayerPaths(const std::vector<std::string> &newPaths);
    SDF_API size_t GetNumSubLayerPaths() const;
    /// Inserts at index (-1: at the end).
    SDF_API void InsertSubLayerPath(const std::string &path, int index = -1);
    SDF_API void RemoveSubLayerPath(int index);
    /// The time mapping of each sublayer, parallel to the sublayer paths (identity where none is
    /// authored); an index outside them is a coding error.
    SDF_API SdfLayerOffsetVector GetSubLayerOffsets() const;
    SDF_API SdfLayerOffset GetSubLayerOffset(int index) const;
    SDF_API void SetSubLayerOffset(const SdfLayerOffset &offset, int index);

    SDF_API std::set<double> ListAllTimeSamples() const;
    SDF_API std::set<double> ListTimeSamplesForPath(const SdfPath &path) const;
    SDF_API bool GetBracketingTimeSamples(double time, double *tLower, double *tUpper);
    SDF_API size_t GetNumTimeSamplesForPath(const SdfPath &path) const;
    /// The samples at or around time: both the same when time is a sample or lies outside the
    /// samples; false when the path has none.
    SDF_API bool GetBracketingTimeSamplesForPath(const SdfPath &path, double time, double *tLower,
                                                 double *tUpper);
    SDF_API bool QueryTimeSample(const SdfPath &path, double time, VtValue *value = nullptr) const;
    SDF_API void SetTimeSample(const SdfPath &path, double time, const VtValue &value);
    template <class T>
    void SetTimeSample(const SdfPath &path, double time, const T &value) {
        SetTimeSample(path, time, VtValue(value));
    }
    SDF_API void EraseTimeSample(const SdfPath &path, double time);

    /// The layer as usda text; false (with an error naming the field) when it holds something
    /// the text format here cannot write.
    SDF_API bool ExportToString(std::string *result) const;
    /// Replaces the content with the usda text's; malformed or unsupported text is refused with
    /// a runtime error giving its line and column, and the layer is left as it was.
    SDF_API bool ImportFromString(const std::string &string);

    /// Replaces this layer's content with a copy of the other's.
    SDF_API void TransferContent(const SdfLayerHandle &layer);
    /// Whether the layer holds nothing but its (field-less) pseudo-root.
    SDF_API bool IsEmpty() const;
    SDF_API void Clear();

private:
    explicit SdfLayer(const std::string &identifier);
    std::unique_ptr<Sdf_LayerData> _data;
    std::string _identifier;
    std::string _realPath;
    SdfFileFormatConstPtr _fileFormat;
    FileFormatArguments _fileFormatArgs;
    friend struct Sdf_LayerAccess;
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
