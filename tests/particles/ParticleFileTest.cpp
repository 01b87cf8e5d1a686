// PDC and PDB readers against files written by Python's struct module from the formats' tables:
// every value read back, both byte orders, the choice of reader by name, and refusal of every
// truncated or corrupted variant.
#include <gtest/gtest.h>
#include <mavotest/Process.h>
#include <mavotest/TempDir.h>
#include <orvo/Yprop/ObjectVector.h>
#include <orvo/Yprop/Particles.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "GeneratedFiles.h"
#include "ParticleTestSupport.h"
#include "Yprop_general/PdbReader.h"
#include "Yprop_general/PdcReader.h"
#include "Yprop_general/Reader.h"
#include "Yprop_general/detail/FileObject.h"

namespace {

using namespace Yprop;

const GeneratedFiles& files() {
    return GeneratedFiles::get();
}

Reader::FileType typeOf(const ExpectedFile& f) {
    return f.format == "pdc" ? Reader::PDC : Reader::PDB;
}

// Checks that `p` holds exactly the file's columns, value for value, besides the object's own.
void expectHolds(const Particles& p, const ExpectedFile& f) {
    EXPECT_EQ(p.objectName(), f.format);
    EXPECT_EQ(p.objectProtocol(), "particle");
    EXPECT_TRUE(p.objectGlobalMatrix().isidentity());
    ASSERT_EQ(p.componentCount(), 2u);
    ASSERT_NE(p.points(), nullptr);
    std::size_t pointColumns = 0;
    std::size_t objectColumns = 3;  // name, protocol, globalMatrix
    for (const ExpectedColumn& c : f.columns) {
        SCOPED_TRACE(c.component + "/" + c.name);
        (c.component == "points" ? pointColumns : objectColumns) += 1;
        const Property* column = p.find(c.component, c.name);
        ASSERT_NE(column, nullptr);
        ASSERT_EQ(column->size(), c.count);
        if (c.kind == "int") {
            const auto* ints = dynamic_cast<const IntProperty*>(column);
            ASSERT_NE(ints, nullptr);
            ASSERT_EQ(c.ints.size(), c.count);
            for (std::size_t i = 0; i < c.count; ++i) EXPECT_EQ((*ints)[i], c.ints[i]) << i;
        } else if (c.kind == "float") {
            const auto* floats = dynamic_cast<const FloatProperty*>(column);
            ASSERT_NE(floats, nullptr);
            ASSERT_EQ(c.floats.size(), c.count);
            for (std::size_t i = 0; i < c.count; ++i) EXPECT_EQ((*floats)[i], c.floats[i]) << i;
        } else {
            const auto* vectors = dynamic_cast<const Vec3fProperty*>(column);
            ASSERT_NE(vectors, nullptr);
            ASSERT_EQ(c.floats.size(), 3 * c.count);
            for (std::size_t i = 0; i < c.count; ++i) {
                for (int k = 0; k < 3; ++k) EXPECT_EQ((*vectors)[i][k], c.floats[3 * i + k]) << i << "," << k;
            }
        }
    }
    EXPECT_EQ(p.points()->propertyCount(), pointColumns);
    ASSERT_NE(p.component("object"), nullptr);
    EXPECT_EQ(p.component("object")->propertyCount(), objectColumns);
}

// Checks a reader's list: one record "pdc"/"pdb", protocol "particle", version 1, holding the file.
void expectList(const ObjectVector* list, const ExpectedFile& f) {
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ((*list)[0].name, f.format);
    EXPECT_EQ((*list)[0].protocol, "particle");
    EXPECT_EQ((*list)[0].protocolVersion, 1u);
    const auto* p = dynamic_cast<const Particles*>((*list)[0].container);
    ASSERT_NE(p, nullptr);
    expectHolds(*p, f);
}

// Reads `bytes` and answers the reason of the refusal, or "" when the read succeeded.
std::string refusal(std::istream& in, Reader::FileType type) {
    try {
        std::unique_ptr<ObjectVector> list = Reader::read(in, type);
        list->deleteContents();
        return "";
    } catch (const Exception& e) {
        std::string why = e.what();
        if (!why.empty() && why.back() == '\n') why.pop_back();
        return why.empty() ? "<empty reason>" : why;
    }
}

std::string refusal(const std::string& bytes, Reader::FileType type) {
    std::istringstream in(bytes);
    return refusal(in, type);
}

// Writes a 32-bit value over the field at `offset` in the file's byte order.
void patch(std::string& bytes, std::size_t offset, std::uint32_t value, bool bigEndian) {
    for (int i = 0; i < 4; ++i) {
        const int shift = bigEndian ? 24 - 8 * i : 8 * i;
        bytes[offset + i] = static_cast<char>((value >> shift) & 0xFF);
    }
}

// A stream that can only go forward, like a pipe.
class ForwardOnlyBuffer : public std::streambuf {
public:
    explicit ForwardOnlyBuffer(std::string bytes) : m_bytes(std::move(bytes)) {
        setg(m_bytes.data(), m_bytes.data(), m_bytes.data() + m_bytes.size());
    }

private:
    std::string m_bytes;
};

TEST(ParticleFiles, EveryGeneratedFileReadsBackWithEveryValue) {
    ASSERT_GE(files().files().size(), 8u);
    for (const auto& [name, f] : files().files()) {
        SCOPED_TRACE(name);
        std::unique_ptr<ObjectVector> list = Reader::read(files().path(name), Reader::ByName);
        expectList(list.get(), f);
        if (list) list->deleteContents();
    }
}

TEST(ParticleFiles, BothByteOrdersAndAllSixPdcTypesArePresent) {
    // Guards the generated data itself: the round trip above must cover every combination.
    for (const char* name : {"all_types_be.pdc", "all_types_le.pdc"}) {
        const ExpectedFile& f = files().file(name);
        std::vector<std::string> kinds;
        for (const ExpectedColumn& c : f.columns) kinds.push_back(c.component + ":" + c.kind);
        for (const char* k :
             {"object:int", "points:int", "object:float", "points:float", "object:vec3", "points:vec3"}) {
            EXPECT_NE(std::find(kinds.begin(), kinds.end(), k), kinds.end()) << name << " " << k;
        }
    }
    EXPECT_TRUE(files().file("all_types_be.pdc").bigEndian);
    EXPECT_FALSE(files().file("all_types_le.pdc").bigEndian);
}

TEST(ParticleFiles, StreamsThatCannotSeekReadTheSame) {
    for (const char* name : {"all_types_be.pdc", "types.pdb"}) {
        SCOPED_TRACE(name);
        const ExpectedFile& f = files().file(name);
        ForwardOnlyBuffer buffer(files().bytes(name));
        std::istream in(&buffer);
        std::unique_ptr<ObjectVector> list = Reader::read(in, typeOf(f));
        expectList(list.get(), f);
        list->deleteContents();
    }
    std::string cut = files().bytes("small_be.pdc");
    cut.resize(cut.size() - 1);
    ForwardOnlyBuffer buffer(cut);
    std::istream in(&buffer);
    EXPECT_EQ(refusal(in, Reader::PDC), "Could not read attribute data");
}

TEST(ParticleFiles, FirstParticleObjectCarriesLinkedIdsAndPositions) {
    for (const char* name : {"all_types_be.pdc", "all_types_le.pdc", "types.pdb"}) {
        SCOPED_TRACE(name);
        const ExpectedFile& f = files().file(name);
        std::unique_ptr<Particles> p = GetFirstParticleObjectFromFile(files().path(name), typeOf(f));
        ASSERT_NE(p, nullptr);
        ASSERT_NE(p->ids(), nullptr);
        ASSERT_NE(p->positions(), nullptr);
        for (const ExpectedColumn& c : f.columns) {
            if (c.name == "id") {
                ASSERT_EQ(p->ids()->size(), c.count);
                for (std::size_t i = 0; i < c.count; ++i) EXPECT_EQ((*p->ids())[i], c.ints[i]);
            }
            if (c.name == "position") {
                ASSERT_EQ(p->positions()->size(), c.count);
                for (std::size_t i = 0; i < 3 * c.count; ++i)
                    EXPECT_EQ((*p->positions())[i / 3][int(i % 3)], c.floats[i]);
            }
        }
        expectHolds(*p, f);
    }
}

TEST(ParticleFiles, ReaderIsChosenByTheEndingOfTheName) {
    struct Case {
        const char* name;
        const char* source;
        const char* reader;  // object name of the reader that must have read it
    };
    const Case cases[] = {
        {"cache.0001.pdc", "small_be.pdc", "pdc"},
        {"a.pdc.pdc", "small_be.pdc", "pdc"},
        {"CACHE.PDC", "small_le.pdc", "pdc"},
        {"cache.Pdc", "small_be.pdc", "pdc"},
        {"cachepdc", "small_be.pdc", "pdc"},
        {"cache.pdcx", "small.pdb", "pdb"},
        {"cache.pdc.pdb", "small.pdb", "pdb"},
        {"cache.pDc", "small.pdb", "pdb"},
        {"pdc", "small_be.pdc", "pdc"},
    };
    mavotest::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        mavotest::writeFile(path, files().bytes(c.source));
        EXPECT_EQ(Reader::fileTypeForName(path), std::string(c.reader) == "pdc" ? Reader::PDC : Reader::PDB);
        std::unique_ptr<Particles> p = GetFirstParticleObjectFromFile(path, Reader::ByName);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->objectName(), c.reader);
    }
    // The wrong reader for the contents refuses the file.
    const std::string misnamed = dir.file("cache.pdb");
    mavotest::writeFile(misnamed, files().bytes("small_be.pdc"));
    expectYpropFailure([&] { GetFirstParticleObjectFromFile(misnamed, Reader::ByName); },
                       "Bad magic number in PDB file");
}

