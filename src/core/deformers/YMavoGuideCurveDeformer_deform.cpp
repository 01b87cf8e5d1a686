// The deformation pass: every bound strand follows the frames of its guide curves' control points.
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "YMavoFur.h"
#include "YMavoFurStrandFaces.h"
#include "YMavoGuideCurveDeformer.h"
#include "YMavoMath.h"
#include "YMavoStrand.h"
#include "YMavoStrandAttributes.h"
#include "YMavoSubdPatchEval.h"
#include "detail/YMavoGuideCurveMessages.h"
#include "detail/YMavoGuideCurveSmoothing.h"
#include "detail/YMavoGuideCurveWetness.h"

using YMavoGuideCurveInternal::firstDrand48;
using YMavoGuideCurveInternal::says;

namespace {

constexpr double kSmallestNormalDouble = 2.2250738585072014e-308;

Yvec3<double> widen(const Yvec3<float>& p) {
    return Yvec3<double>(p.x, p.y, p.z);
}

Yhmat3<double> widen(const Yhmat3<float>& m) {
    Yhmat3<double> r;
    for (int i = 0; i < 16; ++i) r.m[i] = m.m[i];
    return r;
}

Yvec3<double> normalised(const Yvec3<double>& v) {
    const double n = v.length() + kSmallestNormalDouble;
    return Yvec3<double>(v.x / n, v.y / n, v.z / n);
}

// The tangent at control point j of m: central differences inside, one-sided at the ends.
Yvec3<double> tangentAt(const std::vector<Yvec3<double>>& p, std::size_t j) {
    const std::size_t m = p.size();
    if (m < 2) return Yvec3<double>(0, 0, 0);
    if (j == 0) return normalised(p[1] - p[0]);
    if (j == m - 1) return normalised(p[j] - p[j - 1]);
    return normalised(p[j + 1] - p[j - 1]);
}

}  // namespace

bool YMavoGuideCurveDeformer::deform() {
    if (!m_state[kState_HaveClumps] || !m_state[kState_HaveBindPoseCurves] || !m_state[kState_HaveBindPoseStrands]) {
        says(yMavoError, "deform", m_name) << " Can't deform, because not ready. State -" << " haveClumps:"
                                           << int(m_state[kState_HaveClumps])
                                           << " haveBindPoseCurves:" << int(m_state[kState_HaveBindPoseCurves])
                                           << " haveBindPoseStrands:" << int(m_state[kState_HaveBindPoseStrands])
                                           << std::endl;
        return false;
    }
    if (!m_fur || m_fur->numVerticesPerStrand() == 0 || m_fur->numStrands() == 0) return false;
    if (m_gcdCurves.empty()) {
        says(yMavoError, "deform", m_name) << " See earlier error. The deformer is not being given any curves. (2)"
                                           << std::endl;
        return false;
    }
    m_reportedErrors = 0;
    m_matricesToDraw.clear();
    if (!m_doShiftCurrentPoseGCDCurvesWithSurface)
        says(yMavoWarn, "deform", m_name) << " 'curves follow surface' is off" << std::endl;
    transformCurrentPoseGCDCurvesToFurSpace(m_doShiftCurrentPoseGCDCurvesWithSurface);
    expandBinding();
    doDeform();
    if (m_smoothingRadius > 0.001f && m_smoothingCount > 1 && m_smoothingPower > 0.001f) {
        std::vector<int> strands(m_fur->numStrands());
        for (std::size_t s = 0; s < strands.size(); ++s) strands[s] = static_cast<int>(s);
        YMavoGuideCurveSmoothingTask task(this);
        if (m_smoothingThreads == 0) task.execute(strands.cbegin(), strands.cend());
        else task.execute(strands.cbegin(), strands.cend(), m_smoothingThreads);
    }
    return true;
}

