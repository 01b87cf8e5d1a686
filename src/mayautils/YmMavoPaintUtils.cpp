/*
 * Moves painted values between a mesh's vertices and a groom's strands through equally named
 * attributes on the mesh and the fur node. Setting up fills the mesh attribute from the strands
 * and connects it to the fur node; an update then reads the connected array and writes it back
 * into the strand attribute. Both directions go through a typed buffer and an index map built by
 * nearest-point search in the groom's space. Calls that reach the groom through its node need a
 * live-groom check to be installed first, as without one every address is refused.
 */
#include "YmMavoPaintUtils.h"

#include <maya/MDagPath.h>
#include <maya/MDataHandle.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnAttribute.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MFnMesh.h>
#include <maya/MFnStringData.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MFnVectorArrayData.h>
#include <maya/MGlobal.h>
#include <maya/MIntArray.h>
#include <maya/MPlugArray.h>
#include <maya/MPointArray.h>
#include <maya/MVectorArray.h>

#include "YMavoBVH.h"
#include "YMavoFur.h"
#include "YMavoStrand.h"
#include "YmMavoText.h"

#include <Eigen/Dense>

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace {

const char* const kThisFile = "src/mayautils/YmMavoPaintUtils";
const char* const kFurNodeType = "ymMavoFurNode";

// The three element kinds that painted values travel in. None marks a type id that has no such
// form.
enum class Painted { Int, Double, Vector, None };

// Both the buffer's storage and the host attribute's type follow from this mapping, so a group
// must agree with the elements that exportPaintValues and importPaintValues use for those type
// ids. An id missing here gets no attribute and no paint command.
Painted paintedKind(unsigned typeId) {
    switch (typeId) {
    case 0: case 1: case 2: case 3: case 4: case 5: case 13: return Painted::Int;
    case 6: case 7: case 12: return Painted::Double;
    case 8: case 9: case 10: case 11: case 14: return Painted::Vector;
    default: return Painted::None;
    }
}

// Must stay in step with PaintBuffer::toData and fromData, which create and read the same three
// array types.
MFnData::Type mayaDataType(Painted kind) {
    switch (kind) {
    case Painted::Int: return MFnData::kIntArray;
    case Painted::Double: return MFnData::kDoubleArray;
    case Painted::Vector: return MFnData::kVectorArray;
    default: return MFnData::kInvalid;
    }
}

// Hands the status back after reporting it, so a call can be wrapped and tested in one expression.
// The caller passes its own __LINE__.
MStatus reported(MStatus status, int line) {
    if (!status) status.pAPIerror(kThisFile, line);
    return status;
}

// Three doubles: the exchange element of vector-valued strand attributes.
struct Vec3d {
    double x, y, z;
};
// The vectors are passed on as a bare pointer, so padding would shift every element after the
// first.
static_assert(sizeof(Vec3d) == 3 * sizeof(double), "vector elements are three packed doubles");

// Painted values of one kind, held as the exchange elements the strand attributes read and write.
struct PaintBuffer {
    // Chooses which of the three arrays is in use, and so must be set before any of the methods is
    // called. The other arrays stay empty.
    Painted kind = Painted::None;
    std::vector<std::int32_t> ints;
    std::vector<double> doubles;
    std::vector<Vec3d> vectors;

    // Sets all elements to zero, the existing ones included. With the kind None nothing is
    // allocated.
    void resize(std::size_t n) {
        if (kind == Painted::Int) ints.assign(n, 0);
        if (kind == Painted::Double) doubles.assign(n, 0.0);
        if (kind == Painted::Vector) vectors.assign(n, Vec3d{0, 0, 0});
    }
    std::size_t size() const {
        return kind == Painted::Int ? ints.size() : kind == Painted::Double ? doubles.size() : vectors.size();
    }
    // The pointer holds only until the next resize or shrink.
    void* data() {
        return kind == Painted::Int ? static_cast<void*>(ints.data())
                                    : kind == Painted::Double ? static_cast<void*>(doubles.data())
                                                              : static_cast<void*>(vectors.data());
    }
    // Neither index is checked, and both buffers must have the same kind. `from` may be this
    // buffer itself, which SetupPaintableAttrConnections relies on.
    void copy(std::size_t to, const PaintBuffer& from, std::size_t at) {
        if (kind == Painted::Int) ints[to] = from.ints[at];
        if (kind == Painted::Double) doubles[to] = from.doubles[at];
        if (kind == Painted::Vector) vectors[to] = from.vectors[at];
    }
    void shrink(std::size_t n) {
        if (kind == Painted::Int) ints.resize(n);
        if (kind == Painted::Double) doubles.resize(n);
        if (kind == Painted::Vector) vectors.resize(n);
    }
    // Copies the values into a new host data object, so the buffer can go away afterwards.
    MObject toData(MStatus* status) const {
        if (kind == Painted::Int) {
            MIntArray a;
            for (std::int32_t v : ints) a.append(v);
            return MFnIntArrayData().create(a, status);
        }
        if (kind == Painted::Double) {
            MDoubleArray a;
            for (double v : doubles) a.append(v);
            return MFnDoubleArrayData().create(a, status);
        }
        MVectorArray a;
        for (const Vec3d& v : vectors) a.append(MVector(v.x, v.y, v.z));
        return MFnVectorArrayData().create(a, status);
    }
    // Replaces the values only when the host array could be read, and otherwise leaves them as
    // they were. The kind decides which array type is expected, and None fails.
    MStatus fromData(const MObject& data) {
        MStatus status;
        if (kind == Painted::Int) {
            MIntArray a = MFnIntArrayData(data, &status).array(&status);
            if (status) ints.assign(a.begin(), a.end());
        } else if (kind == Painted::Double) {
            MDoubleArray a = MFnDoubleArrayData(data, &status).array(&status);
            if (status) doubles.assign(a.begin(), a.end());
        } else if (kind == Painted::Vector) {
            MVectorArray a = MFnVectorArrayData(data, &status).array(&status);
            if (status) {
                vectors.clear();
                for (unsigned i = 0; i < a.length(); ++i) vectors.push_back(Vec3d{a[i].x, a[i].y, a[i].z});
            }
        } else {
            status = MStatus::kFailure;
        }
        return status;
    }
};

// World-space mesh points in the groom's space: less the translation row over the homogeneous element,
// times the inverse of the 3 x 3 part (row vectors).
std::vector<Yvec3<float>> meshPointsInGroomSpace(const YMavoFur& groom, const MObject& mesh, MStatus& status) {
    std::vector<Yvec3<float>> out;
    MDagPath path;
    // World-space points can only be read through a DAG path, since the bare mesh object carries
    // no transform.
    status = reported(MDagPath::getAPathTo(mesh, path), __LINE__);
    if (!status) return out;
    MFnMesh fn(path, &status);
    if (!reported(status, __LINE__)) return out;
    MPointArray points;
    status = reported(fn.getPoints(points, MSpace::kWorld), __LINE__);
    if (!status) return out;
    const Yhmat3<double>& m = groom.surfaceMatrix();
    // A zero homogeneous element is replaced by 1 to keep the divisions below defined.
    const double w = m(3, 3) != 0.0 ? m(3, 3) : 1.0;
    Eigen::Matrix3d linear;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) linear(r, c) = m(r, c);
    const Eigen::Matrix3d inverse = linear.inverse();
    out.reserve(points.length());
    for (unsigned i = 0; i < points.length(); ++i) {
        // With a translation of 10 along x and a scale of 2, a world point at x = 14 becomes 4
        // after the subtraction and 2 after the inverse.
        const Eigen::RowVector3d p(points[i].x - m(3, 0) / w, points[i].y - m(3, 1) / w, points[i].z - m(3, 2) / w);
        const Eigen::RowVector3d q = p * inverse;
        out.emplace_back(float(q[0]), float(q[1]), float(q[2]));
    }
    return out;
}

