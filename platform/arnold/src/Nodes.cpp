// Node types, parameter declarations, universes and the typed parameter store of nodes.
#include "Detail.h"

#include <cstring>

namespace {
AtList::Decl& declare(AtList* params, const char* pname, uint8_t type) {
    params->decls.emplace_back();
    AtList::Decl& d = params->decls.back();
    d.name = AtString(pname);
    d.type = type;
    return d;
}

const char* typeName(uint8_t type) {
    switch (type) {
        case AI_TYPE_BYTE: return "BYTE";
        case AI_TYPE_INT: return "INT";
        case AI_TYPE_UINT: return "UINT";
        case AI_TYPE_BOOLEAN: return "BOOL";
        case AI_TYPE_FLOAT: return "FLOAT";
        case AI_TYPE_RGB: return "RGB";
        case AI_TYPE_VECTOR: return "VECTOR";
        case AI_TYPE_STRING: return "STRING";
        case AI_TYPE_POINTER: return "POINTER";
        case AI_TYPE_NODE: return "NODE";
        case AI_TYPE_ARRAY: return "ARRAY";
        case AI_TYPE_MATRIX: return "MATRIX";
        case AI_TYPE_ENUM: return "ENUM";
        default: return "UNKNOWN";
    }
}

// The slot of `param` on `node` when its declared type is `type`; otherwise a warning and null.
AtNode::Slot* slot(const AtNode* node, const AtString& param, uint8_t type, const char* function) {
    if (node == nullptr) return nullptr;
    auto it = const_cast<AtNode*>(node)->slots.find(param.c_str());
    if (it == node->slots.end()) {
        arnoldhost::record(1, std::string("[") + function + "] " + node->entry->name + " '" + node->name +
                                  "': parameter \"" + (param.c_str() ? param.c_str() : "") + "\" does not exist");
        return nullptr;
    }
    if (it->second.decl->type != type) {
        arnoldhost::record(1, std::string("[") + function + "] " + node->entry->name + " '" + node->name +
                                  "': parameter \"" + param.c_str() + "\" is of type " +
                                  typeName(it->second.decl->type) + ", not " + typeName(type));
        return nullptr;
    }
    return &it->second;
}

void addEntry(const char* name, int type, const std::vector<AtList::Decl>& params) {
    auto entry = std::make_unique<AtNodeEntry>();
    entry->name = name;
    entry->type = type;
    entry->params = params;
    entry->version = AI_VERSION;
    arnoldhost::entries()[name] = std::move(entry);
}

const char* kCurveBases[] = {"bezier", "b-spline", "catmull-rom", "linear", nullptr};
const char* kCurveModes[] = {"ribbon", "thick", "oriented", nullptr};
const char* kCurveWrapModes[] = {"periodic", "nonperiodic", "pinned", nullptr};
}  // namespace

const AtList::Decl* AtNodeEntry::find(AtString param) const {
    for (const AtList::Decl& d : params)
        if (d.name == param) return &d;
    return nullptr;
}

AtNodeEntry::~AtNodeEntry() {
    for (AtList::Decl& d : params)
        if (d.type == AI_TYPE_ARRAY) AiArrayDestroy(d.value.ARRAY());
}

AtNode::~AtNode() {
    for (auto& kv : slots)
        if (kv.second.decl->type == AI_TYPE_ARRAY || kv.second.decl->type == AI_TYPE_MATRIX)
            AiArrayDestroy(kv.second.value.ARRAY());
}

std::mutex& arnoldhost::entriesMutex() {
    static std::mutex m;
    return m;
}

std::map<std::string, std::unique_ptr<AtNodeEntry>>& arnoldhost::entries() {
    static std::map<std::string, std::unique_ptr<AtNodeEntry>> e;
    return e;
}

void arnoldhost::declareShapeParameters(AtList* params) {
    AiParameterMtx("matrix", AiM4Identity());
    AiParameterFlt("motion_start", 0.0f);
    AiParameterFlt("motion_end", 1.0f);
    // Every ray type sees a shape unless told otherwise (AI_RAY_ALL in the low byte).
    AiParameterByte("visibility", 255);
    // Arnold keeps an array of nodes here; AiNodeSetPtr sets it to the one node given, which is all
    // the layer keeps.
    declare(params, "shader", AI_TYPE_NODE).value.PTR() = nullptr;
    AiParameterBool("use_light_group", false);
}

