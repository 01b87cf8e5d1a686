#pragma once
// For the targets that build their scene through the groomer's commands: a fur node grown on a mesh
// by ymMavoCreate (their targets add tools/ymMavoDemo to their include paths).

#include <maya/MCommandResult.h>
#include <maya/MDagPath.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MSelectionList.h>
#include <maya/MStringArray.h>
#include <mayasim/Scripting.h>

#include <string>

#include "FuzzCommandScene.h"
#include "SampleScene.h"

namespace fuzzgrownfur {

/// A fur node grown on `mesh` by ymMavoCreate, renamed `name` with shape `name`Shape.
inline void growFur(const std::string& mesh, const std::string& name, double density) {
    using fuzzcommandscene::require;
    MCommandResult r;
    require(bool(mayasim::executeMel("select -r " + mesh + "; ymMavoCreate -cm -dns " + std::to_string(density) +
                                         " " + mesh,
                                     r, false)),
            "ymMavoCreate on " + mesh);
    MStringArray made;
    r.getResult(made);
    require(made.length() == 1, "one fur node on " + mesh);
    fuzzcommandscene::run("rename " + std::string(made[0].asChar()) + " " + name);
    MSelectionList list;
    MDagPath path;
    require(list.add(name.c_str()) && list.getDagPath(0, path) && path.extendToShape(), "the fur node's shape");
    MFnDependencyNode(path.node()).setName((name + "Shape").c_str());
    const YMavoFur* groom = mainjob::nodeGroom(path.node());
    require(groom != nullptr, "a groom on " + name);
}

}  // namespace fuzzgrownfur
