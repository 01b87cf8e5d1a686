// Built-in hierarchy commands: parent, group, duplicate and makeIdentity.
#include <maya/MDagModifier.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnMesh.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnNurbsSurface.h>
#include <maya/MFnTransform.h>
#include <maya/MGlobal.h>
#include <maya/MPointArray.h>
#include <maya/MQuaternion.h>
#include <maya/MSelectionList.h>
#include <maya/MTransformationMatrix.h>

#include "HostText.h"
#include "MelCommandArgs.h"
#include "detail/DataAccess.h"
#include "detail/NodeImpl.h"
#include "detail/UndoQueue.h"

namespace MayaInternal {
namespace mel {

namespace {

// A transformation keeping `current`'s pivots, rotation order and rotate axis whose matrix is `target`.
MTransformationMatrix withMatrix(const MTransformationMatrix& current, const MMatrix& target) {
    const MTransformationMatrix plain(target);
    MTransformationMatrix out = current;
    double scale[3], shear[3];
    plain.getScale(scale, MSpace::kTransform);
    plain.getShear(shear, MSpace::kTransform);
    out.setScale(scale, MSpace::kTransform);
    out.setShear(shear, MSpace::kTransform);
    // The rotate axis turns first, then the rotation: the rotation is what remains of the target's.
    out.rotateTo(current.rotationOrientation().inverse() * plain.rotation());
    out.setTranslation(MVector(), MSpace::kTransform);
    const MMatrix rest = out.asMatrix();
    out.setTranslation(
        MVector(target(3, 0) - rest(3, 0), target(3, 1) - rest(3, 1), target(3, 2) - rest(3, 2)),
        MSpace::kTransform);
    return out;
}

// Sets a transform's transformation now and keeps the change for undo.
void setTransformation(const MObject& node, const MTransformationMatrix& after) {
    MFnTransform fn(node);
    const MTransformationMatrix before = fn.transformation();
    fn.set(after);
    MObject kept = node;
    UndoQueue::instance().record(
        std::make_unique<FunctionEntry>([kept, before]() { return MFnTransform(kept).set(before); },
                                        [kept, after]() { return MFnTransform(kept).set(after); }));
}

bool isTransform(const MObject& node) {
    return node.hasFn(MFn::kTransform);
}

// Moves transforms under a new parent (null for the world); with `keepWorld` their world placement stays.
void reparent(const std::vector<MDagPath>& children, const MDagPath* parent, bool keepWorld, Position pos) {
    const MMatrix parentWorld = parent ? parent->inclusiveMatrix() : MMatrix();
    // Paths go stale when their nodes move: keep the nodes and their world matrices first.
    std::vector<MMatrix> worlds;
    std::vector<MObject> nodes;
    for (const MDagPath& c : children) {
        worlds.push_back(c.inclusiveMatrix());
        nodes.push_back(c.node());
    }
    auto mod = std::make_unique<MDagModifier>();
    for (const MObject& node : nodes) mod->reparentNode(node, parent ? parent->node() : MObject());
    commitModifier(std::move(mod), pos, "parent: the objects could not be moved");
    if (!keepWorld) return;
    for (size_t k = 0; k < nodes.size(); ++k)
        setTransformation(
            nodes[k], withMatrix(MFnTransform(nodes[k]).transformation(), worlds[k] * parentWorld.inverse()));
}

std::vector<MDagPath> transformPaths(const std::vector<std::string>& names, const char* command,
                                     Position pos) {
    std::vector<MDagPath> paths;
    for (const std::string& n : names) {
        const MDagPath p = findPathByName(n, pos);
        if (!isTransform(p.node()))
            throw MelError{pos, std::string(command) + ": " + n + " is not a transform."};
        paths.push_back(p);
    }
    return paths;
}

// parent [-w] [-r] children... parent: the last object (or the world) takes the others.
void parent(Interpreter&, CallContext& call) {
    CommandArgs a(call, {{"w", "world", 0},
                         {"r", "relative", 0},
                         {"a", "absolute", 0},
                         {"add", "addObject", 0},
                         {"s", "shape", 0}});
    std::vector<std::string> names = namesOrSelection(a.positional);
    const bool world = a.has("world");
    if (names.size() < (world ? 1u : 2u)) throw MelError{call.pos, "parent: Not enough objects or values."};
    std::unique_ptr<MDagPath> newParent;
    if (!world) {
        newParent = std::make_unique<MDagPath>(findPathByName(names.back(), call.pos));
        names.pop_back();
    }
    const std::vector<MDagPath> children = transformPaths(names, "parent", call.pos);
    for (const MDagPath& c : children)
        if (newParent && MFnDagNode(c).isParentOf(newParent->node()))
            throw MelError{call.pos, "parent: " + std::string(c.partialPathName().asChar()) +
                                         " is above its new parent."};
    std::vector<std::string> result;
    for (const MDagPath& c : children) result.push_back(MFnDagNode(c.node()).name().asChar());
    reparent(children, newParent.get(), !a.has("relative"), call.pos);
    call.result = ScriptValue::ofStrings(result);
}

// group [-n name] [-em] [-w] objects...: a new transform takes the objects; it becomes the selection.
void group(Interpreter&, CallContext& call) {
    CommandArgs a(call, {{"n", "name", 1}, {"em", "empty", 0}, {"w", "world", 0}, {"p", "parent", 1}});
    std::vector<MDagPath> children;
    if (!a.has("empty")) {
        children = transformPaths(namesOrSelection(a.positional), "group", call.pos);
        if (children.empty()) throw MelError{call.pos, "group: Not enough objects or values."};
    }
    // The group goes where all the objects are, when they share a parent; otherwise under the world.
    MObject where;
    if (a.has("parent")) {
        where = findPathByName(a.text("parent"), call.pos).node();
    } else if (!children.empty() && !a.has("world")) {
        MDagPath common = children[0];
        common.pop();
        bool shared = true;
        for (const MDagPath& c : children) {
            MDagPath up = c;
            up.pop();
            if (!(up == common)) shared = false;
        }
        if (shared && common.length() > 0) where = common.node();
    }
    auto mod = std::make_unique<MDagModifier>();
    MStatus s;
    const MObject groupNode = mod->createNode("transform", where, &s);
    if (!s) throw MelError{call.pos, "group: the group could not be made"};
    mod->renameNode(groupNode, MayaInternal::toMString(a.has("name") ? a.text("name") : "group1"));
    commitModifier(std::move(mod), call.pos, "group: the group could not be made");
    MDagPath groupPath;
    MDagPath::getAPathTo(groupNode, groupPath);
    if (!children.empty()) reparent(children, &groupPath, true, call.pos);
    MSelectionList before;
    MGlobal::getActiveSelectionList(before);
    MGlobal::select(groupNode, MGlobal::kReplaceList);
    recordSelectionChange(before);
    call.result = ScriptValue::ofString(MFnDagNode(groupNode).name().asChar());
}

// Makes a node of `source`'s type under `parent` (null for the world) and gives it a copy of `source`'s
// attribute values; children follow.
MObject duplicateTree(const MObject& source, const MObject& parentNode, MDagModifier& mod,
                      std::vector<std::pair<MObject, MObject>>& made, Position pos) {
    MFnDagNode fn(source);
    MStatus s;
    MObject copy = mod.createNode(fn.typeName(), parentNode, &s);
    if (!s || copy.isNull())
        throw MelError{pos, "duplicate: " + std::string(fn.name().asChar()) + " cannot be duplicated"};
    // A shape made without a parent came with a transform: the copy is that shape.
    if (!(MFnDependencyNode(copy).typeName() == fn.typeName()) && MFnDagNode(copy).childCount() > 0)
        copy = MFnDagNode(copy).child(0);
    mod.renameNode(copy, fn.name());
    made.emplace_back(source, copy);
    for (unsigned int k = 0; k < fn.childCount(); ++k) duplicateTree(fn.child(k), copy, mod, made, pos);
    return copy;
}

void duplicate(Interpreter&, CallContext& call) {
    CommandArgs a(call, {{"n", "name", 1}, {"rr", "returnRootsOnly", 0}});
    std::vector<std::string> result;
    for (const std::string& name : namesOrSelection(a.positional)) {
        const MDagPath path = findPathByName(name, call.pos);
        MDagPath up = path;
        up.pop();
        auto mod = std::make_unique<MDagModifier>();
        std::vector<std::pair<MObject, MObject>> made;
        const MObject root =
            duplicateTree(path.node(), up.length() > 0 ? up.node() : MObject(), *mod, made, call.pos);
        if (a.has("name")) mod->renameNode(root, MayaInternal::toMString(a.text("name")));
        commitModifier(std::move(mod), call.pos, "duplicate: " + name + " could not be duplicated");
        // The copies take the originals' values (geometry included); connections are not copied.
        for (const auto& pair : made) {
            NodePtr from = nodeOf(pair.first), to = nodeOf(pair.second);
            if (!from || !to) continue;
            noteLevelChange();
            for (const auto& entry : from->values)
                if (!from->isDynamic(entry.first)) to->values[entry.first] = deepCopy(entry.second);
        }
        result.push_back(MFnDagNode(root).name().asChar());
    }
    call.result = ScriptValue::ofStrings(result);
}

// Transforms the geometry of a shape by `m` now and keeps the change for undo.
void transformShape(const MDagPath& shape, const MMatrix& m) {
    const MObject node = shape.node();
    MDagPath kept = shape;
    if (node.hasFn(MFn::kMesh)) {
        MFnMesh fn(shape);
        MPointArray before, after;
        fn.getPoints(before);
        for (const MPoint& p : before) after.append(p * m);
        fn.setPoints(after);
        UndoQueue::instance().record(std::make_unique<FunctionEntry>(
            [kept, before]() mutable { return MFnMesh(kept).setPoints(before); },
            [kept, after]() mutable { return MFnMesh(kept).setPoints(after); }));
    } else if (node.hasFn(MFn::kNurbsCurve)) {
        MFnNurbsCurve fn(shape);
        MPointArray before, after;
        fn.getCVs(before);
        for (const MPoint& p : before) after.append(p * m);
        auto set = [kept](const MPointArray& points) {
            MFnNurbsCurve curve(kept);
            MStatus s = curve.setCVs(points);
            curve.updateCurve();
            return s;
        };
        set(after);
        UndoQueue::instance().record(std::make_unique<FunctionEntry>([set, before]() { return set(before); },
                                                                     [set, after]() { return set(after); }));
    }
}

// Freezes the chosen parts of a transform (and of the transforms below it) into the geometry below.
void freeze(const MDagPath& path, bool translate, bool rotate, bool scale) {
    const MObject node = path.node();
    MFnTransform fn(node);
    const MMatrix before = fn.transformation().asMatrix();
    MTransformationMatrix frozen = fn.transformation();
    if (translate) frozen.setTranslation(MVector(), MSpace::kTransform);
    if (rotate) frozen.rotateTo(MQuaternion());
    if (scale) {
        const double one[3] = {1, 1, 1}, zero[3] = {0, 0, 0};
        frozen.setScale(one, MSpace::kTransform);
        frozen.setShear(zero, MSpace::kTransform);
    }
    // Pivots keep their place in the parent's space; moving them balanced leaves the matrix as it is.
    const MMatrix kept = frozen.asMatrix();
    const MMatrix toNew = before * kept.inverse();
    frozen.setRotatePivot(frozen.rotatePivot(MSpace::kTransform) * toNew, MSpace::kTransform, true);
    frozen.setScalePivot(frozen.scalePivot(MSpace::kTransform) * toNew, MSpace::kTransform, true);
    setTransformation(node, frozen);
    const MMatrix change = before * frozen.asMatrix().inverse();
    for (unsigned int k = 0; k < path.childCount(); ++k) {
        MDagPath child = path;
        child.push(path.child(k));
        if (isTransform(child.node())) {
            const MTransformationMatrix current = MFnTransform(child.node()).transformation();
            setTransformation(child.node(), withMatrix(current, current.asMatrix() * change));
            freeze(child, translate, rotate, scale);
        } else {
            transformShape(child, change);
        }
    }
}

// makeIdentity -apply 1 [-t] [-r] [-s] objects: without any of the three, all three are frozen.
void makeIdentity(Interpreter&, CallContext& call) {
    CommandArgs a(call, {{"a", "apply", 1},
                         {"t", "translate", 1},
                         {"r", "rotate", 1},
                         {"s", "scale", 1},
                         {"n", "normal", 1},
                         {"pn", "preserveNormals", 1},
                         {"jo", "jointOrient", 0}});
    if (!a.has("apply") || !boolOf(a.value("apply"), call.pos))
        throw MelError{call.pos, "makeIdentity: only -apply true is supported"};
    const bool any = a.has("translate") || a.has("rotate") || a.has("scale");
    const bool t = any ? a.has("translate") && boolOf(a.value("translate"), call.pos) : true;
    const bool r = any ? a.has("rotate") && boolOf(a.value("rotate"), call.pos) : true;
    const bool s = any ? a.has("scale") && boolOf(a.value("scale"), call.pos) : true;
    for (const MDagPath& p : transformPaths(namesOrSelection(a.positional), "makeIdentity", call.pos))
        freeze(p, t, r, s);
}

}  // namespace

void addDagCommands(Interpreter& interpreter) {
    interpreter.addBuiltin("parent", parent);
    interpreter.addBuiltin("group", group);
    interpreter.addBuiltin("duplicate", duplicate);
    interpreter.addBuiltin("makeIdentity", makeIdentity);
}

}  // namespace mel
}  // namespace MayaInternal
