/*
 * Turns the scene graph into Maya ASCII text: the header, file references, plug-in requirements,
 * units and file info, then nodes with their attribute values, then connections. writeSceneText
 * first puts the nodes in an order where parents precede children, then has one Writer produce the
 * addAttr and setAttr lines node by node. Within a Writer, node() walks the top-level attributes
 * and value() descends through compounds and array elements to leafWords and dataWords, which make
 * the actual text. The body is built before the header, because the plug-in requirements are found
 * partly by searching it. nodeStatements and plugStatement use the same Writer to give the
 * statements of a single node or plug.
 */
#include "detail/SceneWriter.h"

#include <maya/MAngle.h>
#include <maya/MDistance.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNumericData.h>
#include <maya/MFnUnitAttribute.h>
#include <maya/MIntArray.h>
#include <maya/MPxNode.h>
#include <maya/MTime.h>

#include <algorithm>
#include <charconv>
#include <set>
#include <sstream>

#include "MelCommandArgs.h"
#include "detail/DataAccess.h"
#include "detail/DataObject.h"
#include "detail/GeometryData.h"
#include "detail/Graph.h"
#include "detail/PlugValue.h"
#include "detail/PluginRegistry.h"
#include "detail/References.h"
#include "detail/UnknownNodes.h"

namespace MayaInternal {

// Wraps the text in double quotes and escapes what would end or break a quoted string on one line:
// a"b comes out as "a\"b", and a line break as the two characters \n. Other bytes, UTF-8 sequences
// included, pass through unchanged.
std::string quoteScriptString(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    return out + "\"";
}

// The one table for both directions: sceneTimeUnitName looks up the name of a unit, and unitText
// goes from that name back to a unit. A unit added here is therefore both named in the currentUnit
// line and used for the values.
const std::vector<std::pair<std::string, MTime::Unit>>& sceneTimeUnits() {
    static const std::vector<std::pair<std::string, MTime::Unit>> units = {
        {"game", MTime::kGames},     {"film", MTime::kFilm},     {"pal", MTime::kPALFrame},
        {"ntsc", MTime::kNTSCFrame}, {"show", MTime::kShowScan}, {"palf", MTime::kPALField},
        {"ntscf", MTime::kNTSCField}};
    return units;
}

std::string sceneTimeUnitName(MTime::Unit unit) {
    for (const auto& u : sceneTimeUnits())
        if (u.second == unit) return u.first;
    // A unit without an entry is called film. unitText starts from this same name, so the time
    // values are then written in film frames too and still agree with the currentUnit line.
    return "film";
}

namespace {

// The shortest text that reads back as the same double.
// A plug's name as a connection line names it: a DAG node whose name others share goes by its shortest
// path that no other node has, as its creation line's parent does, so that the line finds it again.
std::string uniquePlugName(const MPlug& plug) {
    // The node name is included, and so are array indices that could be left out, so the text
    // points at one exact element.
    const std::string name = plug.partialName(true, true).asChar();
    MStatus isDag;
    const MFnDagNode dag(plug.node(), &isDag);
    // Attaching the function set fails for a node outside the DAG. Such a node has no path, so its
    // plain name has to do.
    if (!isDag) return name;
    // Keeps the part from the first dot on and puts the path before it: "shape1.o" under a shared
    // name becomes "a|shape1.o".
    return std::string(dag.partialPathName().asChar()) + name.substr(name.find('.'));
}

// to_chars without a precision gives the shortest form that round-trips and ignores the locale, so
// the decimal sign is a point everywhere: 0.1 gives "0.1". The buffer is far larger than such a
// form can be, which is why the error code is not looked at.
std::string numberText(double value) {
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, r.ptr);
}

// Single-precision values (mesh points) in the shortest text that reads back as the same float.
std::string numberText(float value) {
    // The overload matters: 0.1f widened to double first would come out as 0.10000000149011612
    // instead of 0.1.
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, r.ptr);
}

// Gives the -type or -at name of a number compound. The numeric type decides; only a type missing
// from the table falls back on the component count, 3 giving "double3" and other counts "double2".
const char* numericTypeName(int type, int count) {
    static const std::pair<int, const char*> names[] = {
        {MFnNumericData::k2Short, "short2"},   {MFnNumericData::k3Short, "short3"},
        {MFnNumericData::k2Int, "long2"},      {MFnNumericData::k3Int, "long3"},
        {MFnNumericData::k2Float, "float2"},   {MFnNumericData::k3Float, "float3"},
        {MFnNumericData::k2Double, "double2"}, {MFnNumericData::k3Double, "double3"},
        {MFnNumericData::k4Double, "double4"}};
    for (const auto& n : names)
        if (n.first == type) return n.second;
    return count == 3 ? "double3" : "double2";
}

// Tells leafWords to write a value without fraction or exponent. Booleans are left out because
// they are written as yes and no.
bool isWholeNumberType(int type) {
    return type == MFnNumericData::kByte || type == MFnNumericData::kChar || type == MFnNumericData::kShort ||
           type == MFnNumericData::kInt || type == MFnNumericData::kInt64 ||
           type == MFnNumericData::k2Short || type == MFnNumericData::k3Short ||
           type == MFnNumericData::k2Int || type == MFnNumericData::k3Int;
}

// A stored unit value in the units the scene's currentUnit line names (the UI units).
double unitText(const Attribute& attr, double stored) {
    // Stored angles are radians, distances centimeters and times seconds. With degrees, inches and
    // film as UI units, a stored pi/2 is written as 90, 2.54 as 1, and one second as 24.
    switch (attr.unitType) {
        case MFnUnitAttribute::kAngle:
            return MAngle(stored, MAngle::kRadians).as(MAngle::uiUnit());
        case MFnUnitAttribute::kDistance:
            return MDistance(stored, MDistance::kCentimeters).as(MDistance::uiUnit());
        case MFnUnitAttribute::kTime: {
            // In the unit the currentUnit line names.
            const std::string name = sceneTimeUnitName(MTime::uiUnit());
            for (const auto& u : sceneTimeUnits())
                if (u.first == name) return MTime(stored, MTime::kSeconds).as(u.second);
            return stored;
        }
        default:
            return stored;
    }
}

