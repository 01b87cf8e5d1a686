#pragma once

// The clump curve set node: the clump parameters of every clump curve set of one clump tool node. Its
// ordinary attributes show the active set's parameters; `clumpAttributes` keeps one clump attribute
// value per set at the set's id; `clumpAttributeChanged` is the value assembled from the attributes,
// which the clump tool node pulls through its `attrChanged`. Switching sets happens outside the node:
// the stored value is copied onto the attributes, then `activeIds` names the new set.

#include <maya/MDataBlock.h>
#include <maya/MMessage.h>
#include <maya/MObject.h>
#include <maya/MPlugArray.h>
#include <maya/MPxLocatorNode.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>

#include <map>
#include <set>

#include "YMavoClumpAttrData.h"

class YmMavoClumpAttribute;

class YmMavoClumpCurveSet : public MPxLocatorNode {
public:
    YmMavoClumpCurveSet() = default;
    ~YmMavoClumpCurveSet() override;

    static void* creator();
    static MStatus initialize();
    /// Gives twistWeights, StochasticDeformOpacity and VolumeDeformOpacity their two entries, and listens
    /// for scene saves, so that `rampLeftovers` is written before the scene is.
    void postConstructor() override;
    MStatus compute(const MPlug& plug, MDataBlock& data) override;
    /// Notes which ramp entries an undo set last: the host keeps an entry that a setAttr made when that
    /// setAttr is undone, at the entry's defaults, and only what set the entry last tells such a leftover
    /// from a key a user placed at the same values.
    MStatus setDependentsDirty(const MPlug& plug, MPlugArray& affected) override;
    void draw(M3dView&, const MDagPath&, M3dView::DisplayStyle, M3dView::DisplayStatus) override {}
    bool isBounded() const override { return false; }

    /// Copies `value` into the stored value of the active set (element 0 is made when there is none).
    MStatus saveAttributeByName(MDataBlock& data, YmMavoClumpAttribute* value);
    /// Fills `keys` from one of the node's ramps, read from its plug; a ramp holding only the host's
    /// untouched default entry counts as one without entries, and of entries sharing a position the one of
    /// the highest logical index is read, but for an entry an undo (or a scene's read) left at the host's
    /// defaults, which replaces none.
    MStatus updateSplineCVsByRampAttr(const MObject& rampAttribute, YMavoClumpAttrData::Ramp& keys);
    /// Writes every parameter of `fields` (each scalar and each ramp the node's evaluation stores) into the
    /// set node's attributes, so that the next evaluation stores them back unchanged: what switching the
    /// active set shows. The first failure is returned; the writing goes on past it.
    static MStatus writeParameters(const MObject& setNode, const YMavoClumpAttrData& fields);

    static const MTypeId id;
    static const MString typeName;

    static MObject ia_clumpWeight, ia_clumpWeight2, ia_clumpWeightBlendSeed, ia_clumpWeightScaler, ia_twistWeight,
        ia_clumpWeightBlender, ia_splineWeight, ia_setID, ia_activeSetID, ia_trim, ia_trimPercentage, ia_twist,
        ia_mirrorTwist, ia_mirrorPerStrand, ia_randomizeTwist, ia_randomizeTwistSeed, ia_twistScaleMin,
        ia_twistScaleMax, ia_overShootThreshold, ia_helixControl, ia_seed, ia_mirror, ia_randomizeWaveLength,
        ia_randomizeAmplitude, ia_waveLengthMin, ia_waveLengthMax, ia_amplitudeMin, ia_amplitudeMax, ia_opacity,
        ia_eccentricEffect, ca_clumpAttribute, oa_clumpAttrChanged, ia_compensateVolume,
        ia_volumeCompensationMagnitude, ia_volumeCompensationLengthRatio, ia_strandsPackingMagnitude,
        ia_strandsPackingLengthRatio, ia_stochDefNumOctaves, ia_stochDefOctaveRatio, ia_stochDefRootPeriod,
        ia_stochDefAngularMagnitude, ia_stochDefRadialMagnitude, ia_stochDefTangentialMagnitude,
        ia_stochDefMaxRadialOvershoot, ia_stochDefStrandRatio, ia_stochDefOpacity, ia_volDefNumOctaves,
        ia_volDefOctaveRatio, ia_volDefRootPeriod, ia_volDefStretchMagnitude, ia_volDefTwistMagnitude,
        ia_volDefOpacity, ia_useMap, ia_adjustStrandLength;
    /// Hidden and kept with the scene: the ramp entries an undo left at the host's defaults, each as the
    /// ramp's place among the node's ramps times 65536 plus the entry's logical index. A scene read keeps
    /// the entries and not what set them; this list does.
    static MObject ia_rampLeftovers;

private:
    static void beforeSave(void* node);
    // Whether a ramp entry a scene read is one the scene's list names; every entry at the host's defaults
    // beside another is, for a scene saved before the list was kept.
    bool readAsLeftover(const MObject* ramp, unsigned index) const;
    MCallbackId m_saveCallback = 0;
    bool m_listensForSaves = false;
    // How a ramp's entry came to hold what it holds. A setAttr's undo cannot take back the entry the setAttr
    // made: it leaves it at the host's untouched defaults. Such an entry is told from a key a user set to
    // those values by what was there before: its edits of the session, counted forward and taken back by
    // each undo, all undone; and it was made in the session (an undo touched it) or the scene read it as
    // such (the scene's list names it).
    struct EntryHistory {
        int edits = 0;      // setAttrs and redos of the entry's fields since it was made or read, less undos
        bool read = false;  // the scene read it
        bool undone = false;  // an undo has set it
    };
    // Whether the entry is such a leftover.
    bool isLeftover(const MObject* ramp, unsigned index) const;
    // By the ramp's first field, then the entry's logical index.
    std::map<const MObject*, std::map<unsigned, EntryHistory>> m_entryHistory;
};