void YMavoGuideCurveDeformer::getCurvePoseData(const YMavoGCDCurve& curve, CurvePoseData& data) const {
    const std::size_t m = curve.numCVs();
    data.bindFrames.resize(m);
    data.inverseBindFrames.resize(m);
    data.currentFrames.resize(m);
    data.inverseCurrentFrames.resize(m);
    data.bindToCurrent.resize(m);
    data.bindCVs.resize(m);
    data.currentCVs.resize(m);
    data.bindSurfaceMatrix = widen(curve.surfaceMatrix(YMavoGCD::kPose_Bind));
    data.currentSurfaceMatrix = widen(curve.surfaceMatrix(YMavoGCD::kPose_Current));
    data.inverseBindSurfaceMatrix.assign_inverse(data.bindSurfaceMatrix);
    data.inverseCurrentSurfaceMatrix.assign_inverse(data.currentSurfaceMatrix);
    data.bindLength = curve.length(YMavoGCD::kPose_Bind);
    for (std::size_t j = 0; j < m; ++j) {
        data.bindCVs[j] = widen(curve.cv(YMavoGCD::kPose_Bind, j));
        data.currentCVs[j] = widen(curve.cv(YMavoGCD::kPose_Current, j));
    }
    if (m == 0) return;
    data.bindRootCV = data.bindCVs[0];
    data.currentRootCV = data.currentCVs[0];
    data.bindKeyCV = data.bindCVs[m_expandedBindingKey != 0 ? m - 1 : 0];

    // Bind frames: transported along the bind curve from the bind surface frame, each turned by the
    // smallest rotation from the previous tangent to its own.
    Yvec3<double> x = YMavoMath::xAxisFromMatrix(data.bindSurfaceMatrix, YMavoMath::RowMajor);
    Yvec3<double> prevY = YMavoMath::yAxisFromMatrix(data.bindSurfaceMatrix, YMavoMath::RowMajor);
    Yhmat3<double> turn;
    for (std::size_t j = 0; j < m; ++j) {
        const Yvec3<double> t = m > 1 ? tangentAt(data.bindCVs, j) : prevY;
        turn.r_rotate(prevY, t);
        x = normalised(y_xformdir(x, turn));
        const Yvec3<double> z = normalised(y_cross(x, t));
        prevY = t;
        data.bindFrames[j] =
            YMavoMath::coordinateSystemToTransformationMatrix(x, t, z, data.bindCVs[j], YMavoMath::RowMajor);
        data.inverseBindFrames[j].assign_inverse(data.bindFrames[j]);
    }

    // Current frames: the current curve seen as if the surface had not moved, each frame the bind
    // frame of its control point turned onto the current tangent.
    Yhmat3<double> currentToBind;
    currentToBind.assign_prod(data.inverseCurrentSurfaceMatrix, data.bindSurfaceMatrix);
    std::vector<Yvec3<double>> q(m);
    for (std::size_t j = 0; j < m; ++j) q[j] = data.currentCVs[j] * currentToBind;
    Yhmat3<double> bindSurfaceToCurrent;
    bindSurfaceToCurrent.assign_prod(data.inverseBindSurfaceMatrix, data.currentSurfaceMatrix);
    for (std::size_t j = 0; j < m; ++j) {
        const Yvec3<double> yb = data.bindFrames[j].row(1);
        const Yvec3<double> t = m > 1 ? tangentAt(q, j) : yb;
        turn.r_rotate(yb, t);
        const Yvec3<double> cx = normalised(y_xformdir(data.bindFrames[j].row(0), turn));
        const Yvec3<double> cz = normalised(y_cross(cx, t));
        data.currentFrames[j] = YMavoMath::coordinateSystemToTransformationMatrix(cx, t, cz, q[j], YMavoMath::RowMajor);
        data.inverseCurrentFrames[j].assign_inverse(data.currentFrames[j]);
        Yhmat3<double> step;
        step.assign_prod(data.inverseBindFrames[j], data.currentFrames[j]);
        data.bindToCurrent[j].assign_prod(step, bindSurfaceToCurrent);
    }
}

void YMavoGuideCurveDeformer::getStrandPoseData(YMavoStrand& strand, const YMavoGCDStrand& bound,
                                                const YMavoSubdPatchEval& patch, StrandPoseData& data) const {
    const std::size_t n = m_fur ? m_fur->numVerticesPerStrand() : bound.numVertices();
    const std::size_t have = std::min(n, static_cast<std::size_t>(bound.numVertices()));
    data.bindVertices.resize(have);
    for (std::size_t i = 0; i < have; ++i) data.bindVertices[i] = widen(bound.vertices()[i]);
    if (have == 0) return;
    data.bindRoot = data.bindVertices[0];
    data.bindKeyVertex = data.bindVertices[m_expandedBindingKey != 0 ? have - 1 : 0];
    const Yvec2<float>& uv = strand.rootSubdF1Params();
    data.currentRoot = widen(patch.computePoint(uv));
}