TEST(ParticleFiles, UnknownTypesMissingFilesAndListsWithoutParticles) {
    const std::string pdc = files().path("small_be.pdc");
    EXPECT_EQ(Reader::read(pdc, static_cast<Reader::FileType>(7)), nullptr);
    expectYpropFailure([&] { GetFirstParticleObjectFromFile(pdc, static_cast<Reader::FileType>(-1)); },
                       "No objects in file: " + pdc);
    for (Reader::FileType type : {Reader::ByName, static_cast<Reader::FileType>(5)}) {
        std::istringstream in(files().bytes("small_be.pdc"));
        expectYpropFailure([&] { Reader::read(in, type); }, "Unknown file type. Only PDB, and PDC accepted");
    }

    mavotest::TempDir dir;
    const std::string missing = dir.file("missing.pdc");
    expectYpropFailure([&] { PdcReader::read(missing); }, "Could not open specified pdc file: " + missing);
    expectYpropFailure([&] { PdbReader::read(missing); }, "Could not open specified pdb file: " + missing);
    expectYpropFailure([&] { GetFirstParticleObjectFromFile(missing, Reader::ByName); },
                       "Could not open specified pdc file: " + missing);

    // A list without particle objects is released whole; with one, that one is handed out.
    auto list = std::make_unique<ObjectVector>();
    list->push_back({"plain", "particle", 1, new PropertyContainer});
    expectYpropFailure([&] { internal::takeFirstParticleObject(std::move(list), "x.pdc"); },
                       "No particles in file: x.pdc");
    list = std::make_unique<ObjectVector>();
    auto* particles = new Particles;
    particles->setObjectName("second");
    list->push_back({"plain", "particle", 1, new PropertyContainer});
    list->push_back({"p", "particle", 1, particles});
    list->push_back({"p again", "particle", 1, particles});
    std::unique_ptr<Particles> first = internal::takeFirstParticleObject(std::move(list), "x.pdc");
    EXPECT_EQ(first.get(), particles);
    EXPECT_EQ(first->objectName(), "second");
}

