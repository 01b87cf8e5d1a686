/*
 * Keeps the GL copies of a groom's strands (vertex buffers, index buffers and a per-strand
 * texture) in step with the groom's own arrays and draws them. The marking methods only record
 * what changed, under m_markLock; syncVBOs takes the same lock, rebuilds index lists, reallocates
 * buffers whose size changed and uploads what is marked. When few strands changed, they are packed
 * into a staging buffer, given tangents there and scattered to their slots by a compute pass;
 * otherwise whole sections are uploaded. The draw methods change none of this, so syncVBOs must
 * run first, with the context that owns the buffers current.
 */
#include "YGLMavoStrandsVBO.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <orvo/YMemoryHeadroom.h>

#include <algorithm>
#include <bitset>
#include <cstddef>

#include "YGLMavo.h"
#include "YGLMavoFur.h"
#include "YGLMavoStrandPasses.h"
#include "YGLMavoStrandsLayout.h"
#include "YMavoFur.h"
#include "YMavoMsg.h"
#include "YMavoStrand.h"

namespace {

// With a buffer bound, GL reads the pointer argument of its attribute calls as a byte offset into
// that buffer, so the offset is passed as a pointer that is not dereferenced here.
const void* offsetPointer(std::uint64_t offset) {
    return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(offset));
}

int popCount(unsigned long long word) { return int(std::bitset<64>(word).count()); }

// Zeroing the name lets newVBOs generate a new one, and makes a second delete of the same member
// skip the GL call.
void deleteBuffer(unsigned& id) {
    if (id) glDeleteBuffers(1, &id);
    YMAVO_GL_CHECK();
    id = 0;
}

}  // namespace

YGLMavoStrandsVBO::YGLMavoStrandsVBO(const YGLMavoFur& drawer) : m_drawer(drawer) {}

// Issues GL deletes, so the context that made the buffers must be current when the object is
// destroyed.
YGLMavoStrandsVBO::~YGLMavoStrandsVBO() { clearVBOs(); }

const YMavoFur& YGLMavoStrandsVBO::fur() const { return m_drawer.fur(); }

// Gives the same size updateStrandUVsTexture allocates, so a lookup that turns a strand index into
// a column and row agrees with the stored texels.
void YGLMavoStrandsVBO::strandUVsTextureSize(int& width, int& height) const {
    yMavoStrandUVsTextureSize(fur().numStrands(), width, height);
}

// ---- Marking ----

void YGLMavoStrandsVBO::resizeDirtyBits() { m_dirtyStrands.resize((fur().numStrands() + 63) / 64, 0ull); }

// Marks the half-open range [first, last), with last clamped to the strand count. An empty range
// returns before the pending flag is raised.
void YGLMavoStrandsVBO::setDirtyStrandsRange(std::uint64_t first, std::uint64_t last) {
    std::lock_guard<std::mutex> lock(m_markLock);
    resizeDirtyBits();
    last = std::min<std::uint64_t>(last, fur().numStrands());
    if (first >= last) return;
    // A word at a time: a whole groom is marked after every stage of a frame.
    const std::uint64_t firstWord = first >> 6, lastWord = (last - 1) >> 6;
    // Masks for the partial words at both ends. For first = 3 and last = 70, head clears bits 0 to
    // 2 of word 0, and tail is ~0 >> 58, the low six bits of word 1, which are strands 64 to 69.
    const unsigned long long head = ~0ull << (first & 63), tail = ~0ull >> (63 - ((last - 1) & 63));
    // Within one word both masks must hold at once; applying them separately would mark strands
    // outside the range.
    if (firstWord == lastWord) {
        m_dirtyStrands[firstWord] |= head & tail;
    } else {
        m_dirtyStrands[firstWord] |= head;
        std::fill(m_dirtyStrands.begin() + std::ptrdiff_t(firstWord + 1),
                  m_dirtyStrands.begin() + std::ptrdiff_t(lastWord), ~0ull);
        m_dirtyStrands[lastWord] |= tail;
    }
    m_dirtyStrandsPending = true;
}

