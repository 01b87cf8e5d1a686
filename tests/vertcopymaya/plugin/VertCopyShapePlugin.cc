// A small plug-in shape for the vertex-copy tests: its geometry is a mesh strip of ten vertices
// (two rows) computed from one input, moved along x by "offset", and published on "outGeometry",
// which the shape names as its local output. A second shape names a numeric attribute, which is no
// geometry. Loaded by path, as a user's plug-in is.
#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MFnMesh.h>
#include <maya/MFnMeshData.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnPlugin.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MIntArray.h>
#include <maya/MPointArray.h>
#include <maya/MPxSurfaceShape.h>
#include <maya/MTypeId.h>

namespace {

class StripShape : public MPxSurfaceShape {
public:
    static const MTypeId id;
    static MObject offset;
    static MObject outGeometry;

    static void* creator() { return new StripShape; }
    static MStatus initialize() {
        MFnNumericAttribute n;
        offset = n.create("offset", "ofs", MFnNumericData::kDouble, 0.0);
        MFnTypedAttribute t;
        outGeometry = t.create("outGeometry", "ogm", MFnData::kMesh);
        t.setWritable(false);
        t.setStorable(false);
        MStatus s = addAttribute(offset);
        if (s) s = addAttribute(outGeometry);
        if (s) s = attributeAffects(offset, outGeometry);
        return s;
    }

    MObject localShapeOutAttr() const override { return outGeometry; }

    MStatus compute(const MPlug& plug, MDataBlock& block) override {
        if (plug != outGeometry) return MStatus::kUnknownParameter;
        const double dx = block.inputValue(offset).asDouble();
        const int n = 10;
        MPointArray pts;
        for (int i = 0; i < n; ++i) pts.append(MPoint(i / 2 + dx, i % 2, 0));
        MIntArray counts, connects;
        for (int q = 0; q + 1 < n / 2; ++q) {
            counts.append(4);
            for (int v : {2 * q, 2 * q + 2, 2 * q + 3, 2 * q + 1}) connects.append(v);
        }
        MFnMeshData dataFn;
        MObject data = dataFn.create();
        MFnMesh mesh;
        mesh.create(n, int(counts.length()), pts, counts, connects, data);
        block.outputValue(outGeometry).set(data);
        block.setClean(plug);
        return MStatus::kSuccess;
    }
};

const MTypeId StripShape::id(0x7F4A1);
MObject StripShape::offset;
MObject StripShape::outGeometry;

// Names an attribute that carries no geometry.
class NumberShape : public MPxSurfaceShape {
public:
    static const MTypeId id;
    static MObject value;

    static void* creator() { return new NumberShape; }
    static MStatus initialize() {
        MFnNumericAttribute n;
        value = n.create("value", "val", MFnNumericData::kDouble, 0.0);
        return addAttribute(value);
    }
    MObject localShapeOutAttr() const override { return value; }
};

const MTypeId NumberShape::id(0x7F4A2);
MObject NumberShape::value;

}  // namespace

MStatus initializePlugin(MObject obj) {
    MFnPlugin plugin(obj, "tests", "1.0", "Any");
    MStatus s = plugin.registerShape("vcStripShape", StripShape::id, StripShape::creator, StripShape::initialize);
    if (!s) return s;
    s = plugin.registerShape("vcNumberShape", NumberShape::id, NumberShape::creator, NumberShape::initialize);
    if (!s) plugin.deregisterNode(StripShape::id);
    return s;
}

MStatus uninitializePlugin(MObject obj) {
    MFnPlugin plugin(obj);
    MStatus a = plugin.deregisterNode(NumberShape::id);
    MStatus b = plugin.deregisterNode(StripShape::id);
    return !a ? a : b;
}
