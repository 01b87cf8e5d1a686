#pragma once
// The main job's sample scene, shared with the tests that drive the plug-in as the job does: a
// domed mesh to grow fur on, and the groom a fur node shows.
#include <maya/MDataHandle.h>
#include <maya/MFloatArray.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMesh.h>
#include <maya/MIntArray.h>
#include <maya/MObject.h>
#include <maya/MPlug.h>
#include <maya/MPointArray.h>

#include <cmath>

class YMavoFur;

namespace mainjob {

// A gently domed sheet of n x n quads over [-1, 1]^2, with UVs, so that grown strands lean apart.
inline MObject makeSampleMesh(int n) {
    MPointArray points;
    MFloatArray u, v;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            const double x = 2.0 * i / n - 1.0, z = 2.0 * j / n - 1.0;
            points.append(MPoint(x, 0.3 * std::cos(0.5 * M_PI * x) * std::cos(0.5 * M_PI * z), z));
            u.append(float(i) / float(n));
            v.append(float(j) / float(n));
        }
    MIntArray counts, connects;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            counts.append(4);
            const int a = j * (n + 1) + i;
            // Counter-clockwise seen from above, so the normals point up (+y).
            connects.append(a);
            connects.append(a + n + 1);
            connects.append(a + n + 2);
            connects.append(a + 1);
        }
    MFnMesh fn;
    MObject made = fn.create(int(points.length()), int(counts.length()), points, counts, connects, u, v);
    fn.assignUVs(counts, connects);
    return made;
}

// The groom the fur node shows, brought up to date: reading "update" runs the node's update, and
// "furPtr" carries the address of the node's groom inside the plug-in.
inline const YMavoFur* nodeGroom(const MObject& furShape) {
    const MFnDependencyNode fn(furShape);
    fn.findPlug(MString("update"), true).asBool();
    const MPlug plug = fn.findPlug(MString("furPtr"), true);
    MStatus status;
    MDataHandle handle = plug.asMDataHandle(&status);
    const void* address = status ? handle.asAddr() : nullptr;
    plug.destructHandle(handle);
    return static_cast<const YMavoFur*>(address);
}

}  // namespace mainjob
