#include "usd/BraidCurvesQuery.h"

#include <pxr/base/gf/matrix4d.h>
#include <pxr/base/gf/vec3d.h>
#include <pxr/base/gf/vec3f.h>
#include <pxr/base/tf/diagnostic.h>
#include <pxr/base/vt/array.h>
#include <pxr/usd/usd/attribute.h>
#include <pxr/usd/usd/attributeQuery.h>

#include <cstdint>
#include <limits>
#include <string>

#include "core/BraidSet.h"
#include "schema/BraidCurves.h"
#include "usd/BraidCurvesQueryInternals.h"
#include "utils/MavoUtils.h"

PXR_NAMESPACE_USING_DIRECTIVE

namespace orvo::trelix::usd {

namespace {

/// A curve's 4 knots beyond its CV count in the prim's (USD's) knot vector; cubic curves only.
constexpr std::uint64_t kOrder = 4;

}  // namespace

bool BraidCurvesQuery::Internals::readTopology(VtIntArray& counts, VtIntArray& orders, VtDoubleArray& knots,
                                               std::string* why) const {
    const UsdTimeCode t = UsdTimeCode::Default();
    if (!curveVertexCountsAttr.Get(&counts, t) || !orderAttr.Get(&orders, t) || !knotsAttr.Get(&knots, t))
        return false;
    const auto refuse = [why](const std::string& text) {
        if (why) *why = text;
        return false;
    };
    const std::size_t n = counts.size();
    if (orders.size() != n)
        return refuse(std::to_string(n) + " curve vertex counts but " + std::to_string(orders.size()) + " orders");
    // A prim cannot ask for more braids than a braid set takes.
    if (n > BraidSet::kMaxNumBraids)
        return refuse(std::to_string(n) + " curves, more than the " + std::to_string(BraidSet::kMaxNumBraids) +
                      " braids a braid set takes");
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (orders[i] != static_cast<int>(kOrder) || counts[i] < 4)
            return refuse("curve " + std::to_string(i) + " has order " + std::to_string(orders[i]) + " and " +
                          std::to_string(counts[i]) + " vertices, where braids take cubic curves (order 4) of 4 or more");
        sum += static_cast<std::uint64_t>(counts[i]);
    }
    if (knots.size() != sum + kOrder * n)
        return refuse(std::to_string(knots.size()) + " knots where the curves take " + std::to_string(sum + kOrder * n));
    return true;
}

BraidCurvesQuery::BraidCurvesQuery(const jentra::trelix::usd::BraidCurves& curves)
    : internals(std::make_unique<Internals>()) {
    Internals& in = *internals;
    in.prim = curves.GetPrim();
    in.curveVertexCountsAttr = curves.GetCurveVertexCountsAttr();
    in.orderAttr = curves.GetOrderAttr();
    in.knotsAttr = curves.GetKnotsAttr();
    in.normalCountsAttr = curves.GetNormalCountsAttr();
    in.radiusCountsAttr = curves.GetRadiusCountsAttr();
    in.pointsQuery = UsdAttributeQuery(curves.GetPointsAttr());
    in.normalValuesQuery = UsdAttributeQuery(curves.GetNormalValuesAttr());
    in.normalParamsQuery = UsdAttributeQuery(curves.GetNormalParamsAttr());
    in.radiusValuesQuery = UsdAttributeQuery(curves.GetRadiusValuesAttr());
    in.radiusParamsQuery = UsdAttributeQuery(curves.GetRadiusParamsAttr());
    XformQuery::InitializeXformQueryStack(in.xformQuery.stack, in.prim, 0);
}

BraidCurvesQuery::~BraidCurvesQuery() = default;

bool BraidCurvesQuery::pointsAreTimeVarying() const { return internals->pointsQuery.ValueMightBeTimeVarying(); }

bool BraidCurvesQuery::samplesAreTimeVarying() const {
    const Internals& in = *internals;
    return in.normalValuesQuery.ValueMightBeTimeVarying() || in.normalParamsQuery.ValueMightBeTimeVarying() ||
           in.radiusValuesQuery.ValueMightBeTimeVarying() || in.radiusParamsQuery.ValueMightBeTimeVarying();
}

bool BraidCurvesQuery::xformIsTimeVarying() const { return internals->xformQuery.mightBeTimeVarying(); }

bool BraidCurvesQuery::refCurvesAreValid() const { return internals->refCurvesAreValid(); }

bool BraidCurvesQuery::getCurveTimeSamples(std::vector<double>& times, const GfInterval& interval) const {
    const Internals& in = *internals;
    if (!in.pointsQuery.GetTimeSamplesInInterval(interval, &times)) times.clear();
    std::vector<double> scratch;
    for (const UsdAttributeQuery* q :
         {&in.normalValuesQuery, &in.normalParamsQuery, &in.radiusValuesQuery, &in.radiusParamsQuery}) {
        scratch.clear();
        if (q->GetTimeSamplesInInterval(interval, &scratch)) MavoUtils::MergeTimeSamples(times, scratch);
    }
    return true;
}

bool BraidCurvesQuery::getXformTimeSamples(std::vector<double>& times, const GfInterval& interval) const {
    times.clear();
    const XformQuery::Stack& stack = internals->xformQuery.stack;
    std::vector<double> scratch;
    for (std::size_t i = stack.size(); i-- > 0;) {
        scratch.clear();
        if (!stack[i].GetTimeSamplesInInterval(interval, &scratch)) return false;
        MavoUtils::MergeTimeSamples(times, scratch);
        if (stack[i].GetResetXformStack()) break;
    }
    return true;
}

