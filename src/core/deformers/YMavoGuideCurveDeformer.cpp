#include "YMavoGuideCurveDeformer.h"

#include <cmath>
#include <cstdio>

#include "YMavoBVH.h"
#include "YMavoFur.h"
#include "YMavoMsg.h"
#include "YMavoStrand.h"
#include "YMavoStrandAttributes.h"
#include "detail/YMavoGuideCurveMessages.h"
#include "detail/YMavoGuideCurvePass.h"

using YMavoGuideCurveInternal::says;

const char* const YMavoGuideCurveDeformer::s_errorBindPoseFileName = "BIND_ERROR";
const YMavoTag YMavoGuideCurveDeformer::s_versionTag("VERSION");
const YMavoTag YMavoGuideCurveDeformer::s_dateTimeTag("GCDBTIME");
const YMavoTag YMavoGuideCurveDeformer::s_furDescriptionTag("GCDBDESC");
const YMavoTag YMavoGuideCurveDeformer::s_numStrandsTag("GCDBNSTR");
const YMavoTag YMavoGuideCurveDeformer::s_numVerticesPerStrandTag("GCDBNVST");
const YMavoTag YMavoGuideCurveDeformer::s_numCurvesTag("GCDBNNRB");
const YMavoTag YMavoGuideCurveDeformer::s_numCurvesCVsTag("GCDBNNRC");
const YMavoTag YMavoGuideCurveDeformer::s_strandsTag("GCDBSTRS");
const YMavoTag YMavoGuideCurveDeformer::s_curvesTag("GCDBNRBS");
const YMavoTag YMavoGuideCurveDeformer::s_curvesRecordsTag("GCDBNRBS");
const YMavoTag YMavoGuideCurveDeformer::s_strandRecords1Tag("GCDBSTR1");
const YMavoTag YMavoGuideCurveDeformer::s_strandRecords2Tag("GCDBSTR2");
const YMavoTag YMavoGuideCurveDeformer::s_updateFileNameTag("GCDBUPDF");
const YMavoTag YMavoGuideCurveDeformer::s_numStrandIndicesTag("GCDBNSTI");
const YMavoTag YMavoGuideCurveDeformer::s_strandIndicesTag("GCDBSTRI");
const YMavoTag YMavoGuideCurveDeformer::s_nullTag;

YMavoGuideCurveDeformer::YMavoGuideCurveDeformer() : m_clumpPreservationCurve(s_curveTableResolution, 1.0f) {}

YMavoGuideCurveDeformer::~YMavoGuideCurveDeformer() = default;

void YMavoGuideCurveDeformer::bindFileName(const std::string& path) {
    m_bindFileName = path;
    m_state[kState_HaveBindPoseFile] = !path.empty();
}

void YMavoGuideCurveDeformer::printState() const {
    std::fprintf(
        stderr,
        "%44s..state - kState_HaveClumps:%d kState_HaveBindPoseCurves:%d kState_HaveBindPoseStrands:%d "
        "kState_HaveBindPoseFile:%d \n",
        "", int(m_state[0]), int(m_state[1]), int(m_state[2]), int(m_state[3]));
}

int YMavoGuideCurveDeformer::highestGCDCurveIndex() const {
    int highest = -1;
    for (const auto& entry : m_gcdCurves)
        if (entry.second.index() > highest) highest = entry.second.index();
    return highest;
}

int YMavoGuideCurveDeformer::highestGCDStrandIndex() const {
    int highest = -1;
    for (const auto& entry : m_gcdStrands)
        if (entry.second.index() > highest) highest = entry.second.index();
    return highest;
}

float YMavoGuideCurveDeformer::clumpPreservationValue(float t) const {
    const std::vector<float>& ramp = m_clumpPreservationCurve;
    if (ramp.empty()) {
        says(yMavoError, "clumpPreservationValue", m_name)
            << "m_clumpPreservationCurve is empty - returning 1.0" << std::endl;
        return 1.0f;
    }
    if (ramp.size() != s_curveTableResolution) {
        says(yMavoError, "clumpPreservationValue", m_name)
            << "m_clumpPreservationCurve is " << ramp.size() << " values, but should have "
            << s_curveTableResolution << " values.. returning 1.0" << std::endl;
        return 1.0f;
    }
    if (t <= 0.0f) return ramp.front();
    if (t >= 1.0f) return ramp.back();
    const float x = 255.0f * t;
    const unsigned long i = static_cast<unsigned long>(x);
    const float f = x - static_cast<float>(i);
    return ramp[i] * (1.0f - f) + ramp[i + 1] * f;
}

