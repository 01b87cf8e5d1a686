// String tables, version texts, codec ids, the descriptor pool and the container's buffered I/O.
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <vector>

#include "Ybake/FrameCodec.h"
#include "Ybake/Scene.h"
#include "Ybake/StreamFile.h"
#include "Ybake/StringTable.h"
#include "Ybake/YUnixFD.h"
#include "Ybake/YbakeDiag.h"
#include "mavotest/TempDir.h"

using namespace Ybake;

// A string's index is its order of adding, and adding a text again gives back its first index. The
// table keeps one block of NUL-ended strings plus a list of byte starts, so "a" and "b" take 4
// bytes with starts 0 and 2.
TEST(BakeStringTable, AddsFindsAndRejectsBadBlocks) {
    StringTable t;
    EXPECT_STREQ(t.getString(StringTable::NoIndex), "");
    EXPECT_THROW(t.getString(0), std::out_of_range);
    EXPECT_THROW(t.getStringStart(), std::out_of_range);
    EXPECT_THROW(t.getStringData(), std::out_of_range);
    EXPECT_EQ(t.addString("a"), 0u);
    EXPECT_EQ(t.addString("b"), 1u);
    EXPECT_EQ(t.addString("a"), 0u);
    ASSERT_EQ(t.getStringDataCount(), 4u);
    // The explicit length 4 matters: built from a plain pointer, the string would stop at the
    // first NUL.
    EXPECT_EQ(std::string(t.getStringData(), 4), std::string("a\0b\0", 4));
    EXPECT_EQ(t.getStringStart()[0], 0u);
    EXPECT_EQ(t.getStringStart()[1], 2u);
    // The empty string is an entry like others, with index 2, although getString gives the same
    // text for NoIndex.
    EXPECT_EQ(t.addString(""), 2u);
    EXPECT_STREQ(t.getString(2), "");

    StringTable r;
    r.setStrings(t.getStringStart(), 2, t.getStringData(), 4);
    EXPECT_STREQ(r.getString(1), "b");
    // Strings taken in through setStrings can be read by index but are not found by text. Adding
    // "b" therefore appends it as index 2 instead of giving back 1, and a loaded table can hold
    // duplicates.
    EXPECT_EQ(r.findString("b"), StringTable::NoIndex);
    EXPECT_EQ(r.addString("b"), 2u);
    r.clear();
    EXPECT_EQ(r.addString("b"), 0u);

    // Hostile blocks: a start past the data, data without a final NUL.
    const std::uint32_t badStart[] = {0, 9};
    EXPECT_THROW(r.setStrings(badStart, 2, "a\0b\0", 4), std::invalid_argument);
    const std::uint32_t okStart[] = {0};
    EXPECT_THROW(r.setStrings(okStart, 1, "abc", 3), std::invalid_argument);
    // With no data at all, even start 0 lies past the end.
    EXPECT_THROW(r.setStrings(okStart, 1, "", 0), std::invalid_argument);
}

TEST(BakeVersion, PackedVersionTexts) {
    const struct {
        unsigned v;
        const char* text;
    } cases[] = {{0x03050000u, "3.5"},       {0x03020200u, "3.2.2"}, {0x03010000u, "3.1"},
                 {3u, "0.0.0.3"},            {0u, "0"},              {0x3F3F3F3Fu, "3f.3f.3f.3f"},
                 {0x0A000000u, "a"},         {0x0305FF00u, "3.5.ff"}, {0x030500FFu, "3.5.0-1.0.0"},
                 {0x03060000u, "3.6"}};
    for (const auto& c : cases) EXPECT_EQ(getVersionString(c.v), c.text) << std::hex << c.v;
}

