/*
 * Parses the ymMavoPelt flags into one mode and a target list, then runs that mode on the scene.
 * parseArgs fills the option members and targets, doIt answers the listing mode itself and passes
 * the rest to redoIt, and redoIt starts a new MDagModifier and branches to creating, painting or
 * unpainting. The modes read stored members instead of arguments, because a redo comes without a
 * new parse. Painting goes from the pelt's map back to the mesh that feeds it, puts an attribute
 * there, connects it and records its name in a process-wide set that the unpaint mode later
 * empties.
 */
#include "pelt/maya/YmPeltCmd.h"

#include <maya/MArgDatabase.h>
#include <maya/MDagPathArray.h>
#include <maya/MDoubleArray.h>
#include <maya/MFloatArray.h>
#include <maya/MFn.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnMesh.h>
#include <maya/MFnSingleIndexedComponent.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MFnVectorArrayData.h>
#include <maya/MGlobal.h>
#include <maya/MIntArray.h>
#include <maya/MPlugArray.h>
#include <maya/MVectorArray.h>

#include <ymaya/Ymaya.h>
#include <ytext/Ymel.h>

#include <cmath>
#include <vector>

#include "pelt/maya/YmPeltNode.h"

// Holds attribute names without a node, because makePaintable registers an attribute for a node
// type and not for a single mesh. Being a set, it keeps one entry when the same map is painted
// again.
std::set<std::string> ymPeltCmd::gPaintableAttrs;

namespace {

// PrintHelp adds a line break to each entry, so an empty string prints as a blank line. The flags
// listed here are tied to newSyntax by hand only; a flag changed there has to be changed here too.
const char* const kHelp[] = {
    "",
    "ymMavoPelt [-h/elp] <command>",
    "",
    "Where:",
    "",
    "-h/help               - Print this information",
    "-c/create             - Create a new ymPelt node",
    "-n/name <string>      - Name the new ymPelt node",
    "-pa/parent            - Parent the ymPelt node under the mesh",
    "-mo/meshOutput        - Create a mesh output from the ymPelt node",
    "-psf/placeSelFaces    - Layout points on selected faces only",
    "-lp/listPaintable     - List the attributes that can be paintable",
    "-p/paint <string>     - Set up pelt attribute for artisan painting",
    "-up/unmakePaintable   - Removes all paintable attributes on the pelt",
    "",
    "This command creates a new ymPelt node based on",
    "The selected mesh.  This node takes the input",
    "mesh, and implements the first half of Turk's",
    "mesh retiling algorithm - that is, it takes a",
    "given number of mesh vertices, and distributes",
    "them evenly across the surface of the mesh",
    "using a particle repulsion algorithm.",
    "",
    "The output is a garbage mesh where the vertices",
    "represent the evenly distributed positions (unlike",
    "Turk's full algorithm, no attempt is made to simplify",
    "the mesh)",
    "",
    "This node can be used to layout objects like cells",
    "feathers across a surface.  A density map can be",
    "used to clump objects closer together on particular",
    "areas of the surface.",
};

// Serves as the node type to create, as the default node name and as the type tested in isPelt, so
// it must equal the name under which the plug-in registers the node.
const MString kPeltType("ymPelt");
const MString kArtisan("Artisan");

// The API type covers plug-in locators of any kind, so the type name has to decide. Testing the
// API type first avoids attaching a function set to unrelated nodes.
bool isPelt(const MObject& node) {
    return node.apiType() == MFn::kPluginLocatorNode && MFnDependencyNode(node).typeName() == kPeltType;
}

// The length must be above 7, so the bare word "Artisan" does not count and a match leaves a base
// name of at least one character. "densityArtisan" has 14 characters, and its last 7 match.
bool endsInArtisan(const MString& name) {
    const std::string s(name.asChar());
    return s.size() > 7 && s.compare(s.size() - 7, 7, "Artisan") == 0;
}

// Turns "densityArtisan" into "density"; a name without the suffix comes back unchanged.
MString withoutArtisan(const MString& name) {
    if (!endsInArtisan(name)) return name;
    const std::string s(name.asChar());
    return MString(s.substr(0, s.size() - 7).c_str());
}

// A scene value as MEL number text: a value that is not finite cannot be written as one, and a
// painted map treats it as no paint.
MString number(double v) {
    // NaN and both infinities come out as 0 and are not dropped, so the amount of numbers in a
    // setAttr text still fits the count written in front of them.
    MString s;
    s += std::isfinite(v) ? v : 0.0;
    return s;
}

// The index of the first attribute that the pelt node type adds, so that the searches below pass
// over the attributes every locator has.
unsigned firstOwnAttribute(const MFnDependencyNode& fn) {
    // Relies on ymPeltNode::initialize adding drawPoints before the node's other attributes; one
    // added ahead of it would be passed over by the searches.
    const unsigned count = fn.attributeCount();
    for (unsigned k = 0; k < count; ++k)
        if (fn.attribute(k) == ymPeltNode::m_drawPoints) return k;
    // With no match the start equals the count, so the callers' loops run zero times.
    return count;
}

MString attributeName(const MObject& attr) { return MFnAttribute(attr).name(); }

}  // namespace

