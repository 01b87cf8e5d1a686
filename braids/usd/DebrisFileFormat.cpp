#include "usd/DebrisFileFormat.h"

#include <Ybake/TrelixBakeMeshes.h>
#include <pxr/base/tf/diagnostic.h>
#include <pxr/base/tf/registryManager.h>
#include <pxr/usd/pcp/dynamicFileFormatContext.h>
#include <pxr/usd/sdf/assetPath.h>
#include <pxr/usd/sdf/layer.h>
#include <pxr/usd/usd/relationship.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usdGeom/mesh.h>
#include <pxr/usd/usdGeom/tokens.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "fileformats/MavoSdfDebrisFileFormat.h"
#include "schema/BraidTokens.h"

PXR_NAMESPACE_OPEN_SCOPE

TF_DEFINE_PUBLIC_TOKENS(TrelixDebrisFileFormatTokens, TRELIX_DEBRIS_FILE_FORMAT_TOKENS);

TF_REGISTRY_FUNCTION(TfType) {
    SDF_DEFINE_FILE_FORMAT(TrelixDebrisFileFormat, SdfFileFormat);
    // The same placeholder text as the groom's debris files; created only where nothing is.
    TrelixDebrisFileFormat::CreatePlaceholder();
}

bool TrelixDebrisFileFormat::CreatePlaceholder(const std::string& root) {
    return MavoSdfDebrisFileFormat::CreatePlaceholder(root + PlaceholderPath());
}

namespace {

using orvo::trelix::SceneNode;
using orvo::trelix::SubdMesh;
using Meshes = std::vector<std::unique_ptr<SubdMesh>>;
using SceneNodes = std::vector<std::unique_ptr<SceneNode>>;

constexpr std::uint32_t kMeshCode = 0x80000000u;

UsdPrim DefineMesh(const UsdPrim& parent, const SubdMesh& m) {
    if (!SdfPath::IsValidIdentifier(m.name)) return UsdPrim();
    const UsdGeomMesh mesh = UsdGeomMesh::Define(parent.GetStage(), parent.GetPath().AppendChild(TfToken(m.name)));
    if (!mesh) return UsdPrim();
    VtArray<GfVec3f> points(m.numPoints);
    for (std::uint64_t i = 0; i < m.numPoints; ++i)
        points[i] = GfVec3f(m.points[3 * i], m.points[3 * i + 1], m.points[3 * i + 2]);
    VtArray<int> counts(m.numFaces), indices(m.numFaceVertexIndices);
    for (std::uint64_t i = 0; i < m.numFaces; ++i) counts[i] = int(m.faceVertexCounts[i]);
    for (std::uint64_t i = 0; i < m.numFaceVertexIndices; ++i) indices[i] = int(m.faceVertexIndices[i]);
    mesh.CreatePointsAttr().Set(points);
    mesh.CreateFaceVertexCountsAttr().Set(counts);
    mesh.CreateFaceVertexIndicesAttr().Set(indices);
    mesh.CreateSubdivisionSchemeAttr().Set(UsdGeomTokens->catmullClark);
    mesh.SetResetXformStack(true);
    return mesh.GetPrim();
}

// Depth first, children in list order: the meshes' paths come out in pre-order. Every level the
// loader gives is walked, on a stack of our own rather than the call stack. The loader numbers a
// group's entry before those below it, so a child entry always comes after its parent's: one that
// does not is no part of the tree and is passed over, which also keeps the walk from circling.
void TraverseAndPopulateUSDStageWithSceneNodes(SdfPathVector& paths, const UsdPrim& parent,
                                               std::uint32_t first, const SceneNodes& nodes,
                                               const Meshes& meshes) {
    struct Level {
        UsdPrim prim;
        std::uint32_t index;  // of the group's entry
        std::uint32_t next;   // the next child to visit, from 1
    };
    if (first >= nodes.size() || !nodes[first]) return;
    std::vector<Level> stack{{parent, first, 1}};
    while (!stack.empty()) {
        Level& level = stack.back();
        const SceneNode& node = *nodes[level.index];
        if (level.next > node.childCount()) {
            stack.pop_back();
            continue;
        }
        const std::uint32_t code = node.children[level.next++];
        if (code & kMeshCode) {
            const std::uint32_t index = code & ~kMeshCode;
            if (index >= meshes.size() || !meshes[index]) continue;
            const UsdPrim mesh = DefineMesh(level.prim, *meshes[index]);
            if (mesh) paths.push_back(mesh.GetPath());
        } else {
            if (code <= level.index || code >= nodes.size() || !nodes[code]) continue;
            const SceneNode& child = *nodes[code];
            // A group whose name is no prim name is left out with everything below it.
            if (!SdfPath::IsValidIdentifier(child.name)) continue;
            const UsdPrim over =
                level.prim.GetStage()->OverridePrim(level.prim.GetPath().AppendChild(TfToken(child.name)));
            // `level` is not used past this point: the push may move it.
            if (over) stack.push_back({over, code, 1});
        }
    }
}

/// A relative prototypes path is anchored at the folder of the debris layer's own file, the way
/// USD anchors an asset path at the layer that holds it, never at the process's working folder
/// (which changes with whoever opens the stage). Empty when there is nothing to anchor at.
std::string AnchorPrototypesPath(const std::string& source, const std::string& layerPath) {
    const std::filesystem::path p(source);
    if (source.empty() || p.is_absolute()) return source;
    const std::filesystem::path layer(layerPath);
    if (!layer.is_absolute()) return std::string();
    return (layer.parent_path() / p).lexically_normal().string();
}

}  // namespace

