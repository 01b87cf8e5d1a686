#pragma once
// The braid attribute vocabulary on the Maya side: the braid properties, the layout parameters of
// each layer and the render mode, declared as static arrays of a braid node class (one element per
// input curve, values arriving through connections) or as dynamic attributes of one braid curve
// (stored and keyable, what the artist edits); and the attribute set that a braid node class
// carries for its input curves.
#include <cfloat>
#include <cstdint>
#include <string>
#include <vector>

#include <maya/MApiNamespace.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>

#include "core/BraidInput.h"
#include "core/BraidLayoutParameters.h"

namespace orvo::trelix {
class BraidSet;
}

/// Sentinels of the limit setter: a limit equal to its sentinel is left unset.
constexpr double kTrelixNoMinimum = -DBL_MAX;
constexpr double kTrelixNoMaximum = DBL_MAX;

/// Sets, in this order, the minimum, maximum, soft minimum and soft maximum that differ from their
/// sentinels; the first failure is reported and returned, and the later limits are then not set.
MStatus SetNumericAttributeLimits(MFnNumericAttribute& attr, double min, double max, double softMin,
                                  double softMax);

/// Number of children of `BraidProperties`, and of attribute objects its declaration hands out.
constexpr unsigned kBraidPropertiesChildCount = 33;
constexpr unsigned kBraidPropertiesAttrCount = kBraidPropertiesChildCount + 1;
/// Number of children of one layout layer's compound, and of objects one layer hands out.
constexpr unsigned kBraidLayoutChildCount = 10;
constexpr unsigned kBraidLayoutAttrCount = kBraidLayoutChildCount + 1;
/// Layout layers that a braid node class declares.
constexpr unsigned kBraidLayoutLayerCount = 4;

/// The attribute objects of one layout layer: its ten children in declaration order, then the compound.
struct BraidNodeAttributes {
    MObject attrs[kBraidLayoutAttrCount];
    MObject& compound() { return attrs[kBraidLayoutChildCount]; }
};

/// Declares `BraidProperties` with its 33 children. Target `MPxNode*` is the node form, on the class
/// being initialised (the pointer only selects the form); target `MObject` is the curve form, added
/// to that curve through `modifier` (run at once) or directly when it is null. `outputs`, when not
/// null, holds 34 pointers (the children in order, then the compound), each of which may be null.
template <typename Target>
MStatus AddBraidPropertiesAttributes(Target target, MDGModifier* modifier, MObject* const* outputs);

/// Declares the compound `BraidLayoutParams<layer>` with its ten children; `outputs` as above, 11
/// pointers. In the curve form a failed creation or addition is reported and returned.
template <typename Target>
MStatus AddBraidNodeAttributes(Target target, unsigned layer, MDGModifier* modifier,
                               MObject* const* outputs);

/// Declares the enum `RenderMode` (Disabled 0, Strands 1, Fibers 2; default 1) in either form.
template <typename Target>
MStatus AddBraidRenderModeAttribute(Target target, MDGModifier* modifier, MObject* output);

/// The curve's `BraidProperties` plug, declared first when the curve lacks it; new properties get a
/// random seed from the time-stamp counter. The object must be a NURBS curve shape.
MStatus GetCurveBraidPropertiesPlug(MPlug& plug, MObject& curve, MDGModifier* modifier);
/// The curve's `BraidLayoutParams<layer>` plug, declared first when missing.
MStatus GetCurveBraidNodeParametersPlug(MPlug& plug, MObject& curve, unsigned layer, MDGModifier* modifier);
/// The radius child (`BraidRadius<layer>`) of that compound; kFailure, unreported, without one.
MStatus GetCurveBraidNodeRadiusPlug(MPlug& plug, MObject& curve, unsigned layer, MDGModifier* modifier);
/// The curve's `RenderMode` plug, declared first when missing.
MStatus GetCurveBraidRenderModePlug(MPlug& plug, MObject& curve, MDGModifier* modifier);

/// The attribute set of a braid node class for its input braid curves: the five input arrays, and
/// the node form of the braid properties, the four layout layers and the render mode. Input i is
/// the set of elements with logical index i in all of them. One instance per node class.
class MayaBraidPropertiesAttr {
public:
    /// Dirty-plug classes of `checkDirtyPlug`.
    enum DirtyClass { kNotInput = 0, kCurveOrSamples = 1, kPropertiesOrLayout = 2, kRenderMode = 3 };
    /// The element index `checkDirtyPlug` gives a plug that is not an array element.
    static constexpr unsigned kNoElement = 0xFFFFFFFFu;

