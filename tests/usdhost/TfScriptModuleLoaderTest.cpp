// TfScriptModuleLoader: libraries register their script module and the libraries whose modules
// must load first; the module names come in dependency order and the graph can be written out.
#include <mavotest/TempDir.h>
#include <pxr/base/tf/scriptModuleLoader.h>

#include <gtest/gtest.h>

#include <usdsim/DiagnosticCapture.h>
#include <usdsim/TestValues.h>

#include <algorithm>
#include <fstream>
#include <sstream>

// Registers two made-up libraries with the process-wide script module loader, then checks the
// order of the module names it returns and the dependency graph it writes. The dependent library
// is registered before the one it needs, so a right answer cannot come from registration order.
// The loader is a singleton and keeps what is registered for the rest of the process.
PXR_NAMESPACE_USING_DIRECTIVE
using usdsim::Tokens;

namespace {

TEST(TfScriptModuleLoaderTest, LibrariesRegisterModulesWithTheirPredecessorsInOrder) {
    TfScriptModuleLoader &loader = TfScriptModuleLoader::GetInstance();
    EXPECT_EQ(&loader, &TfScriptModuleLoader::GetInstance());
    loader.RegisterLibrary(TfToken("TestBraidLib"), TfToken("TestBraid"), Tokens({"TestGroomLib", "usdGeom"}));
    loader.RegisterLibrary(TfToken("TestGroomLib"), TfToken("TestGroom"), Tokens({"sdf", "tf", "usd", "usdGeom", "usdShade", "vt"}));
    {
        // The capture lives just for the repeated registration, so the count of one warning
        // concerns that call.
        usdsim::DiagnosticCapture capture;
        loader.RegisterLibrary(TfToken("TestGroomLib"), TfToken("Other"), {});
        EXPECT_EQ(capture.Warnings().size(), 1u) << "a second registration is refused";
    }
    const std::vector<std::string> names = loader.GetModuleNames();
    const auto braid = std::find(names.begin(), names.end(), "TestBraid");
    const auto groom = std::find(names.begin(), names.end(), "TestGroom");
    // Both iterators must be real positions before they are compared, since end() would make the
    // order check meaningless.
    ASSERT_NE(braid, names.end());
    ASSERT_NE(groom, names.end());
    EXPECT_LT(groom, braid) << "a predecessor's module comes first";
    // The refused registration must leave no trace: its module name is absent, and TestGroom above
    // is still listed.
    EXPECT_EQ(std::count(names.begin(), names.end(), "Other"), 0);

    mavotest::TempDir dir;
    loader.WriteDotFile(dir.file("modules.dot"));
    std::ifstream in(dir.file("modules.dot"));
    std::stringstream text;
    text << in.rdbuf();
    const std::string dot = text.str();
    // An edge runs from a library to the one it depends on, and the nodes carry library names
    // rather than module names.
    const std::string edges[] = {"\"TestGroomLib\" -> \"sdf\"", "\"TestGroomLib\" -> \"usdShade\"",
                                 "\"TestBraidLib\" -> \"TestGroomLib\""};
    for (const std::string &e : edges)
        EXPECT_NE(dot.find(e), std::string::npos) << e << "\n" << dot;
    // The predecessors keep their order.
    EXPECT_LT(dot.find("\"TestGroomLib\" -> \"sdf\""), dot.find("\"TestGroomLib\" -> \"vt\""));
}

}  // namespace
