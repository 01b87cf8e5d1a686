#include "fileformats/MavoSdfDebrisFileFormat.h"

#include <Ybake/YMavoBakeFileIO.h>
#include <YMavoDebris.h>
#include <YMavoDebrisSubdKit.h>
#include <YMavoSubd.h>
#include <fcntl.h>
#include <pxr/base/tf/registryManager.h>
#include <pxr/base/tf/stringUtils.h>
#include <pxr/usd/pcp/dynamicFileFormatContext.h>
#include <pxr/usd/sdf/assetPath.h>
#include <pxr/usd/sdf/layer.h>
#include <pxr/usd/usd/relationship.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usdGeom/mesh.h>
#include <pxr/usd/usdGeom/tokens.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <vector>

PXR_NAMESPACE_OPEN_SCOPE

TF_DEFINE_PUBLIC_TOKENS(MavoSdfDebrisFileFormatTokens, MAVO_SDF_DEBRIS_FILE_FORMAT_TOKENS);

TF_REGISTRY_FUNCTION(TfType) {
    SDF_DEFINE_FILE_FORMAT(MavoSdfDebrisFileFormat, SdfFileFormat);
    MavoSdfDebrisFileFormat::CreatePlaceholder(MavoSdfDebrisFileFormat::PlaceholderPath());
}

namespace {

const char kPlaceholderText[] =
    "# This is a dummy debris file which does not contain any data.\n"
    "# It is just used as a placeholder for USD payloads.\n";

using YMavoBakeFileIO::SceneNode;

UsdPrim PopulateUSDStageWithDebrisPrototype(const UsdPrim& parent, const YMavoDebrisSubdKit& prototype,
                                            const std::string& name) {
    if (!SdfPath::IsValidIdentifier(name)) return UsdPrim();
    const UsdGeomMesh mesh = UsdGeomMesh::Define(parent.GetStage(), parent.GetPath().AppendChild(TfToken(name)));
    if (!mesh) return UsdPrim();
    const YMavoSubd& subd = prototype.surface;
    VtArray<GfVec3f> points(subd.numHullVertices());
    for (std::size_t i = 0; i < points.size(); ++i) points[i] = GfVec3f(subd.vh0()[i].x, subd.vh0()[i].y, subd.vh0()[i].z);
    const std::uint32_t bit31 = 0x80000000u, faces = subd.numFaces();
    VtArray<int> counts(faces), indices;
    for (std::uint32_t f = 0; f < faces; ++f) {
        const std::uint32_t first = subd.faceOffsets[f] & ~bit31, count = (subd.faceOffsets[f + 1] - subd.faceOffsets[f]) & ~bit31;
        counts[f] = int(count);
        for (std::uint32_t k = first; k < first + count && k < subd.faceVertices.size(); ++k)
            indices.push_back(int(subd.faceVertices[k]));
    }
    mesh.CreatePointsAttr().Set(points);
    mesh.CreateFaceVertexCountsAttr().Set(counts);
    mesh.CreateFaceVertexIndicesAttr().Set(indices);
    mesh.CreateSubdivisionSchemeAttr().Set(UsdGeomTokens->catmullClark);
    return mesh.GetPrim();
}

struct Populate {
    SdfPathVector targets;
    // Names given to the prototypes of one parent, so that two files of one name stay apart.
    std::set<SdfPath> taken;

    std::string nameFor(const UsdPrim& parent, const YMavoDebrisSubdKit& prototype, bool fromFolder) {
        if (!fromFolder) return prototype.sourceName;
        // Folder prototypes carry their file path: the file name without extension, made a valid
        // and unique prim name.
        std::string base = prototype.sourceName.substr(prototype.sourceName.rfind('/') + 1);
        const std::size_t dot = base.rfind('.');
        if (dot != std::string::npos && dot > 0) base.erase(dot);
        base = TfMakeValidIdentifier(base);
        std::string name = base;
        for (int k = 1; !taken.insert(parent.GetPath().AppendChild(TfToken(name))).second; ++k)
            name = base + "_" + std::to_string(k);
        return name;
    }

    // Depth first, children in list order, every level the loader gives, on a stack of our own
    // rather than the call stack. The loader lists a group's entry before those below it, so a
    // child entry always lies after its parent's: one that does not is no part of the tree and is
    // passed over, which also keeps the walk from circling.
    void traverse(const UsdPrim& root, const SceneNode& top, bool fromFolder) {
        struct Level {
            UsdPrim prim;
            const SceneNode* node;
            std::uint64_t next;  // the next child to visit, from 1
        };
        std::vector<Level> stack{{root, &top, 1}};
        while (!stack.empty()) {
            Level& level = stack.back();
            if (level.next > level.node->childCount()) {
                stack.pop_back();
                continue;
            }
            const std::uint64_t child = level.node->children[level.next++];
            if (child == 0) continue;
            if (child & 1u) {
                const auto* prototype = reinterpret_cast<const YMavoDebrisSubdKit*>(child & ~std::uint64_t(1));
                const UsdPrim p = PopulateUSDStageWithDebrisPrototype(
                    level.prim, *prototype, nameFor(level.prim, *prototype, fromFolder));
                if (p) targets.push_back(p.GetPath());
            } else {
                const auto* group = reinterpret_cast<const SceneNode*>(child);
                if (group <= level.node || !SdfPath::IsValidIdentifier(group->name)) continue;
                const UsdPrim over = level.prim.GetStage()->OverridePrim(
                    level.prim.GetPath().AppendChild(TfToken(group->name)));
                // `level` is not used past this point: the push may move it.
                if (over) stack.push_back({over, group, 1});
            }
        }
    }
};

}  // namespace

