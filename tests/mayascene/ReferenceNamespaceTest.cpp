// Files referenced into a scene: a reference node named after the namespace, the file's nodes under the
// namespace with their parents and connections, and the same file referenced twice side by side.
#include <gtest/gtest.h>
#include <mavotest/TempDir.h>
#include <maya/MCommandResult.h>
#include <maya/MFileIO.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>

#include <string>

#include "AsciiChecker.h"

namespace {

class ReferenceNamespaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(MFileIO::newFile(true));
        ASSERT_TRUE(mayasim::executeMel("createNode transform -n \"body\"; createNode transform -n \"arm\" -p body;"
                                        "createNode transform -n \"driver\"; setAttr driver.tx 4;"
                                        "connectAttr driver.tx arm.ty;"));
        path = dir.file("asset.ma");
        ASSERT_TRUE(MFileIO::saveAs(MString(path.c_str())));
        // The asset's nodes are still live after saveAs. Left there, they would break the checks
        // that no plain "body" exists outside the namespace.
        ASSERT_TRUE(MFileIO::newFile(true));
    }
    static std::string typeOf(const char* name) {
        const MObject node = mayasim::findNode(name);
        return node.isNull() ? std::string("<none>") : MFnDependencyNode(node).typeName().asChar();
    }
    static std::string parentOf(const char* name) {
        const MObject node = mayasim::findNode(name);
        if (node.isNull() || MFnDagNode(node).parentCount() == 0) return "<none>";
        return MFnDependencyNode(MFnDagNode(node).parent(0)).name().asChar();
    }
    static std::string sourceOf(const char* node, const char* attr) {
        const MObject n = mayasim::findNode(node);
        if (n.isNull()) return "<none>";
        MPlugArray sources;
        MFnDependencyNode(n).findPlug(attr, true).connectedTo(sources, true, false);
        return sources.length() ? std::string(sources[0].name().asChar()) : std::string("<none>");
    }
    mavotest::TempDir dir;
    std::string path;
};

TEST_F(ReferenceNamespaceTest, NodesComeUnderTheNamespaceWithAReferenceNode) {
    ASSERT_TRUE(MFileIO::reference(MString(path.c_str()), false, false, "hero"));
    EXPECT_EQ(typeOf("heroRN"), "reference");
    EXPECT_EQ(typeOf("hero:body"), "transform");
    EXPECT_EQ(parentOf("hero:arm"), "hero:body");
    // The source has to be the driver in the same namespace. The file says plain "driver.tx", so
    // its connections must be resolved under the prefix along with its nodes.
    EXPECT_EQ(sourceOf("hero:arm", "ty"), "hero:driver.translateX");
    EXPECT_TRUE(mayasim::findNode("body").isNull()) << "no node outside the namespace";

    // The same file again under another namespace sits beside the first.
    ASSERT_TRUE(MFileIO::reference(MString(path.c_str()), false, false, "extra"));
    EXPECT_EQ(typeOf("extraRN"), "reference");
    EXPECT_EQ(parentOf("extra:arm"), "extra:body");
    EXPECT_EQ(sourceOf("extra:arm", "ty"), "extra:driver.translateX");
    // Checked once more after the second reference, whose nodes have the same names in the file
    // and must not take over the first one's.
    EXPECT_EQ(parentOf("hero:arm"), "hero:body");

    // Without a namespace the nodes keep their names and the reference node takes the file's.
    ASSERT_TRUE(MFileIO::reference(MString(path.c_str())));
    EXPECT_EQ(typeOf("assetRN"), "reference");
    EXPECT_EQ(parentOf("arm"), "body");
    // The referencing state must be over once the call returns, or later code would take ordinary
    // work for part of a reference.
    EXPECT_FALSE(MFileIO::isReferencingFile());
}