// The modifier holds what undo needs, so it lives as long as the command object. It is still null
// when no run reached redoIt, and deleting null does nothing.
ymPeltCmd::~ymPeltCmd() { delete modifier; }

void* ymPeltCmd::creator() { return new ymPeltCmd(); }

MSyntax ymPeltCmd::newSyntax() {
    MSyntax s;
    s.addFlag("-h", "-help");
    s.addFlag("-c", "-create");
    s.addFlag("-n", "-name", MSyntax::kString);
    s.addFlag("-pa", "-parent");
    s.addFlag("-mo", "-meshOutput");
    s.addFlag("-psf", "-placeSelFaces");
    s.addFlag("-p", "-paint", MSyntax::kString);
    s.addFlag("-lp", "-listPaintable");
    s.addFlag("-up", "-unmakePaintable");
    // A minimum of zero objects lets -help run with nothing selected; parseArgs reports an empty
    // selection itself. With the next line, objects named on the command line are used, or else
    // the active selection.
    s.setObjectType(MSyntax::kSelectionList, 0);
    s.useSelectionAsDefault(true);
    s.enableQuery(false);
    s.enableEdit(false);
    return s;
}

// The first mode found wins, in the order help, list, unmake, paint, create: -paint given together
// with -create paints and creates nothing. What is stored here has to be enough for redoIt, which
// Maya calls again without the arguments.
MStatus ymPeltCmd::parseArgs(const MArgList& args) {
    MStatus st;
    MArgDatabase db(syntax(), args, &st);
    if (!st) return st;
    // Shared by the three modes that work on pelts. It keeps the raw selection in objects, which
    // undoIt restores, and the pelts found through it in targets; finding none fails the command
    // before anything is edited.
    const auto pelts = [&]() -> MStatus {
        MStatus got = db.getObjects(objects);
        targets.clear();
        GetSelectedPelts(objects, targets);
        if (targets.length() == 0) {
            displayError("No ymPelt nodes selected");
            return MS::kFailure;
        }
        return got;
    };
    if (db.isFlagSet("-help")) {
        help = true;
        return MS::kSuccess;
    }
    if (db.isFlagSet("-listPaintable")) {
        listpaintable = true;
        return pelts();
    }
    if (db.isFlagSet("-unmakePaintable")) {
        unmakepaintable = true;
        undoable = true;
        return pelts();
    }
    if (db.isFlagSet("-paint")) {
        db.getFlagArgument("-paint", 0, paintattr);
        paint = true;
        undoable = true;
        return pelts();
    }
    undoable = true;
    named = db.isFlagSet("-name");
    if (named) db.getFlagArgument("-name", 0, name);
    parent = db.isFlagSet("-parent");
    meshoutput = db.isFlagSet("-meshOutput");
    placeselfaces = db.isFlagSet("-placeSelFaces");
    st = db.getObjects(objects);
    targets.clear();
    // Targets stay empty without -create, so a call with no mode flag ends in the failure below.
    if (st && db.isFlagSet("-create")) {
        GetSelectedMeshes(objects, targets);
        create = true;
    }
    if (targets.length() == 0) {
        displayError("No meshes selected");
        return MS::kFailure;
    }
    return st;
}

