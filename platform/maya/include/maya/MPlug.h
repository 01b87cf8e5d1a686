/*
 * Addresses one attribute of a node and gives access to its flags, its place in arrays and
 * compounds, its connections and its value. A plug's only state is a shared pointer to a PlugRef.
 * Navigation calls such as child, parent and elementByLogicalIndex return further plugs, so a
 * caller walks to the wanted plug and then reads or writes it there. Queries report their outcome
 * through an optional MStatus pointer, while getValue and setValue return the status directly.
 */
#pragma once
// A point of connection: one attribute, element or child of one node.
#include <maya/MAngle.h>
#include <maya/MApiNamespace.h>
#include <maya/MDistance.h>
#include <maya/MObject.h>
#include <maya/MString.h>
#include <maya/MTime.h>

#include <memory>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MDataHandle;
// A declaration is enough for the reference parameters and return types below. Code that calls a
// method using one of these types, such as asMDataHandle, needs the full definition included as
// well.
class MIntArray;
class MPlugArray;
class MDGContext;

OPENMAYA_NAMESPACE_CLOSE

namespace MayaInternal {
// Declared between two Maya namespace blocks so that MayaInternal is the global one; inside the
// block these lines would create a separate nested namespace.
struct PlugRef;
struct ApiAccess;
}  // namespace MayaInternal

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MPlug {
public:
    // Only kFreeToChange is zero, so the result used as a condition is true when something blocks
    // the change. Compare with the enumerators instead.
    enum FreeToChangeState { kFreeToChange = 0, kNotFreeToChange, kChildrenNotFreeToChange };

    // Leaves fRef empty, so the plug refers to nothing; isNull is the test for that state.
    MPlug() = default;
    MPlug(const MObject& node, const MObject& attribute);
    // Copies the pointer and not the PlugRef, so both plugs refer to the same one and the last
    // owner releases it.
    MPlug(const MPlug&) = default;
    MPlug& operator=(const MPlug&) = default;
    ~MPlug() = default;

    MStatus setAttribute(MObject& attribute);
    MObject attribute(MStatus* status = nullptr) const;
    MObject node(MStatus* status = nullptr) const;
    // "node.attribute" with long names and every index.
    MString name(MStatus* status = nullptr) const;
    // The six options are positional and of one type, so a swapped pair still compiles. For long
    // names alone, the call is partialName(false, false, false, false, false, true).
    MString partialName(bool includeNodeName = false, bool includeNonMandatoryIndices = false,
                        bool includeInstancedIndices = false, bool useAlias = false,
                        bool useFullAttributePath = false, bool useLongNames = false,
                        MStatus* status = nullptr) const;
    MString info(MStatus* status = nullptr) const;

    bool isNull(MStatus* status = nullptr) const;
    bool isNetworked(MStatus* status = nullptr) const;
    bool isArray(MStatus* status = nullptr) const;
    bool isElement(MStatus* status = nullptr) const;
    bool isCompound(MStatus* status = nullptr) const;
    bool isChild(MStatus* status = nullptr) const;
    bool isDynamic(MStatus* status = nullptr) const;
    bool isKeyable(MStatus* status = nullptr) const;
    bool isChannelBoxFlagSet(MStatus* status = nullptr) const;
    bool isCachingFlagSet(MStatus* status = nullptr) const;
    bool isLocked(MStatus* status = nullptr) const;
    bool isConnected(MStatus* status = nullptr) const;
    bool isSource(MStatus* status = nullptr) const;
    bool isDestination(MStatus* status = nullptr) const;
    bool isDefaultValue(bool forceEval = true, MStatus* status = nullptr) const;
    bool isFromReferencedFile(MStatus* status = nullptr) const;
    bool isProcedural(MStatus* status = nullptr) const;
    // Answers with three states rather than a bool, because a compound can be free itself while
    // one of its children is not. The two options widen the test to parents and children.
    FreeToChangeState isFreeToChange(bool checkParents = true, bool checkChildren = true,
                                     MStatus* status = nullptr) const;
    MStatus setLocked(bool locked);
    MStatus setKeyable(bool keyable);
    MStatus setChannelBox(bool channelBox);
    // Sets the caching flag that isCachingFlagSet reports.
    MStatus setCaching(bool caching);

    unsigned int logicalIndex(MStatus* status = nullptr) const;
    unsigned int numElements(MStatus* status = nullptr) const;
    // Unlike numElements, this evaluates the array first, so it can count elements that only exist
    // once the node has computed. It is not const for that reason.
    unsigned int evaluateNumElements(MStatus* status = nullptr);
    unsigned int numChildren(MStatus* status = nullptr) const;
    unsigned int numConnectedElements(MStatus* status = nullptr) const;
    unsigned int numConnectedChildren(MStatus* status = nullptr) const;
    // Fills indices with the logical index of each existing element and returns how many there
    // are. With elements at 0 and 5, indices becomes 0, 5 and the result is 2.
    unsigned int getExistingArrayAttributeIndices(MIntArray& indices, MStatus* status = nullptr);
    MPlug elementByLogicalIndex(unsigned int logicalIndex, MStatus* status = nullptr) const;
    // Physical indices count the existing elements without gaps, while logical indices are the
    // sparse numbers shown in names. With elements at logical 0 and 5, physical index 1 is the
    // element at logical 5. Loop from 0 to numElements with this form, and keep logical indices
    // for anything that must stay stable when elements are added or removed.
    MPlug elementByPhysicalIndex(unsigned int physicalIndex, MStatus* status = nullptr) const;
    MPlug connectionByPhysicalIndex(unsigned int physicalIndex, MStatus* status = nullptr) const;
    MPlug child(MObject& attribute, MStatus* status = nullptr) const;
    MPlug child(unsigned int index, MStatus* status = nullptr) const;
    MPlug parent(MStatus* status = nullptr) const;
    MPlug array(MStatus* status = nullptr) const;
    // Changes which element this plug itself passes through, where elementByLogicalIndex leaves
    // the plug alone and returns another one.
    MStatus selectAncestorLogicalIndex(unsigned int index, const MObject& attribute = MObject::kNullObj);
    // The element at a physical index, as the SDK's operator does.
    MPlug operator[](unsigned int physicalIndex) const { return elementByPhysicalIndex(physicalIndex); }
    // Picks a compound's child by attribute, whereas a number in the brackets picks an array
    // element. Use child(index) for a child by number.
    MPlug operator[](MObject& attribute) const { return child(attribute); }

    // The results come back in array. asDst asks for the plug that feeds this one and asSrc for
    // the plugs this one feeds.
    bool connectedTo(MPlugArray& array, bool asDst, bool asSrc, MStatus* status = nullptr) const;
    MPlug source(MStatus* status = nullptr) const;
    // Forwards to source, so both names give the same plug and the same status.
    MPlug sourceWithConversion(MStatus* status = nullptr) const { return source(status); }
    bool destinations(MPlugArray& array, MStatus* status = nullptr) const;

    // The argument's type selects the overload, and a non-const reference allows no conversion, so
    // the variable must have exactly one of these types. There is no MInt64 form; asInt64 reads
    // such values.
    MStatus getValue(bool& value) const;
    MStatus getValue(char& value) const;
    MStatus getValue(short& value) const;
    MStatus getValue(int& value) const;
    MStatus getValue(float& value) const;
    MStatus getValue(double& value) const;
    MStatus getValue(MString& value) const;
    MStatus getValue(MObject& value) const;
    MStatus getValue(MTime& value) const;
    MStatus getValue(MAngle& value) const;
    MStatus getValue(MDistance& value) const;
    // Evaluation in another context: deprecated in the SDK since 2018; the host evaluates in the normal
    // context.
    [[deprecated("Use getValue(bool&) instead")]] MStatus getValue(bool& value, MDGContext& context) const;
    [[deprecated("Use getValue(char&) instead")]] MStatus getValue(char& value, MDGContext& context) const;
    [[deprecated("Use getValue(short&) instead")]] MStatus getValue(short& value, MDGContext& context) const;
    [[deprecated("Use getValue(int&) instead")]] MStatus getValue(int& value, MDGContext& context) const;
    [[deprecated("Use getValue(float&) instead")]] MStatus getValue(float& value, MDGContext& context) const;
    [[deprecated("Use getValue(double&) instead")]] MStatus getValue(double& value,
                                                                     MDGContext& context) const;
    [[deprecated("Use getValue(MString&) instead")]] MStatus getValue(MString& value,
                                                                      MDGContext& context) const;
    [[deprecated("Use getValue(MObject&) instead")]] MStatus getValue(MObject& value,
                                                                      MDGContext& context) const;
    [[deprecated("Use getValue(MTime&) instead")]] MStatus getValue(MTime& value, MDGContext& context) const;
    [[deprecated("Use getValue(MAngle&) instead")]] MStatus getValue(MAngle& value,
                                                                     MDGContext& context) const;
    [[deprecated("Use getValue(MDistance&) instead")]] MStatus getValue(MDistance& value,
                                                                        MDGContext& context) const;
    MStatus setValue(bool value);
    MStatus setValue(char value);
    MStatus setValue(short value);
    MStatus setValue(int value);
    MStatus setValue(MInt64 value);
    MStatus setValue(float value);
    MStatus setValue(double value);
    MStatus setValue(const MString& value);
    // Needed for string literals: without this overload the built-in conversion from pointer to
    // bool would win over the one to MString, and setValue("abc") would store true.
    MStatus setValue(const char* value);
    MStatus setValue(const MObject& value);
    MStatus setValue(const MTime& value);
    MStatus setValue(const MAngle& value);
    MStatus setValue(const MDistance& value);
    MStatus setValue(const MDataHandle& handle);

    bool asBool(MStatus* status = nullptr) const;
    char asChar(MStatus* status = nullptr) const;
    short asShort(MStatus* status = nullptr) const;
    int asInt(MStatus* status = nullptr) const;
    MInt64 asInt64(MStatus* status = nullptr) const;
    float asFloat(MStatus* status = nullptr) const;
    double asDouble(MStatus* status = nullptr) const;
    MString asString(MStatus* status = nullptr) const;
    MObject asMObject(MStatus* status = nullptr) const;
    MTime asMTime(MStatus* status = nullptr) const;
    MAngle asMAngle(MStatus* status = nullptr) const;
    MDistance asMDistance(MStatus* status = nullptr) const;
    // A copy of the plug's evaluated data; give it back with destructHandle.
    MDataHandle asMDataHandle(MStatus* status = nullptr) const;
    // Takes the handle by reference and belongs after the last use of its data, once for each
    // handle obtained from asMDataHandle.
    void destructHandle(MDataHandle& handle) const;

    // The named setters fix the type before setValue chooses its overload, so the argument is
    // converted first. setBool(5) passes true, and setShort(70000) passes 4464 where short has 16
    // bits.
    MStatus setBool(bool value) { return setValue(value); }
    MStatus setChar(char value) { return setValue(value); }
    MStatus setShort(short value) { return setValue(value); }
    MStatus setInt(int value) { return setValue(value); }
    MStatus setInt64(MInt64 value) { return setValue(value); }
    MStatus setFloat(float value) { return setValue(value); }
    MStatus setDouble(double value) { return setValue(value); }
    MStatus setString(const MString& value) { return setValue(value); }
    MStatus setMObject(const MObject& value) { return setValue(value); }
    MStatus setMTime(const MTime& value) { return setValue(value); }
    MStatus setMAngle(const MAngle& value) { return setValue(value); }
    MStatus setMDistance(const MDistance& value) { return setValue(value); }
    MStatus setMDataHandle(const MDataHandle& handle) { return setValue(handle); }

    bool operator==(const MPlug& other) const;
    // Defined through operator== so that the two can't disagree; a change to equality needs no
    // second edit here.
    bool operator!=(const MPlug& other) const { return !(*this == other); }
    // Compares with an attribute alone, so plugs on different nodes can both equal the same
    // attribute.
    bool operator==(const MObject& attribute) const;
    bool operator!=(const MObject& attribute) const { return !(*this == attribute); }

private:
    friend struct MayaInternal::ApiAccess;
    // Private and explicit, so a PlugRef pointer never turns into a plug by accident; outside the
    // class only ApiAccess can wrap one.
    explicit MPlug(std::shared_ptr<MayaInternal::PlugRef> ref) : fRef(std::move(ref)) {}
    // Empty in a default-constructed plug, so code that reads it must check before dereferencing.
    // PlugRef can stay incomplete here because shared_ptr keeps its deleter from the moment it is
    // created.
    std::shared_ptr<MayaInternal::PlugRef> fRef;
};

OPENMAYA_NAMESPACE_CLOSE
