/*
 * Smooths the strands under the brush, or the whole groom, and keeps what is needed to undo and
 * redo it. begin() checks the arguments and binds the fur node on the first step; step() finds the
 * strands, weighs them by their distance from the cursor on screen and stores new shapes in
 * m_strandData; applyStrandVertexPositions() writes those shapes to the fur. State 0 is a fresh
 * command, 1 a running stroke and 2 a finalized one, for which redoIt() replays stored shapes
 * instead of computing.
 */
#include "YmMavoSmoothToolCommand.h"

#include "YGLMavoFur.h"
#include "YMavoFur.h"
#include "YMavoMsg.h"
#include "YMavoStrand.h"
#include "YMavoStrandSmoothing.h"
#include "YRampText.h"
#include "YmMavoFurNode.h"
#include "YmMavoNodeHelpers.h"
#include "YmMavoScreenSearch.h"
#include "YmMavoToolIdentities.h"
#include "YmMavoViewProjection.h"

#include <maya/M3dView.h>
#include <maya/MPoint.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

const char* const kCommandName = YmMavoToolIdentities::kTools[YmMavoToolIdentities::Smooth].toolCommand;

// The small term added to the length keeps a zero vector from dividing by zero: it comes out as
// zero, not NaN.
Yvec3<float> unit(const Yvec3<float>& v) { return v / (v.length() + Ymath<float>::Min); }

}  // namespace

YmMavoSmoothToolCommand::YmMavoSmoothToolCommand()
    : m_volume(Yvec3<float>(0.0f, 0.0f, 0.0f), Yvec3<float>(0.0f, 0.0f, 0.0f), 0.1) {
    setCommandString(kCommandName);
}

YmMavoSmoothToolCommand::~YmMavoSmoothToolCommand() = default;

void* YmMavoSmoothToolCommand::creator() { return new YmMavoSmoothToolCommand; }

MStatus YmMavoSmoothToolCommand::clearStrandVertexPositions() {
    // The records hold shapes from before a stroke, so they must be empty when a new stroke
    // begins.
    m_strandData.clear();
    return MS::kSuccess;
}

// Appends to both lists, so the record must be empty; step() calls this just for records it has
// newly made. The start positions then stay unchanged for the rest of the stroke, as the base of
// the blending and the shape undo returns to.
void YmMavoSmoothToolCommand::snapshotStrand(const YMavoStrand& strand, YmMavoSmoothStrandData& data) {
    const Yvec3<float>* p = strand.vertices();
    const std::size_t n = strand.numVertices();
    data.smoothedPositions.insert(data.smoothedPositions.end(), p, p + n);
    data.startPositions.insert(data.startPositions.end(), p, p + n);
}

void YmMavoSmoothToolCommand::evaluateRampAttr(const MString& ramp, YsplineAttr& spline) {
    YRampText::parse(ramp.asChar(), ramp.length(), spline);
}

void YmMavoSmoothToolCommand::smoothStrand(YMavoStrand& strand) {
    YMavoStrandSmoothing::relax(strand.vertices(), strand.numVertices());
}

void YmMavoSmoothToolCommand::fixLength(YMavoStrand& strand, float length) {
    YMavoStrandSmoothing::respace(strand.vertices(), strand.numVertices(), length);
}

