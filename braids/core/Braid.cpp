/*
 * Turns a NURBS root curve and a tree of layout nodes into a braid's final strands with their
 * hulls. The setters and updateRootCurve only prepare state held in one internals object;
 * updateFinalStrands does the work, computing the strands, picking the final ones, then running
 * the tuft and hull generators over them. The curve has to be sampled before that call, which
 * copies its samples into the root strand. Results and refusals stay readable until the next
 * update.
 */
#include "core/Braid.h"

#include <algorithm>
#include <vector>

#include "core/BoundingHull.h"
#include "core/CurveGenerator.h"
#include "core/HullGenerator.h"
#include "core/SampledCurve.h"
#include "core/StandardBraidLayout.h"
#include "core/Strand.h"
#include "core/TuftGenerator.h"

namespace orvo::trelix {

// Itself the root of the layout tree, so the topology functions and the strand computation act on
// this object directly. `strands` and `tree` are matched by index, with the root strand at 0.
struct Braid::Internals : public BraidControlNode {
    SampledCurve rootCurve;
    CurveGenerator curveGenerator;
    HullGenerator hullGenerator;
    TuftGenerator tuftGenerator;
    ScalpProperties scalpProperties;
    std::vector<Strand> strands;
    std::vector<StrandTreeData> tree;
    // Points into `strands` and owns nothing; whatever reallocates that vector leaves these
    // dangling until they are collected again.
    std::vector<Strand*> finalStrands;
    SmoothingWork refusedSmoothing;
    std::uint64_t hullWork = 0;