void YMavoGuideCurveDeformer::clumpSensitivity(float s) {
    m_clumpSensitivity = s;
    m_logOfClumpSensitivity = std::log(static_cast<double>(s));
}

bool YMavoGuideCurveDeformer::reportError(unsigned int bits) {
    const bool fresh = (m_reportedErrors & bits) == 0;
    m_reportedErrors |= bits;
    return fresh;
}

// ---- Flat lists ----

std::vector<int> YMavoGuideCurveDeformer::clumpsToFlatList(ClumpListFormat format) const {
    std::vector<int> list;
    if (m_gcdStrands.empty()) return list;
    if (format == kClumpList_ClumpPerStrand) {
        if (!m_fur) return list;
        list.assign(m_fur->numStrands(), -1);
        for (const auto& entry : m_gcdStrands)
            if (entry.first >= 0 && static_cast<std::size_t>(entry.first) < list.size())
                list[static_cast<std::size_t>(entry.first)] = entry.second.principleClumpIndex();
    } else if (format == kClumpList_StrandsPerClump) {
        std::vector<std::vector<int>> members;
        for (const auto& entry : m_gcdStrands)
            for (int c : entry.second.clumpIndices()) {
                if (c < 0) continue;
                if (static_cast<std::size_t>(c) >= members.size())
                    members.resize(static_cast<std::size_t>(c) + 1);
                members[static_cast<std::size_t>(c)].push_back(entry.first);
            }
        for (const std::vector<int>& group : members) {
            list.push_back(static_cast<int>(group.size()));
            list.insert(list.end(), group.begin(), group.end());
        }
    }
    return list;
}

bool YMavoGuideCurveDeformer::clumpsFromFlatList(ClumpListFormat format, const std::vector<int>& list) {
    // The whole list is checked against its own length before anything changes, so that a list
    // damaged on its way through the render archive is refused as a whole.
    const std::size_t n = list.size();
    if (format == kClumpList_ClumpPerStrand) {
        for (std::size_t i = 0; i < n; ++i)
            if (list[i] < -1) {
                says(yMavoError, "clumpsFromFlatList", m_name)
                    << "Clump list entry " << i << " names clump " << list[i] << "; the list is refused."
                    << std::endl;
                return false;
            }
    } else if (format == kClumpList_StrandsPerClump) {
        for (std::size_t at = 0; at < n;) {
            const int count = list[at];
            if (count < 0 || static_cast<std::size_t>(count) > n - at - 1) {
                says(yMavoError, "clumpsFromFlatList", m_name)
                    << "Clump group at position " << at << " has " << count << " members, but the list holds "
                    << n - at - 1 << " more entries; the list is refused." << std::endl;
                return false;
            }
            for (std::size_t k = at + 1; k <= at + static_cast<std::size_t>(count); ++k)
                if (list[k] < 0) {
                    says(yMavoError, "clumpsFromFlatList", m_name)
                        << "Clump list entry " << k << " names strand " << list[k] << "; the list is refused."
                        << std::endl;
                    return false;
                }
            at += static_cast<std::size_t>(count) + 1;
        }
    }

    m_state[kState_HaveClumps] = false;
    if (m_gcdStrands.empty()) return false;
    m_bindingChanged = true;
    for (auto& entry : m_gcdStrands) entry.second.clumpIndices().assign(1, -1);
    if (list.empty()) return false;
    if (format == kClumpList_ClumpPerStrand) {
        for (std::size_t i = 0; i < n && i <= 0x7FFFFFFFu; ++i) {
            if (list[i] == -1) continue;
            auto found = m_gcdStrands.find(static_cast<int>(i));
            if (found != m_gcdStrands.end()) found->second.clumpIndices().assign(1, list[i]);
        }
    } else if (format == kClumpList_StrandsPerClump) {
        int group = 0;
        for (std::size_t at = 0; at < n; ++group) {
            const std::size_t count = static_cast<std::size_t>(list[at]);
            for (std::size_t k = at + 1; k <= at + count; ++k) {
                auto found = m_gcdStrands.find(list[k]);
                if (found != m_gcdStrands.end()) found->second.clumpIndices().assign(1, group);
            }
            at += count + 1;
        }
    }
    m_state[kState_HaveClumps] = true;
    return true;
}

