/*
 * Stores and loads tagged values on gzip streams, with no index, so a reader must ask for the same
 * tags and types in the order they were written. Fixed-size values pass through writeValue and
 * readValue, which the macro below wraps for each type; texts and buffers add a length through
 * writeBytesRecord and readLength. Written bytes leave through writeAny, and read bytes arrive
 * through YMavoGzInput. Writers carry on after a failure and return the combined result, while a
 * single read stops at its first problem. The surface functions build on the text records, one for
 * each part.
 */
#include "YMavoFile.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <ostream>
#include <type_traits>

#include "YBuffer.h"
#include "YMavoMsg.h"
#include "YMavoSubd.h"
#include "YMavoSubd_IO.h"
#include "detail/YMavoGzOutput.h"

// Lengths and long values are written as their memory bytes. Where long has 4 bytes, as on 64-bit
// Windows, the records would have another size and the files would not be interchangeable.
static_assert(sizeof(long) == 8 && sizeof(unsigned long) == 8, "file values assume 64-bit longs");
// writeValue stores sizeof(T) bytes, so padding inside a vector or matrix would end up in the file
// and shift all that follows.
static_assert(sizeof(Yvec2<float>) == 8 && sizeof(Yvec2<double>) == 16, "vectors are packed");
static_assert(sizeof(Yvec3<float>) == 12 && sizeof(Yvec3<double>) == 24, "vectors are packed");
static_assert(sizeof(Yhmat3<float>) == 64 && sizeof(Yhmat3<double>) == 128, "matrices are packed");

namespace {

// zlib moves an unsigned int per call and reports it as an int: stay well below 2^31.
constexpr unsigned long kMaxPiece = 1ul << 30;

// A short write counts as a failure, and a count of 0 succeeds because writeAny then returns 0 as
// well.
bool putBytes(const void* bytes, unsigned long count, gzFile& stream) {
    return YMavoFile::writeAny(bytes, count, &stream) == count;
}

// A blank tag succeeds without writing; getTag skips it in the same way, so both sides must agree
// on which values are untagged.
bool putTag(const YMavoTag& tag, gzFile& stream) {
    return tag.isBlank() || putBytes(tag.data(), YMavoTag::Size, stream);
}

void reportMismatch(const char* label, const YMavoTag& tag) {
    yMavoMsg << yMavoError << "YMavoFile::read() (" << label << ") - Did not get expected tag '"
             << tag.string() << "'" << std::endl;
}

void reportShort(const char* label, const YMavoTag& tag) {
    yMavoMsg << yMavoError << "YMavoFile::read() (" << label << ") - Stream ended inside the value of tag '"
             << tag.string() << "'" << std::endl;
}

// Reads the 8 tag bytes (bytes the stream does not deliver stay spaces) and compares them.
bool getTag(const YMavoTag& expected, YMavoGzInput& stream, const char* label) {
    if (expected.isBlank()) return true;
    YMavoTag found;
    stream.read(found.data(), YMavoTag::Size);
    if (found == expected) return true;
    reportMismatch(label, expected);
    return false;
}

// How a value appears in a debug line.
template <class T>
void printValue(std::ostream& out, const T& v) {
    if constexpr (std::is_same<T, bool>::value) {
        out << (v ? "true" : "false");
    } else if constexpr (std::is_arithmetic<T>::value) {
        out << v;
    } else if constexpr (std::is_same<T, YMavoColour3<unsigned char>>::value) {
        // Streamed as unsigned char the channels would print as characters; as int they read like
        // 255 0 128.
        out << int(v.r) << ' ' << int(v.g) << ' ' << int(v.b);
    } else {
        using E = std::remove_reference_t<decltype(*v.data())>;
        // The element count follows from the sizes: a Yvec3<float> has 12 / 4 = 3 numbers, a
        // Yhmat3<double> 128 / 8 = 16.
        constexpr int n = sizeof(T) / sizeof(E);
        for (int i = 0; i < n; ++i) out << (i ? " " : "") << v.data()[i];
    }
}

template <class T>
bool writeValue(const YMavoTag& tag, const T& value, gzFile& stream) {
    static_assert(std::is_trivially_copyable<T>::value, "values are written as their bytes");
    const bool tagOk = putTag(tag, stream);
    if constexpr (std::is_same<T, bool>::value) {
        // A bool is stored as exactly one byte, 0 or 1, whatever its form in memory.
        const unsigned char byte = value ? 1 : 0;
        return putBytes(&byte, 1, stream) && tagOk;
    } else {
        // putBytes stands left of the && so that the value is still written when its tag failed;
        // the result is true only if both succeeded.
        return putBytes(&value, sizeof(T), stream) && tagOk;
    }
}

template <class T>
bool readValue(const YMavoTag& tag, T& value, YMavoGzInput& stream, bool verbose, const char* errorLabel,
               const char* debugLabel) {
    if (!getTag(tag, stream, errorLabel)) return false;
    T scratch;
    // The bytes land in a local array and reach the caller's value only when complete, which keeps
    // the old value intact on a failure.
    unsigned char bytes[sizeof(T)];
    if (stream.read(bytes, sizeof(T)) != sizeof(T)) {
        reportShort(errorLabel, tag);
        return false;
    }
    if constexpr (std::is_same<T, bool>::value) {
        // Any byte other than 0 counts as true. Copying a byte such as 2 straight into a bool
        // would be undefined behaviour.
        scratch = bytes[0] != 0;
    } else {
        // The byte array need not be aligned for T, so the bytes are copied rather than read
        // through a cast pointer.
        std::memcpy(static_cast<void*>(&scratch), bytes, sizeof(T));
    }
    value = scratch;
    if (verbose) {
        yMavoMsg << yMavoDebug << '\t' << debugLabel << ' ' << tag.string() << " = ";
        printValue(yMavoMsg, value);
        yMavoMsg << std::endl;
    }
    return true;
}

// The stored length of a text or buffer, read as a signed number (0 or less: no bytes follow).
bool readLength(const YMavoTag& tag, long& length, YMavoGzInput& stream, const char* label) {
    if (!getTag(tag, stream, label)) return false;
    // Writers store an unsigned length. One with its top bit set comes back negative here, and the
    // callers then take no bytes for it.
    long stored = 0;
    if (stream.read(&stored, sizeof(stored)) != sizeof(stored)) {
        reportShort(label, tag);
        return false;
    }
    length = stored;
    return true;
}

// The length goes before the bytes so a reader knows how many to fetch. The text "abc" under a
// non-blank tag takes 8 + 8 + 3 = 19 bytes; an empty one takes 16, and its data pointer is not
// touched.
bool writeBytesRecord(const YMavoTag& tag, const void* bytes, unsigned long count, gzFile& stream) {
    const bool tagOk = putTag(tag, stream);
    const bool countOk = putBytes(&count, sizeof(count), stream);
    return (count == 0 || putBytes(bytes, count, stream)) && tagOk && countOk;
}

}  // namespace