// Builds the grid of strand directions for mode 1 in two passes: the first finds the bounds and
// the mean segment length, the second blends each segment's direction into the voxel holding its
// midpoint. The grid describes the groom as it was when built, and later steps of the stroke do
// not rebuild it.
MStatus YmMavoSmoothToolCommand::prepareSmoothingVolume(float voxelScale) {
    const YMavoFur* f = fur();
    if (!f) return MS::kFailure;
    // Set before anything can fail, so begin() does not try again on every step.
    m_volumePrepared = true;
    const std::size_t n = f->numVerticesPerStrand();
    Ybbox3<float> box = f->strandBoundingBox();
    double totalLength = 0.0;
    std::size_t segments = 0;
    for (const YMavoStrand* strand : f->strands()) {
        if (!strand) continue;
        const Yvec3<float>* p = strand->vertices();
        for (std::size_t k = 1; k < n; ++k) {
            const Yvec3<float> m = (p[k - 1] + p[k]) * 0.5f;
            box.min = Yvec3<float>(std::min(box.min.x, m.x), std::min(box.min.y, m.y), std::min(box.min.z, m.z));
            box.max = Yvec3<float>(std::max(box.max.x, m.x), std::max(box.max.y, m.y), std::max(box.max.z, m.z));
            totalLength += (p[k] - p[k - 1]).length();
            ++segments;
        }
    }
    // The voxel edge is a multiple of the mean segment length: a scale of 4 with segments
    // averaging 0.25 gives an edge of 1. Without segments the total is 0, which avoids dividing by
    // zero.
    const double edge = voxelScale * (segments ? totalLength / double(segments) : totalLength);
    m_segmentLengths.clear();
    m_segmentVoxels.clear();
    if (!m_volume.setup(box.min, box.max, edge)) {
        // The failure travels through this flag, which doItOn() and redoIt() test; begin() does
        // not look at the return value.
        m_volumeFailed = true;
        yMavoMsg << yMavoError << "Smoothing tool out of memory - voxel size too small" << std::endl;
        return MS::kSuccess;
    }
    // The test on n keeps the unsigned n - 1 from wrapping round when strands have no vertices.
    m_segmentLengths.reserve(f->numStrands() * (n ? n - 1 : 0));
    m_segmentVoxels.reserve(m_segmentLengths.capacity());
    for (const YMavoStrand* strand : f->strands()) {
        const Yvec3<float>* p = strand ? strand->vertices() : nullptr;
        for (std::size_t k = 1; k < n; ++k) {
            // A missing strand still fills its slots, because smoothStrandVertex() computes a
            // segment's slot from the strand index. Skipping it would shift all later strands.
            if (!p) {
                m_segmentLengths.push_back(0.0f);
                m_segmentVoxels.push_back(-1);
                continue;
            }
            const Yvec3<float> d = p[k] - p[k - 1];
            const Yvec3<float> m = (p[k - 1] + p[k]) * 0.5f;
            const float len = d.length();
            // The second pass brings the direction of a very short segment, which the added term
            // in unit() shortens, closer to length 1.
            const Yvec3<float> u = unit(unit(d));
            const long index = m_volume.isInsideVolume(m) ? m_volume.voxelIndex(m) : -1;
            if (index >= 0) {
                YmMavoSmoothingVoxel& voxel = m_volume.voxel(m);
                // A running blend, renormalized after each segment, so later segments count for
                // more than in a plain average. Directions (1,0,0), (0,1,0) and (0,1,0) give about
                // (0.71,0.71,0) and then (0.38,0.92,0).
                const Yvec3<float> sum = unit(Yvec3<float>(voxel.direction[0], voxel.direction[1],
                                                           voxel.direction[2]) + u);
                voxel.direction[0] = sum.x;
                voxel.direction[1] = sum.y;
                voxel.direction[2] = sum.z;
            }
            m_segmentVoxels.push_back(index);
            m_segmentLengths.push_back(len);
        }
    }
    return MS::kSuccess;
}

// Returns where a vertex would go at full strength, worked out from the start positions so that
// earlier steps do not influence it. Mode 0 aims at the line from root to tip; mode 1 steps from
// the previous vertex along the voxel's direction by the stored segment length. The root, an index
// past the end and an unknown mode give the origin, which is no usable target, so callers must
// rule them out.
Yvec3<float> YmMavoSmoothToolCommand::smoothStrandVertex(YMavoStrand& strand, const YmMavoSmoothStrandData& data,
                                                         std::uint64_t i, int mode) const {
    const std::size_t n = data.startPositions.size();
    if (i == 0 || i >= n) return Yvec3<float>(0.0f, 0.0f, 0.0f);
    const Yvec3<float>* s = data.startPositions.data();
    if (mode == 0) return i == n - 1 ? s[i] : YMavoStrandSmoothing::targetOnRootTipLine(s, n, i);
    if (mode != 1) return Yvec3<float>(0.0f, 0.0f, 0.0f);
    // The slot of the segment ending at vertex i. With n = 5, strand 3 and i = 2 it is 3 * 4 + 2 -
    // 1 = 13.
    const std::uint64_t segment = std::uint64_t(strand.index()) * (n - 1) + i - 1;
    // A segment the grid did not see (the groom changed since), or whose midpoint fell in no voxel, keeps
    // its start position.
    if (segment >= m_segmentVoxels.size() || m_segmentVoxels[segment] < 0 ||
        std::size_t(m_segmentVoxels[segment]) >= m_volume.numVoxels())
        return s[i];
    const YmMavoSmoothingVoxel& voxel = m_volume.voxelAt(std::size_t(m_segmentVoxels[segment]));
    const Yvec3<float> direction(voxel.direction[0], voxel.direction[1], voxel.direction[2]);
    return s[i - 1] + direction * m_segmentLengths[segment];
}

