// Two fur nodes, on a head and on its duplicate, each grown within its own bound, then exported under
// an address-space limit: maya-usd's export, the RIB export and the MtoA file export weigh each fur
// node's export against what the process can take at the moment it runs (the other node's strands, and
// what was exported before it, held), and either write it whole or leave it out with a message naming
// the node; never an exception out of the command, nor a file, a RIB or a procedural's args cut short
// and handed on as if whole.
#include <ai.h>
#include <mavotest/AddressSpaceLimit.h>
#include <mavotest/LimitedChild.h>
#include <mavotest/TempDir.h>
#include <maya/MCommandResult.h>
#include <maya/MFileIO.h>
#include <maya/MStringArray.h>
#include <mtoasim/Session.h>
#include <pxr/base/gf/vec3f.h>
#include <pxr/base/plug/registry.h>
#include <pxr/base/vt/array.h>
#include <pxr/usd/usd/attribute.h>
#include <pxr/usd/usd/prim.h>
#include <pxr/usd/usd/primRange.h>
#include <pxr/usd/usd/stage.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "RibHost.h"
#include "StudioSupport.h"
#include "YBuffer.h"
#include "YNameValueMap.h"
#include "arnoldsim/ArnoldSim.h"
#include "ymsRibGen.h"

// The sanitizer's allocator maps its own regions and dies instead of failing an allocation when a limit
// refuses one of them, and grows these grooms many times slower: the sanitizer build leaves this test out,
// as it leaves out the sweep's limits, and the optimised build runs it.
#ifndef MAVOTEST_UNDER_ASAN

namespace studio {
namespace {

class FurExportMemory : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        MFnDependencyNode(makeHead()).setName("head");
        ASSERT_TRUE(MFileIO::setCurrentFile(MString(m_files.file("scene.ma").c_str())));
        MCommandResult copy;
        ASSERT_TRUE(mayasim::executeMel("duplicate head", copy));
        MStringArray copies;
        copy.getResult(copies);
        ASSERT_EQ(copies.length(), 1u);
        for (const std::string& mesh : {std::string("head"), std::string(copies[0].asChar())}) {
            MCommandResult r;
            ASSERT_TRUE(mayasim::executeMel("select -r " + mesh + "; ymMavoCreate -cm -dns 40 " + mesh, r))
                << messages(mayasim::MessageKind::Error);
            MStringArray made;
            r.getResult(made);
            ASSERT_EQ(made.length(), 1u);
            const std::string shape = MFnDependencyNode(shapePath(made[0].asChar()).node()).name().asChar();
            ASSERT_TRUE(mel("setAttr " + shape + ".masterDensity 41000"));
            const YMavoFur* fur = mainjob::nodeGroom(nodeNamed(shape));
            ASSERT_NE(fur, nullptr);
            m_shapes.push_back(shape);
            m_vertices.push_back(fur->vertexBuffer().positions.size());
        }
    }

    // Whether `text` says that the fur node `shape` is left out of an export.
    static bool leftOut(const std::string& text, const std::string& shape, const char* how) {
        for (std::size_t at = text.find(shape); at != std::string::npos; at = text.find(shape, at + 1)) {
            const std::size_t end = text.find('\n', at);
            if (text.substr(at, end == std::string::npos ? std::string::npos : end - at).find(how) !=
                std::string::npos)
                return true;
        }
        return false;
    }

