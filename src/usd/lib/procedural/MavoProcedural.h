#ifndef MAVOUSD_MAVOPROCEDURAL_H
#define MAVOUSD_MAVOPROCEDURAL_H

#include <pxr/base/gf/matrix4d.h>
#include <pxr/base/gf/range3d.h>
#include <pxr/base/gf/vec2f.h>
#include <pxr/base/gf/vec3f.h>
#include <pxr/base/tf/token.h>
#include <pxr/base/vt/array.h>
#include <pxr/base/vt/value.h>
#include <pxr/usd/usd/timeCode.h>
#include <pxr/usd/usdGeom/primvar.h>

#include <memory>
#include <vector>

#include "procedural/MavoCameraQuery.h"
#include "procedural/MavoDebrisQuery.h"
#include "procedural/MavoFurGeoQuery.h"
#include "procedural/MavoFurNodeQuery.h"
#include "procedural/MavoIntersectorQuery.h"
#include "procedural/MavoSkinningQuery.h"

class YMavoDebris;
class YMavoFur;
class YMavoStrand;

namespace jentra {
class MavoUsdFurNode;
}

/// The one evaluator of a fur-node prim: it owns a groom and every query that feeds it and brings
/// the groom to a time code in a staged update. Each step runs only while one of its update flags
/// is dirty, so a later update redoes only what varies over time or what a caller marked changed.
/// One thread at a time uses a procedural; the getters describe the last update.
class MavoProcedural {
public:
    enum UpdateFlag : unsigned {
        GroomFile = 0x1,
        Widths = 0x2,
        Colors = 0x4,
        VisibleStrands = 0x8,
        FurGeoPose = 0x10,
        FurGeoXform = 0x20,
        DeformerBindings = 0x40,
        DeformerControls = 0x80,
        DeformerPose = 0x100,
        DeformerXform = 0x200,
        IntersectorPose = 0x400,
        RenderedStrands = 0x800,
        DebrisStrandIDs = 0x1000,
        DebrisProperties = 0x2000,
        AllInputs = 0x3fff,
        RerootStrands = 0x10000,
        ApplyDeformers = 0x20000,
        ApplyIntersectors = 0x40000,
        CameraBasedOptimisations = 0x80000,
        DebrisInstances = 0x100000
    };

    /// The outputs that a set of update flags changes.
    enum GeometricAttr : unsigned {
        Topology = 0x1,
        Points = 0x2,
        CurveWidths = 0x4,
        Primvars = 0x8,
        Transform = 0x10,
        DebrisIndices = 0x20,
        DebrisXforms = 0x40,
        DebrisTransform = 0x80
    };

    /// Data kept between updates for the reference-pose outputs.
    struct PrimvarCache {
        /// Per visible strand, its positions when the cache was filled (x, y, z per vertex).
        std::unique_ptr<std::vector<float>> refPositions;
        /// Groom-pose densities of the visible strands' vertices, then their gradients (x, y, z);
        /// only when the density source pose is "groom".
        std::unique_ptr<std::vector<float>> groomDensities;
        /// The normalisation the groom-pose densities got; (0, 0) until computed.
        float densityRange[2] = {0.0f, 0.0f};
        float densityRadius = 1.0f;
        float densityFraction = 1.0f;
        unsigned outputPrimvars = 0;
    };

    MavoProcedural(const jentra::MavoUsdFurNode& furNode, unsigned primvarFlags);
    ~MavoProcedural();
    MavoProcedural(const MavoProcedural&) = delete;
    MavoProcedural& operator=(const MavoProcedural&) = delete;

    /// Brings the groom to `time`; false at the first step that fails, whose flags stay dirty.
    bool update(PXR_NS::UsdTimeCode time);

    void setIgnoredFlags(unsigned flags) { ignoredFlags = flags; }
    /// Output primvars wanted; newly wanted reference-pose outputs make the groom pose re-read.
    void setOutputPrimvars(unsigned flags);
    unsigned getOutputPrimvars() const { return primvarCache.outputPrimvars; }
    /// Input flags whose inputs may vary over time.
    unsigned detectTimeVaryingProperties() const;
    unsigned updateTimeVaryingProperties() { return timeVaryingFlags = detectTimeVaryingProperties(); }
    unsigned getGeometricAttrsFromFlags(unsigned flags) const;
    /// Whether the render camera exists and a culling density scale below 1 asks for culling.
    bool cameraOptsAreEnabled() const;
    /// Ascending samples inside the interval of the growth surface's points (and, with camera
    /// optimisations, of the camera's transforms).
    void getPositionsTimeSamples(std::vector<double>& times, const PXR_NS::GfInterval& interval) const;
    /// Ascending samples inside the interval of the growth surface's transform stack; empty when
    /// one of its entries cannot be read.
    void getXformTimeSamples(std::vector<double>& times, const PXR_NS::GfInterval& interval) const;
    void clearPrimvarCache() {
        primvarCache.refPositions.reset();
        primvarCache.groomDensities.reset();
        primvarCache.densityRange[0] = primvarCache.densityRange[1] = 0.0f;
    }
    /// Bounding box of every strand of the groom, in the groom's local space.
    PXR_NS::GfRange3d getExtent() const;

