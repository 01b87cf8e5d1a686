// Damaged and hostile files: every failure is the library's exception with its context, counts are
// checked against the file before anything is sized by them, and continuous files are read while
// they grow without a frame being seen before it is complete.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "BakeScene.h"
#include "Ybake/StreamFile.h"
#include "mavotest/FileBytes.h"
#include "mavotest/TempDir.h"

using namespace Ybake;
using mavotest::getI64;
using mavotest::getU32;
using mavotest::putI64;
using mavotest::putU32;

namespace {

std::string writeScene(const std::string& path, std::uint32_t version, std::uint32_t codec, std::uint32_t frames = 3) {
    bakescene::Built b = bakescene::build(frames, version);
    StreamFile sf;
    sf.writeBegin(path, b.scene.get(), &b.staticFrame);
    sf.setFrameCodecID(codec, FrameCodec::Encode);
    for (std::uint32_t i = 0; i < frames; ++i) {
        Frame f;
        bakescene::fillAnimated(*b.scene, f, i);
        sf.writeFrame(&f, i, b.take);
    }
    sf.writeEnd();
    return mavotest::readFile(path);
}

/// Reads everything; true when the file read completely, false when the library refused it.
bool readAll(const std::string& path, std::string* message = nullptr) {
    Scene scene;
    Frame staticFrame;
    StreamFile sf;
    try {
        sf.readBegin(path, &scene, &staticFrame);
        for (const auto& kv : scene.getTakes())
            for (std::uint32_t i = 0; i < kv.second->frameCount; ++i) {
                Frame f;
                if (!sf.readFrame(&f, i, kv.second.get())) return false;
            }
        sf.readEnd();
        return true;
    } catch (const StreamFileException& e) {
        if (message) *message = e.what();
        return false;
    }
}

}  // namespace

TEST(BakeHostileFile, EveryTruncationIsRefusedCleanly) {
    mavotest::TempDir dir;
    for (std::uint32_t v : {kFormat_1_0, kFormat_1_2, kFormat_1_5}) {
        const std::string full = writeScene(dir.file("full.bake"), v, FrameCodecFactoryManager::ZlibID);
        ASSERT_TRUE(readAll(dir.file("full.bake")));
        for (std::size_t n = 0; n < full.size(); n += (n < 200 ? 1 : 37)) {
            mavotest::writeFile(dir.file("cut.bake"), full.substr(0, n));
            EXPECT_FALSE(readAll(dir.file("cut.bake"))) << "version " << std::hex << v << std::dec << " cut at " << n;
        }
    }
}

TEST(BakeHostileFile, HugeCountsAreCheckedAgainstTheFile) {
    mavotest::TempDir dir;
    const std::string full = writeScene(dir.file("full.bake"), kFormat_1_5, FrameCodecFactoryManager::NoneID);
    std::int64_t toc[7];
    std::memcpy(toc, &full[16], sizeof toc);
    const struct {
        std::size_t at;
        const char* expect;
    } table[] = {{static_cast<std::size_t>(toc[1]), "Stored size of StringTable"},
                 {static_cast<std::size_t>(toc[1]) + 4, "Stored size of StringTable"},
                 {static_cast<std::size_t>(toc[3]), "Stored size of Node array"},
                 {static_cast<std::size_t>(toc[4]) + 8, "Stored size of Animated Take Descriptor array"},
                 {static_cast<std::size_t>(toc[5]), "Stored size of User tag-value array"}};
    for (const auto& c : table) {
        std::string bad = full;
        putU32(bad, c.at, 0xFFFFFFF0u);
        mavotest::writeFile(dir.file("bad.bake"), bad);
        std::string msg;
        EXPECT_FALSE(readAll(dir.file("bad.bake"), &msg));
        EXPECT_NE(msg.find(c.expect), std::string::npos) << msg;
        EXPECT_NE(msg.find(dir.file("bad.bake")), std::string::npos) << "names the file: " << msg;
    }
    // A take whose times claim billions of frames is refused before its tables are sized.
    std::string bad = full;
    const std::int64_t takeArray = [&] {
        std::int64_t a;
        std::memcpy(&a, &full[toc[4] + 12], 8);
        return a;
    }();
    std::int64_t desc;
    std::memcpy(&desc, &full[takeArray], 8);
    const double farEnd = 3.0e6;
    std::memcpy(&bad[desc + 8 + 12], &farEnd, 8);  // the end time's value
    mavotest::writeFile(dir.file("bad.bake"), bad);
    std::string msg;
    EXPECT_FALSE(readAll(dir.file("bad.bake"), &msg));
    EXPECT_NE(msg.find("Frame count mismatch"), std::string::npos) << msg;
}

