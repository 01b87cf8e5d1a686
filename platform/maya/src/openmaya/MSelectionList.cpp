/*
 * Keeps lists of selected objects, resolves text names into list entries, walks a list through a
 * type filter, and holds the one active selection of the session. An entry is a plug, a non-DAG
 * node, or a DAG path with an optional component, and readers test for them in that order. The add
 * overloads turn their argument into entries and pass them to addItem, which uses find to merge
 * repeats. The MGlobal select and unselect calls first build a temporary list, so a bad name or
 * object fails before the active list is touched, and then hand it to adjust, which edits the list
 * and raises the change message. Deleted objects stay in the active list until
 * getActiveSelectionList prunes it.
 */
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>
#include <maya/MItSelectionList.h>
#include <maya/MModelMessage.h>
#include <maya/MSelectionList.h>
#include <maya/MStringArray.h>

#include <algorithm>
#include <cstdlib>

#include "HostText.h"
#include "detail/Access.h"
#include "detail/Callbacks.h"
#include "detail/Component.h"
#include "detail/Dag.h"
#include "detail/GeometryData.h"
#include "detail/Graph.h"
#include "detail/HostPlugs.h"
#include "detail/Selection.h"

using namespace MayaInternal;

namespace {

bool hasWildcard(const std::string& s) {
    return s.find_first_of("*?") != std::string::npos;
}

// Parses "[a]", "[a:b]" or "[*]" at `pos`. `count` is the number of elements the shape has: "*"
// is all of them, a range is cut at the last one, and a range that starts past it names nothing.
// The indices are read as non-negative ints; a number past that range is refused, not wrapped.
bool parseRange(const std::string& s, size_t& pos, int count, int& first, int& last) {
    if (pos >= s.size() || s[pos] != '[') return false;
    const size_t close = s.find(']', pos);
    if (close == std::string::npos) return false;
    const std::string body = s.substr(pos + 1, close - pos - 1);
    // On success `pos` is left just past the bracket, so the caller can parse a second range there
    // or check that the text has ended.
    pos = close + 1;
    if (body == "*") {
        first = 0;
        // With `count` 0 this would be -1, so the result is false and callers don't use the
        // bounds.
        last = count - 1;
        return count > 0;
    }
    const size_t colon = body.find(':');
    auto number = [](const std::string& t, int& out) {
        // Ten digits are enough for 2147483647 and keep atoll far from overflow. The digit test
        // also refuses signs and spaces, so "-1" is not an index.
        if (t.empty() || t.size() > 10 || t.find_first_not_of("0123456789") != std::string::npos) return false;
        const long long v = std::atoll(t.c_str());
        if (v > 2147483647LL) return false;
        out = static_cast<int>(v);
        return true;
    };
    if (colon == std::string::npos) {
        if (!number(body, first)) return false;
        last = first;
    } else if (!number(body.substr(0, colon), first) || !number(body.substr(colon + 1), last) || first > last) {
        return false;
    }
    // With 5 elements, "[7]" is refused here, while "[2:9]" passes and the next line cuts it to
    // 2..4.
    if (first >= count) return false;
    if (last >= count) last = count - 1;
    return true;
}

// The number of elements of a component kind on a shape (in direction 0 = u or 1 = v), for "[*]".
int elementTotal(const MDagPath& shape, MFn::Type kind, int direction) {
    // A result of 0 from here on makes parseRange refuse every index, so a shape without readable
    // geometry has no nameable components.
    DagPtr d = dagOf(shape.node());
    if (!d) return 0;
    DataPtr data = plugData(*d, attrPath(*d, d->type->isA("mesh") ? "outMesh" : "local"));
    if (auto m = std::dynamic_pointer_cast<MeshData>(data))
        return kind == MFn::kMeshVertComponent
                   ? m->geom.numVertices()
                   : (kind == MFn::kMeshEdgeComponent ? m->geom.numEdges() : m->geom.numPolygons());
    // The edit point count follows from the CVs: 7 CVs of degree 3 give 7 - 3 + 1 = 5, or 4 when
    // the form is 3. CVs themselves are counted as stored.
    if (auto c = std::dynamic_pointer_cast<CurveData>(data)) {
        const int n = static_cast<int>(c->geom.cvs.size());
        return kind == MFn::kCurveCVComponent ? n : n - c->geom.degree + (c->geom.form == 3 ? 0 : 1);
    }
    // Only surfaces look at `direction`; meshes and curves have a single index.
    if (auto sf = std::dynamic_pointer_cast<SurfaceData>(data))
        return direction == 0 ? sf->geom.numU : sf->geom.numV;
    return 0;
}

// The shape a component name on `path` refers to: the path itself when it ends at a shape, the one
// shape below a transform, or, below a transform that also holds intermediate shapes (a deformed
// object's original), the one shape that is not intermediate.
bool componentShape(MDagPath& path) {
    // The work is done on a copy, so `path` stays as the caller gave it when no single shape is
    // found.
    MDagPath shape = path;
    if (shape.extendToShape()) {
        path = shape;
        return true;
    }
    if (!path.hasFn(MFn::kTransform)) return false;
    unsigned int found = 0;
    for (unsigned int k = 0; k < path.childCount(); ++k) {
        const MObject child = path.child(k);
        if (!child.hasFn(MFn::kShape) || MFnDagNode(child).isIntermediateObject()) continue;
        // Each candidate starts again from the transform's path, so a second match doesn't get
        // pushed below the first. A second match still makes the result false through `found`.
        shape = path;
        shape.push(child);
        ++found;
    }
    if (found != 1) return false;
    path = shape;
    return true;
}

// Builds the component a text such as "vtx[0:3]" names on the shape of `path`, which is moved to
// that shape.
MObject parseComponent(MDagPath& path, const std::string& text) {
    // A null result means "not a component" and is not an error in itself: the caller then tries
    // the same text as an attribute name.
    if (!componentShape(path)) return MObject();
    const MObject shape = path.node();
    const size_t bracket = text.find('[');
    if (bracket == std::string::npos) return MObject();
    const std::string key = text.substr(0, bracket);
    // A keyword counts only on its own kind of shape, so "vtx" on a curve leaves the kind invalid.
    // "cv" is shared and yields a curve or a surface component depending on the shape.
    MFn::Type kind = MFn::kInvalid;
    if (shape.hasFn(MFn::kMesh))
        kind = key == "vtx" ? MFn::kMeshVertComponent
                            : (key == "e" ? MFn::kMeshEdgeComponent
                                          : (key == "f" ? MFn::kMeshPolygonComponent : kind));
    else if (shape.hasFn(MFn::kNurbsCurve))
        kind = key == "cv" ? MFn::kCurveCVComponent : (key == "ep" ? MFn::kCurveEPComponent : kind);
    else if (shape.hasFn(MFn::kNurbsSurface) && key == "cv")
        kind = MFn::kSurfaceCVComponent;
    if (kind == MFn::kInvalid) return MObject();
    auto comp = std::make_shared<ComponentImpl>(kind, kind == MFn::kSurfaceCVComponent);
    size_t pos = bracket;
    int a0, a1;
    if (!parseRange(text, pos, elementTotal(path, kind, 0), a0, a1)) return MObject();
    // A surface CV needs both ranges. "cv[0:1][2]" gives the elements {0,2} and {1,2}, while
    // "cv[0:1]" alone fails because the second parseRange finds no bracket.
    if (comp->twoIndices()) {
        int b0, b1;
        if (!parseRange(text, pos, elementTotal(path, kind, 1), b0, b1) || pos != text.size())
            return MObject();
        for (int u = a0; u <= a1; ++u)
            for (int v = b0; v <= b1; ++v) comp->elements.insert({u, v});
    } else {
        // Text left after the bracket, as in "vtx[0].x", means this is not a plain component name.
        // Single-index kinds store 0 as their second index, so all kinds share one element type.
        if (pos != text.size()) return MObject();
        for (int i = a0; i <= a1; ++i) comp->elements.insert({i, 0});
    }
    return MayaInternal::ApiAccess::object(comp);
}

// The name a component's owner has in selection strings: the transform above a shape that is its only
// shape, else the shape.
std::string componentOwnerName(const MDagPath& path) {
    MDagPath owner = path;
    // A path of length 1 has nothing above it to name.
    if (path.length() > 1) {
        MDagPath up = path;
        up.pop();
        unsigned int shapes = 0;
        up.numberOfShapesDirectlyBelow(shapes);
        if (shapes == 1) owner = up;
    }
    return owner.partialPathName().asChar();
}

// Surface CVs are written one string per element, without joining ranges.
void componentStrings(const std::string& owner, const ComponentImpl& c, MStringArray& out) {
    const std::string key = componentKeyword(c.apiType());
    if (c.twoIndices()) {
        for (const auto& e : c.elements)
            out.append(MayaInternal::toMString(owner + "." + key + "[" + std::to_string(e[0]) + "][" +
                                               std::to_string(e[1]) + "]"));
        return;
    }
    // Consecutive indices are joined into one range.
    auto it = c.elements.begin();
    // Joining depends on the elements coming in ascending order. The indices 0, 1, 2 and 5 give
    // two strings, ending in "[0:2]" and "[5]".
    while (it != c.elements.end()) {
        const int first = (*it)[0];
        int last = first;
        ++it;
        while (it != c.elements.end() && (*it)[0] == last + 1) last = (*it++)[0];
        const std::string range =
            first == last ? std::to_string(first) : std::to_string(first) + ":" + std::to_string(last);
        out.append(MayaInternal::toMString(owner + "." + key + "[" + range + "]"));
    }
}

// Tells whether an entry still refers to something in the scene. A plug or node is judged by the
// state of its node, because the handle can outlive the node's removal. The path counts only when
// both of the others are null.
bool itemAlive(const MDagPath& path, const MObject& node, const MPlug& plug) {
    if (!plug.isNull()) return !plug.node().isNull() && nodeOf(plug.node())->state == NodeImpl::State::Alive;
    if (!node.isNull()) return nodeOf(node) && nodeOf(node)->state == NodeImpl::State::Alive;
    return path.isValid();
}

}  // namespace