MStatus ymPeltCmd::doIt(const MArgList& args) {
    MStatus st = parseArgs(args);
    if (!st) return st;
    if (help) PrintHelp();
    // Listing changes nothing in the scene. It returns while undoable is still false, so Maya does
    // not put it on the undo queue.
    if (listpaintable) {
        PrintPaintable();
        return MS::kSuccess;
    }
    undoable = true;
    return redoIt();
}

// Carries out the mode from scratch and does not replay the old modifier, because CreatePeltNode
// also sets plugs directly and reads one between its modifier steps. A redone creation therefore
// makes new nodes and fills results again.
MStatus ymPeltCmd::redoIt() {
    delete modifier;
    modifier = new MDagModifier();
    results.clear();
    if (create) return CreatePeltNode();
    if (paint) return MakePeltPaintable();
    if (unmakepaintable) return MakePeltUnpaintable();
    return MS::kSuccess;
}

// Takes back what the modifier queued, then reselects the objects that parseArgs stored, since
// creation had moved the selection to the new pelts. Without a modifier nothing has run, and undo
// fails.
MStatus ymPeltCmd::undoIt() {
    if (modifier == nullptr) return MS::kFailure;
    modifier->undoIt();
    MGlobal::setActiveSelectionList(objects);
    return MS::kSuccess;
}

// Collects mesh shapes together with their selected components, which CreatePeltNode needs for
// -placeSelFaces. Entries without a DAG path, and transforms that do not lead to a single shape,
// are skipped.
void ymPeltCmd::GetSelectedMeshes(MSelectionList& in, MSelectionList& out) {
    for (unsigned i = 0; i < in.length(); ++i) {
        MDagPath path;
        MObject component;
        if (!in.getDagPath(i, path, component)) continue;
        if (!path.extendToShape()) continue;
        // Merging joins entries for the same path, so selecting a mesh by both its transform and
        // its shape gives one pelt and not two.
        if (path.node().apiType() == MFn::kMesh) out.add(path, component, true);
    }
}

// Accepts a pelt itself or a mesh that feeds pelts. For a mesh it follows the outgoing worldMesh
// connections, so picking the mesh is enough to reach the pelts laid out on it.
void ymPeltCmd::GetSelectedPelts(MSelectionList& in, MSelectionList& out) {
    for (unsigned i = 0; i < in.length(); ++i) {
        MDagPath path;
        if (!in.getDagPath(i, path)) continue;
        path.extendToShape();
        const MObject node = path.node();
        if (node.apiType() == MFn::kMesh) {
            MStatus st;
            MPlug world = MFnDependencyNode(node).findPlug("worldMesh", true, &st);
            if (!st) continue;
            // worldMesh has one element per instance of the mesh, and pelts may hang on different
            // elements, so the existing elements are walked by physical index.
            for (unsigned e = 0; e < world.numElements(); ++e) {
                MPlugArray dests;
                world.elementByPhysicalIndex(e).connectedTo(dests, false, true);
                for (unsigned d = 0; d < dests.length(); ++d) {
                    const MObject pelt = dests[d].node();
                    if (!isPelt(pelt)) continue;
                    MDagPathArray paths;
                    MDagPath::getAllPathsTo(pelt, paths);
                    // A pelt with several paths is reduced to its first one, with a warning,
                    // because the later steps work on the node and need just one path to it.
                    if (paths.length() == 0) continue;
                    if (paths.length() > 1)
                        MGlobal::displayWarning(MString("ymMavoPelt") + ": " + MFnDependencyNode(pelt).name() +
                                                " is instanced - using first instance: " +
                                                paths[0].partialPathName());
                    MDagPath first = paths[0];
                    first.extendToShape();
                    // A pelt reached through more than one connection is merged into a single
                    // entry, so it is not processed twice.
                    out.add(first, MObject::kNullObj, true);
                }
            }
        } else if (isPelt(node)) {
            out.add(path, MObject::kNullObj, true);
        }
    }
}

