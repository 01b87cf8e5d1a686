// Braid curve attributes as JSON documents, and the commands that convert curves to and from them.
#include "SerializeBraidAttrCmd.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

#include <maya/MArgDatabase.h>
#include <maya/MArgList.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnAttribute.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnEnumAttribute.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnPointArrayData.h>
#include <maya/MFnStringArrayData.h>
#include <maya/MFnStringData.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MFnVectorArrayData.h>
#include <maya/MGlobal.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MPointArray.h>
#include <maya/MSelectionList.h>
#include <maya/MStringArray.h>
#include <maya/MVectorArray.h>

#include "../inc/DynamicAttrUtils.h"
#include "BraidConnectorCommand.h"
#include "MayaBraidUtils.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Writing

void AppendNumber(std::string& out, double value) {
    // Seventeen significant digits are enough to read back the same double: 0.1 goes out as
    // 0.10000000000000001, and 3 as 3. The longest result, with sign, point and a three-digit
    // exponent, has 24 characters and fits the buffer.
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    out += text;
}

/// Array elements that are not finite go out as 0, so the document stays valid JSON.
void AppendElement(std::string& out, double value) {
    // The 0 keeps the element's place, so the elements after it stay in their groups of three or
    // four.
    if (std::isfinite(value))
        AppendNumber(out, value);
    else
        out += '0';
}

/// A bracketed list of numbers, or with `group` above 1 a list of bracketed groups of that size.
void AppendList(std::string& out, const std::vector<double>& values, std::size_t group) {
    // Six values with a group of 3 give [[1,2,3],[4,5,6]]: index 3 writes the comma and opens the
    // second group, index 5 closes it. No values give []. The count must be a multiple of the
    // group, or the last bracket stays open; the callers add whole points and vectors.
    out += '[';
    for (std::size_t k = 0; k < values.size(); ++k) {
        if (k) out += ',';
        if (group > 1 && k % group == 0) out += '[';
        AppendElement(out, values[k]);
        if (group > 1 && k % group == group - 1) out += ']';
    }
    out += ']';
}

/// Quotes a string, with a backslash before each quote and backslash and nothing else escaped.
void AppendQuoted(std::string& out, const char* text) {
    // The text a"b becomes "a\"b". JSONDeserializeMakeStringValue undoes this escaping, so the two
    // must change together.
    out += '"';
    for (const char* c = text; *c; ++c) {
        if (*c == '"' || *c == '\\') out += '\\';
        out += *c;
    }
    out += '"';
}

// The comma comes first because the opening text already holds a record, so there is no special
// case for the first key. Attribute names are letters, digits and underscores and need no
// escaping.
void AppendKey(std::string& out, const MString& name) {
    out += ", \"";
    out += name.asChar();
    out += "\":";
}

/// The value of a numeric attribute, or false when its type or value is not written.
bool NumericValue(const MFnNumericAttribute& fn, const MPlug& plug, double& value) {
    // Types outside these three, such as booleans and shorts, give false, and the caller then
    // leaves the attribute out.
    switch (fn.unitType()) {
    case MFnNumericData::kDouble:
        value = plug.asDouble();
        break;
    case MFnNumericData::kFloat:
        value = static_cast<double>(plug.asFloat());
        break;
    case MFnNumericData::kInt:
        value = static_cast<double>(plug.asInt());
        break;
    default:
        return false;
    }
    // A single value that is not finite is left out with its key, unlike an array element, which
    // becomes 0.
    return std::isfinite(value);
}

/// The value of a typed attribute in its document form, or false when its type is not written.
bool TypedValue(const MFnTypedAttribute& fn, const MPlug& plug, std::string& value) {
    const MFnData::Type type = fn.attrType();
    MStatus status;
    // A plug may have no data object yet. That counts as an empty value, not as a failure: the
    // attribute is still written, as "" or [].
    MObject data = plug.asMObject(&status);
    const bool hasData = status && !data.isNull();
    switch (type) {
    case MFnData::kString:
        AppendQuoted(value, hasData ? MFnStringData(data).string().asChar() : "");
        return true;
    case MFnData::kStringArray: {
        value += '[';
        if (hasData) {
            const MStringArray strings = MFnStringArrayData(data).array();
            for (unsigned k = 0; k < strings.length(); ++k) {
                if (k) value += ',';
                AppendQuoted(value, strings[k].asChar());
            }
        }
        value += ']';
        return true;
    }
    case MFnData::kDoubleArray: {
        std::vector<double> values;
        if (hasData) {
            const MDoubleArray array = MFnDoubleArrayData(data).array();
            for (unsigned k = 0; k < array.length(); ++k) values.push_back(array[k]);
        }
        AppendList(value, values, 1);
        return true;
    }
    case MFnData::kPointArray: {
        std::vector<double> values;
        if (hasData) {
            const MPointArray points = MFnPointArrayData(data).array();
            // w is stored as well, so a point takes four numbers; SetDoubleAttribute reads them
            // back in fours.
            for (unsigned k = 0; k < points.length(); ++k)
                values.insert(values.end(), {points[k].x, points[k].y, points[k].z, points[k].w});
        }
        AppendList(value, values, 4);
        return true;
    }
    case MFnData::kVectorArray: {
        std::vector<double> values;
        if (hasData) {
            const MVectorArray vectors = MFnVectorArrayData(data).array();
            for (unsigned k = 0; k < vectors.length(); ++k)
                values.insert(values.end(), {vectors[k].x, vectors[k].y, vectors[k].z});
        }
        AppendList(value, values, 3);
        return true;
    }
    default:
        return false;
    }
}