TEST(BakeHostileFile, DamagedFramesAreRefused) {
    mavotest::TempDir dir;
    for (std::uint32_t codec : {FrameCodecFactoryManager::ZlibID, FrameCodecFactoryManager::BloscID}) {
        const std::string full = writeScene(dir.file("full.bake"), kFormat_1_5, codec, 1);
        // Find the only frame's encoded data through the take's frame table.
        auto i64 = [&](std::size_t at) {
            std::int64_t v;
            std::memcpy(&v, &full[at], 8);
            return v;
        };
        const std::int64_t takes = i64(16 + 8 * 4);
        const std::int64_t desc = i64(static_cast<std::size_t>(i64(takes + 12)));
        const std::int64_t table = i64(desc + 8 + 36 + 24 + 4 + 8);
        const std::int64_t record = i64(table);
        const std::int64_t data = i64(record);
        ASSERT_GT(data, record);
        std::string bad = full;
        if (codec == FrameCodecFactoryManager::ZlibID) {
            // zlib's check sum catches damage anywhere in the stream.
            for (std::size_t i = bad.size() - 40; i < bad.size(); ++i) bad[i] = static_cast<char>(bad[i] ^ 0x5A);
        } else {
            // blosc carries no check sum; its header's sizes are what a reader must not trust.
            putU32(bad, static_cast<std::size_t>(data) + 4, 0x7FFFFFF0u);  // uncompressed size
        }
        mavotest::writeFile(dir.file("bad.bake"), bad);
        std::string msg;
        EXPECT_FALSE(readAll(dir.file("bad.bake"), &msg));
        EXPECT_NE(msg.find("failed to decode"), std::string::npos) << msg;
    }
}

TEST(BakeContinuous, ReaderNeverSeesAFrameBeforeItIsComplete) {
    mavotest::TempDir dir;
    const std::string path = dir.file("live.bake");
    bakescene::Built b = bakescene::build(4);
    StreamFile writer;
    writer.setContinuous(true);
    ASSERT_TRUE(writer.writeBegin(path, b.scene.get(), &b.staticFrame));
    writer.setFrameCodecID(FrameCodecFactoryManager::ZlibID, FrameCodec::Encode);

    Scene scene;
    Frame staticFrame;
    StreamFile reader;
    reader.setContinuous(true);
    ASSERT_TRUE(reader.readBegin(path, &scene, &staticFrame)) << "readable as soon as the description is written";
    const Take* take = scene.getTakes().find(3);
    ASSERT_NE(take, nullptr);
    for (std::uint32_t i = 0; i < 4; ++i) {
        Frame f;
        EXPECT_FALSE(reader.readFrame(&f, i, take)) << "frame " << i << " is missing until it is written";
        Frame w;
        bakescene::fillAnimated(*b.scene, w, i);
        b.take->frameBoxes[i].min = Yvec3<float>(0.0f, 0.0f, -1.0f * i);
        b.take->frameBoxes[i].max = Yvec3<float>(1.0f, 1.0f, 1.0f);
        b.take->box.add(b.take->frameBoxes[i]);
        ASSERT_TRUE(writer.writeFrame(&w, i, b.take));
        ASSERT_TRUE(reader.readFrame(&f, i, take)) << "frame " << i << " after it was written";
        EXPECT_EQ(bakescene::bytes(f), bakescene::bytes(w));
        EXPECT_EQ(take->box.min.z, -1.0f * i) << "bounds reread with the frame";
        if (i + 1 < 4) {
            EXPECT_FALSE(reader.readFrame(&f, i + 1, take));
        }
    }
    ASSERT_TRUE(writer.writeEnd());
    reader.readEnd();
}

TEST(BakeWriteFailure, FullDiskIsReportedAsFailure) {
    // /dev/full takes the header into the stream buffer but fails every write that reaches it.
    bakescene::Built b = bakescene::build(2);
    StreamFile sf;
    std::string msg;
    try {
        sf.writeBegin("/dev/full", b.scene.get(), &b.staticFrame);
        Frame f;
        bakescene::fillAnimated(*b.scene, f, 0);
        sf.writeFrame(&f, 0, b.take);
        sf.writeEnd();
        FAIL() << "writing to a full disk reported success";
    } catch (const StreamFileIOException& e) {
        msg = e.what();
    }
    EXPECT_NE(msg.find("No space left on device"), std::string::npos) << msg;
}

