// Damaged, truncated and unwritable groom files: every failure is reported and leaves the groom
// (or the file on disk) exactly as it was.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "GroomFileTestSupport.h"
#include "YMavoFur.h"
#include "YMavoGroomFileIO.h"
#include "mavotest/Process.h"
#include "mavotest/TempDir.h"

using groomtest::MessageCapture;

namespace {

// Reads `bytes` (gzipped into a file) into a groom and checks that the read fails and that the
// groom keeps every field a groom file could have changed.
void expectRefusedAndUntouched(const mavotest::TempDir& dir, const std::string& bytes,
                               const std::string& what, const std::string& messagePart = std::string()) {
    const std::string path = dir.file("damaged.mv");
    groomtest::gzipFile(path, bytes);
    YMavoFur fur(nullptr, 12), reference(nullptr, 12);
    groomtest::makeGroom(fur, 6, 21);
    groomtest::makeGroom(reference, 6, 21);
    fur.mapUDim() = reference.mapUDim() = 3;
    MessageCapture messages;
    EXPECT_EQ(1, YMavoGroomFileIO::read(fur, path, 1.0f)) << what;
    EXPECT_EQ("", groomtest::groomDifferences(reference, fur)) << what;
    EXPECT_EQ(3, fur.mapUDim()) << what;
    EXPECT_NE("", messages.errors()) << what;
    EXPECT_TRUE(messagePart.empty() || messages.errors().find(messagePart) != std::string::npos)
        << messages.errors();
}

std::string writtenBody(const mavotest::TempDir& dir, int version, std::size_t strands = 5) {
    YMavoFur source(nullptr, 12);
    groomtest::makeGroom(source, strands, 40 + version);
    EXPECT_EQ(0, YMavoGroomFileIO::write(source, dir.file("source.mv"), 6, version));
    return groomtest::gunzipFile(dir.file("source.mv"));
}

// Overwrites the 8 bytes after the first occurrence of `tag` (padded to 8) with `value`.
template <class T>
std::string patchAfterTag(std::string bytes, const char* tag, T value, std::size_t skip = 0) {
    const std::size_t at = bytes.find(groomtest::tagBytes(tag));
    EXPECT_NE(std::string::npos, at) << tag;
    if (at != std::string::npos) std::memcpy(&bytes[at + 8 + skip], &value, sizeof value);
    return bytes;
}

}  // namespace

// Every cut of the stream, in every kind of layout, is refused.
TEST(GroomFileDamage, EveryTruncationIsRefused) {
    mavotest::TempDir dir;
    for (int version : {3, 8, 13, 16, 19, 23, 24}) {
        const std::string body = writtenBody(dir, version, 3);
        std::vector<std::size_t> cuts;
        for (std::size_t cut = 24; cut < body.size(); cut += 53) cuts.push_back(cut);
        for (std::size_t back = 1; back <= 13; ++back) cuts.push_back(body.size() - back);
        for (std::size_t cut : cuts)
            expectRefusedAndUntouched(dir, body.substr(0, cut),
                                      "v" + std::to_string(version) + " cut at " + std::to_string(cut) +
                                          " of " + std::to_string(body.size()));
    }
}

// A compressed stream that stops in the middle is an error of zlib, not the end of the groom.
TEST(GroomFileDamage, CutCompressedStreamIsRefused) {
    mavotest::TempDir dir;
    writtenBody(dir, 24, 40);
    const std::string compressed = mavotest::readFile(dir.file("source.mv"));
    for (std::size_t keep : {compressed.size() / 2, compressed.size() - 9}) {
        mavotest::writeFile(dir.file("cut.mv"), compressed.substr(0, keep));
        YMavoFur fur(nullptr, 12), reference(nullptr, 12);
        groomtest::makeGroom(fur, 6, 2);
        groomtest::makeGroom(reference, 6, 2);
        MessageCapture messages;
        EXPECT_EQ(1, YMavoGroomFileIO::read(fur, dir.file("cut.mv"), 1.0f)) << keep;
        EXPECT_EQ("", groomtest::groomDifferences(reference, fur));
    }
}