// Collects the statements of a node in `lines`. It reads the values through the graph and plug
// functions and does not write the createNode or select line that must come before its output; its
// callers add that where they need it.
class Writer {
public:
    // The SceneText is held by reference, so it must outlive the Writer.
    explicit Writer(SceneText& out) : fOut(out) {}

    // The addAttr lines come first, since a setAttr line can only be read once its attribute
    // exists. Only dynamic attributes need them; the others come with the node type.
    void node(NodeImpl& node) {
        for (const AttrPtr& attr : node.attributes())
            if (!attr->parent && node.isDynamic(attr.get())) addAttr(*attr, std::string());
        const bool mesh = node.type->isA("mesh");
        const bool nurbs = node.type->isA("nurbsCurve") || node.type->isA("nurbsSurface");
        for (const AttrPtr& attr : node.attributes()) {
            // Children are reached through their parent in value(), so visiting them here as well
            // would write them twice.
            if (attr->parent) continue;
            // A mesh's own geometry is written in the format's vertex, edge and face form below.
            if (mesh && isMeshGeometryAttribute(attr->longName)) continue;
            // A curve's or surface's own geometry goes where Maya keeps a history-less shape's: "cached".
            if (nurbs && (attr->longName == "create" || attr->longName == "cached")) continue;
            // An index of -1 means the attribute itself and not one of its elements; for an array
            // attribute this is what sends value() to array().
            value(node, PlugPath{PlugStep{attr, -1}}, false);
        }
        if (mesh) meshGeometry(node);
        if (nurbs) nurbsGeometry(node);
    }
    // Text is only ever appended here. Whoever uses one Writer for several nodes has to empty it
    // before each node, as writeSceneText does.
    std::ostringstream lines;

    // One plug's statement even at its default value.
    void forcedValue(NodeImpl& node, const PlugPath& path) { value(node, path, true); }

private:
    // Writes the statement for one attribute and then, by calling itself, those of its children.
    // `parent` is the long name of the enclosing compound, or empty at the top level. Flags are
    // written only where they differ from what the line would mean without them.
    void addAttr(const Attribute& attr, const std::string& parent) {
        lines << "\taddAttr -ci true";
        if (attr.keyable) lines << " -k true";
        if (!attr.storable) lines << " -s false";
        if (attr.hidden) lines << " -h true";
        lines << " -sn " << quoteScriptString(attr.shortName) << " -ln " << quoteScriptString(attr.longName);
        if (attr.array) lines << " -m";
        switch (attr.kind) {
            case AttrKind::Numeric:
                // A number compound is declared by its combined type, such as "double3"; its
                // components follow as statements of their own further down.
                if (attr.isNumericCompound()) {
                    lines << " -at "
                          << quoteScriptString(numericTypeName(attr.numericType, attr.componentCount()));
                } else {
                    static const std::pair<int, const char*> names[] = {
                        {MFnNumericData::kBoolean, "bool"}, {MFnNumericData::kByte, "byte"},
                        {MFnNumericData::kChar, "char"},    {MFnNumericData::kShort, "short"},
                        {MFnNumericData::kInt, "long"},     {MFnNumericData::kFloat, "float"}};
                    // Stays in force for a numeric type the table below does not list.
                    const char* name = "double";
                    for (const auto& n : names)
                        if (n.first == attr.numericType) name = n.second;
                    lines << " -at " << quoteScriptString(name);
                    // A default of zero needs no flag. Another one must be written, because
                    // value() leaves out a setAttr line for a value equal to the default, and the
                    // value would be lost on reading.
                    const double dv = readNumber(attr.defaultValue, attr.store(), 0);
                    if (dv != 0) lines << " -dv " << numberText(dv);
                    // The limits are independent of each other: an attribute may have only a
                    // minimum or only a maximum.
                    if (attr.hasMin[0]) lines << " -min " << numberText(attr.minValue[0]);
                    if (attr.hasMax[0]) lines << " -max " << numberText(attr.maxValue[0]);
                }
                break;
            case AttrKind::Enum: {
                lines << " -at \"enum\" -en ";
                std::string fields;
                // Each field carries its index, so gaps and a start other than zero survive: off
                // at 0 and on at 5 give "off=0:on=5".
                for (const auto& f : attr.enumFields)
                    fields += (fields.empty() ? "" : ":") + f.first + "=" + std::to_string(f.second);
                lines << quoteScriptString(fields);
                // A default other than the first index must come back with the attribute: a value
                // equal to it is not written.
                const double dv = readNumber(attr.defaultValue, attr.store(), 0);
                if (dv != 0) lines << " -dv " << numberText(dv);
                break;
            }
            case AttrKind::Unit:
                lines << " -at "
                      << (attr.unitType == MFnUnitAttribute::kAngle      ? "\"doubleAngle\""
                          : attr.unitType == MFnUnitAttribute::kDistance ? "\"doubleLinear\""
                                                                         : "\"time\"");
                break;
            case AttrKind::Matrix:
                lines << " -at \"matrix\"";
                break;
            case AttrKind::Message:
                lines << " -at \"message\"";
                break;
            case AttrKind::Compound:
                // -nc announces how many children follow, so the count has to match the child
                // statements written after this line.
                lines << " -at \"compound\" -nc " << attr.children.size();
                break;
            case AttrKind::Typed: {
                static const std::pair<int, const char*> names[] = {
                    {MFnData::kString, "string"},           {MFnData::kStringArray, "stringArray"},
                    {MFnData::kDoubleArray, "doubleArray"}, {MFnData::kIntArray, "Int32Array"},
                    {MFnData::kPointArray, "pointArray"},   {MFnData::kVectorArray, "vectorArray"},
                    {MFnData::kMatrix, "matrix"},           {MFnData::kMesh, "mesh"}};
                const char* name = nullptr;
                for (const auto& n : names)
                    if (n.first == attr.dataType) name = n.second;
                // A type outside the table may be a plug-in's, whose registered name is then used.
                // If the registry does not know the id either, the attribute is declared as a
                // string.
                if (!name) {
                    const DataType* data = NodeRegistry::instance().findData(attr.pluginDataId);
                    if (data) name = data->name.c_str();
                }
                lines << " -dt " << quoteScriptString(name ? name : "string");
                break;
            }
            case AttrKind::Generic:
                lines << " -at \"double\"";
                break;
        }
        // The parent is named by its long name, matching what the parent's own -ln flag declared
        // just before.
        if (!parent.empty()) lines << " -p " << quoteScriptString(parent);
        lines << ";\n";
        if (attr.kind == AttrKind::Compound && !attr.isNumericCompound())
            for (const AttrPtr& child : attr.children) addAttr(*child, attr.longName);
        else if (attr.isNumericCompound())
            for (const AttrPtr& child : attr.children) addAttr(*child, attr.longName);
    }

