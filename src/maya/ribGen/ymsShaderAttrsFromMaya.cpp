// Shader attributes read from a Maya node: its "rman..." dynamic attributes, the parameters of the
// shader nugget nodes connected to "ribShaderNuggets", and one variant's values from the variant
// nodes connected to "ribVariants".
#include <maya/MDagPath.h>
#include <maya/MFnAttribute.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MFnPointArrayData.h>
#include <maya/MFnStringArrayData.h>
#include <maya/MFnStringData.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MFnVectorArrayData.h>
#include <maya/MIntArray.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MString.h>
#include <ymaya/YmayaStreamBuf.h>

#include <algorithm>
#include <functional>
#include <string>

#include "ymsShaderAttrs.h"

namespace {

using Vec = Yvec3<float>;
using HVec = Yhvec3<float>;

// The classes of attribute that the p_FromMaya overloads tell apart. In the numeric families a
// single plug of kind Message or Other matches no branch and leaves the map as it was; the string
// family reads Message and reports Other.
enum class Kind { Numeric, Enum, Typed, Message, Other };

Kind kindOf(const MObject& attribute) {
    if (attribute.hasFn(MFn::kNumericAttribute)) return Kind::Numeric;
    if (attribute.hasFn(MFn::kEnumAttribute)) return Kind::Enum;
    if (attribute.hasFn(MFn::kTypedAttribute)) return Kind::Typed;
    if (attribute.hasFn(MFn::kMessageAttribute)) return Kind::Message;
    return Kind::Other;
}

// The report of an attribute a family cannot read: prefix, plug info and the attribute's API type.
void cannotHandle(const char* family, const MPlug& plug, const MObject& attribute, bool compoundNote) {
    // The family text brings its own trailing blank, as in "Float ", so the overloads that pass an
    // empty family still produce a properly spaced message.
    merr << "ymsRibGeo: Can't Handle " << family << "Shader Attribute: \"" << plug.info().asChar()
         << "\" Which Is Type: " << attribute.apiTypeStr() << (compoundNote ? ", Must Be Compound With 3 Children" : "")
         << std::endl;
}

// Reads through double whatever the numeric type is; v starts at 0 so that a failed read does not
// return an indeterminate value.
double number(const MPlug& p) {
    double v = 0.0;
    p.getValue(v);
    return v;
}

// The typed data object behind a plug, null when it cannot be read.
MObject dataOf(const MPlug& p) {
    MObject data;
    // MStatus converts to true on success. Callers take the null object as "no value" and leave
    // their map untouched.
    if (!p.getValue(data)) return MObject();
    return data;
}

// Meaningful for typed attributes only, so callers establish Kind::Typed before they ask.
MFnData::Type dataType(const MObject& attribute) { return MFnTypedAttribute(attribute).attrType(); }

// Fills `list` from the existing elements of an array plug, one slot per logical index up to the
// largest, unread slots keeping `start`; false (nothing written) when there is no element.
template <class T>
bool readArray(MPlug plug, std::vector<T>& list, const T& start, const std::function<T(const MPlug&)>& read) {
    // Elements 0 and 3 alone give four slots, with slots 1 and 2 holding `start`. The size follows
    // the largest index and not the element count: a single element at index 5000 makes 5001
    // slots.
    MIntArray indices;
    plug.getExistingArrayAttributeIndices(indices);
    if (indices.length() == 0) return false;
    int largest = 0;
    for (unsigned i = 0; i < indices.length(); ++i) largest = std::max(largest, indices[i]);
    // Filled in a local vector and moved at the end, so `list` changes only when there was
    // something to read.
    std::vector<T> out(static_cast<std::size_t>(largest) + 1, start);
    for (unsigned i = 0; i < indices.length(); ++i)
        if (indices[i] >= 0) out[static_cast<std::size_t>(indices[i])] = read(plug.elementByLogicalIndex(unsigned(indices[i])));
    list = std::move(out);
    return true;
}

// A compound element's first `n` children, or a simple element's value in every component.
template <class V>
V components(const MPlug& e, unsigned n, V v) {
    // Components without a matching child keep what `v` came in with. Starting from (0, 0, 0, 1),
    // children 2, 3, 4 give (2, 3, 4, 1).
    if (e.isCompound()) {
        const unsigned count = std::min(e.numChildren(), n);
        for (unsigned c = 0; c < count; ++c) v[int(c)] = float(number(e.child(c)));
    } else {
        // A simple value is spread over the first three components only, whatever `n` is, so a
        // fourth component keeps its starting value: 5 becomes (5, 5, 5, 1) in a homogeneous
        // point.
        const float x = float(number(e));
        for (unsigned c = 0; c < 3; ++c) v[int(c)] = x;
    }
    return v;
}

std::string stringOf(const MPlug& p) {
    MString s;
    p.getValue(s);
    // The characters belong to the local MString; returning std::string copies them before it goes
    // away. A plug that gives no text yields the empty string.
    return s.asChar();
}

// The node whose plug feeds `element` (the first connection as destination), null when none.
MObject sourceNode(const MPlug& element) {
    MPlugArray sources;
    // Asks for incoming connections only, so a node that this plug itself feeds is not mistaken
    // for its source.
    if (!element.isConnected() || !element.connectedTo(sources, true, false) || sources.length() == 0) return MObject();
    return sources[0].node();
}

MPlug networkedPlug(const MObject& node, const std::string& name, bool networked = true) {
    MStatus status;
    MPlug p = MFnDependencyNode(node).findPlug(MString(name.c_str()), networked, &status);
    // A failed lookup becomes a null plug, which callers test with isNull() and skip.
    return status ? p : MPlug();
}

void unsupported(const std::string& name, const std::string& type) {
    mwarn << "ymsShaderAttrs: parameter: \"" << name << "\" type " << type << " not supported" << std::endl;
}

// Applied to parameters of type "color" only, by both the nugget and the variant reader, so the
// two write the same key and a variant can replace a nugget's "Cs". A float named "ribColor" keeps
// its name.
std::string renderManColourName(const std::string& name) {
    if (name == "ribColor") return "Cs";
    if (name == "ribOpacity") return "Os";
    return name;
}

}  // namespace

