// Names of objects and their components come from scripts, users and the command arguments of the
// vertex-copy command: each line of the input is added to a selection list by name, against a scene
// of a mesh, a mesh whose transform also holds an intermediate shape, a curve and a surface. A name
// must be found or refused, never crash or build more elements than its shape has.
#include <maya/MDagPath.h>
#include <maya/MFnComponent.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMesh.h>
#include <maya/MIntArray.h>
#include <maya/MObject.h>
#include <maya/MPointArray.h>
#include <maya/MSelectionList.h>
#include <maya/MString.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSeeds.h"

namespace {

// A strip of 2n vertices named <name>/<name>Shape; its transform.
MObject strip(const char* name, int n, MObject parent = MObject::kNullObj) {
    MPointArray pts;
    for (int i = 0; i < 2 * n; ++i) pts.append(MPoint(i / 2, i % 2, 0));
    MIntArray counts, connects;
    for (int q = 0; q + 1 < n; ++q) {
        counts.append(4);
        for (int v : {2 * q, 2 * q + 2, 2 * q + 3, 2 * q + 1}) connects.append(v);
    }
    MFnMesh fn;
    MObject xf = fn.create(2 * n, int(counts.length()), pts, counts, connects, parent);
    if (parent.isNull()) MFnDagNode(xf).setName(name);
    MFnDependencyNode(fn.object()).setName(MString(name) + "Shape");
    return parent.isNull() ? xf : fn.object();
}

mayasim::Session& session() {
    static mayasim::Session* s = [] {
        auto* made = new mayasim::Session();
        mayasim::setPluginPath({});
        mayasim::setScriptPath({});
        return made;
    }();
    return *s;
}

void build() {
    strip("A", 5);
    MObject b = strip("B", 4);
    // B's transform also holds an intermediate copy, as after a deformer's bind.
    MFnDagNode(strip("BOrig", 3, b)).setIntermediateObject(true);
    mayasim::executeMel("curve -d 3 -p 0 0 0 -p 1 0 0 -p 2 1 0 -p 3 1 0 -n C", false);
}

// True when the input was taken; false when it was refused.
bool readsIn(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return false;
    session();
    static bool built = false;
    if (!built) {
        build();
        built = true;
    }
    std::string line;
    bool named = false;
    for (std::size_t k = 0; k <= size; ++k) {
        if (k < size && data[k] != '\n') {
            line += char(data[k]);
            continue;
        }
        MSelectionList list;
        if (!line.empty() && list.add(MString(line.c_str()))) {
            named = true;
            for (unsigned int i = 0; i < list.length(); ++i) {
                MDagPath path;
                MObject comp;
                if (!list.getDagPath(i, path, comp) || comp.isNull()) continue;
                // No shape here has more than ten elements in any direction.
                if (MFnComponent(comp).elementCount() > 100) __builtin_trap();
            }
        }
        line.clear();
    }
    return named;
}

}  // namespace

MAVO_FUZZ_READER(readsIn)