TEST(ParticleFiles, GhostFramesCutAfterItsNameIsDroppedOnlyAtTheEnd) {
    const ExpectedFile& f = files().file("ghost_tail.pdc");
    const std::string bytes = files().bytes("ghost_tail.pdc");
    std::istringstream in(bytes);
    std::unique_ptr<ObjectVector> list = PdcReader::read(in);
    expectList(list.get(), f);
    list->deleteContents();

    // Declaring one more attribute makes it a truncated file.
    std::string more = bytes;
    patch(more, f.fields.at("attrcount"), 3, f.bigEndian);
    EXPECT_EQ(refusal(more, Reader::PDC), "Couldn't read attribute type");
    // Any other name without its type is refused.
    std::string renamed = bytes;
    renamed[renamed.size() - 1] = 'x';
    EXPECT_EQ(refusal(renamed, Reader::PDC), "Couldn't read attribute type");
}

// The reason expected for a PDC file cut at `cut`, from the field offsets the script reported.
std::string expectedPdcCut(const ExpectedFile& f, std::size_t cut, std::size_t size) {
    if (cut < 28) return "Couldn't read header";
    for (int i = 0; f.fields.count("namelen" + std::to_string(i)); ++i) {
        const std::size_t length = f.fields.at("namelen" + std::to_string(i));
        const std::size_t type = f.fields.at("type" + std::to_string(i));
        const std::string next = "namelen" + std::to_string(i + 1);
        const std::size_t end = f.fields.count(next) ? f.fields.at(next) : size;
        if (cut < length + 4) return "Couldn't read attribute";
        if (cut < type) return "Couldn't read attribute name";
        if (cut < type + 4) return "Couldn't read attribute type";
        if (cut < end) return "Could not read attribute data";
    }
    return "";
}