// A strand's root is its first vertex. A strand without vertices still takes a slot, at the
// origin, so that a position in the result remains the strand's index.
std::vector<Yvec3<float>> strandRoots(const YMavoFur& groom) {
    std::vector<Yvec3<float>> roots;
    roots.reserve(groom.numStrands());
    for (std::size_t s = 0; s < groom.numStrands(); ++s) {
        const YMavoStrand& strand = *groom.strand(s);
        roots.push_back(strand.numVertices() > 0 ? strand.vertices()[0] : Yvec3<float>(0, 0, 0));
    }
    return roots;
}

}  // namespace

// Writes, for each query, the index into `points` of the nearest one. When there are no points or
// the tree cannot be built, `nearest` keeps its size and contents, so callers size it beforehand.
void YmMavoPaintUtils::NearestIndices(const std::vector<Yvec3<float>>& points,
                                      const std::vector<Yvec3<float>>& queries, std::vector<unsigned>& nearest) {
    if (points.empty()) return;
    YMavoBVH::PointsPartition partition;
    partition.points.reserve(points.size());
    // Each point carries its original index, because the search answers with a position in the
    // partition, whose order need not be that of `points`.
    for (std::size_t i = 0; i < points.size(); ++i) partition.points.emplace_back(points[i], std::uint32_t(i));
    if (!partition.build(8)) return;
    nearest.resize(queries.size());
    const long count = long(queries.size());
#pragma omp parallel for schedule(static) if (count > 4096)
    // Each pass writes only its own element and the partition is not changed, so the passes need
    // no lock. Up to 4096 queries run on one thread.
    for (long k = 0; k < count; ++k) {
        const float q[3] = {queries[std::size_t(k)].x, queries[std::size_t(k)].y, queries[std::size_t(k)].z};
        YMavoBVH::SearchRecord best;
        if (YMavoBVH::FindNearest(best, partition, partition.bvh, q))
            nearest[std::size_t(k)] = partition.points[std::size_t(best.index)].second;
    }
}

