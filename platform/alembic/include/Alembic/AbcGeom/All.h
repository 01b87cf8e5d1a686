#pragma once
// Alembic's AbcGeom layer: geometry scopes, geometry parameters, transforms and curves.

#include <Alembic/Abc/All.h>

#include <memory>
#include <string>
#include <vector>

namespace Alembic {
namespace AbcGeom {
namespace ALEMBIC_VERSION_NS {

namespace AbcA = ::Alembic::AbcCoreAbstract;
namespace Abc = ::Alembic::Abc;
using namespace ::Alembic::Abc;

/// How many values of a geometry parameter there are: one, one per curve or face, per vertex...
enum GeometryScope {
    kConstantScope = 0,
    kUniformScope = 1,
    kVaryingScope = 2,
    kVertexScope = 3,
    kFacevaryingScope = 4,
    kUnknownScope = 127
};

/// The scope stored under "geoScope" ("con", "uni", "var", "vtx", "fvr"); unknown otherwise.
GeometryScope GetGeometryScope(const AbcA::MetaData& md);
/// Stores the scope under "geoScope"; the unknown scope stores nothing.
void SetGeometryScope(AbcA::MetaData& md, GeometryScope scope);

namespace internal {
// The metadata of a geometry parameter's property: scope, array extent, the plain data type's name
// and extent, and the geometry parameter mark.
AbcA::MetaData geomParamMetaData(GeometryScope scope, std::size_t arrayExtent, const Util::DataType& dataType,
                                 const char* interpretation);
}  // namespace internal

/// A geometry parameter being written: an array property of values (not indexed) or a compound
/// of ".vals" and ".indices" (indexed), with its scope in the metadata.
template <class TRAITS>
class OTypedGeomParam {
public:
    typedef Abc::OTypedArrayProperty<TRAITS> prop_type;

    /// Values, optional indices and the scope of one sample.
    class Sample {
    public:
        Sample() = default;
        Sample(const Abc::TypedArraySample<TRAITS>& vals, GeometryScope scope) : m_vals(vals), m_scope(scope) {}
        Sample(const Abc::TypedArraySample<TRAITS>& vals, const Abc::UInt32ArraySample& indices, GeometryScope scope)
            : m_vals(vals), m_indices(indices), m_scope(scope), m_indexed(true) {}
        const Abc::TypedArraySample<TRAITS>& getVals() const { return m_vals; }
        const Abc::UInt32ArraySample& getIndices() const { return m_indices; }
        GeometryScope getScope() const { return m_scope; }
        bool isIndexed() const { return m_indexed; }
        void setVals(const Abc::TypedArraySample<TRAITS>& v) { m_vals = v; }
        void setScope(GeometryScope s) { m_scope = s; }
        void reset() { *this = Sample(); }
        bool valid() const { return m_vals.get() != nullptr; }

    private:
        Abc::TypedArraySample<TRAITS> m_vals;
        Abc::UInt32ArraySample m_indices;
        GeometryScope m_scope = kUnknownScope;
        bool m_indexed = false;
    };

    OTypedGeomParam() = default;
    OTypedGeomParam(Abc::OCompoundProperty parent, const std::string& propName, bool isIndexed,
                    GeometryScope scope, std::size_t arrayExtent, const Abc::Argument& a0 = Abc::Argument(),
                    const Abc::Argument& a1 = Abc::Argument())
        : m_indexed(isIndexed) {
        AbcA::MetaData md = Abc::GetMetaData(a0, a1);
        md.append(internal::geomParamMetaData(scope, arrayExtent, TRAITS::dataType(), TRAITS::interpretation()));
        if (isIndexed) {
            m_compound = Abc::OCompoundProperty(parent, propName, md);
            m_vals = prop_type(m_compound, ".vals", md);
            m_indices = Abc::OUInt32ArrayProperty(m_compound, ".indices");
        } else {
            m_vals = prop_type(parent, propName, md);
        }
        m_name = propName;
    }
    /// Sets one sample; an indexed parameter needs the sample's indices.
    void set(const Sample& s) {
        m_vals.set(s.getVals());
        if (m_indexed) m_indices.set(s.getIndices());
    }
    prop_type getValueProperty() const { return m_vals; }
    Abc::OUInt32ArrayProperty getIndexProperty() const { return m_indices; }
    std::size_t getNumSamples() const { return m_vals.getNumSamples(); }
    const std::string& getName() const { return m_name; }
    bool isIndexed() const { return m_indexed; }
    bool valid() const { return m_vals.valid(); }
    void reset() { *this = OTypedGeomParam(); }

private:
    std::string m_name;
    bool m_indexed = false;
    Abc::OCompoundProperty m_compound;
    prop_type m_vals;
    Abc::OUInt32ArrayProperty m_indices;
};

/// A geometry parameter being read, indexed or not.
template <class TRAITS>
class ITypedGeomParam {
public:
    typedef Abc::ITypedArrayProperty<TRAITS> prop_type;

