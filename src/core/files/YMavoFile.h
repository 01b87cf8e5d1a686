#pragma once

#include <orvo/Yhmat3.h>
#include <orvo/Yvec2.h>
#include <orvo/Yvec3.h>
#include <zlib.h>

#include <string>

#include "YMavoAffineMatrix.h"
#include "YMavoColour3.h"
#include "YMavoGzInput.h"
#include "YMavoTag.h"

class YBuffer;
class YMavoSubd;

/// Tagged values on gzip streams: each value is its tag's 8 bytes (none for a blank tag), then
/// its little-endian bytes; texts and buffers carry an unsigned 64-bit length first. Shared by the
/// groom, update and bind-pose files.
///
/// Writes return whether zlib took every byte (a failed write leaves zlib's error set on the
/// stream, which the file writers check before they keep a file). Reads return false, with one
/// error line, when the tag differs (its 8 bytes stay consumed and the value keeps its content) or
/// when the stream ends inside the value (the value keeps its content; a text is left empty).
class YMavoFile {
public:
    /// Writes the bare tag, a section marker (nothing for a blank tag).
    static bool write(const YMavoTag& tag, gzFile& stream);

    static bool write(const YMavoTag& tag, bool value, gzFile& stream);
    static bool write(const YMavoTag& tag, char value, gzFile& stream);
    static bool write(const YMavoTag& tag, unsigned char value, gzFile& stream);
    static bool write(const YMavoTag& tag, short value, gzFile& stream);
    static bool write(const YMavoTag& tag, unsigned short value, gzFile& stream);
    static bool write(const YMavoTag& tag, int value, gzFile& stream);
    static bool write(const YMavoTag& tag, unsigned int value, gzFile& stream);
    static bool write(const YMavoTag& tag, long value, gzFile& stream);
    static bool write(const YMavoTag& tag, unsigned long value, gzFile& stream);
    static bool write(const YMavoTag& tag, float value, gzFile& stream);
    static bool write(const YMavoTag& tag, double value, gzFile& stream);
    static bool write(const YMavoTag& tag, const Yvec2<float>& value, gzFile& stream);
    static bool write(const YMavoTag& tag, const Yvec2<double>& value, gzFile& stream);
    static bool write(const YMavoTag& tag, const Yvec3<float>& value, gzFile& stream);
    static bool write(const YMavoTag& tag, const Yvec3<double>& value, gzFile& stream);
    static bool write(const YMavoTag& tag, const Yhmat3<float>& value, gzFile& stream);
    static bool write(const YMavoTag& tag, const Yhmat3<double>& value, gzFile& stream);
    static bool write(const YMavoTag& tag, const YMavoAffineMatrix<float>& value, gzFile& stream);
    static bool write(const YMavoTag& tag, const YMavoAffineMatrix<double>& value, gzFile& stream);
    static bool write(const YMavoTag& tag, const YMavoColour3<unsigned char>& value, gzFile& stream);
    static bool write(const YMavoTag& tag, const std::string& value, gzFile& stream);
    static bool write(const YMavoTag& tag, const YBuffer& value, gzFile& stream);

    /// Reads a section marker; a blank tag reads nothing. The flag is not used.
    static bool read(const YMavoTag& tag, YMavoGzInput& stream, bool verbose = false);

    /// Reads a value under `tag`; with `verbose` a read value is reported on the debug level.
    static bool read(const YMavoTag& tag, bool& value, YMavoGzInput& stream, bool verbose = false);
    static bool read(const YMavoTag& tag, char& value, YMavoGzInput& stream, bool verbose = false);
    static bool read(const YMavoTag& tag, unsigned char& value, YMavoGzInput& stream, bool verbose = false);
    static bool read(const YMavoTag& tag, short& value, YMavoGzInput& stream, bool verbose = false);
    static bool read(const YMavoTag& tag, unsigned short& value, YMavoGzInput& stream, bool verbose = false);
    static bool read(const YMavoTag& tag, int& value, YMavoGzInput& stream, bool verbose = false);
    static bool read(const YMavoTag& tag, unsigned int& value, YMavoGzInput& stream, bool verbose = false);
    static bool read(const YMavoTag& tag, long& value, YMavoGzInput& stream, bool verbose = false);
    static bool read(const YMavoTag& tag, unsigned long& value, YMavoGzInput& stream, bool verbose = false);
    static bool read(const YMavoTag& tag, float& value, YMavoGzInput& stream, bool verbose = false);
    static bool read(const YMavoTag& tag, double& value, YMavoGzInput& stream, bool verbose = false);
    static bool read(const YMavoTag& tag, Yvec2<float>& value, YMavoGzInput& stream, bool verbose = false);
    static bool read(const YMavoTag& tag, Yvec2<double>& value, YMavoGzInput& stream, bool verbose = false);
    static bool read(const YMavoTag& tag, Yvec3<float>& value, YMavoGzInput& stream, bool verbose = false);
    static bool read(const YMavoTag& tag, Yvec3<double>& value, YMavoGzInput& stream, bool verbose = false);
    static bool read(const YMavoTag& tag, Yhmat3<float>& value, YMavoGzInput& stream, bool verbose = false);
    static bool read(const YMavoTag& tag, Yhmat3<double>& value, YMavoGzInput& stream, bool verbose = false);
    static bool read(const YMavoTag& tag, YMavoAffineMatrix<float>& value, YMavoGzInput& stream,
                     bool verbose = false);
    static bool read(const YMavoTag& tag, YMavoAffineMatrix<double>& value, YMavoGzInput& stream,
                     bool verbose = false);
    static bool read(const YMavoTag& tag, YMavoColour3<unsigned char>& value, YMavoGzInput& stream,
                     bool verbose = false);
    /// Empties the text first; a stored length of 0 or less leaves it empty. The bytes are read
    /// in pieces, so a damaged length costs no more memory than the stream really holds.
    static bool read(const YMavoTag& tag, std::string& value, YMavoGzInput& stream, bool verbose = false);
    /// A stored size of 0 or less leaves the buffer as it was.
    static bool read(const YMavoTag& tag, YBuffer& value, YMavoGzInput& stream, bool verbose = false);

