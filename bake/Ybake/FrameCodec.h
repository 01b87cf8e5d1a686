#pragma once
// Frame codecs (none, zlib, blosc), the zlib compressor beneath the zlib codec, and the registry
// that makes codecs from the 32-bit ids stored in frame records.
#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>
#include <zlib.h>

namespace Ybake {

class Frame;
class Scene;
class StreamFile;
class FrameCodecFactoryBase;

class FrameCodec {
public:
    enum CodecMode { Encode = 1, Decode = 2 };
    explicit FrameCodec(FrameCodecFactoryBase* factory) : m_factory(factory) {}
    virtual ~FrameCodec() = default;
    virtual bool init(CodecMode mode) = 0;
    virtual bool shutdown() = 0;
    virtual bool encode(const Frame& frame, const Scene& scene, StreamFile& sf) = 0;
    /// `encodedSize` is the number of bytes the frame occupies in the file.
    virtual bool decode(StreamFile& sf, unsigned int encodedSize, const Scene& scene, Frame& frame) = 0;
    FrameCodecFactoryBase* getFactory() const { return m_factory; }

private:
    FrameCodecFactoryBase* m_factory;
};

class Compressor {
public:
    enum CompressorMode { Compress = 1, Uncompress = 2 };
    virtual ~Compressor() = default;
    virtual bool init(CompressorMode mode) = 0;
    virtual bool shutdown() = 0;
    virtual unsigned int compressedSizeBound(unsigned int size) = 0;
    /// `size` holds the destination's capacity on entry and the bytes produced on success.
    virtual bool compress(const unsigned char* src, unsigned int srcSize, unsigned char* dst, unsigned int& size) = 0;
    virtual bool uncompress(const unsigned char* src, unsigned int srcSize, unsigned char* dst,
                            unsigned int& size) = 0;
};

class CompressorZlib : public Compressor {
public:
    CompressorZlib() = default;
    ~CompressorZlib() override;
    CompressorZlib(const CompressorZlib&) = delete;
    CompressorZlib& operator=(const CompressorZlib&) = delete;
    bool init(CompressorMode mode) override;
    bool shutdown() override;
    unsigned int compressedSizeBound(unsigned int size) override;
    bool compress(const unsigned char* src, unsigned int srcSize, unsigned char* dst, unsigned int& size) override;
    bool uncompress(const unsigned char* src, unsigned int srcSize, unsigned char* dst, unsigned int& size) override;

private:
    /// One whole-buffer deflate or inflate of src into dst (size bytes of room): zlib's result, and
    /// the bytes produced since the stream was last reset.
    int finish(int (*step)(z_streamp, int), const unsigned char* src, unsigned int srcSize, unsigned char* dst,
               unsigned int size, uLong& produced);

    int m_mode = 0;
    bool m_ready = false;
    z_stream m_stream{};
};

class FrameCodecNone : public FrameCodec {
public:
    using FrameCodec::FrameCodec;
    bool init(CodecMode) override { return true; }
    bool shutdown() override { return true; }
    bool encode(const Frame& frame, const Scene& scene, StreamFile& sf) override;
    bool decode(StreamFile& sf, unsigned int encodedSize, const Scene& scene, Frame& frame) override;
};

class FrameCodecZlib : public FrameCodec {
public:
    using FrameCodec::FrameCodec;
    bool init(CodecMode mode) override;
    bool shutdown() override;
    bool encode(const Frame& frame, const Scene& scene, StreamFile& sf) override;
    bool decode(StreamFile& sf, unsigned int encodedSize, const Scene& scene, Frame& frame) override;

private:
    CompressorZlib m_zlib;
    std::vector<unsigned char> m_scratch;
};

class FrameCodecBlosc : public FrameCodec {
public:
    using FrameCodec::FrameCodec;
    bool init(CodecMode mode) override;
    bool shutdown() override;
    bool encode(const Frame& frame, const Scene& scene, StreamFile& sf) override;
    bool decode(StreamFile& sf, unsigned int encodedSize, const Scene& scene, Frame& frame) override;

private:
    std::vector<unsigned char> m_scratch;
};

// Process-wide blosc settings and counters.
extern int envBloscCompressionLevel;
extern int envBloscNumThreads;
extern int envBloscShuffle;
extern int bloscRefcount;
extern std::atomic<int> bloscContextCount;

class FrameCodecFactoryBase {
public:
    virtual ~FrameCodecFactoryBase() = default;
    virtual FrameCodec* manufacture() = 0;
    virtual void recycle(FrameCodec* codec) = 0;
};

template <typename Codec>
class FrameCodecFactory : public FrameCodecFactoryBase {
public:
    FrameCodec* manufacture() override { return new Codec(this); }
    void recycle(FrameCodec* codec) override { delete codec; }
    static FrameCodecFactory& instance() {
        static FrameCodecFactory f;
        return f;
    }
};

class FrameCodecFactoryManager {
public:
    static constexpr std::uint32_t NoneID = 0x656E6F6Eu;
    static constexpr std::uint32_t ZlibID = 0x62696C7Au;
    static constexpr std::uint32_t BloscID = 0x736F6C63u;

    static FrameCodecFactoryManager& instance();
    void registerFrameCodecFactory(std::uint32_t id, FrameCodecFactoryBase* factory);
    /// A new codec owned by the caller; id 0 means "none"; an unknown id throws StreamFileDataException.
    FrameCodec* manufacture(std::uint32_t id);
    void recycle(FrameCodec*& codec);
    static std::uint32_t getCodecID(const std::string& name);
    static std::string getCodecIDString(std::uint32_t id);

private:
    FrameCodecFactoryManager();
    std::map<std::uint32_t, FrameCodecFactoryBase*> m_factories;
};

}  // namespace Ybake
