// Construction and teardown of a fur, its settings and the edit-batch protocol.

#include "YMavoFur.h"

#include <ostream>

#include "YMavoFurBBox.h"
#include "YMavoFurOwner.h"
#include "YMavoFurRootTrees.h"
#include "YMavoFurStrandFaces.h"
#include "YMavoFurWrap.h"
#include "YMavoMsg.h"
#include "YMavoStrandAttributes.h"
#include "YMavoSubd.h"
#include "YMavoSubdPartition.h"
#include "YRandomizer.h"
#include "detail/YMavoStrandDetail.h"

// Builds a fur with an empty strand list, closes its edit batches and keeps its growth and colour
// settings. Members are initialised in the order the class declares them, so the surface exists
// before the partition that refers to it. Setters and batch ends do no rebuilding here: they raise
// dirty flags that later queries or growth act on. Closing a batch runs in a fixed order: optional
// verification, flags marked stale, owner notified, debris updated.
YMavoFur::YMavoFur(YMavoFurOwner* owner, std::size_t verticesPerStrand)
    : m_attributes(std::make_unique<YMavoStrandAttributes>()),
      m_vertexBuffer(std::make_unique<YMavoVertexBuffer>()),
      m_rootExtensionBuffer(std::make_unique<YMavoVertexBuffer>()),
      m_numVerticesPerStrand(verticesPerStrand),
      m_growthRandomizer(std::make_unique<YRandomizer>(0u)),
      m_subd(std::make_unique<YMavoSubd>()),
      m_subdPartition(std::make_unique<YMavoSubdPartition>(*m_subd)),
      m_strandFaces(std::make_unique<YMavoFurStrandFaces>()),
      m_boxes(std::make_unique<YMavoFurBBox>(*this)),
      m_rootTrees(std::make_unique<YMavoFurRootTrees>(*this)),
      m_strandsSnapshot(std::make_unique<YMavoStrandsSnapshot>()),
      m_furWrap(std::make_unique<YMavoFurWrap>()),
      m_owner(owner) {
    // The record the strands share is made last, once everything it points to exists.
    m_strandFurData.reset(new YMavoStrandFurData{this, m_vertexBuffer.get(), m_attributes.get()});
    m_growthRandomizer->reseed(static_cast<std::uint32_t>(m_growthSeed));
}

YMavoFur::~YMavoFur() {
    // The set holds raw pointers that its own destructor would not delete, so this has to happen
    // in the body, while every member is still alive.
    deleteAllDebris();
    // The owned parts then go in reverse order of declaration, the strand record last.
    deleteStrands(0, false);
}

bool YMavoFur::stopUpdatingStrands(unsigned int flags) {
    if ((flags & VerifyStrands) && !m_strands.empty())
        verifyStrands(m_strands.data(), m_strands.size(), false);
    m_strandsChangedSinceDraw = true;
    // Stale before the owner hears of the batch, so that an owner that queries sees fresh data.
    if (flags & (StrandSetChanged | PositionsChanged)) strandSetChanged();
    if (m_owner) m_owner->ownerActivateUpdate(m_strands.data(), m_strands.size(), flags);
    updateDebris(flags);
    return true;
}

// Leaves both root tree flags alone even when StrandSetChanged is passed, so a batch that moves
// roots, or adds, removes, enables or disables strands, needs the other overload for the trees to
// be rebuilt.
bool YMavoFur::stopUpdatingStrands(const std::vector<YMavoStrand*>& strands, unsigned int flags) {
    if ((flags & VerifyStrands) && !strands.empty()) verifyStrands(strands.data(), strands.size(), true);
    m_strandsChangedSinceDraw = true;
    // The listed strands moved no root: the root trees stay valid.
    if (flags & (StrandSetChanged | PositionsChanged)) m_strandBoundingBoxIsDirty = true;
    if (m_owner) m_owner->ownerActivateUpdate(strands.data(), strands.size(), flags);
    updateDebris(flags);
    return true;
}