namespace {
// Atomic, so the check can be set on one thread while another reads it. It starts as null, which
// makes FurOfNode refuse every address.
std::atomic<YmMavoPaintUtils::LiveGroomCheck> s_liveGroomCheck{nullptr};
}  // namespace

// Passing null withdraws the check, after which FurOfNode finds no groom again.
void YmMavoPaintUtils::SetLiveGroomCheck(LiveGroomCheck check) { s_liveGroomCheck.store(check); }

// Reads the groom's address from the fur node. The groom is borrowed: the callers here use it and
// do not free it. `status` may be null; when given, it is success exactly when a groom is
// returned.
YMavoFur* YmMavoPaintUtils::FurOfNode(MObject furNode, MStatus* status) {
    MStatus s;
    MFnDependencyNode fn(furNode, &s);
    if (!reported(s, __LINE__)) {
        if (status) *status = s;
        return nullptr;
    }
    // The address is taken only from the fur node's own computed plug, never from another node type.
    if (fn.typeName() != kFurNodeType) {
        if (status) *status = MStatus::kInvalidParameter;
        return nullptr;
    }
    MPlug plug = fn.findPlug("furPtr", true, &s);
    if (!s) {
        if (status) *status = s;
        return nullptr;
    }
    // A handle taken from a plug must be given back with destructHandle. The address is copied out
    // first, and the handle is released whether or not the read succeeded.
    MDataHandle handle = plug.asMDataHandle(&s);
    void* address = s ? handle.asAddr() : nullptr;
    plug.destructHandle(handle);
    // An address is only followed once it is known to be a live groom.
    const LiveGroomCheck isLiveGroom = s_liveGroomCheck.load();
    if (address && (!isLiveGroom || !isLiveGroom(address))) address = nullptr;
    if (status) *status = address ? MStatus::kSuccess : MStatus::kFailure;
    return static_cast<YMavoFur*>(address);
}

