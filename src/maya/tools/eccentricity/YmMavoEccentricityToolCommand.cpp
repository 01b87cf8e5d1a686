#include "YmMavoEccentricityToolCommand.h"

#include <maya/M3dView.h>
#include <maya/MGlobal.h>

#include <ygmath/Ymath.h>

#include "YMavoFur.h"
#include "YMavoMath.h"
#include "YMavoMsg.h"
#include "YMavoStrand.h"
#include "YMavoStrandChecks.h"
#include "YMavoSubdPartition.h"
#include "YRampText.h"
#include "YmMavoContextHelpers.h"
#include "YmMavoEccentricityGlobal.h"
#include "YmMavoFurNode.h"
#include "YmMavoKeptStorage.h"
#include "YmMavoNodeHelpers.h"
#include "YmMavoToolIdentities.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

const char* const kThisFile = "src/maya/tools/eccentricity/YmMavoEccentricityToolCommand";

Yvec3<float> toLocal(const Yvec3<float>& world, const Yhmat3<double>& inverse) {
    const Yhvec3<double> h = Yhvec3<double>(world.x, world.y, world.z, 1.0) * inverse;
    return Yvec3<float>(float(h.x / h.w), float(h.y / h.w), float(h.z / h.w));
}

Yvec3<float> rootInWorld(const YMavoStrand& s, const Yhmat3<double>& toWorld) {
    return Yvec3<float>(Yvec3<double>(s.vertices()[0]) * toWorld);
}

}  // namespace

YmMavoEccentricityToolCommand::YmMavoEccentricityToolCommand() {
    setCommandString(YmMavoToolIdentities::kTools[YmMavoToolIdentities::Eccentricity].toolCommand);
    // A step at 10k strands fills some megabytes of records and poses: on storage a finished command kept,
    // its pages are already in.
    m_chosen = YmMavoKeptStorage::take<std::uint8_t>();
    m_processedSlots = YmMavoKeptStorage::take<std::uint32_t>();
    m_processed = YmMavoKeptStorage::take<YmMavoEccentricityProcessedStrand>();
    m_startPositions = YmMavoKeptStorage::take<Yvec3<float>, YDefaultInitAllocator<Yvec3<float>>>();
    takeKeptPoses();
}

YmMavoEccentricityToolCommand::~YmMavoEccentricityToolCommand() {
    YmMavoKeptStorage::give(m_chosen);
    YmMavoKeptStorage::give(m_processedSlots);
    YmMavoKeptStorage::give(m_processed);
    YmMavoKeptStorage::give(m_startPositions);
    keepPoses();
}

void* YmMavoEccentricityToolCommand::creator() { return new YmMavoEccentricityToolCommand; }

void YmMavoEccentricityToolCommand::evaluateRampAttr(const MString& text, YsplineAttr& spline) {
    YRampText::parse(text.asChar(), text.length(), spline);
}

MStatus YmMavoEccentricityToolCommand::doIt(const MArgList& args) {
    m_args = args;
    if (state() == 0) {
        std::vector<YmMavoFurNode*> nodes;
        if (!YmMavoNodeHelpers::findFurNodesBySelection(nodes) || nodes.empty()) {
            yMavoMsg << yMavoError << "YmMavoEccentricityToolCommand::doIt() - no Fur node selected" << std::endl;
            return MS::kFailure;
        }
        furNodeObj(nodes.front()->thisMObject());
    }
    return redoIt();
}

