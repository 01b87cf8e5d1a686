#pragma once
// The text form of a braid curve's dynamic attributes: the attribute document (every dynamic
// attribute's value) and the connection document (their connections), the callbacks that apply a
// parsed document to a curve, and the two commands that store curves as documents and restore them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <maya/MApiNamespace.h>
#include <maya/MDGModifier.h>
#include <maya/MDagPath.h>
#include <maya/MPxCommand.h>
#include <maya/MStatus.h>
#include <maya/MSyntax.h>

#include "core/BraidJSON.h"

/// Writes the attribute document of one curve (every dynamic attribute, or with
/// `braidAttributesOnly` its braid attributes alone); false when no dependency-node function set
/// attaches.
bool SerializeCurveAttr(std::string& out, MObject& curve, bool braidAttributesOnly = false);
/// Writes the connection document of one curve: for each dynamic attribute's own plug, the
/// connection into it, then those out of it; false when no function set attaches.
bool SerializeCurveConnections(std::string& out, MObject& curve);

/// Writes numbers into the existing attribute `name`: a numeric or enum attribute takes the first,
/// a double, vector (triples) or point (quadruples) array takes them all. With a modifier the value
/// is queued and the modifier run at once, so that the caller's undo takes it back.
bool SetDoubleAttribute(MFnDependencyNode& node, const char* name, const double* values, std::size_t count,
                        MDGModifier* modifier = nullptr);
/// Writes strings into the existing string (first value) or string-array attribute `name`.
bool SetStringAttribute(MFnDependencyNode& node, const char* name, const char* const* values, std::size_t count,
                        MDGModifier* modifier = nullptr);

class BraidAttrSerializer;

/// Arrays nest at most this deep in a document the deserialiser applies.
constexpr unsigned kJSONArgLevels = 8;

/// The user data of one deserialising parse. Values travel between the callbacks as addresses
/// inside it: the number slot, the string slot, or the kind byte of an array's level.
struct JSONArg {
    MFnDependencyNode* node = nullptr;
    BraidAttrSerializer* serializer = nullptr;
    double number = 0.0;
    char* string = nullptr;
    std::vector<double> numbers[kJSONArgLevels];
    std::vector<char*> strings[kJSONArgLevels];
    std::uint8_t kinds[kJSONArgLevels] = {};
    std::uint32_t depth = 0;
    /// Set when an array opened past the last level; the record that holds it is skipped.
    bool tooDeep = false;
    /// Connection records whose ends both lie off the curve being restored, refused.
    unsigned refusedConnections = 0;
    /// Given, the records are checked instead of applied: the first that its attribute cannot take
    /// says why here.
    std::string* fault = nullptr;
    /// Set when an array dropped an element of the other kind (text among numbers or the reverse).
    bool mixedKinds = false;

    JSONArg() = default;
    JSONArg(const JSONArg&) = delete;
    JSONArg& operator=(const JSONArg&) = delete;
    ~JSONArg();
    /// Frees the strings gathered at one level and empties it.
    void clearLevel(unsigned level);
};

void* JSONDeserializeMakeArray(void* user);
void* JSONDeserializeMakeBoolValue(void* user, int value);
void* JSONDeserializeMakeLongValue(void* user, std::int64_t value);
void* JSONDeserializeMakeDoubleValue(void* user, double value);
void* JSONDeserializeMakeStringValue(void* user, const char* text);
void* JSONDeserializeMakeArrayValue(void* user, void* array);
void JSONDeserializeAddValueToArray(void* user, void* array, void* value);
void JSONDeserializeAddRecordToObject(void* user, void* object, const char* key, void* value);
void JSONDeserializeConnectionAddRecordToObject(void* user, void* object, const char* key, void* value);

/// Applies an attribute document to the curve behind `node`, record by record in document order;
/// the first syntax error ends it with what came before applied. The result is the parser's (0 when
/// the text does not begin with an object, which applies nothing).
std::uintptr_t ApplyAttributeDocument(MFnDependencyNode& node, BraidAttrSerializer* serializer, std::string text);
/// Checks an attribute document against the curve's attributes without applying anything: false,
/// with the reason, for a syntax error or a record its attribute cannot take (a value that is not
/// finite, outside the attribute's limits, not whole for an integer, or of the other kind: text for
/// a number or a number for text). Unknown keys pass, as they do when applied.
bool CheckAttributeDocument(MFnDependencyNode& node, std::string text, std::string& fault);
/// Replays a connection document: only connections with one end on the curve are made.
std::uintptr_t ReplayConnectionDocument(MFnDependencyNode& node, BraidAttrSerializer* serializer,
                                        std::string text, unsigned* refused = nullptr);

/// Stores `text` in the curve's string attribute `name`, created when missing, through the modifier.
MStatus SetSerializedAttributeValue(MObject& curve, MDGModifier& modifier, const char* name, const char* text);
/// Reads the curve's string attribute `name` and removes the attribute through the modifier.
MStatus GetSerializedAttributeValue(std::string& out, const char* name, MObject& curve, MDGModifier& modifier);

/// The state both commands share: the modifier their changes go through and the curves collected.
class BraidAttrSerializer {
public:
    MStatus initialize(const MArgList& args, const MSyntax& syntax);
    MStatus doSerialize();
    MStatus doDeserialize();
    void showHelp(const char* text) const;

    MDGModifier modifier;
    std::vector<MDagPath> curves;
};

/// What both commands share: collecting the curves, the help when there are none, the work through
/// the state's modifier and its undo.
class BraidAttrCommand : public MPxCommand {
public:
    ~BraidAttrCommand() override;
    MStatus doIt(const MArgList& args) override;
    MStatus undoIt() override;
    MStatus redoIt() override;
    bool isUndoable() const override;
    bool hasSyntax() const override { return true; }
    static MSyntax GetSyntax();

protected:
    BraidAttrCommand(MStatus (BraidAttrSerializer::*work)(), const char* help) : m_work(work), m_help(help) {}
    BraidAttrSerializer m_state;

private:
    MStatus (BraidAttrSerializer::*m_work)();
    const char* m_help;
    bool m_done = false;
};

/// `ymMavoSerializeBraidAttr`: stores the selected curves' braid attributes as documents and removes them.
class SerializeBraidAttrCmd : public BraidAttrCommand {
public:
    SerializeBraidAttrCmd();
    static void* Creator();
};

/// `ymMavoDeserializeBraidAttr`: restores the selected curves' braid attributes from their documents.
class DeserializeBraidAttrCmd : public BraidAttrCommand {
public:
    DeserializeBraidAttrCmd();
    static void* Creator();
};
