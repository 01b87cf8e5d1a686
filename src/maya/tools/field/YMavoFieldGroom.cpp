/*
 * Shapes the strands of a fur in place, between a start and a stop call on the fur that bracket
 * each pass. A painted value reaches a strand in two steps: the root vertex map gives the strand's
 * paint mesh vertex, and that vertex indexes the painted copy. So both the copies and the root
 * vertex map must be set before a pass that uses maps, and mapUsable decides whether they fit
 * together. Likewise recordSolvedLengths must run before updateStrandLength can put solved lengths
 * back. The passes change vertices and lengths but leave the Groomer's own state alone.
 */
#include "YMavoFieldGroom.h"

#include "YMavoBVH.h"
#include "YMavoFieldShaping.h"
#include "YMavoFur.h"
#include "YMavoStrand.h"
#include "YRandomizer.h"

#include <cmath>

namespace YMavoFieldGroom {

namespace {

using namespace YMavoFieldShaping;

Yvec3<double> rootNormal(const YMavoStrand& strand) {
    return Yvec3<double>(strand.rootSubdMatrix().yAxis);
}

bool finite(const Yvec3<float>& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

}  // namespace

const char* paintedMapName(PaintedMap which) {
    // Indexed by PaintedMap, so the order here must follow the enum.
    static const char* const names[PaintedMapCount] = {
        "paintedFollicleAngle",      "paintedWaveLength",   "paintedAmplitude",
        "paintedHelix",              "paintedNormalRotation", "paintedNormalFlowRotation",
        "paintedSelfRotation",       "paintedWaveLengthRangeMap", "paintedStrandLengthMap"};
    return which < PaintedMapCount ? names[which] : "";
}

void Groomer::setPaintedMap(PaintedMap which, std::vector<double> values) {
    if (which < PaintedMapCount) m_painted[which] = std::move(values);
}

bool Groomer::buildRootVertexMap(const std::vector<Yvec3<float>>& roots, const std::vector<Yvec3<float>>& meshPoints) {
    // Cleared first, so each failing return below leaves a state that rootVertexMapComplete
    // refuses, even for a fur of no strands.
    m_rootVertex.clear();
    m_paintMeshVertices = 0;
    if (meshPoints.empty()) return false;
    YMavoBVH::PointsPartition partition;
    partition.points.reserve(meshPoints.size());
    // Each point carries its mesh index, because the search answers with a position in
    // partition.points, not with a mesh vertex.
    for (std::size_t i = 0; i < meshPoints.size(); ++i) partition.points.emplace_back(meshPoints[i], std::uint32_t(i));
    if (!partition.build(16)) return false;
    // Filled locally and moved into the member at the end, so a failure at a late root leaves no
    // half-built map.
    std::vector<std::int32_t> map(roots.size(), -1);
    for (std::size_t k = 0; k < roots.size(); ++k) {
        if (!finite(roots[k])) return false;
        const float query[3] = {roots[k].x, roots[k].y, roots[k].z};
        YMavoBVH::SearchRecordT<float> found;
        if (!YMavoBVH::FindNearest(found, partition, partition.bvh, query)) return false;
        map[k] = std::int32_t(partition.points[std::size_t(found.index)].second);
    }
    m_rootVertex = std::move(map);
    m_paintMeshVertices = meshPoints.size();
    return true;
}

bool Groomer::rootVertexMapComplete(std::size_t numStrands) const {
    return m_paintMeshVertices > 0 && m_rootVertex.size() == numStrands;
}

bool Groomer::mapUsable(PaintedMap which, std::size_t numStrands, std::string* why) const {
    // These refusals leave why untouched; only a copy that is too short gives a reason. A copy
    // longer than the mesh passes, and its surplus is not looked up.
    if (which >= PaintedMapCount || m_painted[which].empty() || !rootVertexMapComplete(numStrands)) return false;
    if (m_painted[which].size() < m_paintMeshVertices) {
        if (why)
            *why = std::string(paintedMapName(which)) + " holds " + std::to_string(m_painted[which].size()) +
                   " values for a paint mesh of " + std::to_string(m_paintMeshVertices) + " vertices; it is not used";
        return false;
    }
    return true;
}

double Groomer::mapValue(PaintedMap which, std::size_t strand) const {
    // A strand without a vertex, or a vertex beyond the copy, reads 0.0. As most callers multiply
    // by the result, that would wipe out their value, so call this only once mapUsable has agreed.
    const std::int32_t v = strand < m_rootVertex.size() ? m_rootVertex[strand] : -1;
    const std::vector<double>& values = m_painted[which];
    return v >= 0 && std::size_t(v) < values.size() ? values[std::size_t(v)] : 0.0;
}

void Groomer::recordSolvedLengths(const YMavoFur& fur) {
    // Disabled strands get no entry, so a strand enabled later keeps its current length in
    // updateStrandLength until lengths are recorded again.
    m_solvedLengths.clear();
    for (std::size_t k = 0; k < fur.numStrands(); ++k) {
        const YMavoStrand* strand = fur.strand(k);
        if (strand->isEnabled()) m_solvedLengths[k] = strand->length();
    }
}

void Groomer::restoreStrands(YMavoFur& fur) const {
    fur.startUpdatingStrands();
    for (std::size_t k = 0; k < fur.numStrands(); ++k) {
        YMavoStrand* strand = fur.strand(k);
        if (!strand->isEnabled()) continue;
        const std::size_t n = strand->numVertices();
        if (n < 2) continue;
        // Read before the loop below moves the vertices. The root stays put and the rest are
        // spaced evenly: length 3 with 4 vertices puts them 1, 2 and 3 along the normal.
        const float length = strand->length();
        const Yvec3<float> normal = strand->rootSubdMatrix().yAxis;
        Yvec3<float>* p = strand->vertices();
        for (std::size_t i = 1; i < n; ++i) p[i] = p[0] + normal * (float(i) * length / float(n - 1));
    }
    fur.stopUpdatingStrands(YMavoFur::PositionsChanged);
}

void Groomer::updateStrandLength(YMavoFur& fur) const {
    const bool useMap = settings.useStrandLengthMap;
    // Returns before the update starts, so an unusable map leaves the fur as it is and does not
    // fall back to the solved lengths.
    if (useMap && !mapUsable(PaintedStrandLength, fur.numStrands())) return;
    fur.startUpdatingStrands();
    for (std::size_t k = 0; k < fur.numStrands(); ++k) {
        YMavoStrand* strand = fur.strand(k);
        if (!strand->isEnabled()) continue;
        if (useMap) {
            strand->length(float(settings.strandLength * mapValue(PaintedStrandLength, k)));
            continue;
        }
        const auto recorded = m_solvedLengths.find(k);
        if (recorded != m_solvedLengths.end()) strand->length(recorded->second);
    }
    fur.stopUpdatingStrands(YMavoFur::PositionsChanged);
}

void Groomer::groom(YMavoFur& fur, const Directions& directions, std::vector<std::string>* warnings) const {
    const Settings& s = settings;
    const std::size_t count = fur.numStrands();
    std::string why;
    auto usable = [&](PaintedMap which, bool on) {
        if (!on) return false;
        // mapUsable doesn't reset why, so without this the message of an earlier map would be
        // pushed again for the next one.
        why.clear();
        const bool ok = mapUsable(which, count, &why);
        if (!why.empty() && warnings) warnings->push_back(why);
        return ok;
    };
    const bool follicleMap = usable(PaintedFollicleAngle, s.useFollicleMap);
    const bool waveLengthMap = usable(PaintedWaveLength, s.useWaveLengthMap);
    const bool amplitudeMap = usable(PaintedAmplitude, s.useAmplitudeMap);
    const bool helixMap = usable(PaintedHelix, s.useHelixMap);
    // The range map has no switch of its own; it counts only while the wave length map is usable.
    const bool waveRangeMap = waveLengthMap && usable(PaintedWaveLengthRange, true);
    const bool normalRotationMap = usable(PaintedNormalRotation, s.useNormalRotationMap);
    const bool selfRotationMap = usable(PaintedSelfRotation, s.useSelfRotationMap);
    const bool normalFlowMap = usable(PaintedNormalFlowRotation, s.useNormalFlowMap);

    // Restarted at every pass: the groom depends on the inputs only, not on how often it ran.
    YRandomizer rotationRandom(rotationSeed), strandRandom(strandSeed);
    auto draw = [](YRandomizer& r) { return double(r.value(YRandomizer::Uniform)); };

    WaveSettings wave;
    wave.mode = s.fieldWaveMode;
    wave.alongNormal = s.alongNormal;
    wave.waveStart = float(s.waveStart);
    bool warnedWaveRotation = false;

    fur.startUpdatingStrands();
    // The map iterates in ascending strand index, which fixes the order of the random draws.
    // Strands skipped below draw nothing, so adding or removing a direction shifts the values of
    // later strands.
    for (const auto& entry : directions) {
        if (entry.first >= count) continue;
        const std::size_t k = entry.first;
        YMavoStrand* strand = fur.strand(k);
        const std::size_t n = strand->numVertices();
        if (n < 2) continue;
        Yvec3<float>* p = strand->vertices();
        const Yvec3<double>& field = entry.second;

        // Drawn even when no randomize switch is on, so toggling those switches doesn't shift the
        // stream. Wave length, amplitude and offset share it and vary together.
        const double r = draw(strandRandom);
        double waveLength = s.waveLengthMin;
        // Scales only the minimum; the maximum has its own map. With 2 to 6, painted 0.5, no range
        // map and r = 0.25, the result is 0.75 * 1 + 0.25 * 6 = 2.25.
        if (waveLengthMap) waveLength *= mapValue(PaintedWaveLength, k);
        double waveLengthMax = s.waveLengthMax;
        if (waveRangeMap) waveLengthMax *= mapValue(PaintedWaveLengthRange, k);
        if (s.randomizeWaveLength) waveLength = (1.0 - r) * waveLength + r * waveLengthMax;
        double amplitude = s.amplitudeMin;
        if (s.randomizeAmplitude) amplitude = (1.0 - r) * s.amplitudeMin + r * s.amplitudeMax;
        // Applied after the blend, so unlike the wave length both ends of the range are scaled.
        if (amplitudeMap) amplitude *= mapValue(PaintedAmplitude, k);
        const float helix = helixMap ? float(mapValue(PaintedHelix, k)) : NoHelixValue;
        // Avoids dividing by zero, for instance where the painted wave length is 0; such strands
        // get frequency 0.
        const double frequency = waveLength >= 0.001 ? 1.0 / waveLength : 0.0;
        double offset = s.offsetMin;
        if (s.randomizeOffset) offset = (1.0 - r) * s.offsetMin + r * s.offsetMax;
        // The second draw happens only with mirror on, so that switch does change the values of
        // the strands that follow.
        if (s.mirror && !(draw(strandRandom) > 0.5)) amplitude = -amplitude;

        const Yvec3<double> normal = rootNormal(*strand);
        const double painted = follicleMap ? mapValue(PaintedFollicleAngle, k) : 0.0;
        const double mapped = (1.0 - painted) * s.follicleAngleMin + painted * s.follicleAngleMax;
        double theta;
        if (s.randomFollicleAngle) {
            // Drawn even when the map supplies the angle, which keeps the later draws the same
            // with or without the map.
            const double r3 = draw(rotationRandom);
            theta = follicleMap ? mapped : (1.0 - r3) * s.follicleAngleMin + r3 * s.follicleAngleMax;
            const double spread = (s.follicleAngleMax - s.follicleAngleMin) * s.randomRange;
            const double r4 = draw(rotationRandom);
            // Adds between -spread and +spread for r4 from 0 to 1, so theta may leave the minimum
            // to maximum range. With 10 to 50 and randomRange 0.25 the spread is 10, and r4 = 0.75
            // adds 5.
            theta += r4 * spread - (1.0 - r4) * spread;
        } else {
            theta = follicleMap ? mapped : s.follicleAngleMin;
        }
        if (s.follicleAngle)
            follicleBend(p, n, theta * DegreesToRadians, normal, field);
        else
            bend(p, n, normal, field, s.bendAngle, s.bendStart, s.bendEnd);

        if (s.wavyControl) {
            Yvec3<double> side(0.0, 0.0, 0.0);
            Yvec3<double> direction;
            if (s.alongNormal) {
                std::vector<Yvec3<float>> xs, tangents;
                strand->calculateFrameVectors(xs, tangents, nullptr);
                const Yvec3<double> frameX = xs.empty() ? Yvec3<double>(1.0, 0.0, 0.0) : Yvec3<double>(xs[0]);
                direction = sideVectorAlongNormal(p, n, normal, frameX, side);
            } else {
                direction = y_cross(normal, field);
            }
            direction = normalised(direction);
            wavyStrand(p, n, frequency, amplitude, direction, offset, helix, wave);
            if (s.rotateHelix) {
                if (s.fieldWaveMode == WaveModeHelix) {
                    double angle = s.helixAngleMin * DegreesToRadians;
                    if (s.randomize) {
                        const double rh = draw(rotationRandom);
                        // angle is already in radians here, so only the maximum is converted.
                        angle = (1.0 - rh) * angle + rh * s.helixAngleMax * DegreesToRadians;
                    }
                    turnAboutRoot(p, n, side, angle);
                } else if (!warnedWaveRotation && warnings) {
                    // Pushed once per pass, however many strands reach it.
                    warnings->push_back("YmMavoFieldNode: no rotation for wavy mode!");
                    warnedWaveRotation = true;
                }
            }
        }
        // The three turns below work on the positions left by the step before, so their order
        // affects the result. In each, the painted value scales the angle after any random draw.
        if (s.normalRotate) {
            double angle = s.normalRotateMin;
            if (s.randomizeNormalRotate) angle = rangedAngle(s.normalRotateMin, s.normalRotateMax, true, draw(rotationRandom));
            angle *= DegreesToRadians;
            if (normalRotationMap) angle *= mapValue(PaintedNormalRotation, k);
            turnAboutRoot(p, n, normal, angle);
        }
        if (s.selfRotation) {
            double angle = s.selfRotationMin;
            if (s.randomizeSelfRotation) angle = rangedAngle(s.selfRotationMin, s.selfRotationMax, true, draw(rotationRandom));
            if (selfRotationMap) angle *= mapValue(PaintedSelfRotation, k);
            // The axis is the first segment as the earlier steps left it; reading p[1] relies on
            // the check for two vertices above.
            turnAboutRoot(p, n, normalised(Yvec3<double>(p[1]) - Yvec3<double>(p[0])), angle * DegreesToRadians);
        }
        if (s.normalFlowRotation) {
            double angle = s.normalFlowRotationMin;
            if (s.randomizeNormalFlowRotation)
                angle = rangedAngle(s.normalFlowRotationMin, s.normalFlowRotationMax, true, draw(rotationRandom));
            if (normalFlowMap) angle *= mapValue(PaintedNormalFlowRotation, k);
            // The operands are in the opposite order to the wave direction's cross product;
            // swapping them would reverse the turn.
            turnAboutRoot(p, n, normalised(y_cross(field, normal)), angle * DegreesToRadians);
        }
    }
    fur.stopUpdatingStrands(YMavoFur::PositionsChanged);
}

}  // namespace YMavoFieldGroom