MStatus YmMavoEccentricityToolCommand::redoIt() {
    if (state() == 2) {
        settleFur();
        applyRedoStrandPose();
        M3dView::active3dView().refresh(true, true);
        return MS::kSuccess;
    }
    if (m_args.length() != kNumArgs) {
        yMavoMsg << yMavoError << "YmMavoEccentricityToolCommand::redoIt() - wrong number of args. Got "
                 << m_args.length() << ", but wanted " << kNumArgs << std::endl;
        return MS::kFailure;
    }
    if (!numbersBut(m_args, {6, 12}, "YmMavoEccentricityToolCommand")) return MS::kFailure;
    // The last argument is the context's draw in [0, 1]; it seeds the wave draws as a whole number.
    const double draw = m_args.asDouble(kNumArgs - 1);
    if (!(draw >= 0.0 && draw <= 1.0)) {
        yMavoMsg << yMavoError << "YmMavoEccentricityToolCommand - the random value " << draw
                 << " is not between 0 and 1" << std::endl;
        return MS::kFailure;
    }
    YMavoFur* f = fur();
    if (!f) {
        yMavoMsg << yMavoError << "ERROR: Eccentricity - no Fur node node" << std::endl;
        return MS::kFailure;
    }
    unsigned int i = 0;
    const int x = m_args.asInt(i++), y = m_args.asInt(i++);
    m_radius = m_args.asDouble(i++);
    m_fallOff = m_args.asDouble(i++);
    m_offsetMin = m_args.asDouble(i++);
    m_offsetMax = m_args.asDouble(i++);
    m_opacityRampString = m_args.asString(i++);
    m_frequencyMin = m_args.asDouble(i++);
    m_frequencyMax = m_args.asDouble(i++);
    m_amplitudeMin = m_args.asDouble(i++);
    m_amplitudeMax = m_args.asDouble(i++);
    m_effects = m_args.asDouble(i++);
    m_fallOffRampString = m_args.asString(i++);
    m_randomValue = m_args.asDouble(i++);
    m_waveRandomizer.reseed(std::uint32_t(std::trunc(m_randomValue * 100.0)));
    m_flood = m_radius < 0.0;
    if (m_chosenCount == 0) {
        if (m_chosen.size() < f->numStrands()) m_chosen.resize(f->numStrands(), 0);
        for (const YMavoStrand* s : f->strands()) {
            if (!s || !s->isEnabled()) continue;
            const float r = m_waveRandomizer.value(YRandomizer::Uniform);
            if (!(0.01 * m_effects >= double(r))) continue;
            const std::uint64_t index = s->index();
            if (index >= m_chosen.size()) m_chosen.resize(std::size_t(index) + 1, 0);
            if (!m_chosen[std::size_t(index)]) {
                m_chosen[std::size_t(index)] = 1;
                ++m_chosenCount;
            }
        }
    }
    MPoint hit;
    if (!m_flood) {
        MVector normal;
        MObject node = furNodeObj();
        if (!rayCastWithFurNode(short(x), short(y), hit, normal, node, 0)) {
            state(1);
            return MS::kSuccess;
        }
    }
    updateFlags();
    paintFurEccentricity(m_flood, hit);
    state(1);
    return MS::kSuccess;
}

MStatus YmMavoEccentricityToolCommand::undoIt() {
    settleFur();
    applyUndoStrandPose();
    M3dView::active3dView().refresh(true, true);
    return MS::kSuccess;
}

MStatus YmMavoEccentricityToolCommand::finalize() {
    state(2);
    return MPxToolCommand::finalize();
}

void YmMavoEccentricityToolCommand::updateFlags() {
    MString context;
    MStatus status = MGlobal::executeCommand("currentCtx", context, false, false);
    if (!status) status.pAPIerror(kThisFile, __LINE__);
    auto query = [&](const char* flag) {
        int result = -1;
        if (!MGlobal::executeCommand(MString("ymMavoEccentricityContext -q ") + flag + " " + context, result, false,
                                     false))
            return false;
        return result == 1;
    };
    m_randomizeFrequency = query("-randomizeFrequency");
    m_randomizeAmplitude = query("-randomizeAmplitude");
    m_randomizeOffset = query("-ro");
    m_wavyMode = query("-wavyMode");
    m_mirror = query("-mirror");
    m_handlePenetration = query("-handlePenetration");
}

void YmMavoEccentricityToolCommand::paintFurEccentricity(bool flood, const MPoint& hit) {
    std::vector<YmMavoFurNode*> nodes;
    if (!YmMavoNodeHelpers::findFurNodesBySelection(nodes) || nodes.empty()) {
        yMavoMsg << yMavoError << "ERROR: YmMavoEccentricityToolCommand - No Fur node selected" << std::endl;
        return;
    }
    furNodeObj(nodes.front()->thisMObject());
    YMavoFur* f = fur();
    if (!f) return;
    std::vector<YMavoStrand*> strands;
    std::vector<float> weights;
    // What the waves' serial pass asks of each strand, had while the weights are taken (the brush's step).
    std::vector<StrandFacts> facts;
    if (flood) {
        for (YMavoStrand* s : f->strands())
            if (s && s->isEnabled()) {
                strands.push_back(s);
                weights.push_back(1.0f);
            }
    } else {
        MPoint h = hit;
        h.cartesianize();
        m_hitPoint[0] = float(h.x);
        m_hitPoint[1] = float(h.y);
        m_hitPoint[2] = float(h.z);
        Yhmat3<double> inverse;
        inverse.assign_inverse(f->surfaceMatrix());
        const Yvec3<float> world(m_hitPoint[0], m_hitPoint[1], m_hitPoint[2]);
        const Yvec3<float> local = toLocal(world, inverse);
        const float reach = float(m_radius + m_fallOff);
        // Searched and weighed in the world: on a groom under a scale the radius is the one the artist sees.
        f->nearestStrandsWorld(world, reach, -1, strands, YMavoSelectMode(1), false);
        const Yvec3<float> normal = furSurfaceNormalNear(*f, local);
        weights.resize(strands.size());
        // Each strand's facts are had here, while the strand is fetched on a worker: its index and its root's
        // distance from the hit (the root stays where it is until the waves).
        facts.resize(strands.size());
        const long count = long(strands.size());
        const Yhmat3<double>& toWorld = f->surfaceMatrix();
#pragma omp parallel for schedule(static)
        for (long k = 0; k < count; ++k) {
            const YMavoStrand* s = strands[std::size_t(k)];
            const Yvec3<float> root = rootInWorld(*s, toWorld);
            weights[std::size_t(k)] =
                YMavoFur::strandToStrandWeight(reach, world, root, normal, s->rootSubdMatrix().yAxis);
            facts[std::size_t(k)] = StrandFacts{s->index(), s->numVertices(), (root - world).length()};
        }
    }
    storeUndoStrandPose(strands);
    waveStrands(strands, weights, flood ? nullptr : &facts);
    storeRedoStrandPose(strands);
}