// Numbers are forced into 0 to 4, so "-3" gives 0 and "9" gives 4. Text that is no number counts
// as 0, as does an unset variable.
TEST(BakeVersion, VerbosityIsClamped) {
    const struct {
        const char* value;
        int verbosity;
    } cases[] = {{"-3", 0}, {"9", 4}, {"abc", 0}, {"3", 3}, {nullptr, 0}};
    for (const auto& c : cases) {
        // fromEnvironment has to read the variable anew on each call, or the later cases would see
        // the first value.
        mavotest::EnvGuard g("BAKE_VERBOSITY", c.value);
        EXPECT_EQ(EnvVars::fromEnvironment().verbosity, c.verbosity) << (c.value ? c.value : "(unset)");
    }
}

TEST(BakeVersion, WarnStreamRedirects) {
    std::ostringstream s;
    SetWarnStream(s);
    YBAKE_WARN("careful " << 7);
    // The warning stream is shared by the process and kept by reference. It must be put back
    // before s is destroyed, or a later warning would write to a dead stream.
    SetWarnStream(std::cerr);
    EXPECT_NE(s.str().find("\x1b[35mWARNING "), std::string::npos);
    EXPECT_NE(s.str().find("\x1b[32mcareful 7\x1b[0m"), std::string::npos);
}

// Characters are packed with the first in the lowest byte: 'n' is 6E, so "none" ends in 6E. A
// fifth character lands on the first byte again, so in "blosc" the 'c' replaces the 'b' and the id
// equals that of "clos". The id cannot be turned back into the longer name.
TEST(BakeCodecIds, PackingAndTexts) {
    using M = FrameCodecFactoryManager;
    EXPECT_EQ(M::getCodecID("none"), 0x656E6F6Eu);
    EXPECT_EQ(M::getCodecID("zlib"), 0x62696C7Au);
    EXPECT_EQ(M::getCodecID("blosc"), 0x736F6C63u);
    EXPECT_EQ(M::getCodecID("clos"), 0x736F6C63u);
    EXPECT_EQ(M::getCodecID(""), 0u);
    EXPECT_EQ(M::getCodecIDString(0x736F6C63u), "clos");
    EXPECT_EQ(M::getCodecIDString(0), "0x00000000");
    // Bytes that do not print are left out of the text, so 0x41000102 leaves just "A". When none
    // is left, as here, the id is written as eight hex digits.
    EXPECT_EQ(M::getCodecIDString(0x01000102u), "0x01000102");
    EXPECT_EQ(M::getCodecIDString(0x41000102u), "A");
    try {
        // The delete matters only if a codec is returned after all; normally manufacture throws
        // first.
        delete M::instance().manufacture(M::getCodecID("lzma"));
        FAIL() << "unknown codec made";
    } catch (const StreamFileDataException& e) {
        EXPECT_NE(std::string(e.what()).find("Unrecognised Bake codecID (lzma) -- cannot Manufacture FrameCodec"),
                  std::string::npos);
    }
    FrameCodec* none = M::instance().manufacture(0);
    ASSERT_NE(dynamic_cast<FrameCodecNone*>(none), nullptr);
    // recycle takes the pointer by reference and sets it to null, so the caller is not left
    // holding a codec it has given back.
    M::instance().recycle(none);
    EXPECT_EQ(none, nullptr);
}

class BakeStreamFile : public ::testing::Test {
protected:
    mavotest::TempDir dir;
};

