// The host-layer check run by the test script: system code that reaches a layer's test controls or
// private declarations, by include or by name, fails it; the same text in tests, tools, benchmarks,
// fuzz targets or the layers themselves, or in a comment, does not.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "mavotest/Process.h"
#include "mavotest/TempDir.h"

namespace {

int runCheck(const mavotest::TempDir& tree) {
    const std::string script = std::string(MAVO_SCRIPTS_SOURCE_DIR) + "/scripts/check-host-layers.sh";
    return mavotest::runProcess({"/bin/bash", script, tree.path()}).exitCode;
}

void put(const mavotest::TempDir& tree, const std::string& file, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(tree.file(file)).parent_path());
    mavotest::writeFile(tree.file(file), text);
}

TEST(HostLayerCheck, SystemCodeReachingTestControlsOrLayerInternalsFails) {
    struct Case {
        const char* file;
        const char* text;
        bool fails;
    };
    const Case cases[] = {
        {"src/core/a.cpp", "#include <maya/MPlug.h>\nint a;\n", false},
        {"src/core/a.cpp", "#include <mayasim/Session.h>\n", true},
        {"helpers/b.h", "#  include \"usdsim/DiagnosticCapture.h\"\n", true},
        {"arnold/procedural/c.cpp", "#include <arnoldsim/ArnoldSim.h>\n", true},
        {"braids/core/d.cpp", "#include \"../../platform/maya/src/openmaya/detail/Graph.h\"\n", true},
        {"src/maya/e.cpp", "void f() { MayaInternal::Graph::instance(); }\n", true},
        {"src/maya/e.cpp", "void f() { mayasim::flushUndo(); }\n", true},
        {"src/core/files/f.cpp", "Alembic::Abc::internal::ObjectRef r;\n", true},
        {"src/core/files/f.cpp", "ALEMBIC_MAVO_TRAITS(X, int, kInt32POD, 1, \"\");\n", true},
        {"bake/g.cpp", "int g() { return arnoldhost::count(); }\n", true},
        // Comments may name what code must not use.
        {"src/maya/h.cpp", "// never call mayasim::flushUndo() here\nint h;\n", false},
        // Tests, tools, benchmarks, fuzz targets and the layers use the controls freely.
        {"tests/x/t.cpp", "#include <mayasim/Session.h>\nvoid t() { mayasim::flushUndo(); }\n", false},
        {"tools/x/t.cpp", "#include <arnoldsim/ArnoldSim.h>\n", false},
        {"bench/x/t.cpp", "#include <usdsim/DiagnosticCapture.h>\n", false},
        {"fuzz/x/t.cpp", "#include <mayasim/Session.h>\n", false},
        {"platform/maya/src/t.cpp", "void t() { MayaInternal::Graph::instance(); }\n", false},
    };
    for (const Case& c : cases) {
        mavotest::TempDir tree;
        put(tree, "src/core/clean.cpp", "#include <maya/MObject.h>\nint clean;\n");
        put(tree, c.file, c.text);
        EXPECT_EQ(runCheck(tree) != 0, c.fails) << c.file << ": " << c.text;
    }
}

}  // namespace