    /// The reads above from zlib's own gzip file interface.
    static bool read(const YMavoTag& tag, gzFile& stream, bool verbose = false) {
        YMavoGzInput input(stream);
        return read(tag, input, verbose);
    }
    template <class T>
    static bool read(const YMavoTag& tag, T& value, gzFile& stream, bool verbose = false) {
        YMavoGzInput input(stream);
        return read(tag, value, input, verbose);
    }

    /// Writes the surface as the texts "SUBDTOPO", "SUBDVH0" (hull positions mapped by
    /// `transform`) and "SUBDUV0".
    static bool writeSubdInfo(const YMavoSubd& surface, gzFile& stream, const Yhmat3<double>& transform);
    /// Reads the three texts and rebuilds each part of the surface from a non-empty one; true when
    /// all three tags matched. `allDecoded`, when given, tells whether every part was read and
    /// accepted by its decoder.
    static bool readSubdInfo(YMavoSubd& surface, gzFile& stream, bool* allDecoded = nullptr);
    static bool readSubdInfo(YMavoSubd& surface, YMavoGzInput& stream, bool* allDecoded = nullptr);

    /// Raw write callback (the context is a gzFile*): writes `count` bytes in pieces zlib accepts,
    /// or straight into the compressor when the stream is a save's output; returns the bytes
    /// written, 0 on an error.
    static unsigned long writeAny(const void* bytes, unsigned long count, void* stream);
    /// Raw read callback (the context is a gzFile*): reads up to `count` bytes in pieces; returns
    /// the bytes read (fewer at the end of the stream), 0 on an error.
    static unsigned long readAny(void* bytes, unsigned long count, void* stream);
    /// Reads up to `count` bytes: the bytes read (fewer at the end of the stream), 0 on an error.
    static unsigned long readAny(void* bytes, unsigned long count, YMavoGzInput& stream) {
        return stream.read(bytes, count);
    }
    /// An input is passed by reference, never as a callback context.
    static unsigned long readAny(void* bytes, unsigned long count, YMavoGzInput* stream) = delete;

    /// Reads `count` elements of T (plain bytes) into the end of `out`, growing it piece by piece
    /// as the bytes arrive; false when the stream ends first (the elements read stay appended).
    template <class Vector, class Stream>
    static bool readArray(Vector& out, unsigned long count, Stream& stream);

private:
    static unsigned long pull(gzFile& stream, void* bytes, unsigned long count) {
        return readAny(bytes, count, &stream);
    }
    static unsigned long pull(YMavoGzInput& stream, void* bytes, unsigned long count) {
        return stream.read(bytes, count);
    }
    static unsigned long remainingBound(gzFile&) { return 0; }
    static unsigned long remainingBound(YMavoGzInput& stream) { return stream.remainingBound(); }
};

template <class Vector, class Stream>
bool YMavoFile::readArray(Vector& out, unsigned long count, Stream& stream) {
    using T = typename Vector::value_type;
    // Room for all elements the stream can still hold is taken at once; beyond that the array
    // grows in pieces from 64 KiB, doubling up to 16 MiB, so a damaged count cannot ask for much more
    // memory than the file holds.
    const unsigned long fits = remainingBound(stream) / sizeof(T);
    const unsigned long room = count < fits ? count : fits;
    if (room > out.capacity() - out.size()) out.reserve(out.size() + room);
    const unsigned long largest = (16ul << 20) / sizeof(T) + 1;
    unsigned long piece = (64ul << 10) / sizeof(T) + 1;
    for (; count > 0; piece = piece < largest / 2 ? 2 * piece : largest) {
        // No piece larger than the stream can still hold: a damaged count then costs no large
        // cleared allocation before the read finds the data missing.
        const unsigned long left = remainingBound(stream) / sizeof(T);
        const unsigned long most = left == 0 || left >= piece ? piece : left + 1;
        const unsigned long n = count < most ? count : most;
        const unsigned long at = out.size();
        out.resize(at + n);
        const unsigned long got = pull(stream, out.data() + at, n * sizeof(T));
        if (got != n * sizeof(T)) {
            out.resize(at + got / sizeof(T));
            return false;
        }
        count -= n;
    }
    return true;
}
