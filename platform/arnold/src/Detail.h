#pragma once
// The host's private store: node types, universes, nodes with their parameter slots, arrays and
// the message log. Test control (arnoldsim) reads it; plug-ins see only the ai.h API.
#include <ai.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct AtList {
    struct Decl {
        AtString name;
        uint8_t type = AI_TYPE_UNDEFINED;
        AtParamValue value;
        AtMatrix matrix{};
        std::vector<std::string> enumValues;
    };
    std::vector<Decl> decls;
};

struct AtNodeEntry {
    std::string name;
    int type = AI_NODE_UNDEFINED;
    uint8_t outputType = AI_TYPE_NONE;
    std::vector<AtList::Decl> params;
    const AtNodeMethods* methods = nullptr;
    std::string version;
    const AtList::Decl* find(AtString param) const;
    AtNodeEntry() = default;
    AtNodeEntry(const AtNodeEntry&) = delete;
    AtNodeEntry& operator=(const AtNodeEntry&) = delete;
    /// The type owns the default arrays of its parameters.
    ~AtNodeEntry();
};

class AtArray {
public:
    uint32_t nelements = 0;
    uint8_t nkeys = 0;
    uint8_t type = AI_TYPE_UNDEFINED;
    std::vector<unsigned char> bytes;
    std::size_t elementSize() const;
};

struct AtNode {
    struct Slot {
        const AtList::Decl* decl = nullptr;
        AtParamValue value;
        AtMatrix matrix{};
        bool set = false;
    };
    const AtNodeEntry* entry = nullptr;
    AtUniverse* universe = nullptr;
    const AtNode* parent = nullptr;
    std::string name;
    std::map<const char*, Slot> slots;  // keyed by the interned parameter name
    ~AtNode();
};

class AtUniverse {
public:
    std::mutex mutex;
    std::vector<std::unique_ptr<AtNode>> nodes;
};

namespace arnoldhost {
/// Element size of an array type; 0 for a type arrays cannot hold.
std::size_t typeSize(uint8_t type);
/// The node-type registry, shared by every universe as Arnold's is.
std::mutex& entriesMutex();
std::map<std::string, std::unique_ptr<AtNodeEntry>>& entries();
/// Adds the built-in node types once.
void registerBuiltins();
/// Declares the parameters every shape carries ahead of its own (matrix, motion range, ray
/// visibility, shader, light group switch).
void declareShapeParameters(AtList* params);
/// Records one message of the given severity (0 info, 1 warning, 2 error, 3 debug).
void record(int severity, const std::string& text);
}  // namespace arnoldhost