// Null entries are skipped. The pending flag is raised even if no strand matched;
// buildUpdateVBOData then counts zero bits and uploads nothing.
void YGLMavoStrandsVBO::setDirtyStrands(const YMavoStrand* const* strands, std::uint64_t count) {
    std::lock_guard<std::mutex> lock(m_markLock);
    resizeDirtyBits();
    const std::size_t total = fur().numStrands();
    for (std::uint64_t i = 0; i < count; ++i) {
        if (!strands || !strands[i]) continue;
        // A strand of another groom (or one removed since) has no slot here.
        const std::size_t k = strands[i]->index();
        if (k < total) m_dirtyStrands[k >> 6] |= 1ull << (k & 63);
    }
    m_dirtyStrandsPending = true;
}

// Merges a ready-made bit set in which bit b of word w stands for strand 64 * w + b. Extra words
// are ignored, and bits past the last strand are masked off later, in buildUpdateVBOData.
void YGLMavoStrandsVBO::setDirtyStrands(const std::vector<unsigned long long>& bits) {
    std::lock_guard<std::mutex> lock(m_markLock);
    resizeDirtyBits();
    const std::size_t words = std::min(bits.size(), m_dirtyStrands.size());
    for (std::size_t w = 0; w < words; ++w) m_dirtyStrands[w] |= bits[w];
    m_dirtyStrandsPending = true;
}

void YGLMavoStrandsVBO::indexBufferIsDirty() {
    std::lock_guard<std::mutex> lock(m_markLock);
    m_cpuIndexDirty = true;
}
// This flag alone uploads nothing: updateVBOs also waits for one of the strand-marking methods to
// raise m_dirtyStrandsPending.
void YGLMavoStrandsVBO::setDirtyPositions() {
    std::lock_guard<std::mutex> lock(m_markLock);
    m_positionsDirty = true;
}
// While this flag is up, buildUpdateVBOData chooses the whole upload, however few strands are
// marked.
void YGLMavoStrandsVBO::setDirtyColours() {
    std::lock_guard<std::mutex> lock(m_markLock);
    m_coloursDirty = true;
}
void YGLMavoStrandsVBO::setDirtyStrandUVs() {
    std::lock_guard<std::mutex> lock(m_markLock);
    m_strandUVsDirty = true;
}
// Root extensions have no per-strand marks: their buffer is uploaded whole when this flag is set.
void YGLMavoStrandsVBO::setDirtyRootExtensions() {
    std::lock_guard<std::mutex> lock(m_markLock);
    m_rootExtensionsDirty = true;
}

// ---- Synchronising ----

void YGLMavoStrandsVBO::syncVBOs(bool& changed) {
    // Held for the whole synchronisation. The mutex is not recursive, so nothing called from here
    // may use a marking method; the helpers below touch the flags without locking because this
    // lock is already held.
    std::lock_guard<std::mutex> lock(m_markLock);
    const std::uint64_t mainSize = fur().vertexBuffer().size() ? YGLMavoStrandsLayout::forVertices(
                                                                     fur().vertexBuffer().size()).size
                                                               : 0;
    const std::uint64_t extSize = fur().rootExtensionBuffer().size()
                                      ? YGLMavoStrandsLayout::forVertices(fur().rootExtensionBuffer().size()).size
                                      : 0;
    // Padded sizes are compared, not vertex counts: 20 and 21 vertices both need 768 bytes, so
    // going from one to the other keeps the buffers.
    const bool resized = mainSize != m_mainBufferSize || extSize != m_rootExtensionBufferSize;
    // Weighed before the index lists or the buffers are made, whenever either would grow.
    if ((resized || m_cpuIndexDirty) && (mainSize != 0 || extSize != 0) &&
        !drawFitsMemory(mainSize + extSize)) {
        changed = true;
        return;
    }
    if (m_cpuIndexDirty) syncCPUIndexBuffer();
    // Read after the list rebuild, which raises the flag, and before syncGPUIndexBuffer lowers it.
    // An upload of positions or colours alone leaves changed false.
    changed = m_gpuIndexDirty;
    if (mainSize == 0 && extSize == 0) return;
    if (resized) {
        // All names are deleted first, which also resets the staging capacities, so newVBOs starts
        // from an empty state.
        clearVBOs();
        newVBOs();
        m_gpuIndexDirty = true;
        changed = true;
    }
    updateVBOs();
    updateStrandUVsTexture();
    if (m_gpuIndexDirty) syncGPUIndexBuffer();
}