// Counts and lengths that the stream cannot hold, and roots off the surface.
TEST(GroomFileDamage, BadCountsAndRootsAreRefused) {
    mavotest::TempDir dir;
    const std::string v24 = writtenBody(dir, 24);
    struct Case {
        std::string bytes;
        const char* what;
        const char* message;
    } const cases[] = {
        {patchAfterTag(v24, "FRSTNST", -1l), "negative strand count", "strands of"},
        {patchAfterTag(v24, "FRSTNST", 1l << 40), "huge strand count", "strands of"},
        {patchAfterTag(v24, "FRSTNST", 6l), "one strand more than stored", "holds"},
        {patchAfterTag(v24, "FRSTNVST", -12l), "negative vertex count", "vertices per strand"},
        {patchAfterTag(v24, "FRSTNVST", 1l), "one vertex per strand", "vertices per strand"},
        {patchAfterTag(v24, "NUMATTRS", 0xFFFFFFFFu), "attribute count beyond the records", "out of step"},
        {patchAfterTag(v24, "ATTRDATA", 1ul << 62), "attribute byte count", "holds"},
        {patchAfterTag(v24, "ATTRNAME", 1ul << 50), "attribute name length", "out of step"},
        {patchAfterTag(v24, "SUBDTOPO", 0x7FFFFFFFFFFFl), "surface buffer length", "surface"},
        {patchAfterTag(v24, "VRTXDATA", 12ul * 61), "vertex block longer than the stream", "vertex block"},
        {patchAfterTag(v24, "VERSION", 25l), "unknown version", "Unknown groom file format"},
    };
    for (const Case& c : cases) expectRefusedAndUntouched(dir, c.bytes, c.what, c.message);

    // A root face beyond the surface's 12 faces, in format 24 (the RootSubdF1Index attribute's first
    // value, after its default) and in a strand record of format 19.
    std::string bytes = v24;
    const std::size_t name = bytes.find("RootSubdF1Index");
    const std::size_t data = bytes.find(groomtest::tagBytes("ATTRDATA"), name);
    const std::uint32_t face = 999u << 4;
    std::memcpy(&bytes[data + 16 + 4], &face, 4);
    expectRefusedAndUntouched(dir, bytes, "root face 999", "rooted on face 999");
    const std::uint32_t subFace = 11u << 4 | 7u;  // face 11 is a quad: sub-faces 0 to 3
    std::memcpy(&bytes[data + 16 + 4], &subFace, 4);
    expectRefusedAndUntouched(dir, bytes, "sub-face 7 of a quad", "sub-face 7");

    const std::string v19 = writtenBody(dir, 19);
    const std::size_t records = v19.find(groomtest::tagBytes("FRSTPNTD")) + 9;
    std::string bad19 = v19;
    const int base = 12;
    std::memcpy(&bad19[records + 5 + 48], &base, 4);  // flags, density; the frame; then the base face
    expectRefusedAndUntouched(dir, bad19, "format 19 base face 12", "rooted on face 12");
    std::string neg19 = v19;
    const int negative = -1;
    std::memcpy(&neg19[records + 5 + 48], &negative, 4);
    expectRefusedAndUntouched(dir, neg19, "format 19 base face -1", "names no surface face");

    // A strand record whose buffer value has the wrong length (format 8: the frame buffer).
    std::string v8 = writtenBody(dir, 8);
    const std::size_t frame = v8.find(groomtest::tagBytes("FRSTNST")) + 16 + 9;
    const unsigned long length = 60;
    std::memcpy(&v8[frame], &length, 8);
    expectRefusedAndUntouched(dir, v8, "frame buffer of 60 bytes", "wrong size");
}

// A save that cannot finish (here: a file-size limit, as a full disk) reports failure and leaves
// the previous file byte for byte, with no temporary file beside it.
TEST(GroomFileDamage, FailedSaveKeepsThePreviousFile) {
    mavotest::TempDir dir;
    const std::string path = dir.file("kept.mv");
    YMavoFur small(nullptr, 12), large(nullptr, 12);
    groomtest::makeGroom(small, 5, 1);
    groomtest::makeGroom(large, 3000, 2);
    ASSERT_EQ(0, YMavoGroomFileIO::write(small, path, 6, 0));
    const std::string before = mavotest::readFile(path);
    for (int version : {24, 13}) {
        struct Save {
            YMavoFur* fur;
            std::string path;
            int version;
        } save{&large, path, version};
        const int child = groomtest::runUnderFileSizeLimit(
            before.size() + 4096,
            [](void* context) {
                const Save& s = *static_cast<Save*>(context);
                MessageCapture messages;
                const int status = YMavoGroomFileIO::write(*s.fur, s.path, 1, s.version);
                return status == 1 &&
                               messages.errors().find("could not write groom file") != std::string::npos
                           ? 0
                           : 1;
            },
            &save);
        EXPECT_EQ(0, child) << "the save did not report its failure";
        EXPECT_EQ(before, mavotest::readFile(path));
        EXPECT_NE(0, mavotest::runProcess(
                         {"/bin/sh", "-c", "ls -A \"$0\" | grep -v '^kept.mv$' | grep -q .", dir.path()})
                         .exitCode)
            << "a temporary file was left behind";
    }
    // Without the limit the same save replaces the file.
    ASSERT_EQ(0, YMavoGroomFileIO::write(large, path, 1, 0));
    YMavoFur read(nullptr, 12);
    ASSERT_EQ(0, YMavoGroomFileIO::read(read, path, 1.0f));
    EXPECT_EQ(3000u, read.numStrands());
}

