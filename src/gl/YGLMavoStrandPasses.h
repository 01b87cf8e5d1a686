#pragma once
// Compute passes over the strand vertex buffers (sections laid out as in YGLMavoStrandsLayout): packed
// tangents derived on the GPU from the positions already in a buffer, and the scatter of staged strands into
// their slots of the main buffer. Work groups have fixed sizes (512 and 32): drivers without variable group
// sizes run them unchanged. Both need a GL 4.3 context current.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace YGL4 {
class ShadersBase;
}

/// What one compute dispatch of the current context may take: work groups along x
/// (GL_MAX_COMPUTE_WORK_GROUP_COUNT), bytes of one storage block (GL_MAX_SHADER_STORAGE_BLOCK_SIZE) and the
/// alignment of a storage range's offset. The GL minimums stand in for answers that are missing.
struct YGLMavoDispatchLimits {
    std::uint64_t groups = 65535;
    std::uint64_t blockBytes = std::uint64_t(1) << 27;
    std::uint64_t alignment = 256;
};
YGLMavoDispatchLimits yMavoGLDispatchLimits();

/// The most items one dispatch of `perGroup` items a group takes within `limits`, whose storage ranges of
/// `bytesPerItem` bytes an item stay within a block, as a multiple of `granularity` items (whole strands,
/// aligned offsets); 0 when not even one such multiple fits. All `total` items of a pass when they fit one
/// dispatch: its ranges start at offset 0, which every alignment holds, so no granularity applies. Every
/// dispatch of this library is split by it.
std::uint64_t yMavoGLItemsPerDispatch(const YGLMavoDispatchLimits& limits, std::uint64_t perGroup,
                                      std::uint64_t bytesPerItem, std::uint64_t granularity,
                                      std::uint64_t total);

/// Writes the packed tangent of each of `vertices` vertices of `buffer` (strands of `verticesPerStrand`), in
/// as many dispatches of whole strands as the context's work-group count and storage block size need.
/// False when the program could not be built, a strand passes one dispatch or the context refused a call
/// (reported on standard error).
bool yMavoGLUpdateVertexTangents(unsigned buffer, std::uint64_t vertices, unsigned verticesPerStrand);

/// Copies staged strand k (positions, tangents, colour words) of `staging` (`stagedVertices` vertices) to the
/// slot of strand ids[k] in `main` (`mainVertices` vertices); ids at or beyond `strands` are skipped. The
/// main buffer is bound in ranges of whole strands that each fit one storage block of the context. False,
/// with nothing copied, when the program could not be built or one strand passes what a range or a dispatch
/// takes, and when the context refused a call (reported on standard error): the caller then uploads the
/// buffer whole.
bool yMavoGLCopyStagedStrands(unsigned main, std::uint64_t mainVertices, unsigned staging,
                              std::uint64_t stagedVertices, unsigned ids, unsigned updates, unsigned strands,
                              unsigned verticesPerStrand);

/// The compute programs of one source, one per GL context. Program names belong to the context that made
/// them: a view closed and opened again gets a new context (often at the old address) in which the old
/// name is free or names another program. So each context builds its own program on first use, and a
/// program is only ever used in the context it was built in (checked by its label). A program whose
/// context is gone is dropped without a GL call; the context took it along.
class YGLMavoComputePrograms {
public:
    YGLMavoComputePrograms() = default;
    YGLMavoComputePrograms(const YGLMavoComputePrograms&) = delete;
    YGLMavoComputePrograms& operator=(const YGLMavoComputePrograms&) = delete;
    /// Makes no GL call: at library unload the contexts may be gone or another one current.
    ~YGLMavoComputePrograms();

    /// The program of `source` for the current context; null without a current context or when the build
    /// failed in this context (a failed build stays failed there, reported once).
    YGL4::ShadersBase* get(const char* source);
    /// Programs held, live or not yet found gone.
    std::size_t size() const { return m_entries.size(); }

private:
    struct Entry {
        const void* context = nullptr;
        std::unique_ptr<YGL4::ShadersBase> program;
        std::string label;
        bool failed = false;
    };
    bool stillInItsContext(const Entry& entry) const;
    std::vector<Entry> m_entries;
};

/// A buffer object for the current context, made on first use in each context and used only there (its
/// label tells a context made anew at the same handle apart). Buffers of gone contexts are dropped
/// without a GL call, and none is deleted at unload, when another context may be current.
class YGLMavoContextBuffer {
public:
    YGLMavoContextBuffer() = default;
    YGLMavoContextBuffer(const YGLMavoContextBuffer&) = delete;
    YGLMavoContextBuffer& operator=(const YGLMavoContextBuffer&) = delete;
    /// The buffer's name in the current context; 0 without a current context.
    unsigned get();

private:
    struct Entry {
        const void* context = nullptr;
        unsigned name = 0;
        std::string label;
    };
    std::vector<Entry> m_entries;
};

/// Whether `name` is an object of the current context, a program (GL_PROGRAM), a display list
/// (GL_DISPLAY_LIST) or a buffer (GL_BUFFER), that carries `label`: how an object is told from one of a context made anew at the same handle.
bool yMavoGLLabelled(unsigned kind, unsigned name, const std::string& label);
/// A label unique in the process (no object of another context passes for one carrying it).
std::string yMavoGLNewLabel(const char* what);

/// The handle of the GL context current on this thread (GLX's, or EGL's where the view runs on EGL); null
/// when none is.
const void* yMavoGLCurrentContext();

/// The compute program of `source` held by `holder` for the current context (above).
YGL4::ShadersBase* yMavoGLComputeProgram(YGLMavoComputePrograms& holder, const char* source);