    // Builds the attribute part of a setAttr line, without a node name, since the line applies to
    // the node created or selected before it. Steps with attribute uvst and index 2, then uvsn and
    // index -1, give ".uvst[2].uvsn".
    static std::string pathText(const NodeImpl& node, const PlugPath& path) {
        (void)node;
        std::string out;
        for (const PlugStep& step : path) {
            // An attribute made with an empty short name is named by its long name, or the line would
            // name the node itself and the file could not be read back.
            out += "." + (step.attr->shortName.empty() ? step.attr->longName : step.attr->shortName);
            if (step.index >= 0) out += "[" + std::to_string(step.index) + "]";
        }
        return out;
    }

    // Writes the values below `path`; `element` says it lies in an array element (written even at defaults,
    // so the element exists again when read).
    void value(NodeImpl& node, const PlugPath& path, bool element) {
        // The last step of the path is the plug being written, so the path must not be empty.
        const Attribute& attr = *path.back().attr;
        // Values a file could not set again (read-only ones) or that a connection gives are not written.
        if (!attr.storable || !attr.writable || attr.kind == AttrKind::Message) return;
        const MPlug plug = makePlug(node.shared_from_this(), path);
        NodeImpl* srcNode = nullptr;
        PlugPath srcPath;
        // A connection into the plug ends the work for everything below it too: the children or
        // elements of a connected plug get no lines, since the connectAttr line will supply them.
        if (Graph::instance().source(node, path, srcNode, srcPath)) return;
        // An array attribute without an index has no value of its own; only its existing elements
        // do.
        if (attr.array && path.back().index < 0) {
            array(node, path, plug);
            return;
        }
        const bool locked = node.isPlugLocked(path);
        // Keyable and channel-box states the plug was given apart from its attribute's.
        std::string flags;
        if (node.plugFlagSet(path, NodeImpl::PlugFlag::Keyable))
            flags += node.plugFlag(path, NodeImpl::PlugFlag::Keyable) ? " -k on" : " -k off";
        if (node.plugFlagSet(path, NodeImpl::PlugFlag::ChannelBox))
            flags += node.plugFlag(path, NodeImpl::PlugFlag::ChannelBox) ? " -cb on" : " -cb off";
        // The children come before the compound's own line. That line may lock the compound, and a
        // locked parent would make the children's setAttr statements fail on reading. It carries
        // only lock and state flags, no value.
        if (attr.isTrueCompound()) {
            for (const AttrPtr& child : attr.children) {
                PlugPath c = path;
                c.push_back(PlugStep{child, -1});
                // `element` is handed down, so the leaves inside an array element are written at
                // their defaults as well.
                value(node, c, element);
            }
            if (locked || !flags.empty())
                lines << "\tsetAttr" << (locked ? " -l on" : "") << flags << " "
                      << quoteScriptString(pathText(node, path)) << ";\n";
            return;
        }
        std::string words;
        bool differs = leafWords(node, plug, attr, words);
        // A node may decide for itself whether a value is saved; it cannot save what has no words.
        if (node.user) {
            // The comparison with the default is offered to the node as its starting answer. If
            // the call does not succeed, that comparison stands.
            bool saving = differs;
            if (node.user->shouldSave(plug, saving) == MStatus::kSuccess) {
                differs = saving && !words.empty();
                // A refusal by the node also overrides the rule that array elements are written at
                // their defaults. A lock or a state flag still gets its line, without a value.
                if (!saving) element = false;
            }
        }
        // There are four reasons for a line, but only the first two put a value on it. A plug at
        // its default that is merely locked gives a line such as setAttr -l on ".v"; and the value
        // comes from the attribute.
        if (differs || element || locked || !flags.empty()) {
            lines << "\tsetAttr";
            if (locked) lines << " -l on";
            lines << flags;
            lines << " " << quoteScriptString(pathText(node, path));
            if (differs || element) lines << words;
            lines << ";\n";
        }
        // The parent's line carries a number compound's values; its children's own locks and states
        // (".tx" locked, ".v" not keyable) need lines of their own.
        if (attr.isNumericCompound())
            for (const AttrPtr& child : attr.children) {
                PlugPath c = path;
                c.push_back(PlugStep{child, -1});
                // When the compound itself is locked, its own line already covers the children, so
                // only a lock set on a child alone counts here.
                const bool childLocked = !locked && node.isPlugLocked(c);
                std::string childFlags;
                if (node.plugFlagSet(c, NodeImpl::PlugFlag::Keyable))
                    childFlags += node.plugFlag(c, NodeImpl::PlugFlag::Keyable) ? " -k on" : " -k off";
                if (node.plugFlagSet(c, NodeImpl::PlugFlag::ChannelBox))
                    childFlags += node.plugFlag(c, NodeImpl::PlugFlag::ChannelBox) ? " -cb on" : " -cb off";
                // A top-level compound's children are named alone, as Maya writes them (".tx").
                const std::string& leaf = child->shortName.empty() ? child->longName : child->shortName;
                const std::string name = path.size() == 1 ? "." + leaf : pathText(node, c);
                if (childLocked || !childFlags.empty())
                    lines << "\tsetAttr" << (childLocked ? " -l on" : "") << childFlags << " "
                          << quoteScriptString(name) << ";\n";
            }
    }