// Finds the attribute on the node, or adds it with the host type that fits the strand attribute.
// An attribute that is not paintable, or whose type id has no painted form, fails without a report
// to the host.
MStatus YmMavoPaintUtils::GetOrCreateMayaAttribute(MPlug& plug, MObject node, const AttributeInterface& attribute,
                                                   bool storable, MDGModifier* modifier) {
    if (!(attribute.flags() & YMavoStrandAttributes::Paintable)) return MStatus::kFailure;
    MStatus status;
    MFnDependencyNode fn(node, &status);
    if (!reported(status, __LINE__)) return status;
    const MString name(attribute.name().c_str());
    // An attribute that is already there is used as it stands: neither its type nor its storable
    // setting is compared with what is asked for.
    if (fn.hasAttribute(name)) {
        plug = fn.findPlug(name, true, &status);
        return reported(status, __LINE__);
    }
    const Painted kind = paintedKind(attribute.typeId());
    if (kind == Painted::None) return MStatus::kFailure;
    MFnTypedAttribute typed;
    MObject created = typed.create(name, "", mayaDataType(kind), MObject::kNullObj, &status);
    if (!reported(status, __LINE__)) return status;
    typed.setStorable(storable);
    typed.setWritable(true);
    typed.setKeyable(true);
    if (modifier) {
        status = reported(modifier->addAttribute(node, created), __LINE__);
        // The addition has to be carried out now, because the plug looked up below exists only
        // once the attribute does.
        if (status) status = reported(modifier->doIt(), __LINE__);
    } else {
        status = reported(fn.addAttribute(created), __LINE__);
    }
    if (!status) return status;
    plug = fn.findPlug(created, true, &status);
    return reported(status, __LINE__);
}

// A missing attribute is returned as a failure without being reported, as callers use this to
// probe for it.
MStatus YmMavoPaintUtils::GetMayaAttribute(MPlug& plug, MObject node, const AttributeInterface& attribute) {
    MStatus status;
    MFnDependencyNode fn(node, &status);
    if (!reported(status, __LINE__)) return status;
    plug = fn.findPlug(MString(attribute.name().c_str()), true, &status);
    return status;
}

MStatus YmMavoPaintUtils::DeleteMayaAttribute(MObject node, const AttributeInterface& attribute,
                                              MDGModifier* modifier) {
    MStatus status;
    MFnDependencyNode fn(node, &status);
    if (!reported(status, __LINE__)) return status;
    MObject existing = fn.attribute(MString(attribute.name().c_str()), &status);
    // Having nothing to remove is a success, so the call can be repeated.
    if (status == MStatus::kInvalidParameter || existing.isNull()) return MStatus::kSuccess;
    if (modifier) {
        // Through a modifier the removal is carried out at once as well, and the modifier keeps
        // what is needed to undo it.
        status = modifier->removeAttribute(node, existing);
        if (status) status = modifier->doIt();
    } else {
        status = fn.removeAttribute(existing);
    }
    return reported(status, __LINE__) ? MStatus(MStatus::kSuccess) : status;
}

// Adds the names of the groom's paintable attributes to `result`, which is not cleared. A null
// `names` selects all of them; otherwise names that the groom does not have are ignored.
MStatus YmMavoPaintUtils::GetPaintableAttributeNames(MObject furNode, MObject /*mesh*/, const MStringArray* names,
                                                     std::set<std::string>& result) {
    MStatus status;
    YMavoFur* groom = FurOfNode(furNode, &status);
    // A missing groom must not look like success, so a good status is turned into a failure here.
    if (!groom) return status ? MStatus(MStatus::kFailure) : status;
    for (const AttributeInterface* attribute : groom->attributes().attributes()) {
        if (!(attribute->flags() & YMavoStrandAttributes::Paintable)) continue;
        bool listed = names == nullptr;
        for (unsigned i = 0; names && i < names->length() && !listed; ++i)
            listed = attribute->name() == (*names)[i].asChar();
        if (listed) result.insert(attribute->name());
    }
    return MStatus::kSuccess;
}

// For an attribute "width" of the double kind the text is: makePaintable -attrType "doubleArray"
// -ui "width" "mesh" "width"; A type without a painted form gives an empty string.
std::string YmMavoPaintUtils::MakePaintableCommand(const AttributeInterface& attribute) {
    const char* type = nullptr;
    switch (paintedKind(attribute.typeId())) {
    case Painted::Int: type = "intArray"; break;
    case Painted::Double: type = "doubleArray"; break;
    case Painted::Vector: type = "vectorArray"; break;
    default: return std::string();
    }
    // The name goes in as a MEL string body: no attribute name can end the literal and run.
    const std::string name = yMavoMelStringBody(attribute.name());
    return std::string("makePaintable -attrType \"") + type + "\" -ui \"" + name + "\" \"mesh\" \"" + name + "\";";
}

