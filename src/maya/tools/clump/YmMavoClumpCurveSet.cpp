#include "YmMavoClumpCurveSet.h"

#include <maya/MArrayDataBuilder.h>
#include <maya/MArrayDataHandle.h>
#include <maya/MFileIO.h>
#include <maya/MFloatArray.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnPluginData.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MGlobal.h>
#include <maya/MIntArray.h>
#include <maya/MPlug.h>
#include <maya/MRampAttribute.h>
#include <maya/MSceneMessage.h>

#include <algorithm>
#include <vector>

#include "YmMavoClumpAttribute.h"
#include "YmMavoClumpHelpers.h"

namespace {
const char kThisFile[] = "src/maya/tools/clump/YmMavoClumpCurveSet";
}

#define CLUMPSET_CHECK(status) \
    do {                       \
        if (!(status)) (status).pAPIerror(kThisFile, __LINE__); \
    } while (0)

const MTypeId YmMavoClumpCurveSet::id(0x115704);
const MString YmMavoClumpCurveSet::typeName("ymMavoClumpCurveSet");

MObject YmMavoClumpCurveSet::ia_clumpWeight, YmMavoClumpCurveSet::ia_clumpWeight2,
    YmMavoClumpCurveSet::ia_clumpWeightBlendSeed, YmMavoClumpCurveSet::ia_clumpWeightScaler,
    YmMavoClumpCurveSet::ia_twistWeight, YmMavoClumpCurveSet::ia_clumpWeightBlender,
    YmMavoClumpCurveSet::ia_splineWeight, YmMavoClumpCurveSet::ia_setID, YmMavoClumpCurveSet::ia_activeSetID,
    YmMavoClumpCurveSet::ia_trim, YmMavoClumpCurveSet::ia_trimPercentage, YmMavoClumpCurveSet::ia_twist,
    YmMavoClumpCurveSet::ia_mirrorTwist, YmMavoClumpCurveSet::ia_mirrorPerStrand,
    YmMavoClumpCurveSet::ia_randomizeTwist, YmMavoClumpCurveSet::ia_randomizeTwistSeed,
    YmMavoClumpCurveSet::ia_twistScaleMin, YmMavoClumpCurveSet::ia_twistScaleMax,
    YmMavoClumpCurveSet::ia_overShootThreshold, YmMavoClumpCurveSet::ia_helixControl,
    YmMavoClumpCurveSet::ia_seed, YmMavoClumpCurveSet::ia_mirror, YmMavoClumpCurveSet::ia_randomizeWaveLength,
    YmMavoClumpCurveSet::ia_randomizeAmplitude, YmMavoClumpCurveSet::ia_waveLengthMin,
    YmMavoClumpCurveSet::ia_waveLengthMax, YmMavoClumpCurveSet::ia_amplitudeMin,
    YmMavoClumpCurveSet::ia_amplitudeMax, YmMavoClumpCurveSet::ia_opacity,
    YmMavoClumpCurveSet::ia_eccentricEffect, YmMavoClumpCurveSet::ca_clumpAttribute,
    YmMavoClumpCurveSet::oa_clumpAttrChanged, YmMavoClumpCurveSet::ia_compensateVolume,
    YmMavoClumpCurveSet::ia_volumeCompensationMagnitude,
    YmMavoClumpCurveSet::ia_volumeCompensationLengthRatio, YmMavoClumpCurveSet::ia_strandsPackingMagnitude,
    YmMavoClumpCurveSet::ia_strandsPackingLengthRatio, YmMavoClumpCurveSet::ia_stochDefNumOctaves,
    YmMavoClumpCurveSet::ia_stochDefOctaveRatio, YmMavoClumpCurveSet::ia_stochDefRootPeriod,
    YmMavoClumpCurveSet::ia_stochDefAngularMagnitude, YmMavoClumpCurveSet::ia_stochDefRadialMagnitude,
    YmMavoClumpCurveSet::ia_stochDefTangentialMagnitude, YmMavoClumpCurveSet::ia_stochDefMaxRadialOvershoot,
    YmMavoClumpCurveSet::ia_stochDefStrandRatio, YmMavoClumpCurveSet::ia_stochDefOpacity,
    YmMavoClumpCurveSet::ia_volDefNumOctaves, YmMavoClumpCurveSet::ia_volDefOctaveRatio,
    YmMavoClumpCurveSet::ia_volDefRootPeriod, YmMavoClumpCurveSet::ia_volDefStretchMagnitude,
    YmMavoClumpCurveSet::ia_volDefTwistMagnitude, YmMavoClumpCurveSet::ia_volDefOpacity,
    YmMavoClumpCurveSet::ia_useMap, YmMavoClumpCurveSet::ia_adjustStrandLength,
    YmMavoClumpCurveSet::ia_rampLeftovers;