// Stores every value as a list: a number or an enum becomes a list of one. An attribute that is
// refused or unreadable leaves the map as it was, so an earlier value under the same key survives.
void ymsShaderAttrs::p_FromMaya(const std::string& key, const MObject& attribute, const MPlug& plug,
                                std::map<std::string, std::vector<float>>& map) {
    const Kind kind = kindOf(attribute);
    if (plug.isArray()) {
        if (kind != Kind::Numeric) return cannotHandle("Float ", plug, attribute, false);
        std::vector<float> list;
        // An array plug without elements writes no entry at all, unlike an empty typed array
        // below, which stores an empty list.
        if (readArray<float>(plug, list, 0.0f, [](const MPlug& e) { return float(number(e)); })) map[key] = list;
        return;
    }
    if (kind == Kind::Numeric) {
        map[key] = {float(number(plug))};
    } else if (kind == Kind::Enum) {
        // Maya keeps enum values as shorts; the field's index is stored, not its label, so field 3
        // becomes 3.0.
        short v = 0;
        plug.getValue(v);
        map[key] = {float(v)};
    } else if (kind == Kind::Typed) {
        const MFnData::Type type = dataType(attribute);
        // Integer arrays are accepted too and widened to float. The type is settled before the
        // data is fetched, because it decides which function set may be attached.
        if (type != MFnData::kDoubleArray && type != MFnData::kIntArray) return cannotHandle("Float ", plug, attribute, false);
        const MObject data = dataOf(plug);
        if (data.isNull()) return;
        std::vector<float> list;
        if (type == MFnData::kDoubleArray) {
            const MFnDoubleArrayData fn(data);
            for (unsigned i = 0; i < fn.length(); ++i) list.push_back(float(fn[i]));
        } else {
            const MFnIntArrayData fn(data);
            for (unsigned i = 0; i < fn.length(); ++i) list.push_back(float(fn[i]));
        }
        map[key] = list;
    }
}

