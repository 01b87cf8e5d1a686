#include <maya/MFnCompoundAttribute.h>
#include <maya/MFnEnumAttribute.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MIntArray.h>
#include <maya/MRampAttribute.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "detail/Graph.h"

namespace {

struct Entry {
    int index;
    float position, value;
    int interp;
};

}  // namespace

MRampAttribute::MRampAttribute(const MPlug& plug, MStatus* status) : fPlug(plug) {
    const bool ok = isCurveRamp();
    if (!ok) fPlug = MPlug();
    if (status) *status = ok ? MStatus::kSuccess : MStatus::kInvalidParameter;
}

MRampAttribute::MRampAttribute(const MObject& node, const MObject& attribute, MStatus* status)
    : MRampAttribute(MPlug(node, attribute), status) {}

MObject MRampAttribute::createCurveRamp(const MString& longName, const MString& shortName, MStatus* status) {
    MFnNumericAttribute numeric;
    MFnEnumAttribute enumeration;
    MFnCompoundAttribute compound;
    MObject position = numeric.create(longName + "_Position", shortName + "p", MFnNumericData::kFloat, 0.0);
    MObject value = numeric.create(longName + "_FloatValue", shortName + "fv", MFnNumericData::kFloat, 0.0);
    MObject interp = enumeration.create(longName + "_Interp", shortName + "i", kLinear);
    enumeration.addField("None", kNone);
    enumeration.addField("Linear", kLinear);
    enumeration.addField("Smooth", kSmooth);
    enumeration.addField("Spline", kSpline);
    MObject ramp = compound.create(longName, shortName, status);
    compound.addChild(position);
    compound.addChild(value);
    compound.addChild(interp);
    compound.setArray(true);
    return ramp;
}

bool MRampAttribute::isCurveRamp(MStatus* status) const {
    if (status) *status = MStatus::kSuccess;
    if (fPlug.isNull() || !fPlug.isArray() || fPlug.numChildren() != 3) return false;
    MFnAttribute c0(fPlug.attribute());
    MFnCompoundAttribute parent(fPlug.attribute());
    return MFnAttribute(parent.child(1)).name() == c0.name() + "_FloatValue";
}

unsigned int MRampAttribute::getNumEntries(MStatus* status) {
    return fPlug.numElements(status);
}

static std::vector<Entry> readEntries(const MPlug& plug) {
    std::vector<Entry> entries;
    for (unsigned int i = 0; i < plug.numElements(); ++i) {
        MPlug e = plug.elementByPhysicalIndex(i);
        entries.push_back({static_cast<int>(e.logicalIndex()), e.child(0u).asFloat(), e.child(1u).asFloat(),
                           e.child(2u).asInt()});
    }
    return entries;
}

void MRampAttribute::getEntries(MIntArray& indexes, MFloatArray& positions, MFloatArray& values,
                                MIntArray& interps, MStatus* status) {
    indexes.clear(), positions.clear(), values.clear(), interps.clear();
    if (fPlug.isNull()) {
        if (status) *status = MStatus::kInvalidParameter;
        return;
    }
    for (const Entry& e : readEntries(fPlug)) {
        indexes.append(e.index);
        positions.append(e.position);
        values.append(e.value);
        interps.append(e.interp);
    }
    if (status) *status = MStatus::kSuccess;
}

void MRampAttribute::addEntries(MFloatArray& positions, MFloatArray& values, MIntArray& interps,
                                MStatus* status) {
    MStatus result =
        fPlug.isNull() || positions.length() != values.length() || positions.length() != interps.length()
            ? MStatus::kInvalidParameter
            : MStatus::kSuccess;
    if (result) {
        MIntArray existing;
        fPlug.getExistingArrayAttributeIndices(existing);
        int next = 0;
        for (int i : existing) next = std::max(next, i + 1);
        for (unsigned int i = 0; i < positions.length(); ++i) {
            MPlug e = fPlug.elementByLogicalIndex(static_cast<unsigned int>(next++));
            e.child(0u).setValue(positions[i]);
            e.child(1u).setValue(values[i]);
            e.child(2u).setValue(static_cast<short>(interps[i]));
        }
    }
    if (status) *status = result;
}

