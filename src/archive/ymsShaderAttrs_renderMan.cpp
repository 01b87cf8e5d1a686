// Shader attributes as RenderMan parameters: inline declarations classed by a name code or by
// value count, pointing at the attributes' own lists.
#include <sstream>

#include "ymsRmanTokenStorage.h"
#include "ymsShaderAttrs.h"

namespace {

template <class T>
struct Components {
    static constexpr std::size_t value = 1;
};
template <>
struct Components<Yvec3<float>> {
    static constexpr std::size_t value = 3;
};
template <>
struct Components<Yhvec3<float>> {
    static constexpr std::size_t value = 4;
};
static_assert(sizeof(Yvec3<float>) == 3 * sizeof(float) && sizeof(Yhvec3<float>) == 4 * sizeof(float),
              "RenderMan reads point-like values as packed floats");

// "rmanX", a two-letter class code, the Maya kind letter, then the parameter name: only names of
// more than 8 characters carry the code.
bool hasClassCode(const std::string& key) {
    return key.size() > 8 && key.compare(0, 5, "rmanX") == 0;
}

// The storage class a name code stands for; `known` is false for codes that fall back to constant.
const char* classOfCode(const std::string& key, bool& known) {
    const std::string code = key.substr(5, 2);
    known = true;
    if (code == "Un") return "uniform";
    if (code == "Vg") return "varying";
    if (code == "Vx") return "vertex";
    if (code == "Fv") return "facevarying";
    known = false;
    return "constant";
}

// How one attribute is declared: class, whether "[n]" follows the type, and the parameter name.
struct Declaration {
    const char* storageClass = "constant";
    bool arraySize = false;
    std::string name;
};

// Class and name from an "rmanX" code; a code that is not one of the four keeps the array size
// whenever there is more than one element.
Declaration codedDeclaration(const std::string& key, std::size_t n) {
    Declaration d;
    bool known = false;
    d.storageClass = classOfCode(key, known);
    d.arraySize = !known && n != 1;
    d.name = key.substr(8);
    return d;
}

// An "rmanX" key's declaration, or else the key as the name with the class `byCount` gives for the
// count; no class from it (nullptr) means constant, sized when there is more than one element.
template <class ByCount>
Declaration declarationOf(const std::string& key, std::size_t n, ByCount byCount) {
    if (hasClassCode(key)) return codedDeclaration(key, n);
    Declaration d;
    d.name = key;
    if (const char* storageClass = byCount(n)) {
        d.storageClass = storageClass;
    } else {
        d.arraySize = n != 1;
    }
    return d;
}

// A key already declared is passed over; any other is declared now, and an empty list then ends it.
bool declareOnce(ymsRmanTokenStorage& storage, const std::string& key, std::size_t n) {
    if (storage.IsAlreadyDeclared(key.c_str())) return false;
    storage.declaredNames.insert(key);
    return n != 0;
}

void append(ymsRmanTokenStorage& storage, const Declaration& d, const char* type, std::size_t n,
            const void* value, std::size_t valueCount) {
    std::ostringstream text;
    text << d.storageClass << " " << type;
    if (d.arraySize) text << "[" << n << "]";
    text << " " << d.name;
    storage.appendParameter(text.str(), value, valueCount);
}

// The elements of `list` at `indices`, in index order, positions past the end left out.
template <class T>
std::vector<T> subset(const std::vector<T>& list, const std::vector<unsigned>& indices) {
    std::vector<T> out;
    out.reserve(indices.size());
    for (unsigned i : indices)
        if (i < list.size()) out.push_back(list[i]);
    return out;
}

}  // namespace

template <class T>
void ymsShaderAttrs::p_ToRenderMan(unsigned uniformCount, unsigned varyingCount, unsigned vertexCount,
                                   unsigned faceVaryingCount, const char* type, ymsRmanTokenStorage& storage,
                                   const std::map<std::string, std::vector<T>>& attrs) {
    for (const auto& [key, list] : attrs) {
        const std::size_t n = list.size();
        if (!declareOnce(storage, key, n)) continue;
        const Declaration d = declarationOf(key, n, [&](std::size_t count) -> const char* {
            if (count == faceVaryingCount) return faceVaryingCount == vertexCount ? "vertex" : "facevarying";
            if (count == vertexCount) return "vertex";
            if (count == varyingCount) return "varying";
            if (count == uniformCount) return "uniform";
            return nullptr;
        });
        // A name-less parameter could not be told from its type by any reader of the declaration.
        if (d.name.empty()) continue;
        append(storage, d, type, n, list.data(), n * Components<T>::value);
    }
}