TEST_F(BakeStreamFile, HeaderSignatureAndVersions) {
    const std::string p = dir.file("h.bake");
    {
        StreamFile sf;
        sf.openWrite(p);
        Scene out;
        out.formatVersion = kFormat_1_5;
        sf.writeHeader(&out);
        // flushWrite returns the number of bytes that were still staged: 8 of signature and 4 of
        // version.
        ASSERT_EQ(sf.flushWrite(), 12);
    }
    const std::string bytes = mavotest::readFile(p);
    ASSERT_EQ(bytes.size(), 12u);
    // The literal is split after \x89 because 'B' and 'A' are hex digits and would be read as part
    // of the escape.
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x89" "BAK\r\n\x1a\n", 8));
    // The version is stored lowest byte first, so 0x03050000 becomes 00 00 05 03.
    EXPECT_EQ(bytes.substr(8), std::string("\x00\x00\x05\x03", 4));
    StreamFile rd;
    rd.openRead(p);
    Scene in;
    in.formatVersion = 0;
    // The node and the version 0 give readHeader something to replace; a fresh scene would pass
    // the checks below without any reset.
    new Node(in, nullptr, "t", "left-over", 0, nullptr);
    rd.readHeader(&in);
    EXPECT_EQ(in.formatVersion, kFormat_1_5);
    EXPECT_EQ(in.getRootCount(), 0u) << "reading a header starts the scene afresh";

    // An unknown version is refused before anything is written.
    {
        StreamFile sf;
        sf.openWrite(dir.file("v.bake"));
        Scene odd;
        odd.formatVersion = 0x03060000u;
        EXPECT_THROW(sf.writeHeaderVersion(&odd), StreamFileDataException);
        // Zero here shows that the refused version was not left staged either.
        EXPECT_EQ(sf.flushWrite(), 0);
    }

    // Each content fails one step later than the one before: a signature cut at 4 bytes, a wrong
    // eighth byte, a version cut at 2 bytes, and a complete header with an unknown version.
    const struct {
        std::string content;
        const char* message;
    } bad[] = {{"\x89" "BAK", "Failed to bake signature - req 8 bytes, got 4 bytes @4"},
               {std::string("\x89" "BAK\r\n\x1a\x0b\x00\x00\x05\x03", 12), "signature mismatch"},
               {std::string("\x89" "BAK\r\n\x1a\n\x00\x00", 10), "Failed to read header version - req 4 bytes, got 2"},
               {std::string("\x89" "BAK\r\n\x1a\n\x00\x00\x06\x03", 12),
                "Unrecognised Bake format version (3.6) -- cannot Manufacture StreamFileImplementation"}};
    for (const auto& b : bad) {
        mavotest::writeFile(p, b.content);
        StreamFile s;
        s.openRead(p);
        Scene sc;
        try {
            s.readHeader(&sc);
            // ADD_FAILURE lets the remaining cases run, where FAIL would leave the test.
            ADD_FAILURE() << "accepted " << b.message;
        } catch (const StreamFileException& e) {
            EXPECT_NE(std::string(e.what()).find(b.message), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(p), std::string::npos) << "context names the file: " << e.what();
        }
    }
}

TEST_F(BakeStreamFile, UsdNamesAndOpenFailure) {
    StreamFile sf;
    const struct {
        const char* name;
        bool usd;
    } names[] = {{"scene.usda", true}, {"scene.usd", true}, {"scene.USD", false}, {"scene.usdc", false},
                 {"scene", false}};
    // One object takes all the names in turn, so the flag must also be cleared: "scene.USD" comes
    // right after a name that set it. The match is case-sensitive.
    for (const auto& n : names) {
        sf.updateUSDFlag(n.name);
        EXPECT_EQ(sf.isUSD(), n.usd) << n.name;
    }
    // The errno of the failed open is reported, not whatever an earlier call left behind.
    errno = EACCES;
    try {
        sf.openRead(dir.file("missing.bake"));
        FAIL();
    } catch (const StreamFileIOException& e) {
        const std::string w = e.what();
        EXPECT_NE(w.find("Failed to open file for reading '" + dir.file("missing.bake") + "'"), std::string::npos);
        EXPECT_NE(w.find("No such file or directory"), std::string::npos) << w;
        EXPECT_EQ(w.find("Permission denied"), std::string::npos) << w;
    }
    // Two bytes are too few for the signature. Reaching the end of a file sets no errno, so the
    // stale EACCES must not appear in the message.
    mavotest::writeFile(dir.file("short.bake"), "xx");
    sf.openRead(dir.file("short.bake"));
    errno = EACCES;
    Scene sc;
    try {
        sf.readHeader(&sc);
        FAIL();
    } catch (const StreamFileIOException& e) {
        EXPECT_EQ(std::string(e.what()).find("Permission denied"), std::string::npos) << e.what();
    }
}