bool YMavoFile::write(const YMavoTag& tag, gzFile& stream) {
    return putTag(tag, stream);
}

// T is the parameter type of write; stripping its reference and const gives the output type of
// read, so const Yvec2<float>& yields Yvec2<float>&. The first label appears in error lines, the
// second in debug lines.
#define YMAVOFILE_VALUE(T, errorLabel, debugLabel)                                                    \
    bool YMavoFile::write(const YMavoTag& tag, T value, gzFile& stream) {                             \
        return writeValue(tag, value, stream);                                                        \
    }                                                                                                 \
    bool YMavoFile::read(const YMavoTag& tag, std::remove_const_t<std::remove_reference_t<T>>& value, \
                         YMavoGzInput& stream, bool verbose) {                                        \
        return readValue(tag, value, stream, verbose, errorLabel, debugLabel);                        \
    }

// Each line must match a pair of declarations in the header. A new type has to be trivially
// copyable and printable by printValue, through its data() or a branch of its own.
YMAVOFILE_VALUE(bool, "bool", "bool")
YMAVOFILE_VALUE(char, "uchar", "char")
YMAVOFILE_VALUE(unsigned char, "unsigned char", "unsigned char")
YMAVOFILE_VALUE(short, "short", "short")
YMAVOFILE_VALUE(unsigned short, "unsigned short", "unsigned short")
YMAVOFILE_VALUE(int, "int", "int")
YMAVOFILE_VALUE(unsigned int, "unsigned int", "unsigned int")
YMAVOFILE_VALUE(long, "long", "long")
YMAVOFILE_VALUE(unsigned long, "size_t", "size_t")
YMAVOFILE_VALUE(float, "float", "float")
YMAVOFILE_VALUE(double, "double", "double")
YMAVOFILE_VALUE(const Yvec2<float>&, "Yvec2f", "Yvec2f")
YMAVOFILE_VALUE(const Yvec2<double>&, "Yvec2d", "Yvec2d")
YMAVOFILE_VALUE(const Yvec3<float>&, "Yvec3f", "Yvec3f")
YMAVOFILE_VALUE(const Yvec3<double>&, "Yvec3d", "Yvec3d")
YMAVOFILE_VALUE(const Yhmat3<float>&, "Yhmat3f", "Yhmat3f")
YMAVOFILE_VALUE(const Yhmat3<double>&, "Yhmat3d", "Yhmat3d")
YMAVOFILE_VALUE(const YMavoAffineMatrix<float>&, "YMavoAffineMatrixf", "YMavoAffineMatrixf")
YMAVOFILE_VALUE(const YMavoAffineMatrix<double>&, "YMavoAffineMatrixd", "YMavoAffineMatrixd")
YMAVOFILE_VALUE(const YMavoColour3<unsigned char>&, "YMavoColour3c", "YMavoColour3c")

