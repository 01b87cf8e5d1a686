#pragma once
// The fur skinning node: it carries one skinning controller (curves, surfaces or cages) and the settings a
// fur node applies it with. The current pose of the controller's primitives arrives on its array inputs;
// its `skinningNode` output hands the fur node a live controller record, connected into the fur node's
// `skinningNodes`. The bindings travel with the scene in `serializedBindings`. For the render archive it
// also publishes the pose and the deformation profile as plain data (the arch_ outputs).
#include "YmMavoAttachedNodes.h"
#include "YmMavoSkinningNodeRecord.h"

#include <maya/MApiNamespace.h>
#include <maya/M3dView.h>
#include <maya/MDagPath.h>
#include <maya/MBoundingBox.h>
#include <maya/MPxLocatorNode.h>
#include <maya/MStatus.h>

#include <memory>

class YmMavoFurSkinningNode : public MPxLocatorNode {
public:
    static const MString& typeName;  ///< "ymMavoFurSkinningNode", as the fur node knows it
    static const MTypeId& id;        ///< 0x12CF9B
    /// The settings the fur node reads through a record.
    using CtrlParams = YmMavoSkinningNodeSettings;
    /// What `skinningNode` publishes: the controller and the settings, both owned by the node.
    using CtrlData = YmMavoSkinningNodeRecord;
    /// How many records are handed out in rotation; a record stays unchanged for that many evaluations.
    static constexpr unsigned kNumCtrlDataSlots = 4;

    YmMavoFurSkinningNode();
    ~YmMavoFurSkinningNode() override;

    void postConstructor() override;
    MStatus compute(const MPlug& plug, MDataBlock& block) override;
    bool getInternalValue(const MPlug& plug, MDataHandle& handle) override;
    bool setInternalValue(const MPlug& plug, const MDataHandle& handle) override;
    SchedulingType schedulingType() const override { return kParallel; }
    void draw(M3dView&, const MDagPath&, M3dView::DisplayStyle, M3dView::DisplayStatus) override {}
    bool isBounded() const override { return false; }
    MBoundingBox boundingBox() const override { return MBoundingBox(); }

    static void* creator();
    static MStatus initialize();
    /// The skinning node behind obj, or null for anything else.
    static YmMavoFurSkinningNode* furSkinningNode(const MObject& obj);

    /// The controller of the current mode; null until the first evaluation.
    YMavoSkinning::ControllerInterface* controller() const;
    /// The settings of the last evaluation.
    const CtrlParams& params() const;

    struct Internals;

private:
    std::unique_ptr<Internals> mInternals;
};