TEST_F(BakeStreamFile, BufferedWritesAndReads) {
    const std::string p = dir.file("buf.bin");
    std::vector<unsigned char> bytes(9000);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 7 + 3);
    {
        StreamFile sf;
        sf.openWrite(p);
        EXPECT_EQ(sf.write(bytes.data(), 4095), 4095);
        EXPECT_EQ(mavotest::readFile(p).size(), 0u) << "4095 bytes are staged";
        EXPECT_EQ(sf.write(bytes.data() + 4095, 4096), 4096);
        EXPECT_EQ(mavotest::readFile(p).size(), 8191u) << "4096 bytes go straight out after the staged ones";
        // These 809 bytes complete the 9000 and stay staged, being fewer than 4096, until the seek
        // below.
        EXPECT_EQ(sf.write(bytes.data() + 8191, 809), 809);
        // Overwrite in place after a seek; the seek flushes.
        EXPECT_EQ(sf.seek(10, 0), 10);
        const unsigned char patch[3] = {1, 2, 3};
        EXPECT_EQ(sf.write(patch, 3), 3);
        // A refused seek returns -1 and does not flush: the 3 patch bytes are still staged when
        // flushWrite counts them.
        EXPECT_EQ(sf.seek(-1, 0), -1);
        EXPECT_EQ(errno, EINVAL);
        EXPECT_EQ(sf.seek(0, 3), -1);
        EXPECT_EQ(sf.flushWrite(), 3);
    }
    bytes[10] = 1, bytes[11] = 2, bytes[12] = 3;
    StreamFile rd;
    rd.openRead(p);
    unsigned char first[4];
    ASSERT_EQ(rd.read(first, 4), 4);
    // The 10 bytes from 8190 run across 8192, a multiple of 4096, so the read has to join data
    // from both sides of a buffer-sized boundary.
    ASSERT_EQ(rd.seek(8190, 0), 8190);
    unsigned char ten[10];
    ASSERT_EQ(rd.read(ten, 10), 10);
    EXPECT_EQ(std::vector<unsigned char>(ten, ten + 10), std::vector<unsigned char>(&bytes[8190], &bytes[8200]));
    std::vector<unsigned char> all(9500);
    ASSERT_EQ(rd.seek(0, 0), 0);
    EXPECT_EQ(rd.read(all.data(), all.size()), 9000) << "a read across the end stops there";
    all.resize(9000);
    EXPECT_EQ(all, bytes);
    StreamFile idle;
    EXPECT_THROW(idle.read(first, 1), StreamFileIOException);
    EXPECT_THROW(idle.getPath(), StreamFileIOException);
}

TEST_F(BakeStreamFile, DefaultCodecFromEnvironmentIsReadOnce) {
    // The default is read once per process; whatever it is, a new and a cleared file carry it.
    StreamFile a;
    a.setFrameCodecID(FrameCodecFactoryManager::ZlibID, FrameCodec::Encode);
    EXPECT_EQ(a.getFrameCodecID(), FrameCodecFactoryManager::ZlibID);
    ASSERT_NE(dynamic_cast<FrameCodecZlib*>(a.getFrameCodec()), nullptr);
    FrameCodec* before = a.getFrameCodec();
    a.setFrameCodecID(FrameCodecFactoryManager::ZlibID, FrameCodec::Encode);
    EXPECT_EQ(a.getFrameCodec(), before) << "same id and mode keep the codec";
    a.clear();
    // Clearing restores the default id but makes no codec, so getFrameCodec gives null although an
    // id is set.
    EXPECT_EQ(a.getFrameCodecID(), StreamFile::defaultFrameCodecID());
    EXPECT_EQ(a.getFrameCodec(), nullptr);
}

