// The AbcGeom layer: scopes, transform and curves schemas over the Abc properties.
#include <Alembic/AbcGeom/All.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Container.h"

namespace Alembic {
namespace AbcGeom {
namespace ALEMBIC_VERSION_NS {

namespace {
// The order has to follow the values of GeometryScope: SetGeometryScope writes the text at the
// scope's index, and GetGeometryScope casts the index of the match back to a scope. The text "vtx"
// at index 3, for instance, comes back as GeometryScope(3). Reordering the list would change what
// archives already written mean.
const char* const kScopeNames[] = {"con", "uni", "var", "vtx", "fvr"};
}

// Metadata without the entry and metadata with a text not in kScopeNames give the same answer,
// kUnknownScope, so a caller can't tell the two apart.
GeometryScope GetGeometryScope(const AbcA::MetaData& md) {
    const std::string s = md.get("geoScope");
    for (int i = 0; i < 5; ++i)
        if (s == kScopeNames[i]) return GeometryScope(i);
    return kUnknownScope;
}

// A scope outside the named range leaves the metadata as it was, which also keeps the index inside
// kScopeNames.
void SetGeometryScope(AbcA::MetaData& md, GeometryScope scope) {
    if (scope >= kConstantScope && scope <= kFacevaryingScope) md.set("geoScope", kScopeNames[scope]);
}

namespace internal {

// The numbers go in as decimal text because metadata holds strings only. An empty `interpretation`
// adds no entry; the pointer itself must not be null, as it is dereferenced to find that out.
AbcA::MetaData geomParamMetaData(GeometryScope scope, std::size_t arrayExtent, const Util::DataType& dataType,
                                 const char* interpretation) {
    AbcA::MetaData md;
    SetGeometryScope(md, scope);
    md.set("isGeomParam", "true");
    md.set("podName", Util::PODName(dataType.getPod()));
    md.set("podExtent", std::to_string(unsigned(dataType.getExtent())));
    md.set("arrayExtent", std::to_string(arrayExtent));
    if (*interpretation) md.set("interpretation", interpretation);
    return md;
}

// The schema name goes into the metadata of both the object and its schema compound. The object's
// copy is what findSchema compares later, so the two functions must agree on the key "schema".
// `schema` is assigned only once the object is valid; on failure the caller's value stays
// untouched.
Abc::OObject createSchemaObject(const Abc::OObject& parent, const std::string& name, const char* title,
                                const char* schemaName, const char* baseType, const AbcA::MetaData& md,
                                Abc::OCompoundProperty& schema) {
    AbcA::MetaData schemaMd;
    schemaMd.set("schema", title);
    if (*baseType) schemaMd.set("schemaBaseType", baseType);
    AbcA::MetaData objectMd = md;
    objectMd.append(schemaMd);
    objectMd.set("schemaObjTitle", std::string(title) + ":" + schemaName);
    Abc::OObject object(parent, name, objectMd);
    if (!object.valid()) return object;
    schema = Abc::OCompoundProperty(object.getProperties(), schemaName, schemaMd);
    return object;
}

// The object's metadata decides before the compound is looked up, so an object of another schema
// gives an invalid property even when it has a child of the same name.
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
    // A property of the right name but the wrong type counts as missing too, because PROP is
    // constructed only after its header matches.
    const AbcA::PropertyHeader* h = parent.getPropertyHeader(name);
    return h && PROP::matches(*h) ? PROP(parent, name) : PROP();
}
// A simple property of plain type `pod`, scalar or array, of any extent.
Abc::internal::PropertyRef optionalRaw(const Abc::ICompoundProperty& parent, const char* name,
                                       Util::PlainOldDataType pod) {
    // The extent is left unchecked on purpose of its users: ".ops" and ".vals" have as many
    // elements per value as the transform has operations or channels, so readers check the size of
    // what rawValues returns instead.
    Abc::internal::PropertyRef r = Abc::internal::propertyNamed(parent.ref(), name);
    if (!r.node) return r;
    const AbcA::PropertyHeader h = Abc::internal::propertyHeader(r);
    return h.isSimple() && h.getDataType().getPod() == pod ? r : Abc::internal::PropertyRef();
}
// The values of one sample of such a property.
template <class T>
bool rawValues(const Abc::internal::PropertyRef& r, const Abc::ISampleSelector& sel, std::vector<T>& out) {
    // The values come out flat, whatever the extent: one ".vals" sample of extent 16 gives 16
    // doubles. `out` is emptied first, so a false return leaves it empty, and a size that isn't a
    // multiple of T is refused (20 bytes as doubles leave a remainder of 4).
    std::vector<char> bytes;
    std::size_t count = 0;
    out.clear();
    if (!Abc::internal::sampleBytes(r, sel.getRequestedIndex(), bytes, count) || bytes.size() % sizeof(T))
        return false;
    out.resize(bytes.size() / sizeof(T));
    if (!out.empty()) std::memcpy(static_cast<void*>(out.data()), bytes.data(), bytes.size());
    return true;
}
// The extent is narrowed to one byte, so callers have to keep it at 255 or less; OXformSchema::set
// checks its counts before it gets here.
Abc::internal::PropertyRef scalarOf(const Abc::OCompoundProperty& parent, const char* name,
                                    Util::PlainOldDataType pod, std::size_t extent,
                                    const AbcA::MetaData& md = AbcA::MetaData()) {
    return Abc::internal::addProperty(parent.ref(), name, AbcA::kScalarProperty, md,
                                      Util::DataType(pod, Util::uint8_t(extent)));
}
}  // namespace

}  // namespace internal

// The type is checked before anything is stored, so a throw leaves the sample unchanged. The 16
// values are kept row by row, the order getMatrix reads them back in, and the result is the index
// of the new operation.
std::size_t XformSample::addOp(XformOp op, const Abc::M44d& matrix) {
    if (op.getType() != kMatrixOperation)
        throw Util::Exception("XformSample::addOp: a matrix needs a matrix operation");
    m_ops.push_back(op);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m_values.push_back(matrix[r][c]);
    return m_ops.size() - 1;
}

// Both accepted kinds take three values. m_ops and m_values have to grow together, since getMatrix
// finds an operation's values by adding up the channels of those before it.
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

// Walks the operations in stored order, with `at` as the position of the current operation's first
// value in m_values.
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
        } else if (op.getType() == kScaleOperation) {
            m.setScale(Abc::V3d(m_values[at], m_values[at + 1], m_values[at + 2]));
        } else {
            // Rotations: an axis and an angle, or an angle about one axis, in degrees.
            Abc::V3d axis(op.getType() == kRotateXOperation, op.getType() == kRotateYOperation,
                          op.getType() == kRotateZOperation);
            double degrees = m_values[at];
            if (op.getType() == kRotateOperation) {
                axis = Abc::V3d(m_values[at], m_values[at + 1], m_values[at + 2]);
                degrees = m_values[at + 3];
            }
            // An axis of length zero has no direction to normalize, so such a rotation is left as
            // the identity.
            if (axis.length() > 0) m.setAxisAngle(axis.normalized(), degrees * M_PI / 180.0);
        }
        // The step has to match what the operation stored, 3 for a translation and 16 for a matrix
        // for instance, or the operations after it would read the wrong values.
        at += op.getNumChannels();
        // Imath multiplies row vectors from the left, so putting the new matrix in front makes
        // later operations act on a point first. With translate (1,0,0) followed by scale 2, the
        // point (1,0,0) is scaled to (2,0,0) and then moved to (3,0,0).
        ret = m * ret;
    }
    return ret;
}

