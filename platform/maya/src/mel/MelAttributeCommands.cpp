// Built-in attribute commands: setAttr, getAttr, connectAttr, disconnectAttr, connectionInfo, addAttr.
#include <maya/MArgList.h>
#include <maya/MDGModifier.h>
#include <maya/MDoubleArray.h>
#include <maya/MFloatPointArray.h>
#include <maya/MFnAttribute.h>
#include <maya/MFnCompoundAttribute.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnEnumAttribute.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MFnMatrixAttribute.h>
#include <maya/MFnMatrixData.h>
#include <maya/MFnMesh.h>
#include <maya/MFnMeshData.h>
#include <maya/MFnMessageAttribute.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnPointArrayData.h>
#include <maya/MFnStringArrayData.h>
#include <maya/MFnStringData.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MFnUnitAttribute.h>
#include <maya/MFnVectorArrayData.h>
#include <maya/MIntArray.h>
#include <maya/MMatrix.h>
#include <maya/MPlugArray.h>
#include <maya/MPointArray.h>
#include <maya/MStringArray.h>
#include <maya/MVectorArray.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "HostText.h"
#include "MelCommandArgs.h"
#include "MelMeshData.h"
#include "MelNurbsData.h"
#include "MelValueReader.h"
#include "detail/Access.h"
#include "detail/Attribute.h"
#include "detail/DataObject.h"
#include "detail/NodeRegistry.h"
#include "detail/UndoQueue.h"