namespace {

using Data = YMavoClumpAttrData;
enum class Kind { Ramp, Double, Int, Bool, IntArray, ClumpData };

// One attribute of the node: how it is made and which parameter field it feeds.
struct AttrRow {
    const char* longName;
    const char* shortName;  // empty: the long name serves, as not every host release takes an empty one
    MObject* member;
    Kind kind;
    double defaultValue;
    bool hasMin, hasMax;
    double min, max;
    Data::Ramp Data::*ramp;
    void (*assign)(Data&, double);  // scalars: the value read from the block into its field
    double (*read)(const Data&);    // and the field's value, for writing it onto the node
};

#define FIELD(f) \
    [](Data& d, double v) { d.f = static_cast<decltype(d.f)>(v); }, [](const Data& d) { return double(d.f); }
#define BOOLFIELD(f) [](Data& d, double v) { d.f = v != 0; }, [](const Data& d) { return d.f ? 1.0 : 0.0; }
using C = YmMavoClumpCurveSet;

const std::vector<AttrRow>& rows() {
    static const std::vector<AttrRow> table = {
        {"clumpWeights1", "cws", &C::ia_clumpWeight, Kind::Ramp, 0, false, false, 0, 0, &Data::clumpWeights1, nullptr, nullptr},
        {"clumpWeights2", "cw2", &C::ia_clumpWeight2, Kind::Ramp, 0, false, false, 0, 0, &Data::clumpWeights2, nullptr, nullptr},
        {"clumpWeightSeed", "cbs", &C::ia_clumpWeightBlendSeed, Kind::Int, 0, false, false, 0, 0, nullptr,
         FIELD(clumpWeightSeed)},
        {"clumpWeightScaler", "cwl", &C::ia_clumpWeightScaler, Kind::Double, 1, true, true, 0, 10, nullptr,
         FIELD(clumpWeightScaler)},
        {"twistWeights", "tsw", &C::ia_twistWeight, Kind::Ramp, 0, false, false, 0, 0, &Data::twistWeights, nullptr, nullptr},
        {"clumpRandomThreshold", "cwb", &C::ia_clumpWeightBlender, Kind::Double, 0, true, true, 0, 1, nullptr,
         FIELD(clumpRandomThreshold)},
        {"splineWeights", "sws", &C::ia_splineWeight, Kind::Ramp, 0, false, false, 0, 0, &Data::splineWeights, nullptr, nullptr},
        {"setIDs", "sid", &C::ia_setID, Kind::IntArray, 0, false, false, 0, 0, nullptr, nullptr, nullptr},
        {"activeIds", "aid", &C::ia_activeSetID, Kind::Int, 0, false, false, 0, 0, nullptr, nullptr, nullptr},
        {"trim", "trm", &C::ia_trim, Kind::Bool, 0, false, false, 0, 0, nullptr, BOOLFIELD(trim)},
        {"trimPercentage", "trp", &C::ia_trimPercentage, Kind::Double, 0, true, true, 0, 1, nullptr,
         FIELD(trimPercentage)},
        {"twist", "twt", &C::ia_twist, Kind::Double, 0, true, true, -720, 720, nullptr, FIELD(twist)},
        {"mirrorTwist", "mts", &C::ia_mirrorTwist, Kind::Bool, 0, false, false, 0, 0, nullptr, BOOLFIELD(mirrorTwist)},
        {"mirrorPerStrand", "mps", &C::ia_mirrorPerStrand, Kind::Bool, 0, false, false, 0, 0, nullptr,
         BOOLFIELD(mirrorPerStrand)},
        {"randomizeTwist", "rts", &C::ia_randomizeTwist, Kind::Bool, 0, false, false, 0, 0, nullptr,
         BOOLFIELD(randomizeTwist)},
        {"randomTwistSeed", "rtd", &C::ia_randomizeTwistSeed, Kind::Int, 0, false, false, 0, 0, nullptr,
         FIELD(randomTwistSeed)},
        {"twistScaleMin", "tsi", &C::ia_twistScaleMin, Kind::Double, 0, true, true, 0, 1, nullptr, FIELD(twistScaleMin)},
        {"twistScaleMax", "tsa", &C::ia_twistScaleMax, Kind::Double, 1, true, true, 1, 10, nullptr,
         FIELD(twistScaleMax)},
        {"overShootThreshold", "ost", &C::ia_overShootThreshold, Kind::Double, 0.3, true, true, 0, 1, nullptr,
         FIELD(overShootThreshold)},
        {"useEccentricity", "uec", &C::ia_helixControl, Kind::Bool, 0, false, false, 0, 0, nullptr,
         BOOLFIELD(useEccentricity)},
        {"randomSeed", "rds", &C::ia_seed, Kind::Int, 0, false, false, 0, 0, nullptr, FIELD(randomSeed)},
        {"mirror", "mir", &C::ia_mirror, Kind::Bool, 0, false, false, 0, 0, nullptr, BOOLFIELD(mirror)},
        {"randomizeWaveLength", "rwl", &C::ia_randomizeWaveLength, Kind::Bool, 0, false, false, 0, 0, nullptr,
         BOOLFIELD(randomizeWaveLength)},
        {"randomizeAmplitude", "rap", &C::ia_randomizeAmplitude, Kind::Bool, 0, false, false, 0, 0, nullptr,
         BOOLFIELD(randomizeAmplitude)},
        {"waveLengthMin", "wli", &C::ia_waveLengthMin, Kind::Double, 0, true, true, 0, 100, nullptr,
         FIELD(waveLengthMin)},
        {"waveLengthMax", "wla", &C::ia_waveLengthMax, Kind::Double, 0, true, true, 0, 100, nullptr,
         FIELD(waveLengthMax)},
        {"amplitudeMin", "api", &C::ia_amplitudeMin, Kind::Double, 0, true, true, 0, 100, nullptr, FIELD(amplitudeMin)},
        {"amplitudeMax", "apa", &C::ia_amplitudeMax, Kind::Double, 0, true, true, 0, 100, nullptr, FIELD(amplitudeMax)},
        {"EccentricityOpacity", "eop", &C::ia_opacity, Kind::Ramp, 0, false, false, 0, 0, &Data::EccentricityOpacity,
         nullptr, nullptr},
        {"effect", "efc", &C::ia_eccentricEffect, Kind::Double, 100, true, true, 0, 100, nullptr, FIELD(effect)},
        {"clumpAttributes", "ctt", &C::ca_clumpAttribute, Kind::ClumpData, 0, false, false, 0, 0, nullptr, nullptr, nullptr},
        {"clumpAttributeChanged", "ctc", &C::oa_clumpAttrChanged, Kind::ClumpData, 0, false, false, 0, 0, nullptr,
         nullptr, nullptr},
        {"compensateVolume", "csv", &C::ia_compensateVolume, Kind::Bool, 1, false, false, 0, 0, nullptr,
         BOOLFIELD(compensateVolume)},
        {"compensationMagnitude", "", &C::ia_volumeCompensationMagnitude, Kind::Double, 1, true, true, 0, 1, nullptr,
         FIELD(compensationMagnitude)},
        {"compensationLength", "", &C::ia_volumeCompensationLengthRatio, Kind::Double, 1, true, true, 0, 1, nullptr,
         FIELD(compensationLength)},
        {"packingMagnitude", "", &C::ia_strandsPackingMagnitude, Kind::Double, 1, true, true, 0, 1, nullptr,
         FIELD(packingMagnitude)},
        {"packingLength", "", &C::ia_strandsPackingLengthRatio, Kind::Double, 1, true, true, 0, 1, nullptr,
         FIELD(packingLength)},
        {"numOctaves", "", &C::ia_stochDefNumOctaves, Kind::Int, 8, true, true, 0, 10, nullptr, FIELD(numOctaves)},
        {"octaveRatio", "", &C::ia_stochDefOctaveRatio, Kind::Double, 0.25, true, true, 0, 1, nullptr,
         FIELD(octaveRatio)},
        {"rootPeriod", "", &C::ia_stochDefRootPeriod, Kind::Double, 10, true, false, 0, 0, nullptr, FIELD(rootPeriod)},
        {"angularMagnitude", "", &C::ia_stochDefAngularMagnitude, Kind::Double, 0, true, false, 0, 0, nullptr,
         FIELD(angularMagnitude)},
        {"radialMagnitude", "", &C::ia_stochDefRadialMagnitude, Kind::Double, 0, true, false, 0, 0, nullptr,
         FIELD(radialMagnitude)},
        {"tangentialMagnitude", "", &C::ia_stochDefTangentialMagnitude, Kind::Double, 0, true, false, 0, 0, nullptr,
         FIELD(tangentialMagnitude)},
        {"maxRadialOvershoot", "", &C::ia_stochDefMaxRadialOvershoot, Kind::Double, 0, true, false, 0, 0, nullptr,
         FIELD(maxRadialOvershoot)},
        {"deformedStrandsRatio", "", &C::ia_stochDefStrandRatio, Kind::Double, 0, true, true, 0, 1, nullptr,
         FIELD(deformedStrandsRatio)},
        {"StochasticDeformOpacity", "sdo", &C::ia_stochDefOpacity, Kind::Ramp, 0, false, false, 0, 0,
         &Data::StochasticDeformOpacity, nullptr, nullptr},
        {"volNumOctaves", "", &C::ia_volDefNumOctaves, Kind::Int, 8, true, true, 0, 10, nullptr, FIELD(volNumOctaves)},
        {"volOctaveRatio", "", &C::ia_volDefOctaveRatio, Kind::Double, 0.25, true, true, 0, 1, nullptr,
         FIELD(volOctaveRatio)},
        {"volRootPeriod", "", &C::ia_volDefRootPeriod, Kind::Double, 10, true, false, 0, 0, nullptr,
         FIELD(volRootPeriod)},
        {"volStretchMagnitude", "", &C::ia_volDefStretchMagnitude, Kind::Double, 0, true, false, 0, 0, nullptr,
         FIELD(volStretchMagnitude)},
        {"volTwistMagnitude", "", &C::ia_volDefTwistMagnitude, Kind::Double, 0, true, false, 0, 0, nullptr,
         FIELD(volTwistMagnitude)},
        {"VolumeDeformOpacity", "vdo", &C::ia_volDefOpacity, Kind::Ramp, 0, false, false, 0, 0,
         &Data::VolumeDeformOpacity, nullptr, nullptr},
        {"useMap", "usm", &C::ia_useMap, Kind::Bool, 0, false, false, 0, 0, nullptr, BOOLFIELD(useMap)},
        {"adjustStrandLength", "asl", &C::ia_adjustStrandLength, Kind::Bool, 1, false, false, 0, 0, nullptr,
         BOOLFIELD(adjustStrandLength)},
    };
    return table;
}

#undef FIELD
#undef BOOLFIELD

// A new value of the clump attribute data type, or null with the status set.
YmMavoClumpAttribute* newValue(MObject& holder, MStatus& status) {
    MFnPluginData fn;
    holder = fn.create(YmMavoClumpAttribute::id, &status);
    if (!status) return nullptr;
    return dynamic_cast<YmMavoClumpAttribute*>(fn.data(&status));
}

}  // namespace