TEST(ParticleFiles, EveryCutOfASmallFileIsRefused) {
    for (const char* name : {"small_be.pdc", "small_le.pdc", "all_types_be.pdc", "small.pdb", "types.pdb"}) {
        SCOPED_TRACE(name);
        const ExpectedFile& f = files().file(name);
        const std::string bytes = files().bytes(name);
        ASSERT_EQ(refusal(bytes, typeOf(f)), "");
        for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
            std::string expected;
            if (f.format == "pdc") {
                expected = expectedPdcCut(f, cut, bytes.size());
            } else {
                // A short header reads as zeros: the magic 670 (9e 02 00 00) is whole after two bytes.
                expected = cut < 2    ? "Bad magic number in PDB file"
                           : cut < 64 ? "Couldn't read PDB header"
                                      : "Corrupt PDB file.";
            }
            ASSERT_EQ(refusal(bytes.substr(0, cut), typeOf(f)), expected) << "cut at " << cut;
        }
    }
}

struct Corruption {
    const char* file;
    const char* field;
    std::uint32_t value;
    const char* reason;
};

const Corruption kCorruptions[] = {
    {"small_be.pdc", "version", 0x01000000u, "Bad magic number in PDC file"},  // bytes 01 00 00 00
    {"small_be.pdc", "magic", 0x50444358u, "Bad magic number in PDC file"},    // "PDCX"
    {"small_be.pdc", "count", 0x7fffffffu, "Could not read attribute data"},
    {"small_be.pdc", "count", 0x0aaaaaabu, "Could not read attribute data"},  // 24 N wraps to 8 in 32 bits
    {"small_be.pdc", "count", 0xffffffffu, "Negative particle count in PDC file"},
    {"small_be.pdc", "attrcount", 4u, "Couldn't read attribute"},
    {"small_be.pdc", "attrcount", 0x7fffffffu, "Couldn't read attribute"},
    {"small_be.pdc", "attrcount", 0x80000000u, "Negative attribute count in PDC file"},
    {"small_be.pdc", "namelen0", 0u, "Zero or neg length string for attribute name"},
    {"small_be.pdc", "namelen1", 0xfffffffbu, "Zero or neg length string for attribute name"},
    {"small_be.pdc", "namelen2", 0x7fffffffu, "Couldn't read attribute name"},
    {"small_be.pdc", "namelen2", 0xffffffffu, "Zero or neg length string for attribute name"},
    {"small_be.pdc", "type1", 6u, "Unknown attribute type"},
    {"small_be.pdc", "type2", 0xffffffffu, "Unknown attribute type"},
    {"small_le.pdc", "count", 0x40000000u, "Could not read attribute data"},
    {"small_le.pdc", "namelen1", 0x7fffffffu, "Couldn't read attribute name"},
    // A little-endian file claiming big-endian words: its counts turn huge.
    {"all_types_le.pdc", "byteorder", 1u, "Couldn't read attribute name"},
    {"small.pdb", "magic", 0u, "Bad magic number in PDB file"},
    {"small.pdb", "magic", 671u, "Bad magic number in PDB file"},
    {"small.pdb", "count", 0x7fffffffu, "Corrupt PDB file."},
    {"small.pdb", "count", 0x40000000u, "Corrupt PDB file."},  // 12 N wraps to 0 in 32 bits
    {"small.pdb", "count", 0x15555556u, "Corrupt PDB file."},  // 12 N wraps to 8 in 32 bits
    {"small.pdb", "count", 0xffffffffu, "Negative particle count in PDB file"},
    {"small.pdb", "attrcount", 4u, "Corrupt PDB file."},
    {"small.pdb", "attrcount", 0x7fffffffu, "Corrupt PDB file."},
    {"small.pdb", "attrcount", 0xfffffffeu, "Negative attribute count in PDB file"},
    {"small.pdb", "size0", 8u, "Corrupt PDB file. Data sizes are incongrous"},
    {"small.pdb", "size0", 0xfffffff4u, "Corrupt PDB file. Data sizes are incongrous"},
    {"small.pdb", "size2", 0x80000000u, "Corrupt PDB file. Data sizes are incongrous"},
    {"small.pdb", "type1", 3u, "Corrupt PDB file. Data sizes are incongrous"},
    {"small.pdb", "size1", 0xffffffffu, "Corrupt PDB file."},  // a negative skip
    {"small.pdb", "size1", 0x7fffffffu, "Corrupt PDB file."},
    {"types.pdb", "size3", 0x40000000u, "Corrupt PDB file."},  // skipped type, huge size
};