MStatus MSelectionList::clear() {
    fItems.clear();
    return MStatus::kSuccess;
}

bool MSelectionList::isEmpty(MStatus* status) const {
    if (status) *status = MStatus::kSuccess;
    return fItems.empty();
}

unsigned int MSelectionList::length(MStatus* status) const {
    if (status) *status = MStatus::kSuccess;
    return static_cast<unsigned int>(fItems.size());
}

MStatus MSelectionList::getDependNode(unsigned int index, MObject& node) const {
    if (index >= fItems.size()) return MStatus::kInvalidParameter;
    const Item& it = fItems[index];
    // A plug answers with the node that owns it, and a path with the node at its end.
    node = !it.plug.isNull() ? it.plug.node() : (!it.node.isNull() ? it.node : it.path.node());
    return node.isNull() ? MStatus::kFailure : MStatus::kSuccess;
}

MStatus MSelectionList::getDagPath(unsigned int index, MDagPath& path, MObject& component) const {
    if (index >= fItems.size()) return MStatus::kInvalidParameter;
    const Item& it = fItems[index];
    // Plug and node entries have no path; callers such as itemType rely on this failure to tell
    // the kinds apart.
    if (!it.plug.isNull() || !it.node.isNull()) return MStatus::kFailure;
    path = it.path;
    // The comparison is by address: a caller that wants no component passes the shared null
    // object, which must not be written to.
    if (&component != &MObject::kNullObj) component = it.component;
    return MStatus::kSuccess;
}