MavoSdfDebrisFileFormat::MavoSdfDebrisFileFormat()
    : SdfFileFormat(MavoSdfDebrisFileFormatTokens->Id, MavoSdfDebrisFileFormatTokens->Version,
                    MavoSdfDebrisFileFormatTokens->Target, "mavoDebris") {}

MavoSdfDebrisFileFormat::~MavoSdfDebrisFileFormat() = default;

bool MavoSdfDebrisFileFormat::CreatePlaceholder(const std::string& path) {
    // O_EXCL and O_NOFOLLOW: a file already there, or a link planted at the fixed path, is never
    // opened, followed or truncated.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const std::size_t size = sizeof(kPlaceholderText) - 1;
    const bool ok = ::write(fd, kPlaceholderText, size) == ssize_t(size);
    ::close(fd);
    return ok;
}

bool MavoSdfDebrisFileFormat::CanRead(const std::string& filePath) const {
    const std::size_t dot = filePath.rfind('.');
    return dot != std::string::npos && filePath.compare(dot + 1, std::string::npos, "mavoDebris") == 0;
}

bool MavoSdfDebrisFileFormat::Read(SdfLayer* layer, const std::string&, bool) const {
    if (!layer) return false;
    YMavoDebris debris;
    std::vector<SceneNode> nodes;
    const FileFormatArguments& args = layer->GetFileFormatArguments();
    const auto bake = args.find(MavoSdfDebrisFileFormatTokens->BakeFilePath.GetString());
    const auto folder = args.find(MavoSdfDebrisFileFormatTokens->OBJsFolderPath.GetString());
    bool loaded = false, fromFolder = false;
    // An empty bake path names no file: the loader reports success for it without loading anything,
    // which must not hide a folder named beside it (the Maya export writes both for every debris node
    // without a bake file). With no folder to read either, the layer stays an empty "/prototypes".
    const bool folderNamed = folder != args.end() && !folder->second.empty();
    if (bake != args.end() && !(bake->second.empty() && folderNamed))
        loaded = YMavoBakeFileIO::LoadPrototypesFromFile(debris.editPrototypeSubdKits(), &nodes, bake->second.c_str());
    if (!loaded) {
        // The folder starts afresh: nothing a failed bake load left behind is kept.
        nodes.clear();
        debris.clearPrototypesAndInstances();
        if (folder == args.end() || !debris.setInstanceGeometryOBJDirectoryPath(folder->second) ||
            !debris.loadDebrisPrototypes())
            return false;
        fromFolder = true;
    }
    if (nodes.empty()) {
        nodes.emplace_back();
        const auto& prototypes = debris.prototypeSubdKits();
        nodes[0].children = new std::uint64_t[prototypes.size() + 1];
        nodes[0].children[0] = prototypes.size();
        for (std::size_t i = 0; i < prototypes.size(); ++i)
            nodes[0].children[i + 1] = reinterpret_cast<std::uint64_t>(prototypes[i]) | 1u;
    }
    SdfLayerRefPtr scratch = SdfLayer::CreateAnonymous("mavoSdfLayer.usda");
    UsdStageRefPtr stage = UsdStage::Open(scratch, UsdStage::LoadAll);
    const UsdPrim root = stage->OverridePrim(SdfPath("/prototypes"));
    stage->SetDefaultPrim(root);
    Populate populate;
    populate.traverse(root, nodes[0], fromFolder);
    const UsdRelationship rel = root.CreateRelationship(TfToken("prototypes"), true);
    if (rel) rel.SetTargets(populate.targets);
    layer->TransferContent(stage->GetRootLayer());
    return true;
}

bool MavoSdfDebrisFileFormat::WriteToFile(const SdfLayer&, const std::string&, const std::string&,
                                          const FileFormatArguments&) const {
    return false;
}

bool MavoSdfDebrisFileFormat::ReadFromString(SdfLayer*, const std::string&) const {
    // The layer's content comes from its arguments' source, never from text.
    return false;
}

bool MavoSdfDebrisFileFormat::WriteToStream(const SdfSpecHandle&, std::ostream&, size_t) const { return false; }

bool MavoSdfDebrisFileFormat::WriteToString(const SdfLayer&, std::string*, const std::string&) const { return false; }

void MavoSdfDebrisFileFormat::ComposeFieldsForFileFormatArguments(const std::string&,
                                                                  const PcpDynamicFileFormatContext& context,
                                                                  FileFormatArguments* args, VtValue*) const {
    for (const TfToken& field : {MavoSdfDebrisFileFormatTokens->BakeFilePath, MavoSdfDebrisFileFormatTokens->OBJsFolderPath}) {
        VtValue value;
        if (!context.ComposeValue(field, &value) || value.IsEmpty()) continue;
        (*args)[field.GetString()] =
            value.IsHolding<SdfAssetPath>() ? value.UncheckedGet<SdfAssetPath>().GetAssetPath() : std::string();
    }
}

bool MavoSdfDebrisFileFormat::CanFieldChangeAffectFileFormatArguments(const TfToken&, const VtValue&, const VtValue&,
                                                                      const VtValue&) const {
    return true;
}

PXR_NAMESPACE_CLOSE_SCOPE