    /// The root strand takes the root curve's samples; its ring size stays.
    void initializeRootStrand(Strand& strand) override {
        // The sample count is set first, so the strand already has the curve's length when the
        // samples arrive.
        strand.setNumSamples(rootCurve.numSamples);
        strand.copyFrom(rootCurve);
    }
};

Braid::Braid() : m_internals(new Internals()) {
    createLayoutTopology(StandardBraidLayoutNode::GetNodeTypeName());
}

// The layout goes first because its nodes hang off the internals, which are the tree's root.
Braid::~Braid() {
    deleteLayoutTopology();
    delete m_internals;
}

// Resamples the root curve only. Strands from an earlier update keep their old shape until
// updateFinalStrands runs.
void Braid::updateRootCurve(const double (*cvs)[4], unsigned numCVs, const double* knots, unsigned degree,
                            std::size_t numNormals, const double (*normals)[3], const double* normalParams,
                            std::size_t numRadii, const double* radii, const double* radiusParams,
                            const double* upVector, const SampledCurve* refCurve) {
    Internals& I = *m_internals;
    if (refCurve)
        I.curveGenerator.sampleNURBSCurve(I.rootCurve, *refCurve, cvs, numCVs, knots, degree, upVector, numNormals,
                                          normals, normalParams, numRadii, radii, radiusParams);
    else
        I.curveGenerator.sampleNURBSCurve(I.rootCurve, cvs, numCVs, knots, degree, upVector, numNormals, normals,
                                          normalParams, numRadii, radii, radiusParams);
}

const SampledCurve& Braid::getRootCurve() const {
    return m_internals->rootCurve;
}

unsigned long Braid::getRefusedNumSamples() const {
    return m_internals->curveGenerator.refusedNumSamples();
}

const SmoothingWork& Braid::getRefusedSmoothing() const {
    return m_internals->refusedSmoothing;
}

void Braid::setMaxHullWork(std::uint64_t work) {
    m_internals->hullGenerator.setMaxSmoothingWork(work);
}

// The work weighed at the last update, refused or not; 0 when there were no final strands.
std::uint64_t Braid::getHullWork() const {
    return m_internals->hullWork;
}

// Null while no strands have been computed. A hull refusal does not take the root strand away, as
// only the final list is cleared.
const Strand* Braid::getRootStrand() const {
    return m_internals->strands.empty() ? nullptr : &m_internals->strands[0];
}

Strand* Braid::editRootStrand() {
    return m_internals->strands.empty() ? nullptr : &m_internals->strands[0];
}

// The array belongs to the braid and is rewritten by the next updateFinalStrands; with a count of
// 0 the result is null.
Strand* const* Braid::getFinalStrands(std::uint64_t& count) const {
    count = m_internals->finalStrands.size();
    return count == 0 ? nullptr : m_internals->finalStrands.data();
}

void Braid::setCurveProperties(const CurveProperties& properties) {
    m_internals->curveGenerator.setCurveProperties(properties);
}

void Braid::setTuftProperties(const TuftProperties& properties) {
    m_internals->tuftGenerator.setTuftProperties(properties);
}

void Braid::setHullProperties(const HullProperties& properties) {
    m_internals->hullGenerator.setHullProperties(properties);
}

void Braid::setScalpProperties(const ScalpProperties& properties) {
    m_internals->scalpProperties = properties;
}

const ScalpProperties& Braid::getScalpProperties() const {
    return m_internals->scalpProperties;
}

const BraidControlNode* Braid::getRootNode() const {
    return m_internals;
}

BraidControlNode* Braid::editRootNode() {
    return m_internals;
}

// Recomputes everything downstream of the root curve, in a fixed order: strands, final list, ring
// sizes, tufts, hulls.
void Braid::updateFinalStrands(const SampledCurve* refCurve, const Strand* const* parentStrands) {
    Internals& I = *m_internals;
    // Reset before any early return, so a braid without final strands does not report the previous
    // update's refusal or work.
    I.refusedSmoothing = SmoothingWork();
    I.hullWork = 0;
    I.computeAllStrands(I.strands, I.tree);
    I.finalStrands.clear();
    if (!I.strands.empty()) {
        I.finalStrands.reserve(static_cast<std::size_t>(
            std::count_if(I.tree.begin(), I.tree.end(), [](const StrandTreeData& t) { return t.isFinal != 0; })));
        // Addresses are taken only now, after computeAllStrands has finished with the vector. The
        // double bound keeps the index valid in both arrays should their lengths differ.
        for (std::size_t i = 0; i < I.tree.size() && i < I.strands.size(); ++i)
            if (I.tree[i].isFinal) I.finalStrands.push_back(&I.strands[i]);
    }
    // NumRadialDiv is a signed attribute: a negative ring size counts as 0.
    const std::int32_t radial = I.curveGenerator.getCurveProperties().NumRadialDiv;
    // Without the test, a value of -1 would convert to 4294967295 vertices per ring.
    const std::uint32_t ringSize = radial > 0 ? static_cast<std::uint32_t>(radial) : 0;
    for (Strand* s : I.finalStrands) {
        s->setHullTypes(1);
        if (s->numHullVertices != 0)
            std::fill(s->hullData.begin() + s->numSamples, s->hullData.end(), 0.0);
        s->setNumHullVertices(ringSize);
    }
    const std::size_t count = I.finalStrands.size();
    if (count == 0) return;
    const Strand* const* measuring = parentStrands;
    const SampledCurve* measuringCurve = refCurve;
    I.tuftGenerator.update(I.finalStrands.data(), count, I.strands[0], measuring, measuringCurve);
    // Hulls whose smoothing would take more than it may are left out, and with them the strands.
    const bool hulled = I.hullGenerator.computeHulls(I.finalStrands.data(), count, I.finalStrands.data(),
                                                     count, true, nullptr, nullptr);
    // Read before the outcome is looked at, so a refused update still tells how much work it asked
    // for.
    I.hullWork = I.hullGenerator.weighedWork().work;
    if (!hulled) {
        I.refusedSmoothing = I.hullGenerator.refusedSmoothing();
        // Callers then see a count of 0, while `strands` and `tree` keep their contents.
        I.finalStrands.clear();
    }
}

void Braid::GenerateBoundingHullVertices(double out[][3], unsigned long numRing, unsigned long numSegments,
                                         const Strand& strand, const Strand* const* children,
                                         unsigned long numChildren) {
    // The namespace qualification is essential: the bare name would find this member first and
    // call itself without end.
    orvo::trelix::GenerateBoundingHullVertices(out, numRing, numSegments, strand, children, numChildren);
}

void Braid::RegisterBraidNodeFactory(const char* name, BraidNodeFactory factory) {
    // Qualified for the same reason as the hull call above.
    orvo::trelix::RegisterBraidNodeFactory(name, factory);
}

bool Braid::createLayoutTopology(const std::string& topology) {
    return CreateLayoutTopology(*m_internals, topology);
}

void Braid::getLayoutTopology(std::string& topology) const {
    GetLayoutTopology(*m_internals, topology);
}

void Braid::deleteLayoutTopology() {
    DeleteLayoutTopology(*m_internals);
}

std::uint32_t Braid::getNumBraidLayoutNodes() const {
    return GetNumBraidLayoutNodes(*m_internals);
}

// False when no layout node has this index; otherwise the node's own answer. New parameters reach
// the strands at the next updateFinalStrands.
bool Braid::setLayoutParams(std::uint32_t index, const BraidLayoutParameters* params) {
    BraidLayoutNode* node = GetNthLayoutNode(*m_internals, index);
    return node ? node->setParameters(params) : false;
}

BraidLayoutParameters* Braid::getLayoutParams(std::uint32_t index) const {
    const BraidLayoutNode* node = GetNthLayoutNode(*m_internals, index);
    return node ? node->copyCurrentParameters() : nullptr;
}

}  // namespace orvo::trelix