void* YmMavoClumpCurveSet::creator() { return new YmMavoClumpCurveSet; }

MStatus YmMavoClumpCurveSet::initialize() {
    MStatus status, last = MS::kSuccess;
    MFnNumericAttribute numeric;
    MFnTypedAttribute typed;
    for (const AttrRow& row : rows()) {
        const MString shortName = *row.shortName ? row.shortName : row.longName;
        MObject& attr = *row.member;
        switch (row.kind) {
        case Kind::Ramp:
            attr = MRampAttribute::createCurveRamp(row.longName, shortName, &status);
            break;
        case Kind::Double:
        case Kind::Int:
        case Kind::Bool:
        case Kind::IntArray: {
            const MFnNumericData::Type type = row.kind == Kind::Double ? MFnNumericData::kDouble
                                              : row.kind == Kind::Bool ? MFnNumericData::kBoolean
                                                                       : MFnNumericData::kInt;
            attr = numeric.create(row.longName, shortName, type, row.defaultValue, &status);
            CLUMPSET_CHECK(status);
            if (row.hasMin) numeric.setMin(row.min);
            if (row.hasMax) numeric.setMax(row.max);
            if (row.kind == Kind::IntArray) numeric.setArray(true);
            if (row.member == &ia_activeSetID) numeric.setChannelBox(true);
            break;
        }
        case Kind::ClumpData:
            attr = typed.create(row.longName, shortName, YmMavoClumpAttribute::id, MObject::kNullObj, &status);
            CLUMPSET_CHECK(status);
            if (row.member == &ca_clumpAttribute) typed.setArray(true);
            break;
        }
        CLUMPSET_CHECK(status);
        last = addAttribute(attr);
        CLUMPSET_CHECK(last);
    }
    for (const AttrRow& row : rows()) {
        if (row.member == &ia_setID || row.member == &ca_clumpAttribute || row.member == &oa_clumpAttrChanged) continue;
        attributeAffects(*row.member, oa_clumpAttrChanged);
    }
    ia_rampLeftovers = typed.create("rampLeftovers", "rlo", MFnData::kIntArray, MObject::kNullObj, &status);
    CLUMPSET_CHECK(status);
    typed.setHidden(true);
    last = addAttribute(ia_rampLeftovers);
    CLUMPSET_CHECK(last);
    attributeAffects(ia_setID, ca_clumpAttribute);
    attributeAffects(ia_activeSetID, ca_clumpAttribute);
    attributeAffects(ca_clumpAttribute, oa_clumpAttrChanged);
    return last;
}