    // Compares long names, while meshGeometry writes short ones such as ".vt" and ".ed".
    static bool isMeshGeometryAttribute(const std::string& name) {
        static const std::set<std::string> names = {
            "inMesh",           "vrts",        "edge", "face", "uvSet", "currentUVSet", "creaseData",
            "creaseVertexData", "holeFaceData"};
        return names.count(name) > 0;
    }

    // The UV sets (.uvst names and points, .cuvs), then .vt (points), .ed (edge ends and 1 for a soft edge),
    // .fc (polyFaces: each face as its corner count and the edges it goes along, ~e where it goes against
    // the edge's direction, then "mu SET COUNT UV..." per UV set that maps it) and the edge and vertex
    // creases (.cd, .cvd).
    // A shape's own geometry: the data of its input attribute when nothing is connected to it.
    static DataPtr ownInput(NodeImpl& node, const char* attribute) {
        // Null stands for several cases alike: no such attribute, a connected one, a failed
        // reading, or a plug without data. The callers then write no geometry.
        const AttrPtr in = node.findAttribute(attribute);
        if (!in) return nullptr;
        const PlugPath path{PlugStep{in, -1}};
        NodeImpl* srcNode = nullptr;
        PlugPath srcPath;
        // Geometry that arrives through a connection belongs to the node it comes from and is
        // produced again from there once the scene is read.
        if (Graph::instance().source(node, path, srcNode, srcPath)) return nullptr;
        const PlugReading r = readPlug(makePlug(node.shared_from_this(), path));
        return r.status ? r.data.value.data : nullptr;
    }

    void meshGeometry(NodeImpl& node) {
        const DataPtr input = ownInput(node, "inMesh");
        // The cast gives null both for no input and for data of another kind, so the next line
        // handles these together with an empty mesh.
        const auto* data = dynamic_cast<const MeshData*>(input.get());
        // Besides skipping an empty mesh, this keeps the face range below from ending in -1.
        if (!data || data->geom.numPolygons() == 0) return;
        const MeshGeom& g = data->geom;
        // The set's position in uvSets is its array index in the file, and the "mu" groups of the
        // faces refer to it by the same number.
        for (size_t k = 0; k < g.uvSets.size(); ++k) {
            const UVSetData& set = g.uvSets[k];
            lines << "\tsetAttr \".uvst[" << k << "].uvsn\" -type \"string\" " << quoteScriptString(set.name)
                  << ";\n";
            // A set without points keeps its name line only. Going on would take 1 from an
            // unsigned zero and write a huge end index.
            if (set.u.empty()) continue;
            // -s gives the number of elements, the range names them: four UVs in set 0 give -s 4
            // ".uvst[0].uvsp[0:3]", followed by eight numbers.
            lines << "\tsetAttr -s " << set.u.size() << " \".uvst[" << k << "].uvsp[0:" << set.u.size() - 1
                  << "]\" -type \"float2\"";
            for (size_t i = 0; i < set.u.size(); ++i)
                lines << " " << numberText(set.u[i]) << " " << numberText(set.v[i]);
            lines << ";\n";
        }
        // An index outside the list, such as -1 for none, writes no current set.
        if (g.currentUVSet >= 0 && g.currentUVSet < static_cast<int>(g.uvSets.size()))
            lines << "\tsetAttr \".cuvs\" -type \"string\" "
                  << quoteScriptString(g.uvSets[static_cast<size_t>(g.currentUVSet)].name) << ";\n";
        lines << "\tsetAttr -s " << g.numVertices() << " \".vt[0:" << g.numVertices() - 1 << "]\"";
        for (float v : g.points) lines << " " << numberText(v);
        lines << ";\n\tsetAttr -s " << g.numEdges() << " \".ed[0:" << g.numEdges() - 1 << "]\"";
        // The list of soft edges may be shorter than the edge list; edges beyond its end are
        // written as 0, hard.
        for (size_t e = 0; e < g.edges.size(); ++e)
            lines << " " << g.edges[e][0] << " " << g.edges[e][1] << " "
                  << (e < g.smoothEdges.size() && g.smoothEdges[e] ? 1 : 0);
        lines << ";\n\tsetAttr -s " << g.numPolygons() << " \".fc[0:" << g.numPolygons() - 1
              << "]\" -type \"polyFaces\"";
        // One reading position per UV set, running through its ids across the faces. A face the
        // set does not map leaves it in place: with counts 4, 0 and 3, the third face takes ids 4
        // to 6. The ids must therefore be stored in face order without gaps.
        std::vector<size_t> uvAt(g.uvSets.size(), 0);
        for (int p = 0; p < g.numPolygons(); ++p) {
            lines << " f " << g.counts[p];
            // The offsets of face p and of p + 1 enclose its corners, so the offset list needs one
            // entry more than there are faces.
            for (int c = g.offsets[p]; c < g.offsets[p + 1]; ++c) {
                const int e = g.fvEdges[c];
                // An edge that starts at the corner's vertex is walked forward and written as its
                // index. Otherwise -e - 1 is written, the same value as ~e: edge 4 backward is -5,
                // and edge 0 backward is -1, which a plain minus sign could not tell from 0.
                lines << " " << (g.edges[e][0] == g.connects[c] ? e : -e - 1);
            }
            for (size_t k = 0; k < g.uvSets.size(); ++k) {
                const UVSetData& set = g.uvSets[k];
                // A set whose counts do not match the number of faces is left out for all of them,
                // and a face with a count of zero gets no "mu" group.
                if (set.counts.size() != static_cast<size_t>(g.numPolygons()) || set.counts[p] == 0) continue;
                lines << " mu " << k << " " << set.counts[p];
                for (int c = 0; c < set.counts[p]; ++c) lines << " " << set.ids[uvAt[k]++];
            }
        }
        lines << ";\n";
        creaseLine("cd", "Edge", g.creases);
        creaseLine("cvd", "Vertex", g.vertexCreases);
    }

