#pragma once

// Points spread evenly over a subdivision surface by particle repulsion (the repulsion half of
// Turk's re-tiling of polygonal surfaces): placed at random by density on triangles cut from the
// level-1 hull of a rest pose (the reference mesh), relaxed there, tied to a level-1 face and its
// (u, v), and evaluated on the limit surface of the shape mesh, so that the layout follows the
// shape when it deforms without being redone.

#include <orvo/Yhmat3.h>
#include <orvo/Yhvec3.h>
#include <orvo/Yvec2.h>
#include <orvo/Yvec3.h>
#include <ysubd/Ysubd.h>
#include <ysubd/Ysubd_pt.h>
#include <ysubd/Ysubd_uv.h>
#include <ysubd/Ysubd_uvpt.h>

#include "pelt/YpeltMap.h"

#include <cstdint>
#include <string>
#include <vector>

/// A triangle of the reference mesh's level-1 hull; two per level-1 face.
struct YpeltFace {
    int32_t index = 0;                ///< position in the pelt's faces
    Yhvec3<float> corner[3];          ///< corner positions (fourth component 1)
    int32_t vertexId[3] = {0, 0, 0};  ///< level-1 hull vertex of each corner
    float density[3] = {0, 0, 0};
    float baldness[3] = {0, 0, 0};
    float area = 0;                   ///< placement area: half the product of the sides at B (or D)
    int32_t f1 = -1;                  ///< the level-1 face it was cut from
    int32_t neighbour[3] = {-1, -1, -1};  ///< triangle across edge k (ck to ck+1), -1 on a border
    Yhmat3<float> fromNeighbour[3];   ///< carries points of neighbour k's plane into this plane
    Yhmat3<float> toNeighbour[3];     ///< carries points of this plane into neighbour k's plane
    Yhvec3<float> plane{0, 0, 0, 0};  ///< unit normal and offset: the signed distance of p is n·p + d
    Yhvec3<float> edgePlane[3];       ///< planes through the edges, perpendicular, normal inwards
    bool ignored = false;             ///< receives no random points
};

/// One point of the pelt.
struct YpeltPoint {
    int32_t face = 0;                        ///< triangle that holds the point
    Yhvec3<float> position{0, 0, 0, 1};      ///< on the reference triangles, then on the shape's limit
    // Beside the position, so that walking a hash list reads one cache line per point.
    int32_t next = -1;                       ///< next point of the same hash list
    Yhvec3<float> dPdu{0, 0, 0, 1};          ///< limit derivatives (after SetPositions)
    Yhvec3<float> dPdv{0, 0, 0, 1};
    int32_t f1 = -1;                         ///< level-1 face it is tied to, -1 for none
    Yvec2<double> param{0, 0};               ///< (u, v) in that face
    Yvec2<float> uv{0, 0};                   ///< level-1 texture position (after SetPositions)
    bool bald = false;                       ///< removed: neither drawn nor output
    Yvec3<float> displacement{0, 0, 0};      ///< repulsion gathered in the current iteration
};

/// The pelt model: a subdivision surface with the shape mesh and the reference mesh attached.
class Ypelt : public Ysubd {
public:
    Ypelt();
    ~Ypelt() override;

    virtual void SetValid(bool v) { valid = v; }
    virtual bool GetValid() const { return valid; }
    virtual int GetNumF1() const { return numf1(); }
    /// Level-1 face record i, or null.
    virtual const Ysubd_f1* GetF1(int i) const { return i >= 0 && i < numf1() ? &f1array[i] : nullptr; }
    /// The two triangles cut from level-1 face i (-1 before the first layout).
    const int32_t* GetF1Triangles(int i) const { return &f1tri[2 * size_t(i)]; }

    virtual Ysvec<double>& GetSVH0() { return svh0; }
    virtual Ysubd_tdvs& GetSVH0_tdvs() { return svh0_tdvs; }
    virtual Ysvec<double>& GetSVH1() { return svh1; }
    virtual Ysubd_tdvs& GetSVH1_tdvs() { return svh1_tdvs; }
    virtual Ysubd_uv0& GetSUV0M() { return suv0m; }
    virtual Ysubd_uv1& GetSUV1M() { return suv1m; }
    virtual Ysubd_uvpt& Getuvpt() { return uvpt; }
    virtual Ysvec<double>& GetRVH0() { return rvh0; }
    virtual Ysubd_tdvs& GetRVH0_tdvs() { return rvh0_tdvs; }
    virtual Ysvec<double>& GetRVH1() { return rvh1; }
    virtual Ysubd_tdvs& GetRVH1_tdvs() { return rvh1_tdvs; }

