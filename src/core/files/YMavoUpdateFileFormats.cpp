#include "YMavoUpdateFileFormats.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "YBuffer.h"
#include "YMavoFile.h"
#include "YMavoFur.h"
#include "YMavoMsg.h"
#include "YMavoStrand.h"
#include "YMavoStrandAttributes.h"
#include "detail/YMavoFileTags.h"
#include "detail/YMavoUpdateStaging.h"

using namespace YMavoFilesInternal;

namespace {

// Records are moved in pieces of about this many bytes.
constexpr std::size_t kPieceBytes = 1 << 20;

std::string updateClassName(int version) {
    return "YMavoUpdateFileFormat0" + std::to_string(version);
}

std::size_t recordBytes(int version, std::size_t n) {
    return version == 7 ? n * (8 + 12) : (version == 9 ? 1 : 0) + n * 12;
}

// The strands a write covers: all of them, or for format 09 the leading fraction (a product
// that is negative, not a number or beyond the count means all).
std::size_t strandsToWrite(int version, std::size_t count, float fraction) {
    if (version != 9 || std::fabs(fraction - 1.0f) <= 0.01f) return count;
    const float product = static_cast<float>(count) * fraction;
    if (!(product >= 0.0f) || product >= static_cast<float>(count)) return count;
    return static_cast<std::size_t>(product);
}

}  // namespace

namespace YMavoFilesInternal {

int parseUpdateBody(int version, YMavoGzInput& s, const YMavoFur& fur, bool strict, StagedUpdate& staged) {
    if (!s) return 1;
    const std::string who = updateClassName(version);
    long surfaceId = 0, vertices = 0, records = 0;
    YBuffer box;
    // A header value out of step leaves every count after it stale: stop there.
    if (!YMavoFile::read(kSubdId, surfaceId, s) || !YMavoFile::read(kFrstBbox, box, s, true) ||
        !YMavoFile::read(kFrstNvst, vertices, s, true))
        return reportDamage(who, "the header is out of step");
    const std::size_t n = fur.numVerticesPerStrand();
    if (vertices != static_cast<long>(n)) {
        yMavoMsg << yMavoError << who << "::read( ) - update file has "
                 << static_cast<unsigned long>(vertices) << " vertices per strand, but fur has " << n
                 << std::endl;
        return 1;
    }
    if (!YMavoFile::read(kFrstNst, records, s, true)) return reportDamage(who, "the header is out of step");
    if (records == 0) {
        yMavoMsg << yMavoWarn << who << "::read() - update file contains no strands for fur" << std::endl;
        return 1;
    }
    if (records < 0) return reportDamage(who, "the file gives " + std::to_string(records) + " strands");
    const std::size_t strands = fur.numStrands();
    if (strict && static_cast<std::size_t>(records) != strands) {
        yMavoMsg << yMavoError << who << "::read() - update file has " << static_cast<unsigned long>(records)
                 << " strands, but fur has " << strands << std::endl;
        return 1;
    }
    yMavoMsg << yMavoDebug << who << "::read() - reading " << static_cast<unsigned long>(records)
             << " strands into fur.." << std::endl;
    if (!YMavoFile::read(kFrstVrts, s)) return reportDamage(who, "the strand records are out of step");

    staged.records = static_cast<std::size_t>(records);
    const std::size_t kept = staged.records < strands ? staged.records : strands;
    const std::size_t bytesPerRecord = recordBytes(version, n);
    const std::size_t perPiece = kPieceBytes / bytesPerRecord ? kPieceBytes / bytesPerRecord : 1;
    std::vector<unsigned char> piece;
    // The positions grow with the records that arrive, never ahead of them.
    for (std::size_t first = 0; first < staged.records; first += perPiece) {
        const std::size_t count = staged.records - first < perPiece ? staged.records - first : perPiece;
        piece.resize(count * bytesPerRecord);
        if (YMavoFile::readAny(piece.data(), piece.size(), s) != piece.size())
            return reportDamage(who, "the file ends inside the strand records");
        for (std::size_t r = 0; r < count; ++r) {
            const unsigned char* at = piece.data() + r * bytesPerRecord + (version == 9 ? 1 : 0);
            const bool keep = first + r < kept;
            for (std::size_t i = 0; i < n; ++i) {
                if (version == 7) {
                    unsigned long length = 0;
                    std::memcpy(&length, at, 8);
                    if (length != 12)
                        return reportDamage(who,
                                            "a vertex record holds " + std::to_string(length) + " bytes");
                    at += 8;
                }
                if (keep) {
                    Yvec3<float> p;
                    std::memcpy(&p, at, 12);
                    staged.positions.push_back(p);
                }
                at += 12;
            }
        }
    }
    return checkStreamEnd(who, s) ? 0 : 1;
}

void applyUpdate(int version, YMavoFur& fur, const StagedUpdate& staged, float weight) {
    const std::size_t n = fur.numVerticesPerStrand();
    const std::size_t strands = staged.positions.size() / n;
    fur.startUpdatingStrands();
    for (std::size_t k = 0; k < strands; ++k) {
        YMavoStrand& strand = *fur.strand(k);
        Yvec3<float>* v = strand.vertices();
        const Yvec3<float>* q = staged.positions.data() + k * n;
        if (weight >= 0.99f) {
            std::memcpy(static_cast<void*>(v), q, n * sizeof(Yvec3<float>));
        } else if (weight > 0.01f) {
            const float keep = 1.0f - weight;
            for (std::size_t i = 0; i < n; ++i)
                for (int c = 0; c < 3; ++c) v[i][c] = v[i][c] * keep + q[i][c] * weight;
        }
        strand.reroot(YMavoStrand::RootOnly, nullptr);
    }
    fur.stopUpdatingStrands(YMavoFur::PositionsChanged);
    yMavoMsg << yMavoDebug << updateClassName(version) << "::read() - update file read successful"
             << std::endl;
}

}  // namespace YMavoFilesInternal

