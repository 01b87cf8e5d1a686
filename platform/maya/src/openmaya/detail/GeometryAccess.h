#pragma once
// Where a geometry function set reads and writes: a data object itself, or a shape node, read from its
// evaluated output and written into its input attribute (which then dirties what it feeds).
#include <maya/MDagPath.h>
#include <maya/MMatrix.h>
#include <maya/MObject.h>
#include <maya/MPointArray.h>

#include <memory>
#include <utility>

#include "detail/Dag.h"
#include "detail/GeometryData.h"
#include "detail/Graph.h"
#include "detail/HostPlugs.h"

namespace MayaInternal {

template <class D>
class GeometryAccess {
public:
    // `type`, `input` and `output`: the shape type and its geometry attributes ("mesh", "inMesh", "outMesh").
    GeometryAccess(const MObject& object, const MDagPath& path, const char* type, const char* input,
                   const char* output)
        : fObject(object), fPath(path), fType(type), fInput(input), fOutput(output) {}

    std::shared_ptr<D> read() const {
        if (auto data = std::dynamic_pointer_cast<D>(dataOf(fObject))) return data;
        DagPtr node = dagOf(fObject);
        if (!node || !node->type->isA(fType)) return nullptr;
        return std::dynamic_pointer_cast<D>(plugData(*node, builtinPath(fType, fOutput)));
    }

    // The data to change in place; call commit() afterwards.
    std::shared_ptr<D> write() const {
        if (auto data = std::dynamic_pointer_cast<D>(dataOf(fObject))) return data;
        DagPtr node = dagOf(fObject);
        if (!node || !node->type->isA(fType)) return nullptr;
        const PlugPath path = builtinPath(fType, fInput);
        // The shape's present geometry seeds its input the first time.
        std::shared_ptr<D> current = read();
        PlugData* level = node->locate(path, true);
        if (!level) return nullptr;
        auto data = std::dynamic_pointer_cast<D>(level->value.data);
        if (!data) {
            data = current ? std::make_shared<D>(*current) : std::make_shared<D>();
            data->geometryMatrix = MMatrix();
            level->value.data = data;
        }
        return data;
    }

    void commit() const {
        DagPtr node = dagOf(fObject);
        if (node) Graph::instance().changedInPlace(*node, builtinPath(fType, fInput));
    }

    // The matrix of world space: the path's, or the one data carries; false without either.
    bool worldMatrix(MMatrix& m) const {
        if (auto data = dataOf(fObject)) {
            m = data->geometryMatrix;
            return true;
        }
        if (!fPath.isValid()) return false;
        m = fPath.inclusiveMatrix();
        return true;
    }

    // The matrix for a space: null for object space, the world matrix for world space; false when world
    // space is asked without a path or carried matrix.
    bool spaceMatrix(MSpace::Space space, MMatrix& storage, const MMatrix*& m) const {
        m = nullptr;
        if (space != MSpace::kWorld) return true;
        if (!worldMatrix(storage)) return false;
        m = &storage;
        return true;
    }

    // Replaces every CV by `points`, given in `space`; the count must match. Non-rational geometry keeps
    // its CVs cartesian.
    MStatus writeCVs(const MPointArray& points, MSpace::Space space) const {
        MMatrix storage;
        const MMatrix* m;
        if (!spaceMatrix(space, storage, m)) return MStatus::kInvalidParameter;
        auto d = write();
        if (!d || points.length() != d->geom.cvs.size()) return MStatus::kInvalidParameter;
        const MMatrix inverse = m ? m->inverse() : MMatrix();
        for (unsigned int i = 0; i < points.length(); ++i) {
            MPoint p = m ? points[i] * inverse : points[i];
            if (!d->geom.rational) p.cartesianize();
            d->geom.cvs[i] = p;
        }
        commit();
        return MStatus::kSuccess;
    }

private:
    MObject fObject;
    MDagPath fPath;
    const char* fType;
    const char* fInput;
    const char* fOutput;
};

// Where a new geometry goes: into data of the right kind, under a transform, or under a new transform.
// Fills `data` with the object to write and returns the object create() returns; null on a bad owner.
template <class D>
MObject placeGeometry(const MObject& parentOrOwner, const char* shapeType, const char* input,
                      std::shared_ptr<D>& data, MObject& attachTo, MStatus* status) {
    if (auto owner = std::dynamic_pointer_cast<D>(dataOf(parentOrOwner))) {
        data = owner;
        attachTo = parentOrOwner;
        return parentOrOwner;
    }
    DagPtr parent = parentOrOwner.isNull() ? nullptr : dagOf(parentOrOwner);
    if ((!parentOrOwner.isNull() && !parent) || (parent && !parent->isTransform() && !parent->isWorld())) {
        if (status) *status = MStatus::kInvalidParameter;
        return MObject();
    }
    DagPtr made;
    DagPtr shape =
        Dag::create(NodeRegistry::instance().findType(shapeType), std::string(), parent, status, &made);
    if (!shape) return MObject();
    data = std::make_shared<D>();
    setPlugData(*shape, builtinPath(shapeType, input), data);
    attachTo = shape->object();
    return made ? made->object() : shape->object();
}

// Places a finished geometry as placeGeometry does, points a function set's object and path at
// where it went, and tells the graph of the new input. Returns what create() and copy() return.
template <class D, class G>
MObject placeAndAttach(G geom, const MObject& parentOrOwner, const char* shapeType, const char* input,
                       const char* output, MObject& object, MDagPath& path, MStatus* status) {
    std::shared_ptr<D> data;
    MObject attachTo;
    MObject result = placeGeometry<D>(parentOrOwner, shapeType, input, data, attachTo, status);
    if (!data) return MObject();
    data->geom = std::move(geom);
    object = attachTo;
    path = MDagPath();
    if (dagOf(attachTo)) MDagPath::getAPathTo(attachTo, path);
    GeometryAccess<D>(object, path, shapeType, input, output).commit();
    if (status) *status = MStatus::kSuccess;
    return result;
}

}  // namespace MayaInternal