void arnoldhost::registerBuiltins() {
    static std::once_flag once;
    std::call_once(once, [] {
        std::lock_guard<std::mutex> lock(entriesMutex());
        AtList curves;
        AtList* params = &curves;
        AiParameterStr("name", "");
        declareShapeParameters(params);
        AiParameterArray("points", AiArrayAllocate(0, 1, AI_TYPE_VECTOR));
        AiParameterArray("num_points", AiArrayAllocate(0, 1, AI_TYPE_UINT));
        AiParameterArray("radius", AiArrayAllocate(0, 1, AI_TYPE_FLOAT));
        AiParameterEnum("basis", 0, kCurveBases);
        AiParameterEnum("mode", 0, kCurveModes);
        AiParameterEnum("wrap_mode", 0, kCurveWrapModes);
        AiParameterFlt("min_pixel_width", 0.0f);
        addEntry("curves", AI_NODE_SHAPE, curves.decls);

        AtList hair;
        params = &hair;
        AiParameterStr("name", "");
        AiParameterFlt("base", 1.0f);
        AiParameterRGB("base_color", 1.0f, 1.0f, 1.0f);
        AiParameterFlt("melanin", 1.0f);
        AiParameterFlt("melanin_redness", 0.5f);
        AiParameterFlt("roughness", 0.2f);
        AiParameterFlt("ior", 1.55f);
        addEntry("standard_hair", AI_NODE_SHADER, hair.decls);
        // The empty default arrays belong to the node types, which live for the process.
    });
}

void AiNodeParamByte(AtList* params, int, const char* pname, uint8_t pdefault) {
    declare(params, pname, AI_TYPE_BYTE).value.BYTE() = pdefault;
}
void AiNodeParamInt(AtList* params, int, const char* pname, int pdefault) {
    declare(params, pname, AI_TYPE_INT).value.INT() = pdefault;
}
void AiNodeParamUInt(AtList* params, int, const char* pname, unsigned int pdefault) {
    declare(params, pname, AI_TYPE_UINT).value.UINT() = pdefault;
}
void AiNodeParamBool(AtList* params, int, const char* pname, bool pdefault) {
    declare(params, pname, AI_TYPE_BOOLEAN).value.BOOL() = pdefault;
}
void AiNodeParamFlt(AtList* params, int, const char* pname, float pdefault) {
    declare(params, pname, AI_TYPE_FLOAT).value.FLT() = pdefault;
}
void AiNodeParamRGB(AtList* params, int, const char* pname, float r, float g, float b) {
    declare(params, pname, AI_TYPE_RGB).value.RGB() = AtRGB(r, g, b);
}
void AiNodeParamVec(AtList* params, int, const char* pname, float x, float y, float z) {
    declare(params, pname, AI_TYPE_VECTOR).value.VEC() = AtVector(x, y, z);
}
void AiNodeParamStr(AtList* params, int, const char* pname, const char* pdefault) {
    declare(params, pname, AI_TYPE_STRING).value.STR() = AtString(pdefault ? pdefault : "");
}
void AiNodeParamPtr(AtList* params, int, const char* pname, void* pdefault) {
    declare(params, pname, AI_TYPE_POINTER).value.PTR() = pdefault;
}
void AiNodeParamArray(AtList* params, int, const char* pname, AtArray* pdefault) {
    declare(params, pname, AI_TYPE_ARRAY).value.ARRAY() = pdefault;
}
void AiNodeParamMtx(AtList* params, int, const char* pname, AtMatrix matrix) {
    declare(params, pname, AI_TYPE_MATRIX).matrix = matrix;
}
void AiNodeParamEnum(AtList* params, int, const char* pname, int pdefault, const char** enum_type) {
    AtList::Decl& d = declare(params, pname, AI_TYPE_ENUM);
    d.value.INT() = pdefault;
    for (const char** e = enum_type; e != nullptr && *e != nullptr; ++e) d.enumValues.emplace_back(*e);
}