    // ownInput gives null for a shape fed by a connection, and dataWords refuses geometry without
    // CVs; in both cases no line is written.
    void nurbsGeometry(NodeImpl& node) {
        const DataPtr input = ownInput(node, "create");
        std::string words;
        if (!input || !dataWords(*input, words)) return;
        lines << "\tsetAttr \".cc\"" << words << ";\n";
    }

    // Writes the number of creases, then index and value pairs in rising index order, as the map
    // keeps them. Edges 3 and 7 with 1.5 and 2 end in "Edge 2 3 1.5 7 2".
    void creaseLine(const char* attr, const char* kind, const std::map<int, double>& creases) {
        if (creases.empty()) return;
        lines << "\tsetAttr \"." << attr << "\" -type \"dataPolyComponent\" Index_Data " << kind << " "
              << creases.size();
        for (const auto& c : creases) lines << " " << c.first << " " << numberText(c.second);
        lines << ";\n";
    }

    // Writes only the elements that exist, under their own indices, so a sparse array stays
    // sparse. An array without elements writes nothing.
    void array(NodeImpl& node, const PlugPath& path, MPlug plug) {
        MIntArray indices;
        plug.getExistingArrayAttributeIndices(indices);
        const Attribute& attr = *path.back().attr;
        // Only elements that are a single number fit several to a line. Compounds, matrices and
        // typed data take one or more statements per element and go through value().
        const bool scalar = (attr.kind == AttrKind::Numeric && !attr.isNumericCompound()) ||
                            attr.kind == AttrKind::Unit || attr.kind == AttrKind::Enum;
        if (!scalar) {
            for (int index : indices) {
                PlugPath e = path;
                e.back().index = index;
                // Passing true makes an element at its default appear too, since it would
                // otherwise be missing after reading.
                value(node, e, true);
            }
            return;
        }
        // Runs of consecutive indices become one range line.
        bool first = true;
        // Indices 0, 1, 2 and 5 give two lines: -s 4 ".w[0:2]" with three values, then ".w[5]"
        // with one. -s stands on the first line only and counts all the elements, not those of the
        // run.
        for (unsigned int k = 0; k < indices.length();) {
            unsigned int end = k;
            while (end + 1 < indices.length() && indices[end + 1] == indices[end] + 1) ++end;
            lines << "\tsetAttr";
            if (first) lines << " -s " << indices.length();
            first = false;
            std::string name = pathText(node, path) + "[" + std::to_string(indices[k]);
            if (end > k) name += ":" + std::to_string(indices[end]);
            lines << " " << quoteScriptString(name.substr(0, name.size()) + "]");
            for (unsigned int j = k; j <= end; ++j) {
                PlugPath e = path;
                e.back().index = indices[j];
                std::string words;
                // Whether the value differs is ignored here: a range line needs a value for each
                // index it covers, defaults included.
                leafWords(node, makePlug(node.shared_from_this(), e), attr, words);
                lines << words;
            }
            lines << ";\n";
            k = end + 1;
        }
    }

    // The value words of a leaf (with their -type flag) and whether it differs from the default.
    bool leafWords(NodeImpl& node, const MPlug& plug, const Attribute& attr, std::string& words) {
        const PlugReading r = readPlug(plug);
        // A plug that cannot be read has no words and counts as unchanged.
        if (!r.status) return false;
        switch (attr.kind) {
            case AttrKind::Numeric:
            case AttrKind::Enum:
            case AttrKind::Unit: {
                // An enum or unit attribute is a single value; only a numeric one can have several
                // components, which then need the -type flag.
                const int count = attr.kind == AttrKind::Numeric ? attr.componentCount() : 1;
                bool differs = false;
                if (count > 1)
                    words += " -type \"" + std::string(numericTypeName(attr.numericType, count)) + "\"";
                for (int c = 0; c < count; ++c) {
                    const double v = r.number(c);
                    // Compared in stored units, before the conversion for the text, so the UI
                    // units have no influence on what is written. The loop does not stop at the
                    // first difference, because one statement must carry all the components: a
                    // translate of 0 0 5 writes the three numbers.
                    differs |= v != readNumber(attr.defaultValue, attr.store(), c);
                    // A compound of unit children (rotate, translate) writes each child in its unit.
                    const Attribute* unit = attr.kind == AttrKind::Unit ? &attr
                                            : count > 1 && static_cast<size_t>(c) < attr.children.size() &&
                                                    attr.children[c]->kind == AttrKind::Unit
                                                ? attr.children[c].get()
                                                : nullptr;
                    // The unit test comes first, so an angle or distance child is converted even
                    // though its compound is a plain numeric type.
                    if (unit)
                        words += " " + numberText(unitText(*unit, v));
                    else if (attr.kind == AttrKind::Numeric && attr.numericType == MFnNumericData::kBoolean)
                        words += v != 0 ? " yes" : " no";
                    else if (attr.kind == AttrKind::Enum || isWholeNumberType(attr.numericType))
                        words += " " + std::to_string(static_cast<long long>(v));
                    else
                        words += " " + numberText(v);
                }
                return differs;
            }
            case AttrKind::Matrix:
            case AttrKind::Typed:
            case AttrKind::Generic: {
                const DataPtr& data = r.data.value.data;
                if (!data) return false;
                std::string text;
                if (!dataWords(*data, text)) {
                    // Data without a text form is reported as node and long attribute name, and
                    // the rest of the node is still written. The caller of writeSceneText finds
                    // the list in the result.
                    fOut.skipped.push_back(node.name + "." + attr.longName);
                    return false;
                }
                std::string defaultText;
                // addAttr re-creates a dynamic attribute without its default data, so a value equal
                // to that default is written all the same.
                if (attr.defaultValue.data && !node.isDynamic(&attr))
                    dataWords(*attr.defaultValue.data, defaultText);
                else if (attr.kind == AttrKind::Matrix)
                    dataWords(MatrixData(MMatrix()), defaultText);
                // The comparison is between texts. Where there was no default to turn into text,
                // defaultText is still empty and the value counts as different, so even an empty
                // string is then written. A matrix without a usable default is compared with the
                // identity instead.
                const bool differs = defaultText != text;
                // The words are handed back even when they equal the default, since value() needs
                // them for an array element.
                words += text;
                return differs;
            }
            default:
                return false;
        }
    }

