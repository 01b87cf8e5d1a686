// Typed arrays with motion keys.
#include "Detail.h"

#include <arnoldsim/ArnoldSim.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

std::size_t arnoldhost::typeSize(uint8_t type) {
    switch (type) {
        case AI_TYPE_BYTE: case AI_TYPE_BOOLEAN: return 1;
        case AI_TYPE_USHORT: case AI_TYPE_HALF: return 2;
        case AI_TYPE_INT: case AI_TYPE_UINT: case AI_TYPE_FLOAT: case AI_TYPE_ENUM: return 4;
        case AI_TYPE_VECTOR2: return sizeof(AtVector2);
        case AI_TYPE_RGB: return sizeof(AtRGB);
        case AI_TYPE_VECTOR: return sizeof(AtVector);
        case AI_TYPE_RGBA: return sizeof(AtRGBA);
        case AI_TYPE_STRING: return sizeof(AtString);
        case AI_TYPE_POINTER: case AI_TYPE_NODE: case AI_TYPE_ARRAY: return sizeof(void*);
        case AI_TYPE_MATRIX: return sizeof(AtMatrix);
        default: return 0;
    }
}

std::size_t AtArray::elementSize() const { return arnoldhost::typeSize(type); }

AtArray* AiArrayAllocate(uint32_t nelements, uint8_t nkeys, uint8_t type) {
    const std::size_t size = arnoldhost::typeSize(type);
    if (size == 0 || nkeys == 0) {
        arnoldhost::record(2, "[AiArrayAllocate] cannot allocate an array of type " + std::to_string(type) +
                                  " with " + std::to_string(nkeys) + " keys");
        return nullptr;
    }
    auto* array = new AtArray();
    array->nelements = nelements;
    array->nkeys = nkeys;
    array->type = type;
    array->bytes.assign(size * nelements * nkeys, 0);
    return array;
}

void AiArrayDestroy(AtArray* array) { delete array; }

AtArray* AiArrayConvert(uint32_t nelements, uint8_t nkeys, uint8_t type, const void* data) {
    AtArray* array = AiArrayAllocate(nelements, nkeys, type);
    if (array != nullptr && data != nullptr && !array->bytes.empty())
        std::memcpy(array->bytes.data(), data, array->bytes.size());
    return array;
}

void AiArrayResize(AtArray* array, uint32_t nelements, uint8_t nkeys) {
    if (array == nullptr || nkeys == 0) return;
    const std::size_t size = array->elementSize();
    std::vector<unsigned char> bytes(size * nelements * nkeys, 0);
    const uint32_t keepElements = std::min(nelements, array->nelements);
    const uint8_t keepKeys = std::min(nkeys, array->nkeys);
    for (uint8_t k = 0; k < keepKeys; ++k)
        std::memcpy(bytes.data() + size * nelements * k, array->bytes.data() + size * array->nelements * k,
                    size * keepElements);
    array->bytes.swap(bytes);
    array->nelements = nelements;
    array->nkeys = nkeys;
}

AtArray* AiArrayCopy(const AtArray* array) { return array ? new AtArray(*array) : nullptr; }

bool AiArraySetKey(AtArray* array, uint8_t key, const void* data) {
    if (array == nullptr || data == nullptr || key >= array->nkeys) return false;
    const std::size_t keySize = array->elementSize() * array->nelements;
    if (keySize != 0) std::memcpy(array->bytes.data() + keySize * key, data, keySize);
    return true;
}

namespace {
// Maps handed out and not given back yet, over every array and thread: Arnold may copy or lock an array's
// data for the time it is mapped, so each map wants its unmap.
std::atomic<long> g_openMaps{0};
void* opened(void* data) {
    if (data != nullptr) g_openMaps.fetch_add(1, std::memory_order_relaxed);
    return data;
}
void closed(const AtArray* array) {
    if (array != nullptr) g_openMaps.fetch_sub(1, std::memory_order_relaxed);
}
}  // namespace

long arnoldsim::openArrayMaps() { return g_openMaps.load(std::memory_order_relaxed); }

void* AiArrayMap(AtArray* array) { return opened(array ? array->bytes.data() : nullptr); }
const void* AiArrayMapConst(const AtArray* array) { return AiArrayMap(const_cast<AtArray*>(array)); }

void* AiArrayMapKey(AtArray* array, uint8_t key) {
    if (array == nullptr || key >= array->nkeys) return nullptr;
    return opened(array->bytes.data() + array->elementSize() * array->nelements * key);
}

const void* AiArrayMapKeyConst(const AtArray* array, uint8_t key) {
    return AiArrayMapKey(const_cast<AtArray*>(array), key);
}

void AiArrayUnmap(AtArray* array) { closed(array); }
void AiArrayUnmapConst(const AtArray* array) { closed(array); }

uint32_t AiArrayGetNumElements(const AtArray* array) { return array ? array->nelements : 0; }
uint8_t AiArrayGetNumKeys(const AtArray* array) { return array ? array->nkeys : 0; }
uint8_t AiArrayGetType(const AtArray* array) { return array ? array->type : AI_TYPE_NONE; }
size_t AiArrayGetDataSize(const AtArray* array) { return array ? array->bytes.size() : 0; }
size_t AiArrayGetKeySize(const AtArray* array) { return array ? array->elementSize() * array->nelements : 0; }
