// Bind-pose file names made for guide-curve deformers: the scene's folder and name root, and the name
// itself with its CRC-64 text, checked against an independent CRC-64 (reflected ECMA-182, as xz uses).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "YCRC64.h"
#include "YMavoBindFileNames.h"

namespace {

std::string referenceCRC64(const std::string& text) {
    std::uint64_t crc = 0;
    for (const unsigned char c : text) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) crc = (crc & 1) ? (crc >> 1) ^ 0xC96C5795D7870F42ull : crc >> 1;
    }
    char buf[17];
    std::snprintf(buf, sizeof buf, "%llx", static_cast<unsigned long long>(crc));
    return buf;
}

TEST(BindFileName, ScenePathsSplitIntoFolderAndRoot) {
    struct Row {
        const char* scene;
        YMavoSceneFileSplit split;
        const char* folder;
        const char* root;
    };
    const Row rows[] = {
        {"/shows/a/scenes/shot_b.ma", YMavoSceneFileSplit::kOk, "/shows/a/scenes", "shot_b"},
        {"/shows/a/scenes/shot_b", YMavoSceneFileSplit::kOk, "/shows/a/scenes", "shot_b"},
        {"shot_b.v2.ma", YMavoSceneFileSplit::kOk, ".", "shot_b.v2"},
        {"shot_b", YMavoSceneFileSplit::kOk, ".", "shot_b"},
        {".hidden", YMavoSceneFileSplit::kOk, ".", ".hidden"},
        {"/s/.hidden", YMavoSceneFileSplit::kOk, "/s", ".hidden"},
        // A dot in a folder's name is no extension of the file.
        {"/shows/hair.b/shot", YMavoSceneFileSplit::kOk, "/shows/hair.b", "shot"},
        {"/shot.ma", YMavoSceneFileSplit::kNoFolder, "", ""},
        {"/shows/a/", YMavoSceneFileSplit::kNoRoot, "/shows/a", ""},
        {"", YMavoSceneFileSplit::kNoRoot, ".", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.scene);
        std::string folder, root;
        EXPECT_EQ(yMavoSplitSceneFile(row.scene, folder, root), row.split);
        if (row.split != YMavoSceneFileSplit::kNoFolder) {
            EXPECT_EQ(folder, row.folder);
        }
        if (row.split == YMavoSceneFileSplit::kOk) {
            EXPECT_EQ(root, row.root);
        }
    }
}

TEST(BindFileName, TheNameCarriesRootTransformAndTheHashOfPathTimeAndCounter) {
    EXPECT_EQ(YCRC64::get()->toHashString("123456789"), "2b9c7ee4e2780c8a");
    EXPECT_EQ(referenceCRC64("123456789"), "2b9c7ee4e2780c8a");
    const std::string path = "|ymMavoGCDeformer1|ymMavoGCDeformerShape1";
    const std::string name = yMavoGCDeformerBindFileName("shot_b", "ymMavoGCDeformer1", path, 1700000000123456ull, 1);
    EXPECT_EQ(name, "./shot_b_ymMavoGCDeformer1_" + referenceCRC64(path + " 1700000000123456 1") + "_gcdBinding.mvb");
    // Two names made in the same microsecond differ by their counter.
    EXPECT_NE(name, yMavoGCDeformerBindFileName("shot_b", "ymMavoGCDeformer1", path, 1700000000123456ull, 2));
}

}  // namespace
