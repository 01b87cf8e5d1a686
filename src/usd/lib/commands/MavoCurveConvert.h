#ifndef MAVOUSD_MAVOCURVECONVERT_H
#define MAVOUSD_MAVOCURVECONVERT_H

#include <nurbs/YBasisCurveConvert.h>
#include <pxr/base/tf/token.h>
#include <pxr/base/vt/array.h>
#include <pxr/usd/usdGeom/primvar.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace jentra {
class MavoUsdFurNode;
}

/// The two converters of one curve vertex count: vertex data (one value per control point) and
/// varying data (one per segment end) onto the M vertices of a pinned uniform cubic B-spline.
struct Converters {
    YBasisCurveConvert::Converter<float> vertex;
    YBasisCurveConvert::Converter<float> varying;
};

/// The converters of every curve vertex count, indexed by the count; empty slots for counts no
/// curve has. The shape says how many values each curve of a count holds.
struct ConverterTable {
    std::vector<std::unique_ptr<Converters>> slots;
    unsigned long M = 0;
    /// Source step, phantom points and varying offset of the curves' basis and wrap.
    int step = 1, phantoms = 0, varyingOffset = -3;

    /// Builds the converters for the curves' basis and wrap ("linear" curves already read as
    /// pinned cubic B-splines).
    void build(const PXR_NS::VtArray<int>& counts, const PXR_NS::TfToken& basis, const PXR_NS::TfToken& wrap,
               unsigned long M);

    /// Values one curve of vertex count `c` holds: vertex data (c, 0 for a count below 1) and
    /// varying data (its segment ends).
    static std::size_t vertexValues(int c) { return c > 0 ? std::size_t(c) : 0; }
    std::size_t varyingValues(int c) const;
    /// Values the whole array must hold for the curves.
    std::size_t vertexTotal(const PXR_NS::VtArray<int>& counts) const;
    std::size_t varyingTotal(const PXR_NS::VtArray<int>& counts) const;

    /// n x M converted values of vertex (or varying) data; false, `out` untouched, when `in` is
    /// shorter than the curves need. A curve too short for one cubic segment keeps M zeros.
    template <class T>
    bool convert(PXR_NS::VtArray<T>& out, const PXR_NS::VtArray<T>& in, const PXR_NS::VtArray<int>& counts,
                 bool varying) const {
        if (in.size() < (varying ? varyingTotal(counts) : vertexTotal(counts))) return false;
        PXR_NS::VtArray<T> result(counts.size() * M, T(0));
        std::size_t at = 0;
        for (std::size_t i = 0; i < counts.size(); ++i) {
            const int c = counts[i];
            const std::size_t own = varying ? varyingValues(c) : vertexValues(c);
            const Converters* slot = c > 0 && std::size_t(c) < slots.size() ? slots[c].get() : nullptr;
            const YBasisCurveConvert::Converter<float>* conv = slot ? (varying ? &slot->varying : &slot->vertex) : nullptr;
            // A converter reads no more than the curve's own values and writes exactly M.
            if (conv && conv->targetCount == M && conv->sourceCount > 0 && conv->sourceCount <= own)
                conv->solve(result.data() + i * M, in.cdata() + at);
            at += own;
        }
        out.swap(result);
        return true;
    }
};

/// Carries the curves prim's primitive variables onto the fur node as "mavoFur:groomPose:<name>":
/// uniform and faceVarying values copied, vertex and varying values of float types converted;
/// constant ones, other types and arrays too short for their interpolation are passed over.
void ConvertCurvePrimvars(jentra::MavoUsdFurNode& furNode, const std::vector<PXR_NS::UsdGeomPrimvar>& primvars,
                          const PXR_NS::VtArray<int>& counts, const ConverterTable& table);

#endif