YmMavoClumpCurveSet::~YmMavoClumpCurveSet() {
    if (m_listensForSaves) MMessage::removeCallback(m_saveCallback);
}

namespace {

// A ramp's place among the node's ramps, or -1.
int rampPlace(const MObject* ramp) {
    int place = 0;
    for (const AttrRow& row : rows()) {
        if (!row.ramp) continue;
        if (row.member == ramp) return place;
        ++place;
    }
    return -1;
}

constexpr unsigned kEntriesPerRamp = 65536;

}  // namespace

void YmMavoClumpCurveSet::beforeSave(void* node) {
    auto* self = static_cast<YmMavoClumpCurveSet*>(node);
    if (!self) return;
    MIntArray listed;
    for (const AttrRow& row : rows()) {
        if (!row.ramp) continue;
        const int place = rampPlace(row.member);
        const auto entries = self->m_entryHistory.find(row.member);
        if (entries == self->m_entryHistory.end()) continue;
        for (const auto& [index, history] : entries->second)
            if (index < kEntriesPerRamp && self->isLeftover(row.member, index))
                listed.append(int(unsigned(place) * kEntriesPerRamp + index));
    }
    MFnIntArrayData data;
    MStatus status;
    const MObject value = data.create(listed, &status);
    CLUMPSET_CHECK(status);
    if (status) CLUMPSET_CHECK(MPlug(self->thisMObject(), ia_rampLeftovers).setValue(value));
}

