#include "YmMavoBendingToolCommand.h"

#include <maya/M3dView.h>
#include <maya/MDagPath.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MGlobal.h>
#include <maya/MSelectionList.h>
#include <omp.h>

#include <ygmath/Ymath.h>

#include "YMavoFur.h"
#include "YMavoMath.h"
#include "YMavoMsg.h"
#include "YMavoStrand.h"
#include "YMavoSubdPartition.h"
#include "YNoiseField.h"
#include "YRampText.h"
#include "YmMavoContextHelpers.h"
#include "YmMavoFurNode.h"
#include "YmMavoKeptStorage.h"
#include "YmMavoNodeHelpers.h"
#include "YmMavoStrandBender.h"
#include "YmMavoToolNoise.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

namespace {

const char* const kThisFile = "src/maya/tools/bend/YmMavoBendingToolCommand";

void normalise(MVector& v) {
    const double l2 = v.x * v.x + v.y * v.y + v.z * v.z;
    if (l2 > 1e-20) v /= std::sqrt(l2);
}

MVector cartesian(const MPoint& p) {
    MPoint q = p;
    q.cartesianize();
    return MVector(q.x, q.y, q.z);
}

// One strand's step between its bend and what the command does after it: a flood plans each strand's
// bend (its draws, in strand order) as it comes and bends the strands in groups of up to four.
struct Job {
    Yvec3<float>* p = nullptr;
    std::size_t n = 0;
    double wt = 1.0;
    bool fresh = false;
    YmMavoBendStrandData* data = nullptr;
    // The strand before this step, kept only where the blend may start from it (a record already there).
    std::vector<Yvec3<float>> before;
    std::optional<YmMavoDeformStrandBender> deformBender;
    std::optional<YmMavoAccumulateStrandBender> accumulateBender;
    YmMavoStrandBender* bender = nullptr;
    // A drag's plan, drawn here in strand order and bent on a worker.
    YmMavoStrandBender::Plan plan;
    bool planned = false;
};

// The records' shape blocks a destroyed command gave back, kept warm for the next command (a stroke's step
// at 10k strands takes some 60 of them; fresh ones would be page faults on the calling thread, and freeing
// them to the heap lets it hand their pages back to the system), up to kKeptShapeBlocks of them.
constexpr std::size_t kShapeBlock = 32 * 1024;
constexpr std::size_t kKeptShapeBlocks = 512;
std::mutex keptShapeBlocksMutex;
std::vector<std::unique_ptr<unsigned char[]>> keptShapeBlocks;

std::unique_ptr<unsigned char[]> keptShapeBlock() {
    const std::lock_guard<std::mutex> lock(keptShapeBlocksMutex);
    if (keptShapeBlocks.empty()) return nullptr;
    std::unique_ptr<unsigned char[]> block = std::move(keptShapeBlocks.back());
    keptShapeBlocks.pop_back();
    return block;
}

}  // namespace

const char* const YmMavoBendingToolCommand::typeName = "ymMavoBendingToolCommand";

YmMavoBendingToolCommand::YmMavoBendingToolCommand() {
    setCommandString(typeName);
    noiseField = YmMavoToolNoise::lattice();
    drawNoiseOffsets(noiseField ? int(noiseField->side()) : 256);
    m_records = YmMavoKeptStorage::take<YmMavoBendStrandData>();
    m_recordSlots = YmMavoKeptStorage::take<std::uint32_t>();
    m_effectSet = YmMavoKeptStorage::take<std::uint64_t>();
    m_affected = YmMavoKeptStorage::take<char>();
    m_undoPoses = YmMavoKeptStorage::takePoses(0);
    m_redoPoses = YmMavoKeptStorage::takePoses(1);
}

YmMavoBendingToolCommand::~YmMavoBendingToolCommand() { keepStorage(); }

void* YmMavoBendingToolCommand::creator() { return new YmMavoBendingToolCommand; }

MStatus YmMavoBendingToolCommand::doIt(const MArgList& args) {
    m_args = args;
    if (state() == 0) {
        std::vector<YmMavoFurNode*> nodes;
        if (!YmMavoNodeHelpers::findFurNodesBySelection(nodes) || nodes.empty()) {
            yMavoMsg << yMavoError << "YmMavoBendingToolCommand cannot find Fur node" << std::endl;
            return MS::kFailure;
        }
        furNodeObj(nodes.front()->thisMObject());
    }
    return redoIt();
}