void YmMavoEccentricityToolCommand::addWaveyEffects(const std::vector<YMavoStrand*>& strands,
                                                    const std::vector<float>& weights) {
    waveStrands(strands, weights, nullptr);
}

void YmMavoEccentricityToolCommand::waveStrands(const std::vector<YMavoStrand*>& strands,
                                                const std::vector<float>& weights,
                                                const std::vector<StrandFacts>* facts) {
    if (m_effects <= 0.0) return;
    YMavoFur* f = fur();
    if (!f) return;
    evaluateRampAttr(m_opacityRampString, m_opacityRamp);
    evaluateRampAttr(m_fallOffRampString, m_fallOffRamp);
    // The fall-off is measured in the world, where the search found the strands.
    const Yvec3<float> hit(m_hitPoint[0], m_hitPoint[1], m_hitPoint[2]);
    const Yhmat3<double>& toWorld = f->surfaceMatrix();
    // The random draws, the fall-off weights and the records, in strand order on this thread; then every
    // strand's wave on the workers (each strand its own). A list naming a strand twice is waved in order.
    struct Wave {
        YMavoStrand* strand = nullptr;
        std::size_t record = 0;
        // The strand's record is new: its shape at the first touch is taken on the worker, before the mending.
        bool snapshot = false;
        bool wave = false, restart = false;
        double frequency = 0.0, amplitude = 0.0, offset = 0.0;
    };
    std::vector<Wave> waves;
    waves.reserve(strands.size());
    // A strand named twice in the list is found by its record's mark of this call.
    ++m_calls;
    const std::size_t numStrands = f->numStrands();
    bool repeated = false;
    // Room for a record per listed strand, so that the records do not move over and over while a first step
    // makes thousands of them.
    if (m_processed.size() + strands.size() > m_processed.capacity())
        m_processed.reserve(std::max(m_processed.size() + strands.size(), 2 * m_processed.capacity()));
    std::uint64_t startEnd = m_startPositions.size();
    for (std::size_t i = 0; i < strands.size(); ++i) {
        YMavoStrand* s = strands[i];
        if (!s || !(weights[i] > 0.0f)) continue;
        const std::uint64_t strandIndex = facts ? (*facts)[i].index : s->index();
        if (!isChosen(strandIndex)) continue;
        const std::size_t index = std::size_t(strandIndex);
        if (index >= m_processedSlots.size()) m_processedSlots.resize(std::max(index + 1, f->numStrands()), 0u);
        const bool fresh = m_processedSlots[index] == 0;
        if (fresh) {
            // The record's start positions get their place now; they are copied in before the mending.
            YmMavoEccentricityProcessedStrand made;
            made.start = startEnd;
            made.count = facts ? (*facts)[i].numVertices : s->numVertices();
            startEnd += made.count;
            m_processed.push_back(made);
            m_processedSlots[index] = std::uint32_t(m_processed.size());
        }
        const std::size_t recordAt = m_processedSlots[index] - 1;
        YmMavoEccentricityProcessedStrand& record = m_processed[recordAt];
        auto draw = [&]() { return double(m_waveRandomizer.value(YRandomizer::Uniform)); };
        double F = m_frequencyMin, a = m_amplitudeMin, o = m_offsetMin;
        if (m_randomizeFrequency) {
            const double u = draw();
            F = m_frequencyMin * (1.0 - u) + m_frequencyMax * u;
        }
        if (m_randomizeAmplitude) {
            const double u = draw();
            a = m_amplitudeMin * (1.0 - u) + m_amplitudeMax * u;
        }
        if (m_randomizeOffset) {
            const double u = draw();
            o = m_offsetMin * (1.0 - u) + m_offsetMax * u;
        }
        if (F == 0.0 || a == 0.0) {
            // Not waved now, but a later step restarts from this shape.
            if (fresh) {
                m_startPositions.resize(std::size_t(startEnd));
                std::copy_n(s->vertices(), record.count, m_startPositions.begin() + std::ptrdiff_t(record.start));
            }
            continue;
        }
        // From here the strand's duplicate vertices are mended even where the weight then leaves it be.
        Wave w;
        w.strand = s;
        w.record = recordAt;
        w.snapshot = fresh;
        if (index < numStrands) {
            repeated = repeated || record.listedInCall == m_calls;
            record.listedInCall = m_calls;
        } else {
            repeated = true;
        }
        double freq = std::fabs(F) >= 0.001 ? 1.0 / F : F;
        bool skip = false;
        if (!m_flood) {
            // The root stays where it is through the mending, so the weight can be had before it.
            const float d = facts ? (*facts)[i].distance : (rootInWorld(*s, toWorld) - hit).length();
            const double g = (m_radius + m_fallOff - double(d)) / m_fallOff;
            if (g >= 1.0) {
                if (record.appliedWeight >= 1.0)
                    skip = true;
                else
                    record.appliedWeight = 1.0;
            } else {
                const double X = double(m_fallOffRamp.getValue(float(1.0 - g)));
                if (record.appliedWeight >= X) {
                    skip = true;
                } else if (X > 1.0) {
                    record.appliedWeight = X;
                } else {
                    w.restart = true;
                    freq *= X;
                    a *= X;
                    record.appliedWeight = X;
                }
            }
        }
        if (!skip) {
            if (m_mirror) {
                freq *= m_mirrorRandomizer.value(YRandomizer::Uniform) > 0.5f ? 1.0 : -1.0;
                a *= m_mirrorRandomizer.value(YRandomizer::Uniform) > 0.5f ? 1.0 : -1.0;
            }
            w.wave = true;
            w.frequency = freq;
            w.amplitude = a;
            w.offset = o;
        }
        waves.push_back(w);
    }
    m_startPositions.resize(std::size_t(startEnd));
    Yvec3<float>* const starts = m_startPositions.data();
    const YMavoSubdPartition* partition = m_handlePenetration ? &f->subdPartition() : nullptr;
    f->startUpdatingStrands();
    const long count = long(waves.size());
#pragma omp parallel for schedule(dynamic, 32) if (!repeated)
    for (long k = 0; k < count; ++k) {
        const Wave& w = waves[std::size_t(k)];
        YMavoStrand* s = w.strand;
        const YmMavoEccentricityProcessedStrand& record = m_processed[w.record];
        const Yvec3<float>* const start = starts + record.start;
        if (w.snapshot) std::copy_n(s->vertices(), record.count, starts + record.start);
        YMavoHelpers::fixDuplicateCVs(*s, 3);
        if (!w.wave) continue;
        if (w.restart) {
            Yvec3<float>* p = s->vertices();
            for (std::size_t j = 1; j < s->numVertices() && j < record.count; ++j) p[j] = start[j];
        }
        YmMavoEccentricityGlobal::wavyStrand(s, w.frequency, w.amplitude, w.offset, m_wavyMode, m_opacityRamp, true);
        if (partition) copeWithCollisitions(*s, *partition);
    }
    f->stopUpdatingStrands(strands, YMavoFur::PositionsChanged);
}

void YmMavoEccentricityToolCommand::copeWithCollisitions(YMavoStrand& strand, const YMavoSubdPartition& partition) {
    Yvec3<float>* v = strand.vertices();
    Yvec3<float> normal = strand.rootSubdMatrix().yAxis;
    normal = normal / (normal.length() + Ymath<float>::Min);
    for (std::size_t i = 1; i < strand.numVertices(); ++i) {
        const Yvec3<float> start = i == 1 ? v[0] + normal : v[i - 1];
        YSubdF1Index face;
        Yvec2<float> uv, range(0.0f, 1.0f);
        if (!partition.intersectRay(face, uv, range, start, v[i] - start)) continue;
        Yvec3<float> p;
        if (!partition.nearestPoint(p, face, uv, v[i])) continue;
        const Yvec3<float> away = p - v[i];
        v[i] = p + away / (away.length() + Ymath<float>::Min) * 0.1f;
    }
}