// Compares the estimated need with the process headroom; a headroom of 0 lets the draw through.
// For 1000 strands of 10 vertices the index part is 4 * (10000 + 2000) = 48000 bytes, added to the
// buffer bytes. On refusal it frees the buffers and empties the lists, so later draws find nothing
// to draw.
bool YGLMavoStrandsVBO::drawFitsMemory(std::uint64_t bufferBytes) {
    // The buffers (which the driver may keep in this process's memory as well) and the index lists
    // built beside them: one index a vertex, a restart and a tip a strand.
    const YMavoFur& groom = fur();
    const std::uint64_t strands = groom.numStrands(), vertices = groom.vertexBuffer().size();
    const std::uint64_t need = bufferBytes + 4 * (vertices + 2 * strands);
    const std::uint64_t headroom = YMemoryHeadroom::processHeadroom();
    if (headroom == 0 || need <= headroom) {
        m_refusedVertices = 0;
        return true;
    }
    // Remembering the refused vertex count keeps the warning from repeating at each sync while the
    // groom stays the same size.
    if (m_refusedVertices != vertices)
        yMavoMsg << yMavoWarn << "YGLMavoStrandsVBO: the viewport draw of " << strands << " strands of "
                 << groom.numVerticesPerStrand() << " vertices needs " << need
                 << " bytes; the process can take " << headroom << " bytes: the strands are not drawn."
                 << std::endl;
    m_refusedVertices = vertices;
    // Nothing of an earlier, smaller groom is drawn in its place.
    clearVBOs();
    m_displayed.clear();
    m_tips.clear();
    m_rootExtensionIndices.clear();
    // The lists were just emptied, so they must be rebuilt when a later sync fits; until then the
    // raised flag also makes each sync weigh the memory again.
    m_cpuIndexDirty = m_gpuIndexDirty = true;
    return false;
}

void YGLMavoStrandsVBO::newVBOs() {
    for (unsigned* id : {&m_vertexBuffer, &m_rootExtensionBuffer, &m_displayedBuffer, &m_tipsBuffer,
                         &m_rootExtensionIndexBuffer, &m_stagingBuffer, &m_stagedIdsBuffer})
        if (*id == 0) glGenBuffers(1, id);
    YMAVO_GL_CHECK();
    if (m_strandUVsTexture == 0) {
        glGenTextures(1, &m_strandUVsTexture);
        glBindTexture(GL_TEXTURE_2D, m_strandUVsTexture);
        // Each texel belongs to one strand, so filtering would blend unrelated strands. The
        // default minifying filter would also expect mipmaps, which are not made here.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        glBindTexture(GL_TEXTURE_2D, 0);
        YMAVO_GL_CHECK();
        // A new texture has no image yet, so updateStrandUVsTexture has to fill it.
        m_strandUVsDirty = true;
    }
    const std::uint64_t n = fur().vertexBuffer().size();
    m_mainBufferSize = n ? YGLMavoStrandsLayout::forVertices(n).size : 0;
    m_mainBufferVertices = n;
    if (m_mainBufferSize) {
        glBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffer);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m_mainBufferSize), nullptr, GL_STREAM_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        YMAVO_GL_CHECK();
        // The new storage has undefined contents. Raising the colour flag also makes
        // buildUpdateVBOData choose the whole upload, so a single marked strand cannot leave the
        // rest of the buffer unfilled.
        m_positionsDirty = m_coloursDirty = true;
    }
    const std::uint64_t m = fur().rootExtensionBuffer().size();
    m_rootExtensionBufferSize = m ? YGLMavoStrandsLayout::forVertices(m).size : 0;
    if (m_rootExtensionBufferSize) {
        glBindBuffer(GL_ARRAY_BUFFER, m_rootExtensionBuffer);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m_rootExtensionBufferSize), nullptr, GL_STREAM_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        YMAVO_GL_CHECK();
        m_rootExtensionsDirty = true;
    }
}

