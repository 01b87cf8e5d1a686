#include "commands/MavoGroomPose.h"

#include <YMavoSubd.h>
#include <YMavoSubdPartition.h>
#include <pxr/base/gf/half.h>
#include <pxr/base/gf/vec2f.h>
#include <pxr/usd/usdGeom/tokens.h>

#include <cmath>
#include <limits>
#include <vector>

#include "procedural/MavoXformQuery.h"
#include "schema/furNode.h"

PXR_NAMESPACE_USING_DIRECTIVE

namespace {

TfToken WidthsInterpolation(const UsdGeomCurves& curves) {
    TfToken interp;
    const UsdAttribute w = curves.GetWidthsAttr();
    if (!w || !w.GetMetadata(UsdGeomTokens->interpolation, &interp) || interp.IsEmpty()) return UsdGeomTokens->vertex;
    return interp;
}

template <class T>
void SetPose(jentra::MavoUsdFurNode& fur, const char* name, const SdfValueTypeName& type, const VtArray<T>& values) {
    fur.GetPrim()
        .CreateAttribute(TfToken(std::string("mavoFur:groomPose:") + name), type, false, SdfVariabilityUniform)
        .Set(values);
}

}  // namespace

GfMatrix4d ComposeXformStack(const std::vector<UsdGeomXformable::XformQuery>& stack, UsdTimeCode time) {
    GfMatrix4d world(1.0);
    for (auto q = stack.rbegin(); q != stack.rend(); ++q) {
        GfMatrix4d local;
        if (!q->GetLocalTransformation(&local, time)) return GfMatrix4d(1.0);
        world = world * local;
        if (q->GetResetXformStack()) break;
    }
    return world;
}

GfMatrix4d GetWorldXform(const UsdPrim& prim) {
    MavoXformQuery::Stack stack;
    MavoXformQuery::InitializeXformQueryStack(stack, prim, 0);
    return ComposeXformStack(stack, UsdTimeCode::EarliestTime());
}

bool CurveDataFits(const UsdGeomCurves& curves, const VtArray<int>& counts, const ConverterTable& table) {
    VtArray<GfVec3f> points;
    if (!curves.GetPointsAttr().Get(&points, UsdTimeCode::EarliestTime())) return false;
    if (points.size() < table.vertexTotal(counts)) return false;
    const TfToken interp = WidthsInterpolation(curves);
    VtArray<float> widths;
    if (!curves.GetWidthsAttr().Get(&widths, UsdTimeCode::EarliestTime()) || widths.empty()) return true;
    if (interp == UsdGeomTokens->vertex) return widths.size() >= table.vertexTotal(counts);
    if (interp == UsdGeomTokens->varying) return widths.size() >= table.varyingTotal(counts);
    return true;
}

bool ConvertBaseGroomAttrs(jentra::MavoUsdFurNode& fur, const YMavoSubd& surface, const GfMatrix4d& meshWorld,
                           const UsdGeomCurves& curves, const ConverterTable& table) {
    VtArray<int> counts;
    VtArray<GfVec3f> points;
    if (!curves.GetCurveVertexCountsAttr().Get(&counts, UsdTimeCode::Default()) ||
        !curves.GetPointsAttr().Get(&points, UsdTimeCode::EarliestTime()))
        return false;
    VtArray<GfVec3f> strands;
    if (!table.convert(strands, points, counts, false)) return false;
    SetPose(fur, "points", SdfValueTypeNames->Float3Array, strands);

    const GfMatrix4d curvesToMesh = GetWorldXform(curves.GetPrim()) * meshWorld.GetInverse(nullptr, 0.0);
    YMavoSubdPartition partition(surface);
    partition.update();
    const std::size_t n = counts.size(), M = table.M;
    VtArray<unsigned> faces(n, 0u);
    VtArray<GfVec2f> params(n, GfVec2f(0.0f)), uvs(n, GfVec2f(0.0f));
    for (std::size_t i = 0; i < n; ++i) {
        const GfVec3f root = curvesToMesh.Transform(strands[i * M]);
        Yvec3<float> nearest;
        YSubdF1Index f1;
        Yvec2<float> uv(0.0f, 0.0f);
        partition.nearestPoint(nearest, f1, uv, Yvec3<float>(root[0], root[1], root[2]));
        faces[i] = f1.value;
        params[i] = GfVec2f(uv.x, uv.y);
        Yvec2<float> c[4];
        if (f1.face() < surface.numFaces() && f1.subFace() < surface.faceCornerCount(f1.face()) &&
            surface.getF1UVs(c, f1.face(), f1.subFace())) {
            const Yvec2<float> e = c[0] + (c[1] - c[0]) * uv.x, g = c[3] + (c[2] - c[3]) * uv.x;
            const Yvec2<float> t = e + (g - e) * uv.y;
            uvs[i] = GfVec2f(t.x, t.y);
        }
    }
    SetPose(fur, "Flags", SdfValueTypeNames->UCharArray, VtArray<unsigned char>(n, 27));
    SetPose(fur, "RootSubdF1Index", SdfValueTypeNames->UIntArray, faces);
    SetPose(fur, "RootSubdF1Params", SdfValueTypeNames->Float2Array, params);
    SetPose(fur, "RootSubdTextureUV", SdfValueTypeNames->Float2Array, uvs);
    return true;
}