// For each target this makes the node, sets its ignore map and UV window, connects the mesh,
// captures the reference shape and, if asked, adds an output mesh. A target whose node can't be
// created is reported and the loop goes on with the next.
MStatus ymPeltCmd::CreatePeltNode() {
    MStatus status;
    results.clear();
    for (unsigned i = 0; i < targets.length(); ++i) {
        MDagPath meshPath;
        MObject component;
        targets.getDagPath(i, meshPath, component);
        const MString nodeName = named ? name : kPeltType;
        MObject parentObject = parent ? meshPath.transform() : MObject::kNullObj;
        MObject xf, shape;
        // The lines below set plugs on both new objects at once, so they rely on the nodes
        // existing when this call returns.
        status = Ymaya::CreateDagNode(nodeName.asChar(), kPeltType.asChar(), parentObject, &xf, &shape, modifier);
        if (!status) {
            displayError("Couldn't create ymPelt node!");
            continue;
        }
        meshPath.extendToShape();
        // worldMesh gives points that are already in world space. With -parent the pelt sits under
        // the mesh's transform, which would otherwise move the points a second time.
        MFnDagNode(xf).findPlug("inheritsTransform", true).setValue(false);
        MFnMesh mesh(meshPath);

        if (placeselfaces && !component.isNull() && component.apiType() == MFn::kMeshPolygonComponent) {
            const int nv = mesh.numVertices();
            // Ignore starts at 1 for each vertex and drops to 0 at the corners of the selected
            // faces. On a cube with one face on vertices 0, 1, 3 and 2 selected, the array is 0 0
            // 0 0 1 1 1 1.
            MDoubleArray ignore(unsigned(nv), 1.0);
            MIntArray faces;
            MFnSingleIndexedComponent(component).getElements(faces);
            for (unsigned f = 0; f < faces.length(); ++f) {
                MIntArray verts;
                if (!mesh.getPolygonVertices(faces[f], verts)) continue;
                for (unsigned k = 0; k < verts.length(); ++k)
                    if (verts[k] >= 0 && verts[k] < nv) ignore[unsigned(verts[k])] = 0.0;
            }
            MFnDoubleArrayData data;
            MObject value = data.create(ignore);
            MPlug(shape, ymPeltNode::m_inIgnore.artisan).setValue(value);
            // initialize sets up the ignore map with YpeltMap::kMinValue, unlike density and
            // baldness, so the type has to be switched to kArtisan to go with the array stored
            // above.
            MPlug(shape, ymPeltNode::m_inIgnore.type).setValue(short(YpeltMap::kArtisan));
        }

        MFloatArray us, vs;
        mesh.getUVs(us, vs);
        // Widens the UV range of the mesh to whole tiles: u from 0.1 to 1.7 gives minU 0 and maxU
        // 2, and a lowest u of -0.3 gives -1. A mesh without UVs leaves the window at its
        // defaults.
        if (us.length() > 0 && vs.length() > 0) {
            float mnu = us[0], mxu = us[0], mnv = vs[0], mxv = vs[0];
            for (unsigned k = 0; k < us.length(); ++k) {
                mnu = std::min(mnu, us[k]);
                mxu = std::max(mxu, us[k]);
            }
            for (unsigned k = 0; k < vs.length(); ++k) {
                mnv = std::min(mnv, vs[k]);
                mxv = std::max(mxv, vs[k]);
            }
            MPlug(shape, ymPeltNode::m_minU).setValue(double(std::floor(mnu)));
            MPlug(shape, ymPeltNode::m_minV).setValue(double(std::floor(mnv)));
            MPlug(shape, ymPeltNode::m_maxU).setValue(double(std::ceil(mxu)));
            MPlug(shape, ymPeltNode::m_maxV).setValue(double(std::ceil(mxv)));
        }

        // The element index is the instance number of the picked path, so the pelt follows that
        // instance. MakePaintable reads the same index back to find the mesh path again.
        MPlug source = MFnDependencyNode(meshPath.node())
                           .findPlug("worldMesh", true)
                           .elementByLogicalIndex(meshPath.instanceNumber());
        const MPlug peltMesh(shape, ymPeltNode::m_inMesh);
        const MPlug peltRef(shape, ymPeltNode::m_inRefMesh);
        // The mesh is connected before the reference, because computeMeshR0 reads the reference
        // positions onto the surface that the mesh input gives.
        modifier->connect(source, peltMesh);
        modifier->doIt();
        modifier->connect(source, peltRef);
        modifier->doIt();
        bool taken = false;
        // The value itself is not used; asking for it makes computeMeshR0 run while meshRef is
        // connected. The connection must exist before this read and be removed after it, so that
        // later deformation of the mesh does not flow into the reference.
        MPlug(shape, ymPeltNode::m_calcMeshR0).getValue(taken);
        modifier->disconnect(source, peltRef);
        modifier->doIt();

        if (meshoutput) {
            MObject none = MObject::kNullObj;
            MObject outXf, outShape;
            status = Ymaya::CreateDagNode((nodeName + "Output").asChar(), "mesh", none, &outXf, &outShape, modifier);
            if (status) {
                const MPlug meshOut(shape, ymPeltNode::m_outMesh);
                MStatus found;
                const MPlug inMesh = MFnDependencyNode(outShape).findPlug("inMesh", true, &found);
                if (!meshOut.isNull() && found && !inMesh.isNull()) {
                    modifier->connect(meshOut, inMesh);
                    modifier->doIt();
                }
            }
        }
        MDagPath xfPath;
        MDagPath::getAPathTo(xf, xfPath);
        appendToResult(xfPath.partialPathName());
        results.add(xfPath, MObject::kNullObj, true);
    }
    MGlobal::setActiveSelectionList(results);
    return status;
}