bool YMavoGuideCurveDeformer::curvesToFlatLists(YMavoGCD::Pose pose, std::vector<Yvec3<float>>& points,
                                                std::vector<int>& counts, std::vector<int>* offsets) const {
    points.clear();
    counts.clear();
    if (offsets) offsets->clear();
    if (m_gcdCurves.empty()) return false;
    const int highest = highestGCDCurveIndex();
    std::size_t total = 0;
    for (const auto& entry : m_gcdCurves)
        if (entry.first >= 0) total += entry.second.numCVs();
    points.reserve(total);
    counts.reserve(static_cast<std::size_t>(highest) + 1);
    if (offsets) offsets->reserve(static_cast<std::size_t>(highest) + 1);
    for (int i = 0; i <= highest; ++i) {
        auto found = m_gcdCurves.find(i);
        if (offsets) offsets->push_back(static_cast<int>(points.size()));
        if (found == m_gcdCurves.end()) {
            counts.push_back(0);
            continue;
        }
        const YMavoGCDCurve& curve = found->second;
        counts.push_back(static_cast<int>(curve.numCVs()));
        for (unsigned long j = 0; j < curve.numCVs(); ++j) points.push_back(curve.cv(pose, j));
    }
    return true;
}

bool YMavoGuideCurveDeformer::curvesFromFlatLists(YMavoGCD::Pose pose,
                                                  const std::vector<Yvec3<float>>& points,
                                                  const std::vector<int>& counts) {
    if (points.empty() || counts.empty()) {
        m_gcdCurves.clear();
        return false;
    }
    unsigned long long sum = 0;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        if (counts[i] < 0) {
            says(yMavoError, "curvesFromFlatLists", m_name)
                << "Curve " << i << " has " << counts[i] << " control points; the lists are refused."
                << std::endl;
            return false;
        }
        sum += static_cast<unsigned long long>(counts[i]);
    }
    // Stored archives may carry more points than their counts name; the counts say which are the curves'.
    if (sum > points.size() || counts.size() > 0x7FFFFFFFu) {
        says(yMavoError, "curvesFromFlatLists", m_name)
            << "The counts ask for " << sum << " control points, but " << points.size()
            << " are given; the lists are refused." << std::endl;
        return false;
    }
    if (counts.size() != m_gcdCurves.size()) m_gcdCurves.clear();
    std::size_t next = 0;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        YMavoGCDCurve& curve = m_gcdCurves[static_cast<int>(i)];
        curve.index() = static_cast<int>(i);
        curve.numCVs(static_cast<unsigned long>(counts[i]));
        for (unsigned long j = 0; j < curve.numCVs(); ++j) curve.cv(pose, j) = points[next++];
    }
    return true;
}

// ---- Binding ----

bool YMavoGuideCurveDeformer::snapshot() {
    if (m_gcdCurves.empty()) {
        says(yMavoError, "snapshot", m_name)
            << " See earlier error. The deformer is not being given any curves. (1)" << std::endl;
        return false;
    }
    if (!captureBindPoseGCDStrands()) {
        says(yMavoError, "snapshot", m_name) << " Your strands are broken." << std::endl;
        return false;
    }
    linkCurrentPoseGCDCurvesToSurface();
    if (captureCurrentPoseGCDCurvesToBindPoseGCDCurves()) return true;
    says(yMavoError, "snapshot", m_name) << " Your curves are broken." << std::endl;
    return false;
}

bool YMavoGuideCurveDeformer::captureBindPoseGCDStrands() {
    if (!m_fur || m_fur->numStrands() == 0) {
        says(yMavoError, "captureBindPoseGCDStrands", m_name) << " There are no strands.\n" << std::endl;
        return false;
    }
    const std::size_t n = m_fur->numVerticesPerStrand();
    if (n == 0) {
        says(yMavoError, "captureBindPoseGCDStrands", m_name) << " There are no vertices per strand.\n"
                                                              << std::endl;
        return false;
    }
    m_gcdStrands.clear();
    m_bindingChanged = true;
    const auto& flags = m_fur->attributes().flagsAttr()->values();
    unsigned long broken = 0;
    for (std::size_t s = 0; s < m_fur->numStrands(); ++s) {
        if ((flags[s] & 0x3) != 0x3) continue;
        YMavoStrand* strand = m_fur->strand(s);
        auto placed = m_gcdStrands.emplace_hint(m_gcdStrands.end(), static_cast<int>(s), YMavoGCDStrand());
        YMavoGCDStrand& bound = placed->second;
        bound.index() = static_cast<int>(s);
        const Yvec3<float>* v = strand->vertices();
        bound.vertices().assign(v, v + n);
        if (!bound.verify()) {
            m_gcdStrands.erase(placed);
            strand->isRootEnabled(false);
            ++broken;
        }
    }
    if (broken > 0)
        says(yMavoWarn, "captureBindPoseGCDStrands", m_name)
            << broken << " strands are broken. (See earlier warnings.)" << std::endl;
    m_state[kState_HaveBindPoseStrands] = true;
    return true;
}