void YGLMavoStrandsVBO::clearVBOs() {
    for (unsigned* id : {&m_vertexBuffer, &m_rootExtensionBuffer, &m_displayedBuffer, &m_tipsBuffer,
                         &m_rootExtensionIndexBuffer, &m_stagingBuffer, &m_stagedIdsBuffer})
        deleteBuffer(*id);
    if (m_strandUVsTexture) glDeleteTextures(1, &m_strandUVsTexture);
    YMAVO_GL_CHECK();
    m_strandUVsTexture = 0;
    // These capacities describe the deleted buffers. Left non-zero, they would make
    // uploadUpdateVBOData write into a new name that has no storage.
    m_stagingCapacity = m_stagedIdsCapacity = 0;
    // A size of 0 makes the next syncVBOs see a resize and allocate again if the groom has
    // vertices.
    m_mainBufferSize = 0;
    m_mainBufferVertices = 0;
    m_rootExtensionBufferSize = 0;
}

// Rebuilds the three lists from the enabled strands within the display density. With 4 vertices a
// strand and 2 visible edges, strand 1 adds 4, 5, 6 and a restart to m_displayed, and 6 to m_tips.
void YGLMavoStrandsVBO::syncCPUIndexBuffer() {
    m_cpuIndexDirty = false;
    m_gpuIndexDirty = true;
    m_displayed.clear();
    m_tips.clear();
    m_rootExtensionIndices.clear();
    const YMavoFur& groom = fur();
    const std::uint64_t v = m_drawer.numVisibleEdgesPerStrand();
    const std::size_t strands = groom.numStrands();
    const std::uint64_t n = groom.numVerticesPerStrand();
    const std::uint64_t e = groom.numRootExtensionVerticesPerStrand();
    const float scale = groom.displayDensityScale();
    // v edges need v + 1 vertices, so v >= n would index into the next strand. The negated
    // comparison also rejects a NaN scale. The lists stay empty here, and the draws then do
    // nothing.
    if (strands == 0 || n == 0 || v < 1 || v >= n || !(scale > 0.0f)) return;
    // Indices are 32-bit: a groom past that range cannot be drawn from one buffer.
    if (strands * n >= kRestartIndex) return;
    m_displayed.reserve(strands * (v + 2));
    m_tips.reserve(strands);
    for (std::size_t k = 0; k < strands; ++k) {
        const YMavoStrand* strand = groom.strand(k);
        if (!strand->isEnabled() || !YMavoFur::StrandIsInDensityScaleDisplayRange(scale, k, strands)) continue;
        const std::uint32_t first = std::uint32_t(k * n);
        for (std::uint64_t j = 0; j <= v; ++j) m_displayed.push_back(first + std::uint32_t(j));
        // Ends this strand's strip so that one draw call covers all strands. Drawing relies on
        // primitive restart being enabled with this index; drawList does not set it.
        m_displayed.push_back(kRestartIndex);
        m_tips.push_back(first + std::uint32_t(v));
        // Adds root extension indices only when the buffer holds this strand's full block of e
        // vertices.
        if (e > 0 && (k + 1) * e <= groom.rootExtensionBuffer().size()) {
            for (std::uint64_t j = 0; j < e; ++j) m_rootExtensionIndices.push_back(std::uint32_t(k * e + j));
            m_rootExtensionIndices.push_back(kRestartIndex);
        }
    }
}

void YGLMavoStrandsVBO::syncGPUIndexBuffer() {
    const std::pair<unsigned, const IndexList*> lists[] = {
        {m_displayedBuffer, &m_displayed}, {m_tipsBuffer, &m_tips}, {m_rootExtensionIndexBuffer, &m_rootExtensionIndices}};
    for (const auto& [buffer, list] : lists) {
        // An empty list leaves its buffer as it was; drawList takes its count from the CPU list,
        // so the old indices are not drawn.
        if (list->empty() || buffer == 0) continue;
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(list->size() * 4), list->data(), GL_STATIC_DRAW);
        YMAVO_GL_CHECK();
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    YMAVO_GL_CHECK();
    m_gpuIndexDirty = false;
}