// Nothing is checked here: the caller must pass as many values as the operations have channels, as
// IXformSchema::get makes sure of.
void XformSample::setFromStored(const std::vector<XformOp>& ops, const std::vector<double>& values) {
    m_ops = ops;
    m_values = values;
}

// A transform stores whether it inherits, its operation codes (kind and hint, one byte each) and
// their values as scalars whose extent is their count, "isNotConstantIdentity" when it has
// operations, and from its second sample the channels that change (".animChans").
void OXformSchema::set(XformSample& sample) {
    if (!m_schema.valid()) return;
    const Abc::ErrorHandler::Policy policy = m_schema.ref().policy;
    std::vector<Util::uint8_t> ops;
    // The kind takes the high four bits and the hint the low four, so kind 3 with hint 0 becomes
    // 0x30. IXformSchema::get splits the byte the same way.
    for (std::size_t i = 0; i < sample.getNumOps(); ++i)
        ops.push_back(Util::uint8_t(sample.getOp(i).getType() << 4 | (sample.getOp(i).getHint() & 0xf)));
    const std::vector<double>& values = sample.values();
    if (m_numSamples == 0) {
        // The counts become the extents of ".ops" and ".vals", which are one byte. Fifteen
        // matrices need 240 values and fit; sixteen need 256 and are refused before a property has
        // been created.
        if (ops.size() > 255 || values.size() > 255) {
            Abc::internal::report(policy, "OXformSchema::set: this layer keeps up to 255 operation values");
            return;
        }
        m_inherits = internal::scalarOf(m_schema, ".inherits", Util::kBooleanPOD, 1);
        if (!ops.empty()) {
            m_ops = internal::scalarOf(m_schema, ".ops", Util::kUint8POD, ops.size());
            m_vals = internal::scalarOf(m_schema, ".vals", Util::kFloat64POD, values.size());
            const Util::uint8_t yes = 1;
            Abc::internal::appendSample(
                internal::scalarOf(m_schema, "isNotConstantIdentity", Util::kBooleanPOD, 1), &yes, 1);
        }
        // The first sample settles the operations for the whole transform, and its values are what
        // later samples are compared with to find the animated channels.
        m_opCodes = ops;
        m_firstValues = values;
        m_animated.assign(values.size(), false);
    } else if (ops != m_opCodes) {
        // The extents were fixed by the first sample, so other operations could not be stored.
        // Equal codes also mean equal channel counts, which keeps the indexing of m_animated and
        // m_firstValues below within range.
        Abc::internal::report(policy, "OXformSchema::set: every sample needs the operations of the first");
        return;
    }
    const Util::uint8_t inherits = sample.getInheritsXforms() ? 1 : 0;
    Abc::internal::appendSample(m_inherits, &inherits, 1);
    if (!ops.empty()) {
        // The count is 1 because the whole list is one value of a scalar property whose extent is
        // the list's length.
        Abc::internal::appendSample(m_ops, ops.data(), 1);
        Abc::internal::appendSample(m_vals, values.data(), 1);
    }
    ++m_numSamples;
    if (m_numSamples > 1 && !ops.empty()) {
        std::vector<Util::uint32_t> channels;
        for (std::size_t i = 0; i < values.size(); ++i) {
            // Once marked, a channel stays marked. One that goes 0, 5, 0 is still listed after the
            // third sample, although it is back at its first value.
            m_animated[i] = m_animated[i] || values[i] != m_firstValues[i];
            if (m_animated[i]) channels.push_back(Util::uint32_t(i));
        }
        if (!m_animChans.node)
            m_animChans = Abc::internal::addProperty(m_schema.ref(), ".animChans", AbcA::kArrayProperty,
                                                     AbcA::MetaData(), Util::DataType(Util::kUint32POD, 1));
        // The list covers the samples so far and replaces the previous one, so the property ends
        // up with a single sample holding the final list.
        Abc::internal::replaceSamples(m_animChans, channels.data(), channels.size());
    }
}