// The pool bounds how many descriptors are open at once, here 64, while handles stay valid beyond
// that. Opening 65 files forces one to be closed, and using its handle opens it again.
TEST(BakeFileDescriptors, PoolSharesEvictsAndReopens) {
    mavotest::TempDir dir;
    auto& pool = YActiveFileCache::getSingleton();
    const std::uint64_t base = pool.openCount;
    {
        std::vector<YUnixFD> fds(65);
        for (int i = 0; i < 65; ++i) {
            char name[32];
            // Zero padding makes the order of the names equal to the order of i, so "f000" is the
            // first path and the one expected to be closed.
            std::snprintf(name, sizeof name, "f%03d", i);
            mavotest::writeFile(dir.file(name), std::string("content-") + name);
            ASSERT_TRUE(fds[i].open(dir.file(name), O_RDONLY | O_CLOEXEC, 0));
        }
        EXPECT_LE(pool.openCount, 64u + (base > 0 ? base : 0));
        EXPECT_EQ(pool.records.at(dir.file("f000"))[0]->fd.load(), -1) << "the first path in order was closed";
        char buf[16] = {};
        long pos = 0;
        // The descriptor is reopened by this read. The position belongs to the caller and so
        // survives the closing: "content-f000" has 12 bytes, 11 are read here and 1 is left for
        // the next call.
        EXPECT_EQ(fds[0].read(buf, 11, pos), 11);
        EXPECT_EQ(std::string(buf, 11), "content-f00");
        EXPECT_EQ(pos, 11);
        EXPECT_EQ(fds[0].read(buf, 16, pos), 1) << "a read across the end gives the bytes up to it";
        EXPECT_EQ(pos, 12);

        // Two handles on one path share a record; different flags get another.
        YUnixFD again, other;
        ASSERT_TRUE(again.open(dir.file("f010"), O_RDONLY | O_CLOEXEC, 0));
        ASSERT_TRUE(other.open(dir.file("f010"), O_RDWR | O_CLOEXEC, 0));
        // Three handles are open on this path but only two records exist, since "again" has the
        // flags of fds[10] and shares its record.
        EXPECT_EQ(pool.records.at(dir.file("f010")).size(), 2u);
        again.close();
        pos = 0;
        // Closing "again" must not take the shared record away from fds[10].
        EXPECT_EQ(fds[10].read(buf, 4, pos), 4);

        // Bound 0 closes every unlocked descriptor; a locked one stays.
        fds[20].lock();
        YUnixFD::SetMaxConcurrentFD(0);
        EXPECT_NE(pool.records.at(dir.file("f020"))[0]->fd.load(), -1);
        EXPECT_EQ(pool.records.at(dir.file("f030"))[0]->fd.load(), -1);
        fds[20].unlock();
        // The bound applies to the whole process, so it is put back for whatever runs next.
        YUnixFD::SetMaxConcurrentFD(64);
        pos = 0;
        EXPECT_EQ(fds[30].read(buf, 7, pos), 7);
        EXPECT_EQ(std::string(buf, 7), "content");
    }
    EXPECT_EQ(pool.records.count(dir.file("f000")), 0u) << "closing every handle removes the path";

    YUnixFD closed;
    char c;
    long pos = 0;
    // Asking for zero bytes succeeds even on a handle that was never opened; asking for one fails.
    EXPECT_EQ(closed.read(&c, 0, pos), 0);
    EXPECT_EQ(closed.read(&c, 1, pos), -1);
    EXPECT_FALSE(closed.open(dir.file("nothing-here"), O_RDONLY, 0));
    EXPECT_FALSE(closed.valid());
}

TEST(BakeFileDescriptors, EvictedWriterKeepsItsBytes) {
    mavotest::TempDir dir;
    YUnixFD w;
    ASSERT_TRUE(w.open(dir.file("w.bin"), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    long pos = 0;
    ASSERT_EQ(w.write("abcd", 4, pos), 4);
    YUnixFD::SetMaxConcurrentFD(0);
    // The bound of 0 has closed the descriptor, so this write reopens the file. Repeating O_TRUNC
    // at that point would lose "abcd"; the bytes must go in at position 4 behind it.
    ASSERT_EQ(w.write("efgh", 4, pos), 4);
    YUnixFD::SetMaxConcurrentFD(64);
    EXPECT_EQ(mavotest::readFile(dir.file("w.bin")), "abcdefgh");
}