MStatus MSelectionList::getPlug(unsigned int index, MPlug& plug) const {
    if (index >= fItems.size() || fItems[index].plug.isNull()) return MStatus::kInvalidParameter;
    plug = fItems[index].plug;
    return MStatus::kSuccess;
}

// Returns the index of the first entry for the same object, or -1. Two components on one path
// match whatever their type or elements; addItem and hasItem compare those themselves.
int MSelectionList::find(const Item& item) const {
    for (size_t i = 0; i < fItems.size(); ++i) {
        const Item& o = fItems[i];
        // A plug equals only the same plug, so a plug never matches the entry of its own node.
        if (!item.plug.isNull() || !o.plug.isNull()) {
            if (!item.plug.isNull() && !o.plug.isNull() && item.plug == o.plug) return static_cast<int>(i);
            continue;
        }
        if (item.node != o.node || !(item.path == o.path)) continue;
        // A whole object and a component of it are different entries, so "a" and "a.vtx[0]" can
        // both be on the list.
        if (item.component.isNull() == o.component.isNull()) return static_cast<int>(i);
    }
    return -1;
}

MStatus MSelectionList::addItem(Item item, bool mergeWithExisting) {
    const int at = find(item);
    if (at < 0) {
        fItems.push_back(std::move(item));
        return MStatus::kSuccess;
    }
    // The same object again merges into its entry; components join when merging is asked for and are
    // otherwise kept as an entry of their own unless they are the same.
    auto mine = componentOf(fItems[at].component), theirs = componentOf(item.component);
    // The match has the same path and no component to join, so the object is already listed and
    // adding it again changes nothing yet still succeeds.
    if (!mine || !theirs) return MStatus::kSuccess;
    if (mine->apiType() == theirs->apiType() && (mergeWithExisting || mine->elements == theirs->elements)) {
        // The union goes into a new component instead of the old one, so whoever else holds the
        // old one keeps its elements. Joining 0..2 with 2..4 gives 0..4, since the set drops the
        // repeated 2.
        auto joined = std::make_shared<ComponentImpl>(*mine);
        joined->elements.insert(theirs->elements.begin(), theirs->elements.end());
        fItems[at].component = MayaInternal::ApiAccess::object(joined);
        return MStatus::kSuccess;
    }
    fItems.push_back(std::move(item));
    return MStatus::kSuccess;
}