TEST(ParticleFiles, CorruptedFieldsAreRefusedWithTheirReason) {
    for (const Corruption& c : kCorruptions) {
        SCOPED_TRACE(std::string(c.file) + " " + c.field + " = " + std::to_string(c.value));
        const ExpectedFile& f = files().file(c.file);
        std::string bytes = files().bytes(c.file);
        patch(bytes, f.fields.at(c.field), c.value, f.bigEndian);
        EXPECT_EQ(refusal(bytes, typeOf(f)), c.reason);
    }
}

TEST(ParticleFiles, AnEmptyPdbSizeIsAcceptedForNoParticles) {
    // With no particles every element size gives the expected data size of 0.
    const ExpectedFile& f = files().file("small.pdb");
    std::string bytes = files().bytes("small.pdb");
    patch(bytes, f.fields.at("count"), 0, false);
    patch(bytes, f.fields.at("size0"), 8, false);
    // The values that are now surplus sit where the next record is expected.
    bytes.erase(f.fields.at("size0") + 28, 24);
    bytes.erase(f.fields.at("size1") + 28 - 24, 4);
    bytes.erase(f.fields.at("size2") + 28 - 28, 8);
    std::istringstream in(bytes);
    std::unique_ptr<ObjectVector> list = PdbReader::read(in);
    const auto* p = dynamic_cast<const Particles*>((*list)[0].container);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->points()->propertyCount(), 2u);
    EXPECT_EQ(p->points()->size(), 0u);
    list->deleteContents();
}

TEST(ParticleFiles, FuzzSeedsAreTheScriptsOutput) {
    const std::string script = GeneratedFiles::scriptPath();
    const std::string root =
        script.substr(0, script.size() - std::string("/tests/particles/make_particle_files.py").size());
    mavotest::TempDir pdc, pdb;
    ASSERT_EQ(
        mavotest::runProcess({mavotest::systemPython(), script, "--seeds", pdc.path(), pdb.path()}).exitCode,
        0);
    // Seeds the readers must take carry the "accept." prefix; the damaged one keeps its own name.
    const struct {
        const char* written;
        const char* seed;
    } pdcSeeds[] = {{"small_be.pdc", "accept.small_be.pdc"},
                    {"small_le.pdc", "accept.small_le.pdc"},
                    {"ghost_tail.pdc", "ghost_tail.pdc"}},
      pdbSeeds[] = {{"small.pdb", "accept.small.pdb"}, {"types.pdb", "accept.types.pdb"}};
    for (const auto& s : pdcSeeds)
        EXPECT_EQ(mavotest::readFile(pdc.file(s.written)),
                  mavotest::readFile(root + "/fuzz/pdcreader/seeds/" + s.seed))
            << s.seed;
    for (const auto& s : pdbSeeds)
        EXPECT_EQ(mavotest::readFile(pdb.file(s.written)),
                  mavotest::readFile(root + "/fuzz/pdbreader/seeds/" + s.seed))
            << s.seed;
}

}  // namespace
