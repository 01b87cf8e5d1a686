// Re-creating one node's attributes on another, and moving a plug's connections and flags to another.
#include "YmMavoHelpers.h"

#include <maya/MAngle.h>
#include <maya/MDagModifier.h>
#include <maya/MDistance.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnAttribute.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnEnumAttribute.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MFnMatrixData.h>
#include <maya/MFnMessageAttribute.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnNumericData.h>
#include <maya/MFnPointArrayData.h>
#include <maya/MFnStringArrayData.h>
#include <maya/MFnStringData.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MFnUnitAttribute.h>
#include <maya/MFnVectorArrayData.h>
#include <maya/MPlugArray.h>
#include <maya/MStringArray.h>
#include <maya/MTime.h>
#include <maya/MVectorArray.h>

#include "YMavoMsg.h"

#include <string>

namespace {

const char* const kPrefix = "YmMavoHelpers::copyAttributes() -";

// Works on the attribute definition and runs before that attribute is added to a node, so the node
// receives it with its array, storable and connectable settings already in place. State that a
// single plug carries, such as its lock, is copied separately by copyPlugFlags.
void copyAttributeFlags(const MFnAttribute& from, MFnAttribute& to) {
    to.setIndexMatters(from.indexMatters());
    to.setInternal(from.internal());
    to.setAffectsWorldSpace(from.isAffectsWorldSpace());
    to.setArray(from.isArray());
    to.setCached(from.isCached());
    to.setConnectable(from.isConnectable());
    to.setHidden(from.isHidden());
    to.setIndeterminant(from.isIndeterminant());
    to.setKeyable(from.isKeyable());
    to.setReadable(from.isReadable());
    to.setRenderSource(from.isRenderSource());
    to.setStorable(from.isStorable());
    to.setUsedAsColor(from.isUsedAsColor());
    to.setWorldSpace(from.isWorldSpace());
    to.setWritable(from.isWritable());
}

// Copies the state a plug holds on its own node, as opposed to the attribute definition behind it.
// Once this has locked the target, setting a value on it fails, so values have to be written
// before this runs.
void copyPlugFlags(const MPlug& from, MPlug& to) {
    to.setKeyable(from.isKeyable());
    to.setLocked(from.isLocked());
    to.setChannelBox(from.isChannelBoxFlagSet());
    to.setCaching(from.isCachingFlagSet());
}

std::string plugName(const MPlug& plug) { return plug.name().asChar(); }

// Components of a two- or three-component numeric value, read through the source's data object and
// written back to the new plug as a new data object of the same type.
template <class T>
MStatus copyComponents(const MPlug& source, MPlug& target, MFnNumericData::Type type, int count) {
    // A multi-component value cannot be read with one scalar getter, so it is fetched as a data
    // object and unpacked through MFnNumericData.
    MObject value;
    MStatus status = source.getValue(value);
    if (!status) return status;
    MFnNumericData in(value, &status);
    if (!status) return status;
    // T has to be the C++ type that belongs to the numeric type, such as short for k2Short,
    // because it selects the getData and setData overloads. Any count other than 2 takes the
    // three-component form; with a count of 2, c stays zero and is not used.
    T a{}, b{}, c{};
    status = count == 2 ? in.getData(a, b) : in.getData(a, b, c);
    if (!status) return status;
    MFnNumericData out;
    MObject copy = out.create(type, &status);
    if (!status) return status;
    status = count == 2 ? out.setData(a, b) : out.setData(a, b, c);
    if (!status) return status;
    // The target is written only here, so a failure in an earlier step leaves it with the value it
    // had.
    return target.setValue(copy);
}

// The value of a numeric attribute by its numeric type; false for the types that have no copy.
bool copyNumericValue(MFnNumericData::Type type, const MPlug& source, MPlug& target) {
    switch (type) {
    case MFnNumericData::kBoolean: target.setBool(source.asBool()); return true;
    case MFnNumericData::kByte:
    // kByte shares this case, so both one-byte types travel as a char.
    case MFnNumericData::kChar: target.setChar(source.asChar()); return true;
    case MFnNumericData::kShort: target.setShort(source.asShort()); return true;
    case MFnNumericData::k2Short: copyComponents<short>(source, target, type, 2); return true;
    case MFnNumericData::k3Short: copyComponents<short>(source, target, type, 3); return true;
    case MFnNumericData::kInt: target.setInt(source.asInt()); return true;
    case MFnNumericData::k2Int: copyComponents<int>(source, target, type, 2); return true;
    case MFnNumericData::k3Int: copyComponents<int>(source, target, type, 3); return true;
    case MFnNumericData::kFloat: target.setFloat(source.asFloat()); return true;
    case MFnNumericData::k2Float: copyComponents<float>(source, target, type, 2); return true;
    case MFnNumericData::k3Float: copyComponents<float>(source, target, type, 3); return true;
    case MFnNumericData::kDouble: target.setDouble(source.asDouble()); return true;
    case MFnNumericData::k2Double: copyComponents<double>(source, target, type, 2); return true;
    case MFnNumericData::k3Double: copyComponents<double>(source, target, type, 3); return true;
    // A type without a case, k4Double for one, ends here with the new plug untouched;
    // copyAttributes then warns and counts the attribute as failed.
    default: return false;
    }
}

// A data-valued attribute: the new typed attribute's data type, its default and the value to write
// (null when only the default carries over). False for kinds that have no copy.
bool dataCopy(const MObject& value, MFnData::Type& dataType, MObject& defaultValue, MObject& newValue) {
    // Both false returns leave the three output parameters as the caller set them, so they mean
    // something only after a true return.
    if (value.isNull()) return false;
    // The kind is found by asking the data object itself. For strings, matrices and the array
    // types a new data object is built from the content, so the new attribute does not share the
    // source's object, and the default is a separate object made without that content.
    if (value.hasFn(MFn::kStringData)) {
        dataType = MFnData::kString;
        defaultValue = MFnStringData().create("");
        newValue = MFnStringData().create(MFnStringData(value).string());
    } else if (value.hasFn(MFn::kMatrixData)) {
        dataType = MFnData::kMatrix;
        defaultValue = MFnMatrixData().create();
        newValue = MFnMatrixData().create(MFnMatrixData(value).matrix());
    } else if (value.hasFn(MFn::kStringArrayData)) {
        dataType = MFnData::kStringArray;
        defaultValue = MFnStringArrayData().create();
        newValue = MFnStringArrayData().create(MFnStringArrayData(value).array());
    } else if (value.hasFn(MFn::kDoubleArrayData)) {
        dataType = MFnData::kDoubleArray;
        defaultValue = MFnDoubleArrayData().create();
        newValue = MFnDoubleArrayData().create(MFnDoubleArrayData(value).array());
    } else if (value.hasFn(MFn::kIntArrayData)) {
        dataType = MFnData::kIntArray;
        defaultValue = MFnIntArrayData().create();
        newValue = MFnIntArrayData().create(MFnIntArrayData(value).array());
    } else if (value.hasFn(MFn::kPointArrayData)) {
        dataType = MFnData::kPointArray;
        defaultValue = MFnPointArrayData().create();
        newValue = MFnPointArrayData().create(MFnPointArrayData(value).array());
    } else if (value.hasFn(MFn::kVectorArrayData)) {
        dataType = MFnData::kVectorArray;
        defaultValue = MFnVectorArrayData().create();
        newValue = MFnVectorArrayData().create(MFnVectorArrayData(value).array());
    } else {
        // Geometry kinds are looked up in this table because they are all treated alike;
        // supporting another one takes just a new pair of API type and data type.
        const std::pair<MFn::Type, MFnData::Type> geometry[] = {{MFn::kMeshData, MFnData::kMesh},
                                                                {MFn::kLatticeData, MFnData::kLattice},
                                                                {MFn::kNurbsCurveData, MFnData::kNurbsCurve},
                                                                {MFn::kNurbsSurfaceData, MFnData::kNurbsSurface},
                                                                {MFn::kSubdivData, MFnData::kSubdSurface}};
        for (const auto& kind : geometry) {
            if (!value.hasFn(kind.first)) continue;
            dataType = kind.second;
            // The source's geometry itself becomes the default of the new attribute. The null
            // newValue tells copyAttributes that there is nothing left to write to the plug.
            defaultValue = value;
            newValue = MObject();
            return true;
        }
        return false;
    }
    return true;
}

}  // namespace