    MayaBraidPropertiesAttr();
    ~MayaBraidPropertiesAttr();
    MayaBraidPropertiesAttr(const MayaBraidPropertiesAttr&) = delete;
    MayaBraidPropertiesAttr& operator=(const MayaBraidPropertiesAttr&) = delete;

    /// Declares every attribute of the set on the node class being initialised, stopping at the
    /// first failure (what was declared before stays declared).
    MStatus initialize();
    /// Declares nothing: the node says what these inputs affect.
    MStatus setAffects(MObject& attribute);

    MObject& getInputCurvesAttr();
    MObject& getBraidPropertiesAttr();
    /// Layer 0 to 3 (not checked).
    MObject& getBraidLayoutAttr(unsigned layer);
    MObject& getBraidRenderModeAttr();

    /// Logical index of the k-th present element of `inCurve`, or -1 past the last one.
    int getBraidPlugIdx(MDataBlock& block, unsigned k) const;
    /// Input i's braid properties (every child but `Topology`); false, records untouched, without one.
    bool getBraidProperties(orvo::trelix::CurveProperties& curve, orvo::trelix::HullProperties& hull,
                            orvo::trelix::FiberProperties& fiber, orvo::trelix::TuftProperties& tuft,
                            orvo::trelix::ScalpProperties& scalp, MDataBlock& block, unsigned i);
    /// Input i's parameters of one layout layer.
    bool getBraidLayoutParams(orvo::trelix::StandardBraidLayoutParameters& params, MDataBlock& block,
                              unsigned layer, unsigned i);
    /// Input i's render mode.
    bool getBraidRenderMode(int& mode, MDataBlock& block, unsigned i);
    /// Properties, render mode and layer-0 layout of input i. The render mode is stored once the
    /// properties and the render mode are present, whatever the layout read gives.
    bool getInputBraidProperties(orvo::trelix::InputBraidData& data, MDataBlock& block, unsigned i);
    /// Input i's curve (object-space control points and knots), its four sample arrays and, when
    /// `matrix` is not null, the world matrix its data carries. A missing element gives false, with
    /// the arrays read before it already replaced; so does a curve that is no finite curve (a control
    /// point, a knot or, when read, the world matrix that is not a number or infinite). On false `why`
    /// (when not null) says which input failed and how.
    bool getBraidCurveData(orvo::trelix::CurveData& data, double (*matrix)[4], MDataBlock& block, unsigned i,
                           std::string* why = nullptr);
    /// First logical index after `start` (wrapping) whose `inCurve` element of `node` is unconnected.
    unsigned getNextFreePlugIdx(MObject node, unsigned start) const;
    /// The class of `plug` and, in `index`, the element it belongs to (kNoElement for none).
    int checkDirtyPlug(unsigned& index, const MPlug& plug) const;

    /// Queues the eight connections of a curve into input `index` of `braidNode` (world-space curve,
    /// the four sample arrays, layout layer 0, properties, render mode), giving the curve the
    /// attributes it lacks at once; a curve whose world-space output feeds anything is refused.
    MStatus connectCurve(MObject curve, MObject braidNode, unsigned index, MDGModifier& modifier);
    /// Queues the eight disconnections, in reverse groups.
    MStatus disconnectCurve(MObject curve, MObject braidNode, unsigned index, MDGModifier& modifier);
    /// Stores `path` in every curve that feeds an `inCurve` element of `braidNode`; the number of
    /// elements that had a source.
    std::uint64_t writeScalpMeshPathToCurves(const char* path, MObject braidNode);
    /// Reads the stored reference curve and reference scalp topology of every curve that feeds an
    /// `inCurve` element of `braidNode` into the braid of that index, created when missing.
    void readRefDataFromCurves(orvo::trelix::BraidSet& braids, MObject braidNode);
    /// Stores every present braid's reference curve and scalp topology on the curve that feeds its
    /// element; the number of curves written.
    std::uint64_t writeRefDataToCurves(const orvo::trelix::BraidSet& braids, MObject braidNode);

private:
    enum InputArray { kInCurve, kInNormalValues, kInNormalParams, kInRadiusValues, kInRadiusParams, kInputArrayCount };
    struct Attributes;
    MStatus addCurveAttributes();
    Attributes* m_attrs;
};