// Consumes the pending marks and returns 0 for nothing to do, 1 when the marked strands were
// packed into the staging arrays, or 2 when the caller should upload whole sections. The bits are
// cleared in the last two cases.
int YGLMavoStrandsVBO::buildUpdateVBOData() {
    if (!m_dirtyStrandsPending) return 0;
    m_dirtyStrandsPending = false;
    const YMavoFur& groom = fur();
    const std::size_t s = groom.numStrands();
    const std::size_t n = groom.numVerticesPerStrand();
    const std::size_t words = std::min(m_dirtyStrands.size(), (s + 63) / 64);
    // Drops marks past the last strand, which would otherwise read beyond the vertex arrays. With
    // 70 strands, word 1 keeps only its low 6 bits.
    if (words > 0 && words == (s + 63) / 64 && s % 64) m_dirtyStrands[words - 1] &= (1ull << (s % 64)) - 1ull;
    std::size_t d = 0;
    for (std::size_t w = 0; w < words; ++w) d += std::size_t(popCount(m_dirtyStrands[w]));
    // Staging is used for up to a quarter of the strands: of 1000, 250 marked strands are staged
    // and 251 cause a whole upload.
    if (d > s / 4 || m_coloursDirty) {
        std::fill(m_dirtyStrands.begin(), m_dirtyStrands.end(), 0ull);
        return 2;
    }
    if (d == 0) return 0;
    m_stagedPositions.resize(d * n);
    m_stagedColours.resize(d * n);
    m_stagedIds.resize(d);
    const auto& positions = groom.vertexBuffer().positions;
    const auto& colours = groom.vertexBuffer().colours;
    std::size_t j = 0;
    for (std::size_t w = 0; w < words; ++w) {
        unsigned long long& word = m_dirtyStrands[w];
        while (word) {
            const int bit = __builtin_ctzll(word);
            // Clears the lowest set bit, the one just read. Since word is a reference, the mark
            // itself is removed as its strand is staged.
            word &= word - 1ull;
            const std::size_t k = w * 64 + std::size_t(bit);
            // Staged strand j fills vertices j * n to j * n + n - 1, and m_stagedIds[j] names its
            // destination. With n = 4 and strands 2 and 65 marked, staged vertices 4 to 7 come
            // from groom vertices 260 to 263.
            m_stagedIds[j] = std::uint32_t(k);
            for (std::size_t i = 0; i < n; ++i) {
                const Yvec3<float>& p = positions[k * n + i];
                m_stagedPositions[j * n + i] = Position{p.x, p.y, p.z};
                m_stagedColours[j * n + i] = colours[k * n + i];
            }
            ++j;
        }
    }
    return 1;
}

