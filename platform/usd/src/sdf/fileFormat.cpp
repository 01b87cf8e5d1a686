// File formats and their registry: formats are found through the plug-ins that declare types
// derived from SdfFileFormat, by id or by extension, and made once each.
#include "pxr/usd/sdf/fileFormat.h"
#include "pxr/usd/sdf/layer.h"
#include "pxr/usd/sdf/textFileFormat.h"

#include "fileIO.h"
#include "pxr/usd/sdf/spec.h"

#include "pxr/base/js/value.h"
#include "pxr/base/plug/plugin.h"
#include "pxr/base/plug/registry.h"
#include "pxr/base/tf/diagnostic.h"
#include "pxr/base/tf/registryManager.h"
#include "pxr/base/tf/stringUtils.h"

#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>

// Looks up file formats by id or extension and supplies the whole-file reading and writing that
// text layers use. The lookups take the registry's mutex, refresh its list from plug-in metadata,
// pick an entry and create its format on first use, so a plug-in need not be loaded until its
// format is wanted. The registry owns the formats and hands out weak pointers. SdfFileFormat
// supplies failing defaults for optional operations, and SdfTextFileFormat overrides them by
// passing text between files or strings and the usda reader and writer.
PXR_NAMESPACE_OPEN_SCOPE

TF_DEFINE_PUBLIC_TOKENS(SdfTextFileFormatTokens, SDF_TEXT_FILE_FORMAT_TOKENS);

// The base is defined first so that the text format can name it as its parent. Neither type gets a
// factory here; concrete formats bring their own.
TF_REGISTRY_FUNCTION(TfType) {
    TfType::Define<SdfFileFormat>();
    SDF_DEFINE_ABSTRACT_FILE_FORMAT(SdfTextFileFormat, SdfFileFormat);
}

// --- whole files ---

bool Sdf_WriteFileAtomically(const std::string &path, const std::string &text) {
    // The address of the text tells apart temporary files of overlapping calls in one process that
    // write different string objects.
    const std::string tmp = path + ".tmp" + std::to_string(reinterpret_cast<uintptr_t>(&text));
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out.write(text.data(), std::streamsize(text.size()));
        // Closing flushes the buffer, so a full disk may show up only now; the stream is therefore
        // tested after the close.
        out.close();
        if (!out) {
            std::remove(tmp.c_str());
            return false;
        }
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

// Opens at the end of the file to learn its size, so an oversized file is refused before memory is
// set aside. A file of exactly maxBytes is accepted. After a failed read the text already has its
// new size and may be partly filled.
bool Sdf_ReadFile(const std::string &path, std::string *text, size_t maxBytes) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return false;
    const std::streamoff size = in.tellg();
    if (size < 0 || uint64_t(size) > maxBytes)
        return false;
    in.seekg(0);
    text->resize(size_t(size));
    in.read(&(*text)[0], size);
    // An empty file counts as a success with empty text.
    return bool(in) || size == 0;
}

// --- the format base ---

SdfFileFormat::SdfFileFormat(const TfToken &formatId, const TfToken &versionString, const TfToken &target,
                             const std::string &extension)
    : SdfFileFormat(formatId, versionString, target, std::vector<std::string>{extension}) {}

// The cookie is derived from the id: usda gives #usda. The first extension in the list is the
// primary one.
SdfFileFormat::SdfFileFormat(const TfToken &formatId, const TfToken &versionString, const TfToken &target,
                             const std::vector<std::string> &extensions)
    : _formatId(formatId),
      _target(target),
      _cookie("#" + formatId.GetString()),
      _versionString(versionString),
      _extensions(extensions) {}

SdfFileFormat::~SdfFileFormat() = default;

const std::string &SdfFileFormat::GetPrimaryFileExtension() const {
    // Static, because the function returns a reference that must stay valid after it ends.
    static const std::string none;
    return _extensions.empty() ? none : _extensions.front();
}

// Takes a bare extension or a whole path and ignores case, so both USDA and dir/a.Usda match usda.
bool SdfFileFormat::IsSupportedExtension(const std::string &extension) const {
    const std::string ext = TfStringToLower(GetFileExtension(extension));
    for (const std::string &e : _extensions)
        if (TfStringToLower(e) == ext)
            return true;
    return false;
}

bool SdfFileFormat::IsPrimaryFormatForExtensions() const {
    // The answer comes from the plug-in's metadata for the object's actual type; a missing or
    // non-boolean entry counts as false.
    const JsValue v = PlugRegistry::GetInstance().GetDataFromPluginMetaData(TfType::Find(*this), "primary");
    return v.IsBool() && v.GetBool();
}

bool SdfFileFormat::WriteToFile(const SdfLayer &, const std::string &filePath, const std::string &,
                                const FileFormatArguments &) const {
    TF_CODING_ERROR("File format '%s' cannot write '%s'", _formatId.GetText(), filePath.c_str());
    return false;
}