// Looks for the map by long name plus "Artisan" or by short name plus "ar": "density" matches
// densityArtisan, and "d" matches an attribute with the short name dar. Every target is tried even
// after one fails.
MStatus ymPeltCmd::MakePeltPaintable() {
    MStatus status;
    for (unsigned i = 0; i < targets.length(); ++i) {
        MDagPath pelt;
        targets.getDagPath(i, pelt);
        pelt.extendToShape();
        MFnDependencyNode fn(pelt.node());
        MObject found;
        const unsigned count = fn.attributeCount();
        for (unsigned k = firstOwnAttribute(fn); k < count; ++k) {
            const MObject attr = fn.attribute(k);
            if (attr.isNull()) continue;
            MFnAttribute a(attr);
            if (a.name() == paintattr + kArtisan || a.shortName() == paintattr + "ar") {
                found = attr;
                break;
            }
        }
        if (!found.isNull()) {
            const MStatus st = MakePaintable(pelt, found);
            if (!st) status = st;
        } else if (status) {
            displayError("No paintable attribute named: " + paintattr);
            status = MS::kFailure;
        }
    }
    return status;
}

// Prepares one map of one pelt. If something already feeds the map, that source is fitted to the
// vertex count and registered again; otherwise an attribute is found or added on the input mesh,
// given the map's values and connected. The checks come before the edits, so a rejected map leaves
// the scene as it was.
MStatus ymPeltCmd::MakePaintable(MDagPath& pelt, MObject& attr) {
    const MString where = pelt.partialPathName() + "." + attributeName(attr);
    if (!attr.hasFn(MFn::kTypedAttribute)) {
        displayError(MString("Invalid paintable attribute type: ") + attr.apiTypeStr() + " for attribute " + where);
        return MS::kFailure;
    }
    MFnData::Type t = MFnTypedAttribute(attr).attrType();
    if (t != MFnData::kDoubleArray && t != MFnData::kVectorArray) {
        displayError("Invalid attribute data type for attribute " + where + " (must be doubleArray or vectorArray)");
        return MS::kFailure;
    }
    MPlugArray sources;
    MPlug(pelt.node(), ymPeltNode::m_inMesh).connectedTo(sources, true, false);
    if (sources.length() != 1) {
        displayError("No input mesh to node: " + pelt.partialPathName());
        return MS::kFailure;
    }
    MObject mesh = sources[0].node();
    const MString meshName = MFnDependencyNode(mesh).name();
    MDagPathArray paths;
    MDagPath::getAllPathsTo(mesh, paths);
    // Empty when the input comes from a node outside the DAG; there is then no mesh path to write
    // values to.
    if (paths.length() == 0) {
        displayError("No dag path to node: " + meshName);
        return MS::kFailure;
    }
    const long index = long(int(sources[0].logicalIndex()));
    // The logical index of the worldMesh element picks the instance path, so it must lie below the
    // path count: with 2 paths, 0 and 1 pass and 2 is refused.
    if (index < 0 || index >= long(paths.length())) {
        MString text("Logical index ");
        text += int(index);
        text += MString(" out of range, only ");
        text += paths.length();
        displayError(text + " paths to: " + meshName);
        return MS::kFailure;
    }
    MDagPath meshpath = paths[unsigned(index)];
    MPlug peltplug(pelt.node(), attr);
    MPlugArray fed;
    peltplug.connectedTo(fed, true, false);
    MStatus status;
    if (fed.length() == 1) {
        MPlug source = fed[0];
        MStatus st = SyncMeshAttr(meshpath, mesh, source, t);
        if (!st) status = st;
        MString partial = source.partialName();
        st = MakeAttrPaintable(partial, t);
        if (!st) status = st;
        return status;
    }
    MString base = withoutArtisan(attributeName(attr));
    MObject meshattr;
    if (!AddPaintableAttr(mesh, base, t, meshattr)) {
        displayError("Couldn't create paintable attribute " + attributeName(attr) + " on target mesh: " + meshName);
        return MS::kFailure;
    }
    MPlug meshplug(mesh, meshattr);
    if (!ConnectPaintableAttr(meshpath, mesh, meshplug, peltplug, t)) {
        displayError("Couldn't connect attribute " + meshplug.name() + " to " + peltplug.name());
        return MS::kFailure;
    }
    MString partial = meshplug.partialName();
    return MakeAttrPaintable(partial, t);
}

