#pragma once
// Shared fixtures of the groom-file tests: captured messages, a small surface, gzip helpers.

#include <orvo/Yvec3.h>
#include <zlib.h>

#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "YMavoMsg.h"

class YMavoFur;
class YMavoSubd;

namespace groomtest {

/// Collects error, warning and (optionally) debug lines while it lives.
class MessageCapture {
public:
    explicit MessageCapture(bool withDebug = false);
    ~MessageCapture();
    MessageCapture(const MessageCapture&) = delete;
    MessageCapture& operator=(const MessageCapture&) = delete;

    std::string errors() const { return m_error.str(); }
    std::string warnings() const { return m_warn.str(); }
    std::string debug() const { return m_debug.str(); }

private:
    std::stringbuf m_error, m_warn, m_debug;
    std::streambuf* m_oldError;
    std::streambuf* m_oldWarn;
    std::streambuf* m_oldDebug;
    YMavoMsgLevel m_oldLevel;
};

/// A grid of nx × nz quads on the plane y = height, x and z from 0 to nx and nz, with one UV per
/// hull vertex (u = x / nx, v = z / nz).
void makeGrid(YMavoSubd& surface, unsigned nx, unsigned nz, float height = 0.0f);

/// Fills an empty fur with `strands` strands on a 4 × 3 grid: crooked vertices, vertex colours,
/// random flags and scales, and user attributes of several types stored in groom files. `seed`
/// makes different grooms.
void makeGroom(YMavoFur& fur, std::size_t strands, unsigned seed);

/// Every difference between two furs in what a format 24 file holds (surface, settings, stored
/// attributes, vertices), one line each; empty when they agree.
std::string groomDifferences(const YMavoFur& a, const YMavoFur& b);

/// The three serialised surface buffers (topology, hull vertices, UVs) of a surface.
std::vector<std::string> surfaceBuffers(const YMavoSubd& surface);

/// The whole decompressed content of a gzip (or plain) file; fails the test when it cannot be read.
std::string gunzipFile(const std::string& path);
/// Writes `bytes` as one gzip stream at level 6.
void gzipFile(const std::string& path, const std::string& bytes);

/// True when zlib's gzread takes the whole file without an error: deflate data, CRC-32 and length.
bool zlibAccepts(const std::string& path);

/// Where the deflate data of a gzip file's first member lies: after its header and the header's
/// optional fields, up to the 8-byte trailer of a file of one member. {0, 0} when it is no gzip.
std::pair<std::size_t, std::size_t> deflateSpan(const std::string& gz);

/// For `count` places spread evenly over the deflate data of the gzip file `compressed`, writes the
/// file with that one byte changed at `path` (a different change each time, so that single bits and
/// whole bytes both change) and calls `check(offset, zlibTakesIt)`. Fails the test when the file
/// has fewer than 1000 bytes of deflate data.
void forEachDeflateFlip(const std::string& compressed, const std::string& path, std::size_t count,
                        const std::function<void(std::size_t, bool)>& check);

/// The byte forms of little-endian values, for building streams by hand.
template <class T>
std::string bytesOf(const T& value) {
    return std::string(reinterpret_cast<const char*>(&value), sizeof(T));
}
inline std::string tagBytes(const char* name) {
    std::string t(name);
    t.resize(8, ' ');
    return t;
}

/// Runs `script` (a file of this test folder) with the system Python; returns its standard
/// output and fails the test on a non-zero exit.
std::string runPython(const std::string& script, const std::vector<std::string>& args,
                      const std::string& input = {});

/// The lines of a text.
std::vector<std::string> lines(const std::string& text);

/// A copy of the fur's vertex positions.
std::vector<Yvec3<float>> positionsOf(const YMavoFur& fur);

/// Runs `action` while files may not grow beyond `maxFileBytes` (a full disk as the writer sees
/// it: writes past it fail with EFBIG); returns the action's result, -1 when no limit could be set.
int runUnderFileSizeLimit(unsigned long maxFileBytes, int (*action)(void*), void* context);

/// The folder of this test area's sources.
std::string testSourceDir();

}  // namespace groomtest