MStatus MSelectionList::add(const MObject& object, bool mergeWithExisting) {
    NodePtr n = nodeOf(object);
    if (!n) return MStatus::kInvalidParameter;
    Item item;
    if (dagOf(object)) {
        // A DAG node goes on the list as its first path.
        if (!MDagPath::getAPathTo(object, item.path)) return MStatus::kInvalidParameter;
    } else {
        // Only nodes outside the DAG are stored as nodes. hasItem, find and getDagPath depend on
        // DAG objects being stored as paths.
        item.node = object;
    }
    return addItem(std::move(item), mergeWithExisting);
}

MStatus MSelectionList::add(const MDagPath& object, const MObject& component, bool mergeWithExisting) {
    if (!object.isValid()) return MStatus::kInvalidParameter;
    // Refuses an object that is not a component, such as a node handed over by mistake; a null one
    // means the whole object.
    if (!component.isNull() && !componentOf(component)) return MStatus::kInvalidParameter;
    Item item;
    item.path = object;
    // The entry gets its own copy, so later edits to the caller's component don't reach the list.
    if (!component.isNull())
        item.component =
            MayaInternal::ApiAccess::object(std::make_shared<ComponentImpl>(*componentOf(component)));
    return addItem(std::move(item), mergeWithExisting);
}

MStatus MSelectionList::add(const MPlug& plug, bool mergeWithExisting) {
    if (plug.isNull()) return MStatus::kInvalidParameter;
    Item item;
    item.plug = plug;
    return addItem(std::move(item), mergeWithExisting);
}

// Resolves a name, with or without wildcards, to all the nodes and paths it fits, and adds an
// entry for each: the object itself, a component of it, or a plug. It fails when nothing fits.
MStatus MSelectionList::add(const MString& matchString, bool) {
    std::string text = matchString.asChar();
    while (!text.empty() && text[0] == ':') text.erase(0, 1);
    if (text.empty()) return MStatus::kInvalidParameter;
    // The first dot parts the object from what is named on it: "a.vtx[0:3]" gives "a" and
    // "vtx[0:3]". A later dot stays in the second half and so reaches findPlug as part of a
    // compound attribute name.
    const size_t dot = text.find('.');
    const std::string nodePart = text.substr(0, dot);
    const std::string rest = dot == std::string::npos ? std::string() : text.substr(dot + 1);
    if (nodePart.empty()) return MStatus::kInvalidParameter;
    std::vector<MObject> dgNodes;
    // A name with a "|" is a DAG path, so other nodes can't match it. DAG nodes are left out here
    // because matchPaths supplies them with their paths.
    if (nodePart.find('|') == std::string::npos)
        for (const NodePtr& n : Graph::instance().nodes())
            if (!dagOf(n) && Dag::nameMatches(nodePart, n->name)) dgNodes.push_back(n->object());
    std::vector<DagNodes> paths = Dag::matchPaths(nodePart);
    if (dgNodes.empty() && paths.empty()) return MStatus::kInvalidParameter;
    // A plain name that fits more than one DAG path is ambiguous.
    if (!hasWildcard(nodePart) && paths.size() > 1) return MStatus::kInvalidParameter;
    // Entries are gathered first and added only after every match has resolved. With "a*.tx", one
    // matching object that lacks the attribute fails the call and leaves the list unchanged.
    std::vector<Item> found;
    auto addFor = [&](const MObject& node, const MDagPath* path) -> bool {
        Item item;
        // parseComponent moves this copy down to the shape, so a component entry is stored under
        // the shape's path even when the transform was named.
        MDagPath shape = path ? *path : MDagPath();
        const MObject component = path && !rest.empty() ? parseComponent(shape, rest) : MObject();
        if (rest.empty()) {
            if (path)
                item.path = *path;
            else
                item.node = node;
        } else if (!component.isNull()) {
            item.component = component;
            item.path = shape;
        } else {
            // Not a component, so the text must name an attribute of the node that was matched;
            // the transform's shape is not searched here.
            MStatus s;
            item.plug = MFnDependencyNode(node).findPlug(MString(rest.c_str()), false, &s);
            if (!s) return false;
        }
        found.push_back(std::move(item));
        return true;
    };
    for (const MObject& n : dgNodes)
        if (!addFor(n, nullptr)) return MStatus::kInvalidParameter;
    for (const DagNodes& p : paths) {
        MDagPath path =
            MayaInternal::ApiAccess::path(std::vector<std::shared_ptr<ObjectImpl>>(p.begin(), p.end()));
        if (!addFor(path.node(), &path)) return MStatus::kInvalidParameter;
    }
    // Merging lets a second call extend an entry: "a.vtx[0:1]" and then "a.vtx[2]" leave one entry
    // with the vertices 0 to 2.
    for (Item& item : found) addItem(std::move(item), true);
    return MStatus::kSuccess;
}