// Follows the float overload, but as typed data takes integer arrays only: a double array is
// reported and not truncated.
void ymsShaderAttrs::p_FromMaya(const std::string& key, const MObject& attribute, const MPlug& plug,
                                std::map<std::string, std::vector<int>>& map) {
    const Kind kind = kindOf(attribute);
    if (plug.isArray()) {
        if (kind != Kind::Numeric) return cannotHandle("Int ", plug, attribute, false);
        std::vector<int> list;
        // Reads straight into an int instead of going through number(), so no floating-point
        // conversion is added on the way.
        if (readArray<int>(plug, list, 0, [](const MPlug& e) {
                int v = 0;
                e.getValue(v);
                return v;
            }))
            map[key] = list;
        return;
    }
    if (kind == Kind::Numeric) {
        int v = 0;
        plug.getValue(v);
        map[key] = {v};
    } else if (kind == Kind::Enum) {
        short v = 0;
        plug.getValue(v);
        map[key] = {int(v)};
    } else if (kind == Kind::Typed) {
        if (dataType(attribute) != MFnData::kIntArray) return cannotHandle("Int ", plug, attribute, false);
        const MObject data = dataOf(plug);
        if (data.isNull()) return;
        const MFnIntArrayData fn(data);
        std::vector<int> list;
        for (unsigned i = 0; i < fn.length(); ++i) list.push_back(fn[i]);
        map[key] = list;
    }
}

// Serves colours, normals and vectors alike, so its reports name no family. The caller's choice of
// map is all that tells the three apart.
void ymsShaderAttrs::p_FromMaya(const std::string& key, const MObject& attribute, const MPlug& plug,
                                std::map<std::string, std::vector<Vec>>& map) {
    const Kind kind = kindOf(attribute);
    if (plug.isArray()) {
        if (kind != Kind::Numeric) return cannotHandle("", plug, attribute, false);
        std::vector<Vec> list;
        // Array elements may be simple numbers, which components() spreads over x, y and z; the
        // single plug below must have exactly three children or it is reported.
        if (readArray<Vec>(plug, list, Vec(0, 0, 0), [](const MPlug& e) { return components(e, 3, Vec(0, 0, 0)); }))
            map[key] = list;
        return;
    }
    if (kind == Kind::Numeric) {
        if (!plug.isCompound() || plug.numChildren() != 3) return cannotHandle("", plug, attribute, true);
        map[key] = {components(plug, 3, Vec(0, 0, 0))};
    } else if (kind == Kind::Typed) {
        if (dataType(attribute) != MFnData::kVectorArray) return cannotHandle("", plug, attribute, false);
        const MObject data = dataOf(plug);
        if (data.isNull()) return;
        const MFnVectorArrayData fn(data);
        std::vector<Vec> list;
        // Maya's vectors are double precision; each component is narrowed to float here.
        for (unsigned i = 0; i < fn.length(); ++i) list.emplace_back(float(fn[i].x), float(fn[i].y), float(fn[i].z));
        map[key] = list;
    }
}