const char kOpening[] = "{ \"VERSION\":1";
const char kClosing[] = " }";

}  // namespace

// Writes the curve's dynamic attributes as one JSON object in `out`, replacing its content; with
// `braidAttributesOnly` those that IsCurveBraidAttribute rejects are left out too. The attribute's
// kind picks the form, and kinds that fit no branch are skipped. It returns false, with `out`
// untouched, when the function set cannot attach to `curve`.
bool SerializeCurveAttr(std::string& out, MObject& curve, bool braidAttributesOnly) {
    MStatus status;
    MFnDependencyNode fnNode(curve, &status);
    if (!status) return false;
    out = kOpening;
    const unsigned count = fnNode.attributeCount();
    for (unsigned index = 0; index < count; ++index) {
        MObject attribute = fnNode.attribute(index);
        MFnAttribute fnAttr(attribute);
        if (!fnAttr.isDynamic() || (braidAttributesOnly && !IsCurveBraidAttribute(attribute))) continue;
        MPlug plug(curve, attribute);
        if (attribute.hasFn(MFn::kNumericAttribute)) {
            double value = 0.0;
            // The value is worked out before the key is written, so a skipped attribute leaves no
            // key without a value.
            if (!NumericValue(MFnNumericAttribute(attribute), plug, value)) continue;
            AppendKey(out, fnAttr.name());
            AppendNumber(out, value);
        } else if (attribute.hasFn(MFn::kTypedAttribute)) {
            std::string value;
            if (!TypedValue(MFnTypedAttribute(attribute), plug, value)) continue;
            AppendKey(out, fnAttr.name());
            out += value;
        } else if (attribute.hasFn(MFn::kEnumAttribute)) {
            AppendKey(out, fnAttr.name());
            // An enum is stored by index, not by the name of its field.
            out += std::to_string(plug.asShort());
        }
    }
    out += kClosing;
    return true;
}