template <class T>
void ymsShaderAttrs::p_ToRenderMan(unsigned uniformCount, unsigned vertexCount, unsigned excludedCount,
                                   const std::vector<unsigned>& uniformIndices,
                                   const std::vector<unsigned>& vertexIndices, const char* type,
                                   ymsRmanTokenStorage& storage,
                                   std::map<std::string, std::vector<T>>& attrs) {
    for (auto& [key, list] : attrs) {
        if (storage.IsAlreadyDeclared(key.c_str())) continue;
        const std::size_t n = list.size();
        if (n == 0) continue;
        // An attribute the size of the excluded elements ends this map, before any other test.
        if (!hasClassCode(key) && n == excludedCount) return;
        const Declaration d = declarationOf(key, n, [&](std::size_t count) -> const char* {
            if (count == vertexCount) return "vertex";
            if (count == uniformCount) return "uniform";
            return nullptr;
        });
        storage.declaredNames.insert(key);
        if (d.name.empty()) continue;
        if (n != 1 && !d.arraySize) {
            if (n == vertexCount) {
                list = subset(list, vertexIndices);
            } else if (n == uniformCount) {
                list = subset(list, uniformIndices);
            } else {
                // A coded class whose count fits neither element kind has nothing to cut it by: it
                // stays out rather than promising a subset's worth of values it cannot give.
                continue;
            }
        }
        append(storage, d, type, n, list.data(), list.size() * Components<T>::value);
    }
}

void ymsShaderAttrs::p_ToRenderMan(ymsRmanTokenStorage& storage,
                                   const std::map<std::string, std::vector<std::string>>& attrs) {
    for (const auto& [key, list] : attrs) {
        const std::size_t n = list.size();
        if (!declareOnce(storage, key, n)) continue;
        // Strings are never classed by count.
        const Declaration d = declarationOf(key, n, [](std::size_t) -> const char* { return nullptr; });
        if (d.name.empty()) continue;
        std::vector<const char*>& pointers = storage.stringArrays.emplace_back();
        pointers.reserve(n);
        for (const std::string& s : list) pointers.push_back(s.c_str());
        append(storage, d, "string", n, pointers.data(), n);
    }
}

void ymsShaderAttrs::ToRenderMan(unsigned uniformCount, unsigned varyingCount, unsigned vertexCount,
                                 unsigned faceVaryingCount, ymsRmanTokenStorage& storage) const {
    const unsigned u = uniformCount, vg = varyingCount, vx = vertexCount, fv = faceVaryingCount;
    p_ToRenderMan(u, vg, vx, fv, "float", storage, floatAttrs);
    p_ToRenderMan(u, vg, vx, fv, "int", storage, intAttrs);
    p_ToRenderMan(u, vg, vx, fv, "color", storage, colorAttrs);
    p_ToRenderMan(u, vg, vx, fv, "normal", storage, normalAttrs);
    p_ToRenderMan(u, vg, vx, fv, "vector", storage, vectorAttrs);
    p_ToRenderMan(u, vg, vx, fv, "point", storage, pointAttrs);
    p_ToRenderMan(u, vg, vx, fv, "hpoint", storage, hpointAttrs);
    p_ToRenderMan(storage, stringAttrs);
}

void ymsShaderAttrs::ToRenderMan(unsigned uniformCount, unsigned vertexCount, unsigned excludedCount,
                                 const std::vector<unsigned>& uniformIndices,
                                 const std::vector<unsigned>& vertexIndices, ymsRmanTokenStorage& storage) {
    const unsigned u = uniformCount, vx = vertexCount, ex = excludedCount;
    const std::vector<unsigned>&ui = uniformIndices, &vi = vertexIndices;
    p_ToRenderMan(u, vx, ex, ui, vi, "float", storage, floatAttrs);
    p_ToRenderMan(u, vx, ex, ui, vi, "int", storage, intAttrs);
    p_ToRenderMan(u, vx, ex, ui, vi, "color", storage, colorAttrs);
    p_ToRenderMan(u, vx, ex, ui, vi, "normal", storage, normalAttrs);
    p_ToRenderMan(u, vx, ex, ui, vi, "vector", storage, vectorAttrs);
    p_ToRenderMan(u, vx, ex, ui, vi, "point", storage, pointAttrs);
    p_ToRenderMan(u, vx, ex, ui, vi, "hpoint", storage, hpointAttrs);
    p_ToRenderMan(storage, stringAttrs);
}