// Returns in attr either a new attribute or an unused one of the same type. If pelt_density
// already feeds one pelt, the map of a second pelt gets pelt_density1. After 1000 names without a
// free one it gives up.
MStatus ymPeltCmd::AddPaintableAttr(MObject& mesh, MString& base, MFnData::Type& type, MObject& attr) {
    MFnDependencyNode fn(mesh);
    // "pelt_" and the map's name, or, when that attribute feeds something else already (the same
    // map of a second pelt on this mesh) or holds other data, the first free "pelt_<name><k>".
    for (int k = 0; k < 1000; ++k) {
        MString candidate = "pelt_" + base;
        if (k > 0) candidate += k;
        const MPlug existing = Ymaya::QuietFindPlug(fn, candidate.asChar(), true);
        if (existing.isNull()) {
            MFnTypedAttribute t;
            MStatus st;
            // The long and short names are the same, so partialName, which gives the short one,
            // still returns the full "pelt_..." name for the paint registration.
            attr = t.create(candidate, candidate, type, MObject::kNullObj, &st);
            if (!st) return st;
            modifier->addAttribute(mesh, attr);
            // Executed at once, since the caller builds a plug on the new attribute straight away.
            return modifier->doIt();
        }
        MPlugArray dests;
        existing.connectedTo(dests, false, true);
        const MObject a = existing.attribute();
        if (dests.length() == 0 && a.hasFn(MFn::kTypedAttribute) && MFnTypedAttribute(a).attrType() == type) {
            attr = a;
            return MS::kSuccess;
        }
    }
    return MS::kFailure;
}

// Writes one setAttr statement with exactly one entry per vertex. For 4 vertices and stored values
// 0.5 and 1, the text ends in -type "doubleArray" 4 0.5 1 0 0; and surplus values are cut off.
MString ymPeltCmd::setAttrText(MDagPath& meshpath, MPlug& meshplug, const MObject& values, MFnData::Type type) {
    if (type != MFnData::kDoubleArray && type != MFnData::kVectorArray) return MString();
    const int n = MFnMesh(meshpath).numVertices();
    // The full DAG path keeps the target unambiguous when nodes share a short name. The plug text
    // leaves out the node name because the path stands in front of it.
    const std::string plug = std::string(meshpath.fullPathName().asChar()) + "." +
                             meshplug.partialName(false, true, true, true, true, false).asChar();
    MString text = MString("setAttr ") + yMavoMelQuoted(plug).c_str() + " ";
    if (type == MFnData::kDoubleArray) {
        text += " -type \"doubleArray\" ";
        text += n;
        MDoubleArray v;
        // Null data or data of another kind leaves the array empty, and the statement then writes
        // zeros for the whole mesh.
        if (!values.isNull() && values.hasFn(MFn::kDoubleArrayData)) v = MFnDoubleArrayData(values).array();
        const int have = std::min(n, int(v.length()));
        for (int i = 0; i < have; ++i) text += " " + number(v[unsigned(i)]);
        for (int i = have; i < n; ++i) text += " 0";
    } else {
        text += " -type \"vectorArray\" ";
        text += n;
        MVectorArray v;
        if (!values.isNull() && values.hasFn(MFn::kVectorArrayData)) v = MFnVectorArrayData(values).array();
        const int have = std::min(n, int(v.length()));
        for (int i = 0; i < have; ++i)
            text += " " + number(v[unsigned(i)].x) + " " + number(v[unsigned(i)].y) + " " + number(v[unsigned(i)].z);
        for (int i = have; i < n; ++i) text += " 0 0 0";
    }
    text += ";";
    return text;
}