MStatus YmMavoBendingToolCommand::redoIt() {
    if (state() == 2) {
        settleFur();
        applyStrandPose(m_redoPoses);
        M3dView::active3dView().refresh(true, true);
        return MS::kSuccess;
    }
    if (m_args.length() != kNumArgs) {
        yMavoMsg << yMavoError << "YmMavoBendingToolCommand::redoIt() wrong number of args. " << "Got "
                 << m_args.length() << ", but wanted " << kNumArgs << std::endl;
        return MS::kFailure;
    }
    if (!numbersBut(m_args, {20}, "YmMavoBendingToolCommand") || !pixelsAt(m_args, {6, 7}, "YmMavoBendingToolCommand"))
        return MS::kFailure;
    YMavoFur* f = fur();
    if (!f) return MS::kFailure;
    unsigned int i = 0;
    m_radius = m_args.asDouble(i++);
    m_fallOff = m_args.asDouble(i++);
    bendStart = m_args.asDouble(i++);
    bendEnd = m_args.asDouble(i++);
    bendAngleMin = m_args.asDouble(i++);
    bendAngleMax = m_args.asDouble(i++);
    const int x = int(m_args.asDouble(i++)), y = int(m_args.asDouble(i++));
    const int px = m_args.asInt(i++), py = m_args.asInt(i++);
    deform = m_args.asBool(i++);
    tangentAngle = m_args.asDouble(i++);
    tangentBendStart = m_args.asDouble(i++);
    tangentBendEnd = m_args.asDouble(i++);
    tangentBendAngleMin = m_args.asDouble(i++);
    tangentBendAngleMax = m_args.asDouble(i++);
    alongBrush = m_args.asBool(i++);
    m_curveBend = m_args.asBool(i++);
    absoluteArc = m_args.asBool(i++);
    globalAngle = m_args.asBool(i++);
    m_fallOffRamp = m_args.asString(i++);
    m_effect = m_args.asDouble(i++);
    follicleAngleMin = m_args.asDouble(i++);
    follicleAngleMax = m_args.asDouble(i++);
    polarAngleMin = m_args.asDouble(i++);
    polarAngleMax = m_args.asDouble(i++);
    noiseMode = m_args.asInt(i++);
    noiseScale = float(m_args.asDouble(i++));
    noiseOctaves = m_args.asInt(i++);
    noisePersistence = float(m_args.asDouble(i++));
    allStrands = m_radius < 0.0;
    if (allStrands) alongBrush = false;

    if (m_effectSet.empty()) {
        m_affected.assign(f->numStrands(), 0);
        const auto& strands = f->strands();
        m_effectSet.reserve(strands.size());
        // One drand48 draw per enabled strand, in strand order. The draws step drand48's own sequence here
        // (x = 0x5DEECE66D x + 0xB modulo 2^48, each draw x / 2^48, exactly as the library forms it) instead
        // of a library call each; the library's state is read first and written back after, so the draws
        // that follow go on as if every one had been a call.
        unsigned short state[3] = {0, 0, 0};
        const unsigned short* was = seed48(state);
        std::uint64_t x = std::uint64_t(was[0]) | std::uint64_t(was[1]) << 16 | std::uint64_t(was[2]) << 32;
        constexpr std::uint64_t kMask = (std::uint64_t(1) << 48) - 1;
        for (std::size_t k = 0; k < strands.size(); ++k) {
            // The strands are scattered in memory: each one is fetched some strands ahead.
            if (k + 16 < strands.size() && strands[k + 16]) __builtin_prefetch(strands[k + 16]);
            const YMavoStrand* s = strands[k];
            if (!s || !s->isEnabled()) continue;
            x = (x * 0x5DEECE66Dull + 0xBull) & kMask;
            if (double(x) * 0x1p-48 <= m_effect) {
                m_effectSet.push_back(s->index());
                if (s->index() < m_affected.size()) m_affected[s->index()] = 1;
            }
        }
        state[0] = static_cast<unsigned short>(x);
        state[1] = static_cast<unsigned short>(x >> 16);
        state[2] = static_cast<unsigned short>(x >> 32);
        seed48(state);
    }
    MPoint from(0.0, 0.0, 0.0, 1.0), to(0.0, 0.0, 0.0, 1.0);
    if (allStrands) {
        bendHairs(from, to);
    } else {
        MObject node = furNodeObj();
        MVector normal;
        const bool hitTo = rayCastWithFurNode(short(x), short(y), to, normal, node, 0);
        const bool hitFrom = rayCastWithFurNode(short(px), short(py), from, normal, node, 0);
        if (hitTo && hitFrom) bendHairs(from, to);
    }
    state(1);
    return MS::kSuccess;
}