#undef YMAVOFILE_VALUE

bool YMavoFile::write(const YMavoTag& tag, const std::string& value, gzFile& stream) {
    // The length comes from size(), so zero bytes inside the text are stored like any others.
    return writeBytesRecord(tag, value.data(), value.size(), stream);
}

bool YMavoFile::write(const YMavoTag& tag, const YBuffer& value, gzFile& stream) {
    return writeBytesRecord(tag, value.data(), value.size(), stream);
}

bool YMavoFile::read(const YMavoTag& tag, YMavoGzInput& stream, bool) {
    return getTag(tag, stream, "void");
}

bool YMavoFile::read(const YMavoTag& tag, std::string& value, YMavoGzInput& stream, bool verbose) {
    // readArray appends to its target, so the old text has to go first.
    value.clear();
    long length = 0;
    if (!readLength(tag, length, stream, "string")) return false;
    if (length > 0 && !readArray(value, static_cast<unsigned long>(length), stream)) {
        // readArray keeps what arrived before the stream ended; clearing it stops a partial text
        // from passing for a whole one.
        value.clear();
        reportShort("string", tag);
        return false;
    }
    // The printed text stops at its first zero byte, while the size in brackets counts all of its
    // bytes.
    if (verbose)
        yMavoMsg << yMavoDebug << "\tstring " << tag.string() << "[" << value.size() << "] = \""
                 << value.c_str() << "\"" << std::endl;
    return true;
}

bool YMavoFile::read(const YMavoTag& tag, YBuffer& value, YMavoGzInput& stream, bool verbose) {
    long length = 0;
    if (!readLength(tag, length, stream, "YBuffer")) return false;
    if (length > 0) {
        // Collected in a temporary first, so a stream that ends early leaves the caller's buffer
        // unchanged.
        std::string bytes;
        if (!readArray(bytes, static_cast<unsigned long>(length), stream)) {
            reportShort("YBuffer", tag);
            return false;
        }
        value.set(bytes.data(), bytes.size());
    }
    if (verbose)
        yMavoMsg << yMavoDebug << "\tdata " << tag.string() << "[" << (length > 0 ? length : 0) << "]"
                 << std::endl;
    return true;
}

bool YMavoFile::writeSubdInfo(const YMavoSubd& surface, gzFile& stream, const Yhmat3<double>& transform) {
    const std::size_t topoSize = YMavoSubdIO::TopoToYSubdBufferSize(surface);
    const std::size_t vh0Size = YMavoSubdIO::VH0ToYSubdBufferSize(surface);
    const std::size_t uv0Size = YMavoSubdIO::UV0ToYSubdBufferSize(surface);
    std::string scratch;
    // One text serves all three parts. Reserving the largest size, 300 for parts of 100, 300 and
    // 200 bytes, spares the later resizes a reallocation.
    scratch.reserve(std::max(topoSize, std::max(vh0Size, uv0Size)));

    // The encoders receive a bare pointer and no size, so the text must have its exact length
    // before each call.
    scratch.resize(topoSize);
    YMavoSubdIO::TopoToYSubdBuffer(reinterpret_cast<unsigned char*>(&scratch[0]), surface);
    bool ok = write(YMavoTag("SUBDTOPO"), scratch, stream);
    scratch.resize(vh0Size);
    YMavoSubdIO::VH0ToYSubdBuffer(reinterpret_cast<unsigned char*>(&scratch[0]), surface, transform);
    // write stands left of the && so that each part is written even after an earlier failure,
    // which keeps the sequence of three records.
    ok = write(YMavoTag("SUBDVH0"), scratch, stream) && ok;
    scratch.resize(uv0Size);
    YMavoSubdIO::UV0ToYSubdBuffer(reinterpret_cast<unsigned char*>(&scratch[0]), surface);
    ok = write(YMavoTag("SUBDUV0"), scratch, stream) && ok;
    return ok;
}