namespace MayaInternal {
namespace mel {

namespace {

using Type = ScriptValue::Type;

// A number past an attribute's hard limits is refused, or moved to the limit when the command asks for it
// with -clamp. Soft limits only guide sliders.
double withinLimits(const MFnNumericAttribute& fn, const std::string& name, double x, bool clamp,
                    Position pos) {
    // One variable serves both limits. When x is below the minimum, the test on the next line
    // stops before getMax runs, so limit still holds the minimum. Otherwise getMax overwrites it
    // with the maximum. With limits 0 and 10, -1 leaves 0 here and 12 leaves 10, and that number
    // is what -clamp returns or the error text quotes. A value equal to a limit passes.
    double limit = 0.0;
    const bool below = fn.hasMin() && fn.getMin(limit) && x < limit;
    if (!below && !(fn.hasMax() && fn.getMax(limit) && x > limit)) return x;
    if (clamp) return limit;
    char text[32];
    std::snprintf(text, sizeof text, "%g", limit);
    throw MelError{pos, "setAttr: Cannot set the attribute '" + name + "' " +
                            (below ? "below its minimum" : "past its maximum") + " value of " + text + "."};
}

// A number as the integer an attribute of `type` ("short", "long", "enum"...) holds: one that is
// not a number, or whose whole part lies outside the integer's range, is refused and nothing is set.
template <typename Int>
Int wholeNumber(double x, const std::string& name, const char* type, Position pos) {
    // The bounds are one step outside the integer's range and the comparison is strict, because
    // the cast drops the fraction. For short they are -32769 and 32768, so 32767.9 is kept and
    // becomes 32767, while 32768 is refused. NaN fails both comparisons and is refused too. The
    // test has to come before the cast, since converting a double that does not fit the integer is
    // undefined behaviour in C++.
    const double low = static_cast<double>(std::numeric_limits<Int>::min()) - 1.0;
    const double high = static_cast<double>(std::numeric_limits<Int>::max()) + 1.0;
    if (x > low && x < high) return static_cast<Int>(x);
    char text[32];
    std::snprintf(text, sizeof text, "%g", x);
    throw MelError{pos, "setAttr: The value " + std::string(text) + " is out of range for the " + type +
                            " attribute '" + name + "'."};
}

// Queues the new value of one plug (and of its children, for compounds) on a modifier.
void queueValue(MDGModifier& mod, const MPlug& plug, ValueReader& in, const std::string& dataType,
                Position pos, bool clamp = false) {
    // Nothing in the scene changes here: each branch only queues on mod, and the caller commits.
    // The reader is shared by reference, so every value taken moves it forward for the next child
    // or array element. Errors are thrown, which leaves the caller's modifier uncommitted and
    // drops what earlier calls had queued on it.
    const MObject attr = plug.attribute();
    const std::string name = plug.name().asChar();
    // The check runs again at each level of the recursion, so a compound that is writable itself
    // is still refused when one of its children is not.
    if (!MFnAttribute(attr).isWritable())
        throw MelError{pos, "setAttr: The attribute '" + name + "' is not writable."};
    if (plug.isArray()) throw MelError{pos, "Cannot set the whole array " + name + "; give an element."};
    // Children take their values in child order from the one reader, so a double3 uses three
    // numbers, and a compound holding a double3 and a single number uses four. The data type word
    // is not passed down, because it describes the plug the command named and not its parts. A
    // child that is an array is refused by the test above.
    if (plug.isCompound()) {
        for (unsigned int k = 0; k < plug.numChildren(); ++k)
            queueValue(mod, plug.child(k), in, std::string(), pos, clamp);
        return;
    }
    // From here on the plug is a single value or a single data object, as arrays and compounds
    // have been dealt with above.
    switch (attr.apiType()) {
        case MFn::kNumericAttribute: {
            const MFnNumericAttribute fn(attr);
            switch (fn.unitType()) {
                case MFnNumericData::kBoolean:
                    // A boolean is taken as a whole script value and turned into true or false by
                    // boolOf, so neither the limits nor -clamp play a part.
                    mod.newPlugValueBool(plug, boolOf(in.next(), pos));
                    return;
                case MFnNumericData::kByte:
                case MFnNumericData::kChar:
                case MFnNumericData::kShort:
                    // Limits are applied before the range check. With -clamp and a maximum of 100,
                    // the value 70000 first becomes 100 and then fits a short. In the other order
                    // it would be refused as out of range. Byte and char attributes share the
                    // short's range here and are named "short" in the error.
                    mod.newPlugValueInt(
                        plug, wholeNumber<short>(withinLimits(fn, name, in.number(), clamp, pos), name, "short", pos));
                    return;
                case MFnNumericData::kInt:
                    mod.newPlugValueInt(
                        plug, wholeNumber<int>(withinLimits(fn, name, in.number(), clamp, pos), name, "long", pos));
                    return;
                case MFnNumericData::kInt64:
                    // 64-bit values have their own modifier call, since the plain int one would
                    // cut them down. The number still passes through a double, which holds whole
                    // numbers exactly up to 2 to the power of 53.
                    mod.newPlugValueInt64(plug, wholeNumber<MInt64>(withinLimits(fn, name, in.number(), clamp, pos),
                                                                    name, "int64", pos));
                    return;
                case MFnNumericData::kFloat:
                    // Limits are compared in double precision and the value is narrowed to float
                    // only afterwards.
                    mod.newPlugValueFloat(plug, static_cast<float>(withinLimits(fn, name, in.number(), clamp, pos)));
                    return;
                case MFnNumericData::kDouble:
                    mod.newPlugValueDouble(plug, withinLimits(fn, name, in.number(), clamp, pos));
                    return;
                default:
                    throw MelError{pos, "The attribute " + name + " cannot be set from a script."};
            }
        }
        case MFn::kUnitAttribute:
        case MFn::kDoubleAngleAttribute:
        case MFn::kFloatAngleAttribute:
        case MFn::kDoubleLinearAttribute:
        case MFn::kFloatLinearAttribute:
        case MFn::kTimeAttribute: {
            // Scripts give units in the UI's units.
            const double x = in.number();
            // The number is tagged with the current UI unit and Maya converts it to its internal
            // unit. With degrees as the UI unit, 180 is stored as pi radians. valueOf converts
            // back the same way, so a value that was read can be set again as long as the UI units
            // have not changed in between.
            switch (MFnUnitAttribute(attr).unitType()) {
                case MFnUnitAttribute::kAngle:
                    mod.newPlugValueMAngle(plug, MAngle(x, MAngle::uiUnit()));
                    return;
                case MFnUnitAttribute::kDistance:
                    mod.newPlugValueMDistance(plug, MDistance(x, MDistance::uiUnit()));
                    return;
                default:
                    mod.newPlugValueMTime(plug, MTime(x, MTime::uiUnit()));
                    return;
            }
        }
        case MFn::kEnumAttribute:
            mod.newPlugValueShort(plug, wholeNumber<short>(in.number(), name, "enum", pos));
            return;
        case MFn::kMatrixAttribute:
        case MFn::kFloatMatrixAttribute: {
            MMatrix m;
            // Sixteen numbers are read row by row: number 6, counting from 0, goes to row 1,
            // column 2. valueOf lists a matrix in the same order, so its result can be fed back
            // unchanged.
            for (unsigned int i = 0; i < 16; ++i) m(i / 4, i % 4) = in.number();
            mod.newPlugValue(plug, MFnMatrixData().create(m));
            return;
        }
        case MFn::kTypedAttribute: {
            // The declared data type of the attribute chooses the branch. The type word from the
            // command is looked at only for plug-in data and in error messages.
            const MFnData::Type t = MFnTypedAttribute(attr).attrType();
            if (t == MFnData::kString) {
                mod.newPlugValue(plug, MFnStringData().create(MayaInternal::toMString(in.next().asString())));
            } else if (t == MFnData::kStringArray) {
                MStringArray a;
                // Array data starts with its length, followed by the elements: 2 "a" "b" gives two
                // strings. The count is read once, in the loop's initialiser. Reading it in the
                // condition would take a value from the list on every pass.
                for (size_t n = in.count(), k = 0; k < n; ++k)
                    a.append(MayaInternal::toMString(in.next().asString()));
                mod.newPlugValue(plug, MFnStringArrayData().create(a));
            } else if (t == MFnData::kDoubleArray) {
                MDoubleArray a;
                for (size_t n = in.count(), k = 0; k < n; ++k) a.append(in.number());
                mod.newPlugValue(plug, MFnDoubleArrayData().create(a));
            } else if (t == MFnData::kIntArray) {
                MIntArray a;
                for (size_t n = in.count(), k = 0; k < n; ++k) a.append(static_cast<int>(in.number()));
                mod.newPlugValue(plug, MFnIntArrayData().create(a));
            } else if (t == MFnData::kPointArray) {
                MPointArray a;
                for (size_t n = in.count(), k = 0; k < n; ++k) {
                    // The coordinates are read in separate declarators because C++ evaluates those
                    // from left to right. Calling in.number() four times as constructor arguments
                    // would leave the order unspecified and could swap coordinates. A count of 2
                    // is followed by eight numbers, four for each point.
                    const double x = in.number(), y = in.number(), z = in.number(), w = in.number();
                    a.append(MPoint(x, y, z, w));
                }
                mod.newPlugValue(plug, MFnPointArrayData().create(a));
            } else if (t == MFnData::kVectorArray) {
                MVectorArray a;
                for (size_t n = in.count(), k = 0; k < n; ++k) {
                    // Vectors have three numbers each, so a count of 2 is followed by six. The
                    // named variables fix the reading order, as for points.
                    const double x = in.number(), y = in.number(), z = in.number();
                    a.append(MVector(x, y, z));
                }
                mod.newPlugValue(plug, MFnVectorArrayData().create(a));
            } else if (t == MFnData::kPlugin || (t == MFnData::kAny && !dataType.empty())) {
                // Plug-in data reads its own words; the host hands it what is left of the line.
                const MTypeId id =
                    t == MFnData::kPlugin ? MayaInternal::attributeOf(attr)->pluginDataId : MTypeId();
                // A type name in the command takes precedence over the type id the attribute was
                // declared with. An attribute that accepts any data has no id of its own, which is
                // why it enters this branch only when a name was given.
                const DataType* type = dataType.empty() ? NodeRegistry::instance().findData(id)
                                                        : NodeRegistry::instance().findData(dataType);
                // An unknown type leaves data null, and the next line turns that into an error
                // before anything is read.
                std::shared_ptr<PluginData> data = type ? makePluginData(type->id) : nullptr;
                if (!data) throw MelError{pos, "Unknown data type " + dataType + " for " + name};
                const MArgList args = in.rest();
                unsigned int end = 0;
                // readASCII reports through end how many arguments it used. A count beyond the end
                // of the list is treated as a failed read, so the skip below cannot run past the
                // remaining values. The message counts from 1: with end at 2, it names element
                // number 3.
                if (!data->data->readASCII(args, end) || end > args.length())
                    throw MelError{
                        pos, "Error reading data element number " + std::to_string(end + 1) + " for " + name};
                // The shared reader has to be moved past the words the plug-in used. Otherwise the
                // caller's in.done() check would find them still there and report too many values.
                in.skip(end);
                mod.newPlugValue(plug, MayaInternal::ApiAccess::object(data));
            } else if (t == MFnData::kMatrix) {
                MMatrix m;
                for (unsigned int i = 0; i < 16; ++i) m(i / 4, i % 4) = in.number();
                mod.newPlugValue(plug, MFnMatrixData().create(m));
            } else {
                throw MelError{pos, "The data type of " + name + " cannot be set from a script" +
                                        (dataType.empty() ? std::string() : " as " + dataType) + "."};
            }
            return;
        }
        case MFn::kGenericAttribute: {
            // A generic attribute does not dictate a type, so the script value does: a string
            // becomes string data and anything else is stored as a double. The branch for null
            // data in valueOf is the reading side of the numeric case.
            const ScriptValue& v = in.next();
            if (v.type == Type::String)
                mod.newPlugValue(plug, MFnStringData().create(MayaInternal::toMString(v.s)));
            else
                mod.newPlugValueDouble(plug, v.asFloat());
            return;
        }
        default:
            throw MelError{pos, "The attribute " + name + " cannot be set from a script."};
    }
}

// Reference edits hold texts such as "-s -r " that are words of the edit, not flags of this command.
bool setReferenceEditsLine(const CallContext& call) {
    // This works on the raw arguments, before setAttr builds its CommandArgs, because that parser
    // would take words such as "-s" inside an edit for its own flags. A true answer means the
    // command has been carried out. False means that nothing was touched and normal parsing can go
    // on.
    const std::vector<ScriptValue>& args = call.args;
    // Writing k + 1 < size instead of k < size - 1 keeps the unsigned arithmetic right for an
    // empty argument list, and guarantees that args[k + 1] exists.
    for (size_t k = 0; k + 1 < args.size(); ++k) {
        const ScriptValue& flag = args[k];
        if (flag.type != ScriptValue::Type::String || (flag.s != "-type" && flag.s != "-typ") ||
            args[k + 1].asString() != "dataReferenceEdits")
            continue;
        // The type flag and its value are taken out wherever they stand, and the other words keep
        // their order. For "x.ed" -type "dataReferenceEdits" "a" "b" the list becomes "x.ed" "a"
        // "b", so the attribute name comes first even if the flag was written before it.
        std::vector<ScriptValue> words;
        for (size_t j = 0; j < args.size(); ++j)
            if (j != k && j != k + 1) words.push_back(args[j]);
        if (words.empty()) throw MelError{call.pos, "setAttr: no attribute given"};
        setReferenceEdits(words[0].asString(), words, call.pos);
        return true;
    }
    return false;
}

// Special forms are sorted out first, in a fixed order: reference edits, names that
// keepForUnknownNode takes over, mesh and NURBS data, then element ranges, and last a single plug.
// Values are queued on a modifier and committed once the whole list has been read and found to
// have the right length, so a bad value late in the list leaves the attribute as it was.
void setAttr(Interpreter&, CallContext& call) {
    if (setReferenceEditsLine(call)) return;
    CommandArgs a(call, {{"typ", "type", 1},
                         {"l", "lock", 1},
                         {"k", "keyable", 1},
                         {"cb", "channelBox", 1},
                         {"s", "size", 1},
                         {"c", "clamp", 0},
                         {"av", "alteredValue", 0},
                         {"ca", "caching", 1}});
    if (a.positional.empty()) throw MelError{call.pos, "setAttr: no attribute given"};
    const std::string name = a.positional[0].asString();
    // This has to come before the plug lookup, which would raise an error for a name it cannot
    // resolve. A true answer ends the command without one.
    if (keepForUnknownNode(call, name)) return;
    // These data types have their own value layouts and are handed to their own readers. The 1
    // passed along is the index of the first value, as positional[0] is the attribute name.
    if (a.text("type") == "polyFaces") {
        setPolyFaces(name, a.positional, 1, call.pos);
        return;
    }
    if (a.text("type") == "dataPolyComponent") {
        setPolyComponent(name, a.positional, 1, call.pos);
        return;
    }
    if (a.text("type") == "nurbsCurve" || a.text("type") == "nurbsSurface") {
        setNurbsData(name, a.text("type"), a.positional, 1, call.pos);
        return;
    }
    // "a[2:5]" sets a run of elements from one list of values.
    const size_t colon = name.rfind(':'), open = name.rfind('[');
    // Both searches start from the end of the name, so the last bracket pair counts. In
    // "a[2].b[0:3]" the range is 0 to 3 and "a[2].b" is the array. A colon that belongs to a
    // namespace stands before the bracket and fails open < colon. The npos tests come first, so
    // name.back() is not reached for an empty name.
    if (colon != std::string::npos && open != std::string::npos && open < colon && name.back() == ']') {
        char* end = nullptr;
        // For "a[2:5]" open is 1, colon is 3 and the size is 6, so the first text is one character
        // from index 2, "2", and the last text is one character from index 4, "5".
        const std::string firstText = name.substr(open + 1, colon - open - 1),
                          lastText = name.substr(colon + 1, name.size() - colon - 2);
        const unsigned long first = std::strtoul(firstText.c_str(), &end, 10);
        const bool firstOk = !firstText.empty() && *end == '\0';
        const unsigned long last = std::strtoul(lastText.c_str(), &end, 10);
        // strtoul alone accepts leading blanks and a sign, and would wrap "-1" round to a huge
        // number, hence the extra test that both texts consist of digits. last < first is tested
        // before the subtraction because that is unsigned and would wrap as well. The cap on the
        // difference limits how long one command can loop. Both ends are included, so 2:5 means
        // four elements.
        if (!firstOk || lastText.empty() || *end != '\0' || last < first || last - first > 10000000 ||
            firstText.find_first_not_of("0123456789") != std::string::npos ||
            lastText.find_first_not_of("0123456789") != std::string::npos)
            throw MelError{call.pos, "No object matches name: " + name};
        const MPlug array = findPlugByName(name.substr(0, open), call.pos);
        if (!array.isArray()) throw MelError{call.pos, "No object matches name: " + name};
        auto mod = std::make_unique<MDGModifier>();
        // One reader serves the whole run. Each element takes what its type needs and the next
        // goes on from there: four double3 elements use twelve numbers in all.
        ValueReader in(a.positional, 1, name, call.pos);
        for (unsigned long k = first; k <= last; ++k) {
            const MPlug element = array.elementByLogicalIndex(static_cast<unsigned int>(k));
            // Each element is tested by itself, since a single element may be locked or connected
            // while its neighbours are free. The error leaves the loop before the commit, so the
            // elements already queued are not changed either.
            if (element.isFreeToChange() != MPlug::kFreeToChange)
                throw MelError{call.pos,
                               "The attribute '" + name + "' is locked or connected and cannot be modified."};
            queueValue(*mod, element, in, a.text("type"), call.pos, a.has("clamp"));
        }
        // Left-over values are an error and not ignored. The test stands before the commit, so a
        // list of the wrong length changes nothing.
        if (!in.done()) throw MelError{call.pos, "Too many values for " + name};
        commitModifier(std::move(mod), call.pos, "setAttr: could not set " + name);
        return;
    }
    MPlug plug = findPlugByName(name, call.pos);
    // With just the name given there is no value to set, and the command only changes the states
    // asked for by its flags. This lets a locked or connected plug through to the flags below,
    // where the test for a free plug would stop it.
    const bool lockOnly = a.positional.size() == 1;
    if (!lockOnly) {
        if (plug.isFreeToChange() != MPlug::kFreeToChange)
            throw MelError{call.pos,
                           "The attribute '" + name + "' is locked or connected and cannot be modified."};
        auto mod = std::make_unique<MDGModifier>();
        ValueReader in(a.positional, 1, name, call.pos);
        queueValue(*mod, plug, in, a.text("type"), call.pos, a.has("clamp"));
        if (!in.done()) throw MelError{call.pos, "Too many values for " + name};
        commitModifier(std::move(mod), call.pos, "setAttr: could not set " + name);
    }
    // The lock comes after the value, so one command can set an attribute and then lock it. The
    // reverse does not work in one call: a value for a plug that is still locked is refused above,
    // before -lock 0 is reached.
    if (a.has("lock")) {
        const bool state = boolOf(a.value("lock"), call.pos), before = plug.isLocked();
        plug.setLocked(state);
        // setLocked acts at once and not through a modifier, so undo and redo are recorded by
        // hand. The first function restores the state read before the change, the second sets the
        // new one again. The lambdas hold their own copy of the plug and are mutable because
        // setLocked changes the plug object.
        UndoQueue::instance().record(
            std::make_unique<FunctionEntry>([plug, before]() mutable { return plug.setLocked(before); },
                                            [plug, state]() mutable { return plug.setLocked(state); }));
    }
    if (a.has("keyable")) plug.setKeyable(boolOf(a.value("keyable"), call.pos));
    if (a.has("channelBox")) plug.setChannelBox(boolOf(a.value("channelBox"), call.pos));
}

// Declared ahead because valueOf and compoundValue call each other: a compound asks for the value
// of each child, and a child may be a compound itself.
ScriptValue valueOf(const MPlug& plug, Position pos);

// A numeric compound reads as the list of its children's values.
ScriptValue compoundValue(const MPlug& plug, Position pos) {
    // The result is a flat list of floats, so integer children are read as numbers among the
    // others. A child whose value is itself a list, such as a nested compound, an array or a
    // matrix, is refused, and so is a string.
    ScriptValue out = ScriptValue::emptyArray(Type::Float);
    for (unsigned int k = 0; k < plug.numChildren(); ++k) {
        const ScriptValue c = valueOf(plug.child(k), pos);
        if (c.isArray() || c.type == Type::String)
            throw MelError{
                pos, "The compound " + std::string(plug.name().asChar()) + " cannot be read as numbers."};
        out.append(c);
    }
    return out;
}

ScriptValue valueOf(const MPlug& plug, Position pos) {
    const MObject attr = plug.attribute();
    const std::string name = plug.name().asChar();
    // Arrays are tested before compounds because a plug for an array of compounds answers yes to
    // both questions. Its elements come back here one by one and then take the compound path.
    if (plug.isArray()) {
        ScriptValue out;
        // Physical indices visit the elements that exist, so gaps vanish: elements 0 and 5 come
        // out as the first and second value. An element that is a list is flattened into the
        // result, and two double3 elements give six floats.
        for (unsigned int k = 0; k < plug.numElements(); ++k) {
            const ScriptValue e = valueOf(plug.elementByPhysicalIndex(k), pos);
            // The type of the first element decides the type of the list, so it can be made only
            // once that element has been read. An array with no elements never gets here and is
            // answered as an empty float list below.
            if (out.type == Type::None) out = ScriptValue::emptyArray(e.elementType());
            for (size_t j = 0; j < e.size(); ++j) out.append(e.element(j));
        }
        return out.type == Type::None ? ScriptValue::emptyArray(Type::Float) : out;
    }
    if (plug.isCompound()) return compoundValue(plug, pos);
    switch (attr.apiType()) {
        case MFn::kNumericAttribute:
            switch (MFnNumericAttribute(attr).unitType()) {
                case MFnNumericData::kFloat:
                case MFnNumericData::kDouble:
                    return ScriptValue::ofFloat(plug.asDouble());
                case MFnNumericData::kInt64:
                    // 64-bit integers are read separately, as asInt would narrow them. The smaller
                    // integer types and booleans share the default case and come back as integers.
                    return ScriptValue::ofInt(plug.asInt64());
                case MFnNumericData::kAddr:
                    throw MelError{pos, "The attribute " + name + " cannot be read from a script."};
                default:
                    return ScriptValue::ofInt(plug.asInt());
            }
        case MFn::kUnitAttribute:
        case MFn::kDoubleAngleAttribute:
        case MFn::kFloatAngleAttribute:
        case MFn::kDoubleLinearAttribute:
        case MFn::kFloatLinearAttribute:
        case MFn::kTimeAttribute:
            switch (MFnUnitAttribute(attr).unitType()) {
                case MFnUnitAttribute::kAngle:
                    return ScriptValue::ofFloat(plug.asMAngle().as(MAngle::uiUnit()));
                case MFnUnitAttribute::kDistance:
                    return ScriptValue::ofFloat(plug.asMDistance().as(MDistance::uiUnit()));
                default:
                    return ScriptValue::ofFloat(plug.asMTime().as(MTime::uiUnit()));
            }
        case MFn::kEnumAttribute:
            return ScriptValue::ofInt(plug.asShort());
        case MFn::kMatrixAttribute:
        case MFn::kFloatMatrixAttribute:
        case MFn::kTypedAttribute:
        case MFn::kGenericAttribute: {
            // The data object on the plug decides how it is read, not the type the attribute was
            // declared with. One chain of tests can therefore serve matrix, typed and generic
            // attributes, including those that accept several kinds of data.
            const MObject data = plug.asMObject();
            if (data.hasFn(MFn::kStringData))
                return ScriptValue::ofString(MFnStringData(data).string().asChar());
            if (data.hasFn(MFn::kMatrixData)) {
                const MMatrix m = MFnMatrixData(data).matrix();
                std::vector<double> v;
                for (unsigned int i = 0; i < 16; ++i) v.push_back(m(i / 4, i % 4));
                return ScriptValue::ofFloats(v);
            }
            if (data.hasFn(MFn::kStringArrayData)) {
                std::vector<std::string> v;
                for (const MString& s : MFnStringArrayData(data).array()) v.push_back(s.asChar());
                return ScriptValue::ofStrings(v);
            }
            if (data.hasFn(MFn::kDoubleArrayData))
                return ScriptValue::ofFloats(
                    MayaInternal::ApiAccess::items(MFnDoubleArrayData(data).array()));
            if (data.hasFn(MFn::kIntArrayData)) {
                const MIntArray a = MFnIntArrayData(data).array();
                return ScriptValue::ofInts(std::vector<long long>(a.begin(), a.end()));
            }
            // Points and vectors both read as three numbers each. The w of a point is left out,
            // whereas queueValue takes four numbers per point, so a list read here needs its w
            // values added before it can be set again.
            if (data.hasFn(MFn::kPointArrayData) || data.hasFn(MFn::kVectorArrayData)) {
                std::vector<double> v;
                if (data.hasFn(MFn::kPointArrayData))
                    for (const MPoint& p : MFnPointArrayData(data).array())
                        v.insert(v.end(), {p.x, p.y, p.z});
                else
                    for (const MVector& p : MFnVectorArrayData(data).array())
                        v.insert(v.end(), {p.x, p.y, p.z});
                return ScriptValue::ofFloats(v);
            }
            // A generic attribute holding a plain number has no data object, so a null object
            // means reading the number itself. This has to come before the general null case,
            // which answers with an empty value for data that has not been set.
            if (attr.apiType() == MFn::kGenericAttribute && data.isNull())
                return ScriptValue::ofFloat(plug.asDouble());
            if (data.isNull()) return ScriptValue();
            throw MelError{pos, "The data of " + name + " cannot be read from a script."};
        }
        default:
            throw MelError{pos, "The attribute " + name + " cannot be read from a script."};
    }
}

std::string typeNameOf(const MPlug& plug) {
    const MObject attr = plug.attribute();
    // An array answers for itself before its element type is looked at, so a multi of doubles
    // reports "TdataCompound" while one of its elements reports "double".
    if (plug.isArray()) return "TdataCompound";
    switch (attr.apiType()) {
        case MFn::kNumericAttribute:
            switch (MFnNumericAttribute(attr).unitType()) {
                case MFnNumericData::kBoolean:
                    return "bool";
                case MFnNumericData::kByte:
                case MFnNumericData::kChar:
                    return "byte";
                case MFnNumericData::kShort:
                    return "short";
                case MFnNumericData::kInt:
                    return "long";
                case MFnNumericData::kFloat:
                    return "float";
                case MFnNumericData::kDouble:
                    return "double";
                case MFnNumericData::k3Double:
                    return "double3";
                case MFnNumericData::k3Float:
                    return "float3";
                default:
                    return "double";
            }
        case MFn::kEnumAttribute:
            return "enum";
        case MFn::kMessageAttribute:
            return "message";
        case MFn::kMatrixAttribute:
            return "matrix";
        case MFn::kTypedAttribute:
            switch (MFnTypedAttribute(attr).attrType()) {
                case MFnData::kString:
                    return "string";
                case MFnData::kStringArray:
                    return "stringArray";
                case MFnData::kDoubleArray:
                    return "doubleArray";
                case MFnData::kIntArray:
                    return "Int32Array";
                case MFnData::kMesh:
                    return "mesh";
                case MFnData::kNurbsCurve:
                    return "nurbsCurve";
                default:
                    return "data";
            }
        case MFn::kCompoundAttribute:
            return "TdataCompound";
        default:
            // Unit attributes appear under several api types, so they are gathered here and told
            // apart by their unit.
            switch (MFnUnitAttribute(attr).unitType()) {
                case MFnUnitAttribute::kAngle:
                    return "doubleAngle";
                case MFnUnitAttribute::kDistance:
                    return "doubleLinear";
                case MFnUnitAttribute::kTime:
                    return "time";
                default:
                    return "unknown";
            }
    }
}

void getAttr(Interpreter&, CallContext& call) {
    // The flags are tested in a fixed order and the first match answers, so with both -size and
    // -type the size is returned. Without any of the four that are tested, the value itself is
    // read. A plug that is not an array has size 1.
    CommandArgs a(
        call,
        {{"s", "size", 0}, {"typ", "type", 0}, {"l", "lock", 0}, {"k", "keyable", 0}, {"sl", "silent", 0}});
    if (a.positional.size() != 1) throw MelError{call.pos, "getAttr: give exactly one attribute"};
    const MPlug plug = findPlugByName(a.positional[0].asString(), call.pos);
    if (a.has("size")) {
        call.result = ScriptValue::ofInt(plug.isArray() ? plug.numElements() : 1);
    } else if (a.has("type")) {
        call.result = ScriptValue::ofString(typeNameOf(plug));
    } else if (a.has("lock")) {
        call.result = ScriptValue::ofInt(plug.isLocked() ? 1 : 0);
    } else if (a.has("keyable")) {
        call.result = ScriptValue::ofInt(plug.isKeyable() ? 1 : 0);
    } else {
        call.result = valueOf(plug, call.pos);
    }
}

void connectAttr(Interpreter&, CallContext& call) {
    CommandArgs a(call, {{"f", "force", 0}, {"na", "nextAvailable", 0}, {"l", "lock", 1}});
    if (a.positional.size() != 2) throw MelError{call.pos, "connectAttr: give a source and a destination"};
    const std::string srcName = a.positional[0].asString(), dstName = a.positional[1].asString();
    if (keepForUnknownNode(call, srcName)) return;
    const MPlug src = findPlugByName(srcName, call.pos);
    MPlug dst = findPlugByName(dstName, call.pos);
    if (a.has("nextAvailable") && dst.isArray()) {
        // The next free element is one past the highest index in use, not the first gap: with
        // elements 0 and 3 present the connection goes to 4, and an empty array starts at 0. A
        // destination that is not an array ignores the flag and is connected as named.
        MIntArray used;
        dst.getExistingArrayAttributeIndices(used);
        unsigned int next = 0;
        for (int i : used)
            if (static_cast<unsigned int>(i) >= next) next = static_cast<unsigned int>(i) + 1;
        dst = dst.elementByLogicalIndex(next);
    }
    MPlugArray sources;
    // The two booleans ask for connections in which this plug is the destination. A Maya plug has
    // at most one incoming connection, so looking at sources[0] is enough.
    dst.connectedTo(sources, true, false);
    auto mod = std::make_unique<MDGModifier>();
    if (sources.length() > 0) {
        // A connection that is already there counts as success. Returning early avoids an empty
        // modifier and keeps a repeated command from failing for want of -force.
        if (sources[0] == src) {
            call.result = ScriptValue::ofString("Connected " + srcName + " to " + dstName + ".");
            return;
        }
        if (!a.has("force"))
            throw MelError{call.pos, "The destination attribute '" + dstName +
                                         "' is already connected from '" +
                                         std::string(sources[0].name().asChar()) + "'."};
        // The old connection is broken in the same modifier that makes the new one, and queued
        // first because the destination has to be free before it can be connected. Doing both in
        // one commit also means that undo restores the former source.
        mod->disconnect(sources[0], dst);
    }
    mod->connect(src, dst);
    commitModifier(std::move(mod), call.pos, "Connection not made: '" + srcName + "' -> '" + dstName + "'.");
    call.result = ScriptValue::ofString("Connected " + srcName + " to " + dstName + ".");
}

void disconnectAttr(Interpreter&, CallContext& call) {
    CommandArgs a(call, {{"na", "nextAvailable", 0}});
    if (a.positional.size() != 2) throw MelError{call.pos, "disconnectAttr: give a source and a destination"};
    const std::string srcName = a.positional[0].asString(), dstName = a.positional[1].asString();
    const MPlug src = findPlugByName(srcName, call.pos), dst = findPlugByName(dstName, call.pos);
    MPlugArray sources;
    dst.connectedTo(sources, true, false);
    // The connection is checked first, so the script gets a message naming both plugs instead of a
    // failed commit. Being connected to some other source also counts as not connected.
    if (sources.length() == 0 || !(sources[0] == src))
        throw MelError{call.pos,
                       "There is no connection from '" + srcName + "' to '" + dstName + "' to disconnect"};
    auto mod = std::make_unique<MDGModifier>();
    mod->disconnect(src, dst);
    commitModifier(std::move(mod), call.pos,
                   "Could not disconnect '" + srcName + "' from '" + dstName + "'.");
    call.result = ScriptValue::ofString("Disconnected " + srcName + " " + dstName + ".");
}

// Removes one element of an array. With -b true its connections are broken first; otherwise a
// connected element stays and the answer is false, as is any other element that cannot go.
void removeMultiInstance(Interpreter&, CallContext& call) {
    CommandArgs a(call, {{"b", "break", 1}});
    if (a.positional.size() != 1) throw MelError{call.pos, "removeMultiInstance: give one element"};
    const std::string name = a.positional[0].asString();
    const MPlug element = findPlugByName(name, call.pos);
    if (!element.isElement())
        throw MelError{call.pos, "removeMultiInstance: '" + name + "' is not an element of an array"};
    const bool breakConnections = a.has("break") && boolOf(a.value("break"), call.pos);
    auto mod = std::make_unique<MDGModifier>();
    mod->removeMultiInstance(element, breakConnections);
    // The try block covers the commit alone. A wrong argument count, an unknown name or a plug
    // that is not an element still raises an error, while an element that cannot be removed is an
    // ordinary answer of 0 that a script can test.
    try {
        commitModifier(std::move(mod), call.pos, "removeMultiInstance: '" + name + "' could not be removed.");
    } catch (const MelError&) {
        call.result = ScriptValue::ofInt(0);
        return;
    }
    call.result = ScriptValue::ofInt(1);
}

// The connections of one plug: -sfd its source ("" when none), -dfs its destinations, -id and -is
// whether it has any.
void connectionInfo(Interpreter&, CallContext& call) {
    CommandArgs a(call, {{"sfd", "sourceFromDestination", 0},
                         {"dfs", "destinationFromSource", 0},
                         {"id", "isDestination", 0},
                         {"is", "isSource", 0}});
    if (a.positional.size() != 1) throw MelError{call.pos, "connectionInfo: give one plug"};
    const MPlug plug = findPlugByName(a.positional[0].asString(), call.pos);
    // Incoming and outgoing connections are fetched separately. One call asking for both would mix
    // them in one array, with nothing to tell a source from a destination.
    MPlugArray in, out;
    plug.connectedTo(in, true, false);
    plug.connectedTo(out, false, true);
    // The first flag found in this order gives the answer. Having no source or no destinations is
    // no error: the answer is then an empty string, an empty list or 0.
    if (a.has("sourceFromDestination")) {
        call.result = ScriptValue::ofString(in.length() > 0 ? std::string(in[0].name().asChar()) : std::string());
    } else if (a.has("destinationFromSource")) {
        std::vector<std::string> names;
        for (unsigned int k = 0; k < out.length(); ++k) names.push_back(out[k].name().asChar());
        call.result = ScriptValue::ofStrings(std::move(names));
    } else if (a.has("isDestination")) {
        call.result = ScriptValue::ofInt(in.length() > 0 ? 1 : 0);
    } else if (a.has("isSource")) {
        call.result = ScriptValue::ofInt(out.length() > 0 ? 1 : 0);
    } else {
        throw MelError{call.pos, "connectionInfo: give a flag"};
    }
}

// A numeric compound added by name first and completed when its last child arrives.
struct PendingCompound {
    // An entry is found again by this node together with the long or short name, so compounds with
    // the same name can wait on different nodes at once.
    MObject node;
    std::string longName, shortName;
    MFnNumericData::Type type = MFnNumericData::kInvalid;  // kInvalid: a compound of any children
    // This is the number of children to wait for. It is at least 1 for a general compound and 2 or
    // 3 for a numeric one, and childArrived relies on that when it picks out children by index.
    unsigned int count = 0;
    std::vector<MObject> children;
    std::string parent;  // the compound this one is a child of, if any
    bool multi = false;
};

std::vector<PendingCompound>& pendingCompounds() {
    // The list outlives single commands, because a compound and its children arrive in separate
    // addAttr calls. resetAttributeCommands empties it.
    static std::vector<PendingCompound> pending;
    return pending;
}

struct NumericKind {
    const char* name;
    MFnNumericData::Type type;
    unsigned int count;  // children of a compound, 0 for a single value
};

// Script names map to Maya types here, and the names do not always agree: "long" is Maya's kInt.
// The last number must match the type, since it decides both whether addAttr waits for children
// and how many childArrived expects.
const NumericKind kNumericKinds[] = {
    {"bool", MFnNumericData::kBoolean, 0},   {"byte", MFnNumericData::kByte, 0},
    {"char", MFnNumericData::kChar, 0},      {"short", MFnNumericData::kShort, 0},
    {"long", MFnNumericData::kInt, 0},       {"float", MFnNumericData::kFloat, 0},
    {"double", MFnNumericData::kDouble, 0},  {"short2", MFnNumericData::k2Short, 2},
    {"short3", MFnNumericData::k3Short, 3},  {"long2", MFnNumericData::k2Int, 2},
    {"long3", MFnNumericData::k3Int, 3},     {"float2", MFnNumericData::k2Float, 2},
    {"float3", MFnNumericData::k3Float, 3},  {"double2", MFnNumericData::k2Double, 2},
    {"double3", MFnNumericData::k3Double, 3}};

const NumericKind* numericKind(const std::string& name) {
    // A null result means the name is not numeric, and addAttr then tries its other kinds. The
    // pointer leads into the constant table, so it stays valid and is not to be freed.
    for (const NumericKind& k : kNumericKinds)
        if (name == k.name) return &k;
    return nullptr;
}

struct DataKind {
    const char* name;
    MFnData::Type type;
};

// These are looked up after the named kinds in addAttr. "matrix" therefore gets here only when
// given with -dt, while -at matrix makes a matrix attribute instead.
const DataKind kDataKinds[] = {
    {"string", MFnData::kString},           {"stringArray", MFnData::kStringArray},
    {"doubleArray", MFnData::kDoubleArray}, {"Int32Array", MFnData::kIntArray},
    {"pointArray", MFnData::kPointArray},   {"vectorArray", MFnData::kVectorArray},
    {"matrix", MFnData::kMatrix},           {"mesh", MFnData::kMesh},
    {"nurbsCurve", MFnData::kNurbsCurve},   {"nurbsSurface", MFnData::kNurbsSurface}};

void applyCommonFlags(const CommandArgs& a, const MObject& attr, Position pos) {
    // Only flags that were given are applied, so everything else keeps the default of the
    // attribute's own kind. The attribute is changed before it is put into a compound or added to
    // a node.
    MFnAttribute fn(attr);
    if (a.has("keyable")) fn.setKeyable(boolOf(a.value("keyable"), pos));
    if (a.has("hidden")) fn.setHidden(boolOf(a.value("hidden"), pos));
    if (a.has("storable")) fn.setStorable(boolOf(a.value("storable"), pos));
    if (a.has("readable")) fn.setReadable(boolOf(a.value("readable"), pos));
    if (a.has("writable")) fn.setWritable(boolOf(a.value("writable"), pos));
    if (a.has("multi")) fn.setArray(true);
}

void addToNode(const MObject& node, const MObject& attr, Position pos, const std::string& name) {
    auto mod = std::make_unique<MDGModifier>();
    mod->addAttribute(node, attr);
    commitModifier(std::move(mod), pos, "Could not add attribute " + name);
}

// A child for a waiting compound; the compound is made once its last child is there, and then is itself a
// child of its own parent or is added to the node.
void childArrived(const MObject& node, const std::string& parent, const MObject& attr, Position pos) {
    // As an example, take a compound A of two children, one of which is a double3 B. Both wait in
    // the list. The third child of B completes it, B is taken out and built, and the call at the
    // end hands it to A as one child. A then waits for its other child, and only when that has
    // come is A added to the node, with B inside it.
    auto& pending = pendingCompounds();
    auto it = std::find_if(pending.begin(), pending.end(), [&](const PendingCompound& p) {
        // The parent may be given by either of its names. When two entries match, the one declared
        // first receives the child.
        return p.node == node && (p.longName == parent || p.shortName == parent);
    });
    if (it == pending.end())
        throw MelError{pos, "addAttr: no compound " + parent + " is waiting for children"};
    it->children.push_back(attr);
    if (it->children.size() < it->count) return;
    // The entry is copied out before it is erased, as erasing makes the iterator invalid. It must
    // also be gone before the recursive call, which searches and changes the same list. The copy
    // belongs to this call, so the reference to its parent name stays good throughout the
    // recursion.
    PendingCompound done = *it;
    pending.erase(it);
    MObject compound;
    // A general compound is created empty and its children are added in order of arrival. A
    // numeric one takes its children directly at creation, and a null object stands for the third
    // when there are just two.
    if (done.type == MFnNumericData::kInvalid) {
        MFnCompoundAttribute fn;
        compound = fn.create(MayaInternal::toMString(done.longName), MayaInternal::toMString(done.shortName));
        for (const MObject& child : done.children) fn.addChild(child);
    } else {
        MFnNumericAttribute fn;
        compound = fn.create(MayaInternal::toMString(done.longName), MayaInternal::toMString(done.shortName),
                             done.children[0], done.children[1],
                             done.count == 3 ? done.children[2] : MObject::kNullObj);
    }
    // The array setting belongs to the compound as a whole, so it is made here, once the attribute
    // exists and before it is handed on.
    if (done.multi) MFnAttribute(compound).setArray(true);
    if (!done.parent.empty())
        childArrived(node, done.parent, compound, pos);
    else
        addToNode(node, compound, pos, done.longName);
}

void addAttr(Interpreter&, CallContext& call) {
    CommandArgs a(call, {{"ln", "longName", 1},
                         {"sn", "shortName", 1},
                         {"at", "attributeType", 1},
                         {"dt", "dataType", 1},
                         {"dv", "defaultValue", 1},
                         {"min", "minValue", 1},
                         {"max", "maxValue", 1},
                         {"smn", "softMinValue", 1},
                         {"smx", "softMaxValue", 1},
                         {"p", "parent", 1},
                         {"nc", "numberOfChildren", 1},
                         {"k", "keyable", 1},
                         {"h", "hidden", 1},
                         {"s", "storable", 1},
                         {"r", "readable", 1},
                         {"w", "writable", 1},
                         {"m", "multi", 0},
                         {"en", "enumName", 1},
                         {"uac", "usedAsColor", 0},
                         {"ci", "cachedInternally", 1},
                         {"q", "query", 0},
                         {"ex", "exists", 0}});
    std::string nodeName;
    // The dot turns a node name into the form of a plug name, the form in which the other commands
    // call this helper. Queries skip it, since they add nothing.
    if (!a.query && keepForUnknownNode(call, a.positional.empty() ? "." : a.positional[0].asString() + "."))
        return;
    if (!a.positional.empty()) {
        nodeName = a.positional[0].asString();
    } else {
        const std::vector<std::string> selected = selectionNames();
        if (selected.empty()) throw MelError{call.pos, "addAttr: no object given and nothing is selected"};
        nodeName = selected.front();
    }
    // The name may be given as "node.attr" for a query, so the part before the first dot is looked
    // up. Without a dot find returns npos and substr keeps the whole name. The node must exist
    // even for -exists: a missing node is an error, not a 0.
    const MObject node = findNodeByName(nodeName.substr(0, nodeName.find('.')));
    if (node.isNull()) throw MelError{call.pos, "No object matches name: " + nodeName};
    if (a.query) {
        if (!a.has("exists")) throw MelError{call.pos, "addAttr: only -exists can be queried here"};
        // The attribute to look for comes from "node.attr" when there is a dot, otherwise from
        // -ln.
        const std::string attrName = nodeName.find('.') == std::string::npos
                                         ? a.text("longName")
                                         : nodeName.substr(nodeName.find('.') + 1);
        call.result = ScriptValue::ofInt(
            MFnDependencyNode(node).hasAttribute(MayaInternal::toMString(attrName)) ? 1 : 0);
        return;
    }
    const std::string longName = a.text("longName");
    if (longName.empty()) throw MelError{call.pos, "addAttr: a long name (-ln) is needed"};
    const std::string shortName = a.has("shortName") ? a.text("shortName") : longName;
    if (MFnDependencyNode(node).hasAttribute(MayaInternal::toMString(longName)))
        throw MelError{call.pos, "Found an attribute named " + longName + " already on " + nodeName + "."};
    // -dt goes before -at when both are given, and with neither the attribute is a double.
    const std::string type = a.has("dataType")        ? a.text("dataType")
                             : a.has("attributeType") ? a.text("attributeType")
                                                      : "double";
    MObject attr;
    // A name given with -dt is not looked up among the numeric kinds, so it goes on to the data
    // types further down.
    const NumericKind* nk = a.has("dataType") ? nullptr : numericKind(type);
    if (nk && nk->count > 0) {
        // Children come through later calls with -parent; the compound is added with the last.
        pendingCompounds().push_back(PendingCompound{node,
                                                     longName,
                                                     shortName,
                                                     nk->type,
                                                     nk->count,
                                                     {},
                                                     a.has("parent") ? a.text("parent") : std::string(),
                                                     a.has("multi")});
        return;
    }
    if (nk) {
        MFnNumericAttribute fn;
        attr = fn.create(MayaInternal::toMString(longName), MayaInternal::toMString(shortName), nk->type,
                         a.has("defaultValue") ? a.value("defaultValue").asFloat() : 0.0);
        if (a.has("minValue")) fn.setMin(a.value("minValue").asFloat());
        if (a.has("maxValue")) fn.setMax(a.value("maxValue").asFloat());
        if (a.has("softMinValue")) fn.setSoftMin(a.value("softMinValue").asFloat());
        if (a.has("softMaxValue")) fn.setSoftMax(a.value("softMaxValue").asFloat());
    } else if (type == "enum") {
        MFnEnumAttribute fn;
        attr = fn.create(MayaInternal::toMString(longName), MayaInternal::toMString(shortName),
                         a.has("defaultValue") ? static_cast<short>(a.value("defaultValue").asInt()) : short(0));
        // Fields count up from 0, and an explicit number restarts the count: "a:b=5:c" gives a 0,
        // b 5 and c 6.
        short value = 0;
        MStringArray fields;
        MayaInternal::toMString(a.text("enumName")).split(':', fields);
        for (const MString& f : fields) {
            MString field = f;
            const int eq = f.index('=');
            // A position of 0 would mean an empty name before the sign, so such a field is kept
            // whole as its own label. Both ends of substring are inclusive: in "b=5" eq is 1, so
            // the name is 0 to 0 and the number 2 to 2.
            if (eq > 0) {
                field = f.substring(0, eq - 1);
                value = static_cast<short>(f.substring(eq + 1, static_cast<int>(f.length()) - 1).asInt());
            }
            fn.addField(field, value++);
        }
    } else if (type == "doubleAngle" || type == "doubleLinear" || type == "time") {
        MFnUnitAttribute fn;
        attr = fn.create(MayaInternal::toMString(longName), MayaInternal::toMString(shortName),
                         type == "time"          ? MFnUnitAttribute::kTime
                         : type == "doubleAngle" ? MFnUnitAttribute::kAngle
                                                 : MFnUnitAttribute::kDistance,
                         a.has("defaultValue") ? a.value("defaultValue").asFloat() : 0.0);
    } else if (type == "message") {
        attr = MFnMessageAttribute().create(MayaInternal::toMString(longName),
                                            MayaInternal::toMString(shortName));
    } else if (type == "compound" && a.has("numberOfChildren") && a.value("numberOfChildren").asInt() > 0) {
        // Its children come through later calls with -parent, as for numeric compounds.
        const long long n = a.value("numberOfChildren").asInt();
        // The limit is checked while the number is still 64 bits wide. Together with the test
        // above for more than 0, it makes the cast to unsigned int below exact.
        if (n > 1000) throw MelError{call.pos, "addAttr: too many children for " + longName};
        pendingCompounds().push_back(PendingCompound{node,
                                                     longName,
                                                     shortName,
                                                     MFnNumericData::kInvalid,
                                                     static_cast<unsigned int>(n),
                                                     {},
                                                     a.has("parent") ? a.text("parent") : std::string(),
                                                     a.has("multi")});
        return;
    } else if (type == "compound") {
        // Without a positive child count there is nothing to wait for, so the compound is made
        // without children and goes the way of a single attribute below.
        attr = MFnCompoundAttribute().create(MayaInternal::toMString(longName),
                                             MayaInternal::toMString(shortName));
    } else if (type == "matrix" && !a.has("dataType")) {
        attr = MFnMatrixAttribute().create(MayaInternal::toMString(longName),
                                           MayaInternal::toMString(shortName));
    } else {
        const DataKind* dk = nullptr;
        for (const DataKind& k : kDataKinds)
            if (type == k.name) dk = &k;
        // Built-in names win, and plug-in types are searched only when none matches. One of the
        // two pointers is set after the next line, which is why dk can be used without a test in
        // the last branch.
        const DataType* pluginType = dk ? nullptr : NodeRegistry::instance().findData(type);
        if (!dk && !pluginType) throw MelError{call.pos, "addAttr: unknown attribute type " + type};
        if (pluginType)
            attr = MFnTypedAttribute().create(MayaInternal::toMString(longName),
                                              MayaInternal::toMString(shortName), pluginType->id);
        else
            attr = MFnTypedAttribute().create(MayaInternal::toMString(longName),
                                              MayaInternal::toMString(shortName), dk->type);
    }
    // All kinds of attribute that were created at once meet here. Compounds that wait for children
    // have already returned.
    applyCommonFlags(a, attr, call.pos);
    if (a.has("parent")) {
        // A child is not added to the node by itself. It waits with its compound and reaches the
        // node as part of it.
        childArrived(node, a.text("parent"), attr, call.pos);
        return;
    }
    addToNode(node, attr, call.pos, longName);
}

// deleteAttr [-at NAME] [node... | node.attr...]: removes one dynamic attribute from each node
// named, or from the selected nodes when none is named; one undo step brings every one back.
void deleteAttr(Interpreter&, CallContext& call) {
    CommandArgs a(call, {{"at", "attribute", 1}, {"n", "name", 1}});
    // Targets come from the arguments, then from -name, and the selection is used only when both
    // gave nothing. A given name therefore never mixes with what happens to be selected.
    std::vector<std::string> targets;
    for (const ScriptValue& v : a.positional) targets.push_back(v.asString());
    if (a.has("name")) targets.push_back(a.text("name"));
    if (targets.empty()) targets = selectionNames();
    if (targets.empty()) throw MelError{call.pos, "deleteAttr: no object given and nothing is selected"};
    // One modifier collects the removals for every target. An error for a later target is thrown
    // before the commit, so the earlier ones keep their attributes too.
    auto mod = std::make_unique<MDGModifier>();
    for (const std::string& target : targets) {
        const std::size_t dot = target.find('.');
        std::string attrName = a.has("attribute") ? a.text("attribute") : std::string();
        // An attribute written in the target itself overrides -at for that target. With -at foo,
        // the targets "x" and "y.bar" lose x.foo and y.bar.
        if (dot != std::string::npos) attrName = target.substr(dot + 1);
        if (attrName.empty()) throw MelError{call.pos, "deleteAttr: name the attribute of " + target};
        const MObject node = findNodeByName(target.substr(0, dot));
        if (node.isNull()) throw MelError{call.pos, "No object matches name: " + target};
        MFnDependencyNode fn(node);
        const MObject attr = fn.attribute(MayaInternal::toMString(attrName));
        const std::string full = std::string(fn.name().asChar()) + "." + attrName;
        if (attr.isNull()) throw MelError{call.pos, "No object matches name: " + full};
        MFnAttribute fa(attr);
        // Static attributes belong to the node type and are shared by every node of that type, so
        // only attributes added to a node can be removed.
        if (!fa.isDynamic())
            throw MelError{call.pos, "The attribute '" + full + "' is a static attribute and cannot be deleted."};
        // A compound is added to the node as a whole, so its children cannot be taken away one at
        // a time.
        if (!fa.parent().isNull())
            throw MelError{call.pos, "The attribute '" + full +
                                         "' is a child of a compound; delete the whole compound."};
        mod->removeAttribute(node, attr);
    }
    commitModifier(std::move(mod), call.pos, "deleteAttr: the attribute could not be deleted.");
}

}  // namespace

void resetAttributeCommands() {
    // Compounds still waiting for children are dropped. They had not been added to their nodes, so
    // there is nothing to remove from the scene, and a later child with such a -parent gets the
    // error for an unknown compound.
    pendingCompounds().clear();
}

void addAttributeCommands(Interpreter& interpreter) {
    // The functions have internal linkage, so scripts reach them through the names registered
    // here. A new command in this group needs its own line.
    interpreter.addBuiltin("setAttr", setAttr);
    interpreter.addBuiltin("getAttr", getAttr);
    interpreter.addBuiltin("connectAttr", connectAttr);
    interpreter.addBuiltin("disconnectAttr", disconnectAttr);
    interpreter.addBuiltin("removeMultiInstance", removeMultiInstance);
    interpreter.addBuiltin("connectionInfo", connectionInfo);
    interpreter.addBuiltin("addAttr", addAttr);
    interpreter.addBuiltin("deleteAttr", deleteAttr);
}

}  // namespace mel
}  // namespace MayaInternal