MStatus YmMavoSmoothToolCommand::doIt(const MArgList& args) {
    const MStatus status = begin(args);
    return status ? redoIt() : status;
}

// Runs a step on strands the caller has already found, in place of the screen search.
MStatus YmMavoSmoothToolCommand::doItOn(const MArgList& args, const std::vector<YMavoStrand*>& found) {
    const MStatus status = begin(args);
    if (!status) return status;
    if (m_volumeFailed) return MS::kFailure;
    return step(&found);
}

MStatus YmMavoSmoothToolCommand::begin(const MArgList& args) {
    // Kept because step() reads its arguments from here, also when it is reached through redoIt().
    m_args = args;
    // The mode and voxel scale are read only from a list of the right length, and only when they are numbers.
    if (args.length() != kNumArgs) {
        yMavoMsg << yMavoError << "ymMavoSmoothCommand::redoIt() wrong number of args. got " << args.length()
                 << ", wanted " << kNumArgs << std::endl;
        return MS::kFailure;
    }
    // Argument 10 is exempt from the number check because it carries the ramp text.
    if (!numbersBut(args, {10}, "YmMavoSmoothToolCommand")) return MS::kFailure;
    const int mode = args.asInt(6);
    const double voxelScale = args.asDouble(8);
    // The first step binds the first selected fur node; later steps keep it even if the selection
    // changes.
    if (state() == 0) {
        std::vector<YmMavoFurNode*> nodes;
        YmMavoNodeHelpers::findFurNodesBySelection(nodes);
        if (nodes.empty()) {
            yMavoMsg << yMavoError << "No Fur node selected" << std::endl;
            return MS::kFailure;
        }
        furNodeObj(nodes.front()->thisMObject());
        if (mode == 1) prepareSmoothingVolume(float(voxelScale));
    } else if (mode == 1 && !m_volumePrepared) {
        prepareSmoothingVolume(float(voxelScale));
    }
    state(1);
    return MS::kSuccess;
}

MStatus YmMavoSmoothToolCommand::redoIt() {
    if (m_volumeFailed) return MS::kFailure;
    // After finalize() the grid is gone and the view may have changed, so a redo writes the stored
    // shapes back instead of smoothing again.
    if (state() == 2) {
        settleFur();
        return applyStrandVertexPositions(true);
    }
    return step(nullptr);
}

