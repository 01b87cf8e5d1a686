// The fur-node procedural's render outputs: one uniform cubic B-spline (or linear curve) per
// rendered strand, with its per-vertex and per-strand values laid out block by block.
#include <YMavoAffineMatrix.h>
#include <YMavoDebris.h>
#include <YMavoDebrisInstance.h>
#include <YMavoFur.h>
#include <YMavoHelpers.h>
#include <YMavoPrimVar.h>
#include <YMavoStrand.h>
#include <YMavoStrandAttributes.h>
#include <YMavoStrandVertexBVH.h>
#include <YMavoVertexBuffer.h>

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "procedural/MavoProcedural.h"
#include "procedural/RodToBSpline.h"

PXR_NAMESPACE_USING_DIRECTIVE

namespace {

constexpr float kTiny = 1.17549435e-38f;

GfVec3f gf(const Yvec3<float>& v) {
    return GfVec3f(v.x, v.y, v.z);
}

GfVec3f unit(const GfVec3f& d) {
    return d / (d.GetLength() + kTiny);
}

bool finite(const GfVec3f& v) {
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// Turns v by the smallest rotation taking unit `from` to unit `to`. Opposite directions have no
// smallest rotation (the formula divides by zero): v is kept as it is, and so is any turn whose
// result would not be finite.
GfVec3f rotate(const GfVec3f& v, const GfVec3f& from, const GfVec3f& to) {
    const GfVec3f k = GfCross(from, to);
    const float c = GfDot(from, to);
    const float denom = 1.0f + c;
    if (!(denom > 1e-6f)) return v;
    const GfVec3f r = v + GfCross(k, v) + GfCross(k, GfCross(k, v)) / denom;
    return finite(r) ? r : v;
}

}  // namespace

std::size_t MavoProcedural::leadingEntries() const {
    const bool ext = fur->numRootExtensionVerticesPerStrand() > 0;
    return basis == 1 ? (ext ? 3 : 1) : (ext ? 1 : 0);
}

std::size_t MavoProcedural::extraEntries() const {
    const bool ext = fur->numRootExtensionVerticesPerStrand() > 0;
    return basis == 1 ? (ext ? 4 : 2) : (ext ? 1 : 0);
}

namespace {

// Fills the extra entries of one block whose strand values start at q (n of them) for every value
// type but positions: the leading ones repeat q[0] with root extensions, else extrapolate.
template <class V>
void fillEnds(V* q, std::size_t n, std::size_t leading, std::size_t extra) {
    if (extra == 0) return;
    const bool cubic = extra - leading == 1;
    if (leading == 1 && cubic && extra == 2)
        q[-1] = q[0] + q[0] - q[1];
    else
        for (std::size_t k = 1; k <= leading; ++k) q[-std::ptrdiff_t(k)] = q[0];
    if (cubic) q[n] = q[n - 1] + q[n - 1] - q[n - 2];
}

// Gives `a` n elements, every one of which `fill(out)` writes (on the worker threads). A caller's
// array of that size is written in place. Any other is given fresh storage that `fill` writes
// unconstructed: each thread then touches its own pages first, instead of the calling thread
// zeroing them all before the parallel loop.
template <class T, class Fill>
void fillEvery(VtArray<T>& a, std::size_t n, Fill&& fill) {
    static_assert(std::is_trivially_copyable<T>::value && std::is_trivially_destructible<T>::value,
                  "the fill writes unconstructed storage by assignment");
    if (a.size() == n) {
        fill(a.data());
        return;
    }
    a.clear();
    a.resize(n, [&](T* first, T*) { fill(first); });
}

}  // namespace

void MavoProcedural::getCurveVertexCounts(VtArray<int>& counts) const {
    counts.assign(renderedStrands.size(), static_cast<int>(fur->numVerticesPerStrand() + extraEntries()));
}

void MavoProcedural::getVertexPositions(VtArray<GfVec3f>& points) const {
    const std::size_t n = fur->numVerticesPerStrand(), l = leadingEntries(), x = extraEntries();
    const std::size_t r = fur->numRootExtensionVerticesPerStrand();
    const auto& ext = fur->rootExtensionBuffer().positions;
    const long count = static_cast<long>(renderedStrands.size());
    fillEvery(points, renderedStrands.size() * (n + x), [&](GfVec3f* out) {
#pragma omp parallel for schedule(static)
        for (long i = 0; i < count; ++i) {
            const YMavoStrand* s = renderedStrands[std::size_t(i)];
            GfVec3f* q = out + std::size_t(i) * (n + x) + l;
            // A strand too short for end points has them zero.
            if (n < 2) std::fill(q - l, q - l + n + x, GfVec3f(0.0f));
            const Yvec3<float>* v = s->vertices();
            for (std::size_t k = 0; k < n; ++k) q[k] = gf(v[k]);
            if (r > 0 && n >= 2) {
                const GfVec3f e = gf(ext[s->index() * r]);
                if (basis == 1)
                    RodToBSpline<3, true>::Convert(q, n, &e);
                else
                    q[-1] = e;
            } else if (n >= 2) {
                fillEnds(q, n, l, x);
            }
        }
    });
}

void MavoProcedural::getVertexWidths(VtArray<float>& widths) const {
    const std::size_t n = fur->numVerticesPerStrand(), l = leadingEntries(), x = extraEntries();
    std::vector<float> profile(n + x);
    const float bw = fur->width(), ts = fur->tipScale();
    const float last = static_cast<float>(n) - 1.0f, o = fur->tipScaleOffset() * last;
    for (std::size_t j = 0; j < n; ++j) {
        const float fj = static_cast<float>(j);
        profile[l + j] = fj <= o ? bw : bw * (1.0f - (fj - o) / (last - o) * (1.0f - ts));
    }
    if (n >= 2) fillEnds(profile.data() + l, n, l, x);
    const long count = static_cast<long>(renderedStrands.size());
    fillEvery(widths, renderedStrands.size() * (n + x), [&](float* out) {
#pragma omp parallel for schedule(static)
        for (long i = 0; i < count; ++i) {
            const std::size_t k0 = std::size_t(i);
            const float scale = renderedStrands[k0]->widthScale() / std::sqrt(renderedWidthFactors[k0]);
            float* block = out + k0 * (n + x);
            for (std::size_t k = 0; k < n + x; ++k) block[k] = profile[k] * scale;
        }
    });
}

void MavoProcedural::getVertexColors(VtArray<GfVec3f>& colors) const {
    const std::size_t n = fur->numVerticesPerStrand(), l = leadingEntries(), x = extraEntries();
    const long count = static_cast<long>(renderedStrands.size());
    fillEvery(colors, renderedStrands.size() * (n + x), [&](GfVec3f* out) {
#pragma omp parallel for schedule(static)
        for (long i = 0; i < count; ++i) {
            GfVec3f* q = out + std::size_t(i) * (n + x) + l;
            if (n < 2) std::fill(q - l, q - l + n + x, GfVec3f(0.0f));
            const YMavoVertexBuffer::ColourAndDist* c = renderedStrands[std::size_t(i)]->colours();
            for (std::size_t k = 0; k < n; ++k) q[k] = GfVec3f(c[k].r / 255.0f, c[k].g / 255.0f, c[k].b / 255.0f);
            if (n >= 2) fillEnds(q, n, l, x);
        }
    });
}

void MavoProcedural::getVertexNormals(VtArray<GfVec3f>& normals) const {
    const std::size_t n = fur->numVerticesPerStrand(), l = leadingEntries(), x = extraEntries();
    const long count = static_cast<long>(renderedStrands.size());
    fillEvery(normals, renderedStrands.size() * (n + x), [&](GfVec3f* out) {
#pragma omp parallel for schedule(static)
        for (long i = 0; i < count; ++i) {
            const YMavoStrand* s = renderedStrands[std::size_t(i)];
            GfVec3f* q = out + std::size_t(i) * (n + x) + l;
            const Yvec3<float>* p = s->vertices();
            if (n < 2) std::fill(q - l, q - l + n + x, GfVec3f(0.0f));
            if (n >= 2) {
                const YMavoAffineMatrix<float>& frame = s->rootSubdMatrix();
                GfVec3f t = unit(gf(p[1]) - gf(p[0]));
                q[0] = rotate(gf(frame.xAxis), unit(gf(frame.yAxis)), t);
                for (std::size_t j = 1; j < n; ++j) {
                    const GfVec3f next = unit(gf(p[std::min(j + 1, n - 1)]) - gf(p[j - 1]));
                    q[j] = rotate(q[j - 1], t, next);
                    t = next;
                }
                fillEnds(q, n, l, x);
            }
        }
    });
}

void MavoProcedural::getVertexRefPose(VtArray<GfVec3f>& points) const {
    points.clear();
    const std::vector<float>* ref = primvarCache.refPositions.get();
    const std::size_t n = fur->numVerticesPerStrand(), l = leadingEntries(), x = extraEntries();
    if (!ref || ref->size() != visibleStrands.size() * n * 3) return;
    points.resize(renderedStrands.size() * (n + x));
    GfVec3f* out = points.data();
    std::size_t j = 0;
    for (const YMavoStrand* s : renderedStrands) {
        while (j < visibleStrands.size() && visibleStrands[j] != s) ++j;
        if (j == visibleStrands.size()) {
            points.clear();
            return;
        }
        GfVec3f* q = out + l;
        const float* v = ref->data() + j * n * 3;
        for (std::size_t k = 0; k < n; ++k) q[k] = GfVec3f(v[3 * k], v[3 * k + 1], v[3 * k + 2]);
        if (n >= 2) fillEnds(q, n, l, x);
        out += n + x;
    }
}

void MavoProcedural::getUniformBaseRefPose(VtArray<GfVec3f>& points) const {
    VtArray<GfVec3f> all;
    getVertexRefPose(all);
    points.clear();
    if (all.empty()) return;
    const std::size_t block = fur->numVerticesPerStrand() + extraEntries(), l = leadingEntries();
    points.resize(renderedStrands.size());
    for (std::size_t i = 0; i < renderedStrands.size(); ++i) points[i] = all[i * block + l];
}

void MavoProcedural::getUniformStrandBase(VtArray<GfVec3f>& points, VtArray<GfVec3f>& normals) const {
    points.resize(renderedStrands.size());
    normals.resize(renderedStrands.size());
    for (std::size_t i = 0; i < renderedStrands.size(); ++i) {
        points[i] = gf(renderedStrands[i]->vertices()[0]);
        normals[i] = gf(renderedStrands[i]->rootSubdMatrix().yAxis);
    }
}

void MavoProcedural::getUniformStrandIds(VtArray<int>& ids) const {
    ids.resize(renderedStrands.size());
    for (std::size_t i = 0; i < renderedStrands.size(); ++i)
        ids[i] = static_cast<int>(renderedStrands[i]->index());
}

void MavoProcedural::getUniformHairLength(VtArray<float>& lengths) const {
    lengths.resize(renderedStrands.size());
    for (std::size_t i = 0; i < renderedStrands.size(); ++i) lengths[i] = renderedStrands[i]->length();
}

void MavoProcedural::getDebrisProtoIndices(std::vector<VtArray<int>>& indices) const {
    indices.assign(debrisQuery.getNumPrototypes(), VtArray<int>());
    for (std::size_t p = 0; p < indices.size() && p < prototypeInstanceCounts.size(); ++p)
        indices[p].reserve(prototypeInstanceCounts[p]);
    int k = 0;
    std::size_t offset = 0;
    for (std::size_t i = 0; i < debris.size(); ++i) {
        for (const auto& entry : debris[i]->debrisInstanceMap())
            for (const YMavoDebrisInstance& instance : entry.second) {
                const std::size_t slot = offset + std::size_t(instance.prototypeID());
                if (slot < indices.size()) indices[slot].push_back(k);
                ++k;
            }
        offset += debrisQuery.getNumPrototypesPerDebris()[i];
    }
}

void MavoProcedural::getDebrisInstanceXforms(VtArray<GfMatrix4d>& xforms) const {
    xforms.clear();
    std::size_t total = 0;
    for (std::size_t c : prototypeInstanceCounts) total += c;
    xforms.reserve(total);
    for (const std::unique_ptr<YMavoDebris>& d : debris)
        for (const auto& entry : d->debrisInstanceMap())
            for (const YMavoDebrisInstance& instance : entry.second) {
                const float* m = instance.transformMat().data();
                GfMatrix4d g;
                for (int r = 0; r < 4; ++r)
                    for (int c = 0; c < 4; ++c) g[r][c] = m[4 * r + c];
                xforms.push_back(g);
            }
}

void MavoProcedural::getUniformSurfaceUVs(VtArray<GfVec2f>& uvs) const {
    uvs.resize(renderedStrands.size());
    for (std::size_t i = 0; i < renderedStrands.size(); ++i) {
        const Yvec2<float>& uv = renderedStrands[i]->rootSubdTextureUV();
        uvs[i] = GfVec2f(uv.x, uv.y);
    }
}

void MavoProcedural::getUniformMapId(VtArray<int>& ids) const {
    ids.resize(renderedStrands.size());
    for (std::size_t i = 0; i < renderedStrands.size(); ++i)
        ids[i] =
            YMavoHelpers::getOrvoTileNumberFromUV(renderedStrands[i]->rootSubdTextureUV(), fur->mapUDim());
}

void MavoProcedural::getUniformWorldToTextureSpaceFaceAreaRatio(VtArray<float>& ratios) const {
    ratios.resize(renderedStrands.size());
    for (std::size_t i = 0; i < renderedStrands.size(); ++i) {
        const float texture = renderedStrands[i]->textureSpaceFaceArea();
        ratios[i] = texture > 0.0f ? renderedStrands[i]->worldSpaceFaceArea() / texture : 0.0f;
    }
}

void MavoProcedural::getVertexDensities(VtArray<float>& densities, VtArray<GfVec3f>& gradients) const {
    densities.clear();
    gradients.clear();
    const PrimvarCache& c = primvarCache;
    if (c.densityRange[0] == 0.0f && c.densityRange[1] == 0.0f) return;
    const std::size_t n = fur->numVerticesPerStrand(), l = leadingEntries(), x = extraEntries();
    const std::size_t count = visibleStrands.size() * n;
    YMavoStrandVertexBVH tree;
    tree.build(visibleStrands.data(), visibleStrands.size(), false, -1.0f);
    tree.fractionOfStrands() = std::min(std::max(double(c.densityFraction), 0.0), 1.0);
    std::vector<float> d;
    std::vector<Yvec3<float>> g;
    if (c.groomDensities && c.groomDensities->size() == count * 4 && c.refPositions &&
        c.refPositions->size() == count * 3) {
        float radius = 1.0f;
        const auto& attr = furNodeQuery.localDeformationRadiusAttr;
        if (!attr || !attr.Get(&radius, UsdTimeCode::Default())) radius = 1.0f;
        std::vector<Ymat3<float>> rotations;
        tree.computeLocalRotations(rotations, reinterpret_cast<const Yvec3<float>*>(c.refPositions->data()),
                                   radius);
        const float* cached = c.groomDensities->data();
        d.assign(cached, cached + count);
        g.resize(count);
        for (std::size_t k = 0; k < count && k < rotations.size(); ++k) {
            const float* v = cached + count + 3 * k;
            const float* m = rotations[k].data();
            g[k] =
                Yvec3<float>(m[0] * v[0] + m[3] * v[1] + m[6] * v[2], m[1] * v[0] + m[4] * v[1] + m[7] * v[2],
                             m[2] * v[0] + m[5] * v[1] + m[8] * v[2]);
        }
    } else {
        const Yvec2<float> range(c.densityRange[0], c.densityRange[1]);
        tree.computeLocalDensities(d, g, c.densityRadius, true, &range);
    }
    if (d.size() != count || g.size() != count) return;
    densities.resize(renderedStrands.size() * (n + x));
    gradients.resize(renderedStrands.size() * (n + x));
    std::size_t j = 0, i = 0;
    for (const YMavoStrand* s : renderedStrands) {
        while (j < visibleStrands.size() && visibleStrands[j] != s) ++j;
        if (j == visibleStrands.size()) {
            densities.clear();
            gradients.clear();
            return;
        }
        float* qd = densities.data() + i * (n + x) + l;
        GfVec3f* qg = gradients.data() + i * (n + x) + l;
        for (std::size_t k = 0; k < n; ++k) {
            qd[k] = d[j * n + k];
            qg[k] = gf(g[j * n + k]);
        }
        if (n >= 2) {
            fillEnds(qd, n, l, x);
            fillEnds(qg, n, l, x);
        }
        ++i;
    }
}

void MavoProcedural::getExtraStrandPrimvars(std::vector<TfToken>& uniform,
                                            std::vector<TfToken>& vertex) const {
    uniform.clear();
    vertex.clear();
    const std::size_t n = fur->numVerticesPerStrand();
    for (const YMavoStrandAttributes::AttributeInterface* a : fur->attributes().attributes()) {
        if (!(a->flags() & 0x40)) continue;
        if (a->dim() == 1)
            uniform.emplace_back(a->name());
        else if (a->dim() == n)
            vertex.emplace_back(a->name());
    }
}

namespace {

template <class T, class G>
VtValue extraValue(const YMavoPrimVar::PrimVarData<T>& data, const std::vector<const YMavoStrand*>& strands,
                   std::size_t n, std::size_t l, std::size_t x, G convert) {
    using Out = decltype(convert(std::declval<T>()));
    auto countOf = [&](std::size_t s) -> std::size_t {
        if (s >= data.offsets.size()) return 0;
        const std::size_t end = s + 1 < data.offsets.size() ? data.offsets[s + 1] : data.values.size();
        return end >= data.offsets[s] ? end - data.offsets[s] : 0;
    };
    bool perStrand = true, perVertex = true;
    for (const YMavoStrand* s : strands) {
        const std::size_t c = countOf(s->index());
        perStrand = perStrand && c == 1;
        perVertex = perVertex && c == n;
    }
    VtArray<Out> out;
    if (perStrand) {
        out.resize(strands.size());
        for (std::size_t i = 0; i < strands.size(); ++i)
            out[i] = convert(*data.getValuesForStrand(strands[i]->index()));
    } else if (perVertex && n >= 2) {
        out.resize(strands.size() * (n + x));
        for (std::size_t i = 0; i < strands.size(); ++i) {
            const T* v = data.getValuesForStrand(strands[i]->index());
            Out* q = out.data() + i * (n + x) + l;
            for (std::size_t k = 0; k < n; ++k) q[k] = convert(v[k]);
            fillEnds(q, n, l, x);
        }
    }
    return VtValue(out);
}

}  // namespace

VtValue MavoProcedural::getExtraStrandPrimvarValue(const char* name) const {
    const YMavoStrandAttributes::AttributeInterface* attr =
        name ? fur->attributes().findAttribute(name) : nullptr;
    if (!attr) return VtValue();
    YMavoPrimVar::PerStrandPrimVars vars;
    if (!attr->exportAsPrimVar(vars)) return VtValue();
    const std::size_t n = fur->numVerticesPerStrand(), l = leadingEntries(), x = extraEntries();
    if (!vars.intPrimVars.empty())
        return extraValue(vars.intPrimVars.begin()->second, renderedStrands, n, l, x,
                          [](int v) { return v; });
    if (!vars.floatPrimVars.empty())
        return extraValue(vars.floatPrimVars.begin()->second, renderedStrands, n, l, x,
                          [](float v) { return v; });
    if (!vars.vectorPrimVars.empty())
        return extraValue(vars.vectorPrimVars.begin()->second, renderedStrands, n, l, x,
                          [](const Yvec3<float>& v) { return gf(v); });
    return VtValue();
}