void YmMavoBendingToolCommand::bendHairs(MPoint& from, MPoint& to) {
    YMavoFur* f = fur();
    if (!f) return;
    MVector d = cartesian(to) - cartesian(from);
    normalise(d);
    if (!allStrands && d.length() == 0.0) return;

    Yhmat3<double> inverse;
    inverse.assign_inverse(f->surfaceMatrix());
    const MVector toPoint = cartesian(to);
    const Yhvec3<double> bh = Yhvec3<double>(toPoint.x, toPoint.y, toPoint.z, 1.0) * inverse;
    const Yvec3<float> b(float(bh.x / bh.w), float(bh.y / bh.w), float(bh.z / bh.w));
    const float search = float(m_radius + m_fallOff);
    // Strands are searched and weighed by their roots' world distance: on a groom under a scale the radius is
    // the one the artist sees.
    const Yvec3<float> bw(float(toPoint.x), float(toPoint.y), float(toPoint.z));
    const Yhmat3<double>& toWorld = f->surfaceMatrix();

    const Yvec3<float> surfaceNormal = allStrands ? Yvec3<float>(0.0f, 1.0f, 0.0f) : furSurfaceNormalNear(*f, b);

    std::vector<YMavoStrand*> candidates;
    if (allStrands) {
        const std::vector<YMavoStrand*>& enabled = f->enabledStrands();
        candidates.assign(enabled.begin(), enabled.end());
    } else {
        f->nearestStrandsWorld(bw, search, 0, candidates, YMavoSelectMode(1), false);
    }
    if (m_recordSlots.size() < f->numStrands()) m_recordSlots.resize(f->numStrands(), 0);
    if (allStrands) m_records.reserve(m_records.size() + candidates.size());
    storeUndoStrandPose(candidates);
    if (m_curveBend && !getSelectedCurvePath()) return;
    evaluateFallOffRampAttr();
    f->startUpdatingStrands();
    // The group waiting to be bent: its jobs (a bit per slot of `jobs` in use) with their benders and plans
    // side by side, in strand order.
    constexpr std::size_t kGroup = 4;
    Job jobs[kGroup];
    Job* group[kGroup];
    YmMavoStrandBender* groupBenders[kGroup];
    YmMavoStrandBender::Plan groupPlans[kGroup];
    std::size_t grouped = 0;
    unsigned inUse = 0;
    const bool groups = allStrands && !m_curveBend;
    // A drag plans every strand's bend here (the draws stay in strand order) and bends them on the workers,
    // each strand its own; a list naming a strand twice bends in order on this thread.
    bool spread = !groups && !m_curveBend;
    if (spread) {
        std::vector<std::uint8_t> listed(f->numStrands(), 0);
        for (const YMavoStrand* s : candidates) {
            if (!s) continue;
            if (s->index() >= listed.size() || listed[std::size_t(s->index())]) {
                spread = false;
                break;
            }
            listed[std::size_t(s->index())] = 1;
        }
    }
    // The records a drag's jobs point at must not move while they wait.
    if (spread) m_records.reserve(m_records.size() + candidates.size());
    std::vector<Job> dragJobs = YmMavoKeptStorage::take<Job>();
    dragJobs.resize(spread ? candidates.size() : 0);
    std::size_t dragged = 0;
    // The weight blend and the segment lengths put back, after the strand's bend: each segment's direction
    // is taken from the blended vertices, before any of them is moved back to its length.
    const auto finish = [&](Job& job) {
        Yvec3<float>* p = job.p;
        const std::size_t n = job.n;
        YmMavoBendStrandData& data = *job.data;
        const double wt = job.wt;
        const float a = float(wt);
        const bool blendFromOriginal = wt <= 1.0 ? (wt > data.weight || job.fresh) : job.fresh;
        const bool blendFromBefore = wt <= 1.0 && !blendFromOriginal;
        const Yvec3<float>* from = blendFromOriginal ? data.originalPositions.data()
                                   : blendFromBefore ? job.before.data()
                                                     : nullptr;
        data.weight = wt;
        Yvec3<float> previous = p[0];
        for (std::size_t k = 1; k < n; ++k) {
            const Yvec3<float> blended = from ? from[k] * (1.0f - a) + p[k] * a : p[k];
            const Yvec3<float> seg = blended - previous;
            previous = blended;
            p[k] = p[k - 1] + seg / (seg.length() + Ymath<float>::Min) * data.segmentLengths[k - 1];
        }
    };
    const auto flush = [&] {
        if (grouped == 0) return;
        if (m_groupedFlood)
            YmMavoStrandBender::bendAsPlanned(groupBenders, groupPlans, grouped);
        else
            for (std::size_t g = 0; g < grouped; ++g) groupBenders[g]->bendAsPlanned(groupPlans[g]);
        for (std::size_t g = 0; g < grouped; ++g) finish(*group[g]);
        grouped = 0;
        inUse = 0;
    };
    const auto waiting = [&](const YmMavoBendStrandData* data) {
        for (std::size_t g = 0; g < grouped; ++g)
            if (group[g]->data == data) return true;
        return false;
    };
    // The candidates come in spatial order, scattered in memory: each strand's record, vertices and root
    // frame are fetched some strands ahead.
    const std::size_t vertexBytes = f->numVerticesPerStrand() * sizeof(Yvec3<float>);
    const auto fetchAhead = [&](std::size_t k) {
        if (k + 16 < candidates.size() && candidates[k + 16]) __builtin_prefetch(candidates[k + 16]);
        if (k + 8 >= candidates.size() || !candidates[k + 8]) return;
        const YMavoStrand* ahead = candidates[k + 8];
        const char* v = reinterpret_cast<const char*>(ahead->vertices());
        for (std::size_t b = 0; b < vertexBytes; b += 64) __builtin_prefetch(v + b);
        __builtin_prefetch(&ahead->rootSubdMatrix());
        // Its record slot, effect flag and strand-list entry, read by index.
        const std::uint64_t index = ahead->index();
        if (index < m_recordSlots.size()) __builtin_prefetch(&m_recordSlots[index]);
        if (index < m_affected.size()) __builtin_prefetch(&m_affected[index]);
        if (index < f->strands().size()) __builtin_prefetch(&f->strands()[index]);
    };
    // A drag's jobs planned so far, handed to the workers in blocks of kBendBlock as they come.
    constexpr std::size_t kBendBlock = 16;
    // Each on a cache line of its own: the workers take blocks while this thread publishes.
    alignas(64) std::atomic<std::size_t> plannedJobs{0};
    alignas(64) std::atomic<bool> planningDone{false};
    const auto planAll = [&] {
        for (std::size_t k = 0; k < candidates.size(); ++k) {
            fetchAhead(k);
            YMavoStrand* s = candidates[k];
            if (!s) continue;
            const std::size_t n = s->numVertices();
            if (n < 3) {
                yMavoMsg << yMavoWarn
                         << " The number of CV per strand is too small, at least 3 for bending tool!"
                         << std::endl;
                continue;
            }
            Yvec3<float>* p = s->vertices();
            const Yvec3<float> root = p[0];
            const Yvec3<float> rootNormal = s->rootSubdMatrix().yAxis;
            const Yvec3<float> rootWorld = allStrands ? root : Yvec3<float>(Yvec3<double>(root) * toWorld);
            if (!allStrands &&
                !(YMavoFur::strandToStrandWeight(search, bw, rootWorld, surfaceNormal, rootNormal) > 0.0f))
                continue;
            MVector dir = d;
            if (allStrands) {
                dir = MVector(noise(kDirectionX, kSigned, &root), noise(kDirectionY, kSigned, &root),
                              noise(kDirectionZ, kSigned, &root));
                normalise(dir);
            }
            const Yhvec3<double> th = Yhvec3<double>(dir.x, dir.y, dir.z, 0.0) * inverse;
            MVector t(th.x, th.y, th.z);
            t = t / (t.length() + Ymath<double>::Min);
            MVector normal(rootNormal.x, rootNormal.y, rootNormal.z);
            normalise(normal);
            if (std::fabs(t * normal) >= 0.99999) continue;
            MVector bendDirection = normal ^ (t ^ normal);
            normalise(bendDirection);

            double wt = 1.0;
            if (!allStrands) {
                const float r = (rootWorld - bw).length();
                const double q = (m_radius + m_fallOff - double(r)) / m_fallOff;
                if (!(q >= 1.0) && !std::isnan(q)) wt = double(m_fallOffSpline.getValue(float(1.0 - q)));
            }
            // A free slot: the group holds at most kGroup - 1 jobs here.
            const std::size_t slot = std::size_t(__builtin_ctz(~inUse));
            Job& job = spread ? dragJobs[dragged] : jobs[slot];
            const std::uint64_t index = s->index();
            if (index >= m_recordSlots.size()) m_recordSlots.resize(index + 1, 0);
            const bool fresh = m_recordSlots[index] == 0;
            // A waiting strand's record must not move.
            if (fresh && m_records.size() == m_records.capacity()) flush();
            if (fresh) {
                m_records.push_back(YmMavoBendStrandData::fromStrand(
                    p, n, wt, shapeStorage(YmMavoBendStrandData::shapeBytes(n))));
                m_records.back().affected = index < m_affected.size() && m_affected[index] != 0;
                m_recordSlots[index] = std::uint32_t(m_records.size());
            }
            YmMavoBendStrandData& data = m_records[m_recordSlots[index] - 1];
            if (!data.affected) continue;
            // A strand listed twice is planned again only once its first bend is done.
            if (!fresh && waiting(&data)) flush();
            const bool reshape = fresh || wt > data.weight;
            job.p = p;
            job.n = n;
            job.wt = wt;
            job.fresh = fresh;
            if (wt <= 1.0 && !fresh) job.before.assign(p, p + n);
            job.data = &data;
            // One bender per strand and step, held in the step's job: a flood makes one for every enabled
            // strand.
            job.deformBender.reset();
            job.accumulateBender.reset();
            if (deform)
                job.bender = &job.deformBender.emplace(f, index, &data, bendDirection, this);
            else
                job.bender = &job.accumulateBender.emplace(f, index, &data, bendDirection, this);
            if (spread) {
                job.planned = job.bender->planBend(reshape, job.plan);
                ++dragged;
                if (dragged % kBendBlock == 0) plannedJobs.store(dragged, std::memory_order_release);
                continue;
            }
            if (!groups) {
                if (m_curveBend)
                    job.bender->curveBend(reshape);
                else
                    job.bender->bend(reshape);
                finish(job);
                continue;
            }
            if (!job.bender->planBend(reshape, groupPlans[grouped])) {
                finish(job);
                continue;
            }
            group[grouped] = &job;
            groupBenders[grouped] = job.bender;
            ++grouped;
            inUse |= 1u << slot;
            if (grouped == kGroup || !m_groupedFlood) flush();
        }
        flush();
    };
    // A drag's strands are planned on this thread (the draws in strand order) while the rest of the team
    // bends the blocks already planned; this thread joins the bending once every strand is planned.
    alignas(64) std::atomic<std::size_t> nextBendBlock{0};
    const auto bendPlanned = [&] {
        for (;;) {
            const std::size_t first = nextBendBlock.fetch_add(kBendBlock, std::memory_order_relaxed);
            std::size_t ready = 0;
            for (unsigned spins = 0;; ++spins) {
                const bool done = planningDone.load(std::memory_order_acquire);
                ready = plannedJobs.load(std::memory_order_acquire);
                if (done || ready >= first + kBendBlock) break;
                if (spins < 64)
                    __builtin_ia32_pause();
                else
                    std::this_thread::yield();
            }
            if (first >= ready) return;
            const std::size_t end = std::min(first + kBendBlock, ready);
            for (std::size_t k = first; k < end; ++k) {
                Job& job = dragJobs[k];
                if (job.planned) job.bender->bendAsPlanned(job.plan);
                finish(job);
            }
        }
    };
    if (!spread) {
        planAll();
    } else {
#pragma omp parallel
        {
            if (omp_get_thread_num() == 0) {
                planAll();
                plannedJobs.store(dragged, std::memory_order_release);
                planningDone.store(true, std::memory_order_release);
            }
            bendPlanned();
        }
    }
    f->stopUpdatingStrands(candidates, YMavoFur::PositionsChanged);
    storeRedoStrandPose(candidates);
    YmMavoKeptStorage::give(dragJobs);
}