TEST(BakeHostileFile, BrokenSceneRulesAreDamagedData) {
    // Found by fuzzing: a packed attribute whose children disagree on their element count.
    const char* src = std::getenv("MAVO_SOURCE_DIR");
    ASSERT_NE(src, nullptr);
    std::string msg;
    EXPECT_FALSE(readAll(std::string(src) + "/tests/bake/data/packed-size-mismatch.bake", &msg));
    EXPECT_NE(msg.find("Invalid scene description: Packed attr 'packed' child 'uv' size mismatch"), std::string::npos)
        << msg;
}

TEST(BakeHostileFile, FrameErrorsNameTheFrameAndTake) {
    mavotest::TempDir dir;
    const std::string path = dir.file("frames.bake");
    std::string bytes = writeScene(path, kFormat_1_2, FrameCodecFactoryManager::ZlibID);
    std::int64_t record = -1;
    std::uint32_t takeID = 0;
    {
        Scene scene;
        Frame staticFrame;
        StreamFile sf;
        ASSERT_TRUE(sf.readBegin(path, &scene, &staticFrame));
        ASSERT_EQ(scene.getTakes().size(), 1u);
        const Take& take = *scene.getTakes().begin()->second;
        takeID = take.id;
        ASSERT_EQ(take.frameOffsets.size(), 3u);
        record = take.frameOffsets[1];
        sf.readEnd();
    }
    // The record's variable-attribute count follows its two offsets and its encoded size.
    ASSERT_GT(record, 0);
    ASSERT_LT(static_cast<std::size_t>(record) + 24, bytes.size());
    putU32(bytes, static_cast<std::size_t>(record) + 20, 7);
    mavotest::writeFile(path, bytes);

    std::string msg;
    EXPECT_FALSE(readAll(path, &msg));
    EXPECT_NE(msg.find("Variable-sized attribute count mismatch (read 7, expected "), std::string::npos) << msg;
    const std::string where = " [StreamFileDataException at Frame 1/3 of Take " + std::to_string(takeID) + " in File '" +
                              path + "']\n[called by ";
    EXPECT_NE(msg.find(where), std::string::npos) << msg;
    EXPECT_NE(msg.find("\n[after bool Ybake::StreamFile::readFrame("), std::string::npos) << msg;
}

namespace {

// Where the table of a descriptor's children starts: the 8-byte offset after the child count names the
// position right after itself, and the head's kind word sits 16 bytes before the count. Positions of
// the first descriptor of `kind` with `children` children.
std::size_t childTableOffset(const std::string& file, std::uint32_t kind, std::uint32_t children) {
    for (std::size_t p = 24; p + 8 <= file.size(); ++p)
        if (getI64(file, p) == static_cast<std::int64_t>(p + 8) && getU32(file, p - 4) == children &&
            getU32(file, p - 20) == kind)
            return p;
    return 0;
}

}  // namespace