    static void numbers(std::string& out, const std::vector<double>& values) {
        for (double v : values) out += " " + numberText(v);
    }

    // Turns a data object into its -type flag and values, starting with a space so that it can
    // follow the plug name directly. False means there is no text form, or nothing to write; `out`
    // is then left as it was, since it is assigned only after those checks.
    static bool dataWords(const DataObject& data, std::string& out) {
        if (auto* s = dynamic_cast<const StringData*>(&data)) {
            out = " -type \"string\" " + quoteScriptString(s->value.asChar());
        } else if (auto* a = dynamic_cast<const StringArrayData*>(&data)) {
            out = " -type \"stringArray\" " + std::to_string(a->value.length());
            for (const MString& t : a->value) out += " " + quoteScriptString(t.asChar());
        } else if (auto* d = dynamic_cast<const DoubleArrayData*>(&data)) {
            out = " -type \"doubleArray\" " + std::to_string(d->value.length());
            for (double v : d->value) out += " " + numberText(v);
        } else if (auto* i = dynamic_cast<const IntArrayData*>(&data)) {
            out = " -type \"Int32Array\" " + std::to_string(i->value.length());
            for (int v : i->value) out += " " + std::to_string(v);
        } else if (auto* p = dynamic_cast<const PointArrayData*>(&data)) {
            out = " -type \"pointArray\" " + std::to_string(p->value.length());
            for (const MPoint& v : p->value) numbers(out, {v.x, v.y, v.z, v.w});
        } else if (auto* v = dynamic_cast<const VectorArrayData*>(&data)) {
            out = " -type \"vectorArray\" " + std::to_string(v->value.length());
            for (const MVector& e : v->value) numbers(out, {e.x, e.y, e.z});
        } else if (auto* m = dynamic_cast<const MatrixData*>(&data)) {
            out = " -type \"matrix\"";
            // Row by row: k = 6 is row 1, column 2.
            for (unsigned int k = 0; k < 16; ++k) out += " " + numberText(m->value(k / 4, k % 4));
        } else if (auto* curve = dynamic_cast<const CurveData*>(&data)) {
            // A curve without CVs has no valid statement, so it is treated like data that cannot
            // be written.
            if (curve->geom.cvs.empty()) return false;
            out = " -type \"nurbsCurve\"" + nurbsCurveWords(curve->geom);
        } else if (auto* surface = dynamic_cast<const SurfaceData*>(&data)) {
            if (surface->geom.cvs.empty()) return false;
            out = " -type \"nurbsSurface\"" + nurbsSurfaceWords(surface->geom);
        } else if (auto* plugin = dynamic_cast<const PluginData*>(&data)) {
            if (!plugin->data) return false;
            std::ostringstream text;
            // The plug-in writes its own words after the type name. They go to a separate stream
            // first, so a failure halfway leaves no partial text in the scene.
            if (!plugin->data->writeASCII(text)) return false;
            // The quoted name has a second use: writeSceneText searches the body for it to decide
            // whether the plug-in that registers the type is required.
            out = " -type " + quoteScriptString(plugin->data->name().asChar()) + " " + text.str();
        } else {
            return false;
        }
        return true;
    }

    // Maya's words for curve data: degree, spans, form (0 open, 1 closed, 2 periodic), rational, dimension,
    // the knots with their count, then the CVs with their count (x y [z] [w]).
    static std::string nurbsCurveWords(const CurveGeom& c) {
        const int numCVs = static_cast<int>(c.cvs.size());
        // Spans are the CV count less the degree. An open cubic with four CVs and knots 0 0 0 1 1
        // 1 starts with 3 1 0 no 3, then 6 and the knots, then 4 and the CVs. The form is stored
        // from 1 (open) and written from 0, hence the subtraction.
        std::string out = " " + std::to_string(c.degree) + " " + std::to_string(numCVs - c.degree) + " " +
                          std::to_string(c.form - 1) + (c.rational ? " yes" : " no") + (c.twoD ? " 2" : " 3");
        knotWords(out, c.knots);
        out += " " + std::to_string(numCVs);
        for (const MPoint& p : c.cvs) {
            out += " " + numberText(p.x) + " " + numberText(p.y);
            // A 2D curve leaves out z, and only a rational one has a weight, so the numbers per CV
            // must agree with the rational and dimension words written above.
            if (!c.twoD) out += " " + numberText(p.z);
            if (c.rational) out += " " + numberText(p.w);
        }
        return out;
    }

