// File names resolved as the host resolves input files: as given, against the workspace and the scene's
// folder, and by base name in the scene's folder.
#include <gtest/gtest.h>
#include <mavotest/TempDir.h>
#include <maya/MFileIO.h>
#include <maya/MFileObject.h>
#include <mayasim/Session.h>
#include <sys/stat.h>

namespace {

// gtest builds a new fixture for each test, so neither test works in the other's session object or
// folder.
class FileObjectTest : public ::testing::Test {
protected:
    mayasim::Session session;
    mavotest::TempDir dir;
};

TEST_F(FileObjectTest, AbsolutePathsAfterExpandingTheEnvironment) {
    // One variable holds an absolute path and the other a plain word, so the cases below show that
    // the expanded value decides and not the leading dollar sign.
    mavotest::EnvGuard root("MAVO_SCENE_ROOT", "/srv/grooms");
    mavotest::EnvGuard word("MAVO_SCENE_WORD", "grooms");
    const struct {
        const char* name;
        bool absolute;
    } cases[] = {{"/a/b.groom", true},         {"a/b.groom", false},           {"", false},
                 {"$MAVO_SCENE_ROOT/x", true}, {"${MAVO_SCENE_ROOT}/x", true}, {"$MAVO_SCENE_WORD/x", false},
                 {"$MAVO_SCENE_UNSET/x", true}};
    for (const auto& c : cases) EXPECT_EQ(MFileObject::isAbsolutePath(c.name), c.absolute) << c.name;
    MFileObject f;
    EXPECT_FALSE(f.isSet());
    f.setRawFullName("${MAVO_SCENE_ROOT}/a.groom");
    EXPECT_TRUE(f.isSet());
    // The raw parts are split at the last slash and keep the variable as written; only the
    // expanded name shows its value.
    EXPECT_EQ(f.rawName(), MString("a.groom"));
    EXPECT_EQ(f.rawPath(), MString("${MAVO_SCENE_ROOT}"));
    EXPECT_EQ(f.expandedFullName(), MString("/srv/grooms/a.groom"));
    // Replaces just the folder part, here a list separated by colons, and a.groom stays as the
    // name. Indices start at 0, and one past the last gives an empty string.
    f.setRawPath("one:$MAVO_SCENE_ROOT:three");
    EXPECT_EQ(f.pathCount(), 3u);
    EXPECT_EQ(f.ithPath(1), MString("/srv/grooms"));
    EXPECT_EQ(f.ithFullName(2), MString("three/a.groom"));
    EXPECT_EQ(f.ithPath(3), MString(""));
}

TEST_F(FileObjectTest, RelativeNamesResolveAgainstTheScenesFolderAndByBaseName) {
    ASSERT_EQ(::mkdir(dir.file("grooms").c_str(), 0755), 0);
    mavotest::writeFile(dir.file("grooms/a.groom"), "a");
    mavotest::writeFile(dir.file("b.groom"), "b");
    // Saving gives the scene its folder, which the relative names below depend on, so a failure
    // ends the test here.
    ASSERT_TRUE(MFileIO::saveAs(MString(dir.file("scene.ma").c_str())));

    MFileObject f;
    f.setRawFullName("grooms/a.groom");
    EXPECT_EQ(f.resolvedFullName(), MString(dir.file("grooms/a.groom").c_str()));
    EXPECT_EQ(f.resolvedPath(), MString(dir.file("grooms").c_str()));
    EXPECT_EQ(f.resolvedName(), MString("a.groom"));
    EXPECT_TRUE(f.exists());

    f.setRawFullName("/no/such/folder/b.groom");
    EXPECT_EQ(f.resolvedFullName(), MString(dir.file("b.groom").c_str())) << "found by its base name";
    // Starts as true so that the false expected below must have been written by the call.
    bool found = true;
    EXPECT_EQ(MFileObject::getResolvedFullName("/no/such/folder/b.groom", found, MFileObject::kStrict),
              MString(""));
    EXPECT_FALSE(found) << "strict resolution takes the name as given";
    // Unlike kStrict, which gives an empty string for a file it does not find, kNone hands the
    // name back even though found is false.
    EXPECT_EQ(MFileObject::getResolvedFullName("grooms/a.groom", found, MFileObject::kNone),
              MString("grooms/a.groom"));
    EXPECT_FALSE(found) << "kNone looks at the name as given, relative to the process";
    EXPECT_EQ(
        MFileObject::getResolvedFullName(MString(dir.file("b.groom").c_str()), found, MFileObject::kExact),
        MString(dir.file("b.groom").c_str()));
    EXPECT_TRUE(found);

    f.setRawFullName("grooms/missing.groom");
    EXPECT_EQ(f.resolvedFullName(), MString(""));
    EXPECT_FALSE(f.exists());
    // The raw name still points to a missing file, so exists() can only be true through the
    // override.
    f.overrideResolvedFullName(MString(dir.file("b.groom").c_str()));
    EXPECT_TRUE(f.exists());

    // After a new scene the scene's folder is the workspace's scenes folder, which holds none of these.
    ASSERT_TRUE(MFileIO::newFile(true));
    // Naming the file again must also drop the override, or b.groom would still be found.
    f.setRawFullName("grooms/a.groom");
    EXPECT_FALSE(f.exists());
}

}  // namespace