    virtual bool GetPerVertex() const { return perVertex; }
    virtual void SetPerVertex(int v) { perVertex = v != 0; }
    virtual int GetN() const { return n; }
    virtual void SetN(int v) { n = v; }
    virtual int GetIter() const { return iter; }
    virtual void SetIter(int v) { iter = v; }
    virtual int GetSeed() const { return seed; }
    virtual void SetSeed(int v) { seed = v; }
    virtual int GetBucketSize() const { return bucketSize; }
    virtual void SetBucketSize(int v) { bucketSize = v; }
    virtual float GetKmove() const { return kmove; }
    virtual void SetKmove(float v) { kmove = v; }
    virtual float GetKden() const { return kden; }
    virtual void SetKden(float v) { kden = v; }
    virtual float GetBaldnessTol() const { return baldnessTol; }
    virtual void SetBaldnessTol(float v) { baldnessTol = v; }
    virtual float GetIgnoreTol() const { return ignoreTol; }
    virtual void SetIgnoreTol(float v) { ignoreTol = v; }
    virtual const Yvec2<float>& GetMinUV() const { return minUV; }
    virtual void SetMinUV(const Yvec2<float>& v) { minUV = v; }
    virtual const Yvec2<float>& GetMaxUV() const { return maxUV; }
    virtual void SetMaxUV(const Yvec2<float>& v) { maxUV = v; }
    virtual YtypedPeltMap<1>& GetDensityMap() { return densityMap; }
    virtual YtypedPeltMap<1>& GetBaldnessMap() { return baldnessMap; }
    virtual YtypedPeltMap<1>& GetIgnoreMap() { return ignoreMap; }

    /// Brings the points up to date: a new layout unless valid (or when the topology changed
    /// under the layout), then the points evaluated on the shape mesh. Parameters the arithmetic
    /// cannot take are refused: false, points unchanged, the reason in GetError().
    virtual bool Build();
    /// Empties faces, points and buckets.
    virtual void Clear();
    virtual bool PrepareInputMesh();
    virtual bool PickRandomPoints();
    virtual bool PointRepel();
    virtual void PostBuild() {}
    virtual bool SetPositions();
    virtual bool ComputeEdgePlanes(YpeltFace& face);
    virtual bool ComputePlaneThroughPoints(const Yhvec3<float>& p1, const Yhvec3<float>& p2,
                                           const Yhvec3<float>& p3, Yhvec3<float>& out);
    /// Links edge e of face to the triangle of level-1 face f1 that shares it.
    virtual bool ComputeRotations(YpeltFace* face, int e, const Ysubd_f1* f1);
    virtual float ComputeRepelRadius(const Yhvec3<float>& position, const YpeltFace& face);
    virtual bool ComputeRepel(YpeltPoint& p, const YpeltFace& face, const YpeltPoint* q, float radius);
    virtual bool ComputeBaldness(YpeltPoint& p);
    virtual bool FoldOntoFace(const YpeltPoint* q, const YpeltFace& face, Yhvec3<float>& out);
    virtual bool KeepPointOnSurface(YpeltPoint& p);
    virtual bool ComputeF1Param(YpeltPoint& p, Ysubd_pt& tree);
    virtual bool PickVertexPoints();

    /// The most points a layout takes; Build refuses more.
    static constexpr int32_t kMaxPoints = 10000000;

    /// The parameters refused by the last Build, or empty.
    const std::string& GetError() const { return error; }

    std::vector<YpeltFace> faces;
    std::vector<YpeltPoint> points;
    std::vector<int32_t> buckets;  ///< heads of the hash lists, only inside PointRepel
    float totalArea = 0;
    float totalWeight = 0;
    float minDensity = 0;
    float maxDensity = 0;
    float repelRadius = 0;
    float bounds[6];  ///< box of the evaluated points that are not bald: min x, y, z, max x, y, z

protected:
    /// False with the reason in error when a parameter is outside what the arithmetic takes.
    bool p_CheckParameters();

    bool valid = false;
    int32_t n = 0;
    int32_t iter = 0;
    int32_t seed = 0;
    int32_t bucketSize = 6;
    float kmove = 0.15f;
    float kden = 2.0f;
    float baldnessTol = 0;
    float ignoreTol = 0;
    bool perVertex = false;
    std::vector<int32_t> f1tri;  ///< per level-1 face its two triangles
    uint32_t layoutTvs = 0;      ///< topology stamp the points were laid out on
    Ysvec<double> svh0{0, 3};
    Ysubd_tdvs svh0_tdvs;
    Ysvec<double> svh1{0, 3};
    Ysubd_tdvs svh1_tdvs;
    Ysubd_uv0 suv0m;
    Ysubd_uv1 suv1m;
    Ysubd_uvpt uvpt;
    Ysvec<double> rvh0{0, 3};
    Ysubd_tdvs rvh0_tdvs;
    Ysvec<double> rvh1{0, 3};
    Ysubd_tdvs rvh1_tdvs;
    Yvec2<float> minUV{0, 0};
    Yvec2<float> maxUV{1, 1};
    YtypedPeltMap<1> densityMap;
    YtypedPeltMap<1> baldnessMap;
    YtypedPeltMap<1> ignoreMap;
    std::string error;

private:
    std::vector<float> m_ownRadius;  ///< each point's radius at its position, inside one iteration
    float m_maxRadius = 0;           ///< the largest of them
    float m_radiusBound = 0;         ///< no radius at any position exceeds it; 0 when not known
    /// One point of a hash list as the repulsion reads it; a list ends with an index of -1.
    struct RepelEntry {
        Yhvec3<float> position;
        float radius;    ///< its own radius in this iteration
        int32_t face;    ///< -1 when it holds no face
        int32_t index;   ///< in points
    };
    std::vector<size_t> m_cellOf;       ///< each point's hash cell, inside one iteration
    std::vector<RepelEntry> m_cells;    ///< the hash lists laid out one after another
};