void YGLMavoStrandsVBO::updateVBOs() {
    const YMavoFur& groom = fur();
    const std::uint64_t n = groom.vertexBuffer().size();
    const unsigned perStrand = unsigned(groom.numVerticesPerStrand());
    if (m_vertexBuffer && n > 0 && (m_positionsDirty || m_coloursDirty)) {
        // Nothing is uploaded until the owner says which strands changed.
        if (!m_dirtyStrandsPending) return;
        const int r = buildUpdateVBOData();
        // Returning here keeps the dirty flags raised, root extensions included, so that work
        // waits for a later sync.
        if (r == 0) return;
        const auto upload = [&](bool positions, bool colours) {
            const auto layout = YGLMavoStrandsLayout::forVertices(n);
            glBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffer);
            if (positions)
                glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(12 * n), groom.vertexBuffer().positions.data());
            if (colours)
                glBufferSubData(GL_ARRAY_BUFFER, GLintptr(layout.colourOffset), GLsizeiptr(4 * n),
                                groom.vertexBuffer().colours.data());
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            YMAVO_GL_CHECK();
            // Tangents are derived from the positions in the buffer, so they are recomputed after
            // each position upload; colours do not affect them.
            if (positions) updateGPUVertexTangents(m_vertexBuffer, n, perStrand);
        };
        if (r == 2) {
            // Only sections whose flag is raised are sent: many moved strands with unchanged
            // colours upload positions alone.
            upload(m_positionsDirty, m_coloursDirty);
        } else {
            // The order matters: the staged positions must be in the buffer before their tangents
            // are computed, and the scatter copies those tangents along with positions and
            // colours.
            uploadUpdateVBOData();
            updateGPUVertexTangents(m_stagingBuffer, m_stagedPositions.size(), perStrand);
            // Strands the scatter cannot take (or a program this context cannot build) are uploaded whole.
            if (!finalizeUpdateVBOData()) upload(true, true);
        }
    }
    const std::uint64_t m = groom.rootExtensionBuffer().size();
    const std::uint64_t e = groom.numRootExtensionVerticesPerStrand();
    if (m > 0 && m_rootExtensionBuffer && m_rootExtensionsDirty) {
        const auto layout = YGLMavoStrandsLayout::forVertices(m);
        glBindBuffer(GL_ARRAY_BUFFER, m_rootExtensionBuffer);
        glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(12 * m), groom.rootExtensionBuffer().positions.data());
        glBufferSubData(GL_ARRAY_BUFFER, GLintptr(layout.colourOffset), GLsizeiptr(4 * m),
                        groom.rootExtensionBuffer().colours.data());
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        YMAVO_GL_CHECK();
        if (e > 0) updateGPUVertexTangents(m_rootExtensionBuffer, m, unsigned(e));
    }
    // Lowered only after the uploads above, since upload reads the position and colour flags.
    m_positionsDirty = m_coloursDirty = m_rootExtensionsDirty = false;
}

void YGLMavoStrandsVBO::uploadUpdateVBOData() {
    if (m_stagedPositions.empty() || m_stagedIds.empty()) return;
    const std::uint64_t m = m_stagedPositions.size();
    const auto layout = YGLMavoStrandsLayout::forVertices(m);
    glBindBuffer(GL_SHADER_STORAGE_BUFFER, m_stagingBuffer);
    // The buffer only grows. The offsets follow the current m, not the capacity, and the tangent
    // pass and the scatter are given the same m. For m = 100, tangents start at 1280, colours at
    // 1792 and the size is 2304.
    if (m_stagingCapacity < m) {
        glBufferData(GL_SHADER_STORAGE_BUFFER, GLsizeiptr(layout.size), nullptr, GL_STREAM_DRAW);
        m_stagingCapacity = m;
    }
    glBufferSubData(GL_SHADER_STORAGE_BUFFER, 0, GLsizeiptr(12 * m), m_stagedPositions.data());
    glBufferSubData(GL_SHADER_STORAGE_BUFFER, GLintptr(layout.colourOffset), GLsizeiptr(4 * m),
                    m_stagedColours.data());
    glBindBuffer(GL_SHADER_STORAGE_BUFFER, m_stagedIdsBuffer);
    const GLsizeiptr idBytes = GLsizeiptr(m_stagedIds.size() * 4);
    if (m_stagedIdsCapacity < m_stagedIds.size()) {
        // This call allocates and fills at once, so only the other branch needs a separate write.
        glBufferData(GL_SHADER_STORAGE_BUFFER, idBytes, m_stagedIds.data(), GL_STREAM_DRAW);
        m_stagedIdsCapacity = m_stagedIds.size();
    } else {
        glBufferSubData(GL_SHADER_STORAGE_BUFFER, 0, idBytes, m_stagedIds.data());
    }
    glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
    YMAVO_GL_CHECK();
}

