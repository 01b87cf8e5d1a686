#pragma once
// Layout 1_1: scene and take bounds, rewritten in place, and continuous writing and rereading.
#include "StreamFileImplementation_1_0.h"

namespace Ybake {

/// Blocks that a continuous reader reads again before each frame, by file position.
struct FileReread {
    struct ReReadData {
        void* destination;
        std::size_t bytes;
    };
    StreamFile* stream = nullptr;
    std::map<std::int64_t, ReReadData> registrations;
};

class StreamFileImplementation_1_1 : public StreamFileImplementation_1_0 {
public:
    struct TakeBBoxOffset {
        Offset_Type box;
        Offset_Type frameBoxes;
    };
    bool readFrame(Frame* frame, std::uint32_t frameIndex, const Take* take) override;
    bool writeFrame(const Frame* frame, std::uint32_t frameIndex, const Take* take) override;
    bool writeEnd() override;
    void clear() override;
    bool writeAnimBBox() override;
    Offset_Type writeTakeDescriptor(const Take* take, OffsetArray& frames) override;

    virtual bool writeSceneBounds();
    virtual bool rewriteSceneBounds();
    virtual bool rewriteTakeBounds(const Take* take);
    virtual void writeContinuous();
    virtual void writeFinalise();
    virtual bool readSceneBounds();
    virtual void readContinuous();

protected:
    bool readTakeBoxField(Ybbox3<float>& box) override;
    void writeAfterTakes() override;
    void readAfterTakes() override;
    void attachReread(StreamFile* sf) override;
    void registerTakeReread(Take* take, Offset_Type boxAt, Offset_Type frameBoxesAt, Offset_Type framesAt) override;
    bool continuous() const;
    /// Reads `bytes` at the reread stream's position into `dst` and registers the block.
    void rereadBlock(void* dst, std::size_t bytes);
    /// The common frame-read prologue of 1_1 and later: refresh, then find the record; false when missing.
    bool prepareFrameRead(std::uint32_t frameIndex, const Take* take);

    FileReread m_reread;
    Offset_Type m_sceneBoxArray = -1;
    Offset_Type m_staticTakeBox = -1;
    Offset_Type m_staticFrameBoxes = -1;
    std::map<std::uint32_t, TakeBBoxOffset> m_takeBounds;
    std::uint32_t m_sceneBoxesReserved = 0;
    std::map<std::uint32_t, std::uint32_t> m_takeBoxesReserved;
};

/// Layout 1_2: frame data pass through the stream file's frame codec.
class StreamFileImplementation_1_2 : public StreamFileImplementation_1_1 {
public:
    bool readFrame(Frame* frame, std::uint32_t frameIndex, const Take* take) override;
    bool writeFrame(const Frame* frame, std::uint32_t frameIndex, const Take* take) override;

protected:
    /// `packed` selects the 1_5 record with its packed-attribute table.
    bool writeCodecFrame(const Frame* frame, std::uint32_t frameIndex, const Take* take, bool packed);
    bool readCodecFrame(Frame* frame, std::uint32_t frameIndex, const Take* take, bool packed);
};

/// Layout 1_3: tool version, seven-cell table of contents and the scene globals.
class StreamFileImplementation_1_3 : public StreamFileImplementation_1_2 {
public:
    bool readBegin(StreamFile* sf, Scene* scene, Frame* staticFrame) override;
    bool writeBegin(StreamFile* sf, const Scene* scene, const Frame* staticFrame) override;
    bool writeTOC() override;
    bool readTOC() override;
    virtual bool writeScene();
    virtual bool readScene();

protected:
    /// Steps 1 to 7 of reading: everything before the hierarchy.
    void readPrologue(StreamFile* sf, Scene* scene);
    Offset_Type m_sceneGlobals = -1;
};

/// Layout 1_4: edge and vertex crease descriptors.
class StreamFileImplementation_1_4 : public StreamFileImplementation_1_3 {
protected:
    bool kindSupported(std::uint32_t kind) const override { return kind <= Attr::VertexCrease; }
};

/// Layout 1_5: packed descriptors, lite reading and frame records with packed data.
class StreamFileImplementation_1_5 : public StreamFileImplementation_1_4 {
protected:
    bool kindSupported(std::uint32_t kind) const override { return kind <= Attr::PackedCompound; }
    /// Basis curves are stored as a compound named "local_basisCurves".
    CompoundAttr* createCompoundOfKind(std::uint32_t kind, AttrParent* parent, const std::string& longName,
                                       const std::string& shortName, std::uint32_t flags) override;

public:
    bool readBeginLite(StreamFile* sf, Scene* scene, Frame* staticFrame) override;
    bool readFrame(Frame* frame, std::uint32_t frameIndex, const Take* take) override;
    bool writeFrame(const Frame* frame, std::uint32_t frameIndex, const Take* take) override;
};

}  // namespace Ybake