template <int Version>
int YMavoUpdateFileFormat<Version>::write(gzFile& s, YMavoFur& fur, float strandFraction) {
    if (!s) return 1;
    const std::size_t n = fur.numVerticesPerStrand();
    const std::size_t count = strandsToWrite(Version, fur.numStrands(), strandFraction);
    float box[6];
    strandBoundingBox(fur, box);
    YMavoFile::write(kSubdId, -1l, s);
    YMavoFile::write(kFrstBbox, YBuffer(box, sizeof box), s);
    YMavoFile::write(kFrstNvst, static_cast<long>(n), s);
    YMavoFile::write(kFrstNst, static_cast<long>(count), s);
    YMavoFile::write(kFrstVrts, s);
    const unsigned char* flags = fur.attributes().flagsAttr()->values().data();
    const Yvec3<float>* positions = fur.vertexBuffer().positions.data();
    std::vector<unsigned char> piece;
    piece.reserve(kPieceBytes + recordBytes(Version, n));
    auto append = [&piece](const void* bytes, std::size_t size) {
        const unsigned char* b = static_cast<const unsigned char*>(bytes);
        piece.insert(piece.end(), b, b + size);
    };
    for (std::size_t k = 0; k < count; ++k) {
        if (Version == 9) piece.push_back(flags[k]);
        for (std::size_t i = 0; i < n; ++i) {
            if (Version == 7) {
                const unsigned long length = 12;
                append(&length, 8);
            }
            append(&positions[k * n + i], 12);
        }
        if (piece.size() >= kPieceBytes || k + 1 == count) {
            YMavoFile::writeAny(piece.data(), piece.size(), &s);
            piece.clear();
        }
    }
    return 0;
}

template <int Version>
int YMavoUpdateFileFormat<Version>::read(gzFile& stream, YMavoFur& fur, bool strict, float weight) {
    YMavoGzInput input(stream);
    return read(input, fur, strict, weight);
}

template <int Version>
int YMavoUpdateFileFormat<Version>::read(YMavoGzInput& s, YMavoFur& fur, bool strict, float weight) {
    StagedUpdate staged;
    const int status = parseUpdateBody(Version, s, fur, strict, staged);
    if (status == 0) applyUpdate(Version, fur, staged, weight);
    return status;
}

template class YMavoUpdateFileFormat<7>;
template class YMavoUpdateFileFormat<8>;
template class YMavoUpdateFileFormat<9>;