MStatus MSelectionList::remove(unsigned int index) {
    if (index >= fItems.size()) return MStatus::kInvalidParameter;
    fItems.erase(fItems.begin() + index);
    return MStatus::kSuccess;
}

MStatus MSelectionList::replace(unsigned int index, const MObject& item) {
    if (index >= fItems.size()) return MStatus::kInvalidParameter;
    // A one-entry list reuses the checks and path lookup of add. The old entry is overwritten only
    // once that has succeeded, and the other entries keep their positions.
    MSelectionList one;
    if (MStatus s = one.add(item); !s) return s;
    fItems[index] = one.fItems.front();
    return MStatus::kSuccess;
}

MStatus MSelectionList::replace(unsigned int index, const MDagPath& item, const MObject& component) {
    if (index >= fItems.size()) return MStatus::kInvalidParameter;
    MSelectionList one;
    if (MStatus s = one.add(item, component); !s) return s;
    fItems[index] = one.fItems.front();
    return MStatus::kSuccess;
}

MStatus MSelectionList::replace(unsigned int index, const MPlug& plug) {
    if (index >= fItems.size() || plug.isNull()) return MStatus::kInvalidParameter;
    // The other members are cleared, because an entry may hold only one kind of object.
    fItems[index] = Item{MDagPath(), MObject(), MObject(), plug};
    return MStatus::kSuccess;
}

MStatus MSelectionList::toggle(const MDagPath& object, const MObject& component) {
    return merge(object, component, kXORWithList);
}

MStatus MSelectionList::merge(const MDagPath& object, const MObject& component, MergeStrategy strategy) {
    MSelectionList one;
    if (MStatus s = one.add(object, component); !s) return s;
    return merge(one, strategy);
}

// Applies each entry of `other` in turn, so a later one sees the effect of those before it. XOR of
// {B, C} into {A, B} drops B and appends C, giving {A, C}. With kRemoveFromList, an item that is
// not listed is passed over.
MStatus MSelectionList::merge(const MSelectionList& other, MergeStrategy strategy) {
    for (const Item& item : other.fItems) {
        const int at = find(item);
        if (strategy == kMergeNormal) {
            addItem(item, true);
        } else if (at >= 0) {
            fItems.erase(fItems.begin() + at);
        } else if (strategy == kXORWithList) {
            fItems.push_back(item);
        }
    }
    return MStatus::kSuccess;
}

bool MSelectionList::hasItem(const MObject& item, MStatus* status) const {
    if (status) *status = MStatus::kSuccess;
    // A DAG node matches by the node at the end of the entry's path, so any instance of it counts.
    // Entries that hold only components of it don't.
    if (dagOf(item)) {
        for (const Item& it : fItems)
            if (it.plug.isNull() && it.node.isNull() && it.component.isNull() && it.path.node() == item)
                return true;
        return false;
    }
    for (const Item& it : fItems)
        if (it.node == item && !item.isNull()) return true;
    return false;
}

bool MSelectionList::hasItem(const MDagPath& item, const MObject& component, MStatus* status) const {
    if (status) *status = MStatus::kSuccess;
    // Null when the caller passes no component, which then asks for the whole object.
    auto wanted = componentOf(component);
    for (const Item& it : fItems) {
        if (!it.plug.isNull() || !it.node.isNull() || !(it.path == item)) continue;
        auto have = componentOf(it.component);
        if (!wanted && !have) return true;
        // One entry must hold all the wanted elements: 1..2 is found in 0..4, but not when 1 and 2
        // sit in separate entries. std::includes needs both sets in the same sorted order.
        if (wanted && have && wanted->apiType() == have->apiType() &&
            std::includes(have->elements.begin(), have->elements.end(), wanted->elements.begin(),
                          wanted->elements.end()))
            return true;
    }
    return false;
}