const AtNodeEntry* AiNodeEntryLookUp(const AtString name) {
    arnoldhost::registerBuiltins();
    if (name.c_str() == nullptr) return nullptr;
    std::lock_guard<std::mutex> lock(arnoldhost::entriesMutex());
    auto it = arnoldhost::entries().find(name.c_str());
    return it == arnoldhost::entries().end() ? nullptr : it->second.get();
}
const char* AiNodeEntryGetName(const AtNodeEntry* nentry) { return nentry ? nentry->name.c_str() : nullptr; }
int AiNodeEntryGetType(const AtNodeEntry* nentry) { return nentry ? nentry->type : AI_NODE_UNDEFINED; }
int AiNodeEntryGetNumParams(const AtNodeEntry* nentry) {
    return nentry ? static_cast<int>(nentry->params.size()) : 0;
}

AtUniverse* AiUniverse() {
    arnoldhost::registerBuiltins();
    return new AtUniverse();
}

void AiUniverseDestroy(AtUniverse* universe) { delete universe; }

AtNode* AiNode(AtUniverse* universe, const AtString nentry_name, const AtString name, const AtNode* parent) {
    const AtNodeEntry* entry = AiNodeEntryLookUp(nentry_name);
    if (universe == nullptr || entry == nullptr) {
        arnoldhost::record(2, std::string("[AiNode] unknown node type \"") +
                                  (nentry_name.c_str() ? nentry_name.c_str() : "") + "\" or no universe");
        return nullptr;
    }
    auto node = std::make_unique<AtNode>();
    node->entry = entry;
    node->universe = universe;
    node->parent = parent;
    node->name = name.c_str() ? name.c_str() : "";
    for (const AtList::Decl& d : entry->params) {
        AtNode::Slot& s = node->slots[d.name.c_str()];
        s.decl = &d;
        s.value = d.value;
        s.matrix = d.matrix;
        if (d.type == AI_TYPE_ARRAY) s.value.ARRAY() = AiArrayCopy(d.value.ARRAY());
        // A matrix parameter may instead hold an array of matrices, one per motion key.
        if (d.type == AI_TYPE_MATRIX) s.value.ARRAY() = nullptr;
        if (d.type == AI_TYPE_STRING && std::strcmp(d.name.c_str(), "name") == 0) s.value.STR() = AtString(node->name.c_str());
    }
    std::lock_guard<std::mutex> lock(universe->mutex);
    universe->nodes.push_back(std::move(node));
    return universe->nodes.back().get();
}

AtNode* AiNodeLookUpByName(const AtUniverse* universe, const AtString name, const AtNode* parent) {
    if (universe == nullptr || name.c_str() == nullptr) return nullptr;
    auto* u = const_cast<AtUniverse*>(universe);
    std::lock_guard<std::mutex> lock(u->mutex);
    for (const auto& n : u->nodes)
        if (n->name == name.c_str() && (parent == nullptr || n->parent == parent)) return n.get();
    return nullptr;
}

bool AiNodeIs(const AtNode* node, AtString str) {
    return node != nullptr && str.c_str() != nullptr && node->entry->name == str.c_str();
}
const AtNodeEntry* AiNodeGetNodeEntry(const AtNode* node) { return node ? node->entry : nullptr; }
const char* AiNodeGetName(const AtNode* node) { return node ? node->name.c_str() : nullptr; }
AtUniverse* AiNodeGetUniverse(const AtNode* node) { return node ? node->universe : nullptr; }
AtNode* AiNodeGetParent(const AtNode* node) { return node ? const_cast<AtNode*>(node->parent) : nullptr; }

