// Outside lists as a debris node's stored manual edits, stored strand ids and stored strand UVs, read from a
// scene's text through the scene reader, then the node linked to a fur node with a small groom, evaluated,
// unlinked and linked again. Every entry outside the groom must be skipped or refused with a message, never
// crash or place an instance on a strand that is not there.
//
// Input: byte 0 picks the mode (low two bits) and whether edits are ignored (bit 2); then chunks of a list
// byte (0 addTweaks, 1 remTweaks, 2 inStrandIndices, 3 strandUVs, 4 transferStrandUVs, 5 addStrands,
// 6 remStrands), a count byte and that many little-endian 32-bit values (floats for the UV lists).
#include "FuzzFurNode.h"
#include "FuzzGridFur.h"
#include "YMavoFur.h"
#include "YmMavoDebrisNode.h"
#include "YmMavoDeformerData.h"
#include "YmMavoFurNode.h"
#include "FuzzSeeds.h"

#include <maya/MDGModifier.h>
#include <maya/MFileIO.h>
#include <maya/MFloatArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnFloatArrayData.h>
#include <maya/MPxData.h>
#include <mayasim/Session.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

MPlug plugOf(const MObject& node, const char* name) { return MFnDependencyNode(node).findPlug(name, true); }

const char* const kListNames[] = {"addTweaks", "remTweaks", "inStrandIndices", "strandUVs", "transferStrandUVs",
                                  "addStrands", "remStrands"};

std::string folder() { return "/tmp/debrisnode-fuzz." + std::to_string(getpid()); }

// A groom of 2 x 2 quads with 4 strands each, on a fur node of a saved scene, and a prototype folder.
MObject makeFurNode() {
    const std::string dir = folder();
    mkdir(dir.c_str(), 0755);
    mkdir((dir + "/obj").c_str(), 0755);
    if (FILE* f = std::fopen((dir + "/obj/cube.obj").c_str(), "wb")) {
        std::fputs("v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n", f);
        std::fclose(f);
    }
    MObject node = mayasim::createNode(YmMavoFurNode::typeName, "furShape");
    fuzzfur::copyGridGroom(node, 6);
    const MString scene((dir + "/scene.ma").c_str());
    MFileIO::setCurrentFile(scene);
    MFileIO::saveAs(scene);
    return node;
}

// True when the input was taken; false when it was refused.
bool readsIn(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 16 * 1024) return false;
    static mayasim::Session* session = [] {
        auto* s = new mayasim::Session();
        fuzzfur::registerFurNodeTypes();
        mayasim::registerNode(YmMavoDebrisNode::typeName, YmMavoDebrisNode::id, YmMavoDebrisNode::creator,
                              YmMavoDebrisNode::initialize, MPxNode::kLocatorNode);
        return s;
    }();
    // Found by name at every input: an object kept in a static would outlive the session at exit.
    static const bool made = [] {
        const bool ok = !makeFurNode().isNull();
        // The scene goes before the host's own statics do, so the fur node's destructor still finds a host.
        std::atexit([] { session->resetScene(); });
        return ok;
    }();
    const MObject furNode = mayasim::findNode("furShape");
    if (!made || furNode.isNull()) return false;

    // The scene text: a debris node and its stored lists.
    std::string text = "//Maya ASCII 2022 scene\nrequires maya \"2022\";\ncreateNode transform -n \"debris\";\n"
                       "createNode ymMavoDebrisNode -n \"debrisShape\" -p \"debris\";\n";
    text += "\tsetAttr \".mode\" " + std::to_string(data[0] & 3) + ";\n";
    text += std::string("\tsetAttr \".ied\" ") + ((data[0] & 4) ? "yes" : "no") + ";\n";
    MFloatArray transferUVs;
    std::size_t at = 1;
    while (at + 2 <= size) {
        const unsigned list = data[at] % 7, count = data[at + 1];
        at += 2;
        std::vector<std::uint32_t> words;
        for (unsigned k = 0; k < count && at + 4 <= size; ++k, at += 4) {
            std::uint32_t w;
            std::memcpy(&w, data + at, 4);
            words.push_back(w);
        }
        const auto asFloat = [](std::uint32_t w) {
            float f;
            std::memcpy(&f, &w, 4);
            return std::isfinite(f) ? f : 0.0f;
        };
        if (list == 4) {
            for (std::uint32_t w : words) transferUVs.append(asFloat(w));
            continue;
        }
        char number[64];
        if (list == 3) {
            text += "\tsetAttr \".suv\" -type \"pointArray\" " + std::to_string(words.size() / 2);
            for (std::size_t k = 0; k + 1 < words.size(); k += 2) {
                std::snprintf(number, sizeof number, " %.9g %.9g 0 1", asFloat(words[k]), asFloat(words[k + 1]));
                text += number;
            }
        } else {
            text += std::string("\tsetAttr \".") + kListNames[list] + "\" -type \"Int32Array\" " +
                    std::to_string(words.size());
            for (std::uint32_t w : words) text += " " + std::to_string(static_cast<std::int32_t>(w));
        }
        text += ";\n";
    }
    const std::string path = folder() + "/debris.ma";
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    MFileIO::importFile(MString(path.c_str()));
    const MObject debris = mayasim::findNode("debrisShape");
    const bool read = !debris.isNull();
    if (!debris.isNull()) {
        if (transferUVs.length() > 0) {
            MFnFloatArrayData fn;
            plugOf(debris, "transferStrandUVs").setValue(fn.create(transferUVs));
        }
        plugOf(debris, "objDirectoryPath").setValue(MString((folder() + "/obj").c_str()));
        auto* user = dynamic_cast<YmMavoDebrisNode*>(MFnDependencyNode(debris).userNode());
        const std::size_t strands = YmMavoFurNode::furNode(furNode)->fur(false)->numStrands();
        for (int round = 0; round < 2; ++round) {
            MDGModifier link;
            link.connect(plugOf(debris, "toFurNode"), plugOf(furNode, "fromDebrisNodes").elementByLogicalIndex(0));
            link.doIt();
            plugOf(debris, "update").asBool();
            plugOf(debris, "arch_strandIndices").asMObject();
            if (user != nullptr)
                for (int s : user->allStrandIndices())
                    if (s < 0 || static_cast<std::size_t>(s) >= strands) __builtin_trap();
            MDGModifier unlink;
            unlink.disconnect(plugOf(debris, "toFurNode"), plugOf(furNode, "fromDebrisNodes").elementByLogicalIndex(0));
            unlink.doIt();
        }
        MDGModifier remove;
        remove.deleteNode(MFnDagNode(debris).parent(0));
        remove.doIt();
    }
    mayasim::clearMessages();
    (void)session;
    return read;
}

}  // namespace

MAVO_FUZZ_READER(readsIn)
