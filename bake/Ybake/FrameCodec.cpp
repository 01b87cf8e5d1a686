/*
 * Writes frames to a stream file and reads them back, raw, through zlib or through blosc, and maps
 * 32-bit ids to the factories that make these codecs. A caller gets a codec from the manager,
 * calls init with a mode, encodes or decodes, then calls shutdown and hands the codec back to
 * recycle. Decoding fills the buffer the frame already has and never resizes it, so the frame must
 * be sized first. Zlib streams and scratch buffers belong to one codec object, while the blosc
 * settings, reference count and call counter are shared by the process.
 */
#include "FrameCodec.h"

#include <blosc.h>
#include <cstdlib>
#include <cstdio>
#include <iostream>
#include <mutex>

#include "Scene.h"
#include "StreamFile.h"
#include "YbakeDiag.h"

namespace Ybake {

// These three defaults hold unless the environment overrides them when the blosc reference count
// leaves zero.
int envBloscCompressionLevel = 9;
int envBloscNumThreads = 4;
int envBloscShuffle = 1;
// Blosc inits not yet matched by a shutdown; read and changed only under bloscSetupMutex.
int bloscRefcount = 0;
// Blosc compress and decompress calls now running, in both directions together; it picks the
// global or the context API and is unrelated to bloscRefcount.
std::atomic<int> bloscContextCount{0};

namespace {
// Set-up and tear-down of the shared blosc state are serialised; encodes and decodes are not.
std::mutex& bloscSetupMutex() {
    static std::mutex m;
    return m;
}
}  // namespace

// ---- zlib compressor ----

CompressorZlib::~CompressorZlib() {
    if (m_mode != 0) shutdown();
}

bool CompressorZlib::init(CompressorMode mode) {
    // The old stream must be ended before m_mode changes, because shutdown picks deflateEnd or
    // inflateEnd by the old mode.
    if (m_ready) shutdown();
    m_mode = mode;
    m_stream = z_stream{};
    if (mode == Compress) {
        // m_ready records whether zlib opened the stream; compress, uncompress and
        // compressedSizeBound refuse to work without it.
        m_ready = deflateInit(&m_stream, Z_DEFAULT_COMPRESSION) == Z_OK;
    } else if (mode == Uncompress) {
        m_stream.next_in = Z_NULL;
        m_stream.avail_in = 0;
        m_ready = inflateInit(&m_stream) == Z_OK;
    }
    return true;
}

bool CompressorZlib::shutdown() {
    if (m_ready) {
        if (m_mode == Compress) deflateEnd(&m_stream);
        if (m_mode == Uncompress) inflateEnd(&m_stream);
    }
    m_ready = false;
    m_mode = 0;
    return true;
}

// Returns 0 when no deflate stream is open, which FrameCodecZlib::encode takes as failure. With an
// open stream the bound is above 0 even for empty input.
unsigned int CompressorZlib::compressedSizeBound(unsigned int size) {
    return m_mode == Compress && m_ready ? static_cast<unsigned int>(deflateBound(&m_stream, size)) : 0;
}

int CompressorZlib::finish(int (*step)(z_streamp, int), const unsigned char* src, unsigned int srcSize,
                           unsigned char* dst, unsigned int size, uLong& produced) {
    m_stream.next_in = const_cast<unsigned char*>(src);
    m_stream.avail_in = srcSize;
    m_stream.next_out = dst;
    m_stream.avail_out = size;
    // Z_FINISH in a single call means all input is present and dst must hold the whole result;
    // anything but Z_STREAM_END is a failure to the callers.
    const int rc = step(&m_stream, Z_FINISH);
    // total_out counts from the last reset, so both callers reset the stream after every attempt,
    // failed ones included.
    produced = m_stream.total_out;
    return rc;
}

bool CompressorZlib::compress(const unsigned char* src, unsigned int srcSize, unsigned char* dst,
                              unsigned int& size) {
    if (m_mode != Compress || !m_ready) return false;
    uLong produced = 0;
    const int rc = finish(deflate, src, srcSize, dst, size, produced);
    bool ok = false;
    if (rc == Z_STREAM_END && produced <= size) {
        // Capacity turns into length here: the caller writes exactly this many bytes to the file.
        size = static_cast<unsigned int>(produced);
        ok = true;
    } else if (rc == Z_STREAM_ERROR) {
        YBAKE_WARN("deflate() returned stream error");
    } else if (rc == Z_STREAM_END) {
        YBAKE_WARN("deflate() returned larger size (" << produced << ") than expected (" << size << ")");
    } else {
        YBAKE_WARN("deflate() returned unexpected value (" << rc << ")");
    }
    deflateReset(&m_stream);
    return ok;
}

bool CompressorZlib::uncompress(const unsigned char* src, unsigned int srcSize, unsigned char* dst,
                                unsigned int& size) {
    if (m_mode != Uncompress || !m_ready) return false;
    uLong produced = 0;
    const int rc = finish(inflate, src, srcSize, dst, size, produced);
    bool ok = false;
    // Unlike compress, size is an exact expectation here: with size 100, a stream that inflates to
    // 90 bytes is rejected.
    if (rc == Z_STREAM_END && produced == size) {
        ok = true;
    } else if (rc == Z_STREAM_END) {
        YBAKE_WARN("inflate() returned different size (" << produced << ") than expected (" << size << ")");
    } else if (rc == Z_DATA_ERROR) {
        YBAKE_WARN("inflate() returned data error");
    } else if (rc == Z_MEM_ERROR) {
        YBAKE_WARN("inflate() returned mem error");
    } else if (rc == Z_STREAM_ERROR) {
        YBAKE_WARN("inflate() returned stream error");
    } else {
        YBAKE_WARN("inflate() returned unexpected value (" << rc << ")");
    }
    inflateReset(&m_stream);
    return ok;
}

// ---- codecs ----

bool FrameCodecNone::encode(const Frame& frame, const Scene&, StreamFile& sf) {
    const std::size_t n = frame.getFrameSize();
    // An empty frame may have a null data pointer, so nothing is written and the encoding takes
    // zero bytes.
    if (n == 0) return true;
    return sf.write(frame.getData(), n) == static_cast<std::int64_t>(n);
}

bool FrameCodecNone::decode(StreamFile& sf, unsigned int encodedSize, const Scene&, Frame& frame) {
    if (frame.getBufferSize() < encodedSize) return false;
    if (encodedSize == 0) return true;
    return sf.read(frame.getData(), encodedSize) == static_cast<std::int64_t>(encodedSize);
}

// The cast relies on Encode and Compress both being 1, and Decode and Uncompress both being 2.
bool FrameCodecZlib::init(CodecMode mode) { return m_zlib.init(Compressor::CompressorMode(mode)); }
bool FrameCodecZlib::shutdown() { return m_zlib.shutdown(); }

bool FrameCodecZlib::encode(const Frame& frame, const Scene&, StreamFile& sf) {
    const unsigned int n = frame.getFrameSize();
    unsigned int cap = m_zlib.compressedSizeBound(n);
    if (cap == 0) return false;
    m_scratch.resize(cap);
    // Stands in for the null pointer of an empty frame; zlib still writes a short, valid stream
    // for zero bytes.
    static const unsigned char empty = 0;
    if (!m_zlib.compress(n ? frame.getData() : &empty, n, m_scratch.data(), cap)) return false;
    return sf.write(m_scratch.data(), cap) == static_cast<std::int64_t>(cap);
}

bool FrameCodecZlib::decode(StreamFile& sf, unsigned int encodedSize, const Scene&, Frame& frame) {
    // The encoded size comes from the file: it can be no larger than what is left of the file, which
    // a short read below detects before anything is inflated.
    m_scratch.resize(encodedSize);
    if (encodedSize && sf.read(m_scratch.data(), encodedSize) != static_cast<std::int64_t>(encodedSize))
        return false;
    unsigned int size = static_cast<unsigned int>(frame.getBufferSize());
    // Inflate rejects a null output pointer even when no output is due, so an empty buffer gets
    // this byte's address with a size of 0.
    static unsigned char sink = 0;
    return m_zlib.uncompress(m_scratch.data(), encodedSize, size ? frame.getData() : &sink, size);
}

bool FrameCodecBlosc::init(CodecMode) {
    std::lock_guard<std::mutex> g(bloscSetupMutex());
    // Only the first init starts blosc and reads the environment; later ones just count. Two inits
    // need two shutdowns, and the second of those destroys blosc.
    if (bloscRefcount != 0) {
        ++bloscRefcount;
        return true;
    }
    blosc_init();
    if (const char* v = std::getenv("BAKE_BLOSC_CLEVEL")) envBloscCompressionLevel = std::atoi(v);
    if (const char* v = std::getenv("BAKE_BLOSC_NTHREADS")) envBloscNumThreads = std::atoi(v);
    if (const char* v = std::getenv("BAKE_BLOSC_SHUFFLE")) envBloscShuffle = std::atoi(v);
    blosc_set_nthreads(envBloscNumThreads);
    if (EnvVars::get().verbosity >= 3)
        std::cout << "[Bake-" << g_BAKE_KVER << "] info :: " << "Init Blosc codec using #" << envBloscNumThreads
                  << " threads, and compression level " << envBloscCompressionLevel
                  << " shuffle = " << envBloscShuffle << "\n"
                  << std::endl;
    ++bloscRefcount;
    return true;
}

bool FrameCodecBlosc::shutdown() {
    std::lock_guard<std::mutex> g(bloscSetupMutex());
    if (bloscRefcount == 0) {
        YBAKE_GATED_ERROR("Blosc refcount was zero when FrameCodecBlosc::shutdown was called\n");
    } else if (bloscRefcount == 1) {
        blosc_destroy();
        bloscRefcount = 0;
    } else {
        --bloscRefcount;
    }
    return true;
}

bool FrameCodecBlosc::encode(const Frame& frame, const Scene&, StreamFile& sf) {
    const std::size_t n = frame.getFrameSize();
    // The blosc bound in 64 bits: a frame within 16 bytes of 4 GiB must not wrap to a tiny buffer.
    const std::size_t cap = n + BLOSC_MAX_OVERHEAD;
    // Blosc reports sizes as int, so the bound must fit in one. With the 16 bytes of overhead, the
    // largest accepted frame is 2147483631 bytes.
    if (cap > 0x7FFFFFFFu) {
        YBAKE_GATED_ERROR("Error occured during blosc compression of Frame; error code : " << -1);
        return false;
    }
    if (m_scratch.size() < cap) m_scratch.resize(cap);
    static const unsigned char empty = 0;
    const void* src = n ? static_cast<const void*>(frame.getData()) : &empty;
    int r;
    // fetch_add returns the earlier count, so only a call that finds no other running uses blosc's
    // global state and its threads. Overlapping calls take the context variant with one thread
    // each; the count must drop again on every path.
    if (bloscContextCount.fetch_add(1) <= 0)
        r = blosc_compress(envBloscCompressionLevel, envBloscShuffle, 4, n, src, m_scratch.data(), cap);
    else
        r = blosc_compress_ctx(envBloscCompressionLevel, envBloscShuffle, 4, n, src, m_scratch.data(), cap,
                               "blosclz", 0, 1);
    bloscContextCount.fetch_sub(1);
    if (r == 0) {
        YBAKE_GATED_ERROR("Frame is incompressible; Blosc failed\n");
        return false;
    }
    if (r < 0) {
        YBAKE_GATED_ERROR("Error occured during blosc compression of Frame; error code : " << r);
        return false;
    }
    // Only the r bytes produced are written; the scratch buffer is at least as large as the bound
    // and may keep a bigger size from an earlier frame.
    return sf.write(m_scratch.data(), static_cast<std::size_t>(r)) == r;
}

bool FrameCodecBlosc::decode(StreamFile& sf, unsigned int encodedSize, const Scene&, Frame& frame) {
    m_scratch.resize(encodedSize);
    if (encodedSize == 0 || sf.read(m_scratch.data(), encodedSize) != static_cast<std::int64_t>(encodedSize))
        return false;
    // blosc trusts the sizes in its own header; check them against what was read before handing
    // the buffer over, so a damaged frame cannot make it read past the scratch bytes.
    std::size_t nbytes = 0, cbytes = 0, blocksize = 0;
    if (encodedSize < BLOSC_MIN_HEADER_LENGTH) {
        YBAKE_GATED_ERROR("blosc decompression error");
        return false;
    }
    blosc_cbuffer_sizes(m_scratch.data(), &nbytes, &cbytes, &blocksize);
    if (cbytes != encodedSize || nbytes > frame.getBufferSize() ||
        blosc_cbuffer_validate(m_scratch.data(), encodedSize, &nbytes) != 0) {
        YBAKE_GATED_ERROR("blosc decompression error");
        return false;
    }
    // Must come before decompression, whose result of 0 would count as an error below.
    if (nbytes == 0) return true;
    int r;
    if (bloscContextCount.fetch_add(1) <= 0)
        r = blosc_decompress(m_scratch.data(), frame.getData(), frame.getBufferSize());
    else
        r = blosc_decompress_ctx(m_scratch.data(), frame.getData(), frame.getBufferSize(), 1);
    bloscContextCount.fetch_sub(1);
    if (r <= 0) {
        YBAKE_GATED_ERROR("blosc decompression error");
        return false;
    }
    return true;
}

// ---- registry ----

FrameCodecFactoryManager::FrameCodecFactoryManager() {
    // The manager stores pointers without owning them; these factories are function-local statics.
    registerFrameCodecFactory(NoneID, &FrameCodecFactory<FrameCodecNone>::instance());
    registerFrameCodecFactory(ZlibID, &FrameCodecFactory<FrameCodecZlib>::instance());
    registerFrameCodecFactory(BloscID, &FrameCodecFactory<FrameCodecBlosc>::instance());
}

FrameCodecFactoryManager& FrameCodecFactoryManager::instance() {
    static FrameCodecFactoryManager m;
    return m;
}

void FrameCodecFactoryManager::registerFrameCodecFactory(std::uint32_t id, FrameCodecFactoryBase* factory) {
    // Registering an id again replaces its factory.
    m_factories[id] = factory;
}

FrameCodec* FrameCodecFactoryManager::manufacture(std::uint32_t id) {
    if (id == 0) id = NoneID;
    const auto it = m_factories.find(id);
    if (it == m_factories.end() || !it->second)
        throw StreamFileDataException(__FILE__, __LINE__,
                                      "Unrecognised Bake codecID (%s) -- cannot Manufacture FrameCodec",
                                      getCodecIDString(id).c_str());
    // The built-in factories return a codec on which init has not yet been called.
    return it->second->manufacture();
}

void FrameCodecFactoryManager::recycle(FrameCodec*& codec) {
    if (!codec) return;
    if (!codec->getFactory())
        throw StreamFileDataException(__FILE__, __LINE__, "NULL factory -- cannot Recycle FrameCodec (%p)",
                                      static_cast<void*>(codec));
    // The built-in factories delete the codec. Deletion does not lower bloscRefcount, so a blosc
    // codec needs its shutdown first.
    codec->getFactory()->recycle(codec);
    codec = nullptr;
}

std::uint32_t FrameCodecFactoryManager::getCodecID(const std::string& name) {
    std::uint32_t id = 0;
    for (std::size_t i = 0; i < name.size(); ++i)
        id |= static_cast<std::uint32_t>(static_cast<unsigned char>(name[i])) << ((8 * i) % 32);
    return id;
}

std::string FrameCodecFactoryManager::getCodecIDString(std::uint32_t id) {
    std::string s;
    for (int i = 0; i < 4; ++i) {
        // Reads the low byte first and drops unprintable bytes, so BloscID prints as "clos"; an id
        // with no printable byte, such as 0, prints as 0x00000000.
        const unsigned c = (id >> (8 * i)) & 0xFFu;
        if (c >= 0x20 && c <= 0x7E) s += static_cast<char>(c);
    }
    if (s.empty()) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "0x%08X", id);
        s = buf;
    }
    return s;
}

}  // namespace Ybake