// A single value set on an array parameter becomes an array of that one value.
#define AI_SET(Name, CType, TYPE, Accessor)                                                         \
    void AiNodeSet##Name(AtNode* node, const AtString param, CType val) {                           \
        if (node != nullptr) {                                                                      \
            auto it = node->slots.find(param.c_str());                                              \
            if (it != node->slots.end() && it->second.decl->type == AI_TYPE_ARRAY) {                \
                AiNodeSetArray(node, param, AiArrayConvert(1, 1, TYPE, &val));                      \
                return;                                                                             \
            }                                                                                       \
        }                                                                                           \
        if (AtNode::Slot* s = slot(node, param, TYPE, "AiNodeSet" #Name)) {                         \
            s->value.Accessor() = val;                                                              \
            s->set = true;                                                                          \
        }                                                                                           \
    }
#define AI_GET(Name, CType, TYPE, Accessor)                                                         \
    CType AiNodeGet##Name(const AtNode* node, const AtString param) {                               \
        using Result = CType;                                                                       \
        const AtNode::Slot* s = slot(node, param, TYPE, "AiNodeGet" #Name);                         \
        return s ? s->value.Accessor() : Result();                                                  \
    }
AI_SET(Byte, uint8_t, AI_TYPE_BYTE, BYTE)
AI_SET(Int, int, AI_TYPE_INT, INT)
AI_SET(UInt, unsigned int, AI_TYPE_UINT, UINT)
AI_SET(Bool, bool, AI_TYPE_BOOLEAN, BOOL)
AI_SET(Flt, float, AI_TYPE_FLOAT, FLT)
// A node parameter takes and gives its node through the pointer setter and getter, as Arnold's do.
void AiNodeSetPtr(AtNode* node, const AtString param, void* val) {
    if (node == nullptr) return;
    auto it = node->slots.find(param.c_str());
    const uint8_t type = it != node->slots.end() && it->second.decl->type == AI_TYPE_NODE ? AI_TYPE_NODE : AI_TYPE_POINTER;
    if (AtNode::Slot* s = slot(node, param, type, "AiNodeSetPtr")) {
        s->value.PTR() = val;
        s->set = true;
    }
}
AI_GET(Byte, uint8_t, AI_TYPE_BYTE, BYTE)
AI_GET(UInt, unsigned int, AI_TYPE_UINT, UINT)
AI_GET(Bool, bool, AI_TYPE_BOOLEAN, BOOL)
AI_GET(Flt, float, AI_TYPE_FLOAT, FLT)
void* AiNodeGetPtr(const AtNode* node, const AtString param) {
    if (node == nullptr) return nullptr;
    auto it = node->slots.find(param.c_str());
    const uint8_t type = it != node->slots.end() && it->second.decl->type == AI_TYPE_NODE ? AI_TYPE_NODE : AI_TYPE_POINTER;
    const AtNode::Slot* s = slot(node, param, type, "AiNodeGetPtr");
    return s ? s->value.PTR() : nullptr;
}
AtArray* AiNodeGetArray(const AtNode* node, const AtString param) {
    if (node == nullptr) return nullptr;
    // The motion keys of a matrix parameter, when it was given them.
    auto it = node->slots.find(param.c_str());
    if (it != node->slots.end() && it->second.decl->type == AI_TYPE_MATRIX) return it->second.value.ARRAY();
    const AtNode::Slot* s = slot(node, param, AI_TYPE_ARRAY, "AiNodeGetArray");
    return s ? s->value.ARRAY() : nullptr;
}
AI_GET(RGB, AtRGB, AI_TYPE_RGB, RGB)
AI_GET(Vec, AtVector, AI_TYPE_VECTOR, VEC)

int AiNodeGetInt(const AtNode* node, const AtString param) {
    if (node != nullptr) {
        auto it = node->slots.find(param.c_str());
        if (it != node->slots.end() && it->second.decl->type == AI_TYPE_ENUM) return it->second.value.INT();
    }
    const AtNode::Slot* s = slot(node, param, AI_TYPE_INT, "AiNodeGetInt");
    return s ? s->value.INT() : 0;
}

