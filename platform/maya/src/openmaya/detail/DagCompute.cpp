#include "detail/DagCompute.h"

#include <maya/MIntArray.h>
#include <maya/MPoint.h>
#include <maya/MVectorArray.h>

#include "detail/Dag.h"
#include "detail/GeometryData.h"
#include "detail/Graph.h"
#include "detail/HostPlugs.h"
#include "detail/NodeRegistry.h"
#include "detail/Nurbs.h"
#include "detail/TransformChannels.h"

namespace MayaInternal {

namespace {

const Attribute* builtinAttr(const char* type, const char* name) {
    return NodeRegistry::instance().builtinAttribute(type, name).get();
}

struct DagAttrs {
    const Attribute* matrix = builtinAttr("dagNode", "matrix");
    const Attribute* inverseMatrix = builtinAttr("dagNode", "inverseMatrix");
    const Attribute* worldMatrix = builtinAttr("dagNode", "worldMatrix");
    const Attribute* worldInverseMatrix = builtinAttr("dagNode", "worldInverseMatrix");
    const Attribute* parentMatrix = builtinAttr("dagNode", "parentMatrix");
    const Attribute* parentInverseMatrix = builtinAttr("dagNode", "parentInverseMatrix");
    const Attribute* xformMatrix = builtinAttr("transform", "xformMatrix");
};

const DagAttrs& dagAttrs() {
    static const DagAttrs a;
    return a;
}

PlugPath pathOf(const Attribute* a, int index = -1) {
    PlugPath p = NodeImpl::pathTo(const_cast<Attribute*>(a)->shared_from_this());
    if (index >= 0) p.back().index = index;
    return p;
}

void storeMatrix(NodeImpl& node, const Attribute* a, int index, const MMatrix& m) {
    storeComputed(node, pathOf(a, index), std::make_shared<MatrixData>(m));
}

// The instances a plug of an array output asks for: its element, or every instance.
std::vector<int> instancesAsked(const PlugRef& r, size_t count) {
    std::vector<int> out;
    if (r.path[0].index >= 0) {
        out.push_back(r.path[0].index);
    } else {
        for (size_t i = 0; i < count; ++i) out.push_back(static_cast<int>(i));
    }
    return out;
}

void finishArray(NodeImpl& node, const PlugRef& r) {
    if (r.path[0].index < 0) Graph::instance().markClean(node, PlugPath{r.path[0]});
}

// A geometry output: the input's data copied, carrying `matrix`.
DataPtr copyWithMatrix(const DataPtr& source, const MMatrix& matrix) {
    if (!source) return nullptr;
    DataPtr copy = source->clone();
    copy->geometryMatrix = matrix;
    return copy;
}

// The local geometry of a shape (from its input attribute) and its world-space copies per instance.
MStatus geometryCompute(NodeImpl& node, const MPlug& plug, MDataBlock& block, const char* type,
                        const char* input, const char* local, const char* worldArray) {
    const PlugRef& r = *plugRef(plug);
    const Attribute* top = r.path[0].attr.get();
    if (top == builtinAttr(type, local)) {
        DataPtr in = plugData(node, builtinPath(type, input));
        storeComputed(node, builtinPath(type, local), copyWithMatrix(in, MMatrix()));
        return MStatus::kSuccess;
    }
    if (top == builtinAttr(type, worldArray)) {
        auto dag = dagOf(node.shared_from_this());
        const size_t count = Dag::allPaths(dag).size();
        const DataPtr base = plugData(node, builtinPath(type, local));
        for (int i : instancesAsked(r, count)) {
            const MMatrix world = plugMatrix(node, builtinPath("dagNode", "worldMatrix", i));
            storeComputed(node, builtinPath(type, worldArray, i), copyWithMatrix(base, world));
        }
        finishArray(node, r);
        return MStatus::kSuccess;
    }
    return dagCompute(node, plug, block);
}

}  // namespace

MStatus dagCompute(NodeImpl& node, const MPlug& plug, MDataBlock&) {
    const PlugRef* r = plugRef(plug);
    auto dag = dagOf(node.shared_from_this());
    if (!r || r->path.empty() || !dag) return MStatus::kUnknownParameter;
    const DagAttrs& a = dagAttrs();
    const Attribute* top = r->path[0].attr.get();
    if (top == a.matrix || top == a.inverseMatrix || top == a.xformMatrix) {
        const MMatrix local = dag->isTransform() ? readChannels(node).asMatrix() : MMatrix();
        storeMatrix(node, a.matrix, -1, local);
        storeMatrix(node, a.inverseMatrix, -1, local.inverse());
        if (dag->isTransform()) storeMatrix(node, a.xformMatrix, -1, local);
        return MStatus::kSuccess;
    }
    if (top == a.worldMatrix || top == a.worldInverseMatrix || top == a.parentMatrix ||
        top == a.parentInverseMatrix) {
        const std::vector<DagNodes> paths = Dag::allPaths(dag);
        const bool transform = dag->isTransform();
        static const PlugPath offset = builtinPath("transform", "offsetParentMatrix");
        const MMatrix local = Dag::localMatrix(*dag) * (transform ? plugMatrix(node, offset) : MMatrix());
        const bool inherits = Dag::inheritsTransform(*dag);
        for (int i : instancesAsked(*r, paths.size())) {
            MMatrix parent;
            if (i < static_cast<int>(paths.size()) && paths[i].size() > 1) {
                const DagNodes up(paths[i].begin(), paths[i].end() - 1);
                parent = plugMatrix(*up.back(), builtinPath("dagNode", "worldMatrix",
                                                            static_cast<int>(Dag::instanceNumber(up))));
            }
            // The parent's transformation does not reach a node that does not inherit it.
            const MMatrix world = inherits ? local * parent : local;
            storeMatrix(node, a.parentMatrix, i, parent);
            storeMatrix(node, a.parentInverseMatrix, i, parent.inverse());
            storeMatrix(node, a.worldMatrix, i, world);
            storeMatrix(node, a.worldInverseMatrix, i, world.inverse());
        }
        finishArray(node, *r);
        return MStatus::kSuccess;
    }
    return MStatus::kUnknownParameter;
}

MStatus meshCompute(NodeImpl& node, const MPlug& plug, MDataBlock& block) {
    return geometryCompute(node, plug, block, "mesh", "inMesh", "outMesh", "worldMesh");
}

MStatus curveCompute(NodeImpl& node, const MPlug& plug, MDataBlock& block) {
    const PlugRef& r = *plugRef(plug);
    static const char* info[] = {"degree", "spans", "form", "minValue", "maxValue"};
    for (const char* name : info) {
        if (r.path[0].attr.get() != builtinAttr("nurbsCurve", name)) continue;
        auto data = std::dynamic_pointer_cast<CurveData>(plugData(node, builtinPath("nurbsCurve", "local")));
        const CurveGeom g = data ? data->geom : CurveGeom();
        double start = 0, end = 0;
        if (data) nurbs::domain(g.knots, g.degree, static_cast<int>(g.cvs.size()), start, end);
        storeComputedNumber(node, builtinPath("nurbsCurve", "degree"), g.degree);
        storeComputedNumber(node, builtinPath("nurbsCurve", "spans"),
                            data ? static_cast<double>(g.cvs.size()) - g.degree : 0);
        storeComputedNumber(node, builtinPath("nurbsCurve", "form"), data ? g.form - 1 : 0);
        storeComputedNumber(node, builtinPath("nurbsCurve", "minValue"), start);
        storeComputedNumber(node, builtinPath("nurbsCurve", "maxValue"), end);
        return MStatus::kSuccess;
    }
    return geometryCompute(node, plug, block, "nurbsCurve", "create", "local", "worldSpace");
}

MStatus surfaceCompute(NodeImpl& node, const MPlug& plug, MDataBlock& block) {
    return geometryCompute(node, plug, block, "nurbsSurface", "create", "local", "worldSpace");
}

MStatus lightCompute(NodeImpl& node, const MPlug& plug, MDataBlock& block) {
    const PlugRef& r = *plugRef(plug);
    const Attribute* dir = builtinAttr("light", "lightDirection");
    if (r.path[0].attr.get() != dir) return dagCompute(node, plug, block);
    // A light shines down its negative z axis.
    MVector d = MVector(0, 0, -1) * plugMatrix(node, builtinPath("dagNode", "worldMatrix", 0));
    d.normalize();
    const PlugPath path = builtinPath("light", "lightDirection");
    for (int c = 0; c < 3; ++c) storeComputedNumber(node, path, d[c], c);
    return MStatus::kSuccess;
}

MStatus locatorCompute(NodeImpl& node, const MPlug& plug, MDataBlock& block) {
    const PlugRef& r = *plugRef(plug);
    if (r.path[0].attr.get() != builtinAttr("locator", "worldPosition")) return dagCompute(node, plug, block);
    const PlugPath local = builtinPath("locator", "localPosition");
    const MPoint p(plugNumber(node, local, 0), plugNumber(node, local, 1), plugNumber(node, local, 2));
    const size_t count = Dag::allPaths(dagOf(node.shared_from_this())).size();
    for (int i : instancesAsked(r, count)) {
        const MPoint w = p * plugMatrix(node, builtinPath("dagNode", "worldMatrix", i));
        const PlugPath path = builtinPath("locator", "worldPosition", i);
        for (int c = 0; c < 3; ++c) storeComputedNumber(node, path, w[c], c);
    }
    finishArray(node, r);
    return MStatus::kSuccess;
}

// The uniform and gravity fields push every point by magnitude times direction (the direction taken as
// given, not normalised), nothing beyond maxDistance from the field when useMaxDistance is on. A field
// with an attenuation other than 0, or of any other field type, is not modelled: its outputForce gets
// no value and the compute answers kNotImplemented rather than give a force Maya would not.
MStatus fieldCompute(NodeImpl& node, const MPlug& plug, MDataBlock& block) {
    const PlugRef& r = *plugRef(plug);
    if (r.path[0].attr.get() != builtinAttr("field", "outputForce")) return dagCompute(node, plug, block);
    const MFn::Type type = node.apiType();
    if ((type != MFn::kUniform && type != MFn::kGravity) ||
        plugNumber(node, builtinPath("field", "attenuation")) != 0.0)
        return MStatus::kNotImplemented;
    const double magnitude = plugNumber(node, builtinPath("field", "magnitude"));
    const PlugPath direction = attrPath(node, "direction");
    const MVector force = magnitude * MVector(plugNumber(node, direction, 0), plugNumber(node, direction, 1),
                                              plugNumber(node, direction, 2));
    const bool limited = plugNumber(node, builtinPath("field", "useMaxDistance")) != 0.0;
    const double maxDistance = plugNumber(node, builtinPath("field", "maxDistance"));
    const MMatrix world = plugMatrix(node, builtinPath("dagNode", "worldMatrix", 0));
    const MPoint centre(world(3, 0), world(3, 1), world(3, 2));

    std::vector<int> elements;
    if (r.path[0].index >= 0) {
        elements.push_back(r.path[0].index);
    } else {
        MPlug inputs = makePlug(node.shared_from_this(), builtinPath("field", "inputData"));
        MIntArray present;
        inputs.getExistingArrayAttributeIndices(present);
        for (unsigned int k = 0; k < present.length(); ++k) elements.push_back(present[k]);
    }
    const AttrPtr positionsAttr = NodeRegistry::instance().builtinAttribute("field", "inputPositions");
    for (int b : elements) {
        PlugPath positionsPath = builtinPath("field", "inputData", b);
        positionsPath.push_back(PlugStep{positionsAttr, -1});
        const auto positions = std::dynamic_pointer_cast<VectorArrayData>(plugData(node, positionsPath));
        MVectorArray forces;
        if (positions) {
            forces.setLength(positions->value.length());
            for (unsigned int i = 0; i < forces.length(); ++i) {
                const bool inside = !limited || (MPoint(positions->value[i]) - centre).length() <= maxDistance;
                forces[i] = inside ? force : MVector(0.0, 0.0, 0.0);
            }
        }
        storeComputed(node, builtinPath("field", "outputForce", b), std::make_shared<VectorArrayData>(forces));
    }
    finishArray(node, r);
    return MStatus::kSuccess;
}

}  // namespace MayaInternal