    // The maya-usd export of the scene, read back: a failure text, or empty when each fur node's
    // groom pose is there whole (every vertex, each finite) or the node is named as left out.
    // `refused` counts the nodes left out.
    std::string usdExport(int& refused) {
        mayasim::clearMessages();
        const std::string usd = m_files.file("two.usda");
        const bool ran = mel("mayaUSDExport -file \"" + usd + "\" -frameRange 1 1 -chaser mavo", false);
        const std::string errors = messages(mayasim::MessageKind::Error);
        if (!ran || errors.find("exception") != std::string::npos) return "the export failed: " + errors;
        PXR_NS::UsdStageRefPtr stage = PXR_NS::UsdStage::Open(usd);
        if (!stage) return "the file does not open";
        std::vector<std::size_t> written;
        for (const PXR_NS::UsdPrim& prim : stage->Traverse()) {
            const PXR_NS::UsdAttribute points =
                prim.GetAttribute(PXR_NS::TfToken("mavoFur:groomPose:points"));
            PXR_NS::VtArray<PXR_NS::GfVec3f> values;
            if (!points || !points.Get(&values)) continue;
            for (const PXR_NS::GfVec3f& p : values)
                if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2]))
                    return "a non-finite point in " + prim.GetPath().GetString();
            written.push_back(values.size());
        }
        refused = 0;
        for (std::size_t k = 0; k < m_shapes.size(); ++k) {
            if (leftOut(errors, m_shapes[k], "is left out of the export")) {
                ++refused;
                continue;
            }
            bool whole = false;
            for (std::size_t& n : written)
                if (n == m_vertices[k]) {
                    whole = true;
                    n = 0;
                    break;
                }
            if (!whole) return m_shapes[k] + " is neither written whole nor left out: " + errors;
        }
        return std::string();
    }

    // Each fur node's RIB as the RIB export writes it: a failure text, or empty when each is a whole
    // procedural call (its data a name-value map carrying every vertex) or empty with a warning naming
    // the node. `refused` counts the nodes left out.
    std::string ribExport(int& refused) {
        refused = 0;
        for (std::size_t k = 0; k < m_shapes.size(); ++k) {
            mayasim::clearMessages();
            std::string error;
            const MDagPath path = shapePath(m_shapes[k]);
            std::unique_ptr<ymsRibGen> generator(ribhost::findGenerator(path, error));
            if (!generator) return "the RIB generator: " + error;
            const std::string rib = ribhost::writeRib(*generator, m_shapes[k], {{1.0}, 0.0, 0.5, {}});
            generator.reset();
            const std::string warnings = messages(mayasim::MessageKind::Warning);
            if (rib.empty()) {
                if (!leftOut(warnings, m_shapes[k], "Nothing is written for it."))
                    return "an empty RIB: " + warnings;
                ++refused;
                continue;
            }
            std::vector<ribhost::Request> requests;
            if (!ribhost::parseRib(rib, requests, error)) return "the RIB of " + m_shapes[k] + ": " + error;
            const ribhost::Request* call = nullptr;
            for (const ribhost::Request& q : requests)
                if (q.name == "Procedural") call = &q;
            if (call == nullptr || call->arrays.size() != 3 || call->arrays[1].size() != 2)
                return "no procedural call for " + m_shapes[k];
            YNameValueMap map;
            if (!map.flatString(call->arrays[1][1])) return "the procedural data of " + m_shapes[k];
            const YBuffer vertices(map.getString("furEnabledStrandVertices", YNameValueMap::Mandatory, ""));
            if (vertices.size() != 12 * m_vertices[k])
                return "the RIB of " + m_shapes[k] + " carries " + std::to_string(vertices.size() / 12) +
                       " of its " + std::to_string(m_vertices[k]) + " vertices";
        }
        return std::string();
    }

    // Each fur node through the MtoA extension's file export: a failure text, or empty when each
    // procedural's args are a whole archive (a name-value map carrying every vertex) or are left unset
    // with a warning naming the node. `refused` counts the nodes left out.
    std::string mtoaExport(int& refused) {
        refused = 0;
        AtUniverse* universe = AiUniverse();
        std::string failure;
        {
            mtoasim::Options options;
            options.fileExport = true;
            mtoasim::Session session(universe, options);
            std::string error;
            if (!session.loadExtension(MAVO2ARNOLD_PATH, error)) failure = "the MtoA extension: " + error;
            for (std::size_t k = 0; k < m_shapes.size() && failure.empty(); ++k) {
                arnoldsim::clearMessages();
                const AtNode* procedural = session.exportNode(shapePath(m_shapes[k]), &error);
                if (procedural == nullptr) {
                    failure = "no procedural for " + m_shapes[k] + ": " + error;
                    break;
                }
                const std::string args = AiNodeGetStr(procedural, AtString("args")).c_str();
                std::string warnings;
                for (const arnoldsim::Message& m : arnoldsim::messages())
                    if (m.severity == 1) warnings += m.text + "\n";
                if (args.empty()) {
                    if (!leftOut(warnings, m_shapes[k], "The procedural node has no args."))
                        failure = "a procedural without args: " + warnings;
                    ++refused;
                    continue;
                }
                YNameValueMap map;
                if (!map.flatString(args)) {
                    failure = "the args of " + m_shapes[k];
                    break;
                }
                const YBuffer vertices(
                    map.getString("furEnabledStrandVertices", YNameValueMap::Mandatory, ""));
                if (vertices.size() != 12 * m_vertices[k])
                    failure = "the args of " + m_shapes[k] + " carry " +
                              std::to_string(vertices.size() / 12) + " of its " +
                              std::to_string(m_vertices[k]) + " vertices";
            }
        }
        AiUniverseDestroy(universe);
        return failure;
    }

    mavotest::TempDir m_files;
    std::vector<std::string> m_shapes;
    std::vector<std::size_t> m_vertices;
};