bool SdfFileFormat::ReadFromString(SdfLayer *, const std::string &) const {
    TF_CODING_ERROR("File format '%s' cannot read from a string", _formatId.GetText());
    return false;
}

// Unlike its neighbours, this default fails without posting an error.
bool SdfFileFormat::WriteToStream(const SdfSpecHandle &, std::ostream &, size_t) const { return false; }

bool SdfFileFormat::WriteToString(const SdfLayer &, std::string *, const std::string &) const {
    TF_CODING_ERROR("File format '%s' cannot write to a string", _formatId.GetText());
    return false;
}

// dir/a.usda gives usda, and a.b.usda also gives usda. A dot before the last slash belongs to a
// directory, so dir.x/a gives an empty string. A string with neither dot nor slash is taken to be
// an extension already and returned whole.
std::string SdfFileFormat::GetFileExtension(const std::string &s) {
    const size_t slash = s.find_last_of('/');
    const size_t dot = s.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return s.find('/') == std::string::npos ? s : std::string();
    return s.substr(dot + 1);
}

// --- the registry ---

namespace {

// What the metadata says about one format, plus its instance, which stays null until Instance
// first succeeds.
struct FormatInfo {
    TfType type;
    TfToken formatId;
    TfToken target;
    std::vector<std::string> extensions;
    bool primary = false;
    SdfFileFormatRefPtr instance;
};

// The mutex guards the list and the instances in it, and the lookups hold it from Refresh until
// they return. It is not recursive, so code run under it must not call back into them.
struct FormatRegistry {
    std::mutex mutex;
    std::vector<FormatInfo> formats;
    size_t pluginsSeen = 0;

    // Re-reads the declared formats whenever plug-ins were added since the last look.
    void Refresh() {
        PlugRegistry &plug = PlugRegistry::GetInstance();
        const size_t plugins = plug.GetAllPlugins().size();
        // Only the number of plug-ins is compared. While the list is still empty, the types are
        // searched again at each call.
        if (plugins == pluginsSeen && !formats.empty())
            return;
        pluginsSeen = plugins;
        std::set<TfType> types;
        TfType::Find<SdfFileFormat>().GetAllDerivedTypes(&types);
        for (const TfType &t : types) {
            bool known = false;
            // Entries already listed are kept, along with their instances, so a format is not made
            // twice. Types without a string formatId, such as abstract bases, are passed over.
            for (const FormatInfo &f : formats)
                known |= f.type == t;
            const JsValue id = plug.GetDataFromPluginMetaData(t, "formatId");
            if (known || !id.IsString())
                continue;
            FormatInfo info;
            info.type = t;
            info.formatId = TfToken(id.GetString());
            const JsValue target = plug.GetDataFromPluginMetaData(t, "target");
            info.target = TfToken(target.IsString() ? target.GetString() : std::string());
            const JsValue exts = plug.GetDataFromPluginMetaData(t, "extensions");
            if (exts.IsArray())
                for (const JsValue &e : exts.GetJsArray())
                    if (e.IsString())
                        info.extensions.push_back(TfStringToLower(e.GetString()));
            const JsValue primary = plug.GetDataFromPluginMetaData(t, "primary");
            info.primary = primary.IsBool() && primary.GetBool();
            // Growing the vector may move its entries, so pointers into it are good only until the
            // next Refresh.
            formats.push_back(info);
        }
    }

    // The format's one instance, made through its type's factory; the declaring plug-in is
    // loaded first when the type has no factory yet.
    SdfFileFormatConstPtr Instance(FormatInfo &info) {
        if (info.instance)
            return info.instance;
        Sdf_FileFormatFactoryBase *factory = info.type.GetFactory<Sdf_FileFormatFactoryBase>();
        if (!factory) {
            if (PlugPluginPtr plugin = PlugRegistry::GetInstance().GetPluginForType(info.type))
                plugin->Load();
            factory = info.type.GetFactory<Sdf_FileFormatFactoryBase>();
        }
        if (!factory) {
            TF_CODING_ERROR("No factory for file format type '%s'", info.type.GetTypeName().c_str());
            return SdfFileFormatConstPtr();
        }
        info.instance = factory->New();
        return info.instance;
    }
};

FormatRegistry &registry() {
    // Never deleted, so the formats it owns outlast static destruction and the weak pointers given
    // out stay valid until the process ends.
    static FormatRegistry *r = new FormatRegistry;
    return *r;
}

}  // namespace

SdfFileFormatConstPtr SdfFileFormat::FindById(const TfToken &formatId) {
    FormatRegistry &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.Refresh();
    for (FormatInfo &f : r.formats)
        if (f.formatId == formatId)
            return r.Instance(f);
    return SdfFileFormatConstPtr();
}