MStatus YmMavoSmoothToolCommand::step(const std::vector<YMavoStrand*>* found) {
    // Once a search has failed, the remaining steps of the stroke do nothing; the context reads
    // the flag on release and undoes the stroke.
    if (m_searchFailed) return MS::kFailure;
    if (m_args.length() != kNumArgs) {
        yMavoMsg << yMavoError << "ymMavoSmoothCommand::redoIt() wrong number of args. got " << m_args.length()
                 << ", wanted " << kNumArgs << std::endl;
        return MS::kFailure;
    }
    // Looked up on every step, since the node can be deleted between two of them.
    YMavoFur* f = fur();
    YmMavoFurNode* node = furNode();
    if (!f || !node) {
        yMavoMsg << yMavoError << "YmMavoSmoothToolCommand::redoIt() - the fur node of this stroke no longer exists"
                 << std::endl;
        return MS::kFailure;
    }
    const int x = m_args.asInt(0);
    const int y = m_args.asInt(1);
    const int radius = m_args.asInt(4);
    const int fallOff = m_args.asInt(5);
    const int mode = m_args.asInt(6);
    const float power = float(m_args.asDouble(7));
    const bool flood = radius < 0;
    const bool individual = !flood && m_args.asBool(9);
    // Individual-strand smoothing does not use the mode, so an unknown one is refused just for the
    // other path.
    if (!individual && mode != 0 && mode != 1) {
        yMavoMsg << yMavoError << "YmMavoSmoothToolCommand::redoIt() - smoothing mode " << mode
                 << " is not known (0 or 1)" << std::endl;
        return MS::kFailure;
    }
    YsplineAttr ramp;
    if (individual) evaluateRampAttr(m_args.asString(10), ramp);
    const std::size_t n = f->numVerticesPerStrand();
    const int outer = radius + fallOff;

    std::vector<YMavoStrand*> candidates;
    if (flood) {
        candidates.assign(f->strands().begin(), f->strands().end());
    } else if (found) {
        candidates = *found;
    } else if (YGLMavoFur* drawer = node->furGpi()) {
        // The rectangle's sides are twice the outer radius: 5 and 50 give 110 by 110 pixels. It
        // merely preselects; weightOf() measures the actual distances.
        if (!ymMavoStrandsInScreenRectangle(*drawer, float(x), float(y), 2.0f * outer, 2.0f * outer,
                                            candidates, YMavoSelectMode(2), "Smooth Tool")) {
            m_searchFailed = true;
            return MS::kFailure;
        }
    }

    // The view's conversions once per step: the weight loop projects up to every vertex of every candidate.
    M3dView view = M3dView::active3dView();
    YmMavoViewProjection projection;
    if (!flood) projection.set(view);
    const Yhmat3<double>& world = f->surfaceMatrix();
    // Each candidate's weight on the workers; then this thread finds or makes each record in candidate order;
    // then each strand chosen is smoothed on the workers, each its own. A list naming a strand twice is
    // weighed and smoothed candidate by candidate here, each seeing what the ones before it did.
    std::vector<std::uint8_t> listed(f->numStrands(), 0);
    bool repeated = false;
    for (const YMavoStrand* strand : candidates) {
        if (!strand) continue;
        if (strand->index() >= listed.size() || listed[std::size_t(strand->index())]) {
            repeated = true;
            break;
        }
        listed[std::size_t(strand->index())] = 1;
    }
    // A strand weighs as much as its best placed vertex, and the search stops once 1 is reached.
    // Vertices that do not project into the view, and negative weights, are ignored.
    const auto weightOf = [&](const YMavoStrand& strand) {
        if (flood) return 1.0f;
        float g = 0.0f;
        const Yvec3<float>* p = strand.vertices();
        for (std::size_t i = 0; i < n && g < 1.0f; ++i) {
            const Yvec3<double> w = Yvec3<double>(p[i].x, p[i].y, p[i].z) * world;
            short sx = 0, sy = 0;
            if (!projection.worldToView(MPoint(w.x, w.y, w.z), sx, sy)) continue;
            // Squared distances need the wide type: a difference of 50000 pixels squares to 2.5
            // billion, more than a 32-bit int holds.
            const long long dx = sx - x, dy = sy - y;
            const float weight = YMavoStrandSmoothing::vertexWeight(dx * dx + dy * dy, radius, fallOff, power);
            if (weight >= 0.0f) g = std::max(g, weight);
        }
        return g;
    };
    struct Smoothing {
        YMavoStrand* strand;
        // Points into m_strandData while more records are being added, so that container must not
        // move its elements on insertion.
        YmMavoSmoothStrandData* data;
        float g;
        bool fresh;  // its shape before the stroke is taken where it is smoothed, first
    };
    // Computes a strand's new shape into its record. The scratch vector belongs to the caller, so
    // parallel calls need one each.
    const auto smooth = [&](const Smoothing& c, std::vector<Yvec3<float>>& next) {
        YMavoStrand* strand = c.strand;
        YmMavoSmoothStrandData& data = *c.data;
        if (c.fresh) snapshotStrand(*strand, data);
        const std::size_t m = std::min(n, data.startPositions.size());
        next.assign(data.startPositions.begin(), data.startPositions.begin() + m);
        if (individual) {
            // Measured before relaxing, so that fixLength() can give the strand its length back
            // afterwards.
            const float length = strand->length();
            smoothStrand(*strand);
            const Yvec3<float>* relaxed = strand->vertices();
            for (std::size_t i = 0; i < m; ++i) {
                // The ramp is read from 0 at the root to 1 at the tip, so vertex 1 of 5 reads it
                // at 0.25. A value of 1 takes the relaxed position, 0 the start position.
                const float t = ramp.getValue(m > 1 ? float(i) / float(m - 1) : 0.0f);
                next[i] = relaxed[i] * t + data.startPositions[i] * (1.0f - t);
            }
            // Respacing works on the strand itself, so the blend is written there first and the
            // corrected result is read back for the record.
            std::copy(next.begin(), next.end(), strand->vertices());
            fixLength(*strand, length);
            std::copy_n(strand->vertices(), m, next.begin());
        } else {
            const float factor = power * c.g;
            // Root and tip keep their places. Writing the bound as i + 1 < m also avoids wrapping
            // when m is 0.
            for (std::size_t i = 1; i + 1 < m; ++i) {
                const Yvec3<float> target = smoothStrandVertex(*strand, data, i, mode);
                // Blends from the start position, so a stronger pass replaces a weaker one instead
                // of adding to it. With start 0 and target 10, factors 0.3 and then 0.6 give 3 and
                // then 6, not 9.
                next[i] = data.startPositions[i] + (target - data.startPositions[i]) * factor;
            }
        }
        data.smoothedPositions = next;
    };
    // Signed, because older OpenMP versions require a signed index in a parallel loop.
    const long count = long(candidates.size());
    std::vector<float> weights(repeated ? 0 : candidates.size(), 0.0f);
    if (!repeated) {
#pragma omp parallel for schedule(dynamic, 64)
        for (long k = 0; k < count; ++k)
            if (const YMavoStrand* strand = candidates[std::size_t(k)]) weights[std::size_t(k)] = weightOf(*strand);
    }
    std::vector<Smoothing> chosen;
    chosen.reserve(candidates.size());
    std::vector<Yvec3<float>> next(n);
    // Stays on one thread because it inserts into m_strandData.
    for (std::size_t k = 0; k < candidates.size(); ++k) {
        YMavoStrand* strand = candidates[k];
        if (!strand) continue;
        const float g = repeated ? weightOf(*strand) : weights[k];
        if (g <= 0.0f) continue;
        auto found = m_strandData.find(strand->index());
        const bool fresh = found == m_strandData.end();
        if (fresh) {
            found = m_strandData.emplace(strand->index(), YmMavoSmoothStrandData()).first;
            found->second.strength = g;
        } else if (g > found->second.strength) {
            found->second.strength = g;
        } else {
            continue;
        }
        const Smoothing c{strand, &found->second, g, fresh};
        if (repeated)
            smooth(c, next);
        else
            chosen.push_back(c);
    }
    const long smoothed = long(chosen.size());
#pragma omp parallel
    {
        // One scratch vector per thread, reused for all the strands that thread handles.
        std::vector<Yvec3<float>> mine(n);
#pragma omp for schedule(dynamic, 64)
        for (long k = 0; k < smoothed; ++k) smooth(chosen[std::size_t(k)], mine);
    }
    // Writes every record of the stroke, including strands that this step left alone.
    return applyStrandVertexPositions(true);
}