    /// Values, optional indices and the scope of one sample as read.
    class Sample {
    public:
        const std::shared_ptr<Abc::TypedArraySample<TRAITS>> getVals() const { return m_vals; }
        const Abc::UInt32ArraySamplePtr getIndices() const { return m_indices; }
        GeometryScope getScope() const { return m_scope; }
        bool isIndexed() const { return m_indexed; }
        void reset() { *this = Sample(); }
        bool valid() const { return m_vals != nullptr; }

    private:
        friend class ITypedGeomParam;
        std::shared_ptr<Abc::TypedArraySample<TRAITS>> m_vals;
        Abc::UInt32ArraySamplePtr m_indices;
        GeometryScope m_scope = kUnknownScope;
        bool m_indexed = false;
    };

    ITypedGeomParam() = default;
    ITypedGeomParam(const Abc::ICompoundProperty& parent, const std::string& propName,
                    const Abc::Argument& a0 = Abc::Argument()) {
        const AbcA::PropertyHeader* h = parent.getPropertyHeader(propName);
        if (!h) return;
        if (h->isCompound()) {
            m_compound = Abc::ICompoundProperty(parent, propName, a0);
            m_vals = prop_type(m_compound, ".vals", a0);
            m_indices = Abc::IUInt32ArrayProperty(m_compound, ".indices", a0);
            m_metaData = m_vals.valid() ? m_vals.getMetaData() : h->getMetaData();
            m_indexed = true;
        } else {
            m_vals = prop_type(parent, propName, a0);
            m_metaData = h->getMetaData();
        }
        m_name = propName;
    }
    /// True for a property of this parameter's type, indexed (a compound) or not.
    static bool matches(const AbcA::PropertyHeader& h, Abc::SchemaInterpMatching = Abc::kStrictMatching) {
        if (h.isCompound()) return h.getMetaData().get("isGeomParam") == "true";
        return prop_type::matches(h);
    }
    /// The values, with the indices resolved when the parameter is indexed.
    void getExpanded(Sample& out, const Abc::ISampleSelector& sel = Abc::ISampleSelector()) const {
        out.reset();
        out.m_scope = getScope();
        std::shared_ptr<Abc::TypedArraySample<TRAITS>> vals = m_vals.getValue(sel);
        if (!vals || !m_indexed) {
            out.m_vals = vals;
            return;
        }
        Abc::UInt32ArraySamplePtr idx = m_indices.getValue(sel);
        if (!idx) return;
        std::vector<typename TRAITS::value_type> expanded;
        expanded.reserve(idx->size());
        for (std::size_t i = 0; i < idx->size(); ++i) {
            // An index past the values leaves the sample empty instead of reading beyond them.
            if ((*idx)[i] >= vals->size()) return;
            expanded.push_back((*vals)[(*idx)[i]]);
        }
        out.m_vals = Abc::TypedArraySample<TRAITS>::owning(std::move(expanded));
    }
    /// The values and indices as stored.
    void getIndexed(Sample& out, const Abc::ISampleSelector& sel = Abc::ISampleSelector()) const {
        out.reset();
        out.m_scope = getScope();
        out.m_vals = m_vals.getValue(sel);
        out.m_indexed = m_indexed;
        if (m_indexed) out.m_indices = m_indices.getValue(sel);
    }
    GeometryScope getScope() const { return GetGeometryScope(m_metaData); }
    bool isIndexed() const { return m_indexed; }
    std::size_t getArrayExtent() const {
        const std::string e = m_metaData.get("arrayExtent");
        return e.empty() ? 1 : std::size_t(std::stoul(e));
    }
    std::size_t getNumSamples() const { return m_vals.getNumSamples(); }
    const std::string& getName() const { return m_name; }
    const AbcA::MetaData& getMetaData() const { return m_metaData; }
    prop_type getValueProperty() const { return m_vals; }
    Abc::IUInt32ArrayProperty getIndexProperty() const { return m_indices; }
    /// The value property is valid and, when indexed, the index property too.
    bool valid() const { return m_vals.valid() && (!m_indexed || m_indices.valid()); }
    void reset() { *this = ITypedGeomParam(); }

private:
    std::string m_name;
    bool m_indexed = false;
    AbcA::MetaData m_metaData;
    Abc::ICompoundProperty m_compound;
    prop_type m_vals;
    Abc::IUInt32ArrayProperty m_indices;
};

typedef OTypedGeomParam<Abc::BooleanTPTraits> OBoolGeomParam;
typedef OTypedGeomParam<Abc::Uint8TPTraits> OUcharGeomParam;
typedef OTypedGeomParam<Abc::Int8TPTraits> OCharGeomParam;
typedef OTypedGeomParam<Abc::Int16TPTraits> OInt16GeomParam;
typedef OTypedGeomParam<Abc::Int32TPTraits> OInt32GeomParam;
typedef OTypedGeomParam<Abc::Uint32TPTraits> OUInt32GeomParam;
typedef OTypedGeomParam<Abc::Float32TPTraits> OFloatGeomParam;
typedef OTypedGeomParam<Abc::Float64TPTraits> ODoubleGeomParam;
typedef OTypedGeomParam<Abc::StringTPTraits> OStringGeomParam;
typedef OTypedGeomParam<Abc::V2fTPTraits> OV2fGeomParam;
typedef OTypedGeomParam<Abc::V2dTPTraits> OV2dGeomParam;
typedef OTypedGeomParam<Abc::V3fTPTraits> OV3fGeomParam;
typedef OTypedGeomParam<Abc::V3dTPTraits> OV3dGeomParam;
typedef OTypedGeomParam<Abc::P3fTPTraits> OP3fGeomParam;
typedef OTypedGeomParam<Abc::N3fTPTraits> ON3fGeomParam;
typedef ITypedGeomParam<Abc::BooleanTPTraits> IBoolGeomParam;
typedef ITypedGeomParam<Abc::Uint8TPTraits> IUcharGeomParam;
typedef ITypedGeomParam<Abc::Int8TPTraits> ICharGeomParam;
typedef ITypedGeomParam<Abc::Int16TPTraits> IInt16GeomParam;
typedef ITypedGeomParam<Abc::Int32TPTraits> IInt32GeomParam;
typedef ITypedGeomParam<Abc::Uint32TPTraits> IUInt32GeomParam;
typedef ITypedGeomParam<Abc::Float32TPTraits> IFloatGeomParam;
typedef ITypedGeomParam<Abc::Float64TPTraits> IDoubleGeomParam;
typedef ITypedGeomParam<Abc::StringTPTraits> IStringGeomParam;
typedef ITypedGeomParam<Abc::V2fTPTraits> IV2fGeomParam;
typedef ITypedGeomParam<Abc::V2dTPTraits> IV2dGeomParam;
typedef ITypedGeomParam<Abc::V3fTPTraits> IV3fGeomParam;
typedef ITypedGeomParam<Abc::V3dTPTraits> IV3dGeomParam;
typedef ITypedGeomParam<Abc::P3fTPTraits> IP3fGeomParam;
typedef ITypedGeomParam<Abc::N3fTPTraits> IN3fGeomParam;

/// The kinds of transform operation.
enum XformOperationType {
    kScaleOperation = 0,
    kTranslateOperation = 1,
    kRotateOperation = 2,
    kMatrixOperation = 3,
    kRotateXOperation = 4,
    kRotateYOperation = 5,
    kRotateZOperation = 6
};
enum MatrixHint { kMatrixHint = 0, kMayaShearHint = 1 };
enum TranslateHint { kTranslateHint = 0 };
enum ScaleHint { kScaleHint = 0 };

/// One operation of a transform sample: its kind and hint. This layer keeps matrix, translate and
/// scale operations.
class XformOp {
public:
    XformOp() = default;
    XformOp(XformOperationType type, Util::uint8_t hint = 0) : m_type(type), m_hint(hint) {}
    XformOperationType getType() const { return m_type; }
    Util::uint8_t getHint() const { return m_hint; }
    /// Values the operation holds: 16 for a matrix, 4 for a rotation (axis and angle in degrees),
    /// 1 for a rotation about one axis, 3 for a translation or a scale.
    std::size_t getNumChannels() const {
        switch (m_type) {
            case kMatrixOperation:
                return 16;
            case kRotateOperation:
                return 4;
            case kRotateXOperation:
            case kRotateYOperation:
            case kRotateZOperation:
                return 1;
            default:
                return 3;
        }
    }

private:
    XformOperationType m_type = kMatrixOperation;
    Util::uint8_t m_hint = 0;
};

/// A transform sample: a list of operations whose product is the sample's matrix.
class XformSample {
public:
    std::size_t addOp(XformOp op, const Abc::M44d& matrix);
    std::size_t addOp(XformOp op, const Abc::V3d& value);
    std::size_t getNumOps() const { return m_ops.size(); }
    const XformOp& getOp(std::size_t i) const { return m_ops[i]; }
    /// Replaces the operations by one matrix operation.
    void setMatrix(const Abc::M44d& matrix);
    /// The product of the operations, the last one applying first to a row vector.
    Abc::M44d getMatrix() const;
    void setInheritsXforms(bool inherits) { m_inherits = inherits; }
    bool getInheritsXforms() const { return m_inherits; }
    void reset() { *this = XformSample(); }
    const std::vector<double>& values() const { return m_values; }
    void setFromStored(const std::vector<XformOp>& ops, const std::vector<double>& values);

private:
    std::vector<XformOp> m_ops;
    std::vector<double> m_values;
    bool m_inherits = true;
};

namespace internal {
// The schema compound of a schema being written, with its user properties and arbitrary
// geometry parameters (each compound created the first time it is asked for).
class OSchemaBase {
public:
    OSchemaBase() = default;
    explicit OSchemaBase(const Abc::OCompoundProperty& schema) : m_schema(schema) {}
    Abc::OCompoundProperty getUserProperties();
    Abc::OCompoundProperty getArbGeomParams();
    bool valid() const { return m_schema.valid(); }

protected:
    Abc::OCompoundProperty m_schema;
};

// The schema compound of a schema being read; the two compounds are invalid when never written.
class ISchemaBase {
public:
    ISchemaBase() = default;
    explicit ISchemaBase(const Abc::ICompoundProperty& schema) : m_schema(schema) {}
    Abc::ICompoundProperty getUserProperties() const;
    Abc::ICompoundProperty getArbGeomParams() const;
    bool valid() const { return m_schema.valid(); }

protected:
    Abc::ICompoundProperty m_schema;
};
}  // namespace internal

/// The schema of a transform being written.
class OXformSchema : public internal::OSchemaBase {
public:
    OXformSchema() = default;
    explicit OXformSchema(const Abc::OCompoundProperty& schema) : OSchemaBase(schema) {}
    /// Sets one sample; every sample has the operations of the first.
    void set(XformSample& sample);
    std::size_t getNumSamples() const { return m_numSamples; }

private:
    Abc::internal::PropertyRef m_inherits, m_ops, m_vals, m_animChans;
    std::vector<Util::uint8_t> m_opCodes;
    std::vector<double> m_firstValues;
    std::vector<bool> m_animated;
    std::size_t m_numSamples = 0;
};

/// The schema of a transform being read.
class IXformSchema : public internal::ISchemaBase {
public:
    IXformSchema() = default;
    explicit IXformSchema(const Abc::ICompoundProperty& schema);
    void get(XformSample& out, const Abc::ISampleSelector& sel = Abc::ISampleSelector()) const;
    XformSample getValue(const Abc::ISampleSelector& sel = Abc::ISampleSelector()) const {
        XformSample s;
        get(s, sel);
        return s;
    }
    std::size_t getNumSamples() const;
    /// True for the metadata of a transform's schema.
    static bool matches(const AbcA::MetaData& md, Abc::SchemaInterpMatching = Abc::kStrictMatching) {
        return md.get("schema") == "AbcGeom_Xform_v3";
    }

private:
    Abc::internal::PropertyRef m_ops, m_vals, m_inherits;
};

enum CurveType { kCubic = 0, kLinear = 1, kVariableOrder = 2 };
enum CurvePeriodicity { kNonPeriodic = 0, kPeriodic = 1 };
enum BasisType {
    kNoBasis = 0,
    kBezierBasis = 1,
    kBsplineBasis = 2,
    kCatmullromBasis = 3,
    kHermiteBasis = 4,
    kPowerBasis = 5
};

/// The schema of curves being written.
class OCurvesSchema : public internal::OSchemaBase {
public:
    /// Positions, curve vertex counts, type, wrap, widths and basis of one sample (this layer
    /// stores no texture coordinates, normals, weights, orders or knots: the arguments are taken
    /// as Alembic's are, and must be empty).
    class Sample {
    public:
        Sample() = default;
        Sample(const Abc::P3fArraySample& iPos, const Abc::Int32ArraySample& iNVertices,
               const CurveType& iType = kCubic, const CurvePeriodicity iWrap = kNonPeriodic,
               const OFloatGeomParam::Sample& iWidths = OFloatGeomParam::Sample(),
               const OV2fGeomParam::Sample& iUVs = OV2fGeomParam::Sample(),
               const ON3fGeomParam::Sample& iNormals = ON3fGeomParam::Sample(),
               const BasisType& iBasis = kBezierBasis,
               const Abc::FloatArraySample& iPosWeight = Abc::FloatArraySample(),
               const Abc::UcharArraySample& iOrders = Abc::UcharArraySample(),
               const Abc::FloatArraySample& iKnots = Abc::FloatArraySample())
            : m_positions(iPos),
              m_nVertices(iNVertices),
              m_type(iType),
              m_wrap(iWrap),
              m_widths(iWidths),
              m_uvs(iUVs),
              m_normals(iNormals),
              m_basis(iBasis),
              m_positionWeights(iPosWeight),
              m_orders(iOrders),
              m_knots(iKnots) {}
        const Abc::P3fArraySample& getPositions() const { return m_positions; }
        const Abc::Int32ArraySample& getCurvesNumVertices() const { return m_nVertices; }
        std::size_t getNumCurves() const { return m_nVertices.size(); }
        CurveType getType() const { return m_type; }
        CurvePeriodicity getWrap() const { return m_wrap; }
        BasisType getBasis() const { return m_basis; }
        const OFloatGeomParam::Sample& getWidths() const { return m_widths; }
        const OV2fGeomParam::Sample& getUVs() const { return m_uvs; }
        const ON3fGeomParam::Sample& getNormals() const { return m_normals; }
        const Abc::FloatArraySample& getPositionWeights() const { return m_positionWeights; }
        const Abc::UcharArraySample& getOrders() const { return m_orders; }
        const Abc::FloatArraySample& getKnots() const { return m_knots; }
        void setPositions(const Abc::P3fArraySample& p) { m_positions = p; }
        void setCurvesNumVertices(const Abc::Int32ArraySample& n) { m_nVertices = n; }
        void setType(const CurveType& t) { m_type = t; }
        void setWrap(const CurvePeriodicity& w) { m_wrap = w; }
        void setBasis(const BasisType& b) { m_basis = b; }
        void setWidths(const OFloatGeomParam::Sample& w) { m_widths = w; }
        void reset() { *this = Sample(); }