bool YmMavoClumpCurveSet::isLeftover(const MObject* ramp, unsigned index) const {
    const auto entries = m_entryHistory.find(ramp);
    if (entries == m_entryHistory.end()) return false;
    const auto entry = entries->second.find(index);
    if (entry == entries->second.end()) return false;
    const EntryHistory& history = entry->second;
    if (history.edits > 0) return false;
    return history.read ? readAsLeftover(ramp, index) : history.undone;
}

bool YmMavoClumpCurveSet::readAsLeftover(const MObject* ramp, unsigned index) const {
    const MObject value = MPlug(thisMObject(), ia_rampLeftovers).asMObject();
    if (value.isNull()) return true;
    MStatus status;
    MFnIntArrayData data(value, &status);
    if (!status) return true;
    const MIntArray listed = data.array();
    const int place = rampPlace(ramp);
    if (place < 0 || index >= kEntriesPerRamp) return false;
    const int code = int(unsigned(place) * kEntriesPerRamp + index);
    for (unsigned i = 0; i < listed.length(); ++i)
        if (listed[i] == code) return true;
    return false;
}

void YmMavoClumpCurveSet::postConstructor() {
    MStatus listening;
    m_saveCallback = MSceneMessage::addCallback(MSceneMessage::kBeforeSave, beforeSave, this, &listening);
    CLUMPSET_CHECK(listening);
    m_listensForSaves = bool(listening);
    for (MObject* ramp : {&ia_twistWeight, &ia_stochDefOpacity, &ia_volDefOpacity}) {
        MStatus status;
        MRampAttribute attr(thisMObject(), *ramp, &status);
        CLUMPSET_CHECK(status);
        // The host gives a new ramp one default entry; it is replaced, not kept beside the two.
        MIntArray indexes, interps;
        MFloatArray positions, values;
        attr.getEntries(indexes, positions, values, interps, &status);
        MFloatArray newPositions, newValues;
        MIntArray newInterps;
        newPositions.append(0), newPositions.append(1);
        newValues.append(1), newValues.append(1);
        newInterps.append(MRampAttribute::kSpline), newInterps.append(MRampAttribute::kSpline);
        attr.addEntries(newPositions, newValues, newInterps, &status);
        CLUMPSET_CHECK(status);
        if (indexes.length() == 1) {
            attr.deleteEntries(indexes, &status);
            CLUMPSET_CHECK(status);
        }
    }
}