bool MSelectionList::hasItem(const MPlug& plug, MStatus* status) const {
    if (status) *status = MStatus::kSuccess;
    for (const Item& it : fItems)
        if (!it.plug.isNull() && it.plug == plug) return true;
    return false;
}

bool MSelectionList::hasItemPartly(const MDagPath& item, const MObject& component, MStatus* status) const {
    if (status) *status = MStatus::kSuccess;
    auto wanted = componentOf(component);
    for (const Item& it : fItems) {
        if (!it.plug.isNull() || !it.node.isNull() || !(it.path == item)) continue;
        auto have = componentOf(it.component);
        // A whole object overlaps every component of it, and the other way round, so one missing
        // side is enough. Otherwise a single shared element of the same type decides.
        if (!wanted || !have) return true;
        if (wanted->apiType() != have->apiType()) continue;
        for (const auto& e : wanted->elements)
            if (have->elements.count(e)) return true;
    }
    return false;
}

MStatus MSelectionList::getSelectionStrings(MStringArray& strings) const {
    strings.clear();
    for (unsigned int i = 0; i < fItems.size(); ++i) {
        // The indexed overload clears its output, so each entry is written to a scratch array and
        // then appended.
        MStringArray one;
        getSelectionStrings(i, one);
        for (const MString& s : one) strings.append(s);
    }
    return MStatus::kSuccess;
}

// Gives one string for a plug, node or whole object, but possibly several for a component, one for
// each run of indices.
MStatus MSelectionList::getSelectionStrings(unsigned int index, MStringArray& strings) const {
    strings.clear();
    if (index >= fItems.size()) return MStatus::kInvalidParameter;
    const Item& it = fItems[index];
    if (!it.plug.isNull()) {
        strings.append(it.plug.name());
    } else if (!it.node.isNull()) {
        strings.append(MFnDependencyNode(it.node).name());
    } else if (auto c = componentOf(it.component)) {
        componentStrings(componentOwnerName(it.path), *c, strings);
    } else {
        strings.append(it.path.partialPathName());
    }
    return MStatus::kSuccess;
}

MItSelectionList::MItSelectionList(const MSelectionList& list, MFn::Type filter, MStatus* status)
    : fList(list), fFilter(filter) {
    // Moves to the first accepted entry, so the iterator is usable, or already done, without a
    // call to next.
    skip();
    if (status) *status = MStatus::kSuccess;
}

// An entry passes by its component or by its node. A vertex component on a mesh is therefore
// accepted by a filter for mesh vertices and by one for meshes. kInvalid means no filter.
bool MItSelectionList::accepted(unsigned int index) const {
    if (fFilter == MFn::kInvalid) return true;
    MObject node;
    fList.getDependNode(index, node);
    MDagPath path;
    MObject component;
    if (fList.getDagPath(index, path, component) && !component.isNull() && component.hasFn(fFilter))
        return true;
    return node.hasFn(fFilter);
}

// Keeps the rule that the index is either on an accepted entry or equal to the list's length. The
// constructor, next and reset call it after they set the index.
void MItSelectionList::skip() {
    while (fIndex < fList.length() && !accepted(fIndex)) ++fIndex;
}

bool MItSelectionList::isDone(MStatus* status) const {
    if (status) *status = MStatus::kSuccess;
    return fIndex >= fList.length();
}

MStatus MItSelectionList::next() {
    if (fIndex >= fList.length()) return MStatus::kFailure;
    ++fIndex;
    skip();
    return MStatus::kSuccess;
}

MStatus MItSelectionList::reset() {
    fIndex = 0;
    skip();
    return MStatus::kSuccess;
}

// Once the iteration is done, the index equals the length, so the list's own range check makes
// this and the getters below return kInvalidParameter.
MStatus MItSelectionList::getDependNode(MObject& node) const {
    return fList.getDependNode(fIndex, node);
}

MStatus MItSelectionList::getDagPath(MDagPath& path, MObject& component) const {
    return fList.getDagPath(fIndex, path, component);
}

MStatus MItSelectionList::getDagPath(MDagPath& path) const {
    return fList.getDagPath(fIndex, path);
}

MStatus MItSelectionList::getPlug(MPlug& plug) const {
    return fList.getPlug(fIndex, plug);
}