// For each named paintable attribute, makes it on both nodes, fills the mesh's copy from the
// strands, registers it for painting and connects it to the fur node. `vertexToStrand` holds one
// strand index per mesh vertex, as ComputeMeshVertexToStrandArrays builds it.
MStatus YmMavoPaintUtils::SetupPaintableAttrConnections(MObject furNode, MObject mesh,
                                                        const std::vector<unsigned>& vertexToStrand,
                                                        MDGModifier* modifier, const std::set<std::string>& names) {
    MStatus status;
    YMavoFur* groom = FurOfNode(furNode, &status);
    if (!groom) return status ? MStatus(MStatus::kFailure) : status;
    MDGModifier own;
    // With the caller's modifier the graph edits can be undone by the caller. The local one only
    // carries them out and is dropped on return, with the edits left in place.
    MDGModifier& dg = modifier ? *modifier : own;
    const std::size_t numStrands = groom->numStrands();
    for (const AttributeInterface* attribute : groom->attributes().attributes()) {
        if (!(attribute->flags() & YMavoStrandAttributes::Paintable) || !names.count(attribute->name())) continue;
        MPlug meshPlug, furPlug;
        // The mesh's attribute is storable and the fur node's is not: the painted values are saved
        // with the mesh and reach the fur node through the connection. An attribute that cannot be
        // made on either node is skipped and the others go on.
        if (!GetOrCreateMayaAttribute(meshPlug, mesh, *attribute, true, &dg)) continue;
        if (!GetOrCreateMayaAttribute(furPlug, furNode, *attribute, false, &dg)) continue;

        // A vertex mapped past the groom's strands paints 0 rather than reading past them.
        std::vector<unsigned> indices(vertexToStrand);
        // The export writes `d` elements for each vertex, so the buffer is sized n * d at first. A
        // dimension of 0 is treated as 1.
        const std::size_t n = indices.size(), d = std::max(1u, attribute->dim());
        // One index out of range stops the export of this attribute as a whole, so all its
        // vertices are given 0 and not just that one.
        bool inRange = true;
        for (unsigned& s : indices) inRange = inRange && s < numStrands;
        PaintBuffer buffer;
        buffer.kind = paintedKind(attribute->typeId());
        buffer.resize(n * d);
        if (inRange && n > 0) attribute->exportPaintValues(buffer.data(), n, indices.data());
        if (d != 1) {
            // Keeps the first component of each vertex. With d = 3 and n = 4, elements 3, 6 and 9
            // move to 1, 2 and 3. Going upwards is required, since each source lies ahead of the
            // slots already overwritten.
            for (std::size_t i = 1; i < n; ++i) buffer.copy(i, buffer, i * d);
            buffer.shrink(n);
        }
        MObject data = buffer.toData(&status);
        if (reported(status, __LINE__)) {
            // The values go onto the mesh plug before it is connected, so the fur node does not
            // receive an empty array through the new connection.
            if (reported(dg.newPlugValue(meshPlug, data), __LINE__)) reported(dg.doIt(), __LINE__);
        }
        const std::string command = MakePaintableCommand(*attribute);
        reported(MGlobal::executeCommand(MString(command.c_str()), true, false), __LINE__);

        MPlugArray sources;
        furPlug.connectedTo(sources, true, false);
        // An input plug takes only one source, so an earlier connection has to be gone before the
        // new one is made. This also lets the setup be run again on connected nodes.
        for (unsigned i = 0; i < sources.length(); ++i) {
            status = reported(dg.disconnect(sources[i], furPlug), __LINE__);
            if (status) status = reported(dg.doIt(), __LINE__);
            if (!status) return status;
        }
        status = reported(dg.connect(meshPlug, furPlug), __LINE__);
        if (status) status = reported(dg.doIt(), __LINE__);
        // Unlike a failure to make an attribute, a failed connection ends the call. Attributes
        // handled before it stay connected.
        if (!status) return status;
    }
    return MStatus::kSuccess;
}

