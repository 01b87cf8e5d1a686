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
// A map of an existing array counts whatever its data pointer (an array of no elements has none),
// as its unmap does.
std::atomic<long> g_openMaps{0};
void* opened(void* data) {
    g_openMaps.fetch_add(1, std::memory_order_relaxed);
    return data;
}
void closed(const AtArray* array) {
    if (array != nullptr) g_openMaps.fetch_sub(1, std::memory_order_relaxed);
}
}  // namespace

long arnoldsim::openArrayMaps() { return g_openMaps.load(std::memory_order_relaxed); }

void* AiArrayMap(AtArray* array) { return array ? opened(array->bytes.data()) : nullptr; }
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

namespace {
// The element at index i of every key, or null with an error naming the caller's place when the
// array is missing, holds another type or has no such element.
template <typename T>
T* element(const AtArray* array, uint32_t i, uint8_t type, const char* function, const char* file, int line) {
    const std::string where = std::string(file ? file : "?") + ":" + std::to_string(line);
    if (array == nullptr) {
        arnoldhost::record(2, std::string("[") + function + "] no array (" + where + ")");
        return nullptr;
    }
    if (array->type != type) {
        arnoldhost::record(2, std::string("[") + function + "] type mismatch: the array holds type " +
                                  std::to_string(array->type) + " (" + where + ")");
        return nullptr;
    }
    const uint64_t count = uint64_t(array->nelements) * array->nkeys;
    if (i >= count) {
        arnoldhost::record(2, std::string("[") + function + "] index " + std::to_string(i) + " out of range (" +
                                  std::to_string(count) + " elements) (" + where + ")");
        return nullptr;
    }
    return reinterpret_cast<T*>(const_cast<unsigned char*>(array->bytes.data())) + i;
}

template <typename T>
bool setElement(AtArray* a, uint32_t i, const T& v, uint8_t type, const char* function, const char* file, int line) {
    T* e = element<T>(a, i, type, function, file, line);
    if (e == nullptr) return false;
    std::memcpy(e, &v, sizeof(T));
    return true;
}
}  // namespace

bool AiArraySetIntFunc(AtArray* a, uint32_t i, int val, const char* file, int line) {
    return setElement(a, i, val, AI_TYPE_INT, "AiArraySetInt", file, line);
}
bool AiArraySetUIntFunc(AtArray* a, uint32_t i, uint32_t val, const char* file, int line) {
    return setElement(a, i, val, AI_TYPE_UINT, "AiArraySetUInt", file, line);
}
bool AiArraySetFltFunc(AtArray* a, uint32_t i, float val, const char* file, int line) {
    return setElement(a, i, val, AI_TYPE_FLOAT, "AiArraySetFlt", file, line);
}
bool AiArraySetVecFunc(AtArray* a, uint32_t i, AtVector val, const char* file, int line) {
    return setElement(a, i, val, AI_TYPE_VECTOR, "AiArraySetVec", file, line);
}
bool AiArraySetMtxFunc(AtArray* a, uint32_t i, AtMatrix val, const char* file, int line) {
    return setElement(a, i, val, AI_TYPE_MATRIX, "AiArraySetMtx", file, line);
}
int AiArrayGetIntFunc(const AtArray* a, uint32_t i, const char* file, int line) {
    const int* e = element<int>(a, i, AI_TYPE_INT, "AiArrayGetInt", file, line);
    return e ? *e : 0;
}
float AiArrayGetFltFunc(const AtArray* a, uint32_t i, const char* file, int line) {
    const float* e = element<float>(a, i, AI_TYPE_FLOAT, "AiArrayGetFlt", file, line);
    return e ? *e : 0.0f;
}
AtMatrix AiArrayGetMtxFunc(const AtArray* a, uint32_t i, const char* file, int line) {
    const AtMatrix* e = element<AtMatrix>(a, i, AI_TYPE_MATRIX, "AiArrayGetMtx", file, line);
    if (e) return *e;
    AtMatrix identity;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) identity.data[r][c] = r == c ? 1.0f : 0.0f;
    return identity;
}