// ---------------------------------------------------------------------------------------------
// Curve-side braid data: marks, version, scalp path, samples and the reference pose. Each accessor
// finds its attributes or creates them (storable, writable, keyable, empty short name), through the
// modifier (run at once) when one is given.

/// The layout version of the braid attributes that this system writes.
constexpr int kBraidAttribVersion = 2;

MStatus GetTrelixEnablePlug(MPlug& plug, MObject& curve, MDGModifier* modifier);
MStatus GetBraidAttrVersionPlug(MPlug& plug, MObject& curve, MDGModifier* modifier);
MStatus GetScalpMeshPathPlug(MPlug& plug, MObject& curve, MDGModifier* modifier);
MStatus GetRefScalpTopologyPlug(MPlug& plug, MObject& curve, MDGModifier* modifier);
MStatus GetSampledRadiusPlugs(MPlug& valuesPlug, MPlug& paramsPlug, MObject& curve, MDGModifier* modifier);
MStatus GetSampledNormalPlugs(MPlug& valuesPlug, MPlug& paramsPlug, MObject& curve, MDGModifier* modifier);
MStatus GetRefCurveAttributePlugs(MPlug& refNormalValues, MPlug& refNormalParams, MPlug& refRadiusValues,
                                  MPlug& refRadiusParams, MPlug& refCurveCVs, MPlug& refCurveKnots,
                                  MObject& curve, MDGModifier* modifier);

/// Finds or creates `TrelixEnable` and sets it.
MStatus SetTrelixEnable(MObject& curve, int value, MDGModifier* modifier);
/// Finds or creates `BraidAttribVersion` and sets it to the current version.
MStatus UpdateBraidAttrVersion(MObject& curve, MDGModifier* modifier);

/// The radius samples (either output may be null); the attributes are never created, and a curve
/// without them fails unreported with the outputs empty.
MStatus GetSampledRadius(MDoubleArray* values, MDoubleArray* params, MObject& curve);
/// The normal samples, as GetSampledRadius.
MStatus GetSampledNormal(MVectorArray* values, MDoubleArray* params, MObject& curve);

/// The reference scalp topology (created empty when missing, directly on the node).
MStatus GetRefScalpTopology(std::vector<double>& topology, MObject& curve);
MStatus SetRefScalpTopology(const std::vector<double>& topology, MObject& curve);
/// The reference curve record: control points, knots and samples of the reference pose.
MStatus GetRefCurveAttributes(orvo::trelix::CurveData& record, MObject& curve);
MStatus SetRefCurveAttributes(const orvo::trelix::CurveData& record, MObject& curve);

/// Whether a curve's attribute is one of its braid's (the sample, reference, property, layout,
/// render-mode and version attributes, a child of one, `TrelixEnable`, `ScalpMeshPath` or
/// `RefScalpTopology`): what a braid attribute document holds.
bool IsCurveBraidAttribute(const MObject& attribute);

/// Removes every braid attribute of the curve (the sample, reference, property, layout, render-mode
/// and version attributes; `TrelixEnable`, `ScalpMeshPath` and `RefScalpTopology` stay). With a
/// modifier each removal is queued and run at once; a failure there is kFailure, unreported.
MStatus RemoveCurveBraidAttributes(MObject& curve, MDGModifier* modifier);

/// The curve's own braid record: object-space control points and knots, and its samples (created
/// empty when missing).
MStatus GetCurveAttributes(orvo::trelix::CurveData& data, MObject& curve);
/// Element 0 of the curve's `worldSpace`; failure, `plug` untouched, when the node has no such array.
MStatus GetCurveWorldSpacePlug(MPlug& plug, MObject curve);
/// Stores the scalp mesh path in the curve's `ScalpMeshPath`, created when missing.
MStatus SetScalpMeshPath(MObject& curve, const char* path, MDGModifier* modifier);
/// Removes from every node that `output` feeds the attribute it feeds (a dynamic parameter set
/// and its connections), running the modifier after each unless `run` is false (then the
/// removals are only queued). The first failure is reported and returned.
MStatus RemoveDrivenAttributes(const MPlug& output, MDGModifier& modifier, bool run);
