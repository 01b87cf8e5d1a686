#pragma once
// Storage of attribute values in a node: one tree per top-level attribute.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <maya/MFloatMatrix.h>

namespace MayaInternal {

class DataObject;

// How a leaf value is kept; chosen by the attribute's kind and numeric type.
enum class Store { None, Short, Int, Int64, Float, Double, Data };

// Storage a handle's as* call lends out when the caller's type is not the leaf's store (or the value
// is a time in the UI unit): a converted copy, one slot per component so that references to two
// components stay apart. Writes through it do not reach the store.
struct LentValue {
    bool b[4] = {false, false, false, false};
    char c[4] = {0, 0, 0, 0};
    unsigned char uc[4] = {0, 0, 0, 0};
    short s[4] = {0, 0, 0, 0};
    int i[4] = {0, 0, 0, 0};
    std::int64_t l[4] = {0, 0, 0, 0};
    float f[4] = {0, 0, 0, 0};
    double d[4] = {0, 0, 0, 0};
    void* addr = nullptr;
    MFloatMatrix fm;
};

// The value of one leaf: numbers (up to four components) in the attribute's store, or a data object.
struct LeafValue {
    double d[4] = {0, 0, 0, 0};
    float f[4] = {0, 0, 0, 0};
    int i[4] = {0, 0, 0, 0};
    short s[4] = {0, 0, 0, 0};
    std::int64_t l = 0;
    std::shared_ptr<DataObject> data;
    // For generic attributes: the store of what was last set.
    Store genericStore = Store::None;
    int genericNumericType = 0;
    LentValue lent;
};

// One level of the value tree. For an array attribute the array level keeps `elements`; an element
// (or a non-array attribute) keeps `value` or, for a compound, one entry per child in `children`.
// Children of numeric compounds (a colour's R, G, B) are components of their parent's value.
struct PlugData {
    LeafValue value;
    std::map<unsigned int, PlugData> elements;
    std::vector<PlugData> children;
    bool dirty = false;
    bool initialised = false;
};

// Counts the changes an evaluation's work depends on besides the scene's generation: value levels made,
// replaced or removed, levels marked dirty, connections made or broken, computes and copies run. Whoever
// changes a level's structure or marks it dirty outside the graph's own calls notes it here.
void noteLevelChange();
std::uint64_t levelChanges();

}  // namespace MayaInternal