bool YMavoFile::readSubdInfo(YMavoSubd& surface, gzFile& stream, bool* allDecoded) {
    YMavoGzInput input(stream);
    return readSubdInfo(surface, input, allDecoded);
}

bool YMavoFile::readSubdInfo(YMavoSubd& surface, YMavoGzInput& stream, bool* allDecoded) {
    using Decoder = bool (*)(YMavoSubd&, const unsigned char*, std::size_t);
    // Decoders and tags are paired by index, and their order must be the one in which
    // writeSubdInfo writes the records.
    static const Decoder decoders[3] = {YMavoSubdIO::TopoFromYSubdBuffer, YMavoSubdIO::VH0FromYSubdBuffer,
                                        YMavoSubdIO::UV0FromYSubdBuffer};
    const YMavoTag tags[3] = {YMavoTag("SUBDTOPO"), YMavoTag("SUBDVH0"), YMavoTag("SUBDUV0")};
    // Two results are kept apart: whether the records could be read, and whether each part was
    // also decoded. A matching but empty SUBDUV0 returns true and still sets allDecoded to false.
    bool tagsOk = true;
    bool decoded = true;
    std::string bytes;
    // All three reads are attempted even after one failed, so the stream stays where the reader expects.
    for (int i = 0; i < 3; ++i) {
        // A failed read leaves the text empty, so the bytes of the previous part are never handed
        // to the next decoder.
        const bool read = YMavoFile::read(tags[i], bytes, stream, false);
        tagsOk = read && tagsOk;
        if (!bytes.empty())
            decoded =
                decoders[i](surface, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) &&
                decoded;
        else
            decoded = false;
        decoded = decoded && read;
    }
    if (allDecoded) *allDecoded = decoded;
    return tagsOk;
}

namespace {

// Moves `count` bytes in pieces zlib accepts, through gzwrite or gzread; 0 on an error of zlib,
// else the bytes moved (fewer when a piece comes up short).
template <class Byte, class Transfer>
unsigned long inPieces(Byte* bytes, unsigned long count, Transfer transfer) {
    unsigned long done = 0;
    while (done < count) {
        // Subtracting first keeps the comparison free of overflow. A count of 2.5 GiB moves as
        // pieces of 1, 1 and 0.5 GiB.
        const unsigned long n = count - done < kMaxPiece ? count - done : kMaxPiece;
        const int moved = transfer(bytes + done, static_cast<unsigned int>(n));
        // Tested before the cast below, which would turn -1 into a huge number of bytes.
        if (moved < 0) return 0;
        done += static_cast<unsigned long>(moved);
        // A short piece means the stream has ended or takes no more. Without this exit, a transfer
        // that keeps returning 0 would loop forever.
        if (static_cast<unsigned long>(moved) != n) break;
    }
    return done;
}

}  // namespace

unsigned long YMavoFile::writeAny(const void* bytes, unsigned long count, void* stream) {
    gzFile file = *static_cast<gzFile*>(stream);
    // A save's stream takes the bytes straight into its compressor.
    if (YMavoFilesInternal::GzOutput* output = YMavoFilesInternal::GzOutput::owning(file))
        return output->put(bytes, count) ? count : 0;
    return inPieces(static_cast<const char*>(bytes), count,
                    [file](const char* at, unsigned int n) { return gzwrite(file, at, n); });
}

unsigned long YMavoFile::readAny(void* bytes, unsigned long count, void* stream) {
    // Wrapping the handle for this one call sends raw reads through the same input class as the
    // tagged ones.
    YMavoGzInput input(*static_cast<gzFile*>(stream));
    return input.read(bytes, count);
}
