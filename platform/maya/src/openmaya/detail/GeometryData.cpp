#include "detail/GeometryData.h"

#include <unordered_map>

namespace MayaInternal {

bool MeshGeom::setTopology(const std::vector<int>& polygonCounts, const std::vector<int>& polygonConnects) {
    size_t total = 0;
    for (int c : polygonCounts) {
        if (c < 3) return false;
        total += static_cast<size_t>(c);
    }
    if (total != polygonConnects.size()) return false;
    const int nv = numVertices();
    for (int v : polygonConnects)
        if (v < 0 || v >= nv) return false;
    counts = polygonCounts;
    connects = polygonConnects;
    offsets.assign(counts.size() + 1, 0);
    for (size_t f = 0; f < counts.size(); ++f) offsets[f + 1] = offsets[f] + counts[f];
    edges.clear();
    fvEdges.assign(connects.size(), -1);
    std::unordered_map<unsigned long long, int> ids;
    for (size_t f = 0; f < counts.size(); ++f) {
        const int n = counts[f], base = offsets[f];
        for (int i = 0; i < n; ++i) {
            const int a = connects[base + i], b = connects[base + (i + 1) % n];
            const unsigned long long key = a < b ? (static_cast<unsigned long long>(a) << 32) | unsigned(b)
                                                 : (static_cast<unsigned long long>(b) << 32) | unsigned(a);
            auto it = ids.find(key);
            if (it == ids.end()) {
                it = ids.emplace(key, numEdges()).first;
                edges.push_back({a, b});
            }
            fvEdges[base + i] = it->second;
        }
    }
    creases.clear();
    vertexCreases.clear();
    smoothEdges.clear();
    vertexCornerStart.clear();
    vertexCorners.clear();
    for (UVSetData& set : uvSets) {
        set.counts.clear();
        set.ids.clear();
    }
    return true;
}

void MeshGeom::buildVertexCorners() const {
    if (vertexCornerStart.size() == static_cast<size_t>(numVertices()) + 1) return;
    vertexCornerStart.assign(static_cast<size_t>(numVertices()) + 1, 0);
    for (int v : connects) ++vertexCornerStart[static_cast<size_t>(v) + 1];
    for (size_t i = 1; i < vertexCornerStart.size(); ++i) vertexCornerStart[i] += vertexCornerStart[i - 1];
    vertexCorners.assign(connects.size(), 0);
    std::vector<int> fill(vertexCornerStart.begin(), vertexCornerStart.end() - 1);
    for (size_t fv = 0; fv < connects.size(); ++fv)
        vertexCorners[static_cast<size_t>(fill[connects[fv]]++)] = int(fv);
}

UVSetData* MeshGeom::uvSet(const std::string& name) {
    for (UVSetData& s : uvSets)
        if (s.name == name) return &s;
    return nullptr;
}

const UVSetData* MeshGeom::uvSet(const std::string& name) const {
    for (const UVSetData& s : uvSets)
        if (s.name == name) return &s;
    return nullptr;
}

namespace {

MPoint transformPoint(const MPoint& p, const MMatrix& m) {
    return p * m;
}

}  // namespace

template <>
DataPtr MeshData::transformedCopy() const {
    auto copy = std::make_shared<MeshData>(*this);
    for (int i = 0; i < geom.numVertices(); ++i) {
        MPoint p = transformPoint(geom.point(i), geometryMatrix);
        p.cartesianize();
        copy->geom.points[3 * i] = static_cast<float>(p.x);
        copy->geom.points[3 * i + 1] = static_cast<float>(p.y);
        copy->geom.points[3 * i + 2] = static_cast<float>(p.z);
    }
    copy->geometryMatrix = MMatrix();
    return copy;
}

template <>
DataPtr CurveData::transformedCopy() const {
    auto copy = std::make_shared<CurveData>(*this);
    for (MPoint& p : copy->geom.cvs) p = transformPoint(p, geometryMatrix);
    copy->geometryMatrix = MMatrix();
    return copy;
}

template <>
DataPtr SurfaceData::transformedCopy() const {
    auto copy = std::make_shared<SurfaceData>(*this);
    for (MPoint& p : copy->geom.cvs) p = transformPoint(p, geometryMatrix);
    copy->geometryMatrix = MMatrix();
    return copy;
}

}  // namespace MayaInternal
