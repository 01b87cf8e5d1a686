// Outside bytes as the wiring a scene gives a fur node and the fields beside it: which field types, which
// logical elements of their inputData, of the fur node's selector and intersector arrays are already in
// use, and which ymMavoCollide operation runs on which of them. The command must end without a crash,
// never connect into an element that already has a source (the host refuses that, and says so), and its
// undo must give back exactly the connections there were.
#include <maya/MDGModifier.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnVectorArrayData.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "FuzzFurNode.h"
#include "FuzzQuiet.h"
#include "YmMavoCollideCmd.h"
#include "YmMavoFurNode.h"
#include "FuzzSeeds.h"

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    std::uint8_t byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    // Small indices mostly, and now and then one at or near the top of the range.
    unsigned int index() {
        const std::uint8_t b = byte();
        if (b < 0xF0) return b & 0x0F;
        return ~0u - (b & 0x03);
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

const char* const kFields[] = {"airField",    "dragField",       "gravityField", "newtonField",
                               "radialField", "turbulenceField", "uniformField", "vortexField"};
const char* const kOperations[] = {"-ai", "-ci", "-ccc", "-av", "-cv"};

// Every connection into or out of the named nodes, as text, sorted.
std::set<std::string> connections(const std::vector<std::string>& names) {
    std::set<std::string> out;
    for (const std::string& name : names) {
        const MObject node = mayasim::findNode(MString(name.c_str()));
        if (node.isNull()) continue;
        MPlugArray plugs;
        MFnDependencyNode(node).getConnections(plugs);
        for (unsigned int i = 0; i < plugs.length(); ++i) {
            MPlugArray other;
            plugs[i].connectedTo(other, true, false);
            for (unsigned int k = 0; k < other.length(); ++k)
                out.insert(std::string(other[k].name().asChar()) + " -> " + plugs[i].name().asChar());
        }
    }
    return out;
}

// True when the input was taken; false when it was refused.
bool readsIn(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 256) return false;
    static mayasim::Session* session = [] {
        fuzzquiet::silence();
        auto* s = new mayasim::Session();
        fuzzfur::registerFurNodeTypes();
        mayasim::registerCommand(YmMavoCollideCmd::cmdString, YmMavoCollideCmd::creator,
                                 YmMavoCollideCmd::syntaxCreator);
        std::atexit([] { session->resetScene(); });
        return s;
    }();
    session->resetScene();
    mayasim::flushUndo();
    Reader in(data, size);

    // The fur node, two meshes, and up to three fields.
    std::string setup = "createNode transform -n fur; createNode ymMavoFurNode -n furShape -p fur;"
                        "createNode transform -n meshA; createNode mesh -n meshAShape -p meshA;"
                        "createNode transform -n meshB; createNode mesh -n meshBShape -p meshB;";
    std::vector<std::string> fields;
    const int count = in.byte() % 4;
    for (int f = 0; f < count; ++f) {
        fields.push_back("field" + std::to_string(f));
        setup += std::string("createNode ") + kFields[in.byte() % 8] + " -n " + fields.back() + ";";
    }
    if (!mayasim::executeMel(setup, false)) return false;

    // Elements already in use, anywhere in their arrays.
    const int wired = in.byte() % 6;
    for (int w = 0; w < wired; ++w) {
        const std::uint8_t kind = in.byte() % 4;
        const std::string mesh = (in.byte() & 1) ? "meshBShape" : "meshAShape";
        std::string line;
        if (kind == 0) line = "connectAttr " + mesh + ".worldMesh[0] furShape.intersectorMeshes[" + std::to_string(in.index()) + "]";
        if (kind == 1) line = "connectAttr " + mesh + ".worldMesh[0] furShape.volumeSelectionMeshes[" + std::to_string(in.index()) + "]";
        if ((kind == 2 || kind == 3) && fields.empty()) continue;
        const std::string field = fields.empty() ? "" : fields[in.byte() % fields.size()];
        if (kind == 2) line = "connectAttr furShape.volumeSelectionDataToFields " + field + ".inputData[" + std::to_string(in.index()) + "]";
        if (kind == 3)
            line = "connectAttr " + field + ".outputForce[" + std::to_string(in.index()) +
                   "] furShape.volumeSelectionForceFromFields[" + std::to_string(in.index()) + "]";
        mayasim::executeMel(line, false);  // a refused connection (an element already fed) is part of the input
    }

    std::vector<std::string> names = {"furShape", "meshAShape", "meshBShape"};
    names.insert(names.end(), fields.begin(), fields.end());
    const std::set<std::string> before = connections(names);

    std::string command = std::string("ymMavoCollide ") + kOperations[in.byte() % 5];
    const std::uint8_t chosen = in.byte();
    if (chosen & 1) command += " furShape";
    if (chosen & 2) command += " meshA";
    if (chosen & 4) command += " meshBShape";
    for (std::size_t f = 0; f < fields.size(); ++f)
        if (chosen & (8u << f)) command += " " + fields[f];
    mayasim::clearMessages();
    const MStatus ran = mayasim::executeMel(command);
    // The command's own connections never meet an element in use: the host refuses those with an error.
    for (const std::string& e : mayasim::messageTexts(mayasim::MessageKind::ApiError))
        check(e.find("YmMavoCollideCmd") == std::string::npos);
    if (ran && mayasim::undoQueuePosition() > 0) {
        const std::set<std::string> after = connections(names);
        check(mayasim::undo());
        check(connections(names) == before);
        check(mayasim::redo());
        check(connections(names) == after);
    }
    // Every field answers its elements whole or not at all.
    for (const std::string& field : fields) {
        const MObject node = mayasim::findNode(MString(field.c_str()));
        MPlug forces = MFnDependencyNode(node).findPlug("outputForce", true);
        MPlug inputs = MFnDependencyNode(node).findPlug("inputData", true);
        for (unsigned int k = 0; k < inputs.numElements() && k < 4; ++k) {
            MObject value;
            const unsigned int b = inputs.elementByPhysicalIndex(k).logicalIndex();
            if (!forces.elementByLogicalIndex(b).getValue(value) || value.isNull()) continue;
            (void)MFnVectorArrayData(value).length();
        }
    }
    return bool(ran);
}

}  // namespace

MAVO_FUZZ_READER(readsIn)