// Writes one record per connection of a dynamic attribute, with the source plug's name as key and
// the destination's as value, whichever end is on the curve. A plug that feeds two others appears
// as a key twice; the replay callback handles records one by one and does not gather them by key.
bool SerializeCurveConnections(std::string& out, MObject& curve) {
    MStatus status;
    MFnDependencyNode fnNode(curve, &status);
    if (!status) return false;
    out = kOpening;
    auto record = [&out](const MPlug& source, const MPlug& destination) {
        out += ", \"";
        out += source.name().asChar();
        out += "\":\"";
        out += destination.name().asChar();
        out += '"';
    };
    const unsigned count = fnNode.attributeCount();
    for (unsigned index = 0; index < count; ++index) {
        MObject attribute = fnNode.attribute(index);
        if (!MFnAttribute(attribute).isDynamic()) continue;
        MPlug plug(curve, attribute);
        MPlugArray sources;
        // A plug has at most one incoming connection, so the first source is the whole answer.
        if (plug.connectedTo(sources, true, false) && sources.length() > 0) record(sources[0], plug);
        MPlugArray destinations;
        if (plug.connectedTo(destinations, false, true))
            for (unsigned k = 0; k < destinations.length(); ++k) record(plug, destinations[k]);
    }
    out += kClosing;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Writing values into attributes

namespace {

/// Sets a data value on a plug, through the modifier (run at once) when one is given.
bool SetData(MPlug& plug, const MObject& data, MDGModifier* modifier) {
    // Without a modifier the value is set directly, and the modifier's undo cannot take it back.
    if (!modifier) return plug.setValue(data);
    return modifier->newPlugValue(plug, data) && modifier->doIt();
}

}  // namespace

bool SetDoubleAttribute(MFnDependencyNode& node, const char* name, const double* values, std::size_t count,
                        MDGModifier* modifier) {
    // Sets the named attribute from `count` numbers in the form its type asks for: one number for
    // a numeric or enum attribute, a list for the array types. A missing attribute, another type,
    // or a single value with no number gives false. Attributes are not created here.
    MStatus status;
    MObject attribute = node.attribute(name, &status);
    if (!status || attribute.isNull()) return false;
    MPlug plug = node.findPlug(attribute, true, &status);
    if (!status) return false;
    const bool isEnum = attribute.hasFn(MFn::kEnumAttribute);
    if (attribute.hasFn(MFn::kNumericAttribute) || isEnum) {
        if (count == 0) return false;
        if (!modifier) return plug.setDouble(values[0]);
        // An enum takes the value as its index.
        const bool queued = isEnum ? modifier->newPlugValueShort(plug, static_cast<short>(values[0]))
                                   : modifier->newPlugValueDouble(plug, values[0]);
        return queued && modifier->doIt();
    }
    if (!attribute.hasFn(MFn::kTypedAttribute)) return false;
    switch (MFnTypedAttribute(attribute).attrType()) {
    case MFnData::kDoubleArray: {
        MDoubleArray array;
        for (std::size_t k = 0; k < count; ++k) array.append(values[k]);
        SetData(plug, MFnDoubleArrayData().create(array), modifier);
        return true;
    }
    case MFnData::kVectorArray: {
        MVectorArray array;
        // The flat list is cut into threes and an incomplete rest is dropped: 7 numbers give 2
        // vectors.
        for (std::size_t k = 0; k + 3 <= count; k += 3) array.append(MVector(values[k], values[k + 1], values[k + 2]));
        SetData(plug, MFnVectorArrayData().create(array), modifier);
        return true;
    }
    case MFnData::kPointArray: {
        MPointArray array;
        for (std::size_t k = 0; k + 4 <= count; k += 4)
            array.append(MPoint(values[k], values[k + 1], values[k + 2], values[k + 3]));
        SetData(plug, MFnPointArrayData().create(array), modifier);
        return true;
    }
    default:
        return false;
    }
}

bool SetStringAttribute(MFnDependencyNode& node, const char* name, const char* const* values, std::size_t count,
                        MDGModifier* modifier) {
    // The text counterpart of SetDoubleAttribute: a string attribute needs at least one value and
    // takes the first; a string array takes them all and with `count` 0 becomes empty.
    MStatus status;
    MObject attribute = node.attribute(name, &status);
    if (!status || attribute.isNull() || !attribute.hasFn(MFn::kTypedAttribute)) return false;
    MPlug plug = node.findPlug(attribute, true, &status);
    if (!status) return false;
    switch (MFnTypedAttribute(attribute).attrType()) {
    case MFnData::kString:
        if (count == 0) return false;
        if (!modifier) return plug.setString(values[0]);
        return modifier->newPlugValueString(plug, values[0]) && modifier->doIt();
    case MFnData::kStringArray: {
        MStringArray array;
        for (std::size_t k = 0; k < count; ++k) array.append(values[k]);
        SetData(plug, MFnStringArrayData().create(array), modifier);
        return true;
    }
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// Deserialisation callbacks

JSONArg::~JSONArg() {
    // A parse that breaks off can leave a string or half-filled levels behind; they are owned here
    // and freed with the argument.
    delete[] string;
    for (unsigned level = 0; level < kJSONArgLevels; ++level) clearLevel(level);
}

// Frees the strings of a level and empties it. A caller that has passed the string pointers on
// must clear the list first, or they would be freed twice.
void JSONArg::clearLevel(unsigned level) {
    for (char* s : strings[level]) delete[] s;
    strings[level].clear();
    numbers[level].clear();
}

namespace {

// What an array has gathered so far. kNothing also stands for an empty array, which fits either
// kind.
enum Kind : std::uint8_t { kNothing = 0, kNumbers = 1, kStrings = 2 };

JSONArg& Arg(void* user) {
    return *static_cast<JSONArg*>(user);
}

/// The level of an array handle, or -1 when the value is no array of this parse.
int LevelOf(JSONArg& arg, void* value) {
    // An array's handle is the address of its entry in `kinds`, so the distance from the start is
    // the level. The other handles, null and the addresses of `number` and `string`, lie outside
    // the range and give -1.
    auto* at = static_cast<std::uint8_t*>(value);
    if (at < arg.kinds || at >= arg.kinds + kJSONArgLevels) return -1;
    return static_cast<int>(at - arg.kinds);
}

MDGModifier* ModifierOf(JSONArg& arg);

}  // namespace

// Opens an array. `depth` counts the open arrays, so the outermost gathers at level 0 and one
// inside it at level 1. The returned handle is what LevelOf later turns back into the level.
void* JSONDeserializeMakeArray(void* user) {
    JSONArg& arg = Arg(user);
    // Past the last level the array has nowhere to gather: its record is skipped.
    if (arg.depth >= kJSONArgLevels) {
        arg.tooDeep = true;
        // Counted all the same, because JSONDeserializeMakeArrayValue takes one off for each array
        // that closes.
        ++arg.depth;
        return nullptr;
    }
    const unsigned level = arg.depth++;
    // The entry is used again by each later array at this depth, so its kind starts over.
    arg.kinds[level] = kNothing;
    return &arg.kinds[level];
}

// Booleans and numbers share one slot, and its address is the handle. Each value must therefore be
// added to its array or object before the next is made, as that one overwrites it. A boolean
// becomes 1 or 0.
void* JSONDeserializeMakeBoolValue(void* user, int value) {
    JSONArg& arg = Arg(user);
    arg.number = value ? 1.0 : 0.0;
    return &arg.number;
}

void* JSONDeserializeMakeLongValue(void* user, std::int64_t value) {
    JSONArg& arg = Arg(user);
    // Whole numbers above 2^53 in size can lose their last digits in a double.
    arg.number = static_cast<double>(value);
    return &arg.number;
}

void* JSONDeserializeMakeDoubleValue(void* user, double value) {
    JSONArg& arg = Arg(user);
    arg.number = value;
    return &arg.number;
}

void* JSONDeserializeMakeStringValue(void* user, const char* text) {
    JSONArg& arg = Arg(user);
    // A backslash keeps the character after it and goes itself; no escape sequence is decoded.
    const std::size_t length = std::strlen(text);
    // Dropping backslashes can just shorten the text, so this size suffices. \n comes out as n, \"
    // as a quote, and a lone backslash at the very end is kept since nothing follows it.
    char* decoded = new char[length + 1];
    std::size_t n = 0;
    for (std::size_t k = 0; k < length; ++k) {
        if (text[k] == '\\' && k + 1 < length) ++k;
        decoded[n++] = text[k];
    }
    decoded[n] = '\0';
    // A string that was not taken over is freed here. The handle is the address of the slot and
    // not of the text, so a taker can keep the text and set the slot to null.
    delete[] arg.string;
    arg.string = decoded;
    return &arg.string;
}

// Closes the innermost array and hands its handle on unchanged, null for one that lay too deep.
// The value must be added or recorded before another array opens at this depth, as that one takes
// the same level.
void* JSONDeserializeMakeArrayValue(void* user, void* array) {
    JSONArg& arg = Arg(user);
    if (arg.depth > 0) --arg.depth;
    return array;
}

// Adds a value to an open array, telling the kind of value by its handle. The first element
// settles the array's kind; a later one of the other kind is dropped and noted in `mixedKinds`.
// Nested arrays are flattened: for [[1,2,3],[4,5,6]] level 1 gathers 1,2,3, passes them to level 0
// and is emptied, then does the same with 4,5,6, leaving six numbers in order.
void JSONDeserializeAddValueToArray(void* user, void* array, void* value) {
    JSONArg& arg = Arg(user);
    const int level = LevelOf(arg, array);
    if (level < 0 || !value) return;
    std::uint8_t& kind = arg.kinds[level];
    if (value == &arg.number) {
        if (kind == kNothing || kind == kNumbers) {
            arg.numbers[level].push_back(arg.number);
            kind = kNumbers;
        } else {
            arg.mixedKinds = true;
        }
        return;
    }
    if (value == &arg.string) {
        if (arg.string && (kind == kNothing || kind == kStrings)) {
            // The pointer moves to the level, which now owns the text; the slot must be null or
            // the next string would free it.
            arg.strings[level].push_back(arg.string);
            arg.string = nullptr;
            kind = kStrings;
        } else {
            arg.mixedKinds = true;
        }
        return;
    }
    const int inner = LevelOf(arg, value);
    if (inner < 0 || inner == level) return;
    if (arg.kinds[inner] == kNumbers && (kind == kNothing || kind == kNumbers)) {
        arg.numbers[level].insert(arg.numbers[level].end(), arg.numbers[inner].begin(), arg.numbers[inner].end());
        kind = kNumbers;
    } else if (arg.kinds[inner] == kStrings && (kind == kNothing || kind == kStrings)) {
        arg.strings[level].insert(arg.strings[level].end(), arg.strings[inner].begin(), arg.strings[inner].end());
        // The pointers now belong to the outer level; without this clear the call below would free
        // them under it.
        arg.strings[inner].clear();
        kind = kStrings;
    } else if (arg.kinds[inner] != kNothing) {
        arg.mixedKinds = true;
    }
    arg.clearLevel(static_cast<unsigned>(inner));
}

namespace {

/// Whether numeric attribute `attribute` takes `value`: finite, within its limits, whole for an
/// integer type; else why not.
bool NumberFits(const MObject& attribute, double value, std::string& why) {
    if (!std::isfinite(value)) {
        why = "is not a finite number";
        return false;
    }
    if (attribute.hasFn(MFn::kEnumAttribute)) {
        short low = 0, high = 0;
        const MFnEnumAttribute fn(attribute);
        // An enum is tested by its lowest and highest index, both allowed.
        if (value != std::floor(value) || !fn.getMin(low) || !fn.getMax(high) || value < low ||
            value > high) {
            why = "is not one of the attribute's choices";
            return false;
        }
        return true;
    }
    const MFnNumericAttribute fn(attribute);
    switch (fn.unitType()) {
        case MFnNumericData::kBoolean:
        case MFnNumericData::kByte:
        case MFnNumericData::kChar:
        case MFnNumericData::kShort:
        case MFnNumericData::kInt:
        case MFnNumericData::kInt64:
            if (value != std::floor(value)) {
                why = "is not a whole number";
                return false;
            }
            break;
        default:
            break;
    }
    double low = 0.0, high = 0.0;
    // A float attribute's value is written from the float: it is compared as the float it becomes.
    const bool single = fn.unitType() == MFnNumericData::kFloat;
    // With a maximum of 0.1, a float attribute at that maximum is written as 0.10000000149011612.
    // As doubles that is above 0.1; as floats the two are equal and the value passes.
    auto below = [&](double a, double b) { return single ? float(a) < float(b) : a < b; };
    if ((fn.hasMin() && fn.getMin(low) && below(value, low)) ||
        (fn.hasMax() && fn.getMax(high) && below(high, value))) {
        why = "is outside the attribute's limits";
        return false;
    }
    return true;
}

/// The check of one record against the curve's attribute of that name (see CheckAttributeDocument).
void CheckRecord(JSONArg& arg, const char* key, void* value, int level) {
    // The first fault of a document is the one kept, so later records are not looked at.
    if (!arg.fault->empty()) return;
    MStatus status;
    const MObject attribute = arg.node->attribute(key, &status);
    // A name the curve has no attribute for is no fault. SetDoubleAttribute and SetStringAttribute
    // pass over it in the same way.
    if (!status || attribute.isNull()) return;
    const bool numeric = attribute.hasFn(MFn::kNumericAttribute) || attribute.hasFn(MFn::kEnumAttribute);
    bool text = false;
    if (attribute.hasFn(MFn::kTypedAttribute)) {
        const MFnData::Type type = MFnTypedAttribute(attribute).attrType();
        text = type == MFnData::kString || type == MFnData::kStringArray;
    }
    // The braid's attributes are the curve's dynamic ones, the only ones a document is written from; the
    // curve's own (visibility, intermediateObject, ...) are not the document's to set.
    if (!MFnAttribute(attribute).isDynamic()) {
        *arg.fault = std::string("\"") + key + "\" is an attribute of the curve itself, not of its braid";
        return;
    }
    // Nor are the dynamic attributes a user or another tool added to the curve (the document's own
    // string among them).
    if (!IsCurveBraidAttribute(attribute)) {
        *arg.fault = std::string("\"") + key + "\" is not a braid attribute of the curve";
        return;
    }
    if (!numeric && !attribute.hasFn(MFn::kTypedAttribute)) return;
    // An empty array is neither text nor number here, so it passes for any type; the writing pass
    // then sets nothing for it.
    const bool isText = value == &arg.string || (level >= 0 && arg.kinds[level] == kStrings);
    const bool isNumber = value == &arg.number || (level >= 0 && arg.kinds[level] == kNumbers);
    std::string why;
    if (isText && !text)
        why = "is text where the attribute takes numbers";
    else if (text && isNumber)
        why = "is a number where the attribute takes text";
    else if (isNumber) {
        const double* values = value == &arg.number ? &arg.number : arg.numbers[level].data();
        const std::size_t count = value == &arg.number ? 1 : arg.numbers[level].size();
        // Each number must fit a numeric or enum attribute's type and limits; for an array
        // attribute it need just be finite. The loop stops at the first that does not, as `why` is
        // then filled.
        for (std::size_t k = 0; k < count && why.empty(); ++k)
            if (numeric ? !NumberFits(attribute, values[k], why) : !std::isfinite(values[k]))
                why = why.empty() ? "is not a finite number" : why;
        if (numeric && count == 0) why = "holds no number";
    }
    if (!why.empty()) *arg.fault = std::string("the value of \"") + key + "\" " + why;
}

}  // namespace

// Takes one finished record in one of two modes. With `fault` set it checks the record and writes
// nothing; otherwise it sets the attribute. Both modes use the value up, freeing the string or
// emptying the level, so that nothing of it runs into the next record.
void JSONDeserializeAddRecordToObject(void* user, void*, const char* key, void* value) {
    JSONArg& arg = Arg(user);
    const int level = LevelOf(arg, value);
    // Clears the flag on every way out, so mixed elements in one value are not held against the
    // next.
    struct ResetMixed {
        bool& flag;
        ~ResetMixed() { flag = false; }
    } resetMixed{arg.mixedKinds};
    if (arg.tooDeep) {
        // The value nested arrays deeper than the levels hold: nothing of it is written, and a document
        // holding one is refused.
        if (arg.fault && arg.fault->empty())
            *arg.fault = std::string("the value of \"") + key + "\" nests arrays deeper than " +
                         std::to_string(kJSONArgLevels) + " levels";
        if (level >= 0) arg.clearLevel(static_cast<unsigned>(level));
        // With an array still open, the record belongs to an object inside it. The flag then has
        // to last until the record that holds the outer array arrives.
        if (arg.depth == 0) arg.tooDeep = false;
        return;
    }
    // null, and an object (whose records the parser has handed on as its own), are no attribute value.
    if (!value && arg.fault && arg.fault->empty())
        *arg.fault = std::string("the value of \"") + key + "\" is null or an object";
    if (!value || !arg.node) return;
    if (arg.fault) {
        if (arg.mixedKinds && arg.fault->empty() && !arg.node->attribute(key).isNull())
            *arg.fault = std::string("the value of \"") + key + "\" mixes numbers and text";
        CheckRecord(arg, key, value, level);
        if (value == &arg.string) {
            delete[] arg.string;
            arg.string = nullptr;
        } else if (level >= 0) {
            arg.clearLevel(static_cast<unsigned>(level));
        }
        return;
    }
    MDGModifier* modifier = ModifierOf(arg);
    if (value == &arg.number) {
        SetDoubleAttribute(*arg.node, key, &arg.number, 1, modifier);
    } else if (value == &arg.string) {
        if (arg.string) SetStringAttribute(*arg.node, key, &arg.string, 1, modifier);
        delete[] arg.string;
        arg.string = nullptr;
    } else if (level >= 0) {
        // Nested lists have been flattened by now, so the setter cuts the numbers into points or
        // vectors by the attribute's type, not by the document's brackets.
        if (arg.kinds[level] == kNumbers)
            SetDoubleAttribute(*arg.node, key, arg.numbers[level].data(), arg.numbers[level].size(), modifier);
        else if (arg.kinds[level] == kStrings)
            SetStringAttribute(*arg.node, key, arg.strings[level].data(), arg.strings[level].size(), modifier);
        arg.clearLevel(static_cast<unsigned>(level));
    }
}

namespace {

/// The plug a document names, or false.
bool PlugByName(const char* name, MPlug& plug) {
    MSelectionList list;
    // The name is resolved by a selection list; add fails when nothing in the scene has it.
    if (!list.add(MString(name))) return false;
    return static_cast<bool>(list.getPlug(0, plug)) && !plug.isNull();
}

MDGModifier* ModifierOf(JSONArg& arg) {
    // Without a serializer there is no modifier: attributes are then set directly and connections
    // are not made.
    return arg.serializer ? &arg.serializer->modifier : nullptr;
}

}  // namespace

// Replays one stored connection, with the source as key and the destination as value. Records
// whose value is not a string, VERSION among them, are passed over, and so are those with an end
// that does not resolve; neither is counted as refused.
void JSONDeserializeConnectionAddRecordToObject(void* user, void*, const char* key, void* value) {
    JSONArg& arg = Arg(user);
    if (value != &arg.string || !arg.string || !arg.node) return;
    MPlug source, destination;
    const bool found = PlugByName(key, source) && PlugByName(arg.string, destination);
    delete[] arg.string;
    arg.string = nullptr;
    if (!found) return;
    // A stored document may name any plug: only connections that touch the curve are replayed.
    const MObject curve = arg.node->object();
    if (!(source.node() == curve) && !(destination.node() == curve)) {
        ++arg.refusedConnections;
        return;
    }
    MDGModifier* modifier = ModifierOf(arg);
    if (!modifier) return;
    if (modifier->connect(source, destination)) modifier->doIt();
}

namespace {

// Runs the parser over the document with callbacks that act on `node` as it reads; `record`
// decides whether records are attributes or connections, and a non-null `fault` turns the
// attribute callback into a check. Text that is no object returns 0 unparsed. `text` is a copy, as
// the parser is given a writable pointer into it.
std::uintptr_t Apply(MFnDependencyNode& node, BraidAttrSerializer* serializer, std::string text,
                     void (*record)(void*, void*, const char*, void*), unsigned* refused,
                     std::string* fault = nullptr) {
    // Only a document that is an object is applied.
    std::size_t at = 0;
    while (at < text.size() && std::strchr(" \t\n\v\f\r", text[at]) && text[at]) ++at;
    if (at >= text.size() || text[at] != '{') return 0;
    JSONArg arg;
    arg.node = std::addressof(node);  // function sets hide their address operator
    arg.serializer = serializer;
    arg.fault = fault;
    orvo::trelix::JSONParserEnv env = {};
    env.makeArray = JSONDeserializeMakeArray;
    env.makeBool = JSONDeserializeMakeBoolValue;
    env.makeInteger = JSONDeserializeMakeLongValue;
    env.makeDouble = JSONDeserializeMakeDoubleValue;
    env.makeString = JSONDeserializeMakeStringValue;
    env.makeArrayValue = JSONDeserializeMakeArrayValue;
    env.addValueToArray = JSONDeserializeAddValueToArray;
    env.addRecordToObject = record;
    env.user = &arg;
    // The parsed value is not used: the work is done in the callbacks, and the handles they return
    // lead into `arg`, which ends with this call.
    void* value = nullptr;
    const std::uintptr_t result = orvo::trelix::JSONParseValue(&value, &text[0], &env);
    if (refused) *refused = arg.refusedConnections;
    return result;
}

}  // namespace

std::uintptr_t ApplyAttributeDocument(MFnDependencyNode& node, BraidAttrSerializer* serializer, std::string text) {
    return Apply(node, serializer, std::move(text), JSONDeserializeAddRecordToObject, nullptr);
}

// Goes through the document as applying it would, but without writing. Apply returns 0 both for
// empty text and for text that is no object, so these are told apart and reported before it. A
// fault in a record outranks a parse error that comes after it.
bool CheckAttributeDocument(MFnDependencyNode& node, std::string text, std::string& fault) {
    fault.clear();
    const std::size_t first = text.find_first_not_of(" \t\n\v\f\r");
    if (first == std::string::npos || text[first] != '{') {
        fault = first == std::string::npos ? "it is empty" : "it is not an object";
        return false;
    }
    const std::uintptr_t result =
        Apply(node, nullptr, std::move(text), JSONDeserializeAddRecordToObject, nullptr, &fault);
    if (orvo::trelix::JSONResultIsError(result) && fault.empty())
        fault = "it breaks off (parse error " + std::to_string(orvo::trelix::JSONResultCode(result)) + ")";
    return fault.empty();
}

std::uintptr_t ReplayConnectionDocument(MFnDependencyNode& node, BraidAttrSerializer* serializer,
                                        std::string text, unsigned* refused) {
    return Apply(node, serializer, std::move(text), JSONDeserializeConnectionAddRecordToObject, refused);
}

// ---------------------------------------------------------------------------------------------
// Document attributes

MStatus SetSerializedAttributeValue(MObject& curve, MDGModifier& modifier, const char* name, const char* text) {
    MStatus status;
    MFnNurbsCurve fnCurve(curve, &status);
    if (!status) {
        TRELIX_REPORT(status, "MFnNurbsCurve::MFnNurbsCurve");
        return status;
    }
    // An attribute left from before is reused and its text overwritten. A new one is added at
    // once, since findPlug below needs it on the curve.
    if (!fnCurve.hasAttribute(name)) {
        MFnTypedAttribute fnAttr;
        MObject attribute = fnAttr.create(name, "", MFnData::kString, MObject::kNullObj, &status);
        if (!status) {
            TRELIX_REPORT(status, "MFnTypedAttribute::create");
            return status;
        }
        fnAttr.setStorable(true);
        fnAttr.setWritable(true);
        fnAttr.setKeyable(true);
        if (!modifier.addAttribute(curve, attribute) || !modifier.doIt()) return MS::kFailure;
    }
    MPlug plug = fnCurve.findPlug(name, true, &status);
    if (!status) {
        TRELIX_REPORT(status, "MFnDependencyNode::findPlug");
        return status;
    }
    if (!modifier.newPlugValueString(plug, text) || !modifier.doIt()) return MS::kFailure;
    return MS::kSuccess;
}

MStatus GetSerializedAttributeValue(std::string& out, const char* name, MObject& curve, MDGModifier& modifier) {
    MStatus status;
    MFnNurbsCurve fnCurve(curve, &status);
    if (!status) {
        TRELIX_REPORT(status, "MFnNurbsCurve::MFnNurbsCurve");
        return status;
    }
    // A curve without the attribute is an ordinary case: failure is returned and nothing reported.
    if (!fnCurve.hasAttribute(name)) return MS::kFailure;
    MObject attribute = fnCurve.attribute(name, &status);
    if (!status) {
        TRELIX_REPORT(status, "MFnDependencyNode::attribute");
        return status;
    }
    MPlug plug = fnCurve.findPlug(attribute, true, &status);
    if (!status) {
        TRELIX_REPORT(status, "MFnDependencyNode::findPlug");
        return status;
    }
    // The text is copied out before the attribute is removed, which takes its value with it.
    out = plug.asString().asChar();
    if (!modifier.removeAttribute(curve, attribute) || !modifier.doIt()) return MS::kFailure;
    return MS::kSuccess;
}

// ---------------------------------------------------------------------------------------------
// The commands

namespace {


const char kSerializeHelp[] =
    "ymMavoSerializeBraidAttr\n\n"
    "    Creates a new string representation of the braid properties defined on the selected curves.\n"
    "    This string representation will be available in a new attribute 'SerializedAttr' on each curve.\n\n"
    "    The original braid attributes will be deleted from the curves.\n\n"
    "    If existing braid attributes on a curve are no longer compatible with a newer Trelix version,\n"
    "    the ymMavoSerializeBraidAttr/ymMavoDeserializeBraidAttr commands can be used for creating new compatible\n"
    "    attributes without losing their original value (i.e. this effectively converts older braid grooms\n"
    "    to newer braid grooms ).\n\n"
    "Options:\n\n"
    "    -help/-h\n"
    "    Shows this help.\n\n";

const char kDeserializeHelp[] =
    "ymMavoDeserializeBraidAttr\n\n"
    "    Restore the braid properties from the string representation defined in the 'SerializedAttr'\n"
    "    attribute of the selected curves.\n"
    "    This will create and initialize braid attributes according to the contents of the 'SerializedAttr'\n"
    "    string.\n\n"
    "    The 'SerializedAttr' attribute will be deleted from the curves.\n\n"
    "    If existing braid attributes on a curve are no longer compatible with a newer Trelix version,\n"
    "    the ymMavoSerializeBraidAttr/ymMavoDeserializeBraidAttr commands can be used for creating new compatible\n"
    "    attributes without losing their original value (i.e. this effectively converts older braid grooms\n"
    "    to newer braid grooms ).\n\n"
    "Options:\n\n"
    "    -help/-h\n"
    "    Shows this help.\n\n";

/// "<command> - <curve>: <text>", the form of the commands' messages about one curve.
MString CurveMessage(const char* where, const MDagPath& curve, const char* text) {
    return MString(where) + " - " + curve.fullPathName() + ": " + text;
}

}  // namespace

MStatus BraidAttrSerializer::initialize(const MArgList& args, const MSyntax& syntax) {
    curves.clear();
    const BraidCommandArgs parsed(syntax, args);
    if (!parsed.status) return parsed.status;
    const MArgDatabase& db = parsed.db;
    // Help leaves the list empty, and BraidAttrCommand::doIt shows the help text for an empty
    // list.
    if (parsed.help) return MS::kSuccess;
    MSelectionList list;
    db.getObjects(list);
    if (list.length() == 0) MGlobal::getActiveSelectionList(list);
    for (unsigned k = 0; k < list.length(); ++k) {
        MDagPath path;
        if (!list.getDagPath(k, path)) continue;
        // A selected transform is led to its shape; items that do not lead to a single shape, and
        // shapes that are no NURBS curve, are passed over without an error.
        if (!path.extendToShape()) continue;
        MStatus attached;
        MFnNurbsCurve fnCurve(path.node(), &attached);
        if (attached) curves.push_back(path);
    }
    return MS::kSuccess;
}

MStatus BraidAttrSerializer::doSerialize() {
    // Every document is built before any curve changes, so a failure here changes nothing.
    std::vector<std::string> attrDocs(curves.size()), connectDocs(curves.size());
    for (std::size_t k = 0; k < curves.size(); ++k) {
        MObject curve = curves[k].node();
        // The document holds the braid's attributes only, the ones its restore may set again.
        if (!SerializeCurveAttr(attrDocs[k], curve, true) ||
            !SerializeCurveConnections(connectDocs[k], curve)) {
            MGlobal::displayError(CurveMessage("SerializeBraidAttrCmd::doSerialize", curves[k],
                                               "its braid attributes cannot be written"));
            return MS::kFailure;
        }
    }
    for (std::size_t k = 0; k < curves.size(); ++k) {
        MObject curve = curves[k].node();
        // The order matters: both texts are on the curve before its attributes go, and the first
        // failure stops the chain, so attributes whose documents were not stored stay in place.
        if (!SetSerializedAttributeValue(curve, modifier, "SerializedAttr", attrDocs[k].c_str()) ||
            !SetSerializedAttributeValue(curve, modifier, "SerializedConnect", connectDocs[k].c_str()) ||
            !RemoveCurveBraidAttributes(curve, &modifier)) {
            MGlobal::displayError(CurveMessage("SerializeBraidAttrCmd::doSerialize", curves[k],
                                               "its braid attributes could not be stored; the curves before it are converted"));
            return MS::kFailure;
        }
    }
    return MS::kSuccess;
}

// Works in stages over all curves: take the documents off, upgrade them, ask for the braid plugs,
// check, then apply. The stages share one modifier, so a refusal can still undo the earlier ones.
MStatus BraidAttrSerializer::doDeserialize() {
    std::vector<std::string> attrDocs(curves.size()), connectDocs(curves.size());
    // Whether the curve stores an attribute document: one stored empty is checked, and refused, as well.
    std::vector<char> stored(curves.size(), 0);
    for (std::size_t k = 0; k < curves.size(); ++k) {
        MObject curve = curves[k].node();
        // Reading a document also removes its attribute from the curve; the undoIt below puts it
        // back if the check refuses.
        stored[k] = bool(GetSerializedAttributeValue(attrDocs[k], "SerializedAttr", curve, modifier));
        if (!stored[k]) attrDocs[k].clear();
        if (!GetSerializedAttributeValue(connectDocs[k], "SerializedConnect", curve, modifier)) connectDocs[k].clear();
    }
    for (std::size_t k = 0; k < curves.size(); ++k) {
        if (attrDocs[k].empty()) continue;
        try {
            attrDocs[k] = orvo::trelix::UpdateSerializedBraidPropsToLatestVersion(attrDocs[k].c_str());
        } catch (const std::exception&) {
            // An unreadable old sample count: the document is applied as it stands.
            MGlobal::displayWarning(CurveMessage("DeserializeBraidAttrCmd::doDeserialize", curves[k],
                                                 "its stored sample count is not a number; it was not upgraded"));
        }
    }
    for (std::size_t k = 0; k < curves.size(); ++k) {
        if (attrDocs[k].empty()) continue;
        MObject curve = curves[k].node();
        // The plugs are not read. The calls come before the check because records are checked and
        // set just on attributes the curve already has.
        MPlug a, b, c, d, e, f;
        GetSampledNormalPlugs(a, b, curve, &modifier);
        GetSampledRadiusPlugs(a, b, curve, &modifier);
        GetRefCurveAttributePlugs(a, b, c, d, e, f, curve, &modifier);
        GetCurveBraidNodeParametersPlug(a, curve, 0, &modifier);
        GetCurveBraidPropertiesPlug(a, curve, &modifier);
        GetCurveBraidRenderModePlug(a, curve, &modifier);
        GetTrelixEnablePlug(a, curve, &modifier);
    }
    // Every document is checked before any is applied: one the curve cannot take changes nothing,
    // on that curve or any other, and the command fails with the scene as it was.
    for (std::size_t k = 0; k < curves.size(); ++k) {
        if (!stored[k]) continue;
        MFnDependencyNode fnNode(curves[k].node());
        std::string fault;
        if (!CheckAttributeDocument(fnNode, attrDocs[k], fault)) {
            modifier.undoIt();
            MGlobal::displayError(CurveMessage(
                "DeserializeBraidAttrCmd::doDeserialize", curves[k],
                ("its attribute document is refused: " + fault + "; no curve is restored").c_str()));
            return MS::kFailure;
        }
    }
    for (std::size_t k = 0; k < curves.size(); ++k) {
        if (attrDocs[k].empty()) continue;
        MObject curve = curves[k].node();
        MFnDependencyNode fnNode(curve);
        // Values go in before connections: a value set on a plug with an incoming connection would
        // be overridden by it.
        ApplyAttributeDocument(fnNode, this, attrDocs[k]);
        UpdateBraidAttrVersion(curve, &modifier);
        unsigned refused = 0;
        if (orvo::trelix::JSONResultIsError(ReplayConnectionDocument(fnNode, this, connectDocs[k], &refused)))
            MGlobal::displayWarning(CurveMessage("DeserializeBraidAttrCmd::doDeserialize", curves[k],
                                                 "its connection document breaks off; the connections before the break were made"));
        if (refused)
            MGlobal::displayWarning(CurveMessage("DeserializeBraidAttrCmd::doDeserialize", curves[k],
                                                 (std::to_string(refused) +
                                                  " stored connection(s) between other nodes were not made")
                                                     .c_str()));
    }
    return MS::kSuccess;
}

void BraidAttrSerializer::showHelp(const char* text) const {
    MGlobal::displayInfo(text);
}

BraidAttrCommand::~BraidAttrCommand() = default;

MSyntax BraidAttrCommand::GetSyntax() {
    return BraidHelpSyntax();
}

MStatus BraidAttrCommand::doIt(const MArgList& args) {
    MStatus status = m_state.initialize(args, syntax());
    if (!status) return status;
    // No curves, whether through `-help` or an empty selection, shows the help and counts as
    // success.
    if (m_state.curves.empty()) {
        m_state.showHelp(m_help);
        return MS::kSuccess;
    }
    return redoIt();
}

MStatus BraidAttrCommand::redoIt() {
    // Once run, the modifier holds every change: replaying it redoes them exactly, where working
    // again would find the documents already stored and fail.
    if (m_done) return m_state.modifier.doIt();
    m_done = true;
    // Each derived command passes its own member function to the constructor, and it is called
    // here on the shared state.
    return (m_state.*m_work)();
}

MStatus BraidAttrCommand::undoIt() {
    return m_state.modifier.undoIt();
}

// With no curves nothing was changed, so there is no entry for the undo queue.
bool BraidAttrCommand::isUndoable() const {
    return !m_state.curves.empty();
}

SerializeBraidAttrCmd::SerializeBraidAttrCmd() : BraidAttrCommand(&BraidAttrSerializer::doSerialize, kSerializeHelp) {}

void* SerializeBraidAttrCmd::Creator() {
    return new SerializeBraidAttrCmd;
}

DeserializeBraidAttrCmd::DeserializeBraidAttrCmd()
    : BraidAttrCommand(&BraidAttrSerializer::doDeserialize, kDeserializeHelp) {}

void* DeserializeBraidAttrCmd::Creator() {
    return new DeserializeBraidAttrCmd;
}