MStatus MItSelectionList::getStrings(MStringArray& strings) const {
    return fList.getSelectionStrings(fIndex, strings);
}

MItSelectionList::selItemType MItSelectionList::itemType(MStatus* status) const {
    if (status) *status = fIndex < fList.length() ? MStatus::kSuccess : MStatus::kFailure;
    if (fIndex >= fList.length()) return kUnknownItem;
    MPlug plug;
    // Plugs are asked for first, then paths; what is left after both fail can only be a node
    // entry.
    if (fList.getPlug(fIndex, plug)) return kPlugSelectionItem;
    MDagPath path;
    return fList.getDagPath(fIndex, path) ? kDagSelectionItem : kDNselectionItem;
}

bool MItSelectionList::hasComponents(MStatus* status) const {
    MDagPath path;
    MObject component;
    const bool ok = fList.getDagPath(fIndex, path, component);
    // The status reports only whether the iterator is on an entry. A plug or node entry is a
    // success with the answer false.
    if (status) *status = fIndex < fList.length() ? MStatus::kSuccess : MStatus::kFailure;
    return ok && !component.isNull();
}

MStatus MItSelectionList::setFilter(MFn::Type filter) {
    fFilter = filter;
    // The walk starts over, since the current entry may not pass the new filter and earlier ones
    // may.
    return reset();
}

namespace MayaInternal {
namespace Selection {

namespace {

// Nodes taken out by removeFromModel and not yet put back. Each one here carries one Graph retain,
// which addToModel or reset must give back.
std::vector<NodePtr>& outsideModel() {
    static std::vector<NodePtr> nodes;
    return nodes;
}

}  // namespace

// Gives the stored list itself, which may still name deleted objects; readers that need live
// entries go through getActiveSelectionList.
MSelectionList& active() {
    static MSelectionList list;
    return list;
}

void nodeRemoved() {
    MSelectionList& list = active();
    const unsigned int before = list.length();
    MSelectionList kept;
    // Called for its pruning of the active list, not for the copy. The message goes out only if
    // the length dropped, so removing an unselected node stays silent.
    MGlobal::getActiveSelectionList(kept);
    if (kept.length() != before) Callbacks::instance().model(MModelMessage::kActiveListModified);
}

void reset() {
    active().clear();
    std::vector<NodePtr> held;
    // The shared vector is emptied before any release, so the loop runs over a local copy that
    // nothing reached through release can alter. No selection message is sent.
    held.swap(outsideModel());
    for (const NodePtr& n : held) Graph::instance().release(n);
}

}  // namespace Selection
}  // namespace MayaInternal

namespace {

void changed() {
    Callbacks::instance().model(MModelMessage::kActiveListModified);
}

// The way the MGlobal select calls change the active list; `mode` decides how `items` meets what
// is already selected.
MStatus adjust(const MSelectionList& items, MGlobal::ListAdjustment mode) {
    MSelectionList& list = Selection::active();
    switch (mode) {
        case MGlobal::kReplaceList:
            list = items;
            break;
        case MGlobal::kXORWithList:
            list.merge(items, MSelectionList::kXORWithList);
            break;
        case MGlobal::kAddToList:
            list.merge(items, MSelectionList::kMergeNormal);
            break;
        case MGlobal::kRemoveFromList:
            list.merge(items, MSelectionList::kRemoveFromList);
            break;
        case MGlobal::kAddToHeadOfList: {
            // The new items form the base and the old list is merged in behind them. With {A, B}
            // active, adding {B, C} gives {B, C, A}: B moves to the front and is not repeated.
            MSelectionList front = items;
            front.merge(list, MSelectionList::kMergeNormal);
            list = front;
            break;
        }
        // An unknown mode returns before the message, as nothing has changed.
        default:
            return MStatus::kInvalidParameter;
    }
    // Sent once the list is in its final state, so a callback that reads the selection sees the
    // new one. It is sent even when the edit had no effect.
    changed();
    return MStatus::kSuccess;
}

}  // namespace

MStatus MGlobal::getActiveSelectionList(MSelectionList& dest, bool) {
    // Deleted objects leave the selection.
    MSelectionList& list = Selection::active();
    // Runs from the end so that a removal shifts only entries already visited. With three entries
    // `i` takes 2, 1, 0; the test before the decrement keeps the unsigned index from wrapping.
    for (unsigned int i = list.length(); i-- > 0;) {
        MDagPath path;
        MObject node;
        MPlug plug;
        // A getter that fails leaves its default null value, and itemAlive uses that to tell which
        // kind of entry it has.
        list.getPlug(i, plug);
        list.getDagPath(i, path);
        // The node is needed only when there is no plug and no valid path: either the entry is a
        // plain node, or its path has gone stale and the state of its node decides.
        if (plug.isNull() && !path.isValid()) list.getDependNode(i, node);
        if (!itemAlive(path, node, plug)) list.remove(i);
    }
    dest = list;
    return MStatus::kSuccess;
}

