#pragma once
// Alembic's Abc layer: archives, objects, compound, scalar and array properties and their samples.
// Archives are Ogawa files (see the README); the classes, names and signatures are Alembic's.

#include <Alembic/AbcCoreAbstract/All.h>
#include <Alembic/Util/All.h>
#include <Imath/ImathBox.h>
#include <Imath/ImathMatrix.h>
#include <Imath/ImathVec.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace Alembic {
namespace Abc {
namespace ALEMBIC_VERSION_NS {

namespace AbcA = ::Alembic::AbcCoreAbstract;
using Util::int16_t;
using Util::int32_t;
using Util::int8_t;
using Util::uint32_t;
using Util::uint8_t;
typedef AbcA::MetaData MetaData;
typedef AbcA::PropertyHeader PropertyHeader;
typedef AbcA::ObjectHeader ObjectHeader;
typedef AbcA::index_t index_t;
typedef AbcA::chrono_t chrono_t;
typedef Imath::V2f V2f;
typedef Imath::V2d V2d;
typedef Imath::V3f V3f;
typedef Imath::V3d V3d;
typedef Imath::V3f N3f;
typedef Imath::M44f M44f;
typedef Imath::M44d M44d;
typedef Imath::Box3d Box3d;

/// What the library does on an error: nothing, nothing but a message, or throw.
class ErrorHandler {
public:
    enum Policy { kQuietNoopPolicy, kNoisyNoopPolicy, kThrowPolicy };
};

/// Wraps an existing object as a schema object.
enum WrapExistingFlag { kWrapExisting };
/// How strictly a schema object checks the metadata of what it wraps.
enum SchemaInterpMatching { kStrictMatching, kNoMatching, kSchemaTitleMatching };

/// An optional argument: an error policy, metadata or a matching rule.
class Argument {
public:
    Argument() = default;
    Argument(ErrorHandler::Policy p) : m_kind(kPolicy), m_policy(p) {}
    Argument(const MetaData& md) : m_kind(kMetaData), m_metaData(md) {}
    Argument(SchemaInterpMatching m) : m_kind(kMatching), m_matching(m) {}
    bool hasPolicy() const { return m_kind == kPolicy; }
    bool hasMetaData() const { return m_kind == kMetaData; }
    ErrorHandler::Policy getErrorHandlerPolicy() const { return m_policy; }
    const MetaData& getMetaData() const { return m_metaData; }
    SchemaInterpMatching getSchemaInterpMatching() const { return m_matching; }
    bool hasMatching() const { return m_kind == kMatching; }

private:
    enum Kind { kNone, kPolicy, kMetaData, kMatching } m_kind = kNone;
    ErrorHandler::Policy m_policy = ErrorHandler::kThrowPolicy;
    MetaData m_metaData;
    SchemaInterpMatching m_matching = kStrictMatching;
};

/// The metadata among up to four arguments (empty when none holds any).
MetaData GetMetaData(const Argument& a0, const Argument& a1 = Argument(), const Argument& a2 = Argument(),
                     const Argument& a3 = Argument());
/// The error policy among the arguments, `fallback` when none holds one.
ErrorHandler::Policy GetErrorHandlerPolicyFromArgs(
    const Argument& a0, const Argument& a1 = Argument(), const Argument& a2 = Argument(),
    const Argument& a3 = Argument(), ErrorHandler::Policy fallback = ErrorHandler::kThrowPolicy);

/// Chooses a sample by index (the only selection this layer's single time sampling needs).
class ISampleSelector {
public:
    ISampleSelector(index_t index = 0) : m_index(index) {}
    index_t getRequestedIndex() const { return m_index; }

private:
    index_t m_index;
};

namespace internal {
struct ArchiveData;
struct ObjectNode;
struct PropertyNode;

// Where a handle points: its archive (kept alive by every handle), its node and its policy.
struct ObjectRef {
    std::shared_ptr<ArchiveData> archive;
    ObjectNode* node = nullptr;
    ErrorHandler::Policy policy = ErrorHandler::kThrowPolicy;
};
struct PropertyRef {
    std::shared_ptr<ArchiveData> archive;
    PropertyNode* node = nullptr;
    ErrorHandler::Policy policy = ErrorHandler::kThrowPolicy;
};

// Reports an error by the policy: throws Util::Exception, writes it to standard error, or nothing.
void report(ErrorHandler::Policy policy, const std::string& text);

ObjectRef topObject(const std::shared_ptr<ArchiveData>& archive, ErrorHandler::Policy policy);
ObjectRef addChild(const ObjectRef& parent, const std::string& name, const MetaData& md);
ObjectRef childAt(const ObjectRef& parent, std::size_t index);
ObjectRef childNamed(const ObjectRef& parent, const std::string& name);
ObjectRef parentOf(const ObjectRef& object);
std::size_t numChildren(const ObjectRef& object);
ObjectHeader objectHeader(const ObjectRef& object);
PropertyRef objectProperties(const ObjectRef& object);

PropertyRef addProperty(const PropertyRef& parent, const std::string& name, AbcA::PropertyType type,
                        const MetaData& md, const Util::DataType& dt);
PropertyRef propertyAt(const PropertyRef& parent, std::size_t index);
PropertyRef propertyNamed(const PropertyRef& parent, const std::string& name);
std::size_t numProperties(const PropertyRef& compound);
PropertyHeader propertyHeader(const PropertyRef& property);
PropertyRef propertyParent(const PropertyRef& property);
// Existing child compound `name` of a compound, created when absent (writers) or invalid (readers).
PropertyRef compoundChild(const PropertyRef& parent, const std::string& name, const MetaData& md,
                          bool create);

// Samples: `count` values of the property's data type (strings as std::string objects).
void appendSample(const PropertyRef& property, const void* values, std::size_t count);
// Makes the given values the property's only sample.
void replaceSamples(const PropertyRef& property, const void* values, std::size_t count);
std::size_t numSamples(const PropertyRef& property);
// The bytes of sample `index` (clamped into the samples written) and its value count; false when
// the property holds no sample.
bool sampleBytes(const PropertyRef& property, index_t index, std::vector<char>& bytes, std::size_t& count);
bool sampleStrings(const PropertyRef& property, index_t index, std::vector<std::string>& values);

// The archive's metadata; the archive file's name.
const MetaData& archiveMetaData(const ArchiveData& archive);
Util::uint32_t archiveLibraryVersion(const ArchiveData& archive);
std::shared_ptr<ArchiveData> createArchive(const std::string& fileName, const MetaData& md,
                                           ErrorHandler::Policy policy);
std::shared_ptr<ArchiveData> openArchive(const std::string& fileName, ErrorHandler::Policy policy);
}  // namespace internal

// Traits of the typed properties: value type, plain data type, extent and interpretation.
#define ALEMBIC_MAVO_TRAITS(NAME, VALUE, POD, EXTENT, INTERP)                          \
    struct NAME {                                                                      \
        typedef VALUE value_type;                                                      \
        static constexpr Util::PlainOldDataType pod_enum = Util::POD;                  \
        static Util::DataType dataType() { return Util::DataType(Util::POD, EXTENT); } \
        static const char* interpretation() { return INTERP; }                         \
        static const char* name() { return #NAME; }                                    \
    };
ALEMBIC_MAVO_TRAITS(BooleanTPTraits, Util::uint8_t, kBooleanPOD, 1, "")
ALEMBIC_MAVO_TRAITS(Uint8TPTraits, Util::uint8_t, kUint8POD, 1, "")
ALEMBIC_MAVO_TRAITS(Int8TPTraits, Util::int8_t, kInt8POD, 1, "")
ALEMBIC_MAVO_TRAITS(Int16TPTraits, Util::int16_t, kInt16POD, 1, "")
ALEMBIC_MAVO_TRAITS(Uint32TPTraits, Util::uint32_t, kUint32POD, 1, "")
ALEMBIC_MAVO_TRAITS(Int32TPTraits, Util::int32_t, kInt32POD, 1, "")
ALEMBIC_MAVO_TRAITS(Float32TPTraits, float, kFloat32POD, 1, "")
ALEMBIC_MAVO_TRAITS(Float64TPTraits, double, kFloat64POD, 1, "")
ALEMBIC_MAVO_TRAITS(StringTPTraits, std::string, kStringPOD, 1, "")
ALEMBIC_MAVO_TRAITS(V2fTPTraits, Imath::V2f, kFloat32POD, 2, "vector")
ALEMBIC_MAVO_TRAITS(V2dTPTraits, Imath::V2d, kFloat64POD, 2, "vector")
ALEMBIC_MAVO_TRAITS(V3fTPTraits, Imath::V3f, kFloat32POD, 3, "vector")
ALEMBIC_MAVO_TRAITS(V3dTPTraits, Imath::V3d, kFloat64POD, 3, "vector")
ALEMBIC_MAVO_TRAITS(P3fTPTraits, Imath::V3f, kFloat32POD, 3, "point")
ALEMBIC_MAVO_TRAITS(N3fTPTraits, Imath::V3f, kFloat32POD, 3, "normal")
ALEMBIC_MAVO_TRAITS(M44dTPTraits, Imath::M44d, kFloat64POD, 16, "matrix")
#undef ALEMBIC_MAVO_TRAITS

/// A run of values of one array sample: borrowed from the writer's memory, or owned when read.
template <class TRAITS>
class TypedArraySample {
public:
    typedef typename TRAITS::value_type value_type;
    typedef TypedArraySample<TRAITS> this_type;