bool ConvertWidthsAttr(jentra::MavoUsdFurNode& fur, const UsdGeomCurves& curves, const ConverterTable& table) {
    VtArray<int> counts;
    if (!curves.GetCurveVertexCountsAttr().Get(&counts, UsdTimeCode::Default())) return false;
    const std::size_t n = counts.size();
    TfToken interp = WidthsInterpolation(curves);
    VtArray<float> widths;
    if (!curves.GetWidthsAttr().Get(&widths, UsdTimeCode::EarliestTime()) || widths.empty()) {
        widths = VtArray<float>{0.01f};
        interp = UsdGeomTokens->constant;
    }
    TipScaleFit fit;
    VtArray<float> scales(n, 1.0f);
    if (interp == UsdGeomTokens->constant) {
        fit.width = widths[0];
    } else if (interp == UsdGeomTokens->uniform) {
        float largest = 0.0f;
        for (float w : widths)
            if (w == w) largest = std::max(largest, w);
        const float factor = largest == 0.0f ? 100.0f : 1.0f / largest;
        if (largest != 0.0f) fit.width = largest;
        for (std::size_t i = 0; i < std::min(n, widths.size()); ++i) scales[i] = factor * widths[i];
    } else if (interp == UsdGeomTokens->varying || interp == UsdGeomTokens->vertex) {
        VtArray<float> converted;
        if (!table.convert(converted, widths, counts, interp == UsdGeomTokens->varying)) return false;
        fit = InferTipScaleParametersFromWidths(scales, converted, table.M);
    } else {
        return false;
    }
    fur.CreateWidthAttr(VtValue(), false).Set(fit.width);
    fur.CreateTipScaleAttr(VtValue(), false).Set(fit.tipScale);
    fur.CreateTipScaleOffsetAttr(VtValue(), false).Set(fit.tipScaleOffset);
    VtArray<GfHalf> halves(scales.size());
    for (std::size_t i = 0; i < scales.size(); ++i) halves[i] = GfHalf(scales[i]);
    SetPose(fur, "WidthScale", SdfValueTypeNames->HalfArray, halves);
    return true;
}

TipScaleFit InferTipScaleParametersFromWidths(VtArray<float>& scales, const VtArray<float>& widths, unsigned long M) {
    TipScaleFit fit;
    const std::size_t K = M ? widths.size() / M : 0;
    if (scales.size() != K) scales.assign(K, 0.0f);
    if (M < 2 || K == 0) {
        // One vertex per strand has no taper to fit: the base width alone.
        double widest = 0.0;
        for (std::size_t s = 0; s < K; ++s) widest = std::max(widest, double(widths[s * M]));
        fit.width = widest > 0.0 ? float(widest) : 0.01f;
        for (std::size_t s = 0; s < K; ++s) scales[s] = widest > 0.0 ? float(widths[s * M] / widest) : 0.0f;
        return fit;
    }
    std::vector<double> maxMean(M, 0.0), A(M, 0.0), B(M, 0.0), C(M, 0.0), D(M, 0.0), P(M, 0.0), Q(M, 0.0);
    std::vector<double> mean(M);
    for (std::size_t s = 0; s < K; ++s) {
        const float* x = widths.cdata() + s * M;
        double S = 0.0;
        for (std::size_t j = 0; j < M; ++j) {
            S += x[j];
            mean[j] = S / double(j + 1);
            maxMean[j] = std::max(maxMean[j], mean[j]);
            D[j] -= mean[j] * S;
        }
        for (std::size_t j = 0; j + 1 < M; ++j) {
            double sd2 = 0.0, sd = 0.0, sdx = 0.0, sx = 0.0;
            for (std::size_t i = j + 1; i < M; ++i) {
                const double d = double(M - 1 - i);
                sd2 += d * d;
                sd += d;
                sdx += d * x[i];
                sx += x[i];
            }
            const double m2 = mean[j] * mean[j];
            A[j] += m2 * sd2;
            B[j] += m2 * sd;
            C[j] += m2 * double(M - 1 - j);
            P[j] += mean[j] * sdx;
            Q[j] += mean[j] * sx;
        }
    }
    std::size_t k = M - 1;
    double bestH = 0.0, bestR = 0.0, bestCost = std::numeric_limits<double>::max();
    for (std::size_t j = 0; j + 1 < M; ++j) {
        double h, r;
        if (j == M - 2) {
            r = Q[j] / C[j];
            if (r >= 1.0 || r != r) r = 1.0;
            if (r < 0.0) r = 0.0;
            h = 1.0;
        } else {
            const double det = A[j] * C[j] - B[j] * B[j];
            r = (A[j] * Q[j] - B[j] * P[j]) / det;
            h = (C[j] * P[j] - B[j] * Q[j]) / det;
            if (r < 0.0 || r > 1.0) {
                r = std::min(1.0, std::max(0.0, r));
                h = (P[j] - B[j] * r) / A[j];
            }
            if (h < 0.0) h = 0.0;
        }
        const double cost = (B[j] * h + C[j] * r - 2.0 * Q[j]) * r + (A[j] * h + B[j] * r - 2.0 * P[j]) * h + D[j];
        if (cost < bestCost) {
            bestCost = cost;
            k = j;
            bestH = h;
            bestR = r;
        }
    }
    double offset = bestH > 0.0 ? 1.0 - (1.0 - bestR) / (double(M - 1) * bestH) : bestH;
    if (offset >= 1.0) offset = 1.0;
    if (offset < 0.0) offset = 0.0;
    const double widest = maxMean[k];
    for (std::size_t s = 0; s < K; ++s) {
        double S = 0.0;
        for (std::size_t j = 0; j <= k; ++j) S += widths[s * M + j];
        // Strands without width give no base to scale by: the uniform case's fallback applies.
        scales[s] = widest > 0.0 ? float(S / double(k + 1) / widest) : 0.0f;
    }
    fit.width = widest > 0.0 ? float(widest) : 0.01f;
    fit.tipScaleOffset = float(offset);
    fit.tipScale = float(bestR);
    return fit;
}
