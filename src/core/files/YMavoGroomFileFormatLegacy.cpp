/*
 * Reads and writes the strand-per-record groom formats 3 to 23, with one shared body for the
 * versions and tests on the version number wherever their layouts differ. Writing sends the header
 * values in the order a per-version list gives, then packs each strand into a memory record and
 * writes that record in one call. Reading walks the same list and unpacks the records into a
 * staged groom, then checks the stream end, surface and root faces. Only after that is the fur
 * changed, so a read that fails a check leaves it as it was. The header order, record sizes,
 * packing and unpacking must agree for each version, because strand records carry no tags to
 * resynchronise on.
 */
#include "YMavoGroomFileFormatLegacy.h"

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "YBuffer.h"
#include "YMavoFile.h"
#include "YMavoFur.h"
#include "YMavoHelpers.h"
#include "YMavoMsg.h"
#include "YMavoStrand.h"
#include "YMavoStrandAttributes.h"
#include "detail/YMavoFileTags.h"
#include "detail/YMavoGroomStaging.h"

using namespace YMavoFilesInternal;

namespace {

// The header values of the formats, in the order the format tables give per version.
enum class Item {
    SubdId,
    SubdUDim,
    SubdMat,
    Subd,
    SubdGshb,
    SubdNFur,
    FrstId,
    FrstDst,
    FrstRdst,
    FrstSeed,
    FrstWdth,
    FrstTpsc,
    FrstGshb,
    FrstNvst,
    FrstNst,
    FrstPntd,
    FrstBbox,
    DateTime,
    SubdDesc,
};

// Both the writer and the reader iterate this list, so a change here moves both sides together and
// alters which existing files can be read. Version 9, for example, starts with SubdId, SubdUDim,
// SubdMat and Subd, while version 4 goes from SubdId straight to Subd.
std::vector<Item> headerOf(int v) {
    using I = Item;
    std::vector<I> h;
    auto add = [&h](std::initializer_list<I> items) {
        for (I item : items) h.push_back(item);
    };
    if (v <= 11) {
        add({I::SubdId});
        if (v >= 5) add({I::SubdUDim});
        if (v >= 9) add({I::SubdMat});
        add({I::Subd, I::SubdGshb, I::SubdNFur, I::FrstId, I::FrstDst, I::FrstRdst, I::FrstSeed,
             I::FrstWdth});
        // Version 11 alone stores a tip scale; for the others the reader leaves the fur's own
        // value untouched.
        if (v == 11) add({I::FrstTpsc});
        add({I::FrstGshb, I::FrstNvst, I::FrstNst});
    } else if (v <= 13) {
        // Versions 12 and 13 drop the width, tip scale and both Gshb strings.
        add({I::SubdId, I::SubdUDim, I::SubdMat, I::Subd, I::SubdNFur, I::FrstId, I::FrstDst, I::FrstRdst,
             I::FrstSeed, I::FrstNvst, I::FrstNst});
    } else if (v == 16) {
        // Version 16 has to be tested before the v <= 21 branch, which would otherwise take it. It
        // moves SubdNFur ahead of the surface and is the one format with a bounding box.
        add({I::SubdId, I::SubdNFur, I::SubdMat, I::Subd, I::FrstBbox, I::FrstId, I::FrstDst, I::FrstRdst,
             I::FrstSeed, I::FrstNvst, I::FrstNst});
    } else if (v <= 21) {
        add({I::SubdId, I::SubdMat, I::Subd, I::SubdNFur, I::FrstId, I::FrstDst, I::FrstRdst, I::FrstSeed,
             I::FrstNvst, I::FrstNst});
        // From version 18 on the header says whether the strands are coloured, and that flag
        // decides the vertex size of the records after it.
        if (v >= 18) add({I::FrstPntd});
    } else {
        add({I::DateTime, I::SubdDesc, I::SubdMat, I::Subd});
        if (v == 22) add({I::SubdNFur});
        add({I::FrstDst, I::FrstRdst, I::FrstSeed, I::FrstNvst, I::FrstNst, I::FrstPntd});
    }
    return h;
}

// The byte layout of one strand record of a format.
struct RecordLayout {
    int version;
    unsigned lead;    // bytes of the enabled bool, flags, density and width fields
    unsigned frame;   // 72 (buffer of 16 floats), 48 (affine matrix) or 0
    unsigned face;    // 16 (two longs), 8 (two ints) or 5 (int and byte)
    unsigned params;  // 24 (buffer of two doubles), 16 (two doubles) or 8 (two floats)
    unsigned uv;      // 16 (buffer of two floats) or 8
    unsigned vertex;  // 48 (buffer of 10 floats), 36 (buffer of 28 bytes), 12 (position), 15 (and colour)