// Undoes the setup: each paintable attribute is disconnected and then removed from its source
// nodes and from the fur node. The edits are carried out step by step through the caller's
// modifier, which can undo them.
MStatus YmMavoPaintUtils::DeletePaintableAttrConnections(MObject furNode, MDGModifier& modifier,
                                                         MSelectionList* meshes) {
    MStatus status;
    YMavoFur* groom = FurOfNode(furNode, &status);
    if (!groom) return status ? MStatus(MStatus::kFailure) : status;
    MFnDependencyNode fn(furNode);
    for (const AttributeInterface* attribute : groom->attributes().attributes()) {
        if (!(attribute->flags() & YMavoStrandAttributes::Paintable)) continue;
        if (!fn.hasAttribute(MString(attribute->name().c_str()))) continue;
        MPlug furPlug;
        if (!GetMayaAttribute(furPlug, furNode, *attribute)) continue;
        MPlugArray sources;
        furPlug.connectedTo(sources, true, false);
        for (unsigned i = 0; i < sources.length(); ++i) {
            MObject source = sources[i].node();
            // Gives the caller the nodes that lost an attribute, each listed once even when
            // several attributes came from it. `meshes` may be null.
            if (meshes && !meshes->hasItem(source)) meshes->add(source);
            // The connection is undone before either end is removed, and a failure here returns
            // while both attributes still exist.
            status = reported(modifier.disconnect(sources[i], furPlug), __LINE__);
            if (status) status = reported(modifier.doIt(), __LINE__);
            if (!status) return status;
            // The result is not checked, so an attribute that cannot be removed from a source does
            // not stop the rest of the cleanup.
            DeleteMayaAttribute(source, *attribute, &modifier);
        }
        DeleteMayaAttribute(furNode, *attribute, &modifier);
    }
    return MStatus::kSuccess;
}

// The two maps are separate searches and not inverses of each other. With 1000 strands on an
// 8-vertex mesh, `strandToVertex` has 1000 entries from 0 to 7, while `vertexToStrand` has 8
// entries and names at most 8 strands. Either pointer may be null to skip that search.
MStatus YmMavoPaintUtils::ComputeMeshVertexToStrandArrays(const YMavoFur& groom, MObject mesh,
                                                          std::vector<unsigned>* strandToVertex,
                                                          std::vector<unsigned>* vertexToStrand) {
    MStatus status;
    const std::vector<Yvec3<float>> vertices = meshPointsInGroomSpace(groom, mesh, status);
    if (!status) return status;
    if (strandToVertex || vertexToStrand) {
        const std::vector<Yvec3<float>> roots = strandRoots(groom);
        if (strandToVertex) {
            // NearestIndices leaves its output alone when it has nothing to search, so sizing it
            // here guarantees one entry per strand.
            strandToVertex->resize(roots.size());
            NearestIndices(vertices, roots, *strandToVertex);
        }
        if (vertexToStrand) {
            vertexToStrand->resize(vertices.size());
            NearestIndices(roots, vertices, *vertexToStrand);
        }
    }
    return MStatus::kSuccess;
}