MStatus YmMavoClumpCurveSet::updateSplineCVsByRampAttr(const MObject& rampAttribute, YMavoClumpAttrData::Ramp& keys) {
    MStatus status;
    MRampAttribute ramp(thisMObject(), rampAttribute, &status);
    if (!status) return status;
    MIntArray indexes, interps;
    MFloatArray positions, values;
    ramp.getEntries(indexes, positions, values, interps, &status);
    keys.clear();
    if (!status) return status;
    // The host's untouched default entry stands for a ramp without entries.
    if (YmMavoClumpHelpers::rampHoldsOnlyHostDefault(positions, values, interps)) return status;
    // The keys hold one entry per position: where entries share a position, the one of the highest logical
    // index is read, so that a key placed on an occupied position replaces the one there. An entry a
    // setAttr made is left by the setAttr's undo at the host's untouched defaults, at position 0 beside the
    // entry there: such an entry replaces none, and the ramp reads as it did before the edit. A key a user
    // drags onto that position with those values does replace the one there, and so does such a key that
    // an undo of a later edit set back to them: whether undos took back every edit the entry had since it
    // was made tells the two apart, and the scene keeps the leftovers' list with the entries.
    std::vector<unsigned> order(positions.length());
    for (unsigned i = 0; i < positions.length(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](unsigned a, unsigned b) { return indexes[a] < indexes[b]; });
    for (const unsigned i : order) {
        const unsigned index = unsigned(indexes[i]);
        if (keys.count(positions[i]) &&
            YmMavoClumpHelpers::isHostDefaultEntry(positions[i], values[i], interps[i]) &&
            isLeftover(&rampAttribute, index))
            continue;
        YsplineAttr::interpType code = YsplineAttr::interpType(1);
        switch (interps[i]) {
        case MRampAttribute::kNone: code = YsplineAttr::interpType(1); break;
        case MRampAttribute::kLinear: code = YsplineAttr::interpType(0); break;
        case MRampAttribute::kSmooth: code = YsplineAttr::interpType(3); break;
        case MRampAttribute::kSpline: code = YsplineAttr::interpType(2); break;
        default: code = YsplineAttr::interpType(0); break;
        }
        keys[positions[i]] = std::make_pair(values[i], code);
    }
    return status;
}

MStatus YmMavoClumpCurveSet::setDependentsDirty(const MPlug& plug, MPlugArray& affected) {
    // A field of a ramp's entry (position, value, interpolation), or the entry as a whole.
    MPlug entry = plug;
    if (entry.isChild()) entry = entry.parent();
    if (entry.isElement()) {
        const MObject ramp = entry.array().attribute();
        for (const AttrRow& row : rows()) {
            if (!row.ramp || ramp != *row.member) continue;
            const unsigned index = entry.logicalIndex();
            EntryHistory& history = m_entryHistory[row.member][index];
            if (MFileIO::isReadingFile()) {
                history = EntryHistory{};
                history.read = true;
            } else if (MGlobal::isUndoing()) {
                --history.edits;
                history.undone = true;
            } else {
                ++history.edits;
            }
            break;
        }
    }
    return MPxLocatorNode::setDependentsDirty(plug, affected);
}