TEST_F(ReferenceNamespaceTest, NamespacedScenesAreSavedAndOpenedAgain) {
    ASSERT_TRUE(MFileIO::reference(MString(path.c_str()), false, false, "hero"));
    const std::string saved = dir.file("shot.ma");
    ASSERT_TRUE(MFileIO::saveAs(MString(saved.c_str())));
    const mayascenetest::AsciiScene scene = mayascenetest::checkAscii(mavotest::readFile(saved));
    ASSERT_TRUE(scene.problems.empty()) << scene.problems.front();
    // The scene names the file and its reference node; the file's nodes stay in the file.
    ASSERT_EQ(scene.references.size(), 1u);
    EXPECT_EQ(scene.references[0].file, path);
    EXPECT_EQ(scene.references[0].ns, "hero");
    EXPECT_EQ(scene.references[0].node, "heroRN");
    EXPECT_FALSE(scene.references[0].deferred);
    EXPECT_FALSE(scene.references[0].locked);
    EXPECT_EQ(scene.types.at("heroRN"), "reference");
    EXPECT_EQ(scene.types.count("hero:arm"), 0u);
    EXPECT_TRUE(scene.connections.empty()) << "the file's own connections come with the file";
    // Opening reads the asset again through the saved reference line, so the file at `path` must
    // still exist. The parents and connections checked below are not in shot.ma at all.
    ASSERT_TRUE(MFileIO::open(MString(saved.c_str()), nullptr, true));
    EXPECT_EQ(typeOf("heroRN"), "reference");
    EXPECT_TRUE(mayasim::findNode("heroRN1").isNull())
        << "the createNode line names the node the file -r line made";
    EXPECT_EQ(parentOf("hero:arm"), "hero:body");
    EXPECT_EQ(sourceOf("hero:arm", "ty"), "hero:driver.translateX");
    EXPECT_TRUE(MFnDependencyNode(mayasim::findNode("hero:arm")).isFromReferencedFile());
    // The reference node belongs to the scene, not to the file it stands for, so it does not count
    // as referenced.
    EXPECT_FALSE(MFnDependencyNode(mayasim::findNode("heroRN")).isFromReferencedFile());
}

TEST_F(ReferenceNamespaceTest, BadNamespacesAndMissingFilesAreRefused) {
    // A leading digit, a space, a colon and a dot. The colon separates namespaces in node names,
    // so "a:b" would be two levels, not one name.
    for (const char* bad : {"9lives", "two words", "a:b", "dot.ted"}) {
        EXPECT_EQ(MFileIO::reference(MString(path.c_str()), false, false, bad), MStatus::kInvalidParameter) << bad;
        // A refused namespace must not fall back to none, which would drop the file's nodes into
        // the scene under their plain names.
        EXPECT_TRUE(mayasim::findNode("body").isNull()) << bad;
    }
    EXPECT_FALSE(MFileIO::reference(MString(dir.file("missing.ma").c_str()), false, false, "gone"));
    EXPECT_TRUE(mayasim::findNode("goneRN").isNull()) << "no reference node for a file that is not there";
}

}  // namespace

namespace {

TEST_F(ReferenceNamespaceTest, TheFileCommandReferencesAndImportsUnderANamespace) {
    MCommandResult result;
    ASSERT_TRUE(mayasim::executeMel("file -r -ns \"hero\" \"" + path + "\"", result));
    MString answered;
    // The file command answers with the path it read, the same string that was passed in.
    result.getResult(answered);
    EXPECT_EQ(std::string(answered.asChar()), path);
    EXPECT_EQ(typeOf("heroRN"), "reference");
    EXPECT_EQ(parentOf("hero:arm"), "hero:body");
    // The import runs with hero still in the scene, so the two sets of nodes must stay apart by
    // namespace alone.
    ASSERT_TRUE(mayasim::executeMel("file -i -ns \"props\" \"" + path + "\""));
    EXPECT_EQ(parentOf("props:arm"), "props:body");
    EXPECT_TRUE(mayasim::findNode("propsRN").isNull()) << "an import makes no reference node";
    EXPECT_EQ(sourceOf("props:arm", "ty"), "props:driver.translateX");

    // Four refusals: -r together with -i, -r without a file, a binary type given for the ASCII
    // asset, and a namespace starting with a digit.
    for (const std::string& bad : {std::string("file -r -i \"") + path + "\"", std::string("file -r"),
                                   std::string("file -typ \"mayaBinary\" -r \"") + path + "\"",
                                   std::string("file -r -ns \"1x\" \"") + path + "\""})
        EXPECT_FALSE(mayasim::executeMel(bad)) << bad;
    // -f lets the new scene replace one with unsaved changes. The open that follows uses no
    // namespace, so arm and body return under their plain names.
    ASSERT_TRUE(mayasim::executeMel("file -f -new"));
    EXPECT_TRUE(mayasim::findNode("hero:body").isNull());
    ASSERT_TRUE(mayasim::executeMel("file -o \"" + path + "\""));
    EXPECT_EQ(parentOf("arm"), "body");
}

}  // namespace