    // Each value must equal the bytes packStrand puts and unpackStrand takes for that version.
    // Sizes of buffer values include their 8-byte length, so the 16-float frame counts 8 + 64 =
    // 72. The coloured flag matters only from version 18: earlier records have the same size with
    // or without it.
    RecordLayout(int v, bool coloured) : version(v) {
        // The lead field by version: nothing in 3, one byte in 4 to 7, a byte and a double (9) in
        // 8 to 18, a byte and a float (5) in 19, a byte and two floats (9) in 20, and three bytes
        // from 21.
        lead = v == 3 ? 0 : v <= 7 ? 1 : v <= 18 ? 9 : v == 19 ? 5 : v == 20 ? 9 : 3;
        frame = v <= 16 ? 72 : v <= 22 ? 48 : 0;
        face = v <= 18 ? 16 : v <= 22 ? 8 : 5;
        params = v <= 16 ? 24 : v <= 18 ? 16 : 8;
        uv = v <= 16 ? 16 : 8;
        vertex = v <= 14 ? 48 : v <= 16 ? 36 : (v >= 18 && coloured) ? 15 : 12;
    }
    // Version 23 with 10 uncoloured vertices gives 3 + 0 + 5 + 8 + 8 + 10 * 12 = 144 bytes; with
    // colours the vertices take 150 and the record 174.
    unsigned long size(std::size_t n) const { return lead + frame + face + params + uv + n * vertex; }
};

// Sequential little-endian packing of one record in memory.
struct Packer {
    // Reused for all strands of a write: clearing it between records keeps the reserved memory.
    std::string bytes;
    // The deduced type of the argument fixes how many bytes are written, so the casts at the call
    // sites are part of the format. Dropping a cast to double or long would shorten the record and
    // shift everything behind it.
    template <class T>
    void put(const T& value) {
        bytes.append(reinterpret_cast<const char*>(&value), sizeof(T));
    }
    // A buffer value: its length, then its bytes.
    void putBuffer(const void* data, unsigned long size) {
        // The length goes out as an unsigned long, which the record sizes count as 8 bytes.
        put(size);
        bytes.append(static_cast<const char*>(data), size);
    }
};

// Walks one record with a bare pointer and no end of its own. It stays inside the record only
// because the takes for a version add up to RecordLayout::size, which is the size of the buffer
// readBody fills.
struct Unpacker {
    // Points into the record owned by readBody and is valid only until that buffer is filled
    // again.
    const unsigned char* at;
    template <class T>
    T take() {
        // Copied out with memcpy because fields follow each other without padding, so a double may
        // start at an odd offset, such as byte 1 of a version 8 record.
        T value;
        std::memcpy(static_cast<void*>(&value), at, sizeof(T));
        at += sizeof(T);
        return value;
    }
    // A buffer value of exactly `size` bytes; false (nothing copied) for another stored length.
    bool takeBuffer(void* data, unsigned long size) {
        // The length is consumed even when it does not match, so after a false result the position
        // is no longer at a field boundary and the record has to be given up.
        if (take<unsigned long>() != size) return false;
        std::memcpy(data, at, size);
        at += size;
        return true;
    }
};

// The direction value the writers store: the zero vector's packed field 511 decoded.
const float kZeroDirection = 511.0f * 0.0019550342f - 1.0f;
// Approximately 1/255, turning a stored scale byte into a fraction: 128 becomes about 0.502.
const float kByteToFraction = 0.003921569f;

// Clamps to 0..255 and rounds to the nearest byte, so 0.5 gives 127.5 + 0.5 = 128. A byte written
// as c / 255 comes back unchanged: 100 becomes 0.39216 and then 100.5, cut to 100. A NaN fails
// both comparisons and gives 0, which keeps it away from the undefined float-to-integer
// conversion.
unsigned char colourByteFromFloat(float c) {
    if (c >= 1.0f) return 255;
    if (c > 0.0f) return static_cast<unsigned char>(c * 255.0f + 0.5f);
    return 0;
}

// Messages of versions below 14 carry no class name, so for them the prefix is empty.
std::string prefixOf(int v) {
    return v >= 14 ? formatClassName(v) + "::read() - " : std::string();
}

// --- writing ---

void writeHeader(int v, gzFile& s, YMavoFur& fur) {
    // Serves as the SubdId from version 13 on and as the DateTime of versions 22 and 23; it is in
    // microseconds, which the reader divides by 1000000 before printing.
    const long now = static_cast<long>(YMavoHelpers::microseconds());
    for (Item item : headerOf(v)) {
        switch (item) {
            case Item::SubdId:
                YMavoFile::write(kSubdId, v <= 12 ? -1l : now, s);
                break;
            case Item::SubdUDim:
                YMavoFile::write(kSubdUDim, static_cast<long>(fur.mapUDim()), s);
                break;
            case Item::SubdMat:
                // Written empty and ignored on reading: the surface matrix is handed to
                // writeSubdInfo with the surface instead. The value still has to be there, since
                // the reader expects its tag in this place.
                YMavoFile::write(kSubdMat, YBuffer(), s);
                break;
            case Item::Subd:
                YMavoFile::writeSubdInfo(fur.subd(), s, fur.surfaceMatrix());
                break;
            case Item::SubdGshb:
                YMavoFile::write(kSubdGshb, std::string(), s);
                break;
            case Item::SubdNFur:
                // Always one fur; readHeader refuses a file with any other count.
                YMavoFile::write(kSubdNFur, 1l, s);
                break;
            case Item::FrstId:
                // The reader checks only that this value is present and discards the number.
                YMavoFile::write(kFrstId, v >= 18 ? 1l : 0l, s);
                break;
            case Item::FrstDst:
                YMavoFile::write(kFrstDst, static_cast<double>(fur.density()), s);
                break;
            case Item::FrstRdst:
                YMavoFile::write(kFrstRdst, static_cast<double>(fur.renderDensity()), s);
                break;
            case Item::FrstSeed:
                YMavoFile::write(kFrstSeed, fur.growthSeed(), s);
                break;
            case Item::FrstWdth:
                YMavoFile::write(kFrstWdth, static_cast<double>(fur.width()), s);
                break;
            case Item::FrstTpsc:
                YMavoFile::write(kFrstTpsc, static_cast<double>(fur.tipScale()), s);
                break;
            case Item::FrstGshb:
                YMavoFile::write(kFrstGshb, std::string(), s);
                break;
            case Item::FrstNvst:
                YMavoFile::write(kFrstNvst, static_cast<long>(fur.numVerticesPerStrand()), s);
                break;
            case Item::FrstNst:
                YMavoFile::write(kFrstNst, static_cast<long>(fur.numStrands()), s);
                break;
            case Item::FrstPntd:
                // This must be the same flag writeBody passes to RecordLayout, because the reader
                // derives the vertex size of the records from it.
                YMavoFile::write(kFrstPntd, fur.isColoured(), s);
                break;
            case Item::FrstBbox: {
                float box[6];
                strandBoundingBox(fur, box);
                YMavoFile::write(kFrstBbox, YBuffer(box, sizeof box), s);
                break;
            }
            case Item::DateTime:
                YMavoFile::write(kDateTime, now, s);
                break;
            case Item::SubdDesc: {
                const std::string description = fur.furDescription();
                yMavoMsg << yMavoDebug << formatClassName(v)
                         << "::write() - groom file fur description: " << description << std::endl;
                YBuffer bytes;
                bytes.setFromString(description);
                YMavoFile::write(kSubdDesc, bytes, s);
                break;
            }
        }
    }
}

// Appends one strand's fields in the order unpackStrand takes them, without clearing the packer
// first. The world matrix is used from version 17 on; older versions ask the strand for world
// positions.
void packStrand(Packer& p, const RecordLayout& layout, const YMavoFur& fur, const YMavoStrand& strand,
                const float world[4][4]) {
    const int v = layout.version;
    const YMavoStrandAttributes& attributes = fur.attributes();
    const std::size_t k = strand.index();
    const unsigned char flags = attributes.flagsAttr()->value(k);
    const unsigned char density = attributes.densityScaleAttr()->value(k).value;
    const unsigned char width = attributes.widthScaleAttr()->value(k).value;
    // Versions 4 to 6 store a single enabled byte, 1 only when both low flag bits are set. Other
    // flag bits are lost: the reader restores 0x1B for enabled and 0x18 for disabled.
    if (v >= 4 && v <= 6) p.put<unsigned char>((flags & 0x3) == 0x3 ? 1 : 0);
    // Keeps bits 0, 5, 6 and 7 of the flags, forces bits 1, 3 and 4 on and clears bit 2. Flags of
    // 0x25 are written as 0x21 | 0x1A = 0x3B.
    if (v >= 7) p.put<unsigned char>((flags & 0xE1) | 0x1A);
    if (v >= 8 && v <= 18) p.put(static_cast<double>(density * kByteToFraction));
    // The product is a float, so this puts four bytes where the line for versions 8 to 18 puts a
    // double of eight.
    if (v == 19 || v == 20) p.put(density * kByteToFraction);
    if (v == 20) p.put(width * kByteToFraction);
    if (v >= 21) {
        p.put(density);
        p.put(width);
    }
    if (v <= 16) {
        const YMavoAffineMatrix<float> m = strand.calculateSurfaceMatrix();
        // Row order: three axes and the translation, each padded to four floats, with the z axis
        // negated. The reader skips this frame and builds strands from the root face, parameters
        // and vertices.
        const float frame[16] = {m.xAxis.x,       m.xAxis.y,       m.xAxis.z,       0.0f,  //
                                 m.yAxis.x,       m.yAxis.y,       m.yAxis.z,       0.0f,  //
                                 -m.zAxis.x,      -m.zAxis.y,      -m.zAxis.z,      0.0f,  //
                                 m.translation.x, m.translation.y, m.translation.z, 1.0f};
        p.putBuffer(frame, sizeof frame);
    } else if (v <= 22) {
        YMavoAffineMatrix<float> m = strand.rootSubdMatrix();
        // The z axis is negated here as well, in line with the 16-float frame of the older
        // versions.
        m.zAxis = Yvec3<float>(-m.zAxis.x, -m.zAxis.y, -m.zAxis.z);
        p.put(m);
    }
    const YSubdF1Index face = strand.rootSubdF1Index();
    if (v <= 18) {
        // Face and subface are two longs up to version 18, two ints up to 22, and an int with a
        // single byte in 23.
        p.put(static_cast<long>(face.face()));
        p.put(static_cast<long>(face.subFace()));
    } else {
        p.put(static_cast<int>(face.face()));
        if (v <= 22)
            p.put(static_cast<int>(face.subFace()));
        else
            p.put(static_cast<unsigned char>(face.subFace()));
    }
    const Yvec2<float>& params = strand.rootSubdF1Params();
    // The strand holds its parameters in single precision, so the doubles of versions up to 18
    // gain size but no accuracy.
    const Yvec2<double> wide(params.x, params.y);
    if (v <= 16)
        p.putBuffer(&wide, sizeof wide);
    else if (v <= 18)
        p.put(wide);
    else
        p.put(params);
    const Yvec2<float>& uv = strand.rootSubdTextureUV();
    if (v <= 16)
        p.putBuffer(&uv, sizeof uv);
    else
        p.put(uv);

    const std::size_t n = fur.numVerticesPerStrand();
    const Yvec3<float>* positions = strand.vertices();
    const YMavoVertexBuffer::ColourAndDist* colours = strand.colours();
    for (std::size_t i = 0; i < n; ++i) {
        Yvec3<float> position;
        // Every version stores world positions, but they come from two places: the strand itself
        // up to version 16, the matrix product below from 17 on.
        if (v <= 16) {
            position = strand.getVertexWorld(i).position;
        } else {
            // Single precision from the narrowed matrix, the translation divided by m(3,3).
            const Yvec3<float>& q = positions[i];
            // Positions are row vectors, so column c of the matrix gives component c and row 3
            // holds the translation. With an identity linear part, a translation of 4 in x and
            // m(3,3) = 2, an x of 1 becomes 1 + 4 / 2 = 3.
            for (int c = 0; c < 3; ++c)
                position[c] =
                    q.x * world[0][c] + q.y * world[1][c] + q.z * world[2][c] + world[3][c] / world[3][3];
        }
        const YMavoVertexBuffer::ColourAndDist& c = colours[i];
        if (v <= 14) {
            // Ten floats: position, colour as fractions of 255, a constant 1 and the direction.
            // The reader takes the first six and ignores the rest.
            const float record[10] = {position.x,     position.y,    position.z, c.r / 255.0f,
                                      c.g / 255.0f,   c.b / 255.0f,  1.0f,       kZeroDirection,
                                      kZeroDirection, kZeroDirection};
            p.putBuffer(record, sizeof record);
        } else if (v <= 16) {
            // The 28 bytes are position (12), four colour bytes (4) and direction (12), copied at
            // offsets 0, 12 and 16.
            unsigned char record[28];
            const unsigned char rgba[4] = {c.r, c.g, c.b, 255};
            const float direction[3] = {kZeroDirection, kZeroDirection, kZeroDirection};
            std::memcpy(record, &position, 12);
            std::memcpy(record + 12, rgba, 4);
            std::memcpy(record + 16, direction, 12);
            p.putBuffer(record, sizeof record);
        } else {
            p.put(position);
            // Asks the layout rather than the fur, so the bytes put here cannot disagree with the
            // record size computed from the same layout.
            if (layout.vertex == 15) p.put(YMavoColour3<unsigned char>(c.r, c.g, c.b));
        }
    }
}

// --- reading ---

// Reads one header value into the staged groom; false when the body ends or is out of step.
// `status` is set to 1 and true is returned where the read stops without damage (other fur
// counts, format 16's early stop).
bool readHeader(int v, Item item, YMavoGzInput& s, StagedGroom& g, long& nvst, long& nst, bool stopAfterBox,
                int& status) {
    // There are three outcomes: false makes readBody report a header out of step, true with status
    // 0 goes on to the next item, and true with status 1 ends the read without a further report.
    const std::string who = formatClassName(v);
    long value = 0;
    switch (item) {
        case Item::SubdId:
            return YMavoFile::read(kSubdId, value, s);
        case Item::SubdUDim:
            if (!YMavoFile::read(kSubdUDim, value, s)) return false;
            // The long is cut to its low 32 bits before the test, so a stored 4294967295 becomes
            // -1 and is replaced by 10, as are 0 and 1.
            g.mapUDim = static_cast<int>(static_cast<unsigned int>(value));
            if (g.mapUDim <= 1) g.mapUDim = 10;
            return true;
        case Item::SubdMat: {
            YBuffer ignored;
            return YMavoFile::read(kSubdMat, ignored, s);
        }
        case Item::Subd: {
            bool decoded = false;
            if (!YMavoFile::readSubdInfo(g.surface, s, &decoded)) return false;
            if (!decoded) {
                // Reported here with its own message; returning true with status 1 keeps readBody
                // from adding a second, misleading one about the header.
                reportDamage(who, "the surface section cannot be decoded");
                status = 1;
                return true;
            }
            if (v >= 18 && v <= 22)
                yMavoMsg << yMavoDebug << who << "::read() - reading " << 1 << " fur object(s).."
                         << std::endl;
            return true;
        }
        case Item::SubdGshb: {
            std::string ignored;
            return YMavoFile::read(kSubdGshb, ignored, s);
        }
        case Item::SubdNFur:
            if (!YMavoFile::read(kSubdNFur, value, s)) return false;
            // The remaining header and the records describe a single fur, so any other count ends
            // the read before the fur is touched.
            if (value != 1) {
                yMavoMsg << yMavoError << who << "::read() - Groom file has " << value
                         << " but this newer version of Mavo supports only 1 per subd." << std::endl;
                status = 1;
            }
            return true;
        case Item::FrstId:
            // The fur is announced here, once its surface is known.
            if (v <= 13) {
                if (v == 5) yMavoMsg << yMavoDebug << "reading " << 1 << " fur object(s).." << std::endl;
                yMavoMsg << yMavoDebug
                         << (v == 3 || v == 7 ? "reading fur object .." : "reading fur object..")
                         << std::endl;
            } else if (v <= 17 && v != 16) {
                yMavoMsg << yMavoDebug << who << "::read() - reading fur object.." << std::endl;
            }
            return YMavoFile::read(kFrstId, value, s);
        case Item::FrstDst:
            return YMavoFile::read(kFrstDst, g.density, s);
        case Item::FrstRdst:
            return YMavoFile::read(kFrstRdst, g.renderDensity, s);
        case Item::FrstSeed:
            return YMavoFile::read(kFrstSeed, g.seed, s);
        case Item::FrstWdth: {
            double width = 0.0;
            if (!YMavoFile::read(kFrstWdth, width, s)) return false;
            // Marks the width as present, so that readBody sets it only for formats that store one
            // instead of overwriting the fur's width with a default.
            g.hasWidth = true;
            g.width = static_cast<float>(width);
            return true;
        }
        case Item::FrstTpsc: {
            double tipScale = 0.0;
            if (!YMavoFile::read(kFrstTpsc, tipScale, s)) return false;
            g.hasTipScale = true;
            g.tipScale = static_cast<float>(tipScale);
            return true;
        }
        case Item::FrstGshb: {
            std::string ignored;
            return YMavoFile::read(kFrstGshb, ignored, s);
        }
        case Item::FrstNvst:
            return YMavoFile::read(kFrstNvst, nvst, s);
        case Item::FrstNst:
            return YMavoFile::read(kFrstNst, nst, s);
        case Item::FrstPntd:
            // Lets readBody tell "stored as uncoloured" from "not stored": in the second case the
            // fur keeps its own coloured setting.
            g.hasColoured = true;
            return YMavoFile::read(kFrstPntd, g.coloured, s);
        case Item::FrstBbox: {
            YBuffer box;
            if (!YMavoFile::read(kFrstBbox, box, s, true)) return false;
            // The box contents are not used. An early stop gives status 1, so the caller gets 1
            // and the fur stays unchanged.
            if (stopAfterBox) status = 1;
            if (v == 16 && !stopAfterBox)
                yMavoMsg << yMavoDebug << who << "::read() - reading fur object.." << std::endl;
            return true;
        }
        case Item::DateTime:
            if (!YMavoFile::read(kDateTime, value, s)) return false;
            yMavoMsg << yMavoDebug << who << "::read() - groom file time: "
                     << YMavoHelpers::secondsToDateTimeString(static_cast<unsigned long>(value / 1000000))
                     << std::endl;
            return true;
        case Item::SubdDesc: {
            YBuffer bytes;
            if (!YMavoFile::read(kSubdDesc, bytes, s)) return false;
            std::string description;
            bytes.getToString(description);
            yMavoMsg << yMavoDebug << who << "::read() - groom file fur description: " << description
                     << std::endl;
            if (v == 23) yMavoMsg << yMavoDebug << who << "::read() - reading fur object.." << std::endl;
            return true;
        }
    }
    return false;
}

// Unpacks one strand record into the staged lists; false for a buffer of the wrong length.
bool unpackStrand(Unpacker& u, const RecordLayout& layout, std::size_t n, StagedGroom& g, bool& badFace) {
    // Appends one entry per strand to each root and scale list and n entries to the positions, so
    // strand k can later be found by index alone. A false result can leave these lists uneven,
    // which is harmless only because the caller drops the whole staged groom.
    const int v = layout.version;
    // Defaults for fields a version lacks: version 3 stores no flags, versions up to 7 no density
    // and versions up to 19 no width.
    unsigned char flags = 0x1B;
    float density = 1.0f, width = 1.0f;
    if (v >= 4 && v <= 6) flags = u.take<unsigned char>() != 0 ? 0x1B : 0x18;
    // Clears bit 2 and sets bits 1, 3 and 4 whatever the file holds, the same pattern packStrand
    // writes.
    if (v >= 7) flags = (u.take<unsigned char>() & 0xFB) | 0x1A;
    if (v >= 8 && v <= 18) density = static_cast<float>(u.take<double>());
    if (v == 19 || v == 20) density = u.take<float>();
    if (v == 20) width = u.take<float>();
    if (v >= 21) {
        density = u.take<unsigned char>() * kByteToFraction;
        width = u.take<unsigned char>() * kByteToFraction;
    }
    if (v <= 16) {
        float frame[16];
        // Taken only to check its length and move past it; the values are not kept.
        if (!u.takeBuffer(frame, sizeof frame)) return false;
    } else if (v <= 22) {
        u.take<YMavoAffineMatrix<float>>();
    }
    long base = 0, sub = 0;
    if (v <= 18) {
        base = u.take<long>();
        sub = u.take<long>();
    } else {
        base = u.take<int>();
        sub = v <= 22 ? u.take<int>() : u.take<unsigned char>();
    }
    // A base face beyond 28 bits would wrap into another face when packed.
    if (base < 0 || base >= (1l << 28)) badFace = true;
    Yvec2<double> params;
    if (v <= 16) {
        if (!u.takeBuffer(&params, sizeof params)) return false;
    } else if (v <= 18) {
        params = u.take<Yvec2<double>>();
    } else {
        const Yvec2<float> narrow = u.take<Yvec2<float>>();
        params = Yvec2<double>(narrow.x, narrow.y);
    }
    Yvec2<float> uv;
    if (v <= 16) {
        if (!u.takeBuffer(&uv, sizeof uv)) return false;
    } else {
        uv = u.take<Yvec2<float>>();
    }
    g.flags.push_back(flags);
    g.densityScales.push_back(density);
    g.widthScales.push_back(width);
    // The packed index keeps the subface in the low 4 bits and the face in the 28 above. Face 5
    // with subface 2 becomes 5 << 4 | 2 = 82; a subface of 18 is cut to 2.
    const std::uint32_t subFace = static_cast<std::uint32_t>(static_cast<unsigned long>(sub) & 0xF);
    // A bad face is stored as 0 to keep the lists in step; readBody rejects the record right
    // after, so this index never reaches the fur.
    g.rootFaces.push_back(YSubdF1Index(badFace ? 0u : static_cast<std::uint32_t>(base) << 4 | subFace));
    g.rootParams.push_back(params);
    g.rootUVs.push_back(uv);

    for (std::size_t i = 0; i < n; ++i) {
        Yvec3<float> position;
        YMavoColour3<unsigned char> colour(0, 0, 0);
        if (v <= 14) {
            float record[10];
            if (!u.takeBuffer(record, sizeof record)) return false;
            position = Yvec3<float>(record[0], record[1], record[2]);
            colour =
                YMavoColour3<unsigned char>(colourByteFromFloat(record[3]), colourByteFromFloat(record[4]),
                                            colourByteFromFloat(record[5]));
        } else if (v <= 16) {
            unsigned char record[28];
            if (!u.takeBuffer(record, sizeof record)) return false;
            std::memcpy(&position, record, 12);
            colour = YMavoColour3<unsigned char>(record[12], record[13], record[14]);
        } else {
            position = u.take<Yvec3<float>>();
            if (layout.vertex == 15) colour = u.take<YMavoColour3<unsigned char>>();
        }
        g.positions.push_back(position);
        // The colour list ends up either empty or exactly as long as the positions. Version 17 and
        // uncoloured files from 18 on leave it empty, and readBody relies on that.
        if (v <= 16 || layout.vertex == 15) g.colours.push_back(colour);
    }
    return true;
}

// Nothing in the fur changes until the header, all records, the stream end and the surface with
// its roots have passed. Checks that can fail belong before that point, since there is no way back
// once the old strands are deleted.
int readBody(int v, YMavoGzInput& s, YMavoFur& fur, bool stopAfterBox) {
    if (!s) return 1;
    const std::string who = formatClassName(v);
    const std::string prefix = prefixOf(v);
    StagedGroom g;
    // Stands for versions whose header has no SubdUDim; readHeader overwrites it for those that
    // have one.
    g.mapUDim = 10;
    long nvst = 0, nst = 0;
    int status = 0;
    for (Item item : headerOf(v)) {
        if (!readHeader(v, item, s, g, nvst, nst, stopAfterBox, status))
            return reportDamage(who, "the header ends early or is out of step");
        if (status != 0) return status;
    }
    // Turns the signed counts of the file into the sizes used from here on, so it must come before
    // the layout size and the record buffer are computed.
    if (!checkCounts(who, nvst, nst, g.verticesPerStrand, g.numStrands)) return 1;
    const std::size_t n = g.verticesPerStrand, count = g.numStrands;
    yMavoMsg << yMavoDebug << prefix << "reading " << count << " strands into fur object.." << std::endl;

    // Records are read one by one: the lists grow with what the stream really holds.
    const RecordLayout layout(v, g.hasColoured && g.coloured);
    // A record longer than all the stream can still give is damage: checked before the record's
    // buffer is taken, so that a forged vertex count costs no large allocation.
    const unsigned long bound = s.remainingBound();
    // A bound of 0 skips this test; a short stream is then noticed when the record read comes back
    // incomplete.
    if (count > 0 && bound != 0 && layout.size(n) > bound)
        return reportDamage(who, "the file ends inside strand record 0 of " + std::to_string(count));
    // One buffer serves all records, as they have the same size within a file. Without strands it
    // stays empty and the loop does not run.
    std::string record(count > 0 ? layout.size(n) : 0, '\0');
    bool badFace = false;
    for (std::size_t k = 0; k < count; ++k) {
        if (YMavoFile::readAny(&record[0], record.size(), s) != record.size())
            return reportDamage(who, "the file ends inside strand record " + std::to_string(k) + " of " +
                                         std::to_string(count));
        Unpacker u{reinterpret_cast<const unsigned char*>(record.data())};
        if (!unpackStrand(u, layout, n, g, badFace))
            return reportDamage(who,
                                "strand record " + std::to_string(k) + " holds a value of the wrong size");
        if (badFace)
            return reportDamage(who, "strand record " + std::to_string(k) + " names no surface face");
    }
    if (!checkStreamEnd(who, s) ||
        !checkSurfaceAndRoots(who, g.surface, g.rootFaces.data(), g.rootFaces.size()))
        return 1;

    // Everything is read and checked: replace the fur's surface, settings and strands.
    fur.mapUDim() = g.mapUDim;
    // The surface is replaced before any strand is added, because the staged root faces were
    // checked against this new surface.
    commitSurface(fur, g);
    fur.density() = static_cast<float>(g.density);
    fur.renderDensity() = static_cast<float>(g.renderDensity);
    fur.growthSeed(g.seed);
    if (g.hasWidth) fur.width(g.width);
    if (g.hasTipScale) fur.tipScale(g.tipScale);
    fur.startUpdatingStrands();
    fur.deleteStrands(0, true);
    fur.numVerticesPerStrand(n);
    if (g.hasColoured) fur.isColoured(g.coloured);
    fur.reserveStrands(count);
    // Refilled for each strand rather than allocated anew; the loop sets position, distance,
    // direction and colour every time, so none of them carries over from the strand before.
    std::vector<YMavoVertex> vertices(n);
    for (std::size_t k = 0; k < count; ++k) {
        for (std::size_t i = 0; i < n; ++i) {
            YMavoVertex& vertex = vertices[i];
            // Positions lie strand after strand: with n = 5, vertex 3 of strand 2 is entry 2 * 5 +
            // 3 = 13.
            vertex.position = g.positions[k * n + i];
            vertex.distanceFromRoot = 0;
            // Directions stored in the older vertex records were dropped while unpacking, so each
            // vertex starts with the zero direction.
            vertex.packedDirection = YMavoVertex::ZeroDirection;
            const YMavoColour3<unsigned char> c =
                g.colours.empty() ? YMavoColour3<unsigned char>(0, 0, 0) : g.colours[k * n + i];
            vertex.r = c.r;
            vertex.g = c.g;
            vertex.b = c.b;
        }
        fur.addStrand(vertices, g.rootFaces[k], g.rootParams[k], g.rootUVs[k], g.flags[k], g.densityScales[k],
                      g.widthScales[k]);
    }
    // Attributes the file does not carry kept their values for the strands that were there; drop
    // those past the strands read so every attribute holds exactly one value per strand.
    fur.attributes().updateNumStrands(count, false);
    fur.stopUpdatingStrands(YMavoFur::PositionsChanged);
    fur.rebuildStrandFaces(false);
    // Only files from version 18 on that are marked coloured keep their stored colours without
    // this mark. Up to version 17 it is set even though versions up to 16 bring colours along.
    if (v <= 17 || !fur.isColoured()) fur.strandColourIsDirty() = true;

    yMavoMsg << yMavoDebug << prefix << "done reading strands and fur object.." << std::endl;
    if (count == 0) yMavoMsg << yMavoWarn << prefix << "groom file contains no strands for fur" << std::endl;
    yMavoMsg << yMavoDebug << prefix << "groom file read successful" << std::endl;
    return 0;
}

int writeBody(int v, gzFile& s, YMavoFur& fur) {
    if (!s) return 1;
    writeHeader(v, s, fur);
    // The layout is fixed once from the fur's coloured flag, so the flag and the vertex count must
    // not change while the strands are being written.
    const RecordLayout layout(v, fur.isColoured());
    float world[4][4];
    // Narrowed to float once for all strands; packStrand then computes in single precision.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) world[r][c] = static_cast<float>(fur.surfaceMatrix()(r, c));
    Packer p;
    p.bytes.reserve(layout.size(fur.numVerticesPerStrand()));
    for (const YMavoStrand* strand : fur.strands()) {
        p.bytes.clear();
        packStrand(p, layout, fur, *strand, world);
        YMavoFile::writeAny(p.bytes.data(), p.bytes.size(), &s);
    }
    return 0;
}

}  // namespace