    private:
        Abc::P3fArraySample m_positions;
        Abc::Int32ArraySample m_nVertices;
        CurveType m_type = kCubic;
        CurvePeriodicity m_wrap = kNonPeriodic;
        OFloatGeomParam::Sample m_widths;
        OV2fGeomParam::Sample m_uvs;
        ON3fGeomParam::Sample m_normals;
        BasisType m_basis = kBezierBasis;
        Abc::FloatArraySample m_positionWeights;
        Abc::UcharArraySample m_orders;
        Abc::FloatArraySample m_knots;
    };
    typedef Sample sample_type;

    OCurvesSchema() = default;
    /// Creates the schema's bounds, positions, vertex counts and basis properties.
    explicit OCurvesSchema(const Abc::OCompoundProperty& schema);
    /// Sets one sample; the first needs positions and vertex counts.
    void set(const Sample& sample);
    std::size_t getNumSamples() const { return m_numSamples; }

private:
    Abc::internal::PropertyRef m_selfBounds;
    Abc::OP3fArrayProperty m_positions;
    Abc::OInt32ArrayProperty m_nVertices;
    Abc::internal::PropertyRef m_basisAndType;
    OFloatGeomParam m_widths;
    std::size_t m_numSamples = 0;
};

/// The schema of curves being read.
class ICurvesSchema : public internal::ISchemaBase {
public:
    /// One sample as read.
    class Sample {
    public:
        Abc::P3fArraySamplePtr getPositions() const { return m_positions; }
        Abc::Int32ArraySamplePtr getCurvesNumVertices() const { return m_nVertices; }
        std::size_t getNumCurves() const { return m_nVertices ? m_nVertices->size() : 0; }
        CurveType getType() const { return m_type; }
        CurvePeriodicity getWrap() const { return m_wrap; }
        BasisType getBasis() const { return m_basis; }
        bool valid() const { return m_positions && m_nVertices; }
        void reset() { *this = Sample(); }