// Scatters the staged strands into the main buffer. False means the copy did not succeed, and
// updateVBOs then uploads the whole buffer; having nothing staged counts as success.
bool YGLMavoStrandsVBO::finalizeUpdateVBOData() {
    if (m_stagedIds.empty()) return true;
    const YMavoFur& groom = fur();
    // The staged tangents must be written before the scatter reads them.
    glMemoryBarrier(GL_SHADER_STORAGE_BARRIER_BIT);
    const bool copied =
        yMavoGLCopyStagedStrands(m_vertexBuffer, groom.vertexBuffer().size(), m_stagingBuffer,
                                 m_stagedPositions.size(), m_stagedIdsBuffer, unsigned(m_stagedIds.size()),
                                 unsigned(groom.numStrands()), unsigned(groom.numVerticesPerStrand()));
    // Makes the shader's writes visible to vertex fetches, later compute passes and later buffer
    // updates, which GL does not otherwise order after them.
    glMemoryBarrier(GL_VERTEX_ATTRIB_ARRAY_BARRIER_BIT | GL_SHADER_STORAGE_BARRIER_BIT | GL_BUFFER_UPDATE_BARRIER_BIT);
    YMAVO_GL_CHECK();
    return copied;
}

void YGLMavoStrandsVBO::updateGPUVertexTangents(unsigned buffer, std::uint64_t vertices, unsigned verticesPerStrand) {
    if (buffer == 0 || vertices == 0 || verticesPerStrand == 0) return;
    yMavoGLUpdateVertexTangents(buffer, vertices, verticesPerStrand);
    glMemoryBarrier(GL_VERTEX_ATTRIB_ARRAY_BARRIER_BIT | GL_SHADER_STORAGE_BARRIER_BIT | GL_BUFFER_UPDATE_BARRIER_BIT);
    YMAVO_GL_CHECK();
}

void YGLMavoStrandsVBO::updateStrandUVsTexture() {
    if (!m_strandUVsDirty) return;
    m_strandUVsDirty = false;
    const YMavoFur& groom = fur();
    const std::size_t s = groom.numStrands();
    if (s == 0 || m_strandUVsTexture == 0) return;
    int cols = 0, rows = 0;
    strandUVsTextureSize(cols, rows);
    // Texel k holds strand k's UV and width scale, row by row. 1000 strands give 32 by 32 texels,
    // so strand 100 lies at column 4, row 3, and the 24 spare texels stay zero.
    std::vector<float> texels(std::size_t(cols) * std::size_t(rows) * 3u, 0.0f);
    for (std::size_t k = 0; k < s; ++k) {
        const YMavoStrand* strand = groom.strand(k);
        const Yvec2<float>& uv = strand->rootSubdTextureUV();
        texels[3 * k] = uv.x;
        texels[3 * k + 1] = uv.y;
        texels[3 * k + 2] = strand->widthScale();
    }
    glBindTexture(GL_TEXTURE_2D, m_strandUVsTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB32F, cols, rows, 0, GL_RGB, GL_FLOAT, texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    YMAVO_GL_CHECK();
}

// ---- Drawing ----

void YGLMavoStrandsVBO::EnableVBOAttributes(const YMavoAttributeLocData& locations) {
    // The enable bits belong to the bound vertex array object. Selecting the default one here and
    // in DisableVBOAttributes makes both calls act on the same state.
    glBindVertexArray(0);
    // A location of -1 means the program has no such attribute; cast to unsigned it would be an
    // invalid index.
    for (std::int32_t location : {locations.colour, locations.tangent, locations.distance})
        if (location != -1) glEnableVertexAttribArray(GLuint(location));
    YMAVO_GL_CHECK();
}

void YGLMavoStrandsVBO::DisableVBOAttributes(const YMavoAttributeLocData& locations) {
    glBindVertexArray(0);
    for (std::int32_t location : {locations.colour, locations.tangent, locations.distance})
        if (location != -1) glDisableVertexAttribArray(GLuint(location));
    YMAVO_GL_CHECK();
}

// Points the attributes at the sections of one buffer. The vertex count must match the one used
// when the buffer was filled, because the section offsets are computed from it.
void YGLMavoStrandsVBO::bindVBO(unsigned buffer, std::uint64_t vertices, const YMavoAttributeLocData& locations) const {
    const auto layout = YGLMavoStrandsLayout::forVertices(vertices);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glVertexPointer(3, GL_FLOAT, 12, nullptr);
    // The fields are not normalised: the shader receives each 10-bit component as a float from 0
    // to 1023 and has to unpack it.
    if (locations.tangent != -1)
        glVertexAttribPointer(GLuint(locations.tangent), 4, GL_UNSIGNED_INT_2_10_10_10_REV, GL_FALSE, 4,
                              offsetPointer(layout.tangentOffset));
    if (locations.colour != -1)
        glVertexAttribPointer(GLuint(locations.colour), 3, GL_UNSIGNED_BYTE, GL_TRUE, 4,
                              offsetPointer(layout.colourOffset));
    // Distance is the fourth byte of the colour record, so vertex 5 reads it at colourOffset + 23.
    // Normalised, a byte of 51 arrives as 0.2.
    if (locations.distance != -1)
        glVertexAttribPointer(GLuint(locations.distance), 1, GL_UNSIGNED_BYTE, GL_TRUE, 4,
                              offsetPointer(layout.colourOffset + 3));
    // Each pointer call has already captured the buffer, so unbinding it does not undo the setup.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    YMAVO_GL_CHECK();
}

// The count comes from the CPU list and the indices from the GL buffer; they agree once syncVBOs
// has run. No lock is taken, so a draw must not overlap a sync.
void YGLMavoStrandsVBO::drawList(unsigned mode, unsigned buffer, std::uint64_t vertices, unsigned elements,
                                 std::size_t count, const YMavoAttributeLocData& locations) const {
    if (count == 0 || buffer == 0 || elements == 0) return;
    bindVBO(buffer, vertices, locations);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, elements);
    glDrawElements(mode, GLsizei(count), GL_UNSIGNED_INT, nullptr);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    YMAVO_GL_CHECK();
}