    TypedArraySample() = default;
    TypedArraySample(const value_type* values, std::size_t count) : m_data(values), m_size(count) {}
    TypedArraySample(const std::vector<value_type>& values)
        : m_data(values.empty() ? nullptr : values.data()), m_size(values.size()) {}
    /// Takes ownership of values read from an archive.
    static std::shared_ptr<this_type> owning(std::vector<value_type>&& values) {
        auto s = std::make_shared<this_type>();
        s->m_owned = std::make_shared<std::vector<value_type>>(std::move(values));
        s->m_data = s->m_owned->data();
        s->m_size = s->m_owned->size();
        return s;
    }
    const value_type* get() const { return m_data; }
    const value_type* getData() const { return m_data; }
    std::size_t size() const { return m_size; }
    const value_type& operator[](std::size_t i) const { return m_data[i]; }
    bool valid() const { return m_data != nullptr || m_size == 0; }
    void reset() {
        m_data = nullptr;
        m_size = 0;
        m_owned.reset();
    }

private:
    const value_type* m_data = nullptr;
    std::size_t m_size = 0;
    std::shared_ptr<std::vector<value_type>> m_owned;
};

typedef TypedArraySample<BooleanTPTraits> BoolArraySample;
typedef TypedArraySample<Uint8TPTraits> UcharArraySample;
typedef TypedArraySample<Int8TPTraits> CharArraySample;
typedef TypedArraySample<Int16TPTraits> Int16ArraySample;
typedef TypedArraySample<Uint32TPTraits> UInt32ArraySample;
typedef TypedArraySample<Int32TPTraits> Int32ArraySample;
typedef TypedArraySample<Float32TPTraits> FloatArraySample;
typedef TypedArraySample<Float64TPTraits> DoubleArraySample;
typedef TypedArraySample<StringTPTraits> StringArraySample;
typedef TypedArraySample<V2fTPTraits> V2fArraySample;
typedef TypedArraySample<V2dTPTraits> V2dArraySample;
typedef TypedArraySample<V3fTPTraits> V3fArraySample;
typedef TypedArraySample<V3dTPTraits> V3dArraySample;
typedef TypedArraySample<P3fTPTraits> P3fArraySample;
typedef TypedArraySample<N3fTPTraits> N3fArraySample;
typedef std::shared_ptr<Int32ArraySample> Int32ArraySamplePtr;
typedef std::shared_ptr<FloatArraySample> FloatArraySamplePtr;
typedef std::shared_ptr<P3fArraySample> P3fArraySamplePtr;
typedef std::shared_ptr<V2fArraySample> V2fArraySamplePtr;
typedef std::shared_ptr<UInt32ArraySample> UInt32ArraySamplePtr;

class OObject;
class IObject;

/// An archive being written; the file is complete when the archive and every handle into it are gone.
class OArchive {
public:
    OArchive() = default;
    template <class ARCHIVE_CTOR>
    OArchive(ARCHIVE_CTOR, const std::string& fileName, const Argument& a0 = Argument(),
             const Argument& a1 = Argument())
        : m_policy(GetErrorHandlerPolicyFromArgs(a0, a1)),
          m_data(internal::createArchive(fileName, GetMetaData(a0, a1), m_policy)) {}
    bool valid() const { return m_data != nullptr; }
    explicit operator bool() const { return valid(); }
    OObject getTop() const;
    std::string getName() const;
    ErrorHandler::Policy getErrorHandlerPolicy() const { return m_policy; }
    void reset() { m_data.reset(); }

private:
    ErrorHandler::Policy m_policy = ErrorHandler::kThrowPolicy;
    std::shared_ptr<internal::ArchiveData> m_data;
};

/// The reader side of the archive: its metadata.
class ArchiveReader {
public:
    explicit ArchiveReader(std::shared_ptr<internal::ArchiveData> data) : m_data(std::move(data)) {}
    const MetaData& getMetaData() const { return internal::archiveMetaData(*m_data); }
    /// The version of the library that wrote the archive (1.8.5 is 10805).
    Util::int32_t getArchiveVersion() const { return Util::int32_t(internal::archiveLibraryVersion(*m_data)); }

private:
    std::shared_ptr<internal::ArchiveData> m_data;
};

/// An archive being read. A file that cannot be read gives an invalid archive (or throws, by the policy).
class IArchive {
public:
    IArchive() = default;
    template <class ARCHIVE_CTOR>
    IArchive(ARCHIVE_CTOR, const std::string& fileName,
             ErrorHandler::Policy policy = ErrorHandler::kThrowPolicy)
        : m_policy(policy), m_data(internal::openArchive(fileName, policy)) {}
    bool valid() const { return m_data != nullptr; }
    explicit operator bool() const { return valid(); }
    IObject getTop() const;
    std::string getName() const;
    std::shared_ptr<ArchiveReader> getPtr() const {
        return m_data ? std::make_shared<ArchiveReader>(m_data) : nullptr;
    }
    ErrorHandler::Policy getErrorHandlerPolicy() const { return m_policy; }
    void reset() { m_data.reset(); }

private:
    ErrorHandler::Policy m_policy = ErrorHandler::kThrowPolicy;
    std::shared_ptr<internal::ArchiveData> m_data;
};

namespace internal {
// What the writer and the reader of a compound property share: the handle and its header.
class CompoundBase {
public:
    CompoundBase() = default;
    explicit CompoundBase(const PropertyRef& ref) : m_ref(ref) {}
    bool valid() const { return m_ref.node != nullptr; }
    explicit operator bool() const { return valid(); }
    std::string getName() const { return propertyHeader(m_ref).getName(); }
    const MetaData getMetaData() const { return propertyHeader(m_ref).getMetaData(); }
    std::size_t getNumProperties() const { return numProperties(m_ref); }
    PropertyHeader getPropertyHeader(std::size_t i) const { return propertyHeader(propertyAt(m_ref, i)); }
    void reset() { m_ref = PropertyRef(); }
    const PropertyRef& ref() const { return m_ref; }

protected:
    PropertyRef m_ref;
};
}  // namespace internal

/// A compound property being written.
class OCompoundProperty : public internal::CompoundBase {
public:
    OCompoundProperty() = default;
    explicit OCompoundProperty(const internal::PropertyRef& ref) : CompoundBase(ref) {}
    /// Creates the compound `name` under `parent`.
    OCompoundProperty(OCompoundProperty parent, const std::string& name, const Argument& a0 = Argument(),
                      const Argument& a1 = Argument());
};

/// A compound property being read.
class ICompoundProperty : public internal::CompoundBase {
public:
    ICompoundProperty() = default;
    explicit ICompoundProperty(const internal::PropertyRef& ref) : CompoundBase(ref) {}
    /// The compound `name` under `parent`; invalid when absent or not a compound.
    ICompoundProperty(const ICompoundProperty& parent, const std::string& name,
                      const Argument& a0 = Argument());
    using CompoundBase::getPropertyHeader;
    /// The header of child `name`, or null when there is none.
    const PropertyHeader* getPropertyHeader(const std::string& name) const;
    ICompoundProperty getParent() const { return ICompoundProperty(internal::propertyParent(m_ref)); }

private:
    mutable PropertyHeader m_lastHeader;
};

namespace internal {
// Strict matching also wants the traits' interpretation ("point", "vector", ... or none).
template <class TRAITS>
bool matchesTraits(const PropertyHeader& h, AbcA::PropertyType type, SchemaInterpMatching matching) {
    return h.getPropertyType() == type && h.getDataType() == TRAITS::dataType() &&
           (matching != kStrictMatching || h.getMetaData().get("interpretation") == TRAITS::interpretation());
}
// Creates a simple property of the traits' type, its interpretation put in the metadata.
template <class TRAITS>
PropertyRef addTyped(const OCompoundProperty& parent, const std::string& name, AbcA::PropertyType type,
                     const Argument& a0, const Argument& a1) {
    MetaData md = GetMetaData(a0, a1);
    if (*TRAITS::interpretation()) md.setUnique("interpretation", TRAITS::interpretation());
    return addProperty(parent.ref(), name, type, md, TRAITS::dataType());
}
// The named simple property under `parent` when its kind and type fit the traits.
template <class TRAITS>
PropertyRef findTyped(const ICompoundProperty& parent, const std::string& name, AbcA::PropertyType type,
                      const Argument& a0) {
    ErrorHandler::Policy policy =
        GetErrorHandlerPolicyFromArgs(a0, Argument(), Argument(), Argument(), parent.ref().policy);
    PropertyRef r = propertyNamed(parent.ref(), name);
    if (!r.node) {
        if (parent.valid()) report(policy, "no property named " + name);
        return PropertyRef();
    }
    if (!matchesTraits<TRAITS>(propertyHeader(r), type,
                               a0.hasMatching() ? a0.getSchemaInterpMatching() : kStrictMatching)) {
        report(policy, "property " + name + " is not of type " + TRAITS::name());
        return PropertyRef();
    }
    r.policy = policy;
    return r;
}
}  // namespace internal

/// A typed scalar property being written: one value per sample.
template <class TRAITS>
class OTypedScalarProperty {
public:
    typedef typename TRAITS::value_type value_type;
    OTypedScalarProperty() = default;
    OTypedScalarProperty(OCompoundProperty parent, const std::string& name, const Argument& a0 = Argument(),
                         const Argument& a1 = Argument())
        : m_ref(internal::addTyped<TRAITS>(parent, name, AbcA::kScalarProperty, a0, a1)) {}
    void set(const value_type& v) { internal::appendSample(m_ref, &v, 1); }
    std::size_t getNumSamples() const { return internal::numSamples(m_ref); }
    bool valid() const { return m_ref.node != nullptr; }
    void reset() { m_ref = internal::PropertyRef(); }

private:
    internal::PropertyRef m_ref;
};

/// A typed scalar property being read.
template <class TRAITS>
class ITypedScalarProperty {
public:
    typedef typename TRAITS::value_type value_type;
    ITypedScalarProperty() = default;
    ITypedScalarProperty(const ICompoundProperty& parent, const std::string& name,
                         const Argument& a0 = Argument())
        : m_ref(internal::findTyped<TRAITS>(parent, name, AbcA::kScalarProperty, a0)) {}
    static bool matches(const PropertyHeader& h, SchemaInterpMatching matching = kStrictMatching) {
        return internal::matchesTraits<TRAITS>(h, AbcA::kScalarProperty, matching);
    }
    bool valid() const { return m_ref.node != nullptr; }
    std::size_t getNumSamples() const { return internal::numSamples(m_ref); }
    /// The value of the selected sample; the type's default when there is none (or the error policy's
    /// answer).
    void get(value_type& out, const ISampleSelector& sel = ISampleSelector()) const { out = getValue(sel); }
    value_type getValue(const ISampleSelector& sel = ISampleSelector()) const;

private:
    internal::PropertyRef m_ref;
};

/// A typed array property being written: a run of values per sample.
template <class TRAITS>
class OTypedArrayProperty {
public:
    typedef TypedArraySample<TRAITS> sample_type;
    OTypedArrayProperty() = default;
    OTypedArrayProperty(OCompoundProperty parent, const std::string& name, const Argument& a0 = Argument(),
                        const Argument& a1 = Argument())
        : m_ref(internal::addTyped<TRAITS>(parent, name, AbcA::kArrayProperty, a0, a1)) {}
    explicit OTypedArrayProperty(const internal::PropertyRef& ref) : m_ref(ref) {}
    void set(const sample_type& s) { internal::appendSample(m_ref, s.get(), s.size()); }
    std::size_t getNumSamples() const { return internal::numSamples(m_ref); }
    bool valid() const { return m_ref.node != nullptr; }
    std::string getName() const {
        return valid() ? internal::propertyHeader(m_ref).getName() : std::string();
    }
    void reset() { m_ref = internal::PropertyRef(); }

private:
    internal::PropertyRef m_ref;
};

/// A typed array property being read.
template <class TRAITS>
class ITypedArrayProperty {
public:
    typedef TypedArraySample<TRAITS> sample_type;
    typedef std::shared_ptr<sample_type> sample_ptr_type;
    ITypedArrayProperty() = default;
    ITypedArrayProperty(const ICompoundProperty& parent, const std::string& name,
                        const Argument& a0 = Argument())
        : m_ref(internal::findTyped<TRAITS>(parent, name, AbcA::kArrayProperty, a0)) {}
    static bool matches(const PropertyHeader& h, SchemaInterpMatching matching = kStrictMatching) {
        return internal::matchesTraits<TRAITS>(h, AbcA::kArrayProperty, matching);
    }
    bool valid() const { return m_ref.node != nullptr; }
    std::size_t getNumSamples() const { return internal::numSamples(m_ref); }
    const MetaData getMetaData() const { return internal::propertyHeader(m_ref).getMetaData(); }
    /// The selected sample; null when the property is invalid or holds no sample.
    sample_ptr_type getValue(const ISampleSelector& sel = ISampleSelector()) const;
    void get(sample_ptr_type& out, const ISampleSelector& sel = ISampleSelector()) const {
        out = getValue(sel);
    }
    void reset() { m_ref = internal::PropertyRef(); }

private:
    internal::PropertyRef m_ref;
};

template <class TRAITS>
typename ITypedScalarProperty<TRAITS>::value_type ITypedScalarProperty<TRAITS>::getValue(
    const ISampleSelector& sel) const {
    value_type v{};
    if constexpr (TRAITS::pod_enum == Util::kStringPOD) {
        std::vector<std::string> s;
        if (internal::sampleStrings(m_ref, sel.getRequestedIndex(), s) && s.size() == 1) v = s[0];
    } else {
        std::vector<char> bytes;
        std::size_t count = 0;
        if (internal::sampleBytes(m_ref, sel.getRequestedIndex(), bytes, count) && count == 1 &&
            bytes.size() == sizeof(value_type))
            std::memcpy(static_cast<void*>(&v), bytes.data(), sizeof(value_type));
    }
    return v;
}

template <class TRAITS>
typename ITypedArrayProperty<TRAITS>::sample_ptr_type ITypedArrayProperty<TRAITS>::getValue(
    const ISampleSelector& sel) const {
    typedef typename TRAITS::value_type value_type;
    std::vector<value_type> values;
    if constexpr (TRAITS::pod_enum == Util::kStringPOD) {
        if (!internal::sampleStrings(m_ref, sel.getRequestedIndex(), values)) return nullptr;
    } else {
        std::vector<char> bytes;
        std::size_t count = 0;
        if (!internal::sampleBytes(m_ref, sel.getRequestedIndex(), bytes, count)) return nullptr;
        if (bytes.size() != count * sizeof(value_type)) return nullptr;
        values.resize(count);
        if (count) std::memcpy(static_cast<void*>(values.data()), bytes.data(), bytes.size());
    }
    return sample_type::owning(std::move(values));
}

typedef OTypedScalarProperty<BooleanTPTraits> OBoolProperty;
typedef OTypedScalarProperty<Uint8TPTraits> OUcharProperty;
typedef OTypedScalarProperty<Int8TPTraits> OCharProperty;
typedef OTypedScalarProperty<Int16TPTraits> OInt16Property;
typedef OTypedScalarProperty<Int32TPTraits> OInt32Property;
typedef OTypedScalarProperty<Float32TPTraits> OFloatProperty;
typedef OTypedScalarProperty<Float64TPTraits> ODoubleProperty;
typedef OTypedScalarProperty<StringTPTraits> OStringProperty;
typedef OTypedScalarProperty<M44dTPTraits> OM44dProperty;
typedef ITypedScalarProperty<BooleanTPTraits> IBoolProperty;
typedef ITypedScalarProperty<Uint8TPTraits> IUcharProperty;
typedef ITypedScalarProperty<Int8TPTraits> ICharProperty;
typedef ITypedScalarProperty<Int16TPTraits> IInt16Property;
typedef ITypedScalarProperty<Int32TPTraits> IInt32Property;
typedef ITypedScalarProperty<Float32TPTraits> IFloatProperty;
typedef ITypedScalarProperty<Float64TPTraits> IDoubleProperty;
typedef ITypedScalarProperty<StringTPTraits> IStringProperty;
typedef ITypedScalarProperty<M44dTPTraits> IM44dProperty;
typedef OTypedArrayProperty<Uint8TPTraits> OUcharArrayProperty;
typedef OTypedArrayProperty<Int8TPTraits> OCharArrayProperty;
typedef OTypedArrayProperty<Int32TPTraits> OInt32ArrayProperty;
typedef OTypedArrayProperty<Uint32TPTraits> OUInt32ArrayProperty;
typedef OTypedArrayProperty<Float32TPTraits> OFloatArrayProperty;
typedef OTypedArrayProperty<Float64TPTraits> ODoubleArrayProperty;
typedef OTypedArrayProperty<StringTPTraits> OStringArrayProperty;
typedef OTypedArrayProperty<V2fTPTraits> OV2fArrayProperty;
typedef OTypedArrayProperty<V3fTPTraits> OV3fArrayProperty;
typedef OTypedArrayProperty<P3fTPTraits> OP3fArrayProperty;
typedef ITypedArrayProperty<Uint8TPTraits> IUcharArrayProperty;
typedef ITypedArrayProperty<Int8TPTraits> ICharArrayProperty;
typedef ITypedArrayProperty<Int32TPTraits> IInt32ArrayProperty;
typedef ITypedArrayProperty<Uint32TPTraits> IUInt32ArrayProperty;
typedef ITypedArrayProperty<Float32TPTraits> IFloatArrayProperty;
typedef ITypedArrayProperty<Float64TPTraits> IDoubleArrayProperty;
typedef ITypedArrayProperty<StringTPTraits> IStringArrayProperty;
typedef ITypedArrayProperty<V2fTPTraits> IV2fArrayProperty;
typedef ITypedArrayProperty<V3fTPTraits> IV3fArrayProperty;
typedef ITypedArrayProperty<P3fTPTraits> IP3fArrayProperty;

namespace internal {
// What the writer and the reader of an object share: the handle and its header.
class ObjectBase {
public:
    ObjectBase() = default;
    explicit ObjectBase(const ObjectRef& ref) : m_ref(ref) {}
    bool valid() const { return m_ref.node != nullptr; }
    explicit operator bool() const { return valid(); }
    std::string getName() const { return getHeader().getName(); }
    std::string getFullName() const { return getHeader().getFullName(); }
    ObjectHeader getHeader() const { return objectHeader(m_ref); }
    const MetaData getMetaData() const { return getHeader().getMetaData(); }
    std::size_t getNumChildren() const { return numChildren(m_ref); }
    void reset() { m_ref = ObjectRef(); }
    const ObjectRef& ref() const { return m_ref; }

protected:
    ObjectRef m_ref;
};
}  // namespace internal

/// An object being written.
class OObject : public internal::ObjectBase {
public:
    OObject() = default;
    explicit OObject(const internal::ObjectRef& ref) : ObjectBase(ref) {}
    /// Creates the child `name` of `parent`; a name already there, empty or holding '/' is an error.
    OObject(const OObject& parent, const std::string& name, const Argument& a0 = Argument(),
            const Argument& a1 = Argument())
        : ObjectBase(internal::addChild(parent.m_ref, name, GetMetaData(a0, a1))) {}
    OObject getParent() const { return OObject(internal::parentOf(m_ref)); }
    OCompoundProperty getProperties() const { return OCompoundProperty(internal::objectProperties(m_ref)); }
};

/// An object being read.
class IObject : public internal::ObjectBase {
public:
    IObject() = default;
    explicit IObject(const internal::ObjectRef& ref) : ObjectBase(ref) {}
    /// The child `name` of `parent`; invalid when there is none.
    IObject(const IObject& parent, const std::string& name)
        : ObjectBase(internal::childNamed(parent.m_ref, name)) {}
    ObjectHeader getChildHeader(std::size_t i) const { return getChild(i).getHeader(); }
    IObject getChild(std::size_t i) const { return IObject(internal::childAt(m_ref, i)); }
    IObject getChild(const std::string& name) const { return IObject(internal::childNamed(m_ref, name)); }
    IObject getParent() const { return IObject(internal::parentOf(m_ref)); }
    ICompoundProperty getProperties() const { return ICompoundProperty(internal::objectProperties(m_ref)); }
};

inline OObject OArchive::getTop() const {
    return OObject(internal::topObject(m_data, m_policy));
}
inline IObject IArchive::getTop() const {
    return IObject(internal::topObject(m_data, m_policy));
}

/// Metadata keys of the archive information.
static const char* const kApplicationNameKey = "_ai_Application";
static const char* const kDateWrittenKey = "_ai_DateWritten";
static const char* const kUserDescriptionKey = "_ai_Description";
static const char* const kDCCFPSKey = "_ai_DCC_FPS";

namespace internal {
// The archive metadata key naming the library that wrote the archive.
static const char* const kAlembicVersionKey = "_ai_AlembicVersion";
// A frame rate as Alembic records it, with six decimals: "24.000000", "29.970030".
std::string fpsText(double fps);
}  // namespace internal

/// The local time as ctime prints it, without its line end.
std::string CurrentDateText();

/// Creates an archive whose metadata records the writing application, the date and, when given,
/// a description and the DCC's frames per second.
template <class ARCHIVE_CTOR>
OArchive CreateArchiveWithInfo(ARCHIVE_CTOR iCtor, const std::string& iFileName, double iDCCFPS,
                               const std::string& iApplicationWriter, const std::string& iUserDescription,
                               const Argument& iArg0 = Argument(), const Argument& iArg1 = Argument()) {
    MetaData md = GetMetaData(iArg0, iArg1);
    if (!iApplicationWriter.empty()) md.set(kApplicationNameKey, iApplicationWriter);
    md.set(kDateWrittenKey, CurrentDateText());
    if (!iUserDescription.empty()) md.set(kUserDescriptionKey, iUserDescription);
    if (iDCCFPS > 0) md.set(kDCCFPSKey, internal::fpsText(iDCCFPS));
    return OArchive(iCtor, iFileName, md, GetErrorHandlerPolicyFromArgs(iArg0, iArg1));
}
template <class ARCHIVE_CTOR>
OArchive CreateArchiveWithInfo(ARCHIVE_CTOR iCtor, const std::string& iFileName,
                               const std::string& iApplicationWriter, const std::string& iUserDescription,
                               const Argument& iArg0 = Argument(), const Argument& iArg1 = Argument()) {
    return CreateArchiveWithInfo(iCtor, iFileName, 0.0, iApplicationWriter, iUserDescription, iArg0, iArg1);
}

/// The archive information written by CreateArchiveWithInfo.
void GetArchiveInfo(IArchive& iArchive, std::string& oApplicationWriter, std::string& oAlembicVersion,
                    Util::uint32_t& oAlembicApiVersion, std::string& oDateWritten,
                    std::string& oUserDescription);
/// The same, with the DCC's frames per second (0 when the archive records none).
void GetArchiveInfo(IArchive& iArchive, std::string& oApplicationWriter, std::string& oAlembicVersion,
                    Util::uint32_t& oAlembicApiVersion, std::string& oDateWritten, std::string& oUserDescription,
                    double& oDCCFPS);

}  // namespace ALEMBIC_VERSION_NS
using namespace ALEMBIC_VERSION_NS;
}  // namespace Abc
}  // namespace Alembic
