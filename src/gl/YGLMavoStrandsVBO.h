#pragma once
// The GPU copy of one groom's strands for viewport drawing: vertex buffers laid out as YGLMavoStrandsLayout
// says, three index lists (displayed strands, their tips, root extensions), a per-strand texture of root
// texture coordinates and width scales, and the dirty marks the groom's owner sets between draws. Nothing
// reaches the GPU when the groom changes: syncVBOs, on the draw thread with the GL context current, brings
// every buffer up to date, uploading only the changed strands when few of them moved.
#include <cstdint>
#include <mutex>
#include <vector>

#include "YAlignedAllocator.h"
#include "YGLMavoDrawTypes.h"
#include "YMMapAllocator.h"
#include "YMavoVertexBuffer.h"

class YGLMavoFur;
class YMavoFur;
class YMavoStrand;

class YGLMavoStrandsVBO {
public:
    /// Ends every strip of the index lists.
    static constexpr std::uint32_t kRestartIndex = 0xFFFFFFFFu;
    using IndexList = std::vector<std::uint32_t, YMMapAllocator<std::uint32_t>>;
    struct Position {
        float x, y, z;
    };

    /// Keeps the drawer (and through it the groom); makes no GL call.
    explicit YGLMavoStrandsVBO(const YGLMavoFur& drawer);
    /// Deletes the GL objects: the drawer's GL context must be current.
    ~YGLMavoStrandsVBO();
    YGLMavoStrandsVBO(const YGLMavoStrandsVBO&) = delete;
    YGLMavoStrandsVBO& operator=(const YGLMavoStrandsVBO&) = delete;

    unsigned vertexBufferId() const { return m_vertexBuffer; }
    unsigned rootExtensionBufferId() const { return m_rootExtensionBuffer; }
    unsigned displayedStrandsIndexBufferId() const { return m_displayedBuffer; }
    unsigned highlightedStrandTipsIndexBufferId() const { return m_tipsBuffer; }
    unsigned rootExtensionsIndexBufferId() const { return m_rootExtensionIndexBuffer; }
    unsigned strandUVsTextureId() const { return m_strandUVsTexture; }
    /// Vertices the main buffer was allocated for (0 before the first synchronisation).
    std::uint64_t mainBufferVertices() const { return m_mainBufferVertices; }
    const IndexList& displayedStrandsIndexBuffer() const { return m_displayed; }
    const IndexList& highlightedStrandTipsIndexBuffer() const { return m_tips; }
    const IndexList& rootExtensionsIndexBuffer() const { return m_rootExtensionIndices; }
    /// Columns and rows of the per-strand texture for the groom's current strand count.
    void strandUVsTextureSize(int& width, int& height) const;

    // ---- Marking: cheap, no GL. They wait while a synchronisation runs on the draw thread. ----
    /// Marks strands [first, min(last, strand count)); an empty range changes nothing.
    void setDirtyStrandsRange(std::uint64_t first, std::uint64_t last);
    /// Marks each listed strand by its index.
    void setDirtyStrands(const YMavoStrand* const* strands, std::uint64_t count);
    /// ORs the caller's words (64 strands each, lowest bit first) into the marks.
    void setDirtyStrands(const std::vector<unsigned long long>& bits);
    void indexBufferIsDirty();
    void setDirtyPositions();
    void setDirtyColours();
    void setDirtyStrandUVs();
    void setDirtyRootExtensions();

    // ---- Synchronising: GL context current ----
    /// Brings everything up to date; `changed` says whether the element buffers were re-uploaded or the
    /// buffers recreated.
    void syncVBOs(bool& changed);
    /// Whether the draw's buffers of `bufferBytes` and its index lists fit in what the process can still
    /// take; when not, says so once for the groom's vertex count and leaves nothing to draw.
    bool drawFitsMemory(std::uint64_t bufferBytes);
    // The steps of syncVBOs; the caller of a single step holds off marking itself.
    void syncCPUIndexBuffer();
    void syncGPUIndexBuffer();
    /// 0: nothing to do, 1: the marked strands are staged, 2: upload everything.
    int buildUpdateVBOData();
    void updateVBOs();
    void updateStrandUVsTexture();
    void newVBOs();
    void clearVBOs();
    void uploadUpdateVBOData();
    /// The staged strands scattered into the main buffer; false (nothing copied) when the pass cannot
    /// take them, and the caller then uploads the buffer whole.
    bool finalizeUpdateVBOData();
    void updateGPUVertexTangents(unsigned buffer, std::uint64_t vertices, unsigned verticesPerStrand);