unsigned char* YmMavoBendingToolCommand::shapeStorage(std::size_t bytes) {
    if (bytes > m_shapeLeft) {
        const std::size_t size = std::max(kShapeBlock, bytes);
        std::unique_ptr<unsigned char[]> block = size == kShapeBlock ? keptShapeBlock() : nullptr;
        if (!block) block.reset(new unsigned char[size]);
        m_shapeNext = block.get();
        m_shapeBlocks.emplace_back(std::move(block), size);
        m_shapeLeft = size;
    }
    unsigned char* const at = m_shapeNext;
    m_shapeNext += bytes;
    m_shapeLeft -= bytes;
    return at;
}

void YmMavoBendingToolCommand::keepStorage() {
    YmMavoKeptStorage::give(m_records);
    YmMavoKeptStorage::give(m_recordSlots);
    YmMavoKeptStorage::give(m_effectSet);
    YmMavoKeptStorage::give(m_affected);
    YmMavoKeptStorage::givePoses(0, m_undoPoses);
    YmMavoKeptStorage::givePoses(1, m_redoPoses);
    m_shapeNext = nullptr;
    m_shapeLeft = 0;
    if (m_shapeBlocks.empty()) return;
    {
        // Only standard blocks are kept (a larger one, made for one very long strand, is freed).
        const std::lock_guard<std::mutex> lock(keptShapeBlocksMutex);
        for (auto& [block, size] : m_shapeBlocks)
            if (size == kShapeBlock && keptShapeBlocks.size() < kKeptShapeBlocks)
                keptShapeBlocks.push_back(std::move(block));
    }
    m_shapeBlocks.clear();
}

