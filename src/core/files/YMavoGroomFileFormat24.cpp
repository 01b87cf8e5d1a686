#include "YMavoGroomFileFormat24.h"

#include <cmath>
#include <cstring>
#include <memory>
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
#include "nurbs/YBasisCurveConvert.h"

using namespace YMavoFilesInternal;

namespace {

const char* const kWho = "YMavoGroomFile24";
// The painted vertex colours of a coloured groom travel as one more attribute record: one colour per vertex,
// the stored vertex count as its dimension. Readers take it back into the vertices and keep no attribute of
// that name; a reader that does not know it loads it as an ordinary attribute.
const char* const kVertexColours = "PaintedVertexColours";
using Colour = YMavoColour3<unsigned char>;

using Attributes = YMavoStrandAttributes;

std::size_t countBadVertices(const Yvec3<float>* v, std::size_t count) {
    long bad = 0;
    const long n = static_cast<long>(count);
#pragma omp parallel for schedule(dynamic, 65536) reduction(+ : bad) if (n >= 65536)
    for (long i = 0; i < n; ++i)
        if (!std::isfinite(v[i].x) || !std::isfinite(v[i].y) || !std::isfinite(v[i].z)) ++bad;
    return static_cast<std::size_t>(bad);
}

// Discards `count` bytes of the stream; false when it ends first.
bool skipBytes(YMavoGzInput& stream, unsigned long count) {
    char scratch[65536];
    while (count > 0) {
        const unsigned long n = count < sizeof scratch ? count : sizeof scratch;
        if (YMavoFile::readAny(scratch, n, stream) != n) return false;
        count -= n;
    }
    return true;
}

// A type id whose attribute a read may create: the value types with an attribute class, but not
// the root frame (15), which only the built-in attribute carries.
bool creatable(unsigned int typeId) {
    return typeId != Attributes::TypeAffineMatrix && withAttributeType(typeId, [](auto*) {});
}

// Reads one attribute record; false when the body is damaged. A record to be kept is appended to
// (or replaces its namesake in) `staged`.
bool readAttributeRecord(YMavoGzInput& s, const YMavoFur& fur, std::size_t numStrands,
                         std::vector<StagedAttribute>& staged) {
    unsigned int typeId = 15, fileFlags = 0;
    std::string name;
    unsigned long byteCount = 0;
    if (!YMavoFile::read(kAttrType, typeId, s) || !YMavoFile::read(kAttrName, name, s) ||
        !YMavoFile::read(kAttrFlags, fileFlags, s) || !YMavoFile::read(kAttrData, byteCount, s)) {
        reportDamage(kWho, "an attribute record ends early or is out of step");
        return false;
    }
    if (name.find('\0') != std::string::npos) {
        reportDamage(kWho, "an attribute name holds a zero byte");
        return false;
    }
    unsigned int flags = fileFlags & 0xFFFFu, dim = (fileFlags + 0x10000u) >> 16;
    if (name == "ClumpID") {
        flags = 0x23;
        dim = 1;
    }
    // The type the values go into: that of the attribute of this name (in the fur or read
    // before), else the file's when such an attribute can be made.
    StagedAttribute* earlier = nullptr;
    for (StagedAttribute& a : staged)
        if (a.name == name) earlier = &a;
    const Attributes::AttributeInterface* existing = fur.attributes().findAttribute(name.c_str());
    bool keep = false;
    if (existing)
        keep = existing->typeId() == typeId;
    else if (earlier)
        keep = earlier->typeId == typeId;
    else
        keep = creatable(typeId);
    if (!keep) {
        if (!skipBytes(s, byteCount)) {
            reportDamage(kWho, "the file ends inside the data of attribute '" + name + "'");
            return false;
        }
        return true;
    }
    const unsigned long element = Attributes::ElementSize(typeId);
    const unsigned long limit = ~0ul / element - 1;
    if (numStrands != 0 && dim > limit / numStrands) {
        reportDamage(kWho, "attribute '" + name + "' is too large");
        return false;
    }
    const unsigned long values = numStrands * dim;
    if (byteCount != (values + 1) * element) {
        reportDamage(kWho, "attribute '" + name + "' holds " + std::to_string(byteCount) + " bytes where " +
                               std::to_string(numStrands) + " strands of dimension " + std::to_string(dim) +
                               " need " + std::to_string((values + 1) * element));
        return false;
    }
    StagedAttribute record;
    record.name = name;
    record.typeId = typeId;
    record.flags = flags;
    record.dim = dim;
    bool ok = false;
    withAttributeType(typeId, [&](auto* tag) {
        using T = std::remove_pointer_t<decltype(tag)>;
        auto* a = new Attributes::Attribute<T>(name.c_str(), dim, T{});
        record.data.reset(a);
        T defaultValue{};
        ok = YMavoFile::readAny(&defaultValue, sizeof(T), s) == sizeof(T) &&
             YMavoFile::readArray(a->values(), values, s);
        a->setDefaultValue(defaultValue);
    });
    if (!ok) {
        reportDamage(kWho, "the file ends inside the data of attribute '" + name + "'");
        return false;
    }
    if (earlier) {
        record.flags |= earlier->flags;
        *earlier = std::move(record);
    } else {
        staged.push_back(std::move(record));
    }
    return true;
}

// Moves a staged attribute into the fur's table, creating it there when it is missing.
void commitAttribute(YMavoFur& fur, StagedAttribute& staged) {
    Attributes& table = fur.attributes();
    withAttributeType(staged.typeId, [&](auto* tag) {
        using T = std::remove_pointer_t<decltype(tag)>;
        Attributes::AttributeInterface* target = table.findAttribute(staged.name.c_str());
        if (!target) target = table.createAttribute<T>(staged.name.c_str(), 0, T{});
        auto& dst = static_cast<Attributes::Attribute<T>&>(*target);
        auto& src = static_cast<Attributes::Attribute<T>&>(*staged.data);
        if ((staged.flags & Attributes::Interpolated) && staged.name != "Flags")
            dst.assignDefaultWeightedSumFun();
        dst.setFlags(dst.flags() | staged.flags);
        dst.values().clear();
        dst.setDim(staged.dim);
        dst.values().swap(src.values());
        dst.setDefaultValue(src.defaultValue());
    });
}

}  // namespace

