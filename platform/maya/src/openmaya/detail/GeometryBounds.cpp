#include "detail/GeometryBounds.h"

#include "detail/Access.h"
#include "detail/Dag.h"
#include "detail/GeometryData.h"
#include "detail/HostPlugs.h"

namespace MayaInternal {

MBoundingBox objectBounds(DagNodeImpl& node) {
    MBoundingBox box;
    if (node.isTransform()) {
        for (const DagPtr& c : node.children) {
            MBoundingBox b = objectBounds(*c);
            if (ApiAccess::isEmpty(b)) continue;
            b.transformUsing(Dag::localMatrix(*c));
            box.expand(b);
        }
        return box;
    }
    const char* output = node.type->isA("mesh") ? "outMesh" : "local";
    DataPtr data = plugData(node, attrPath(node, output));
    if (auto mesh = std::dynamic_pointer_cast<MeshData>(data)) {
        for (int i = 0; i < mesh->geom.numVertices(); ++i) box.expand(mesh->geom.point(i));
    } else if (auto curve = std::dynamic_pointer_cast<CurveData>(data)) {
        for (MPoint p : curve->geom.cvs)
            box.expand(curve->geom.rational ? p.cartesianize() : MPoint(p.x, p.y, p.z));
    } else if (auto surface = std::dynamic_pointer_cast<SurfaceData>(data)) {
        for (MPoint p : surface->geom.cvs)
            box.expand(surface->geom.rational ? p.cartesianize() : MPoint(p.x, p.y, p.z));
    } else if (node.type->isA("locator")) {
        const PlugPath lp = attrPath(node, "localPosition"), ls = attrPath(node, "localScale");
        const MPoint c(plugNumber(node, lp, 0), plugNumber(node, lp, 1), plugNumber(node, lp, 2));
        const MVector s(plugNumber(node, ls, 0), plugNumber(node, ls, 1), plugNumber(node, ls, 2));
        box.expand(c - s);
        box.expand(c + s);
    }
    return box;
}

}  // namespace MayaInternal