MStatus YmMavoBendingToolCommand::getSelectedCurvePath() {
    MSelectionList selection;
    MGlobal::getActiveSelectionList(selection);
    for (unsigned int k = 0; k < selection.length(); ++k) {
        MDagPath path;
        MStatus status = selection.getDagPath(k, path);
        if (!status) continue;
        path.extendToShape();
        MFnDagNode fn(path, &status);
        if (!status) {
            status.pAPIerror(kThisFile, __LINE__);
            continue;
        }
        if (fn.typeName() != "nurbsCurve") continue;
        bendCurve = path;
        MFnNurbsCurve curve(path, &status);
        MPoint start;
        status = curve.getPointAtParam(0.0, start, MSpace::kWorld);
        if (!status) status.pAPIerror(kThisFile, __LINE__);
        YMavoFur* f = fur();
        YMavoStrand* nearest = nullptr;
        const MVector s0 = cartesian(start);
        if (f && f->nearestStrandWorld(Yvec3<float>(float(s0.x), float(s0.y), float(s0.z)), nearest,
                                       YMavoSelectMode(1)) && nearest) {
            const Yvec3<float> n = nearest->rootSubdMatrix().yAxis;
            curveNormal = MVector(n.x, n.y, n.z);
            return MS::kSuccess;
        }
        return MS::kFailure;
    }
    yMavoMsg << yMavoWarn << "No curve selected for bending tool. " << std::endl;
    return MS::kFailure;
}