IXformSchema::IXformSchema(const Abc::ICompoundProperty& schema)
    : ISchemaBase(schema),
      m_ops(internal::optionalRaw(schema, ".ops", Util::kUint8POD)),
      m_vals(internal::optionalRaw(schema, ".vals", Util::kFloat64POD)),
      m_inherits(internal::optionalRaw(schema, ".inherits", Util::kBooleanPOD)) {}

// A transform without operations has no ".vals", so its samples are counted through ".inherits".
std::size_t IXformSchema::getNumSamples() const {
    return std::max(Abc::internal::numSamples(m_vals), Abc::internal::numSamples(m_inherits));
}

// The inherit flag is read first, so that it survives the early returns below: a transform without
// operations, or with ones that can't be decoded, gives the reset sample with its flag set.
void IXformSchema::get(XformSample& out, const Abc::ISampleSelector& sel) const {
    out.reset();
    std::vector<Util::uint8_t> inherits;
    if (internal::rawValues(m_inherits, sel, inherits) && inherits.size() == 1)
        out.setInheritsXforms(inherits[0] != 0);
    std::vector<Util::uint8_t> ops;
    std::vector<double> vals;
    if (!internal::rawValues(m_ops, sel, ops) || !internal::rawValues(m_vals, sel, vals)) return;
    std::vector<XformOp> decoded;
    std::size_t channels = 0;
    for (Util::uint8_t code : ops) {
        const int type = code >> 4;
        // Codes above the last known kind end the read before `out` receives operations, so no
        // partial list is returned.
        if (type > kRotateZOperation) return;
        decoded.emplace_back(XformOperationType(type), Util::uint8_t(code & 0xf));
        channels += decoded.back().getNumChannels();
    }
    // Values that do not fit the operations leave the identity sample.
    if (channels != vals.size()) return;
    const bool inheritsXforms = out.getInheritsXforms();
    out.setFromStored(decoded, vals);
    out.setInheritsXforms(inheritsXforms);
}