void AiNodeSetArray(AtNode* node, const AtString param, AtArray* val) {
    if (node != nullptr && val != nullptr && AiArrayGetType(val) == AI_TYPE_MATRIX) {
        // A matrix parameter takes one matrix per motion key (Arnold's motion-blurred transforms).
        auto it = node->slots.find(param.c_str());
        if (it != node->slots.end() && it->second.decl->type == AI_TYPE_MATRIX) {
            AtNode::Slot& m = it->second;
            if (AiArrayGetNumElements(val) != 1) {
                arnoldhost::record(1, "[AiNodeSetArray] " + node->entry->name + " '" + node->name + "': parameter \"" +
                                          param.c_str() + "\" takes one matrix per key");
                AiArrayDestroy(val);
                return;
            }
            if (m.value.ARRAY() != val) AiArrayDestroy(m.value.ARRAY());
            m.value.ARRAY() = val;
            m.matrix = *static_cast<const AtMatrix*>(AiArrayMapConst(val));
            AiArrayUnmapConst(val);
            m.set = true;
            return;
        }
    }
    AtNode::Slot* s = slot(node, param, AI_TYPE_ARRAY, "AiNodeSetArray");
    if (s == nullptr) {
        AiArrayDestroy(val);  // the node takes the array over whether or not it can hold it
        return;
    }
    if (s->value.ARRAY() != val) AiArrayDestroy(s->value.ARRAY());
    s->value.ARRAY() = val;
    s->set = true;
}

void AiNodeSetMatrix(AtNode* node, const AtString param, AtMatrix val) {
    if (AtNode::Slot* s = slot(node, param, AI_TYPE_MATRIX, "AiNodeSetMatrix")) {
        AiArrayDestroy(s->value.ARRAY());
        s->value.ARRAY() = nullptr;
        s->matrix = val;
        s->set = true;
    }
}

AtMatrix AiNodeGetMatrix(const AtNode* node, const AtString param) {
    const AtNode::Slot* s = slot(node, param, AI_TYPE_MATRIX, "AiNodeGetMatrix");
    return s ? s->matrix : AiM4Identity();
}

void AiNodeSetRGB(AtNode* node, const AtString param, float r, float g, float b) {
    if (AtNode::Slot* s = slot(node, param, AI_TYPE_RGB, "AiNodeSetRGB")) {
        s->value.RGB() = AtRGB(r, g, b);
        s->set = true;
    }
}

void AiNodeSetVec(AtNode* node, const AtString param, float x, float y, float z) {
    if (AtNode::Slot* s = slot(node, param, AI_TYPE_VECTOR, "AiNodeSetVec")) {
        s->value.VEC() = AtVector(x, y, z);
        s->set = true;
    }
}

void AiNodeSetStr(AtNode* node, const AtString param, const AtString str) {
    if (node == nullptr) return;
    auto it = node->slots.find(param.c_str());
    if (it != node->slots.end() && it->second.decl->type == AI_TYPE_ENUM) {
        const auto& values = it->second.decl->enumValues;
        for (std::size_t i = 0; i < values.size(); ++i)
            if (str.c_str() != nullptr && values[i] == str.c_str()) {
                it->second.value.INT() = static_cast<int>(i);
                it->second.set = true;
                return;
            }
        arnoldhost::record(1, "[AiNodeSetStr] " + node->entry->name + " '" + node->name + "': \"" +
                                  (str.c_str() ? str.c_str() : "") + "\" is not a value of enum \"" +
                                  param.c_str() + "\"");
        return;
    }
    if (AtNode::Slot* s = slot(node, param, AI_TYPE_STRING, "AiNodeSetStr")) {
        s->value.STR() = AtString(str.c_str() ? str.c_str() : "");
        s->set = true;
        if (std::strcmp(param.c_str(), "name") == 0) node->name = s->value.STR().c_str();
    }
}

AtString AiNodeGetStr(const AtNode* node, const AtString param) {
    if (node != nullptr) {
        auto it = node->slots.find(param.c_str());
        if (it != node->slots.end() && it->second.decl->type == AI_TYPE_ENUM) {
            const auto& values = it->second.decl->enumValues;
            const int i = it->second.value.INT();
            return i >= 0 && static_cast<std::size_t>(i) < values.size() ? AtString(values[i].c_str()) : AtString();
        }
    }
    const AtNode::Slot* s = slot(node, param, AI_TYPE_STRING, "AiNodeGetStr");
    return s ? s->value.STR() : AtString();
}