void YmMavoBendingToolCommand::evaluateFallOffRampAttr() {
    YRampText::parse(m_fallOffRamp.asChar(), m_fallOffRamp.length(), m_fallOffSpline);
}

void YmMavoBendingToolCommand::storeUndoStrandPose(const std::vector<YMavoStrand*>& strands) {
    if (const YMavoFur* f = fur()) m_undoPoses.store(*f, strands, false);
}

void YmMavoBendingToolCommand::storeRedoStrandPose(const std::vector<YMavoStrand*>& strands) {
    if (const YMavoFur* f = fur()) m_redoPoses.store(*f, strands, true);
}

void YmMavoBendingToolCommand::applyStrandPose(const YmMavoStrandPoses& poses) {
    // This tool's poses put back the colour-and-distance records too.
    if (YMavoFur* f = fur()) YmMavoToolCommand::applyStrandPose(*f, poses, true);
}

MStatus YmMavoBendingToolCommand::undoIt() {
    settleFur();
    applyStrandPose(m_undoPoses);
    M3dView::active3dView().refresh(true, true);
    return MS::kSuccess;
}

MStatus YmMavoBendingToolCommand::finalize() {
    state(2);
    MArgList command;
    command.addArg(commandString());
    return MPxToolCommand::doFinalize(command);
}