    private:
        friend class ICurvesSchema;
        Abc::P3fArraySamplePtr m_positions;
        Abc::Int32ArraySamplePtr m_nVertices;
        CurveType m_type = kCubic;
        CurvePeriodicity m_wrap = kNonPeriodic;
        BasisType m_basis = kBezierBasis;
    };
    typedef Sample sample_type;

    ICurvesSchema() = default;
    explicit ICurvesSchema(const Abc::ICompoundProperty& schema);
    void get(Sample& out, const Abc::ISampleSelector& sel = Abc::ISampleSelector()) const;
    Sample getValue(const Abc::ISampleSelector& sel = Abc::ISampleSelector()) const {
        Sample s;
        get(s, sel);
        return s;
    }
    std::size_t getNumSamples() const { return m_positions.getNumSamples(); }
    IFloatGeomParam getWidthsParam() const { return m_widths; }
    Abc::IP3fArrayProperty getPositionsProperty() const { return m_positions; }
    Abc::IInt32ArrayProperty getNumVerticesProperty() const { return m_nVertices; }
    /// True for the metadata of a curves schema.
    static bool matches(const AbcA::MetaData& md, Abc::SchemaInterpMatching = Abc::kStrictMatching) {
        return md.get("schema") == "AbcGeom_Curve_v2";
    }
    /// The schema and its positions and vertex counts are all there.
    bool valid() const { return m_schema.valid() && m_positions.valid() && m_nVertices.valid(); }

private:
    Abc::IP3fArrayProperty m_positions;
    Abc::IInt32ArrayProperty m_nVertices;
    Abc::internal::PropertyRef m_basisAndType;
    IFloatGeomParam m_widths;
};

/// Schema names and the compound each schema lives in.
struct XformSchemaInfo {
    static const char* title() { return "AbcGeom_Xform_v3"; }
    static const char* defaultName() { return ".xform"; }
};
struct CurvesSchemaInfo {
    static const char* title() { return "AbcGeom_Curve_v2"; }
    static const char* defaultName() { return ".geom"; }
};

namespace internal {
// `baseType` names the schema's base ("AbcGeom_GeomBase_v1" for geometry), or is empty.
Abc::OObject createSchemaObject(const Abc::OObject& parent, const std::string& name, const char* title,
                                const char* schemaName, const char* baseType, const AbcA::MetaData& md,
                                Abc::OCompoundProperty& schema);
// The base type of a schema's compound: geometry schemas derive from the geometry base.
template <class SCHEMA>
struct SchemaBaseType {
    static const char* name() { return "AbcGeom_GeomBase_v1"; }
};
template <>
struct SchemaBaseType<OXformSchema> {
    static const char* name() { return ""; }
};
Abc::ICompoundProperty findSchema(const Abc::IObject& object, const char* title, const char* schemaName);
}  // namespace internal

/// An object with a schema, being written: the object and its schema compound.
template <class SCHEMA, class INFO>
class OSchemaObject : public Abc::OObject {
public:
    OSchemaObject() = default;
    OSchemaObject(const Abc::OObject& parent, const std::string& name,
                  const Abc::Argument& a0 = Abc::Argument(), const Abc::Argument& a1 = Abc::Argument()) {
        Abc::OCompoundProperty schema;
        static_cast<Abc::OObject&>(*this) = internal::createSchemaObject(
            parent, name, INFO::title(), INFO::defaultName(), internal::SchemaBaseType<SCHEMA>::name(),
            Abc::GetMetaData(a0, a1), schema);
        m_schema = SCHEMA(schema);
    }
    SCHEMA& getSchema() { return m_schema; }
    const SCHEMA& getSchema() const { return m_schema; }
    static bool matches(const AbcA::MetaData& md, Abc::SchemaInterpMatching = Abc::kStrictMatching) {
        return md.get("schema") == INFO::title();
    }
    static bool matches(const AbcA::ObjectHeader& h, Abc::SchemaInterpMatching m = Abc::kStrictMatching) {
        return matches(h.getMetaData(), m);
    }
    void reset() {
        m_schema = SCHEMA();
        Abc::OObject::reset();
    }

private:
    SCHEMA m_schema;
};

/// An object with a schema, being read: invalid schema when the object's "schema" differs.
template <class SCHEMA, class INFO>
class ISchemaObject : public Abc::IObject {
public:
    ISchemaObject() = default;
    ISchemaObject(const Abc::IObject& object, const Abc::Argument& = Abc::Argument())
        : Abc::IObject(object), m_schema(internal::findSchema(object, INFO::title(), INFO::defaultName())) {}
    ISchemaObject(const Abc::IObject& object, Abc::WrapExistingFlag,
                  const Abc::Argument& a0 = Abc::Argument())
        : ISchemaObject(object, a0) {}
    ISchemaObject(const Abc::IObject& parent, const std::string& name,
                  const Abc::Argument& a0 = Abc::Argument())
        : ISchemaObject(parent.getChild(name), a0) {}
    const SCHEMA& getSchema() const { return m_schema; }
    static bool matches(const AbcA::MetaData& md, Abc::SchemaInterpMatching = Abc::kStrictMatching) {
        return md.get("schema") == INFO::title();
    }
    static bool matches(const AbcA::ObjectHeader& h, Abc::SchemaInterpMatching m = Abc::kStrictMatching) {
        return matches(h.getMetaData(), m);
    }
    bool valid() const { return Abc::IObject::valid() && m_schema.valid(); }

private:
    SCHEMA m_schema;
};

typedef OSchemaObject<OXformSchema, XformSchemaInfo> OXform;
typedef ISchemaObject<IXformSchema, XformSchemaInfo> IXform;
typedef OSchemaObject<OCurvesSchema, CurvesSchemaInfo> OCurves;
typedef ISchemaObject<ICurvesSchema, CurvesSchemaInfo> ICurves;

}  // namespace ALEMBIC_VERSION_NS
using namespace ALEMBIC_VERSION_NS;
}  // namespace AbcGeom
}  // namespace Alembic