bool YMavoGuideCurveDeformer::linkCurrentPoseGCDCurvesToSurface() {
    for (auto& entry : m_gcdCurves) entry.second.linkCurrentPoseToSurface(m_fur);
    return true;
}

bool YMavoGuideCurveDeformer::captureCurrentPoseGCDCurvesToBindPoseGCDCurves() {
    m_state[kState_HaveBindPoseCurves] = false;
    unsigned long broken = 0;
    for (auto& entry : m_gcdCurves) {
        entry.second.captureCurrentPoseToBindPose(m_fur);
        if (!entry.second.verify(YMavoGCD::kPose_Bind)) ++broken;
    }
    if (broken > 0) {
        says(yMavoError, "captureCurrentPoseGCDCurvesToBindPoseGCDCurves", m_name)
            << broken << " curves are broken. Cannot conmtinue." << std::endl;
        return false;
    }
    m_state[kState_HaveBindPoseCurves] = !m_gcdCurves.empty();
    return true;
}

bool YMavoGuideCurveDeformer::transformCurrentPoseGCDCurvesToFurSpace(bool shiftWithSurface) {
    if (m_currentPoseCurvesInFurSpace) return true;
    for (auto& entry : m_gcdCurves) entry.second.transformCurrentPoseToFurSpace(m_fur, shiftWithSurface);
    m_currentPoseCurvesInFurSpace = true;
    return true;
}

bool YMavoGuideCurveDeformer::discardUnboundGCDStrands() {
    m_bindingChanged = true;
    for (auto it = m_gcdStrands.begin(); it != m_gcdStrands.end();) {
        if (it->second.principleClumpIndex() == -1)
            it = m_gcdStrands.erase(it);
        else
            ++it;
    }
    return true;
}

bool YMavoGuideCurveDeformer::expandBinding() {
    if (!m_fur || m_fur->numStrands() == 0 || m_fur->numVerticesPerStrand() == 0) return false;
    const float radius = m_expandedBindingRadius < 0.0f ? 0.0f : m_expandedBindingRadius;
    const unsigned long wanted = m_expandedBindingCount == 0 ? 1 : m_expandedBindingCount;
    const long reachable = static_cast<long>(highestGCDCurveIndex()) + 1;
    const unsigned long maxClumps = reachable < 0 ? 0
                                                  : (wanted < static_cast<unsigned long>(reachable)
                                                         ? wanted
                                                         : static_cast<unsigned long>(reachable));
    if (m_expandedBindingRadius == m_lastExpandedBindingRadius &&
        m_expandedBindingCount == m_lastExpandedBindingCount &&
        m_expandedBindingKey == m_lastExpandedBindingKey)
        return true;

    YMavoBVH::PointsPartition keys;
    keys.points.reserve(m_gcdCurves.size());
    for (const auto& entry : m_gcdCurves) {
        const YMavoGCDCurve& curve = entry.second;
        if (curve.numCVs() == 0) continue;
        const unsigned long at = m_expandedBindingKey != 0 ? curve.numCVs() - 1 : 0;
        keys.points.emplace_back(curve.cv(YMavoGCD::kPose_Bind, at), static_cast<std::uint32_t>(entry.first));
    }
    const bool searchable = !keys.points.empty() && keys.build(16);
    const std::size_t n = m_fur->numVerticesPerStrand();
    std::vector<YMavoBVH::SearchRecord> found;
    m_bindingChanged = true;
    for (auto& entry : m_gcdStrands) {
        YMavoGCDStrand& bound = entry.second;
        const int principal = bound.principleClumpIndex();
        bound.clumpIndices().assign(1, principal);
        if (principal == -1 || !searchable || bound.numVertices() < n) continue;
        const Yvec3<float>& q = bound.vertices()[m_expandedBindingKey != 0 ? n - 1 : 0];
        const float query[3] = {q.x, q.y, q.z};
        YMavoBVH::FindNearest(found, keys, keys.bvh, query, radius, -1, false);
        for (const YMavoBVH::SearchRecord& r : found) {
            if (bound.clumpIndices().size() >= maxClumps) break;
            const int key = static_cast<int>(keys.points[static_cast<std::size_t>(r.index)].second);
            if (key != principal) bound.clumpIndices().push_back(key);
        }
    }
    m_lastExpandedBindingRadius = m_expandedBindingRadius;
    m_lastExpandedBindingCount = m_expandedBindingCount;
    m_lastExpandedBindingKey = m_expandedBindingKey;
    return true;
}