    // Surface data: degrees, forms and rational, the knots of each direction, then the CVs (u-major).
    static std::string nurbsSurfaceWords(const SurfaceGeom& s) {
        // Unlike a curve's, a surface's words hold no span count and no dimension. A CV is
        // therefore x y z in all cases, with the weight added when the surface is rational.
        std::string out = " " + std::to_string(s.degreeU) + " " + std::to_string(s.degreeV) + " " +
                          std::to_string(s.formU - 1) + " " + std::to_string(s.formV - 1) +
                          (s.rational ? " yes" : " no");
        knotWords(out, s.knotsU);
        knotWords(out, s.knotsV);
        out += " " + std::to_string(s.cvs.size());
        for (const MPoint& p : s.cvs) {
            numbers(out, {p.x, p.y, p.z});
            if (s.rational) out += " " + numberText(p.w);
        }
        return out;
    }

    // The count goes first so that a reader knows where the knots end and the next group begins.
    static void knotWords(std::string& out, const std::vector<double>& knots) {
        out += " " + std::to_string(knots.size());
        for (double k : knots) out += " " + numberText(k);
    }

    SceneText& fOut;
};

// Searches the whole node list, so its cost grows with the scene. Null is not a scene node.
bool isSceneNode(const NodePtr& node) {
    const auto& nodes = Graph::instance().nodes();
    return node && std::find(nodes.begin(), nodes.end(), node) != nodes.end();
}

NodePtr dagParent(NodeImpl& node) {
    if (!node.type->isA("dagNode")) return nullptr;
    MFnDagNode fn(node.object());
    if (fn.parentCount() == 0) return nullptr;
    // Only the first parent is used, so a node with several parents is created under that one.
    NodePtr parent = nodeOf(fn.parent(0));
    // A parent that the graph does not list, such as a DAG root kept outside it, counts as none,
    // and the node is then written without -p.
    return isSceneNode(parent) ? parent : nullptr;
}

// One `file -r` line per reference, before the requirements: namespace, -dr 1 for one left unloaded, -lck
// for a locked one, its node and the file.
std::string referenceLines() {
    std::string out;
    for (const auto& r : References::instance().all()) {
        // The record holds its node weakly; when the node is gone there is no name for -rfn, so
        // the reference is passed over.
        const NodePtr node = r->node.lock();
        if (!node) continue;
        out += "file -r";
        if (!r->ns.empty()) out += " -ns " + quoteScriptString(r->ns);
        if (!r->loaded) out += " -dr 1";
        if (r->locked) out += " -lck";
        out += " -rfn " + quoteScriptString(node->name) + " -typ \"mayaAscii\" " +
               quoteScriptString(r->file) + ";\n";
    }
    return out;
}

}  // namespace

// Gives the addAttr and setAttr lines of one node without a createNode line. Names of data that
// could not be written are dropped with the temporary SceneText.
std::string nodeStatements(NodeImpl& node) {
    SceneText ignored;
    Writer writer(ignored);
    writer.node(node);
    return writer.lines.str();
}

// An empty path gives empty text, since value() looks at the last step. Forcing overrides only the
// test against the default: a connected, read-only or unstorable plug still gives no statement.
std::string plugStatement(NodeImpl& node, const PlugPath& path) {
    SceneText ignored;
    Writer writer(ignored);
    if (!path.empty()) writer.forcedValue(node, path);
    return writer.lines.str();
}