TEST_F(FurExportMemory, TwoFurNodesExportWholeOrAreLeftOutByNameUnderAnAddressSpaceLimit) {
    ASSERT_EQ(m_shapes.size(), 2u);
    ASSERT_GT(m_vertices[0], 100000u);
    ASSERT_EQ(m_vertices[1], m_vertices[0]);
    // What each export must hold of one node at the least: for maya-usd its points in the array made of
    // them and in the layer (24 bytes a vertex), for RIB their base64 text in the data and in the RIB
    // (32 bytes a vertex). Under a quarter of that both exports leave both nodes out.
    const std::uint64_t least = 24 * std::uint64_t(m_vertices[0]);
    // At 1 GiB each node's groom pose fits as it is written (under 150 bytes a vertex with its text), but
    // the text of both, written out with the layer after them (up to 240 bytes a vertex of both at
    // once; measured, about 820 MB), does not fit beside the layer's copies: the export leaves one out.
    // Each RIB (under 80 bytes a vertex) fits beside what the other left. At 2 GiB everything is written.
    struct Case {
        std::uint64_t margin;
        int usdRefused,
            ribRefused;  // nodes each export must leave out (the MtoA file export as RIB); -1: any
    } const cases[] = {
        {least / 4, 2, 2},
        {3 * least, -1, -1},
        {std::uint64_t(1) << 30, 1, 0},
        {std::uint64_t(2) << 30, 0, 0},
    };
    const auto child = [&](const Case& c) {
        // Loaded in the child only: the plug-ins' USD libraries are not loaded again into this process
        // by a later test of the program.
        if (!mel("loadPlugin ymMavoUsd; loadPlugin mayaUsdPlugin", false)) std::_Exit(3);
        // The save writes the groom files that the MtoA file export's procedurals name.
        std::string error;
        if (!MFileIO::save() || !arnoldsim::loadPlugin(MAVO_ARNOLD_PROCEDURAL_PATH, error)) std::_Exit(3);
        PXR_NS::PlugRegistry::GetInstance().RegisterPlugins(MAVO_SCHEMA_RESOURCES);
        if (!mavotest::limitAddressSpace(c.margin)) std::_Exit(4);
        int refused = 0;
        const std::string usd = usdExport(refused);
        if (!usd.empty() || (c.usdRefused >= 0 && refused != c.usdRefused)) {
            std::fprintf(stderr, "maya-usd: %s (%d left out)\n", usd.c_str(), refused);
            std::_Exit(5);
        }
        const std::string rib = ribExport(refused);
        if (!rib.empty() || (c.ribRefused >= 0 && refused != c.ribRefused)) {
            std::fprintf(stderr, "RIB: %s (%d left out)\n", rib.c_str(), refused);
            std::_Exit(6);
        }
        const std::string mtoa = mtoaExport(refused);
        if (!mtoa.empty() || (c.ribRefused >= 0 && refused != c.ribRefused)) {
            std::fprintf(stderr, "MtoA: %s (%d left out)\n", mtoa.c_str(), refused);
            std::_Exit(7);
        }
        std::_Exit(0);
    };
    mavotest::expectEachChildExitsCleanly(cases, child);
}

}  // namespace
}  // namespace studio

#endif  // MAVOTEST_UNDER_ASAN