bool YMavoGuideCurveDeformer::calculateNewStrandVertex_flexibleVersion(
    unsigned long vertex, const YMavoStrand& strand, const StrandPoseData& strandData, const YMavoGCDCurve& curve,
    const CurvePoseData& curveData, std::vector<Yvec3<double>>& perPoint, std::vector<double>& weights,
    Yvec3<double>& result) const {
    (void)curve;
    result = Yvec3<double>(0, 0, 0);
    const std::size_t m = curveData.bindToCurrent.size();
    const std::size_t n = strandData.bindVertices.size();
    if (m < 2 || vertex >= n || n < 2) return false;
    if (perPoint.size() < m) perPoint.resize(m);
    if (weights.size() < m) weights.resize(m);
    const double t = static_cast<double>(vertex) / static_cast<double>(n - 1);
    const Yvec3<double>& pb = strandData.bindVertices[vertex];

    // The wetness pull towards the current control points: rises to full at a wetness of 0.85
    // and falls back to nothing at 1, along the strand by the power's shape.
    const float wetness = m_fur->attributes().wetnessAttr()->values()[strand.index()].asFloat();
    double pullAlong = 0.0;
    if ((wetness > 0.0f || m_wetnessBias != 0.0f) && m_wetnessPower >= 0.01f) {
        const double pull =
            YMavoGuideCurveInternal::wetnessPull(static_cast<double>(wetness) + static_cast<double>(m_wetnessBias));
        const double s = YMavoGuideCurveInternal::wetnessStrength(pull, t, m_wetnessPower);
        const double e = YMavoGuideCurveInternal::wetnessLengthFactor(curveData.bindLength, m_wetnessShortLength,
                                                                      m_wetnessLongLength);
        pullAlong = s * e;
    }

    double sum = 0.0;
    const double logSensitivity = m_logOfClumpSensitivity;
    for (std::size_t j = 0; j < m; ++j) {
        Yvec3<double> p = pb * curveData.bindToCurrent[j];
        if (pullAlong != 0.0) {
            const double scraggle = m_wetnessScragglePower;
            const double r = firstDrand48(static_cast<long>(vertex * m + j));
            const double b = std::min(1.0, std::max(0.0, (1.0 - scraggle + r * scraggle) * pullAlong));
            p = p * (1.0 - b) + curveData.currentCVs[j] * b;
        }
        perPoint[j] = p;
        const double w = std::exp(-(pb - curveData.bindCVs[j]).length() * logSensitivity);
        weights[j] = w;
        sum += w;
    }
    // Far from every control point all weights underflow: the curve then says nothing about the
    // vertex, rather than pulling it to the origin.
    if (!(sum > 0.0)) return false;
    for (std::size_t j = 0; j < m; ++j) {
        weights[j] /= sum;
        result += perPoint[j] * weights[j];
    }
    return true;
}

void YMavoGuideCurveDeformer::calculateNewStrandVertex_rigidVersion(unsigned long vertex, const YMavoStrand& strand,
                                                                    const StrandPoseData& strandData,
                                                                    const CurvePoseData& curveData,
                                                                    Yvec3<double>& result) const {
    (void)strand;
    Ymat3<double> bindLinear = curveData.bindSurfaceMatrix.linear(), inverse;
    inverse.assign_inverse(bindLinear);
    Yhmat3<double> current = curveData.currentSurfaceMatrix;
    YMavoMath::zeroTranslationInMatrix(current);
    const Yvec3<double> local = (strandData.bindVertices[vertex] - strandData.bindRoot) * inverse;
    result = local * current + strandData.currentRoot;
}