// Each refusal of a damaged attribute descriptor names what failed, with the index of the child or element and
// the positions found and stored.
TEST(BakeHostileFile, DamagedAttrDescriptorsNameTheirFailure) {
    mavotest::TempDir dir;
    const std::string full = writeScene(dir.file("full.bake"), kFormat_1_5, FrameCodecFactoryManager::NoneID, 1);
    // "settings" is the scene's compound of two children (a float and a string), "items" its array of three.
    const std::size_t compound = childTableOffset(full, Attr::Compound, 2);
    const std::size_t array = childTableOffset(full, Attr::Array, 3);
    ASSERT_NE(compound, 0u);
    ASSERT_NE(array, 0u);
    const std::int64_t compoundChild1 = getI64(full, compound + 16);
    const std::int64_t arrayElement1 = getI64(full, array + 8 + 12 + 4);
    const std::int64_t firstChild = getI64(full, compound + 8);
    ASSERT_EQ(getU32(full, static_cast<std::size_t>(firstChild) + 4), static_cast<std::uint32_t>(Attr::Data));

    auto at = [](std::int64_t v) { return std::to_string(v); };
    struct Case {
        const char* what;
        std::size_t patchAt;
        bool wide;
        std::int64_t value;
        std::string expect;
    };
    const Case cases[] = {
        {"compound child table", compound, true, static_cast<std::int64_t>(compound) + 9,
         "File offset mismatch in CompoundAttr Descriptor child offset array start (got " + at(compound + 8) +
             ", expected " + at(compound + 9) + ")"},
        {"compound child 1", compound + 16, true, compoundChild1 + 1,
         "File offset mismatch in CompoundAttr Descriptor child offset [1] (got " + at(compoundChild1) +
             ", expected " + at(compoundChild1 + 1) + ")"},
        {"array element table", array, true, static_cast<std::int64_t>(array) + 9,
         "File offset mismatch in ArrayAttr Descriptor array (got " + at(array + 8) + ", expected " +
             at(array + 9) + ")"},
        {"array element 1", array + 24, true, arrayElement1 + 1,
         "File offset mismatch in ArrayAttr Descriptor element #1 (got " + at(arrayElement1) + ", expected " +
             at(arrayElement1 + 1) + ")"},
        {"unknown kind", compound - 20, false, 11, "Unable to read Attr Descriptor of unknown type 11"},
        {"unknown data type", static_cast<std::size_t>(firstChild) + 20, false, 15,
         "Unable to read DataAttr unknown type 15"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bad = full;
        if (c.wide)
            putI64(bad, c.patchAt, c.value);
        else
            putU32(bad, c.patchAt, static_cast<std::uint32_t>(c.value));
        mavotest::writeFile(dir.file("bad.bake"), bad);
        std::string msg;
        EXPECT_FALSE(readAll(dir.file("bad.bake"), &msg));
        EXPECT_NE(msg.find(c.expect), std::string::npos) << msg;
    }
}

// Layout 1.0 frame records state their data size: one that is not the scene's frame size (a larger one
// would be read past the frame's buffer, a smaller one would leave it half filled) is refused with the
// layout's size-mismatch error.
TEST(BakeHostileFile, Layout10FrameSizeOtherThanTheScenesIsRefused) {
    mavotest::TempDir dir;
    const std::string path = dir.file("sizes.bake");
    const std::string bytes = writeScene(path, kFormat_1_0, FrameCodecFactoryManager::NoneID);
    ASSERT_TRUE(readAll(path));
    std::int64_t record = -1;
    {
        Scene scene;
        Frame staticFrame;
        StreamFile sf;
        ASSERT_TRUE(sf.readBegin(path, &scene, &staticFrame));
        ASSERT_EQ(scene.getTakes().size(), 1u);
        record = scene.getTakes().begin()->second->frameOffsets.at(1);
        sf.readEnd();
    }
    // The record: its data and table offsets, then its size.
    ASSERT_GT(record, 0);
    std::uint32_t size = 0;
    std::memcpy(&size, &bytes[static_cast<std::size_t>(record) + 16], 4);
    ASSERT_GT(size, 8u);
    for (const std::uint32_t other : {size + 8, size + 1, size - 4}) {
        SCOPED_TRACE(other);
        std::string bad = bytes;
        putU32(bad, static_cast<std::size_t>(record) + 16, other);
        mavotest::writeFile(path, bad);
        std::string msg;
        EXPECT_FALSE(readAll(path, &msg));
        // A smaller size already leaves the variable attributes' table outside the data, which says so.
        const std::string expected = other > size ? "Frame data size mismatch (read " + std::to_string(other) +
                                                        ", expected " + std::to_string(size) + ")"
                                                  : "lies outside the frame data (" + std::to_string(other) + " bytes)";
        EXPECT_NE(msg.find(expected), std::string::npos) << msg;
    }
}

// Writing a frame past the end of a take (frame N of a take of N frames) is refused with the take's range
// error before a byte of it is written: the file ends as one written without the attempt, and reads back.
TEST(BakeWrite, FramePastTheTakesEndIsRefusedBeforeAnyByteIsWritten) {
    mavotest::TempDir dir;
    for (std::uint32_t v : {kFormat_1_0, kFormat_1_1, kFormat_1_2, kFormat_1_5}) {
        SCOPED_TRACE(v);
        const std::string plain = writeScene(dir.file("plain.bake"), v, FrameCodecFactoryManager::ZlibID);
        const std::string path = dir.file("attempt.bake");
        bakescene::Built b = bakescene::build(3, v);
        StreamFile sf;
        sf.writeBegin(path, b.scene.get(), &b.staticFrame);
        sf.setFrameCodecID(FrameCodecFactoryManager::ZlibID, FrameCodec::Encode);
        for (std::uint32_t i = 0; i <= 3; ++i) {
            Frame f;
            bakescene::fillAnimated(*b.scene, f, i);
            if (i < 3) {
                sf.writeFrame(&f, i, b.take);
                continue;
            }
            const std::size_t before = mavotest::readFile(path).size();
            try {
                sf.writeFrame(&f, i, b.take);
                ADD_FAILURE() << "frame 3 of a take of 3 frames was written";
            } catch (const StreamFileDataException& e) {
                EXPECT_NE(std::string(e.what()).find("Frame 3 outside take " + std::to_string(b.take->id) +
                                                     " of 3 frames"),
                          std::string::npos)
                    << e.what();
            }
            EXPECT_EQ(mavotest::readFile(path).size(), before);
        }
        sf.writeEnd();
        EXPECT_TRUE(mavotest::readFile(path) == plain) << "the attempt left bytes in the file";
        EXPECT_TRUE(readAll(path));
    }
}