    // ---- Drawing: GL context current, program bound, vertex array client state and primitive restart set ----
    static void EnableVBOAttributes(const YMavoAttributeLocData& locations);
    static void DisableVBOAttributes(const YMavoAttributeLocData& locations);
    void draw(unsigned mode, const YMavoAttributeLocData& locations) const;
    void drawRootExtensions(unsigned mode, const YMavoAttributeLocData& locations) const;
    void drawHighlighted(const YMavoAttributeLocData& locations) const;
    /// The displayed strands as line strips from client memory, positions only.
    void drawMayaObjectSelect() const;
    /// The groom's strand bounding box as six quads.
    void drawBound() const;

    /// State the tests and the benchmarks look at.
    bool dirtyStrandsPending() const { return m_dirtyStrandsPending; }
    bool positionsDirty() const { return m_positionsDirty; }
    bool coloursDirty() const { return m_coloursDirty; }
    const std::vector<unsigned long long>& dirtyStrands() const { return m_dirtyStrands; }
    const std::vector<std::uint32_t, YMMapAllocator<std::uint32_t>>& stagedStrandIds() const {
        return m_stagedIds;
    }
    bool indexListsDirty() const { return m_cpuIndexDirty; }
    bool strandUVsDirty() const { return m_strandUVsDirty; }
    bool rootExtensionsDirty() const { return m_rootExtensionsDirty; }

private:
    const YMavoFur& fur() const;
    void resizeDirtyBits();
    void bindVBO(unsigned buffer, std::uint64_t vertices, const YMavoAttributeLocData& locations) const;
    void drawList(unsigned mode, unsigned buffer, std::uint64_t vertices, unsigned elements,
                  std::size_t count, const YMavoAttributeLocData& locations) const;

    const YGLMavoFur& m_drawer;
    unsigned m_vertexBuffer = 0;
    unsigned m_rootExtensionBuffer = 0;
    IndexList m_displayed;
    unsigned m_displayedBuffer = 0;
    IndexList m_tips;
    unsigned m_tipsBuffer = 0;
    IndexList m_rootExtensionIndices;
    unsigned m_rootExtensionIndexBuffer = 0;
    unsigned m_strandUVsTexture = 0;
    std::vector<Position, YAlignedAllocator<Position>> m_stagedPositions;
    std::vector<YMavoVertexBuffer::ColourAndDist, YAlignedAllocator<YMavoVertexBuffer::ColourAndDist>>
        m_stagedColours;
    std::vector<std::uint32_t, YMMapAllocator<std::uint32_t>> m_stagedIds;
    unsigned m_stagingBuffer = 0;
    unsigned m_stagedIdsBuffer = 0;
    std::uint64_t m_stagingCapacity = 0;
    std::uint64_t m_stagedIdsCapacity = 0;
    std::uint64_t m_mainBufferSize = 0;
    std::uint64_t m_mainBufferVertices = 0;
    std::uint64_t m_rootExtensionBufferSize = 0;
    std::vector<unsigned long long> m_dirtyStrands;
    bool m_dirtyStrandsPending = true;
    bool m_positionsDirty = true;
    bool m_coloursDirty = true;
    bool m_strandUVsDirty = true;
    bool m_rootExtensionsDirty = false;
    bool m_cpuIndexDirty = true;
    bool m_gpuIndexDirty = true;
    // The vertex count whose draw was refused for memory (0: none), so that it is said once.
    std::uint64_t m_refusedVertices = 0;
    // The owner marks on its evaluation path while the draw thread synchronises: the two must not overlap.
    mutable std::mutex m_markLock;
};
