#pragma once
// An attribute definition: names, kind, flags, default, range, children.
#include <maya/MObject.h>
#include <maya/MTypeId.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "detail/ObjectImpl.h"
#include "detail/PlugData.h"

namespace MayaInternal {

enum class AttrKind { Numeric, Typed, Enum, Unit, Matrix, Message, Compound, Generic };

class Attribute : public ObjectImpl, public std::enable_shared_from_this<Attribute> {
public:
    Attribute(AttrKind kind, std::string longName, std::string shortName);

    MFn::Type apiType() const override;
    std::vector<MFn::Type> fnChain() const override;

    // Store of this attribute's leaf values.
    Store store() const;
    // Components of a numeric leaf (1 to 4).
    int componentCount() const;
    bool isNumericCompound() const;
    // Non-numeric compound: its children keep storage of their own.
    bool isTrueCompound() const { return kind == AttrKind::Compound && !isNumericCompound(); }
    int childIndex(const Attribute* child) const;
    // Names of the attribute path from the top-level attribute down, joined with ".".
    std::string pathName(bool longNames) const;
    const Attribute* topLevel() const;
    // Fills a fresh element (or non-array) level with the defaults.
    void initialise(PlugData& data) const;

    AttrKind kind;
    std::string longName, shortName, niceName;
    // Categories the attribute is filed under (MFnAttribute::addToCategory), in the order added.
    std::vector<std::string> categories;
    int numericType = 0;
    int dataType = 0;
    MTypeId pluginDataId;
    int unitType = 0;
    bool floatMatrix = false;
    bool colour = false;
    int componentIndex = -1;

    bool readable = true, writable = true, connectable = true, storable = true, cached = true;
    bool keyable = false, hidden = false, array = false, indexMatters = true, channelBox = false;
    bool indeterminant = false, internal = false, usesArrayDataBuilder = false, renderSource = false;
    bool usedAsColor = false, usedAsFilename = false, affectsWorldSpace = false, affectsAppearance = false;
    bool worldSpace = false, dynamic = false, extension = false;
    int disconnectBehavior = 2;

    LeafValue defaultValue;
    bool hasMin[2] = {false, false}, hasMax[2] = {false, false};
    double minValue[4] = {0, 0, 0, 0}, maxValue[4] = {0, 0, 0, 0};
    double softMin = 0, softMax = 0;
    std::vector<std::pair<std::string, short>> enumFields;
    std::vector<int> acceptedNumeric;
    std::vector<int> acceptedData;
    std::vector<unsigned int> acceptedPluginIds;

    std::vector<std::shared_ptr<Attribute>> children;
    Attribute* parent = nullptr;
    // Set once the attribute is part of a node type or node.
    bool added = false;
};

using AttrPtr = std::shared_ptr<Attribute>;

// The attribute behind a handle, or null.
AttrPtr attributeOf(const MObject& object);

// Numeric compound made by a numeric function set: its children are named name+suffix.
AttrPtr makeNumericCompound(const std::string& longName, const std::string& shortName, int numericType,
                            const char* const* suffixes, int childNumericType);

}  // namespace MayaInternal