std::size_t YMavoGroomFileFormat24::keptVertexCount(std::size_t stored, float vertexRatio) {
    const float product = static_cast<float>(stored) * vertexRatio;
    const double rounded = static_cast<double>(product) + 0.5;
    // Not a number or below zero keeps the minimum; far above the stored count keeps all.
    std::size_t kept = 0;
    if (rounded >= static_cast<double>(stored))
        kept = stored;
    else if (rounded > 0.0)
        kept = static_cast<std::size_t>(rounded);
    if (kept < 2) kept = 2;
    return kept > stored ? stored : kept;
}

int YMavoGroomFileFormat24::write(gzFile& s, YMavoFur& fur) {
    if (!s) return 1;
    YMavoFile::write(kDateTime, static_cast<long>(YMavoHelpers::microseconds()), s);
    const std::string description = fur.furDescription();
    YBuffer descriptionBytes;
    descriptionBytes.setFromString(description);
    YMavoFile::write(kSubdDesc, descriptionBytes, s);
    yMavoMsg << yMavoDebug << "YMavoGroomFile24::write() - groom file fur description: " << description
             << std::endl;
    YMavoFile::writeSubdInfo(fur.subd(), s, fur.surfaceMatrix());

    YMavoFile::write(kFrstDst, static_cast<double>(fur.density()), s);
    YMavoFile::write(kFrstRdst, static_cast<double>(fur.renderDensity()), s);
    YMavoFile::write(kFrstSeed, fur.growthSeed(), s);
    YMavoFile::write(kFrstNvst, static_cast<long>(fur.numVerticesPerStrand()), s);
    YMavoFile::write(kFrstNst, static_cast<long>(fur.numStrands()), s);
    YMavoFile::write(kFrstPntd, fur.isColoured(), s);

    std::vector<const Attributes::AttributeInterface*> stored;
    for (const Attributes::AttributeInterface* a : fur.attributes().attributes())
        if (a->flags() & Attributes::GroomFile) stored.push_back(a);
    const std::size_t numVertices = fur.vertexBuffer().colours.size();
    const bool withColours = fur.isColoured() && fur.numVerticesPerStrand() > 0 && numVertices > 0 &&
                             numVertices == fur.numStrands() * fur.numVerticesPerStrand() &&
                             !fur.attributes().findAttribute(kVertexColours);
    YMavoFile::write(kNumAttrs, static_cast<unsigned int>(stored.size() + (withColours ? 1 : 0)), s);
    for (const Attributes::AttributeInterface* a : stored) {
        YMavoFile::write(kAttrType, a->typeId(), s);
        YMavoFile::write(kAttrName, a->name(), s);
        YMavoFile::write(kAttrFlags, a->flags() | ((a->dim() - 1u) << 16), s);
        YMavoFile::write(kAttrData, a->streamedDataByteSize(), s);
        a->writeData(YMavoFile::writeAny, &s);
    }
    if (withColours) {
        const unsigned int dim = static_cast<unsigned int>(fur.numVerticesPerStrand());
        YMavoFile::write(kAttrType, static_cast<unsigned int>(Attributes::TypeColour), s);
        YMavoFile::write(kAttrName, std::string(kVertexColours), s);
        YMavoFile::write(kAttrFlags, static_cast<unsigned int>(Attributes::GroomFile) | ((dim - 1u) << 16), s);
        YMavoFile::write(kAttrData, static_cast<unsigned long>((numVertices + 1) * sizeof(Colour)), s);
        const Colour none{};
        YMavoFile::writeAny(&none, sizeof(Colour), &s);
        const auto& colours = fur.vertexBuffer().colours;
        Colour block[256];
        for (std::size_t first = 0; first < numVertices; first += 256) {
            const std::size_t n = numVertices - first < 256 ? numVertices - first : 256;
            for (std::size_t i = 0; i < n; ++i) {
                const YMavoVertexBuffer::ColourAndDist& c = colours[first + i];
                block[i] = Colour(c.r, c.g, c.b);
            }
            YMavoFile::writeAny(block, n * sizeof(Colour), &s);
        }
    }

    // Positions go out through the surface transformation a piece at a time, never as a copy of
    // the whole array: linear part narrowed to float, translation divided by m(3,3) in double. The
    // pass counts the vertices that are not finite on the way.
    const auto& positions = fur.vertexBuffer().positions;
    YMavoFile::write(kVrtxData, static_cast<unsigned long>(positions.size() * sizeof(Yvec3<float>)), s);
    const Yhmat3<double>& m = fur.surfaceMatrix();
    float a[3][3], t[3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) a[r][c] = static_cast<float>(m(r, c));
    for (int c = 0; c < 3; ++c) t[c] = static_cast<float>(m(3, c) / m(3, 3));
    // 48 KiB: the piece is still in cache when the compressor's block takes it.
    constexpr std::size_t kPiece = 4096;
    std::vector<Yvec3<float>> block(positions.empty() ? 0 : kPiece);
    std::size_t bad = 0;
    for (std::size_t first = 0; first < positions.size(); first += kPiece) {
        const std::size_t n = positions.size() - first < kPiece ? positions.size() - first : kPiece;
        const Yvec3<float>* p = positions.data() + first;
        Yvec3<float>* out = block.data();
        for (std::size_t i = 0; i < n; ++i) {
            const float x = p[i].x, y = p[i].y, z = p[i].z;
            bad += !(std::isfinite(x) && std::isfinite(y) && std::isfinite(z));
            for (int c = 0; c < 3; ++c) out[i][c] = a[0][c] * x + a[1][c] * y + a[2][c] * z + t[c];
        }
        YMavoFile::writeAny(out, n * sizeof(Yvec3<float>), &s);
    }
    if (bad)
        yMavoMsg << yMavoError << "Wrote " << bad << " invalid vertices (NaNs) to groom file." << std::endl;
    return 0;
}