// Writes either the smoothed or the start shapes to the fur, serving steps, undo and redo alike.
// The start and stop calls must enclose the writes, and the stop call is told which strands moved.
MStatus YmMavoSmoothToolCommand::applyStrandVertexPositions(bool smoothed) {
    YMavoFur* f = fur();
    if (!f) return MS::kFailure;
    f->startUpdatingStrands();
    std::vector<YMavoStrand*> listed;
    listed.reserve(m_strandData.size());
    const std::size_t n = f->numVerticesPerStrand();
    for (const auto& [index, data] : m_strandData) {
        // The groom may have changed since the record was made, so missing strands are skipped and
        // the copy is limited to the shorter of the two vertex counts.
        if (index >= f->numStrands()) continue;
        YMavoStrand* strand = f->strand(index);
        if (!strand) continue;
        const std::vector<Yvec3<float>>& pose = smoothed ? data.smoothedPositions : data.startPositions;
        std::copy_n(pose.begin(), std::min(n, pose.size()), strand->vertices());
        listed.push_back(strand);
    }
    f->stopUpdatingStrands(listed, YMavoFur::PositionsChanged);
    M3dView::active3dView().refresh(true, true);
    return MS::kSuccess;
}

MStatus YmMavoSmoothToolCommand::undoIt() {
    settleFur();
    // Without the fur there is nothing to restore, and the undo still reports success.
    if (fur()) applyStrandVertexPositions(false);
    return MS::kSuccess;
}

// Releases the grid, which only running steps need, and keeps the strand records, which undo and
// redo write back.
MStatus YmMavoSmoothToolCommand::finalize() {
    state(2);
    m_volume.clear();
    m_segmentLengths.clear();
    m_segmentVoxels.clear();
    return MPxToolCommand::finalize();
}