// A folder that does not exist, or a target the process may not write: nothing changes and the
// error names the path.
TEST(GroomFileDamage, UnwritableFolderOrTarget) {
    mavotest::TempDir dir;
    YMavoFur fur(nullptr, 12);
    groomtest::makeGroom(fur, 5, 1);
    MessageCapture messages;
    EXPECT_EQ(1, YMavoGroomFileIO::write(fur, dir.file("no/such/folder/g.mv"), 6, 0));
    EXPECT_NE(std::string::npos,
              messages.errors().find("YMavoGroomFileIO::write() - could not open groom file '" +
                                     dir.file("no/such/folder/g.mv") + "' for writing."));
    // A read-only target, saved by a user other than root (root may write any file).
    const std::string locked = dir.file("locked.mv");
    ASSERT_EQ(0, YMavoGroomFileIO::write(fur, locked, 6, 0));
    const std::string before = mavotest::readFile(locked);
    ASSERT_EQ(0, chmod(locked.c_str(), 0444));
    ASSERT_EQ(0, chmod(dir.path().c_str(), 0777));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (geteuid() == 0 && setuid(65534) != 0) _exit(2);
        _exit(YMavoGroomFileIO::write(fur, locked, 1, 13) == 1 ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a read-only groom file was replaced";
    EXPECT_EQ(before, mavotest::readFile(locked));
}

// Single changed bytes inside the deflate data of real grooms (the current format and a legacy
// one): damaged data may inflate to more bytes than were written, so the body reads complete while
// the stream goes on. zlib itself decides whether each file is damaged; a file it refuses must
// fail to load and leave the groom, and one it takes must give the saved groom.
TEST(GroomFileDamage, ChangedDeflateBytesFailOrGiveTheSameGroom) {
    mavotest::TempDir dir;
    for (long version : {24l, 13l}) {
        YMavoFur saved(nullptr, 12), reference(nullptr, 12);
        groomtest::makeGroom(saved, 4000, 77);
        groomtest::makeGroom(reference, 6, 21);
        ASSERT_EQ(0, YMavoGroomFileIO::write(saved, dir.file("good.mv"), 6, version));
        const std::string compressed = mavotest::readFile(dir.file("good.mv"));
        const std::string path = dir.file("flipped.mv");
        int refused = 0, accepted = 0;
        groomtest::forEachDeflateFlip(compressed, path, 150, [&](std::size_t at, bool zlibTakesIt) {
            YMavoFur fur(nullptr, 12);
            groomtest::makeGroom(fur, 6, 21);
            MessageCapture messages;
            const int status = YMavoGroomFileIO::read(fur, path, 1.0f);
            const std::string what = "v" + std::to_string(version) + " byte " + std::to_string(at) + " of " +
                                     std::to_string(compressed.size());
            if (status == 0) {
                ++accepted;
                EXPECT_TRUE(zlibTakesIt) << what << ": zlib refuses the file, the load succeeded";
                EXPECT_EQ("", groomtest::groomDifferences(saved, fur)) << what;
            } else {
                ++refused;
                EXPECT_EQ(1, status) << what;
                EXPECT_EQ("", groomtest::groomDifferences(reference, fur)) << what;
                EXPECT_NE("", messages.errors()) << what;
            }
        });
        // Nearly every change breaks the data; this is the case the test is about.
        EXPECT_GT(refused, 100) << "v" << version << ": " << accepted << " loads succeeded";
    }
}
