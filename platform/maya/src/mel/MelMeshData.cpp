#include "MelMeshData.h"

#include <maya/MDGModifier.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMesh.h>
#include <maya/MIntArray.h>
#include <maya/MPlug.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <unordered_map>

#include "HostLog.h"
#include "MelCommandArgs.h"
#include "MelValueReader.h"
#include "detail/Access.h"
#include "detail/GeometryData.h"

namespace MayaInternal {
namespace mel {

namespace {

// The node a ".attr[...]" name is on, with the plug of its first part.
MObject meshOf(const std::string& name, Position pos, const char* what) {
    const size_t bracket = name.find('[');
    const MPlug plug = findPlugByName(name.substr(0, bracket), pos);
    MObject node = plug.node();
    if (!node.hasFn(MFn::kMesh)) throw MelError{pos, std::string(what) + " values are for meshes: " + name};
    return node;
}

// Elements 0..n-1 of an array plug, refused when the file left a gap.
std::vector<MPlug> denseElements(MPlug array, const std::string& what, Position pos) {
    MIntArray ids;
    array.getExistingArrayAttributeIndices(ids);
    std::vector<MPlug> out;
    for (unsigned int k = 0; k < ids.length(); ++k) {
        if (ids[k] != static_cast<int>(k)) throw MelError{pos, "The " + what + " leave a gap"};
        out.push_back(array.elementByLogicalIndex(k));
    }
    return out;
}

int wholeNumber(ValueReader& in, const std::string& name, Position pos) {
    const double x = in.number();
    if (x != std::floor(x) || std::fabs(x) > 2e9) throw MelError{pos, "A whole number was expected in " + name};
    return static_cast<int>(x);
}

void setMeshData(const MObject& node, const std::shared_ptr<MeshData>& data, const std::string& name,
                 Position pos) {
    auto mod = std::make_unique<MDGModifier>();
    mod->newPlugValue(MFnDependencyNode(node).findPlug("inMesh", true), ApiAccess::object(data));
    commitModifier(std::move(mod), pos, "setAttr: could not set " + name);
}

}  // namespace

// "mc SET COUNT ID...": a face's corners in a colour set. The face geometry keeps no colours; the entry is
// checked against the face and the set's colours and passed over.
static void skipColourEntry(MFnDependencyNode& fn, ValueReader& in, const std::vector<int>& counts,
                            const std::string& name, Position pos) {
    const int set = wholeNumber(in, name, pos);
    MPlug sets = fn.findPlug("colorSet", true);
    MIntArray ids;
    sets.getExistingArrayAttributeIndices(ids);
    if (set < 0 || counts.empty() || std::find(ids.begin(), ids.end(), set) == ids.end())
        throw MelError{pos, "No colour set " + std::to_string(set) + " for " + name};
    MPlug colours = sets.elementByLogicalIndex(static_cast<unsigned int>(set)).child(3);
    const int available = static_cast<int>(colours.numElements());
    const size_t n = in.count();
    if (n != static_cast<size_t>(counts.back())) throw MelError{pos, "Bad colour entry in " + name};
    for (size_t k = 0; k < n; ++k) {
        const int id = wholeNumber(in, name, pos);
        // -1 leaves a corner without a colour.
        if (id < -1 || id >= available)
            throw MelError{pos, "No colour " + std::to_string(id) + " for " + name};
    }
}

void setPolyFaces(const std::string& name, const std::vector<ScriptValue>& values, size_t first,
                  Position pos) {
    MObject node = meshOf(name, pos, "polyFaces");
    MFnDependencyNode fn(node);
    auto data = std::make_shared<MeshData>();
    MeshGeom& g = data->geom;
    for (const MPlug& v : denseElements(fn.findPlug("vrts", true), "points of " + name, pos))
        for (unsigned int c = 0; c < 3; ++c) g.points.push_back(v.child(c).asFloat());
    std::vector<std::array<int, 2>> fileEdges;
    std::vector<unsigned char> smooth;
    for (const MPlug& e : denseElements(fn.findPlug("edge", true), "edges of " + name, pos)) {
        fileEdges.push_back({e.child(0).asInt(), e.child(1).asInt()});
        smooth.push_back(e.child(2).asInt() != 0 ? 1 : 0);
    }
    // The UV sets by the logical index "mu" entries name them with.
    std::unordered_map<int, size_t> setAt;
    g.uvSets.clear();
    MPlug uvSets = fn.findPlug("uvSet", true);
    MIntArray setIds;
    uvSets.getExistingArrayAttributeIndices(setIds);
    for (int id : setIds) {
        MPlug set = uvSets.elementByLogicalIndex(static_cast<unsigned int>(id));
        UVSetData uv;
        uv.name = set.child(0).asString().asChar();
        if (uv.name.empty()) continue;
        for (const MPlug& p : denseElements(set.child(1), "UVs of " + name, pos)) {
            uv.u.push_back(p.child(0).asFloat());
            uv.v.push_back(p.child(1).asFloat());
        }
        setAt[id] = g.uvSets.size();
        g.uvSets.push_back(std::move(uv));
    }
    if (g.uvSets.empty()) g.uvSets.push_back(UVSetData{"map1", {}, {}, {}, {}});
    const std::string current = fn.findPlug("currentUVSet", true).asString().asChar();
    for (size_t k = 0; k < g.uvSets.size(); ++k)
        if (g.uvSets[k].name == current) g.currentUVSet = static_cast<int>(k);

    bool colourEntries = false;
    // Faces by their edges: each corner starts where its edge does (its end, for ~e).
    std::vector<int> counts, connects, cornerEdges;
    std::vector<std::vector<int>> uvCounts(g.uvSets.size()), uvIds(g.uvSets.size());
    ValueReader in(values, first, name, pos);
    while (!in.done()) {
        const std::string word = in.next().asString();
        if (word == "mu") {
            const int set = wholeNumber(in, name, pos);
            const auto at = setAt.find(set);
            if (at == setAt.end() || counts.empty()) throw MelError{pos, "No UV set " + std::to_string(set) + " for " + name};
            const size_t n = in.count();
            std::vector<int>& setCounts = uvCounts[at->second];
            if (n != static_cast<size_t>(counts.back()) || setCounts.back() != 0)
                throw MelError{pos, "Bad UV entry in " + name};
            setCounts.back() = static_cast<int>(n);
            for (size_t k = 0; k < n; ++k) {
                const int id = wholeNumber(in, name, pos);
                if (id < 0 || id >= static_cast<int>(g.uvSets[at->second].u.size()))
                    throw MelError{pos, "No UV " + std::to_string(id) + " for " + name};
                uvIds[at->second].push_back(id);
            }
            continue;
        }
        if (word == "mc") {
            skipColourEntry(fn, in, counts, name, pos);
            colourEntries = true;
            continue;
        }
        if (word != "f") throw MelError{pos, "Only f, mu and mc entries of polyFaces are read: " + name};
        const size_t n = in.count();
        if (n < 3 || n > fileEdges.size()) throw MelError{pos, "Bad face size in " + name};
        counts.push_back(static_cast<int>(n));
        for (std::vector<int>& c : uvCounts) c.push_back(0);
        for (size_t k = 0; k < n; ++k) {
            const int e = wholeNumber(in, name, pos);
            const int edge = e >= 0 ? e : -e - 1;
            if (edge >= static_cast<int>(fileEdges.size()))
                throw MelError{pos, "No edge " + std::to_string(e) + " for " + name};
            const int start = e >= 0 ? fileEdges[edge][0] : fileEdges[edge][1];
            if (start < 0 || start >= g.numVertices())
                throw MelError{pos, "An edge of " + name + " names a missing point"};
            connects.push_back(start);
            cornerEdges.push_back(edge);
        }
    }
    if (!g.setTopology(counts, connects)) throw MelError{pos, "The faces of " + name + " do not make a mesh"};
    // The mesh keeps the file's edge numbers (creases and hardness are given by them): every face side
    // must be the file edge it names, and every file edge a side of some face.
    std::vector<int> fileOf(g.edges.size(), -1);
    for (size_t c = 0; c < cornerEdges.size(); ++c) {
        int& f = fileOf[static_cast<size_t>(g.fvEdges[c])];
        const auto& a = g.edges[static_cast<size_t>(g.fvEdges[c])];
        const auto& b = fileEdges[static_cast<size_t>(cornerEdges[c])];
        const bool same = (a[0] == b[0] && a[1] == b[1]) || (a[0] == b[1] && a[1] == b[0]);
        if (!same || (f >= 0 && f != cornerEdges[c]))
            throw MelError{pos, "The edges of " + name + " do not match its faces"};
        f = cornerEdges[c];
    }
    if (g.edges.size() != fileEdges.size()) throw MelError{pos, "The edges of " + name + " do not match its faces"};
    for (size_t c = 0; c < cornerEdges.size(); ++c) g.fvEdges[c] = cornerEdges[c];
    g.edges = fileEdges;
    g.smoothEdges = smooth;
    for (size_t k = 0; k < g.uvSets.size(); ++k) {
        const bool any = std::any_of(uvCounts[k].begin(), uvCounts[k].end(), [](int n) { return n != 0; });
        if (!any) continue;
        g.uvSets[k].counts = std::move(uvCounts[k]);
        g.uvSets[k].ids = std::move(uvIds[k]);
    }
    setMeshData(node, data, name, pos);
    if (colourEntries)
        HostLog::instance().add(
            MessageKind::Warning,
            "The colour assignments of " + name + " are not kept; its colour sets keep their colours.");
}

void setPolyComponent(const std::string& name, const std::vector<ScriptValue>& values, size_t first,
                      Position pos) {
    MObject node = meshOf(name, pos, "dataPolyComponent");
    ValueReader in(values, first, name, pos);
    if (in.next().asString() != "Index_Data") throw MelError{pos, "Only Index_Data is read for " + name};
    const std::string kind = in.next().asString();
    const size_t n = in.count();
    if (n == 0) {
        if (!in.done()) throw MelError{pos, "Too many values for " + name};
        if (kind == "Edge" || kind == "Vertex" || kind == "Face" || kind == "UV") return;
        throw MelError{pos, "Unknown component kind " + kind + " for " + name};
    }
    if (kind != "Edge" && kind != "Vertex")
        throw MelError{pos, "Only edge and vertex creases are read: " + name};
    // Edge creases live in ".cd", vertex creases in ".cvd": the kind must be the attribute's own.
    const std::string attribute = name.substr(name.rfind('.') == std::string::npos ? 0 : name.rfind('.') + 1);
    if ((attribute == "cd" && kind != "Edge") || (attribute == "cvd" && kind != "Vertex"))
        throw MelError{pos, kind + " creases do not belong in " + name};
    const MPlug inMesh = MFnDependencyNode(node).findPlug("inMesh", true);
    const auto before = std::dynamic_pointer_cast<const MeshData>(ApiAccess::impl(inMesh.asMObject()));
    if (!before || before->geom.numPolygons() == 0)
        throw MelError{pos, "The creases of " + name + " come before its faces"};
    auto data = std::make_shared<MeshData>(*before);
    std::map<int, double>& creases = kind == "Edge" ? data->geom.creases : data->geom.vertexCreases;
    const int limit = kind == "Edge" ? data->geom.numEdges() : data->geom.numVertices();
    for (size_t k = 0; k < n; ++k) {
        const int id = wholeNumber(in, name, pos);
        const double value = in.number();
        if (id < 0 || id >= limit || !std::isfinite(value) || value < 0)
            throw MelError{pos, "Bad " + kind + " crease " + std::to_string(id) + " for " + name};
        // A crease of 0 is no crease.
        if (value > 0)
            creases[id] = value;
        else
            creases.erase(id);
    }
    if (!in.done()) throw MelError{pos, "Too many values for " + name};
    setMeshData(node, data, name, pos);
}

}  // namespace mel
}  // namespace MayaInternal