MStatus MGlobal::setActiveSelectionList(const MSelectionList& src, ListAdjustment mode) {
    return adjust(src, mode);
}

MStatus MGlobal::getSelectionListByName(const MString& name, MSelectionList& list) {
    // Cleared first, so a name that doesn't resolve leaves the caller with an empty list.
    list.clear();
    return list.add(name);
}

MStatus MGlobal::selectByName(const MString& name, ListAdjustment mode) {
    MSelectionList items;
    if (MStatus s = items.add(name); !s) return s;
    return adjust(items, mode);
}

MStatus MGlobal::unselectByName(const MString& name) {
    // The name must still resolve to something in the scene, otherwise this fails and the
    // selection stays as it was.
    return selectByName(name, kRemoveFromList);
}

MStatus MGlobal::select(const MObject& object, ListAdjustment mode) {
    MSelectionList items;
    if (MStatus s = items.add(object); !s) return s;
    return adjust(items, mode);
}

MStatus MGlobal::select(const MDagPath& path, const MObject& component, ListAdjustment mode) {
    MSelectionList items;
    if (MStatus s = items.add(path, component); !s) return s;
    return adjust(items, mode);
}

MStatus MGlobal::unselect(const MObject& object) {
    return select(object, kRemoveFromList);
}

MStatus MGlobal::clearSelectionList() {
    return adjust(MSelectionList(), kReplaceList);
}

bool MGlobal::isSelected(const MObject& object, MStatus* status) {
    MSelectionList list;
    // Reads through the pruning call, so a deleted object is reported as not selected.
    getActiveSelectionList(list);
    return list.hasItem(object, status);
}

MStatus MGlobal::removeFromModel(MObject& node) {
    DagPtr d = dagOf(node);
    if (!d || d->state != NodeImpl::State::Alive) return MStatus::kInvalidParameter;
    Graph& g = Graph::instance();
    // The extra reference must be taken before removal, so that the node stays available to
    // addToModel. On success it stays with the held entry; on failure it is released at once.
    g.retain(d);
    MStatus s = g.removeNode(d, nullptr, nullptr);
    if (s)
        Selection::outsideModel().push_back(d);
    else
        g.release(d);
    return s;
}

MStatus MGlobal::addToModel(MObject& node, MObject& parent) {
    DagPtr d = dagOf(node);
    auto& held = Selection::outsideModel();
    auto it = std::find(held.begin(), held.end(), std::static_pointer_cast<NodeImpl>(d));
    // Only a node that removeFromModel took out can come back this way; a live node or a non-DAG
    // object is refused.
    if (!d || it == held.end()) return MStatus::kInvalidParameter;
    Graph& g = Graph::instance();
    MStatus s = g.restoreNode(d, {});
    held.erase(it);
    if (s && !parent.isNull()) {
        DagPtr p = dagOf(parent);
        // The restored node comes back under its former parents. They are noted before unlinking,
        // so that they can be linked again if the new parent is refused.
        std::vector<DagPtr> old = d->parentNodes();
        for (const DagPtr& o : old) Dag::unlink(o, d);
        s = Dag::link(p, d);
        if (!s)
            for (const DagPtr& o : old) Dag::link(o, d);
    }
    // Gives back the reference taken in removeFromModel, now that the node is no longer in the
    // held list.
    g.release(d);
    return s;
}

MCallbackId MModelMessage::addCallback(Message message, MMessage::MBasicFunction function, void* clientData,
                                       MStatus* status) {
    // Only changes of the active list can be watched here; any other message, or a null function,
    // gets the id 0 and a failed status.
    if (!function || message != kActiveListModified) {
        if (status) *status = MStatus::kInvalidParameter;
        return 0;
    }
    CallbackEntry e;
    e.kind = CallbackKind::Model;
    // The pointer is stored without its type, so whoever calls it must cast it back to
    // MBasicFunction; `kind` and `message` tell which entries those are.
    e.function = reinterpret_cast<void*>(function);
    e.clientData = clientData;
    e.message = message;
    if (status) *status = MStatus::kSuccess;
    return Callbacks::instance().add(e);
}