TrelixDebrisFileFormat::TrelixDebrisFileFormat()
    : SdfFileFormat(TrelixDebrisFileFormatTokens->Id, TrelixDebrisFileFormatTokens->Version,
                    TrelixDebrisFileFormatTokens->Target, TrelixDebrisFileFormatTokens->Id.GetString()) {}

TrelixDebrisFileFormat::~TrelixDebrisFileFormat() = default;

bool TrelixDebrisFileFormat::CanRead(const std::string& filePath) const {
    const std::size_t dot = filePath.rfind('.');
    return dot != std::string::npos && filePath.compare(dot, std::string::npos, ".braidDebris") == 0;
}

bool TrelixDebrisFileFormat::Read(SdfLayer* layer, const std::string& resolvedPath, bool) const {
    if (!layer) return false;
    Meshes meshes;
    SceneNodes nodes;
    const FileFormatArguments& args = layer->GetFileFormatArguments();
    const auto source = args.find(TrelixDebrisFileFormatTokens->prototypesFilePath.GetString());
    if (source != args.end()) {
        const std::string path = AnchorPrototypesPath(source->second, resolvedPath);
        const orvo::trelix::bake::LoadMeshesResult result =
            path.empty() ? orvo::trelix::bake::LoadMeshesCannotOpen
                         : orvo::trelix::bake::LoadMeshes(meshes, &nodes, path.c_str(), nullptr);
        if (result != orvo::trelix::bake::LoadMeshesOk) {
            meshes.clear();
            nodes.clear();
            // An empty argument names nothing; a named file that gives nothing is worth saying.
            if (!source->second.empty())
                TF_WARN("TrelixDebrisFileFormat::Read - cannot load the debris prototypes of \"%s\" (result %u); "
                        "the default prototype stands in",
                        path.empty() ? source->second.c_str() : path.c_str(), unsigned(result));
        }
    }
    if (meshes.empty() || nodes.empty()) {
        meshes.clear();
        nodes.clear();
        meshes.push_back(std::make_unique<SubdMesh>());
        orvo::trelix::MakeDefaultMesh(*meshes[0]);
        nodes.push_back(std::make_unique<SceneNode>());
        nodes[0]->children = new std::uint32_t[2]{1, kMeshCode};
    }
    SdfLayerRefPtr scratch = SdfLayer::CreateAnonymous("trlxSdfLayer.usda");
    UsdStageRefPtr stage = UsdStage::Open(scratch, UsdStage::LoadAll);
    const UsdPrim root = stage->OverridePrim(SdfPath("/prototypes"));
    stage->SetDefaultPrim(root);
    SdfPathVector paths;
    TraverseAndPopulateUSDStageWithSceneNodes(paths, root, 0, nodes, meshes);
    const UsdRelationship rel = root.CreateRelationship(jentra::trelix::usd::Tokens->prototypes, true);
    if (rel) rel.SetTargets(paths);
    layer->TransferContent(stage->GetRootLayer());
    return true;
}

bool TrelixDebrisFileFormat::WriteToFile(const SdfLayer&, const std::string&, const std::string&,
                                         const FileFormatArguments&) const {
    return false;
}

bool TrelixDebrisFileFormat::ReadFromString(SdfLayer*, const std::string&) const { return false; }

bool TrelixDebrisFileFormat::WriteToStream(const SdfSpecHandle&, std::ostream&, size_t) const { return false; }

bool TrelixDebrisFileFormat::WriteToString(const SdfLayer&, std::string*, const std::string&) const { return false; }

void TrelixDebrisFileFormat::ComposeFieldsForFileFormatArguments(const std::string&,
                                                                 const PcpDynamicFileFormatContext& context,
                                                                 FileFormatArguments* args, VtValue*) const {
    VtValue value;
    if (!context.ComposeValue(TrelixDebrisFileFormatTokens->prototypesFilePath, &value)) return;
    (*args)[TrelixDebrisFileFormatTokens->prototypesFilePath.GetString()] =
        value.IsHolding<SdfAssetPath>() ? value.UncheckedGet<SdfAssetPath>().GetAssetPath() : std::string();
}

bool TrelixDebrisFileFormat::CanFieldChangeAffectFileFormatArguments(const TfToken&, const VtValue&, const VtValue&,
                                                                     const VtValue&) const {
    return true;
}

PXR_NAMESPACE_CLOSE_SCOPE
