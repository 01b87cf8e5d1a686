// A discovery and a parser plug-in of shader nodes for tests, declared in plugInfo.json and
// loaded by the registry as USD loads its own. Definitions are the files "<identifier>.oslnode"
// (source type "OSL") and "<identifier>.glslfxnode" ("glslfx") in the folders that
// USDSIM_SHADER_NODE_PATH lists (separated by ':').
#include "TestShaderNodes.h"

#include <pxr/base/gf/vec3f.h>
#include <pxr/base/js/json.h>
#include <pxr/base/tf/diagnostic.h>
#include <pxr/base/tf/stringUtils.h>
#include <pxr/usd/ndr/discoveryPlugin.h>
#include <pxr/usd/ndr/parserPlugin.h>
#include <pxr/usd/sdr/shaderNode.h>
#include <pxr/usd/sdr/shaderProperty.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

PXR_NAMESPACE_USING_DIRECTIVE

namespace usdsim {

namespace {

bool fail(std::string *error, const std::string &why) {
    if (error)
        *error = why;
    return false;
}

bool readMetadata(const JsValue &v, NdrTokenMap *out, std::string *error) {
    if (v.IsNull())
        return true;
    if (!v.IsObject())
        return fail(error, "metadata is not an object");
    for (const auto &kv : v.GetJsObject()) {
        if (!kv.second.IsString())
            return fail(error, "metadata '" + kv.first + "' is not a string");
        (*out)[TfToken(kv.first)] = kv.second.GetString();
    }
    return true;
}

bool readNumber(const JsValue &v, double *out) {
    if (v.IsReal()) {
        *out = v.GetReal();
        return true;
    }
    if (v.IsInt()) {
        *out = static_cast<double>(v.GetInt64());
        return true;
    }
    return false;
}

// The default of a property of the type, as Sdr holds it: int, float, std::string or GfVec3f.
bool readDefault(const JsValue &v, const TfToken &type, VtValue *out, std::string *error) {
    if (v.IsNull())
        return true;
    double d = 0;
    if (type == SdrPropertyTypes->Int) {
        if (!v.IsInt() || v.GetInt64() < INT32_MIN || v.GetInt64() > INT32_MAX)
            return fail(error, "an int default must be a whole number in range");
        *out = VtValue(static_cast<int>(v.GetInt64()));
    } else if (type == SdrPropertyTypes->Float) {
        if (!readNumber(v, &d))
            return fail(error, "a float default must be a number");
        *out = VtValue(static_cast<float>(d));
    } else if (type == SdrPropertyTypes->String) {
        if (!v.IsString())
            return fail(error, "a string default must be a string");
        *out = VtValue(v.GetString());
    } else if (type == SdrPropertyTypes->Color || type == SdrPropertyTypes->Point ||
               type == SdrPropertyTypes->Normal || type == SdrPropertyTypes->Vector) {
        if (!v.IsArray() || v.GetJsArray().size() != 3)
            return fail(error, "a default of type '" + type.GetString() + "' must be three numbers");
        GfVec3f vec;
        for (int i = 0; i < 3; ++i) {
            if (!readNumber(v.GetJsArray()[i], &d))
                return fail(error, "a default of type '" + type.GetString() + "' must be three numbers");
            vec[i] = static_cast<float>(d);
        }
        *out = VtValue(vec);
    } else {
        return fail(error, "type '" + type.GetString() + "' takes no default");
    }
    return true;
}

bool knownType(const TfToken &t) {
    for (const TfToken &k : {SdrPropertyTypes->Int, SdrPropertyTypes->Float, SdrPropertyTypes->String,
                             SdrPropertyTypes->Color, SdrPropertyTypes->Point, SdrPropertyTypes->Normal,
                             SdrPropertyTypes->Vector, SdrPropertyTypes->Matrix, SdrPropertyTypes->Struct,
                             SdrPropertyTypes->Terminal, SdrPropertyTypes->Vstruct})
        if (t == k)
            return true;
    return false;
}

bool readProperties(const JsValue &v, NdrPropertyUniquePtrVec *out, std::string *error) {
    if (v.IsNull())
        return true;
    if (!v.IsArray())
        return fail(error, "properties is not a list");
    for (const JsValue &p : v.GetJsArray()) {
        if (!p.IsObject())
            return fail(error, "a property is not an object");
        const JsObject &o = p.GetJsObject();
        auto at = [&](const char *key) {
            auto it = o.find(key);
            return it == o.end() ? JsValue() : it->second;
        };
        const JsValue name = at("name"), type = at("type"), output = at("output"), arraySize = at("arraySize");
        if (!name.IsString() || name.GetString().empty())
            return fail(error, "a property has no name");
        if (!type.IsString() || !knownType(TfToken(type.GetString())))
            return fail(error, "property '" + name.GetString() + "' has no Sdr type");
        if (!output.IsNull() && !output.IsBool())
            return fail(error, "property '" + name.GetString() + "': output must be true or false");
        if (!arraySize.IsNull() && (!arraySize.IsInt() || arraySize.GetInt64() < 0 || arraySize.GetInt64() > 1 << 16))
            return fail(error, "property '" + name.GetString() + "': arraySize must be a count up to 65536");
        VtValue def;
        NdrTokenMap metadata;
        if (!readDefault(at("default"), TfToken(type.GetString()), &def, error) ||
            !readMetadata(at("metadata"), &metadata, error))
            return false;
        out->emplace_back(new SdrShaderProperty(TfToken(name.GetString()), TfToken(type.GetString()), def,
                                                output.IsBool() && output.GetBool(),
                                                arraySize.IsInt() ? static_cast<size_t>(arraySize.GetInt64()) : 0,
                                                metadata, NdrTokenMap(), NdrOptionVec()));
    }
    return true;
}

}  // namespace

NdrNodeUniquePtr ParseTestShaderNode(const std::string &definition, const NdrNodeDiscoveryResult &dr,
                                     std::string *error) {
    if (definition.size() > kMaxShaderNodeDefinitionBytes) {
        fail(error, "the definition is larger than 1 MiB");
        return nullptr;
    }
    JsParseError parseError;
    const JsValue root = JsParseString(definition, &parseError);
    if (!root.IsObject()) {
        fail(error, root.IsNull() ? "not JSON: " + parseError.reason : "the definition is not an object");
        return nullptr;
    }
    const JsObject &o = root.GetJsObject();
    auto at = [&](const char *key) {
        auto it = o.find(key);
        return it == o.end() ? JsValue() : it->second;
    };
    NdrTokenMap metadata = dr.metadata;
    NdrPropertyUniquePtrVec properties;
    const JsValue family = at("family");
    if (!family.IsNull() && !family.IsString()) {
        fail(error, "family is not a string");
        return nullptr;
    }
    if (!readMetadata(at("metadata"), &metadata, error) || !readProperties(at("properties"), &properties, error))
        return nullptr;
    return NdrNodeUniquePtr(new SdrShaderNode(dr.identifier, dr.version, dr.name,
                                              family.IsString() ? TfToken(family.GetString()) : dr.family,
                                              TfToken("pattern"), dr.sourceType, dr.resolvedUri, dr.resolvedUri,
                                              std::move(properties), metadata));
}

}  // namespace usdsim

