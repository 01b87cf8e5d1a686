#pragma once
// The converter of a container manipulator: its base manipulators, the table of manip values they share,
// the plugs they reach (directly or through conversions), and the drag of the active handle.
#include <maya/MManipData.h>
#include <maya/MMatrix.h>
#include <maya/MPlug.h>
#include <maya/MPoint.h>
#include <maya/MPxManipContainer.h>
#include <maya/MVector.h>

#include <memory>
#include <string>
#include <vector>

#include "detail/Dag.h"

namespace MayaInternal {

class ManipConverter;

enum class BaseManipKind { Distance, Toggle, CircleSweep, PointOnSurface };

// One manip value: a number, a flag, a point or a vector (x, y, z), or a surface parameter (u, v).
struct ManipValue {
    enum class Kind { Number, Flag, Point, Vector, Param } kind = Kind::Number;
    double v[3] = {0.0, 0.0, 0.0};
};

// A base manipulator is a transform node below its container, outside the scene: its transformation places
// what it draws, while its values stay the converter's.
class BaseManip : public DagNodeImpl {
public:
    BaseManip(const std::shared_ptr<NodeType>& type, ManipConverter& owner, BaseManipKind kind, std::string name);
    // The node type of each kind of base manipulator.
    static std::shared_ptr<NodeType> typeOf(BaseManipKind kind);
    bool exists() const override { return fOwner != nullptr && state != State::Destroyed; }

    ManipConverter* owner() const { return fOwner; }
    void detach() { fOwner = nullptr; }
    BaseManipKind kind() const { return fKind; }
    const std::string& manipName() const { return fName; }
    // Converter indices of this manipulator's values, in the order its function set names them.
    std::vector<unsigned int> values;
    bool visible = true;
    float scale = 1.0f;
    bool drawStart = true;
    bool drawLine = true;
    bool drawAsArc = true;
    double scaling = 1.0;
    double radius = 1.0;
    bool drawSurface = true;
    bool drawArrows = true;
    // The surface a point-on-surface manipulator slides on.
    MPlug surface;

private:
    ManipConverter* fOwner;
    BaseManipKind fKind;
    std::string fName;
};

class ManipConverter {
public:
    explicit ManipConverter(MPxManipContainer& container) : fContainer(container) {}
    ~ManipConverter();

    std::shared_ptr<BaseManip> add(BaseManipKind kind, const std::string& name);
    const std::vector<std::shared_ptr<BaseManip>>& manips() const { return fManips; }
    std::shared_ptr<BaseManip> find(const std::string& name) const;

    ManipValue* value(unsigned int index) { return index < fValues.size() ? &fValues[index] : nullptr; }
    unsigned int addValue(ManipValue::Kind kind);
    // A one-to-one association of a manip value with a plug.
    MStatus connectDirect(unsigned int valueIndex, const MPlug& plug);
    void addToManip(unsigned int valueIndex, plugToManipConversionCallback callback, bool useVirtual);
    unsigned int addToPlug(const MPlug& plug, manipToPlugConversionCallback callback, bool useVirtual);
    const MPlug* plug(unsigned int plugIndex) const;
    // Every plug a move writes: the one-to-one plugs, then the conversions' plugs.
    std::vector<MPlug> plugs() const;
    MStatus finish();
    bool finished() const { return fFinished; }

    // Manip values from the plugs, then plugs from the manip values (after a handle moved).
    MStatus pullFromPlugs();
    MStatus pushToPlugs();

    // The drag of one handle along rays from the view's eye through the pointer.
    MStatus press(BaseManip& handle, const MPoint& rayPoint, const MVector& rayDirection);
    MStatus drag(const MPoint& rayPoint, const MVector& rayDirection);
    MStatus release(const MPoint& rayPoint, const MVector& rayDirection);
    BaseManip* active() const { return fActive; }
    // The placement of a base manipulator in the world: its own transformation composed with its
    // container's. A point-on-surface manipulator's surface lies in that space.
    MMatrix worldMatrix(const BaseManip& manip) const;

private:
    struct Direct {
        unsigned int value;
        MPlug plug;
    };
    struct ToManip {
        unsigned int value;
        plugToManipConversionCallback callback;
        bool useVirtual;
    };
    struct ToPlug {
        MPlug plug;
        manipToPlugConversionCallback callback;
        bool useVirtual;
    };
    MStatus move(const MPoint& rayPoint, const MVector& rayDirection);
    MStatus storeManipData(unsigned int valueIndex, const MManipData& data);

    MPxManipContainer& fContainer;
    std::vector<std::shared_ptr<BaseManip>> fManips;
    std::vector<ManipValue> fValues;
    std::vector<Direct> fDirect;
    std::vector<ToManip> fToManip;
    std::vector<ToPlug> fToPlug;
    bool fFinished = false;
    BaseManip* fActive = nullptr;
    // The handle's parameter along its line (or angle about its centre) and value at the press.
    double fPressParam = 0.0;
    double fPressValue = 0.0;
};

struct ManipAccess {
    static ManipConverter& converter(MPxManipContainer& container) { return *container.fConverter; }
};

// Makes the plug-in node of a registered manipulator type of `kind`, outside the scene (manipulators
// belong to the views); the node lives while its object is held. Null, with the reason, for any other type.
MPxNode* makeManipulator(const MString& typeName, MPxNode::Type kind, MObject& object, MStatus* status);

// Nearest-approach parameter along the line (point, direction) to the ray; false when they are parallel.
bool closestOnLine(const MPoint& linePoint, const MVector& lineDirection, const MPoint& rayPoint,
                   const MVector& rayDirection, double& t);

}  // namespace MayaInternal