// With a target, the first format that has both the extension and that target is returned, and
// none if there is no such format. Without one, the first match is taken unless a later one is
// primary: for plain A, primary B and primary C, B is chosen.
SdfFileFormatConstPtr SdfFileFormat::FindByExtension(const std::string &path, const std::string &target) {
    const std::string ext = TfStringToLower(GetFileExtension(path));
    if (ext.empty())
        return SdfFileFormatConstPtr();
    FormatRegistry &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.Refresh();
    FormatInfo *chosen = nullptr;
    for (FormatInfo &f : r.formats) {
        bool has = false;
        for (const std::string &e : f.extensions)
            has |= e == ext;
        if (!has)
            continue;
        if (!target.empty()) {
            if (f.target == target)
                return r.Instance(f);
            continue;
        }
        if (!chosen || (f.primary && !chosen->primary))
            chosen = &f;
    }
    return chosen ? r.Instance(*chosen) : SdfFileFormatConstPtr();
}

SdfFileFormatConstPtr SdfFileFormat::FindByExtension(const std::string &path, const FileFormatArguments &args) {
    // A missing target argument becomes an empty string, which selects by the primary rule.
    const auto target = args.find("target");
    return FindByExtension(path, target == args.end() ? std::string() : target->second);
}

// Reads metadata only, so no plug-in is loaded. Extensions shared by several formats appear once,
// in lower case.
std::set<std::string> SdfFileFormat::FindAllFileFormatExtensions() {
    FormatRegistry &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.Refresh();
    std::set<std::string> out;
    for (const FormatInfo &f : r.formats)
        out.insert(f.extensions.begin(), f.extensions.end());
    return out;
}

// --- text formats ---

namespace {
// Text layers larger than this are refused rather than read into memory.
constexpr size_t kMaxTextLayerBytes = size_t(4) << 30;
}  // namespace

// The format id doubles as the single file extension.
SdfTextFileFormat::SdfTextFileFormat(const TfToken &formatId, const TfToken &versionString, const TfToken &target)
    : SdfFileFormat(formatId, versionString, target, formatId.GetString()) {}

SdfTextFileFormat::~SdfTextFileFormat() = default;

// A text layer starts with its format's cookie ("#usda").
bool SdfTextFileFormat::CanRead(const std::string &file) const {
    const std::string &cookie = GetFileCookie().GetString();
    std::ifstream in(file, std::ios::binary);
    std::string head(cookie.size(), '\0');
    // A missing file, or one shorter than the cookie, fails the read and gives false without an
    // error. Only the prefix is compared, so whatever follows the cookie is left for the parser.
    return in.read(&head[0], std::streamsize(head.size())) && head == cookie;
}

bool SdfTextFileFormat::Read(SdfLayer *layer, const std::string &resolvedPath, bool) const {
    std::string text;
    // A null layer is reported in the same way as a file that cannot be read or is too large.
    if (!layer || !Sdf_ReadFile(resolvedPath, &text, kMaxTextLayerBytes)) {
        TF_RUNTIME_ERROR("Cannot open layer file '%s'", resolvedPath.c_str());
        return false;
    }
    return Sdf_ReadUsdaIntoLayer(*layer, text);
}

bool SdfTextFileFormat::WriteToFile(const SdfLayer &layer, const std::string &filePath, const std::string &comment,
                                    const FileFormatArguments &) const {
    std::string text;
    // The whole text is built before the file is touched, so a layer that cannot be written out
    // leaves the existing file alone.
    if (!WriteToString(layer, &text, comment))
        return false;
    if (!Sdf_WriteFileAtomically(filePath, text)) {
        TF_RUNTIME_ERROR("Cannot write layer file '%s'", filePath.c_str());
        return false;
    }
    return true;
}

bool SdfTextFileFormat::ReadFromString(SdfLayer *layer, const std::string &str) const {
    return layer && Sdf_ReadUsdaIntoLayer(*layer, str);
}

bool SdfTextFileFormat::WriteToStream(const SdfSpecHandle &spec, std::ostream &out, size_t indent) const {
    if (!spec) {
        TF_CODING_ERROR("Cannot write an invalid spec");
        return false;
    }
    const SdfLayerHandle layer = spec->GetLayer();
    std::string text;
    // The text is collected in a string first, so nothing reaches the stream when the conversion
    // fails. The final test reports errors of the stream itself.
    if (!Sdf_WriteSpecAsUsda(*get_pointer(layer), spec->GetPath(), indent, &text))
        return false;
    out << text;
    return bool(out);
}

bool SdfTextFileFormat::WriteToString(const SdfLayer &layer, std::string *str, const std::string &) const {
    return Sdf_WriteLayerAsUsda(layer, str);
}

PXR_NAMESPACE_CLOSE_SCOPE
