#pragma once
// The container of a bake stream file: descriptor, buffered positioned I/O, the 12-byte header and
// the current frame codec.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FrameCodec.h"
#include "StreamFileImplementation.h"
#include "YUnixFD.h"
#include "YbakeException.h"

namespace Ybake {

class Scene;
class Frame;
class Take;

/// The eight signature bytes that open every bake stream file but USD ones.
extern const unsigned char s_BakeFileMagic[8];

/// Format versions of the layouts, and the pseudo-version of USD files.
enum : std::uint32_t {
    kFormat_1_0 = 0x00000003u,
    kFormat_1_1 = 0x03010000u,
    kFormat_1_2 = 0x03020000u,
    kFormat_1_2b = 0x03020200u,
    kFormat_1_3 = 0x03030000u,
    kFormat_1_4 = 0x03040000u,
    kFormat_1_5 = 0x03050000u,
    kFormat_USD = 0x3F3F3F3Fu,
};

/// Throws the unrecognised-version StreamFileDataException for a version no layout reads.
void checkFormatVersion(std::uint32_t version);

class StreamFile {
public:
    StreamFile();
    virtual ~StreamFile();
    StreamFile(const StreamFile&) = delete;
    StreamFile& operator=(const StreamFile&) = delete;

    /// Opens for reading (O_RDONLY|O_CLOEXEC) or writing (O_WRONLY|O_CREAT|O_TRUNC|O_CLOEXEC, 0666);
    /// throws StreamFileIOException on failure, leaving the object idle.
    void openRead(const std::string& path);
    void openWrite(const std::string& path);

    /// Checks the signature (none for USD names), empties the scene and reads the version.
    void readHeader(Scene* scene);
    /// Reads the version into the scene (0x3F3F3F3F for USD names without reading) and makes its layout.
    void readHeaderVersion(Scene* scene);
    /// Writes the signature and the scene's version (nothing for USD names, which get the USD layout).
    void writeHeader(const Scene* scene);
    /// Writes the scene's version and makes its layout.
    void writeHeaderVersion(const Scene* scene);

    std::int64_t read(void* dst, std::size_t length);
    std::int64_t write(const void* src, std::size_t length);
    std::int64_t seek(std::int64_t offset, int origin);
    std::int64_t flushWrite();
    std::int64_t tell() const { return m_pos; }
    const std::string& getPath() const;
    /// The path for messages: empty while no descriptor was opened.
    std::string pathOrEmpty() const { return m_fd.path(); }
    bool isUSD() const { return m_usd; }
    void updateUSDFlag(const std::string& path);
    YUnixFD& fd() { return m_fd; }

    void setFrameCodecID(std::uint32_t codecID, FrameCodec::CodecMode mode);
    std::uint32_t getFrameCodecID() const { return m_codecID; }
    FrameCodec* getFrameCodec() { return m_codec.get(); }
    static std::uint32_t defaultFrameCodecID();

    /// Continuous writing (a writer) or rereading (a reader) of a file that grows while it is read.
    void setContinuous(bool on) { m_continuous = on; }
    bool isContinuous() const { return m_continuous; }
    /// Forgets read-ahead bytes, so that blocks rewritten by another writer are read afresh.
    void dropReadCache() { dropReadAhead(); }

    // Whole-file operations through the layout of the file's format version.
    bool readBegin(const std::string& path, Scene* scene, Frame* staticFrame);
    bool readBeginLite(const std::string& path, Scene* scene, Frame* staticFrame);
    bool readFrame(Frame* frame, std::uint32_t frameIndex, const Take* take);
    /// A take-relative frame time handed to the layout; false without a layout or where it has none.
    bool readFrameAtTime(Frame* frame, double time);
    bool readEnd();
    bool writeBegin(const std::string& path, const Scene* scene, const Frame* staticFrame);
    bool writeFrame(const Frame* frame, std::uint32_t frameIndex, const Take* take);
    bool writeEnd();

    void clear();

private:
    template <typename Op>
    bool guarded(Op op);
    bool beginReading(const std::string& path, Scene* scene, Frame* staticFrame, bool lite);
    bool m_continuous = false;
    int m_lastError = 0;  // errno of the last failed descriptor call, taken right at it
    std::unique_ptr<StreamFileImplementation> m_impl;
    void dropReadAhead();
    YUnixFD m_fd;
    long m_pos = 0;
    std::vector<unsigned char> m_buffer;
    long m_bufferOffset = 0;
    long m_buffered = -1;
    bool m_readBuffer = false;
    bool m_usd = false;
    std::uint32_t m_codecID;
    FrameCodec::CodecMode m_codecMode = FrameCodec::CodecMode(0);
    std::unique_ptr<FrameCodec> m_codec;
};

}  // namespace Ybake