// Brings the connected painted array into the strand attribute. `strandToVertex` is the caller's
// cache, filled here when needed and reused for further attributes.
MStatus YmMavoPaintUtils::UpdateStrandAttrFromConnection(AttributeInterface& attribute, const YMavoFur& groom,
                                                         MObject furNode, MDataBlock& data,
                                                         std::vector<unsigned>& strandToVertex) {
    MPlug plug;
    // Without a connection there is no painted input, so the strand attribute is left untouched.
    if (!GetMayaAttribute(plug, furNode, attribute) || !plug.isConnected()) return MStatus::kFailure;
    MStatus status;
    // Only the strand count tells whether the cached map is out of date. After a change that keeps
    // the count, such as an edited mesh, the caller must clear the map to have it rebuilt.
    if (strandToVertex.size() != groom.numStrands()) {
        MPlugArray sources;
        plug.connectedTo(sources, true, false);
        for (unsigned i = 0; i < sources.length(); ++i) {
            status = ComputeMeshVertexToStrandArrays(groom, sources[i].node(), &strandToVertex, nullptr);
            if (!reported(status, __LINE__)) return status;
        }
    }
    const Painted kind = paintedKind(attribute.typeId());
    if (kind == Painted::None) return MStatus::kFailure;
    // Reading through the data block gives the value for the evaluation in progress.
    MDataHandle handle = data.inputValue(plug, &status);
    if (!reported(status, __LINE__)) return status;
    PaintBuffer painted;
    painted.kind = kind;
    status = reported(painted.fromData(handle.data()), __LINE__);
    if (!status) return status;

    // Every strand starts from its own values; those whose vertex the painted array holds take the
    // painted value in each of their components.
    const std::size_t numStrands = groom.numStrands(), d = std::max(1u, attribute.dim());
    // The map can still be too short, for instance when the plug had no source to compute it from.
    // The loop below reads one entry per strand and would run past its end.
    if (strandToVertex.size() < numStrands) return MStatus::kFailure;
    PaintBuffer values;
    values.kind = kind;
    values.resize(numStrands * d);
    if (numStrands > 0) attribute.exportPaintValues(values.data(), numStrands, nullptr);
    for (std::size_t s = 0; s < numStrands; ++s) {
        const std::size_t vertex = strandToVertex[s];
        if (vertex >= painted.size()) continue;
        // The painted array holds one element per vertex, so all components of a strand receive
        // the same value: with d = 3, strand 2 fills elements 6, 7 and 8.
        for (std::size_t c = 0; c < d; ++c) values.copy(s * d + c, painted, vertex);
    }
    // The whole array is written back in one call, so strands without a painted value get their
    // exported one again.
    if (numStrands > 0 && !attribute.importPaintValues(values.data(), nullptr)) return MStatus::kFailure;
    return MStatus::kSuccess;
}

// Finds the strand attribute by the plug's attribute name, which works because the host attributes
// are created under the strand attributes' names. A plug that belongs to no strand attribute
// returns false and changes nothing.
bool YmMavoPaintUtils::SetDirtyStrandAttrFromPlug(const MPlug& plug, YMavoFur& groom) {
    const MString name = MFnAttribute(plug.attribute()).name();
    AttributeInterface* attribute = groom.attributes().findAttribute(name.asChar());
    if (!attribute) return false;
    // The flag is added to those already set, so Paintable and the others survive.
    attribute->setFlags(attribute->flags() | YMavoStrandAttributes::PaintDirty);
    return true;
}

// Builds one JSON object with an entry per name. The name "width" is exported as the primvar
// "mavo:width" with vertex interpolation, and an empty set gives "{}". The set is ordered, so
// equal sets give equal text.
std::string YmMavoPaintUtils::USDExportJson(const std::set<std::string>& names) {
    std::string text = "{";
    bool first = true;
    for (const std::string& name : names) {
        if (!first) text += ",";
        first = false;
        text += yMavoJsonQuoted(name) + ": { \"usdAttrType\": \"primvar\", \"interpolation\": \"vertex\", "
                                        "\"usdAttrName\": " + yMavoJsonQuoted("mavo:" + name) + "}";
    }
    return text + "}";
}

MStatus YmMavoPaintUtils::EnsurePaintableMeshAttributesAreUSDExportable(MObject /*furNode*/, MObject mesh,
                                                                        const std::set<std::string>& names) {
    MStatus status;
    MFnStringData stringData;
    // The JSON becomes the new attribute's default value; no plug is set.
    MObject value = stringData.create(MString(USDExportJson(names).c_str()), &status);
    reported(status, __LINE__);
    MFnTypedAttribute typed;
    MObject attribute = typed.create("USD_UserExportedAttributesJson", "USD_UserExportedAttributesJson",
                                     MFnData::kString, value, &status);
    reported(status, __LINE__);
    MFnDependencyNode fn(mesh, &status);
    if (!reported(status, __LINE__)) return status;
    // A mesh that already has the attribute keeps it with its present value, and `names` then has
    // no effect.
    if (!fn.hasAttribute("USD_UserExportedAttributesJson")) fn.addAttribute(attribute);
    return status;
}