// These properties are created before a sample exists. Widths are not, as their scope and indexing
// are known only from the first sample.
OCurvesSchema::OCurvesSchema(const Abc::OCompoundProperty& schema) : OSchemaBase(schema) {
    if (!m_schema.valid()) return;
    AbcA::MetaData bounds, positions;
    bounds.set("interpretation", "box");
    SetGeometryScope(positions, kVertexScope);
    m_selfBounds = internal::scalarOf(m_schema, ".selfBnds", Util::kFloat64POD, 6, bounds);
    m_positions = Abc::OP3fArrayProperty(m_schema, "P", positions);
    m_nVertices = Abc::OInt32ArrayProperty(m_schema, "nVertices");
    m_basisAndType = internal::scalarOf(m_schema, "curveBasisAndType", Util::kUint8POD, 4);
}

void OCurvesSchema::set(const Sample& sample) {
    if (!m_schema.valid()) return;
    const Abc::ErrorHandler::Policy policy = m_schema.ref().policy;
    // Unsupported parts are refused before anything is appended, so a refused sample doesn't leave
    // some properties one sample longer than others.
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
        // The first sample decides whether there is a width property, and with which scope and
        // indexing.
        if (sample.getWidths().valid())
            m_widths = OFloatGeomParam(m_schema, "width", sample.getWidths().isIndexed(),
                                       sample.getWidths().getScope(), 1);
    }
    // The bounds of the positions, as the library stores them when the sample brings none.
    Abc::Box3d box;
    const Abc::P3fArraySample& p = sample.getPositions();
    for (std::size_t i = 0; i < p.size(); ++i) box.extendBy(Abc::V3d(p[i].x, p[i].y, p[i].z));
    // The minimum corner comes before the maximum, filling the extent of 6 given to ".selfBnds".
    // For points (0,0,0) and (1,2,3) this gives 0, 0, 0, 1, 2, 3.
    const double bounds[6] = {box.min.x, box.min.y, box.min.z, box.max.x, box.max.y, box.max.z};
    Abc::internal::appendSample(m_selfBounds, bounds, 1);
    m_positions.set(sample.getPositions());
    m_nVertices.set(sample.getCurvesNumVertices());
    // Type, wrap and basis, then the basis again where Alembic keeps the basis step.
    const Util::uint8_t basisAndType[4] = {Util::uint8_t(sample.getType()), Util::uint8_t(sample.getWrap()),
                                           Util::uint8_t(sample.getBasis()), Util::uint8_t(sample.getBasis())};
    Abc::internal::appendSample(m_basisAndType, basisAndType, 1);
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
      m_basisAndType(internal::optionalRaw(schema, "curveBasisAndType", Util::kUint8POD)) {
    const AbcA::PropertyHeader* h = schema.getPropertyHeader("width");
    if (h && IFloatGeomParam::matches(*h)) m_widths = IFloatGeomParam(schema, "width");
}

void ICurvesSchema::get(Sample& out, const Abc::ISampleSelector& sel) const {
    out.reset();
    out.m_positions = m_positions.getValue(sel);
    out.m_nVertices = m_nVertices.getValue(sel);
    std::vector<Util::uint8_t> bt;
    // Without a four-byte value the type, wrap and basis stay as reset() left them. The fourth
    // byte, which set() fills with the basis again, is not read.
    if (internal::rawValues(m_basisAndType, sel, bt) && bt.size() == 4) {
        out.m_type = CurveType(bt[0]);
        out.m_wrap = CurvePeriodicity(bt[1]);
        out.m_basis = BasisType(bt[2]);
    }
}

}  // namespace ALEMBIC_VERSION_NS
}  // namespace AbcGeom
}  // namespace Alembic