void YMavoGuideCurveDeformer::doDeform() {
    YMavoFur& fur = *m_fur;
    const std::size_t n = fur.numVerticesPerStrand();
    const std::size_t numStrands = fur.numStrands();
    if (n < 2 || numStrands == 0) return;
    const double envelope = m_envelope;
    const double radius = std::max(0.0, static_cast<double>(m_expandedBindingRadius));
    const double power = std::max(0.0001, static_cast<double>(m_expandedBindingPower));

    // Every curve's frames once for the pass; the strands then only read them.
    std::vector<int> keys;
    std::vector<const YMavoGCDCurve*> curves;
    for (const auto& entry : m_gcdCurves) {
        keys.push_back(entry.first);
        curves.push_back(&entry.second);
    }
    std::vector<CurvePoseData> curveData(curves.size());
    const long numCurves = static_cast<long>(curves.size());
#pragma omp parallel for schedule(dynamic, 4)
    for (long c = 0; c < numCurves; ++c) getCurvePoseData(*curves[c], curveData[c]);
    auto lookup = [&](int key) -> const CurvePoseData* {
        auto at = std::lower_bound(keys.begin(), keys.end(), key);
        return at != keys.end() && *at == key ? &curveData[std::size_t(at - keys.begin())] : nullptr;
    };

    // Bound strands by strand index, so that the pass finds them without searching the map.
    std::vector<const YMavoGCDStrand*> bound(numStrands, nullptr);
    for (const auto& entry : m_gcdStrands)
        if (entry.first >= 0 && static_cast<std::size_t>(entry.first) < numStrands)
            bound[static_cast<std::size_t>(entry.first)] = &entry.second;

    // The ramp per vertex, read once: a ramp of the wrong size then says so once per pass.
    std::vector<double> preservation(n, 1.0);
    for (std::size_t i = 1; i < n; ++i)
        preservation[i] = clumpPreservationValue(static_cast<float>(static_cast<double>(i) / static_cast<double>(n - 1)));

    YMavoStrandAttributes& attributes = fur.attributes();
    const unsigned char* flags = attributes.flagsAttr()->values().data();
    const YFraction1* flexibility = attributes.flexibilityAttr()->values().data();
    YMavoFurStrandFaces& faces = fur.strandFaces();
    if (faces.strandIds.size() != numStrands || faces.faceF1Offsets.size() < 2 ||
        faces.f1StrandData.size() < faces.numF1Faces())
        fur.rebuildStrandFaces(faces.faceF1Offsets.size() < 2);
    const long numFaces = faces.faceF1Offsets.size() < 2 ? 0 : static_cast<long>(faces.faceF1Offsets.size() - 1);

#pragma omp parallel
    {
        StrandPoseData strandData;
        strandData.bindVertices.resize(n);
        std::vector<Yvec3<double>> perPoint;
        std::vector<double> weights;
        std::vector<Yvec3<float>> displacement(n);
        std::vector<double> weightSum(n);
#pragma omp for schedule(static)
        for (long f = 0; f < numFaces; ++f) {
            for (std::uint64_t linear = faces.faceF1Offsets[f]; linear < faces.faceF1Offsets[f + 1]; ++linear) {
                const YMavoFurStrandFaces::F1StrandData& block = faces.f1StrandData[linear];
                for (std::uint32_t k = block.first; k < block.first + block.count; ++k) {
                    const std::uint32_t s = faces.strandIds[k];
                    if (s >= numStrands || (flags[s] & 0x13) != 0x13) continue;
                    const YMavoGCDStrand* b = bound[s];
                    if (!b || b->principleClumpIndex() == -1 || b->numVertices() != n) continue;
                    YMavoStrand& strand = *fur.strand(s);
                    for (std::size_t i = 0; i < n; ++i) strandData.bindVertices[i] = widen(b->vertices()[i]);
                    strandData.bindRoot = strandData.bindVertices[0];
                    strandData.bindKeyVertex = strandData.bindVertices[m_expandedBindingKey != 0 ? n - 1 : 0];
                    const Yvec3<float>* cached = fur.getTransformedStrandCache(s);
                    const Yvec3<float>* current = cached ? cached : strand.vertices();
                    std::fill(displacement.begin(), displacement.end(), Yvec3<float>(0, 0, 0));
                    std::fill(weightSum.begin(), weightSum.end(), 0.0);
                    const double flex = static_cast<double>(flexibility[s].asFloat()) * envelope;
                    const bool separated = (flags[s] & 0x4) != 0;
                    const std::vector<int>& clumps = b->clumpIndices();
                    for (std::size_t c = 0; c < clumps.size(); ++c) {
                        const CurvePoseData* cd = lookup(clumps[c]);
                        // A guide curve of one point has no direction to follow.
                        if (!cd || cd->bindToCurrent.size() < 2) continue;
                        double cw = 1.0;
                        if (c > 0) {
                            const double d = (strandData.bindKeyVertex - cd->bindKeyCV).length();
                            const double q = d / radius;
                            cw = radius == 0.0 || q < -1.0 || q > 1.0
                                     ? 0.0
                                     : std::pow(0.5 * std::cos(3.141592653589793 * q) + 0.5, 1.0 / power);
                        }
                        const YMavoGCDCurve& curve = *curves[std::size_t(cd - curveData.data())];
                        for (std::size_t i = 1; i < n; ++i) {
                            const double a = (separated ? 1.0 : preservation[i]) * flex;
                            // A negative strength has no sensible target: no contribution at all.
                            if (a < 0.0) continue;
                            const Yvec3<double> p = widen(current[i]);
                            if (a == 0.0) {
                                weightSum[i] += cw;
                                continue;
                            }
                            Yvec3<double> target;
                            if (!calculateNewStrandVertex_flexibleVersion(i, strand, strandData, curve, *cd, perPoint,
                                                                          weights, target))
                                continue;
                            weightSum[i] += cw;
                            const Yvec3<double> change = (target * a + p * (1.0 - a) - p) * cw;
                            displacement[i] += Yvec3<float>(static_cast<float>(change.x), static_cast<float>(change.y),
                                                            static_cast<float>(change.z));
                        }
                    }
                    Yvec3<float>* out = strand.vertices();
                    for (std::size_t i = 1; i < n; ++i)
                        if (weightSum[i] > 0.0) out[i] += displacement[i] * static_cast<float>(1.0 / weightSum[i]);
                }
            }
        }
    }
}