void YGLMavoStrandsVBO::draw(unsigned mode, const YMavoAttributeLocData& locations) const {
    drawList(mode, m_vertexBuffer, fur().vertexBuffer().size(), m_displayedBuffer, m_displayed.size(), locations);
}

void YGLMavoStrandsVBO::drawRootExtensions(unsigned mode, const YMavoAttributeLocData& locations) const {
    drawList(mode, m_rootExtensionBuffer, fur().rootExtensionBuffer().size(), m_rootExtensionIndexBuffer,
             m_rootExtensionIndices.size(), locations);
}

// Draws one point per displayed strand, at its last visible vertex.
void YGLMavoStrandsVBO::drawHighlighted(const YMavoAttributeLocData& locations) const {
    drawList(GL_POINTS, m_vertexBuffer, fur().vertexBuffer().size(), m_tipsBuffer, m_tips.size(), locations);
}

// Draws from the groom's positions and the CPU index list, without the uploaded buffers. The
// indices must still fit the groom's current vertex array, so a resized groom needs a sync first.
void YGLMavoStrandsVBO::drawMayaObjectSelect() const {
    if (m_displayed.empty()) return;
    // With a buffer still bound, the client addresses below would be read as offsets into it.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glVertexPointer(3, GL_FLOAT, 12, fur().vertexBuffer().positions.data());
    glDrawElements(GL_LINE_STRIP, GLsizei(m_displayed.size()), GL_UNSIGNED_INT, m_displayed.data());
    YMAVO_GL_CHECK();
}

void YGLMavoStrandsVBO::drawBound() const {
    const Ybbox3<float>& box = fur().strandBoundingBox();
    if (box.isempty()) return;
    const float x0 = box.min.x, y0 = box.min.y, z0 = box.min.z, x1 = box.max.x, y1 = box.max.y, z1 = box.max.z;
    const float corners[8][3] = {{x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0},
                                 {x0, y0, z1}, {x0, y1, z1}, {x1, y1, z1}, {x1, y0, z1}};
    // Six quads share the eight corners; the first four indices are the z0 side and the last four
    // the y1 side.
    static const GLubyte faces[24] = {0, 1, 2, 3, 3, 2, 6, 7, 7, 6, 5, 4, 5, 4, 0, 1, 4, 0, 3, 7, 1, 5, 6, 2};
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    // The corners are a local array, read during the draw call below. The pointer stays set
    // afterwards, so a later draw must set its own, as the other draws here do.
    glVertexPointer(3, GL_FLOAT, 0, corners);
    glDrawRangeElements(GL_QUADS, 0, 7, 24, GL_UNSIGNED_BYTE, faces);
    YMAVO_GL_CHECK();
}