MStatus YmMavoClumpCurveSet::writeParameters(const MObject& setNode, const YMavoClumpAttrData& fields) {
    MStatus result = MS::kSuccess;
    const auto keep = [&](const MStatus& status) {
        if (!status && result) result = status;
    };
    // The same rows the evaluation stores from, so that no field is left holding another set's value.
    for (const AttrRow& row : rows()) {
        if (row.ramp) {
            keep(YmMavoClumpHelpers::copyRampDataToNodeAttribute(fields.*row.ramp, setNode, *row.member));
        } else if (row.read) {
            MPlug plug(setNode, *row.member);
            const double v = row.read(fields);
            keep(row.kind == Kind::Bool  ? plug.setBool(v != 0.0)
                 : row.kind == Kind::Int ? plug.setInt(int(v))
                                         : plug.setDouble(v));
        }
    }
    return result;
}

MStatus YmMavoClumpCurveSet::compute(const MPlug& plug, MDataBlock& data) {
    MStatus status;
    if (plug == oa_clumpAttrChanged) {
        std::vector<double> scalars;
        for (const AttrRow& row : rows()) {
            if (!row.assign) continue;
            const MDataHandle h = data.inputValue(*row.member, &status);
            CLUMPSET_CHECK(status);
            scalars.push_back(row.kind == Kind::Bool ? double(h.asBool())
                              : row.kind == Kind::Int ? double(h.asInt())
                                                      : h.asDouble());
        }
        MDataHandle out = data.outputValue(oa_clumpAttrChanged, &status);
        CLUMPSET_CHECK(status);
        auto* value = dynamic_cast<YmMavoClumpAttribute*>(out.asPluginData());
        if (value) {
            YMavoClumpAttrData& fields = *value->data();
            std::size_t k = 0;
            for (const AttrRow& row : rows()) {
                if (row.ramp) {
                    MStatus rampStatus = updateSplineCVsByRampAttr(*row.member, fields.*row.ramp);
                    CLUMPSET_CHECK(rampStatus);
                } else if (row.assign) {
                    row.assign(fields, scalars[k++]);
                }
            }
            MStatus saved = saveAttributeByName(data, value);
            CLUMPSET_CHECK(saved);
            // The fields were written in place: handing the same value to the handle again would give
            // it a second owner.
        } else {
            MObject holder;
            MStatus made;
            if (newValue(holder, made)) {
                made = out.set(holder);
                CLUMPSET_CHECK(made);
            }
            CLUMPSET_CHECK(made);
        }
    }
    status = data.setClean(plug);
    CLUMPSET_CHECK(status);
    return status;
}

MStatus YmMavoClumpCurveSet::saveAttributeByName(MDataBlock& data, YmMavoClumpAttribute* value) {
    MStatus status;
    MArrayDataHandle array = data.outputArrayValue(ca_clumpAttribute, &status);
    CLUMPSET_CHECK(status);
    if (!status || !value) return MS::kFailure;
    const int active = data.inputValue(ia_activeSetID).asInt();
    const unsigned count = array.elementCount();
    if (count == 0) {
        MArrayDataBuilder builder = array.builder(&status);
        CLUMPSET_CHECK(status);
        MDataHandle element = builder.addElement(0, &status);
        CLUMPSET_CHECK(status);
        MObject holder;
        if (YmMavoClumpAttribute* first = newValue(holder, status)) {
            first->copy(*value);
            element.set(holder);
        }
        status = array.set(builder);
        CLUMPSET_CHECK(status);
        return status;
    }
    // Only the active set's own element is written: an id past the elements, one equal to their count
    // or a logical index without element stores nothing.
    if (unsigned(active) >= count) return MS::kSuccess;
    if (!array.jumpToElement(unsigned(active))) return MS::kSuccess;
    MDataHandle element = array.outputValue(&status);
    CLUMPSET_CHECK(status);
    if (auto* stored = dynamic_cast<YmMavoClumpAttribute*>(element.asPluginData())) {
        stored->copy(*value);  // in place, as every holder of its parameters expects
    } else {
        MObject holder;
        if (YmMavoClumpAttribute* fresh = newValue(holder, status)) {
            fresh->copy(*value);
            element.set(holder);
        }
    }
    return MS::kSuccess;
}
