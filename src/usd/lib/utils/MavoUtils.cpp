#include "utils/MavoUtils.h"

#include <YMMapManager.h>
#include <YMavoSubd.h>
#include <pxr/base/gf/vec2f.h>
#include <pxr/usd/usdGeom/primvarsAPI.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <iterator>

PXR_NAMESPACE_USING_DIRECTIVE

namespace MavoUtils {

void UseHeapStorage() { YMMapManager::useWhichAllocator() = 0; }

bool ReadMeshTopology(const UsdGeomMesh& mesh, std::vector<std::uint32_t>& counts,
                      std::vector<std::uint32_t>& indices) {
    const UsdAttribute indicesAttr = mesh.GetFaceVertexIndicesAttr(),
                       countsAttr = mesh.GetFaceVertexCountsAttr();
    if (!indicesAttr || !countsAttr) return false;
    VtArray<int> idx, cnt;
    if (!indicesAttr.Get(&idx, UsdTimeCode::Default()) || !countsAttr.Get(&cnt, UsdTimeCode::Default()))
        return false;
    std::size_t corners = 0;
    for (int c : cnt) {
        if (c < 0) return false;
        corners += static_cast<std::size_t>(c);
    }
    if (corners != idx.size()) return false;
    if (std::any_of(idx.begin(), idx.end(), [](int i) { return i < 0; })) return false;
    counts.assign(cnt.begin(), cnt.end());
    indices.assign(idx.begin(), idx.end());
    return true;
}

bool UsdMeshToSubd(YMavoSubd& subd, const UsdPrim& prim) {
    const UsdGeomMesh mesh(prim);
    if (!mesh) return false;
    std::vector<std::uint32_t> counts, indices;
    if (!ReadMeshTopology(mesh, counts, indices)) return false;
    VtArray<GfVec3f> points;
    const UsdAttribute pointsAttr = mesh.GetPointsAttr();
    if (!pointsAttr || !pointsAttr.Get(&points, UsdTimeCode::EarliestTime())) return false;
    // The surface reads one point per vertex its indices name: refuse a mesh whose points fall short.
    const std::uint32_t vertices =
        indices.empty() ? 0u : *std::max_element(indices.begin(), indices.end()) + 1u;
    if (points.size() < vertices) return false;
    YMavoSubd built;
    if (!built.rebuildTopology(counts.data(), indices.data(), counts.size())) return false;
    built.updateVertices(reinterpret_cast<const float*>(points.cdata()), 3,
                         static_cast<const float*>(nullptr));
    const UsdGeomPrimvarsAPI primvars(prim);
    bool haveUVs = false;
    for (const char* name : {"map1", "st"}) {
        const UsdGeomPrimvar pv = primvars.GetPrimvar(TfToken(name));
        VtArray<GfVec2f> uvs;
        VtArray<int> uvIndices;
        if (!pv || !pv.Get(&uvs, UsdTimeCode::Default()) || uvs.empty()) continue;
        if (!pv.GetIndices(&uvIndices, UsdTimeCode::Default()) || uvIndices.empty()) continue;
        const std::size_t n = built.numCorners();
        std::vector<std::uint32_t> ids(n);
        bool added = false;
        for (std::size_t k = 0; k < n; ++k) {
            // A corner past the index array, or naming no value, takes the (0, 0) appended below.
            const bool have =
                k < uvIndices.size() && uvIndices[k] >= 0 && std::size_t(uvIndices[k]) < uvs.size();
            ids[k] = have ? static_cast<std::uint32_t>(uvIndices[k]) : static_cast<std::uint32_t>(uvs.size());
            added |= !have;
        }
        std::vector<GfVec2f> values(uvs.begin(), uvs.end());
        if (added) values.emplace_back(0.0f, 0.0f);
        const float* uv = reinterpret_cast<const float*>(values.data());
        built.updateUVs(ids.data(), values.size(), uv, uv + 1, 2, 2);
        haveUVs = true;
        break;
    }
    // Without a usable UV set the surface keeps the UVs it had, as long as they still give one
    // index per corner; UVs of another topology would name corners that are not there.
    if (!haveUVs && subd.faceUVIndices.size() == built.numCorners()) {
        built.faceUVIndices = std::move(subd.faceUVIndices);
        built.uvs = std::move(subd.uvs);
    }
    subd = std::move(built);
    return true;
}

void MergeTimeSamples(std::vector<double>& times, const std::vector<double>& more) {
    if (more.empty()) return;
    // Drop from `times` the values matched one for one in `more`, then merge both from the back.
    std::size_t kept = 0, i = 0, j = 0;
    while (i < times.size() && j < more.size()) {
        if (times[i] < more[j]) {
            times[kept++] = times[i++];
        } else if (times[i] == more[j]) {
            ++i;
            ++j;
        } else {
            ++j;
        }
    }
    while (i < times.size()) times[kept++] = times[i++];
    times.resize(kept + more.size());
    std::size_t a = kept, b = more.size(), out = times.size();
    while (b > 0) {
        if (a > 0 && times[a - 1] > more[b - 1])
            times[--out] = times[--a];
        else
            times[--out] = more[--b];
    }
}

void CleanUpTimeSamples(std::vector<double>& times) {
    // The default time code (NaN) is no point of the time line. Among other times it names none,
    // and left in, it would defeat the sort and, met between two evaluation times, restart the
    // sampling there. Alone it asks for the evaluation at the default time, and stays, once.
    const auto isDefault = [](double t) { return std::isnan(t); };
    if (!times.empty() && std::all_of(times.begin(), times.end(), isDefault)) {
        times.assign(1, times.front());
        times.shrink_to_fit();
        return;
    }
    times.erase(std::remove_if(times.begin(), times.end(), isDefault), times.end());
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    times.shrink_to_fit();
}

void ComputeRelevantEvaluationTimes(std::vector<double>& times, const std::vector<double>& samples,
                                    const GfInterval& interval) {
    const double min = interval.GetMin(), max = interval.GetMax();
    GfInterval relevant;
    if (!samples.empty()) {
        // Finite bounds are closed and infinite ones open, whatever the interval says.
        const GfInterval bounds(min, max, std::isfinite(min), std::isfinite(max));
        relevant = GfInterval(std::min(max, samples.front()), std::max(min, samples.back())) & bounds;
        if (bounds.IsEmpty()) relevant = GfInterval();
    } else {
        const double lo = min == -std::numeric_limits<double>::infinity() ? std::numeric_limits<double>::lowest() : min;
        relevant = GfInterval(lo, lo);
    }
    if (times.empty()) times = samples;
    if (relevant.IsEmpty()) {
        times.clear();
        return;
    }
    const double lo = relevant.GetMin(), hi = relevant.GetMax();
    auto p = std::lower_bound(times.begin(), times.end(), lo);
    if (p == times.end()) {
        times.assign(1, lo);
        return;
    }
    if (*p > lo && p != times.begin()) *--p = lo;
    times.erase(times.begin(), p);
    auto q = std::upper_bound(times.begin(), times.end(), hi);
    if (q == times.begin()) {
        times.assign(1, hi);
        return;
    }
    if (q != times.end() && *(q - 1) < hi) *q++ = hi;
    times.erase(q, times.end());
}

void SplitInstanceXform(const GfMatrix4d& x, GfVec3f& position, GfVec3f& scale, GfQuath& orientation) {
    position = GfVec3f(float(x[3][0]), float(x[3][1]), float(x[3][2]));
    GfMatrix4d rows(1.0);
    bool degenerate = false;
    for (int r = 0; r < 3; ++r) {
        const double len = std::sqrt(x[r][0] * x[r][0] + x[r][1] * x[r][1] + x[r][2] * x[r][2]);
        scale[r] = float(len);
        degenerate |= !(len > 0.0) || !std::isfinite(len);
        for (int c = 0; c < 3; ++c) rows[r][c] = len > 0.0 ? x[r][c] / len : 0.0;
    }
    orientation = degenerate ? GfQuath(GfHalf(1.0f)) : GfQuath(rows.ExtractRotationQuat());
}

}  // namespace MavoUtils