// Splits points over two maps by their shape: three components go to `points`, four to `hpoints`.
// A reader of the result has to look in both, since the attribute's name does not show which one
// holds it.
void ymsShaderAttrs::p_FromMaya(const std::string& key, const MObject& attribute, const MPlug& plug,
                                std::map<std::string, std::vector<Vec>>& points,
              std::map<std::string, std::vector<HVec>>& hpoints) {
    const Kind kind = kindOf(attribute);
    if (plug.isArray()) {
        if (kind != Kind::Numeric) return cannotHandle("Point ", plug, attribute, false);
        std::vector<HVec> list;
        // Array plugs go to `hpoints` even when their elements have three children; w then stays
        // 1, so (1, 2, 3) is stored as (1, 2, 3, 1).
        if (readArray<HVec>(plug, list, HVec(0, 0, 0, 1), [](const MPlug& e) {
                HVec h = components(e, 4, HVec(0, 0, 0, 1));
                if (!e.isCompound()) h.w = 1.0f;
                return h;
            }))
            hpoints[key] = list;
        return;
    }
    if (kind == Kind::Numeric) {
        if (!plug.isCompound()) return cannotHandle("Point ", plug, attribute, true);
        if (plug.numChildren() == 3) points[key] = {components(plug, 3, Vec(0, 0, 0))};
        if (plug.numChildren() == 4) hpoints[key] = {components(plug, 4, HVec(0, 0, 0, 1))};
    } else if (kind == Kind::Typed) {
        const MFnData::Type type = dataType(attribute);
        if (type != MFnData::kVectorArray && type != MFnData::kPointArray) return cannotHandle("", plug, attribute, false);
        const MObject data = dataOf(plug);
        if (data.isNull()) return;
        // A vector array has no w and goes to `points`; a point array goes to `hpoints` with the w
        // that Maya holds for each point.
        if (type == MFnData::kVectorArray) {
            const MFnVectorArrayData fn(data);
            std::vector<Vec> list;
            for (unsigned i = 0; i < fn.length(); ++i) list.emplace_back(float(fn[i].x), float(fn[i].y), float(fn[i].z));
            points[key] = list;
        } else {
            const MFnPointArrayData fn(data);
            std::vector<HVec> list;
            for (unsigned i = 0; i < fn.length(); ++i)
                list.emplace_back(float(fn[i].x), float(fn[i].y), float(fn[i].z), float(fn[i].w));
            hpoints[key] = list;
        }
    }
}

// Takes text, and for a message attribute the name of the node connected to it. Numbers and enums
// are reported, not turned into text.
void ymsShaderAttrs::p_FromMaya(const std::string& key, const MObject& attribute, const MPlug& plug,
                                std::map<std::string, std::vector<std::string>>& map) {
    const Kind kind = kindOf(attribute);
    if (plug.isArray()) {
        // This also turns away arrays of message attributes: only a single message plug is
        // resolved to a node name.
        if (kind != Kind::Typed) return cannotHandle("String ", plug, attribute, false);
        std::vector<std::string> list;
        if (readArray<std::string>(plug, list, std::string(), stringOf)) map[key] = list;
        return;
    }
    if (kind == Kind::Message) {
        MPlugArray sources;
        plug.connectedTo(sources, true, false);
        // Only the first incoming connection counts, and an unconnected message plug makes no
        // entry.
        if (sources.length() > 0) map[key] = {MFnDependencyNode(sources[0].node()).name().asChar()};
        return;
    }
    if (kind != Kind::Typed) return cannotHandle("String ", plug, attribute, false);
    const MFnData::Type type = dataType(attribute);
    if (type != MFnData::kString && type != MFnData::kStringArray) return cannotHandle("String ", plug, attribute, false);
    const MObject data = dataOf(plug);
    if (data.isNull()) return;
    if (type == MFnData::kString) {
        map[key] = {MFnStringData(data).string().asChar()};
    } else {
        const MFnStringArrayData fn(data);
        std::vector<std::string> list;
        for (unsigned i = 0; i < fn.length(); ++i) list.emplace_back(fn[i].asChar());
        map[key] = list;
    }
}