namespace YmMavoHelpers {

// Takes over the old plug's incoming connection, moves its outgoing connections and copies its
// flags. The checks come first and return before anything is queued or changed, so a refused pair
// of plugs keeps its connections and flags. Connection changes are collected in one modifier and
// carried out together near the end.
MStatus transferPlugState(MPlug oldPlug, MPlug newPlug) {
    const char* const prefix = "YmMavoHelpers::transferPlugState() -";
    // Both plugs go through the same test, the second string being the wording for the warning.
    // One compound plug is enough to refuse the whole transfer.
    for (const auto& [plug, which] : {std::pair<const MPlug*, const char*>{&oldPlug, " Old plug "},
                                      std::pair<const MPlug*, const char*>{&newPlug, " New plug "}}) {
        if (plug->isCompound()) {
            yMavoMsg << yMavoWarn << prefix << which << plugName(*plug) << " is a compound plug, and not yet handled."
                     << std::endl;
            return MStatus::kFailure;
        }
    }
    const bool oldArray = oldPlug.isArray(), newArray = newPlug.isArray();
    if (oldArray != newArray) {
        yMavoMsg << yMavoWarn << prefix << " Old plug " << plugName(oldPlug) << (oldArray ? " is" : " is not")
                 << " an array" << ", but" << " new plug " << plugName(newPlug) << (newArray ? " is" : " is not")
                 << " an array" << std::endl;
        return MStatus::kFailure;
    }
    // The elements are paired one to one below, so the counts have to agree; two empty arrays pass
    // and only the flags of the array plugs are copied.
    if (oldArray && oldPlug.numElements() != newPlug.numElements()) {
        yMavoMsg << yMavoWarn << prefix << " New array plug " << plugName(newPlug) << " has " << newPlug.numElements()
                 << "elements, while " << " old array plug " << plugName(oldPlug) << " has "
                 << oldPlug.numElements() << "elements." << std::endl;
        return MStatus::kFailure;
    }

    MStatus result = MStatus::kSuccess;
    MDagModifier modifier;
    bool queued = false;
    std::vector<std::pair<MPlug, MPlug>> pairs;
    if (oldArray) {
        // Elements are paired by physical position, not by logical index. If the old array holds
        // logical indices 0 and 5 and the new one 0 and 1, old element 5 is paired with new
        // element 1.
        for (unsigned i = 0; i < oldPlug.numElements(); ++i) pairs.emplace_back(oldPlug[i], newPlug[i]);
    } else {
        pairs.emplace_back(oldPlug, newPlug);
    }
    for (auto& [from, to] : pairs) {
        MPlugArray sources;
        // The arguments true, false ask for the plugs that feed this one. The old plug's incoming
        // connection is not broken: the same source is connected to the new plug as well.
        from.connectedTo(sources, true, false);
        if (sources.length() == 1) {
            modifier.connect(sources[0], to);
            queued = true;
        } else if (sources.length() > 1) {
            yMavoMsg << yMavoWarn << "YmMavoHelpers::transferPlugState() - " << " Old plug " << plugName(oldPlug)
                     << " seems to have multiple input connections." << std::endl;
            // The failure is remembered but the work goes on, so the other elements, the outgoing
            // connections and the flags are still dealt with.
            result = MStatus::kFailure;
        }
    }
    for (auto& [from, to] : pairs) {
        MPlugArray destinations;
        // With false, true the query returns the plugs fed by this one.
        from.connectedTo(destinations, false, true);
        for (unsigned k = 0; k < destinations.length(); ++k) {
            // A destination accepts one incoming connection at a time, so the old one has to be
            // queued for removal before the new one. If the old plug feeds two plugs, this queues
            // four operations, and afterwards both are driven by the new plug.
            modifier.disconnect(from, destinations[k]);
            modifier.connect(to, destinations[k]);
            queued = true;
        }
    }
    for (auto& [from, to] : pairs) copyPlugFlags(from, to);
    // For arrays this covers the array plug itself, which is not among the pairs. For a single
    // plug it repeats the copy just made, with the same result.
    copyPlugFlags(oldPlug, newPlug);
    if (queued) {
        // Nothing in the connections changes until this call. The modifier lives only as long as
        // this function, so a caller has no means of undoing the step through it. A failure here
        // replaces the result gathered so far.
        const MStatus done = modifier.doIt();
        if (!done) result = done;
    }
    return result;
}

// Both objects have to be DAG nodes, otherwise the function set's status is returned at once. Each
// attribute is rebuilt by kind, flagged, added, given its value and then passed to
// transferPlugState. A failed attribute does not stop the others; it turns the final result into a
// failure. The source is changed too: outgoing connections that can be transferred leave it for
// the destination.
MStatus copyAttributes(MObject source, MObject destination, bool dynamicOnly) {
    MStatus status;
    MFnDagNode from(source, &status);
    if (!status) return status;
    MFnDagNode to(destination, &status);
    if (!status) return status;
    MStatus result = MStatus::kSuccess;
    const std::string nodeName = from.name().asChar();

    // The source's attribute list is taken first: attributes added to the destination while copying
    // (the two may be one node) are not visited again.
    std::vector<MObject> attributes;
    for (unsigned i = 0; i < from.attributeCount(); ++i) attributes.push_back(from.attribute(i));

    for (const MObject& attribute : attributes) {
        MFnAttribute fnAttribute(attribute, &status);
        if (!status) continue;
        if (dynamicOnly && !fnAttribute.isDynamic()) continue;
        // The components of a two- or three-component numeric come with their parent's copy, which
        // makes them on the destination under the same names.
        const MObject parent = fnAttribute.parent();
        if (!parent.isNull() && parent.hasFn(MFn::kNumericAttribute)) continue;
        const MString longName = fnAttribute.name(), shortName = fnAttribute.shortName();
        const std::string qualified = nodeName + "." + longName.asChar();
        // Only warns and records the failure. Each use is followed by a continue, which is what
        // actually moves on to the next attribute.
        auto giveUp = [&]() {
            yMavoMsg << yMavoWarn << kPrefix << " attribute could not be handled for " << qualified << std::endl;
            result = MStatus::kFailure;
        };
        MPlug sourcePlug = from.findPlug(attribute, true);

        MObject created;
        // Records which branch built the attribute, so that the value can be copied by the same
        // distinction once the attribute is on the destination.
        enum class Kind { Numeric, Unit, Enum, Message, Data } kind;
        MFnNumericData::Type numericType = MFnNumericData::kInvalid;
        MFnUnitAttribute::Type unitType = MFnUnitAttribute::kInvalid;
        MObject newValue;
        if (attribute.hasFn(MFn::kNumericAttribute)) {
            kind = Kind::Numeric;
            numericType = MFnNumericAttribute(attribute).unitType();
            // The 0.0 is the new attribute's default, not its value; the source's current value is
            // written later by copyNumericValue.
            created = MFnNumericAttribute().create(longName, shortName, numericType, 0.0);
        } else if (attribute.hasFn(MFn::kUnitAttribute)) {
            kind = Kind::Unit;
            unitType = MFnUnitAttribute(attribute).unitType();
            created = MFnUnitAttribute().create(longName, shortName, unitType, 0.0);
        } else if (attribute.hasFn(MFn::kEnumAttribute)) {
            kind = Kind::Enum;
            created = MFnEnumAttribute().create(longName, shortName, 0);
        } else if (attribute.hasFn(MFn::kMessageAttribute)) {
            kind = Kind::Message;
            created = MFnMessageAttribute().create(longName, shortName);
        } else {
            kind = Kind::Data;
            // Whatever matched none of the kinds above is judged by the data its plug holds now.
            // If getValue delivers nothing, value stays null, dataCopy returns false and the
            // attribute is given up.
            MObject value;
            sourcePlug.getValue(value);
            MFnData::Type dataType = MFnData::kInvalid;
            MObject defaultValue;
            if (!dataCopy(value, dataType, defaultValue, newValue)) {
                yMavoMsg << yMavoWarn << kPrefix << " object attribute type not yet handled for " << qualified
                         << std::endl;
                giveUp();
                continue;
            }
            created = MFnTypedAttribute().create(longName, shortName, dataType, defaultValue);
        }
        // This also catches a failed create in one of the branches above: a null object cannot be
        // attached to the function set, so the status is an error.
        MFnAttribute fnCreated(created, &status);
        if (!status) {
            giveUp();
            continue;
        }
        copyAttributeFlags(fnAttribute, fnCreated);
        // An attribute of the same name on the destination is left as it is: neither its value nor its
        // connections are replaced by the source's.
        if (!to.addAttribute(created)) {
            giveUp();
            continue;
        }
        if (kind == Kind::Enum) {
            MFnEnumAttribute in(attribute), out(created);
            for (short index = 0;; ++index) {
                // Fields are taken from index 0 upwards until a lookup fails. With fields at 0, 1
                // and 2, the lookup at 3 fails and the loop ends after adding three.
                MStatus found;
                const MString field = in.fieldName(index, &found);
                if (!found) break;
                out.addField(field, index);
                // 32767 is the largest value of a 16-bit short, so the loop has to end before the
                // increment would go past it.
                if (index == 32767) break;
            }
            short defaultIndex = 0;
            if (in.getDefault(defaultIndex)) out.setDefault(defaultIndex);
        }
        // The plug can be looked up only now, because it exists on the destination only after
        // addAttribute has succeeded.
        MPlug newPlug = to.findPlug(created, true);

        switch (kind) {
        case Kind::Numeric:
            if (!copyNumericValue(numericType, sourcePlug, newPlug)) {
                yMavoMsg << yMavoWarn << kPrefix << " numeric attribute type not yet handled for " << qualified
                         << " (typeId:" << int(numericType) << " )" << std::endl;
                giveUp();
                // Inside a switch, continue still applies to the enclosing loop, so
                // transferPlugState is skipped for this attribute.
                continue;
            }
            break;
        case Kind::Unit: {
            // MAngle, MDistance and MTime carry their unit along with the number, so the value
            // arrives unchanged whatever unit the user interface is set to.
            if (unitType == MFnUnitAttribute::kAngle)
                newPlug.setMAngle(sourcePlug.asMAngle());
            else if (unitType == MFnUnitAttribute::kDistance)
                newPlug.setMDistance(sourcePlug.asMDistance());
            else if (unitType == MFnUnitAttribute::kTime)
                newPlug.setMTime(sourcePlug.asMTime());
            else {
                yMavoMsg << yMavoWarn << "YmMavoHelpers::copyAttributes() - unit attribute type not yet handled. "
                         << " typeId:" << int(unitType) << " attribute name:\"" << longName.asChar() << "\"(\""
                         << shortName.asChar() << "\" )" << std::endl;
                giveUp();
                continue;
            }
            // Limits go over in internal units; a limit the source does not have is not set.
            MFnUnitAttribute in(attribute), out(created);
            // One variable serves all five reads. Each setter runs only if the read right before
            // it succeeded, so a number left from an earlier read is not passed on.
            double v = 0.0;
            if (in.getDefault(v)) out.setDefault(v);
            if (in.getMin(v)) out.setMin(v);
            if (in.getMax(v)) out.setMax(v);
            if (in.getSoftMin(v)) out.setSoftMin(v);
            if (in.getSoftMax(v)) out.setSoftMax(v);
            break;
        }
        // An enum's value is its field index, which is held as a short.
        case Kind::Enum: newPlug.setShort(sourcePlug.asShort()); break;
        // A message attribute holds no value; what matters is its connections, which are handled
        // after the switch.
        case Kind::Message: break;
        case Kind::Data:
            if (!newValue.isNull()) newPlug.setValue(newValue);
            break;
        }
        // This has to follow the value copy, because it may lock the new plug or connect an input
        // to it, and either would make setting a value fail.
        transferPlugState(sourcePlug, newPlug);
    }
    return result;
}

}  // namespace YmMavoHelpers
