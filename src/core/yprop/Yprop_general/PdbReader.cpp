#include "Yprop_general/PdbReader.h"

#include <orvo/Yprop/Exception.h>
#include <orvo/Yprop/Particles.h>

#include <cstring>
#include <fstream>
#include <utility>

#include "Yprop_general/detail/ByteOrder.h"
#include "Yprop_general/detail/FileObject.h"
#include "Yprop_general/detail/InputBytes.h"

namespace Yprop {

namespace {

constexpr char kCorrupt[] = "Corrupt PDB file.";

// The magic number 670 as a big-endian writer stores it, read in the machine's order.
constexpr std::int32_t kSwappedMagic = static_cast<std::int32_t>(0x9e020000u);

std::int32_t int32At(const unsigned char* bytes, bool swap = false) {
    unsigned char word[4];
    std::memcpy(word, bytes, sizeof word);
    if (swap) internal::reverseWords<4>(word, 1);
    std::int32_t v;
    std::memcpy(&v, word, sizeof v);
    return v;
}

// Reads `count` values stored exactly as the elements of `Kind` into the "points" column `name`.
template <class Kind>
void readColumn(internal::InputBytes& in, PropertyContainer& container, const std::string& name,
                std::int32_t count, std::int64_t bytes, bool swap) {
    using Element = typename Kind::value_type;
    if (bytes != static_cast<std::int64_t>(count) * static_cast<std::int64_t>(sizeof(Element))) {
        internal::fail(__FILE__, __LINE__, "Corrupt PDB file. Data sizes are incongrous");
    }
    // Checked before the column is sized, so a huge count cannot allocate beyond the file.
    if (static_cast<std::uint64_t>(bytes) > in.left()) internal::fail(__FILE__, __LINE__, kCorrupt);
    Kind* column = container.createProperty<Kind>("points", name, true);
    column->resize(static_cast<std::size_t>(count));
    if (!in.read(column->rawData(), static_cast<std::uint64_t>(bytes))) {
        internal::fail(__FILE__, __LINE__, kCorrupt);
    }
    // Every element is made of 32-bit words (one, or three for a vector).
    if (swap) internal::reverseWords<4>(column->rawData(), static_cast<std::size_t>(bytes / 4));
}

void readValues(internal::InputBytes& in, PropertyContainer& container, std::int32_t type,
                const std::string& name, std::int32_t count, std::int32_t size, bool swap) {
    if (count < 0) internal::fail(__FILE__, __LINE__, kCorrupt);
    // In 64 bits: a 32-bit product of a huge count can wrap round to a small or negative size.
    const std::int64_t bytes = static_cast<std::int64_t>(count) * size;
    switch (type) {
        case PdbReader::Vector:
            readColumn<Vec3fProperty>(in, container, name, count, bytes, swap);
            return;
        case PdbReader::Float:
            readColumn<FloatProperty>(in, container, name, count, bytes, swap);
            return;
        case PdbReader::Integer:
            readColumn<IntProperty>(in, container, name, count, bytes, swap);
            return;
    }
    if (bytes < 0 || !in.skip(static_cast<std::uint64_t>(bytes)))
        internal::fail(__FILE__, __LINE__, kCorrupt);
}

}  // namespace

std::unique_ptr<ObjectVector> PdbReader::read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) internal::fail(__FILE__, __LINE__, "Could not open specified pdb file: " + path);
    return read(in);
}

std::unique_ptr<ObjectVector> PdbReader::read(std::istream& in) {
    // A short file leaves zeros, so it is refused for its magic number when that is missing too.
    unsigned char header[64] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    const bool whole = in.gcount() == static_cast<std::streamsize>(sizeof header);
    // Files from big-endian writers are recognised by their reversed magic number and read with
    // every word reversed.
    const bool swap = int32At(header) == kSwappedMagic;
    if (int32At(header, swap) != 670) internal::fail(__FILE__, __LINE__, "Bad magic number in PDB file");
    if (!whole) internal::fail(__FILE__, __LINE__, "Couldn't read PDB header");
    const std::int32_t count = int32At(header + 16, swap);
    const std::int32_t attributes = int32At(header + 20, swap);
    if (count < 0) internal::fail(__FILE__, __LINE__, "Negative particle count in PDB file");
    if (attributes < 0) internal::fail(__FILE__, __LINE__, "Negative attribute count in PDB file");

    internal::InputBytes bytes(in);
    std::unique_ptr<Particles> particles = internal::newFileParticles("pdb");
    for (std::int32_t i = 0; i < attributes; ++i) {
        unsigned char attribute[72];
        unsigned char data[32];
        std::string name;
        if (!bytes.skip(6) || !bytes.read(attribute, sizeof attribute) || !bytes.readTerminated(name) ||
            !bytes.read(data, sizeof data)) {
            internal::fail(__FILE__, __LINE__, kCorrupt);
        }
        readValues(bytes, *particles, int32At(attribute + 8, swap), name, count, int32At(data + 4, swap),
                   swap);
    }
    particles->relinkPointers();
    return internal::singleObjectList("pdb", std::move(particles));
}

void PdbReader::readAttribute(internal::InputBytes& in, PropertyContainer& container, std::int32_t type,
                              const std::string& name, std::int32_t count, std::int32_t size) {
    readValues(in, container, type, name, count, size, false);
}

}  // namespace Yprop