int YMavoGroomFileFormat24::read(gzFile& stream, YMavoFur& fur, float vertexRatio) {
    if (!stream) return 1;
    YMavoGzInput input(stream);
    return read(input, fur, vertexRatio);
}

int YMavoGroomFileFormat24::read(YMavoGzInput& s, YMavoFur& fur, float vertexRatio) {
    if (!s) return 1;
    StagedGroom g;
    long time = 0, storedVertices = 0, storedStrands = 0;
    YBuffer descriptionBytes;
    if (!YMavoFile::read(kDateTime, time, s)) return reportDamage(kWho, "the header is out of step");
    yMavoMsg << yMavoDebug << "YMavoGroomFile24::read() - groom file time: "
             << YMavoHelpers::secondsToDateTimeString(static_cast<unsigned long>(time / 1000000))
             << std::endl;
    if (!YMavoFile::read(kSubdDesc, descriptionBytes, s))
        return reportDamage(kWho, "the header is out of step");
    std::string description;
    descriptionBytes.getToString(description);
    yMavoMsg << yMavoDebug << "YMavoGroomFile24::read() - groom file fur description: " << description
             << std::endl;
    bool decoded = false;
    if (!YMavoFile::readSubdInfo(g.surface, s, &decoded))
        return reportDamage(kWho, "the surface section is out of step");
    if (!decoded) return reportDamage(kWho, "the surface section cannot be decoded");
    if (!YMavoFile::read(kFrstDst, g.density, s) || !YMavoFile::read(kFrstRdst, g.renderDensity, s) ||
        !YMavoFile::read(kFrstSeed, g.seed, s) || !YMavoFile::read(kFrstNvst, storedVertices, s) ||
        !YMavoFile::read(kFrstNst, storedStrands, s) || !YMavoFile::read(kFrstPntd, g.coloured, s))
        return reportDamage(kWho, "the settings end early or are out of step");
    // The vertex block holds strands of the stored count E; the fur keeps L of them.
    if (storedVertices < 2)
        return reportDamage(kWho,
                            "the file gives " + std::to_string(storedVertices) + " vertices per strand");
    std::size_t stored = 0, numStrands = 0;
    if (!checkCounts(kWho, storedVertices, storedStrands, stored, numStrands)) return 1;
    const std::size_t kept = keptVertexCount(stored, vertexRatio);

    unsigned int numAttributes = 0;
    if (!YMavoFile::read(kNumAttrs, numAttributes, s))
        return reportDamage(kWho, "the attribute count is out of step");
    for (unsigned int k = 0; k < numAttributes; ++k)
        if (!readAttributeRecord(s, fur, numStrands, g.attributes)) return 1;

    unsigned long vertexBytes = 0;
    if (!YMavoFile::read(kVrtxData, vertexBytes, s))
        return reportDamage(kWho, "the vertex block is out of step");
    // A block shorter than all strands fills the strands it covers; the rest keep default vertices.
    unsigned long covered = vertexBytes / sizeof(Yvec3<float>);
    if (covered > numStrands * stored) covered = numStrands * stored;
    unsigned long readBytes = covered * sizeof(Yvec3<float>);
    if (kept == stored) {
        if (!YMavoFile::readArray(g.positions, covered, s))
            return reportDamage(kWho, "the file ends inside the vertex block");
    } else {
        YBasisCurveConvert::Converter<float> converter;
        YBasisCurveConvert::MakeConverter(converter, stored + 2, YBasisCurveConvert::Basis::BSpline, 1,
                                          kept + 2, YBasisCurveConvert::Basis::BSpline, 1, 3);
        const std::size_t strands = covered / stored;
        std::vector<Yvec3<float>> in;
        g.positions.reserve(strands < 65536 ? strands * kept : 65536 * kept);
        for (std::size_t k = 0; k < strands; ++k) {
            in.clear();
            if (!YMavoFile::readArray(in, stored, s))
                return reportDamage(kWho, "the file ends inside the vertex block");
            const std::size_t at = g.positions.size();
            g.positions.resize(at + kept);
            converter.solve(g.positions.data() + at, in.data());
        }
        readBytes = strands * stored * sizeof(Yvec3<float>);
    }
    // The block's bytes beyond the strands belong to it all the same.
    if (!skipBytes(s, vertexBytes - readBytes))
        return reportDamage(kWho, "the file ends inside the vertex block");
    if (!checkStreamEnd(kWho, s)) return 1;

    // Roots must lie on faces of the new surface before any strand is built on them.
    const StagedAttribute* roots = nullptr;
    for (const StagedAttribute& a : g.attributes)
        if (a.name == "RootSubdF1Index" && a.typeId == Attributes::TypeSubdF1Index) roots = &a;
    const auto* rootFaces =
        roots ? static_cast<const Attributes::Attribute<YSubdF1Index>*>(roots->data.get()) : nullptr;
    if (!checkSurfaceAndRoots(kWho, g.surface, rootFaces ? rootFaces->values().data() : nullptr,
                              rootFaces ? rootFaces->values().size() : 0))
        return 1;
    const std::size_t bad = countBadVertices(g.positions.data(), g.positions.size());

    // Everything is read and checked: replace the fur's surface, settings, attributes and strands.
    fur.mapUDim() = 10;
    commitSurface(fur, g);
    fur.density() = static_cast<float>(g.density);
    fur.renderDensity() = static_cast<float>(g.renderDensity);
    fur.growthSeed(g.seed);
    fur.startUpdatingStrands();
    fur.deleteStrands(0, true);
    fur.numVerticesPerStrand(kept);
    fur.isColoured(g.coloured);
    // The painted colours are the vertices' own, not an attribute of the groom.
    std::unique_ptr<Attributes::AttributeInterface> paintedColours;
    for (auto it = g.attributes.begin(); it != g.attributes.end(); ++it) {
        if (it->name != kVertexColours) continue;
        if (it->typeId == Attributes::TypeColour && it->dim == stored) paintedColours = std::move(it->data);
        g.attributes.erase(it);
        break;
    }
    for (StagedAttribute& a : g.attributes) commitAttribute(fur, a);
    // Positions that cover every strand move in before the strands are made, so that making them
    // neither fills nor copies the vertex array; a shorter block is copied over default vertices.
    // The new strands set their vertices' distances from the root themselves.
    auto& positions = fur.vertexBuffer().positions;
    const bool complete = g.positions.size() == numStrands * kept;
    if (complete) positions.swap(g.positions);
    fur.resetNumStrands(numStrands);
    if (!complete)
        std::memcpy(static_cast<void*>(positions.data()), g.positions.data(),
                    g.positions.size() * sizeof(Yvec3<float>));
    if (bad)
        yMavoMsg << yMavoError << "Read " << bad << " invalid vertices (NaNs) from groom file." << std::endl;
    // Painted colours come back when the file holds them for every vertex kept; a coloured groom without
    // them (written before they were stored, or thinned on the way in) shows the gradient instead of black.
    bool coloursRestored = false;
    if (fur.isColoured() && paintedColours && kept == stored) {
        const auto& values = static_cast<Attributes::Attribute<Colour>&>(*paintedColours).values();
        auto& colours = fur.vertexBuffer().colours;
        if (values.size() == colours.size()) {
            for (std::size_t i = 0; i < colours.size(); ++i) {
                colours[i].r = values[i].r;
                colours[i].g = values[i].g;
                colours[i].b = values[i].b;
            }
            coloursRestored = true;
        }
    }
    fur.stopUpdatingStrands(0x1F);
    fur.rebuildStrandFaces(false);
    fur.rootExtensionsDirty() = true;
    if (!fur.isColoured()) fur.strandColourIsDirty() = true;
    if (fur.isColoured() && !coloursRestored) {
        fur.isColoured(false);
        fur.resetStrandColours(true);
        fur.isColoured(true);
    }

    yMavoMsg << yMavoDebug << "YMavoGroomFile24::read() - done reading strands and fur object.." << std::endl;
    if (numStrands == 0)
        yMavoMsg << yMavoWarn << "YMavoGroomFile24::read() - groom file contains no strands for fur"
                 << std::endl;
    yMavoMsg << yMavoDebug << "YMavoGroomFile24::read() - groom file read successful" << std::endl;
    return 0;
}