template <int Version>
int YMavoGroomFileFormatLegacy<Version>::write(gzFile& stream, YMavoFur& fur) {
    return writeBody(Version, stream, fur);
}

template <int Version>
int YMavoGroomFileFormatLegacy<Version>::read(gzFile& stream, YMavoFur& fur, bool stopAfterBox) {
    // Tested before the stream is wrapped; the other overload tests its own input again inside
    // readBody.
    if (!stream) return 1;
    YMavoGzInput input(stream);
    return read(input, fur, stopAfterBox);
}

template <int Version>
int YMavoGroomFileFormatLegacy<Version>::read(YMavoGzInput& stream, YMavoFur& fur, bool stopAfterBox) {
    // The early stop is passed on for version 16 only, the one format with a bounding box;
    // elsewhere the argument has no effect.
    return readBody(Version, stream, fur, Version == 16 && stopAfterBox);
}

// The template bodies live in this source file, so other sources can link only against the
// versions instantiated here. A further version needs a line here as well as its cases in the
// header list, the record layout, and the packing and unpacking code.
template class YMavoGroomFileFormatLegacy<3>;
template class YMavoGroomFileFormatLegacy<4>;
template class YMavoGroomFileFormatLegacy<5>;
template class YMavoGroomFileFormatLegacy<6>;
template class YMavoGroomFileFormatLegacy<7>;
template class YMavoGroomFileFormatLegacy<8>;
template class YMavoGroomFileFormatLegacy<9>;
template class YMavoGroomFileFormatLegacy<10>;
template class YMavoGroomFileFormatLegacy<11>;
template class YMavoGroomFileFormatLegacy<12>;
template class YMavoGroomFileFormatLegacy<13>;
template class YMavoGroomFileFormatLegacy<14>;
template class YMavoGroomFileFormatLegacy<15>;
template class YMavoGroomFileFormatLegacy<16>;
template class YMavoGroomFileFormatLegacy<17>;
template class YMavoGroomFileFormatLegacy<18>;
template class YMavoGroomFileFormatLegacy<19>;
template class YMavoGroomFileFormatLegacy<20>;
template class YMavoGroomFileFormatLegacy<21>;
template class YMavoGroomFileFormatLegacy<22>;
template class YMavoGroomFileFormatLegacy<23>;