    // Render outputs over the rendered strands: per strand, or per vertex in blocks of the
    // strand's vertices plus the curve basis's end points.
    void getCurveVertexCounts(PXR_NS::VtArray<int>& counts) const;
    void getVertexPositions(PXR_NS::VtArray<PXR_NS::GfVec3f>& points) const;
    void getVertexWidths(PXR_NS::VtArray<float>& widths) const;
    void getVertexColors(PXR_NS::VtArray<PXR_NS::GfVec3f>& colors) const;
    /// The root frame's X axis carried along each strand by parallel transport.
    void getVertexNormals(PXR_NS::VtArray<PXR_NS::GfVec3f>& normals) const;
    void getVertexRefPose(PXR_NS::VtArray<PXR_NS::GfVec3f>& points) const;
    void getUniformBaseRefPose(PXR_NS::VtArray<PXR_NS::GfVec3f>& points) const;
    /// Local strand density and its gradient per vertex (localDensity, localDensityGradient).
    void getVertexDensities(PXR_NS::VtArray<float>& densities,
                            PXR_NS::VtArray<PXR_NS::GfVec3f>& gradients) const;
    /// Names of the strand attributes exported as primvars: one value per strand, one per vertex.
    void getExtraStrandPrimvars(std::vector<PXR_NS::TfToken>& uniform,
                                std::vector<PXR_NS::TfToken>& vertex) const;
    /// The named exported attribute over the rendered strands; empty when the groom lacks it.
    PXR_NS::VtValue getExtraStrandPrimvarValue(const char* name) const;
    /// Per strand its root position (first vertex) and the surface normal at the root.
    void getUniformStrandBase(PXR_NS::VtArray<PXR_NS::GfVec3f>& points,
                              PXR_NS::VtArray<PXR_NS::GfVec3f>& normals) const;
    void getUniformStrandIds(PXR_NS::VtArray<int>& ids) const;
    void getUniformHairLength(PXR_NS::VtArray<float>& lengths) const;
    void getUniformSurfaceUVs(PXR_NS::VtArray<PXR_NS::GfVec2f>& uvs) const;
    /// The texture tile of each root (1001 for the first), with the groom's tiles per row.
    void getUniformMapId(PXR_NS::VtArray<int>& ids) const;
    /// World over texture-space area of each root's face; 0 where the texture area is not positive.
    void getUniformWorldToTextureSpaceFaceAreaRatio(PXR_NS::VtArray<float>& ratios) const;
    /// Per debris prototype (all debris nodes' in order), the running indices of its instances.
    void getDebrisProtoIndices(std::vector<PXR_NS::VtArray<int>>& indices) const;
    /// The transform of every debris instance, in running order.
    void getDebrisInstanceXforms(PXR_NS::VtArray<PXR_NS::GfMatrix4d>& xforms) const;

    MavoFurNodeQuery furNodeQuery;
    MavoFurGeoCache furGeoCache;
    std::vector<MavoSkinningCacheEntry> skinningCache;
    MavoIntersectorQuery intersectorQuery;
    MavoCameraQuery cameraQuery;
    PXR_NS::GfMatrix4d furWorldXform;
    unsigned basis = 1;
    /// Share of the leading strands rendered, on top of the fur node's density scale (an export
    /// of a tenth of a groom sets 0.1); set before the first update.
    float strandRatio = 1.0f;
    std::vector<PXR_NS::UsdGeomPrimvar> authoredPrimvars;
    std::unique_ptr<YMavoFur> fur;
    std::vector<const YMavoStrand*> visibleStrands;
    std::vector<const YMavoStrand*> renderedStrands;
    std::vector<float> renderedWidthFactors;
    MavoDebrisQuery debrisQuery;
    /// One per debris node; destroyed before the groom they were made for.
    std::vector<std::unique_ptr<YMavoDebris>> debris;
    std::vector<std::size_t> prototypeInstanceCounts;
    PrimvarCache primvarCache;
    unsigned dirtyFlags = AllInputs;
    unsigned timeVaryingFlags = 0;
    unsigned ignoredFlags = 0;
    PXR_NS::UsdTimeCode lastTime = PXR_NS::UsdTimeCode::Default();
    PXR_NS::UsdTimeCode renderedStrandsTime = PXR_NS::UsdTimeCode::Default();

private:
    bool due(unsigned flags) const { return (dirtyFlags & flags) && !(ignoredFlags & flags); }
    bool updateGroomFile();
    bool updateWidths();
    bool updateColors();
    bool updateVisibleStrands();
    bool updatePrimvarCache();
    bool updateDeformerBindings();
    bool updateFurGeoPose(PXR_NS::UsdTimeCode time);
    bool updateFurGeoXform(PXR_NS::UsdTimeCode time);
    bool updateDeformerControls(PXR_NS::UsdTimeCode time);
    bool updateDeformerPose(PXR_NS::UsdTimeCode time);
    bool updateIntersectorPose(PXR_NS::UsdTimeCode time);
    bool updateRenderedStrands(PXR_NS::UsdTimeCode time);
    bool updateDebrisStrandIDs();
    bool updateDebrisProperties(PXR_NS::UsdTimeCode time);
    bool rerootStrands();
    bool applyDeformers();
    bool applyIntersectors(PXR_NS::UsdTimeCode time);
    bool applyCameraBasedOptimisations(PXR_NS::UsdTimeCode time);
    bool computeDebrisInstances();

    /// Extra entries around each strand's block of per-vertex values.
    std::size_t leadingEntries() const;
    std::size_t extraEntries() const;
};

#endif