void MRampAttribute::deleteEntries(MIntArray& indexes, MStatus* status) {
    MStatus result = fPlug.isNull() ? MStatus::kInvalidParameter : MStatus::kSuccess;
    // A ramp keeps at least one entry: a deletion that would take the last ones fails and deletes
    // nothing (reference: "Any attempt to delete the last of a ramp's entries will fail").
    if (result) {
        MIntArray existing;
        fPlug.getExistingArrayAttributeIndices(existing);
        unsigned int remaining = existing.length();
        for (unsigned int e = 0; e < existing.length(); ++e)
            for (unsigned int i = 0; i < indexes.length(); ++i)
                if (indexes[i] == existing[e]) {
                    --remaining;
                    break;
                }
        if (existing.length() > 0 && remaining == 0) result = MStatus::kFailure;
    }
    const MayaInternal::PlugRef* ref = MayaInternal::plugRef(fPlug);
    for (unsigned int i = 0; result && i < indexes.length(); ++i)
        result = indexes[i] < 0 ? MStatus::kInvalidParameter
                                : MayaInternal::Graph::instance().removeElement(
                                      *ref, static_cast<unsigned int>(indexes[i]));
    if (status) *status = result;
}

void MRampAttribute::setValueAtIndex(float value, unsigned int index, MStatus* status) {
    MStatus s = fPlug.elementByLogicalIndex(index).child(1u).setValue(value);
    if (status) *status = s;
}

void MRampAttribute::setPositionAtIndex(float position, unsigned int index, MStatus* status) {
    MStatus s = fPlug.elementByLogicalIndex(index).child(0u).setValue(position);
    if (status) *status = s;
}

void MRampAttribute::setInterpolationAtIndex(MInterpolation interp, unsigned int index, MStatus* status) {
    MStatus s = fPlug.elementByLogicalIndex(index).child(2u).setValue(static_cast<short>(interp));
    if (status) *status = s;
}

void MRampAttribute::getValueAtPosition(float position, float& value, MStatus* status) {
    std::vector<Entry> entries = readEntries(fPlug);
    value = 0;
    if (fPlug.isNull() || entries.empty()) {
        MStatus s = fPlug.isNull() ? MStatus::kInvalidParameter : MStatus::kSuccess;
        if (status) *status = s;
        return;
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.position < b.position; });
    if (position <= entries.front().position) {
        value = entries.front().value;
    } else if (position >= entries.back().position) {
        value = entries.back().value;
    } else {
        size_t k = 0;
        while (k + 1 < entries.size() && entries[k + 1].position <= position) ++k;
        const Entry& a = entries[k];
        const Entry& b = entries[k + 1];
        const float span = b.position - a.position;
        const float t = span > 0 ? (position - a.position) / span : 0.0f;
        switch (a.interp) {
            case kNone:
                value = a.value;
                break;
            case kSmooth:
                value = a.value + (b.value - a.value) * (t * t * (3 - 2 * t));
                break;
            case kSpline: {
                // Catmull-Rom through the neighbouring entries, ends repeated.
                const float p0 = k > 0 ? entries[k - 1].value : a.value;
                const float p3 = k + 2 < entries.size() ? entries[k + 2].value : b.value;
                const float t2 = t * t, t3 = t2 * t;
                value = 0.5f *
                        (2 * a.value + (b.value - p0) * t + (2 * p0 - 5 * a.value + 4 * b.value - p3) * t2 +
                         (3 * a.value - p0 - 3 * b.value + p3) * t3);
                break;
            }
            default:
                value = a.value + (b.value - a.value) * t;
                break;
        }
    }
    if (status) *status = MStatus::kSuccess;
}