bool BraidCurvesQuery::getWorldXform(double* matrix, UsdTimeCode time) const {
    GfMatrix4d world(1.0);
    const bool ok = internals->xformQuery.getWorldXform(world, time);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) matrix[4 * r + c] = world[r][c];
    return ok;
}

const UsdPrim& BraidCurvesQuery::getBraidCurvesPrim() const { return internals->prim; }

GfRange3d BraidCurvesQuery::getBoundingBox(UsdTimeCode time) const {
    const float F = std::numeric_limits<float>::max();
    VtVec3fArray points;
    if (!internals->pointsQuery.Get(&points, time)) return GfRange3d(GfVec3d(F, F, F), GfVec3d(-F, -F, -F));
    GfVec3f lo(F, F, F), hi(-F, -F, -F);
    for (const GfVec3f& p : points)
        for (int k = 0; k < 3; ++k) {
            if (p[k] < lo[k]) lo[k] = p[k];
            if (p[k] > hi[k]) hi[k] = p[k];
        }
    if (points.empty()) return GfRange3d(GfVec3d(lo), GfVec3d(hi));
    const float r = static_cast<float>(
        ReadOr<double>(internals->prim, jentra::trelix::usd::Tokens->braidLayoutBraidRadius, 1.0));
    const GfVec3f grow(r, r, r);
    return GfRange3d(GfVec3d(lo - grow), GfVec3d(hi + grow));
}

void BraidCurvesQuery::updateInputCurvesTopology(BraidSet& braids) const {
    VtIntArray counts, orders;
    VtDoubleArray knots;
    std::string why;
    if (!internals->readTopology(counts, orders, knots, &why)) {
        // A prim dropped for its topology says so: it draws nothing, which looks like no braid at all.
        if (!why.empty())
            TF_WARN("BraidCurvesQuery - %s: %s; the prim makes no braids.", internals->prim.GetPath().GetText(),
                    why.c_str());
        braids.setNumBraids(0);
        return;
    }
    braids.setNumBraids(counts.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        const std::size_t c = static_cast<std::size_t>(counts[i]);
        InputBraidData* b = braids.editBraidData(i);
        b->curve.cvs.resize(4 * c, 0.0);
        // The braid's knots drop the first and the last of the curve's USD knots.
        b->curve.knots.assign(knots.cdata() + k + 1, knots.cdata() + k + c + kOrder - 1);
        k += c + kOrder;
    }
}

void BraidCurvesQuery::updateInputCurvesPoints(BraidSet& braids, UsdTimeCode time) const {
    VtVec3fArray points;
    if (!internals->pointsQuery.Get(&points, time)) {
        braids.setNumBraids(0);
        return;
    }
    const std::size_t n = braids.getNumBraids();
    std::size_t needed = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (const SingleBraidData* b = braids.getBraid(i)) needed += b->curve.cvs.size() / 4;
    // Too few points for the topology reads as no points at all.
    if (points.size() < needed) {
        braids.setNumBraids(0);
        return;
    }
    std::size_t p = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (!braids.getBraid(i)) continue;
        std::vector<double>& cvs = braids.editBraidData(i)->curve.cvs;
        const std::size_t m = cvs.size() / 4;
        for (std::size_t j = 0; j < m; ++j) {
            const GfVec3f& q = points[p + j];
            cvs[4 * j + 0] = q[0];
            cvs[4 * j + 1] = q[1];
            cvs[4 * j + 2] = q[2];
            cvs[4 * j + 3] = 1.0;
        }
        p += m;
    }
}

void BraidCurvesQuery::updateInputCurvesSamples(BraidSet& braids, UsdTimeCode time) const {
    const Internals& in = *internals;
    const std::size_t n = braids.getNumBraids();
    SampleArrays<GfVec3d> normals;
    SampleArrays<double> radii;
    normals.read(in.normalCountsAttr, in.normalValuesQuery, in.normalParamsQuery, time, n);
    radii.read(in.radiusCountsAttr, in.radiusValuesQuery, in.radiusParamsQuery, time, n);
    normals.distribute(braids, &CurveData::normalValues, &CurveData::normalParams, &InputBraidData::curve);
    radii.distribute(braids, &CurveData::radiusValues, &CurveData::radiusParams, &InputBraidData::curve);
}

void BraidCurvesQuery::updateInputRenderMode(BraidSet& braids) const {
    const jentra::trelix::usd::TokensType& tokens = *jentra::trelix::usd::Tokens;
    std::int32_t mode = 1;
    TfToken value;
    const UsdAttribute attr = internals->prim.GetAttribute(tokens.renderMode);
    if (attr && attr.Get(&value, UsdTimeCode::Default())) {
        if (value == tokens.renderModeStrands)
            mode = 1;
        else if (value == tokens.renderModeFibers)
            mode = 2;
        else
            mode = 0;
    }
    for (std::size_t i = 0; i < braids.getNumBraids(); ++i)
        if (braids.getBraid(i)) braids.editBraidData(i)->renderMode = mode;
}

void BraidCurvesQuery::updateInputRefCurves(BraidSet& braids) const { internals->updateRefCurves(braids); }

void BraidCurvesQuery::updateInputBraidProperties(BraidSet& braids) const {
    internals->updateBraidProperties(braids);
}

}  // namespace orvo::trelix::usd