namespace {

// The extensions the plug-ins read, with the source type of each.
const std::vector<std::pair<TfToken, TfToken>> &nodeKinds() {
    static const std::vector<std::pair<TfToken, TfToken>> kinds{{TfToken("oslnode"), TfToken("OSL")},
                                                                {TfToken("glslfxnode"), TfToken("glslfx")}};
    return kinds;
}

}  // namespace

class UsdsimTestShaderDiscoveryPlugin : public NdrDiscoveryPlugin {
public:
    UsdsimTestShaderDiscoveryPlugin() {
        if (const char *env = std::getenv("USDSIM_SHADER_NODE_PATH"))
            for (const std::string &dir : TfStringSplit(env, ":"))
                if (!dir.empty())
                    _uris.push_back(dir);
    }

    NdrNodeDiscoveryResultVec DiscoverNodes(const Context &context) override {
        NdrNodeDiscoveryResultVec results;
        for (const std::string &dir : _uris) {
            std::error_code ec;
            std::vector<std::filesystem::path> files;
            for (const auto &entry : std::filesystem::directory_iterator(dir, ec))
                if (entry.is_regular_file(ec))
                    files.push_back(entry.path());
            // Directory order is the file system's; sorted, discovery is the same on every run.
            std::sort(files.begin(), files.end());
            for (const std::filesystem::path &file : files) {
                const std::string ext = file.extension().string();
                for (const auto &kind : nodeKinds()) {
                    if (ext.size() < 2 || ext.substr(1) != kind.first.GetString())
                        continue;
                    const std::string stem = file.stem().string();
                    results.emplace_back(TfToken(stem), NdrVersion(1).GetAsDefault(), stem, TfToken(), kind.first,
                                         context.GetSourceType(kind.first), file.string(), file.string());
                }
            }
        }
        return results;
    }

    const NdrStringVec &GetSearchURIs() const override { return _uris; }

private:
    NdrStringVec _uris;
};

template <int Kind>
class UsdsimTestShaderParserPluginT : public NdrParserPlugin {
public:
    NdrNodeUniquePtr Parse(const NdrNodeDiscoveryResult &dr) override {
        std::string text = dr.sourceCode;
        if (text.empty()) {
            std::ifstream in(dr.resolvedUri, std::ios::binary);
            if (!in) {
                TF_WARN("Cannot open shader node definition '%s'", dr.resolvedUri.c_str());
                return GetInvalidNode(dr);
            }
            text.resize(usdsim::kMaxShaderNodeDefinitionBytes + 1);
            in.read(&text[0], static_cast<std::streamsize>(text.size()));
            text.resize(static_cast<size_t>(in.gcount()));
        }
        std::string error;
        NdrNodeUniquePtr node = usdsim::ParseTestShaderNode(text, dr, &error);
        if (!node) {
            TF_WARN("Shader node definition '%s': %s", dr.resolvedUri.c_str(), error.c_str());
            return GetInvalidNode(dr);
        }
        return node;
    }
    const NdrTokenVec &GetDiscoveryTypes() const override {
        static const NdrTokenVec types{nodeKinds()[Kind].first};
        return types;
    }
    const TfToken &GetSourceType() const override { return nodeKinds()[Kind].second; }
};

class UsdsimTestOslParserPlugin : public UsdsimTestShaderParserPluginT<0> {};
class UsdsimTestGlslfxParserPlugin : public UsdsimTestShaderParserPluginT<1> {};

NDR_REGISTER_DISCOVERY_PLUGIN(UsdsimTestShaderDiscoveryPlugin)
NDR_REGISTER_PARSER_PLUGIN(UsdsimTestOslParserPlugin)
NDR_REGISTER_PARSER_PLUGIN(UsdsimTestGlslfxParserPlugin)
