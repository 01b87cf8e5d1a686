#include "fileformats/MavoSdfGroomFileFormat.h"

#include <YMavoFur.h>
#include <YMavoGroomFileIO.h>
#include <YMavoStrand.h>
#include <YMavoSubd.h>
#include <pxr/base/tf/registryManager.h>
#include <pxr/usd/sdf/layer.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usdGeom/basisCurves.h>
#include <pxr/usd/usdGeom/mesh.h>
#include <pxr/usd/usdGeom/tokens.h>

PXR_NAMESPACE_OPEN_SCOPE

TF_DEFINE_PUBLIC_TOKENS(MavoSdfGroomFileFormatTokens, MAVO_SDF_GROOM_FILE_FORMAT_TOKENS);

TF_REGISTRY_FUNCTION(TfType) { SDF_DEFINE_FILE_FORMAT(MavoSdfGroomFileFormat, SdfFileFormat); }

namespace {

// The text after the path's last '.' is exactly `extension`.
bool HasExtension(const std::string& path, const char* extension) {
    const std::size_t dot = path.rfind('.');
    return dot != std::string::npos && path.compare(dot + 1, std::string::npos, extension) == 0;
}

void PopulateUSDStageWithFurGeo(const UsdStageRefPtr& stage, const YMavoFur& groom) {
    const YMavoSubd& subd = groom.subd();
    const UsdGeomMesh mesh = UsdGeomMesh::Define(stage, SdfPath("/mavo/furGeo"));
    VtArray<GfVec3f> points(subd.numHullVertices());
    const Yvec3<float>* hull = subd.vh0();
    for (std::size_t i = 0; i < points.size(); ++i) {
        // The surface keeps its hull as offsets from a local origin; the mesh is in the groom's space.
        const Yvec3<float> p = hull[i] + subd.localOrigin;
        points[i] = GfVec3f(p.x, p.y, p.z);
    }
    const std::uint32_t faces = subd.numFaces(), bit31 = 0x80000000u;
    VtArray<int> counts(faces);
    for (std::uint32_t f = 0; f < faces; ++f)
        counts[f] = int((subd.faceOffsets[f + 1] - subd.faceOffsets[f]) & ~bit31);
    VtArray<int> indices;
    if (!subd.faceOffsets.empty()) {
        const std::size_t first = subd.faceOffsets.front() & ~bit31, total = subd.faceOffsets.back() & ~bit31;
        for (std::size_t k = first; k < first + total && k < subd.faceVertices.size(); ++k)
            indices.push_back(int(subd.faceVertices[k]));
    }
    mesh.CreatePointsAttr().Set(points);
    mesh.CreateFaceVertexCountsAttr().Set(counts);
    mesh.CreateFaceVertexIndicesAttr().Set(indices);
}

}  // namespace

MavoSdfGroomFileFormat::MavoSdfGroomFileFormat()
    : SdfFileFormat(MavoSdfGroomFileFormatTokens->Id, MavoSdfGroomFileFormatTokens->Version,
                    MavoSdfGroomFileFormatTokens->Target, "mv") {}

MavoSdfGroomFileFormat::~MavoSdfGroomFileFormat() = default;

bool MavoSdfGroomFileFormat::CanRead(const std::string& filePath) const { return HasExtension(filePath, "mv"); }

bool MavoSdfGroomFileFormat::Read(SdfLayer* layer, const std::string& resolvedPath, bool) const {
    if (!layer) return false;
    YMavoFur groom(nullptr, 12);
    if (YMavoGroomFileIO::read(groom, resolvedPath, 1.0f) != 0) return false;
    SdfLayerRefPtr scratch = SdfLayer::CreateAnonymous("mavoSdfLayer.usda");
    UsdStageRefPtr stage = UsdStage::Open(scratch, UsdStage::LoadAll);
    const UsdPrim scope = stage->DefinePrim(SdfPath("/mavo"), TfToken("Scope"));
    stage->SetDefaultPrim(scope);
    PopulateUSDStageWithFurGeo(stage, groom);

    const UsdGeomBasisCurves strands = UsdGeomBasisCurves::Define(stage, SdfPath("/mavo/strands"));
    const std::size_t n = groom.numVerticesPerStrand();
    VtArray<GfVec3f> points;
    VtArray<int> counts;
    for (std::size_t s = 0; s < groom.numStrands(); ++s) {
        const YMavoStrand* strand = groom.strand(s);
        if ((strand->flags() & 0x3) != 0x3) continue;
        const Yvec3<float>* v = strand->vertices();
        for (std::size_t k = 0; k < n; ++k) points.push_back(GfVec3f(v[k].x, v[k].y, v[k].z));
        counts.push_back(int(n));
    }
    strands.CreatePointsAttr().Set(points);
    strands.CreateCurveVertexCountsAttr().Set(counts);
    strands.CreateTypeAttr().Set(UsdGeomTokens->linear);
    layer->TransferContent(stage->GetRootLayer());
    return true;
}

bool MavoSdfGroomFileFormat::WriteToFile(const SdfLayer&, const std::string&, const std::string&,
                                         const FileFormatArguments&) const {
    return false;
}

bool MavoSdfGroomFileFormat::ReadFromString(SdfLayer*, const std::string&) const { return false; }

bool MavoSdfGroomFileFormat::WriteToStream(const SdfSpecHandle&, std::ostream&, size_t) const { return false; }

bool MavoSdfGroomFileFormat::WriteToString(const SdfLayer&, std::string*, const std::string&) const { return false; }

PXR_NAMESPACE_CLOSE_SCOPE