// Walks the node's attributes twice: first to settle the variant id, then to sort each attribute
// by its type letter into the matching map. Values are written in attribute order, so where a
// nugget, a variant and the node itself give the same key in the same map, the one met last stays.
void ymsShaderAttrs::FromMaya(const MDagPath& path, int variantId) {
    const MObject node = path.node();
    const MFnDagNode fn(path);
    const std::string where = path.partialPathName().asChar();
    const unsigned count = fn.attributeCount();
    // Needs a pass of its own because "ribVariants" may come before "rmanI__variantId" in
    // attribute order. The node's value overrides the caller's, so variants can be read even when
    // the caller passes -1.
    for (unsigned i = 0; i < count; ++i) {
        const MObject attribute = fn.attribute(i);
        const MPlug plug(node, attribute);
        if (plug.isChild()) continue;
        if (std::string(MFnAttribute(attribute).name().asChar()) == "rmanI__variantId") plug.getValue(variantId);
    }
    for (unsigned i = 0; i < count; ++i) {
        const MObject attribute = fn.attribute(i);
        const MPlug plug(node, attribute);
        // Children of a compound are read through their parent plug; taken on their own they would
        // be treated as separate attributes.
        if (plug.isChild()) continue;
        const std::string name = MFnAttribute(attribute).name().asChar();
        std::string key;
        char letter = 0;
        // In this form the letter stands at index 7 and the key is the whole name: "rmanX__Fgain"
        // is a float stored as "rmanX__Fgain". A name of eight characters or fewer, such as
        // "rmanX__F", drops to the next branch, where its letter is X and it is warned about as
        // unhandled.
        if (name.size() > 8 && name.compare(0, 5, "rmanX") == 0) {
            letter = name[7];
            key = name;
            if (std::string("CFINPSV").find(letter) == std::string::npos) {
                mwarn << "ymsRibGeo: .rmanX Attribute: \"" << name << "\" On " << where << " Is Unhandled" << std::endl;
                continue;
            }
        } else if (name.size() > 5 && name.compare(0, 4, "rman") == 0) {
            letter = name[4];
            // The key keeps its underscores: "rmanF__Kd" has the letter F and the key "__Kd".
            key = name.substr(5);
            // Only a warning: an attribute with a single underscore is still read, under a key
            // such as "_Kd".
            if (name.size() > 6 && name[5] == '_' && name[6] != '_')
                mwarn << "ymsRibGeo: Attribute: \"" << name << "\" On " << where << " Has 1 '_' In Name Not 2" << std::endl;
            if (std::string("CFINPSV").find(letter) == std::string::npos) {
                mwarn << "ymsRibGeo: .rman Attribute: \"" << key << "\" On " << where << " Is Unhandled" << std::endl;
                continue;
            }
        } else {
            if (name == "ribShaderNuggets") getShaderNuggets(plug);
            // An id of -1 means that no variant is selected, and the variant nodes are then not
            // consulted.
            if (name == "ribVariants" && variantId != -1) getVariants(plug, variantId);
            continue;
        }
        switch (letter) {
            case 'F': p_FromMaya(key, attribute, plug, floatAttrs); break;
            case 'I': p_FromMaya(key, attribute, plug, intAttrs); break;
            case 'C': p_FromMaya(key, attribute, plug, colorAttrs); break;
            case 'N': p_FromMaya(key, attribute, plug, normalAttrs); break;
            case 'V': p_FromMaya(key, attribute, plug, vectorAttrs); break;
            case 'P': p_FromMaya(key, attribute, plug, pointAttrs, hpointAttrs); break;
            // Only S arrives here, since both branches above have already skipped letters outside
            // CFINPSV.
            default: p_FromMaya(key, attribute, plug, stringAttrs); break;
        }
    }
}

// Each nugget lists its parameters in "extraShader", child 0 giving the name and child 1 the type;
// the value is then read from the nugget's own attribute of that name. A later nugget replaces an
// earlier one's value for the same name and type.
void ymsShaderAttrs::getShaderNuggets(const MPlug& nuggets) {
    // Counted once: asking for an element by a logical index it lacks may create it, and the
    // walk must not grow into elements it made itself.
    const unsigned count = nuggets.numElements();
    for (unsigned i = 0; i < count; ++i) {
        const MObject nugget = sourceNode(nuggets.elementByLogicalIndex(i));
        if (nugget.isNull()) continue;
        const MPlug extra = networkedPlug(nugget, "extraShader");
        if (extra.isNull()) continue;
        const unsigned entries = extra.numElements();
        for (unsigned k = 0; k < entries; ++k) {
            const MPlug entry = extra.elementByLogicalIndex(k);
            // Both the name and the type child are needed below, so an entry with fewer children
            // is passed over.
            if (entry.numChildren() < 2) continue;
            const std::string name = stringOf(entry.child(0u)), type = stringOf(entry.child(1u));
            // Checked before the attribute is looked up, so an unsupported type is reported even
            // if the nugget has no such attribute.
            if (type != "color" && type != "float" && type != "int" && type != "string") {
                unsupported(name, type);
                continue;
            }
            // A listed parameter the node lacks has no value to give.
            const MObject attribute = MFnDependencyNode(nugget).attribute(MString(name.c_str()));
            const MPlug value = networkedPlug(nugget, name);
            if (attribute.isNull() || value.isNull()) continue;
            // The listed type picks the overload, which still checks the real attribute: a "float"
            // entry naming a text attribute is reported there and stores nothing.
            if (type == "color")
                p_FromMaya(renderManColourName(name), attribute, value, colorAttrs);
            else if (type == "float")
                p_FromMaya(name, attribute, value, floatAttrs);
            else if (type == "int")
                p_FromMaya(name, attribute, value, intAttrs);
            else
                p_FromMaya(name, attribute, value, stringAttrs);
        }
    }
}

