// Strand attributes as Alembic geometry parameters: each value type's conversion and the one
// geometry parameter type it becomes.
#include "MavoAlembicAttributes.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "YFraction1.h"
#include "YMavoColour3.h"
#include "YMavoStrand.h"
#include "YSubdF1Index.h"

namespace MavoAlembicIO {
namespace {

namespace AG = Alembic::AbcGeom;

// The Alembic parameter type and value of each exported type.
template <class T>
struct GeomOf;
// The primary template has no body, so AddGeomAttr for a type without a specialization here fails
// to compile.
template <>
struct GeomOf<int> {
    using param = AG::OInt32GeomParam;
    using value = Alembic::Util::int32_t;
    static value convert(int v) { return v; }
};
template <>
struct GeomOf<float> {
    using param = AG::OFloatGeomParam;
    using value = float;
    static value convert(float v) { return v; }
};
template <>
struct GeomOf<double> {
    using param = AG::ODoubleGeomParam;
    using value = double;
    static value convert(double v) { return v; }
};
// Vectors are rebuilt component by component, so nothing relies on Yvec2 or Yvec3 sharing a memory
// layout with the Imath types.
template <>
struct GeomOf<Yvec2<float>> {
    using param = AG::OV2fGeomParam;
    using value = Imath::V2f;
    static value convert(const Yvec2<float>& v) { return value(v.x, v.y); }
};
template <>
struct GeomOf<Yvec2<double>> {
    using param = AG::OV2dGeomParam;
    using value = Imath::V2d;
    static value convert(const Yvec2<double>& v) { return value(v.x, v.y); }
};
template <>
struct GeomOf<Yvec3<float>> {
    using param = AG::OV3fGeomParam;
    using value = Imath::V3f;
    static value convert(const Yvec3<float>& v) { return value(v.x, v.y, v.z); }
};
template <>
struct GeomOf<Yvec3<double>> {
    using param = AG::OV3dGeomParam;
    using value = Imath::V3d;
    static value convert(const Yvec3<double>& v) { return value(v.x, v.y, v.z); }
};

// Each attribute value type as the form it is exported in.
inline int exported(int v) {
    return v;
}
inline int exported(unsigned int v) {
    // The parameter type is signed, so large values turn negative: 7 stays 7, but 4294967295 comes
    // out as -1.
    return int(std::int32_t(v));
}
inline int exported(unsigned char v) {
    return int(v);
}
inline int exported(YSubdF1Index v) {
    // The packed value goes out whole, as one integer. AssignExtraGuidesToFurNodes shows how it
    // divides: value >> 4 and value & 15.
    return int(std::int32_t(v.value));
}
inline float exported(float v) {
    return v;
}
inline float exported(YFraction1 v) {
    // The factor is about 1/255, so 255 becomes about 1 and 128 about 0.502. gather() applies the
    // same factor to the width scale; the two have to stay equal for widths and exported fractions
    // to agree.
    return float(v.value) * 0.003921569f;
}
inline double exported(double v) {
    return v;
}
inline Yvec2<float> exported(const Yvec2<float>& v) {
    return v;
}
inline Yvec2<double> exported(const Yvec2<double>& v) {
    return v;
}
inline Yvec3<float> exported(const Yvec3<float>& v) {
    return v;
}
inline Yvec3<double> exported(const Yvec3<double>& v) {
    return v;
}
inline Yvec3<float> exported(const YMavoColour3<unsigned char>& c) {
    // Colours leave as a plain three-float vector parameter with 255 mapped to exactly 1, so (255,
    // 51, 0) becomes (1, 0.2, 0).
    return Yvec3<float>(float(c.r) / 255.0f, float(c.g) / 255.0f, float(c.b) / 255.0f);
}

}  // namespace

template <class T>
void AddGeomAttr(Alembic::Abc::OCompoundProperty parent, const char* name, AG::GeometryScope scope,
                 const T* values, std::size_t count) {
    using G = GeomOf<T>;
    // The Alembic sample only points at this array, so it has to stay alive until param.set() has
    // written it.
    std::vector<typename G::value> converted(count);
    for (std::size_t i = 0; i < count; ++i) converted[i] = G::convert(values[i]);
    typename G::param param(parent, name, false, scope, 1);
    param.set(typename G::param::Sample(typename G::param::prop_type::sample_type(converted), scope));
}

// The template's body is visible in this source file only, so other files link against these
// instantiations. A further type needs a GeomOf specialization and a line here.
template void AddGeomAttr<int>(Alembic::Abc::OCompoundProperty, const char*, AG::GeometryScope, const int*,
                               std::size_t);
template void AddGeomAttr<float>(Alembic::Abc::OCompoundProperty, const char*, AG::GeometryScope,
                                 const float*, std::size_t);
template void AddGeomAttr<double>(Alembic::Abc::OCompoundProperty, const char*, AG::GeometryScope,
                                  const double*, std::size_t);
template void AddGeomAttr<Yvec2<float>>(Alembic::Abc::OCompoundProperty, const char*, AG::GeometryScope,
                                        const Yvec2<float>*, std::size_t);
template void AddGeomAttr<Yvec2<double>>(Alembic::Abc::OCompoundProperty, const char*, AG::GeometryScope,
                                         const Yvec2<double>*, std::size_t);
template void AddGeomAttr<Yvec3<float>>(Alembic::Abc::OCompoundProperty, const char*, AG::GeometryScope,
                                        const Yvec3<float>*, std::size_t);
template void AddGeomAttr<Yvec3<double>>(Alembic::Abc::OCompoundProperty, const char*, AG::GeometryScope,
                                         const Yvec3<double>*, std::size_t);

template <class T>
void CheckAndExportAttribute<T>::Eval(const YMavoStrandAttributes::Attribute<T>& attribute,
                                      const YMavoStrand* const* strands, std::size_t numStrands,
                                      std::size_t numVertices, Alembic::Abc::OCompoundProperty& parent) {
    if (!(attribute.flags() & YMavoStrandAttributes::BakeExport)) return;
    // The dimension is the number of values per strand; strand i owns values i * d up to, not
    // including, (i + 1) * d.
    const std::size_t d = attribute.dim();
    std::size_t n;
    AG::GeometryScope scope;
    // Dimension 1 is tested first, so a groom with a single vertex per strand gets uniform scope,
    // not vertex scope.
    if (d == 1) {
        n = 1;
        scope = AG::kUniformScope;
    } else if (d == numVertices) {
        n = d;
        scope = AG::kVertexScope;
    } else {
        return;
    }
    using E = decltype(exported(std::declval<T>()));
    std::vector<E> values;
    values.reserve(numStrands * n);
    const std::vector<T>& all = attribute.values();
    for (std::size_t s = 0; s < numStrands; ++s) {
        // The strand's index in its groom locates its values, not its position s in the list,
        // because the list may be filtered or be clump curves. With d = 4, the strand of index 5
        // reads values 20 to 23 even when it is first in the list.
        const std::size_t base = strands[s]->index() * d;
        for (std::size_t k = 0; k < n; ++k)
            // A strand past the attribute's values exports the attribute's default.
            values.push_back(exported(base + k < all.size() ? all[base + k] : attribute.defaultValue()));
    }
    AddGeomAttr<E>(parent, attribute.name().c_str(), scope, values.data(), values.size());
}

// One instantiation per attribute value type that writeCurves() can hand over through map(). A new
// value type needs an exported() overload as well as a line here.
template struct CheckAndExportAttribute<int>;
template struct CheckAndExportAttribute<unsigned int>;
template struct CheckAndExportAttribute<unsigned char>;
template struct CheckAndExportAttribute<float>;
template struct CheckAndExportAttribute<double>;
template struct CheckAndExportAttribute<Yvec2<float>>;
template struct CheckAndExportAttribute<Yvec2<double>>;
template struct CheckAndExportAttribute<Yvec3<float>>;
template struct CheckAndExportAttribute<Yvec3<double>>;
template struct CheckAndExportAttribute<YFraction1>;
template struct CheckAndExportAttribute<YSubdF1Index>;
template struct CheckAndExportAttribute<YMavoColour3<unsigned char>>;

bool ArchiveWasClosed(const char* fileName) {
    // The magic "Ogawa", then the byte that the writer sets to 0xff at close.
    unsigned char header[6] = {0};
    std::FILE* f = std::fopen(fileName, "rb");
    if (!f) return false;
    // A file shorter than six bytes gives a short read and counts as not closed.
    const bool read = std::fread(header, 1, sizeof header, f) == sizeof header;
    std::fclose(f);
    // The bytes are unsigned so that the comparison with 0xff can hold; a signed char of the same
    // bits would be -1.
    return read && std::memcmp(header, "Ogawa", 5) == 0 && header[5] == 0xff;
}

}  // namespace MavoAlembicIO
