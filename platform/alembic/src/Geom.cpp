// The AbcGeom layer: scopes, transform and curves schemas over the Abc properties.
#include <Alembic/AbcGeom/All.h>

#include "Container.h"

namespace Alembic {
namespace AbcGeom {
namespace ALEMBIC_VERSION_NS {

namespace {
const char* const kScopeNames[] = {"con", "uni", "var", "vtx", "fvr"};
}

GeometryScope GetGeometryScope(const AbcA::MetaData& md) {
    const std::string s = md.get("geoScope");
    for (int i = 0; i < 5; ++i)
        if (s == kScopeNames[i]) return GeometryScope(i);
    return kUnknownScope;
}

void SetGeometryScope(AbcA::MetaData& md, GeometryScope scope) {
    if (scope >= kConstantScope && scope <= kFacevaryingScope) md.set("geoScope", kScopeNames[scope]);
}

namespace internal {

AbcA::MetaData geomParamMetaData(GeometryScope scope, std::size_t arrayExtent, const char* interpretation) {
    AbcA::MetaData md;
    SetGeometryScope(md, scope);
    md.set("isGeomParam", "true");
    if (arrayExtent > 1) md.set("arrayExtent", std::to_string(arrayExtent));
    if (*interpretation) md.set("interpretation", interpretation);
    return md;
}

Abc::OObject createSchemaObject(const Abc::OObject& parent, const std::string& name, const char* title,
                                const char* schemaName, const AbcA::MetaData& md,
                                Abc::OCompoundProperty& schema) {
    AbcA::MetaData objectMd = md;
    objectMd.set("schema", title);
    objectMd.set("schemaObjTitle", std::string(title) + ":" + schemaName);
    Abc::OObject object(parent, name, objectMd);
    if (!object.valid()) return object;
    AbcA::MetaData schemaMd;
    schemaMd.set("schema", title);
    schemaMd.set("schemaBaseType", "AbcGeom_GeomBase_v1");
    schema = Abc::OCompoundProperty(object.getProperties(), schemaName, schemaMd);
    return object;
}

Abc::ICompoundProperty findSchema(const Abc::IObject& object, const char* title, const char* schemaName) {
    if (!object.valid() || object.getMetaData().get("schema") != title) return Abc::ICompoundProperty();
    return Abc::ICompoundProperty(
        Abc::internal::compoundChild(object.getProperties().ref(), schemaName, AbcA::MetaData(), false));
}

namespace {
Abc::OCompoundProperty namedCompound(const Abc::OCompoundProperty& schema, const char* name) {
    return Abc::OCompoundProperty(Abc::internal::compoundChild(schema.ref(), name, AbcA::MetaData(), true));
}
Abc::ICompoundProperty namedCompound(const Abc::ICompoundProperty& schema, const char* name) {
    return Abc::ICompoundProperty(Abc::internal::compoundChild(schema.ref(), name, AbcA::MetaData(), false));
}
// A reader property only when the header is there, so that a missing one leaves it invalid
// instead of raising the archive's error policy.
template <class PROP>
PROP optional(const Abc::ICompoundProperty& parent, const char* name) {
    const AbcA::PropertyHeader* h = parent.getPropertyHeader(name);
    return h && PROP::matches(*h) ? PROP(parent, name) : PROP();
}
}  // namespace

}  // namespace internal

std::size_t XformSample::addOp(XformOp op, const Abc::M44d& matrix) {
    if (op.getType() != kMatrixOperation)
        throw Util::Exception("XformSample::addOp: a matrix needs a matrix operation");
    m_ops.push_back(op);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m_values.push_back(matrix[r][c]);
    return m_ops.size() - 1;
}

std::size_t XformSample::addOp(XformOp op, const Abc::V3d& value) {
    if (op.getType() != kTranslateOperation && op.getType() != kScaleOperation)
        throw Util::Exception("XformSample::addOp: this layer keeps translate, scale and matrix operations");
    m_ops.push_back(op);
    m_values.insert(m_values.end(), {value.x, value.y, value.z});
    return m_ops.size() - 1;
}

void XformSample::setMatrix(const Abc::M44d& matrix) {
    m_ops.clear();
    m_values.clear();
    addOp(XformOp(kMatrixOperation, kMatrixHint), matrix);
}

Abc::M44d XformSample::getMatrix() const {
    Abc::M44d ret;  // identity
    std::size_t at = 0;
    for (const XformOp& op : m_ops) {
        Abc::M44d m;
        if (op.getType() == kMatrixOperation) {
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c) m[r][c] = m_values[at + 4 * r + c];
        } else if (op.getType() == kTranslateOperation) {
            m.setTranslation(Abc::V3d(m_values[at], m_values[at + 1], m_values[at + 2]));
        } else {
            m.setScale(Abc::V3d(m_values[at], m_values[at + 1], m_values[at + 2]));
        }
        at += op.getNumChannels();
        ret = m * ret;
    }
    return ret;
}

void XformSample::setFromStored(const std::vector<XformOp>& ops, const std::vector<double>& values) {
    m_ops = ops;
    m_values = values;
}

void OXformSchema::set(XformSample& sample) {
    if (!m_schema.valid()) return;
    if (m_numSamples == 0) {
        m_ops = Abc::OUcharArrayProperty(m_schema, ".ops");
        m_vals = Abc::ODoubleArrayProperty(m_schema, ".vals");
        m_inherits = Abc::OBoolProperty(m_schema, ".inherits");
    }
    std::vector<Util::uint8_t> ops;
    for (std::size_t i = 0; i < sample.getNumOps(); ++i)
        ops.push_back(Util::uint8_t(sample.getOp(i).getType() << 4 | (sample.getOp(i).getHint() & 0xf)));
    m_ops.set(Abc::UcharArraySample(ops));
    m_vals.set(Abc::DoubleArraySample(sample.values()));
    m_inherits.set(sample.getInheritsXforms() ? 1 : 0);
    ++m_numSamples;
}

IXformSchema::IXformSchema(const Abc::ICompoundProperty& schema)
    : ISchemaBase(schema),
      m_ops(internal::optional<Abc::IUcharArrayProperty>(schema, ".ops")),
      m_vals(internal::optional<Abc::IDoubleArrayProperty>(schema, ".vals")),
      m_inherits(internal::optional<Abc::IBoolProperty>(schema, ".inherits")) {}

void IXformSchema::get(XformSample& out, const Abc::ISampleSelector& sel) const {
    out.reset();
    auto ops = m_ops.getValue(sel);
    auto vals = m_vals.getValue(sel);
    if (!ops || !vals) return;
    std::vector<XformOp> decoded;
    std::size_t channels = 0;
    for (std::size_t i = 0; i < ops->size(); ++i) {
        const int type = (*ops)[i] >> 4;
        if (type != kMatrixOperation && type != kTranslateOperation && type != kScaleOperation) return;
        decoded.emplace_back(XformOperationType(type), Util::uint8_t((*ops)[i] & 0xf));
        channels += decoded.back().getNumChannels();
    }
    // Values that do not fit the operations leave the identity sample.
    if (channels != vals->size()) return;
    out.setFromStored(decoded, std::vector<double>(vals->get(), vals->get() + vals->size()));
    if (m_inherits.valid()) out.setInheritsXforms(m_inherits.getValue(sel) != 0);
}

void OCurvesSchema::set(const Sample& sample) {
    if (!m_schema.valid()) return;
    const Abc::ErrorHandler::Policy policy = m_schema.ref().policy;
    if (sample.getUVs().valid() || sample.getNormals().valid() || sample.getPositionWeights().size() ||
        sample.getOrders().size() || sample.getKnots().size()) {
        Abc::internal::report(
            policy, "OCurvesSchema::set: this layer stores positions, counts, type and widths only");
        return;
    }
    if (m_numSamples == 0) {
        if (!sample.getPositions().get() || !sample.getCurvesNumVertices().get()) {
            Abc::internal::report(policy,
                                  "OCurvesSchema::set: the first sample needs positions and vertex counts");
            return;
        }
        m_positions = Abc::OP3fArrayProperty(m_schema, "P");
        m_nVertices = Abc::OInt32ArrayProperty(m_schema, "nVertices");
        m_basisAndType = Abc::OUcharArrayProperty(m_schema, "curveBasisAndType");
        if (sample.getWidths().valid())
            m_widths = OFloatGeomParam(m_schema, "width", sample.getWidths().isIndexed(),
                                       sample.getWidths().getScope(), 1);
    }
    m_positions.set(sample.getPositions());
    m_nVertices.set(sample.getCurvesNumVertices());
    const Util::uint8_t basisAndType[4] = {Util::uint8_t(sample.getType()), Util::uint8_t(sample.getWrap()),
                                           Util::uint8_t(sample.getBasis()), 0};
    m_basisAndType.set(Abc::UcharArraySample(basisAndType, 4));
    if (m_widths.valid() && sample.getWidths().valid()) m_widths.set(sample.getWidths());
    ++m_numSamples;
}

namespace internal {
Abc::OCompoundProperty OSchemaBase::getUserProperties() {
    return namedCompound(m_schema, ".userProperties");
}
Abc::OCompoundProperty OSchemaBase::getArbGeomParams() {
    return namedCompound(m_schema, ".arbGeomParams");
}
Abc::ICompoundProperty ISchemaBase::getUserProperties() const {
    return namedCompound(m_schema, ".userProperties");
}
Abc::ICompoundProperty ISchemaBase::getArbGeomParams() const {
    return namedCompound(m_schema, ".arbGeomParams");
}
}  // namespace internal

ICurvesSchema::ICurvesSchema(const Abc::ICompoundProperty& schema)
    : ISchemaBase(schema),
      m_positions(internal::optional<Abc::IP3fArrayProperty>(schema, "P")),
      m_nVertices(internal::optional<Abc::IInt32ArrayProperty>(schema, "nVertices")),
      m_basisAndType(internal::optional<Abc::IUcharArrayProperty>(schema, "curveBasisAndType")) {
    const AbcA::PropertyHeader* h = schema.getPropertyHeader("width");
    if (h && IFloatGeomParam::matches(*h)) m_widths = IFloatGeomParam(schema, "width");
}

void ICurvesSchema::get(Sample& out, const Abc::ISampleSelector& sel) const {
    out.reset();
    out.m_positions = m_positions.getValue(sel);
    out.m_nVertices = m_nVertices.getValue(sel);
    if (auto bt = m_basisAndType.getValue(sel))
        if (bt->size() == 4) {
            out.m_type = CurveType((*bt)[0]);
            out.m_wrap = CurvePeriodicity((*bt)[1]);
            out.m_basis = BasisType((*bt)[2]);
        }
}

}  // namespace ALEMBIC_VERSION_NS
}  // namespace AbcGeom
}  // namespace Alembic