// Variant nodes hold parallel lists: "variantId" gives the ids, and each listed parameter has its
// values in the same order. With ids 3, 7, 9 and variant 7, `at` becomes 1 and the second value of
// every list is taken.
void ymsShaderAttrs::getVariants(MPlug variants, int variantId) {
    // Evaluated first, then walked by physical index, which reaches every existing element of a
    // sparse array: logical elements 2 and 5 are physical 0 and 1.
    const unsigned count = variants.evaluateNumElements();
    for (unsigned i = 0; i < count; ++i) {
        const MObject variant = sourceNode(variants.elementByPhysicalIndex(i));
        if (variant.isNull()) continue;
        const MPlug ids = networkedPlug(variant, "variantId");
        if (ids.isNull()) continue;
        const MObject idData = dataOf(ids);
        if (idData.isNull()) continue;
        const MFnIntArrayData idList(idData);
        unsigned at = 0;
        while (at < idList.length() && idList[at] != variantId) ++at;
        // A node that does not list the id contributes nothing, but the remaining nodes are still
        // searched and a later match overwrites an earlier one. If an id is repeated within one
        // node, its first position is used.
        if (at == idList.length()) continue;
        MPlug extra = networkedPlug(variant, "extraShader");
        if (extra.isNull()) continue;
        const unsigned entries = extra.evaluateNumElements();
        for (unsigned k = 0; k < entries; ++k) {
            const MPlug entry = extra.elementByPhysicalIndex(k);
            if (entry.numChildren() < 2) continue;
            const std::string name = stringOf(entry.child(0u)), type = stringOf(entry.child(1u));
            if (name.empty() || type.empty()) continue;
            // The values sit in an attribute named after the parameter with "Var" added, so "Kd"
            // is read from "KdVar".
            const MPlug valuesPlug = networkedPlug(variant, name + "Var", false);
            const MObject values = valuesPlug.isNull() ? MObject() : dataOf(valuesPlug);
            if (values.isNull()) continue;
            // A value list shorter than the id list has no value for this variant.
            if (type == "color") {
                const MFnVectorArrayData fn(values);
                // Replaces the whole list under the key with this one colour, whatever a nugget or
                // the node stored there before.
                if (at < fn.length()) colorAttrs[renderManColourName(name)] = {Vec(float(fn[at].x), float(fn[at].y), float(fn[at].z))};
            } else if (type == "float") {
                const MFnDoubleArrayData fn(values);
                // Float values are kept in a double array and narrowed here, so the stored number
                // has float precision.
                if (at < fn.length()) floatAttrs[name] = {float(fn[at])};
            } else if (type == "int") {
                const MFnIntArrayData fn(values);
                if (at < fn.length()) intAttrs[name] = {fn[at]};
            } else if (type == "string") {
                const MFnStringArrayData fn(values);
                if (at < fn.length()) stringAttrs[name] = {fn[at].asChar()};
            } else {
                // Reached only when the parameter has a value list; an unknown type without one is
                // passed over in silence.
                unsupported(name, type);
            }
        }
    }
}
