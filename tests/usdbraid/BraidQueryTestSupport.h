#ifndef MAVO_TESTS_USDBRAID_SUPPORT_H
#define MAVO_TESTS_USDBRAID_SUPPORT_H

// Braid-curves prims for the braid runtime tests.
#include <pxr/base/gf/vec3f.h>
#include <pxr/base/vt/array.h>
#include <pxr/usd/sdf/types.h>
#include <pxr/usd/usd/stage.h>
#include <schema/BraidCurves.h>

#include <vector>

#include "../usdschema/SchemaTestSupport.h"

namespace braidtest {

/// USD's clamped cubic knot vector of a curve of `cvs` CVs: 0 0 0 0 1 ... m m m m.
inline std::vector<double> clampedKnots(int cvs) {
    std::vector<double> k;
    const int spans = cvs - 3;
    for (int i = 0; i < 4; ++i) k.push_back(0);
    for (int i = 1; i < spans; ++i) k.push_back(i);
    for (int i = 0; i < 4; ++i) k.push_back(spans);
    return k;
}

/// A stage with one braid-curves prim at /Braids.
struct BraidStage {
    PXR_NS::UsdStageRefPtr stage;
    jentra::trelix::usd::BraidCurves curves;
    PXR_NS::UsdPrim prim;

    explicit BraidStage(const char* path = "/Braids")
        : BraidStage(PXR_NS::UsdStage::CreateInMemory(), path) {}
    /// Another braid-curves prim on an existing stage.
    BraidStage(const PXR_NS::UsdStageRefPtr& on, const char* path) : stage(on) {
        registerGroomSchemas();
        curves = jentra::trelix::usd::BraidCurves::Define(stage, PXR_NS::SdfPath(path));
        prim = curves.GetPrim();
    }

    /// Curves of the given CV counts, cubic, with clamped knots; CV j of curve i at (i, j, 0.5 j).
    void setCurves(const std::vector<int>& counts) {
        PXR_NS::VtArray<int> vc, orders;
        PXR_NS::VtArray<double> knots;
        PXR_NS::VtArray<PXR_NS::GfVec3f> points;
        for (std::size_t i = 0; i < counts.size(); ++i) {
            vc.push_back(counts[i]);
            orders.push_back(4);
            for (double k : clampedKnots(counts[i])) knots.push_back(k);
            for (int j = 0; j < counts[i]; ++j)
                points.push_back(PXR_NS::GfVec3f(float(i), float(j), 0.5f * float(j)));
        }
        curves.CreateCurveVertexCountsAttr(PXR_NS::VtValue(vc));
        curves.CreateOrderAttr(PXR_NS::VtValue(orders));
        curves.CreateKnotsAttr(PXR_NS::VtValue(knots));
        curves.CreatePointsAttr(PXR_NS::VtValue(points));
    }

    template <class T>
    void set(const PXR_NS::TfToken& name, const PXR_NS::SdfValueTypeName& type, const T& value) {
        prim.CreateAttribute(name, type).Set(value);
    }
};

}  // namespace braidtest

#endif