SceneText writeSceneText(const std::string& fileName, bool keepReferences) {
    SceneText out;
    Writer writer(out);
    std::set<NodeImpl*> written;
    std::set<std::string> plugins;
    std::vector<std::pair<std::string, std::string>> requiresTypes;  // plug-in, -nodeType/-dataType words

    // Parents before children; creation order otherwise.
    std::vector<NodeImpl*> order;
    // A loaded reference's nodes come from its file; the scene keeps only its edits to them.
    References::instance().prune();
    // With keepReferences false nothing counts as referenced, so the nodes a reference brought in
    // are written in full like the scene's own.
    const auto referenced = [&](const NodeImpl* node) {
        return keepReferences && References::instance().owning(node) != nullptr;
    };
    // A std::function because the lambda calls itself for the parent.
    std::function<void(NodeImpl&)> place = [&](NodeImpl& node) {
        if (referenced(&node)) return;
        // Flattened, a reference leaves no node behind.
        if (!keepReferences && References::instance().byNode(&node)) return;
        // Each node is placed once. If a child is listed before its parent, the child's turn
        // places the parent first, and the parent's own turn later ends here.
        if (!written.insert(&node).second) return;
        // Default nodes are not created by the file, so a default parent needs no place in the
        // order. A referenced parent returns at the top of the lambda and is still named by the
        // child's -p.
        if (NodePtr parent = dagParent(node))
            if (!parent->isDefault) place(*parent);
        order.push_back(&node);
    };
    for (const NodePtr& node : Graph::instance().nodes())
        if (!node->isDefault) place(*node);

    std::ostringstream body;
    UnknownNodes::instance().prune();
    for (NodeImpl* node : order) {
        // Tested before the other cases, so such a node never goes through the Writer. Its parent
        // is the one in the scene if there is one, otherwise the parent text kept with it.
        if (const UnknownNode* unknown = UnknownNodes::instance().find(node)) {
            // Written back as it was read.
            body << "createNode " << unknown->type << " -n " << quoteScriptString(node->name);
            if (NodePtr parent = dagParent(*node))
                body << " -p " << quoteScriptString(MFnDagNode(parent->object()).partialPathName().asChar());
            else if (!unknown->parent.empty())
                body << " -p " << quoteScriptString(unknown->parent);
            body << ";\n";
            for (const std::string& line : unknown->lines) body << "\t" << line << ";\n";
            continue;
        }
        // Reached only when references are kept, as the ordering above leaves these nodes out
        // otherwise. The node's sole value is its edit list, and without edits it is just the
        // createNode line.
        if (Reference* reference = References::instance().byNode(node)) {
            body << "createNode reference -n " << quoteScriptString(node->name) << ";\n";
            const std::vector<ReferenceEdit> edits = References::instance().edits(*reference);
            if (!edits.empty())
                body << "\tsetAttr \".ed\" -type \"dataReferenceEdits\""
                     << referenceEditsWords(node->name, edits) << ";\n";
            continue;
        }
        body << "createNode " << node->type->name << " -n " << quoteScriptString(node->name);
        // The parent is named by its shortest unambiguous path, because another node may share its
        // name. Its own createNode line is already above, thanks to the order.
        if (NodePtr parent = dagParent(*node))
            body << " -p " << quoteScriptString(MFnDagNode(parent->object()).partialPathName().asChar());
        body << ";\n";
        // The same Writer serves all the nodes, which lets the skipped names gather in one list;
        // its text must be emptied for each.
        writer.lines.str("");
        writer.node(*node);
        body << writer.lines.str();
    }
    // Default nodes carry only their changed values, after selecting them by name.
    for (const NodePtr& node : Graph::instance().nodes()) {
        if (!node->isDefault) continue;
        writer.lines.str("");
        writer.node(*node);
        // The select line is what the following setAttr lines act on, and is left out when there
        // are none. The leading colon names the node from the root namespace.
        if (!writer.lines.str().empty()) body << "select -ne :" << node->name << ";\n" << writer.lines.str();
    }
    // Connections follow all the nodes, so both ends exist when a line is read. Going through
    // outputs only meets each connection once, from its source.
    for (const NodePtr& node : Graph::instance().nodes())
        for (const Connection& c : node->outputs) {
            // Connections among the default nodes come with every new scene.
            if (node->isDefault && c.other->isDefault) continue;
            // Connections inside one reference are its file's or its edits.
            const Reference* within = keepReferences ? References::instance().owning(node.get()) : nullptr;
            // The test for null is needed: two nodes that belong to no reference also compare
            // equal, and their connection must be written. One between two references, or between
            // a reference and the scene, is written as well.
            if (within && within == References::instance().owning(c.other)) continue;
            body << "connectAttr " << quoteScriptString(uniquePlugName(makePlug(node, c.local))) << " "
                 << quoteScriptString(uniquePlugName(makePlug(c.other->shared_from_this(), c.remote)))
                 << ";\n";
        }

    for (const std::string& line : UnknownNodes::instance().connections()) body << line << ";\n";

    // The plug-ins whose node and data types the scene holds.
    std::ostringstream requires;
    requires << "requires maya \"2022\";\n";
    std::map<std::string, std::string> byPlugin;
    for (const std::string& name : PluginRegistry::instance().loadedNames()) {
        const auto plugin = PluginRegistry::instance().find(name);
        if (!plugin) continue;
        std::set<std::string> nodeTypes, dataTypes;
        // Matched by type id against the nodes being written, so a type used only inside a kept
        // reference does not make the scene itself require the plug-in.
        for (NodeImpl* node : order)
            if (std::find(plugin->nodeIds.begin(), plugin->nodeIds.end(), node->type->id.id()) !=
                plugin->nodeIds.end())
                nodeTypes.insert(node->type->name);
        // A data type is listed if its name occurs as a -type in the body, or if the plug-in is
        // required for a node type already. This is why the body must be complete by now.
        for (unsigned int id : plugin->dataIds)
            if (const DataType* data = NodeRegistry::instance().findData(MTypeId(id)))
                if (!nodeTypes.empty() ||
                    body.str().find("-type \"" + data->name + "\"") != std::string::npos)
                    dataTypes.insert(data->name);
        // A plug-in that is loaded but not used leaves no line, so the scene can be opened without
        // it.
        if (nodeTypes.empty() && dataTypes.empty()) continue;
        requires << "requires";
        for (const std::string& t : nodeTypes) requires << " -nodeType " << quoteScriptString(t);
        for (const std::string& t : dataTypes) requires << " -dataType " << quoteScriptString(t);
        requires << " " << quoteScriptString(plugin->name) << " " << quoteScriptString(plugin->version)
                 << ";\n";
    }

    // The header and the closing line show the name after the last slash: "/shots/a.ma" gives
    // "a.ma". A name without a slash is used whole.
    const size_t slash = fileName.find_last_of('/');
    std::ostringstream text;
    text << "//Maya ASCII 2022 scene\n"
         << "//Name: " << (slash == std::string::npos ? fileName : fileName.substr(slash + 1)) << "\n"
         << "//Codeset: UTF-8\n"
         << (keepReferences ? referenceLines() : std::string()) << requires.str();
    static const std::pair<int, const char*> linear[] = {
        {MDistance::kMillimeters, "mm"}, {MDistance::kCentimeters, "cm"}, {MDistance::kMeters, "m"},
        {MDistance::kInches, "in"},      {MDistance::kFeet, "ft"},        {MDistance::kYards, "yd"}};
    const char* lin = "cm";
    for (const auto& l : linear)
        if (l.first == MDistance::uiUnit()) lin = l.second;
    // Comes before the first setAttr line, because unitText converted the values to these units
    // and a reader has to know them by then.
    text << "currentUnit -l " << lin << " -a " << (MAngle::uiUnit() == MAngle::kRadians ? "rad" : "deg")
         << " -t " << sceneTimeUnitName(MTime::uiUnit()) << ";\n";
    // A copy of the scene's entries. The three assignments below replace what a scene read earlier
    // may have left under those keys, while its other entries are carried over, sorted by key.
    std::map<std::string, std::string> info = mel::fileInfoValues();
    info["application"] = "maya";
    info["product"] = "Maya 2022";
    info["version"] = "2022";
    for (const auto& [key, value] : info)
        text << "fileInfo " << quoteScriptString(key) << " " << quoteScriptString(value) << ";\n";
    text << body.str() << "// End of " << (slash == std::string::npos ? fileName : fileName.substr(slash + 1))
         << "\n";
    // The skipped list is already in `out`, as the Writer filled it through its reference while
    // the body was made.
    out.text = text.str();
    return out;
}

}  // namespace MayaInternal