// Only reports: a failed strand is neither repaired nor removed, and the batch carries on. Each
// failing strand counts once in `failed` but may add to several tallies; one with both BadVertices
// and CollapsedFrame set adds 1 to each of those, so the tallies can sum to more than the strand
// count.
void YMavoFur::verifyStrands(YMavoStrand* const* strands, std::size_t count, bool listed) {
    std::size_t failed = 0, badVertices = 0, badFrames = 0, collapsedVertices = 0, collapsedFrames = 0;
    const long n = static_cast<long>(count);
#pragma omp parallel for schedule(dynamic, 1024) if (n >= YMavoStrandInternal::ParallelMinimum) \
    reduction(+ : failed, badVertices, badFrames, collapsedVertices, collapsedFrames)
    for (long i = 0; i < n; ++i) {
        // Declared inside the loop so that each iteration, and thus each thread, has its own
        // zeroed bits; the counters are merged by the reduction.
        unsigned char bits = 0;
        if (strands[i]->verify(&bits, false)) continue;
        ++failed;
        badVertices += (bits & YMavoStrand::BadVertices) != 0;
        badFrames += (bits & YMavoStrand::BadFrame) != 0;
        collapsedVertices += (bits & YMavoStrand::CollapsedVertices) != 0;
        collapsedFrames += (bits & YMavoStrand::CollapsedFrame) != 0;
    }
    if (failed == 0) return;
    yMavoMsg << yMavoError << "YMavoFur::stopUpdatingStrands() --"
             << (listed ? "Bad data found on " : " Bad data found on ") << failed
             << (listed ? " strand(s) (v.3): " : " strand(s) (v.1):") << badVertices << " bad vertices, "
             << badFrames << " bad frames, " << collapsedVertices << " collapsed vertices, "
             << collapsedFrames << " collapsed frames" << std::endl;
}

void YMavoFur::strandSetChanged() {
    m_strandBoundingBoxIsDirty = true;
    m_strandRootBVHIsDirty = true;
    m_enabledStrandBVHIsDirty = true;
}

// Reads the flags column directly instead of visiting strand records. The shorter of the two
// lengths bounds the loop, so 5 flag entries with 3 strands reads 3.
std::size_t YMavoFur::numEnabledStrands() const {
    const std::vector<unsigned char>& flags = m_attributes->flagsAttr()->values();
    const std::size_t n = flags.size() < m_strands.size() ? flags.size() : m_strands.size();
    const unsigned char enabled = YMavoStrand::RootEnabled | YMavoStrand::MaskEnabled;
    std::size_t count = 0;
    // Both bits must be set: a strand with only RootEnabled leaves a masked value different from
    // `enabled` and adds 0.
    for (std::size_t i = 0; i < n; ++i) count += (flags[i] & enabled) == enabled;
    return count;
}

// Does not reseed the randomizer itself. Storing the same seed again leaves a pending fresh growth
// request in place.
bool YMavoFur::growthSeed(long seed) {
    const bool changed = seed != m_growthSeed;
    m_growthSeed = seed;
    if (changed) m_shouldGrowTotallyFresh = true;
    return changed;
}

// With 100 strands this skips 300 values after reseeding. The factor must stay equal to the number
// of draws growth makes per strand, or new strands would continue from the wrong place in the
// sequence.
void YMavoFur::resyncRandomizer() {
    m_growthRandomizer->reseed(static_cast<std::uint32_t>(m_growthSeed));
    // Growth draws three values per strand; replaying them puts the sequence where growth left it.
    m_growthRandomizer->discard(3ull * m_strands.size());
    m_growthRandomizer->needsResync(false);
}

void YMavoFur::displayRootColour(const YMavoColour3<float>& c) {
    // The comparison has to come before the store, which would otherwise hide the change.
    if (!(c == m_displayRootColour)) m_strandColourIsDirty = true;
    m_displayRootColour = c;
}

void YMavoFur::displayTipColour(const YMavoColour3<float>& c) {
    if (!(c == m_displayTipColour)) m_strandColourIsDirty = true;
    m_displayTipColour = c;
}

// Switching on leaves the dirty flag as it was, so a repaint already pending is not cancelled.
void YMavoFur::isColoured(bool on) {
    if (m_isColoured && !on) m_strandColourIsDirty = true;
    m_isColoured = on;
}