// Copies the map's present values to the mesh attribute before connecting. The order matters: once
// connected, the mesh attribute drives the map, and values not copied by then would no longer be
// seen.
MStatus ymPeltCmd::ConnectPaintableAttr(MDagPath& meshpath, MObject&, MPlug& meshplug, MPlug& peltplug,
                                        MFnData::Type& type) {
    MObject values;
    peltplug.getValue(values);
    const MString text = setAttrText(meshpath, meshplug, values, type);
    if (text.length() == 0) return MS::kFailure;
    // Run through the modifier and not directly, so that undoIt takes the setAttr back along with
    // the connection.
    modifier->commandToExecute(text);
    modifier->doIt();
    modifier->connect(meshplug, peltplug);
    return modifier->doIt();
}

// Reads the attribute and writes it back to the same plug at the right length. After the mesh
// grows from 8 to 10 vertices, the 8 values stay and two zeros are added.
MStatus ymPeltCmd::SyncMeshAttr(MDagPath& meshpath, MObject&, MPlug& meshplug, MFnData::Type& type) {
    MObject values;
    meshplug.getValue(values);
    const MString text = setAttrText(meshpath, meshplug, values, type);
    if (text.length() == 0) return MS::kFailure;
    modifier->commandToExecute(text);
    return modifier->doIt();
}

// Builds a statement such as makePaintable -attrType "doubleArray" mesh "pelt_density"; and
// records the name, which is how MakePeltUnpaintable knows what to take back.
MStatus ymPeltCmd::MakeAttrPaintable(MString& attrName, MFnData::Type& type) {
    MString text("makePaintable -attrType ");
    if (type == MFnData::kDoubleArray) text += " \"doubleArray\" ";
    if (type == MFnData::kVectorArray) text += " \"vectorArray\" ";
    text += MString(" mesh ") + yMavoMelQuoted(attrName.asChar()).c_str() + ";";
    modifier->commandToExecute(text);
    modifier->doIt();
    gPaintableAttrs.insert(attrName.asChar());
    return MS::kSuccess;
}

// Removes the registration only; the attribute on the mesh, its values and its connection to the
// pelt stay.
MStatus ymPeltCmd::MakeAttrUnpaintable(MString& attrName) {
    const MString text = MString("makePaintable -rm ") + " mesh " + yMavoMelQuoted(attrName.asChar()).c_str() + ";";
    modifier->commandToExecute(text);
    modifier->doIt();
    return MS::kSuccess;
}

// Works through the recorded names and not through targets, so it covers what was registered for
// other pelts too. The set is cleared after the loop, because erasing inside it would invalidate
// the iterator.
MStatus ymPeltCmd::MakePeltUnpaintable() {
    MStatus status;
    for (const std::string& n : gPaintableAttrs) {
        MString s(n.c_str());
        const MStatus st = MakeAttrUnpaintable(s);
        if (!st) status = st;
    }
    gPaintableAttrs.clear();
    return status;
}

// Reads the first target only, which is enough because attributes belong to the node type and are
// the same on each pelt. The suffix is removed so that a printed name can be given to -paint as it
// is.
void ymPeltCmd::PrintPaintable() {
    if (targets.length() == 0) return;
    MDagPath pelt;
    targets.getDagPath(0, pelt);
    pelt.extendToShape();
    MFnDependencyNode fn(pelt.node());
    const unsigned count = fn.attributeCount();
    for (unsigned k = firstOwnAttribute(fn); k < count; ++k) {
        const MObject attr = fn.attribute(k);
        if (attr.isNull()) continue;
        const MString n = attributeName(attr);
        if (endsInArtisan(n)) appendToResult(withoutArtisan(n));
    }
}

void ymPeltCmd::PrintHelp() {
    for (const char* line : kHelp) appendToResult(MString(line) + "\n");
}
