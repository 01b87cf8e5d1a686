#include "YmMavoNodeAttributes.h"

#include <maya/MFileIO.h>
#include <maya/MFloatArray.h>
#include <maya/MFnEnumAttribute.h>
#include <maya/MIntArray.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MFnUnitAttribute.h>
#include <maya/MTime.h>

namespace YmMavoNodeAttributes {

void report(const MStatus& status, const char* file, int line) {
    if (!status) status.pAPIerror(file, line);
}

MObject numeric(const char* longName, const char* shortName, MFnNumericData::Type type, double value,
                double minimum, double maximum, double softMaximum, Flags flags, const char* file, int line) {
    MFnNumericAttribute fn;
    MStatus status;
    MObject a = fn.create(longName, shortName, type, value, &status);
    report(status, file, line);
    // A limit that is not a number is not set.
    if (minimum == minimum) report(fn.setMin(minimum), file, line);
    if (maximum == maximum) report(fn.setMax(maximum), file, line);
    if (softMaximum == softMaximum) report(fn.setSoftMax(softMaximum), file, line);
    if (flags.hidden) report(fn.setHidden(true), file, line);
    if (!flags.storable) report(fn.setStorable(false), file, line);
    return a;
}

MObject flag(const char* longName, const char* shortName, bool value, Flags flags, const char* file, int line) {
    return numeric(longName, shortName, MFnNumericData::kBoolean, value ? 1.0 : 0.0, kNoLimit, kNoLimit, kNoLimit,
                   flags, file, line);
}

MObject rootsOrTips(const char* longName, const char* shortName, const char* file, int line) {
    MFnEnumAttribute fn;
    MStatus status;
    MObject a = fn.create(longName, shortName, 1, &status);
    report(status, file, line);
    report(fn.addField("Roots", 0), file, line);
    report(fn.addField("Tips", 1), file, line);
    return a;
}

MObject text(const char* longName, const char* shortName, bool hidden, const char* file, int line) {
    MFnTypedAttribute fn;
    MStatus status;
    MObject a = fn.create(longName, shortName, MFnData::kString, MObject::kNullObj, &status);
    report(status, file, line);
    if (hidden) report(fn.setHidden(true), file, line);
    return a;
}

MObject timeInput(const char* file, int line) {
    MFnUnitAttribute fn;
    MStatus status;
    MObject a = fn.create("time", "t", MTime(0.0, MTime::kFilm), &status);
    report(status, file, line);
    report(fn.setHidden(true), file, line);
    report(fn.setStorable(false), file, line);
    return a;
}

MObject guideCurvesInput(const char* file, int line) {
    MFnTypedAttribute fn;
    MStatus status;
    MObject a = fn.create("currentPoseNurbs", "cns", MFnData::kNurbsCurve, MObject::kNullObj, &status);
    report(status, file, line);
    report(fn.setArray(true), file, line);
    report(fn.setHidden(true), file, line);
    return a;
}

MStatus sampleRamp(MRampAttribute& ramp, std::vector<float>& table, const char* file, int line) {
    MStatus result = MStatus::kSuccess;
    const std::size_t n = table.size();
    for (std::size_t i = 0; i < n; ++i) {
        float value = 0.0f;
        MStatus lookup;
        ramp.getValueAtPosition(n > 1 ? float(i) / float(n - 1) : 0.0f, value, &lookup);
        if (!lookup) {
            lookup.pAPIerror(file, line);
            result = lookup;
        }
        table[i] = value;
    }
    return result;
}

MStatus sampleRamp(MRampAttribute& ramp, std::vector<float>& table, RampSamples& kept, const char* file, int line) {
    MIntArray indexes, interpolations;
    MFloatArray positions, values;
    MStatus status;
    ramp.getEntries(indexes, positions, values, interpolations, &status);
    report(status, file, line);
    if (!status) {
        kept.valid = false;
        return sampleRamp(ramp, table, file, line);
    }
    const auto same = [](const auto& array, const auto& vector) {
        if (array.length() != vector.size()) return false;
        for (unsigned int i = 0; i < array.length(); ++i)
            if (!(array[i] == vector[i])) return false;
        return true;
    };
    if (kept.valid && table == kept.table && same(indexes, kept.indexes) && same(positions, kept.positions) &&
        same(values, kept.values) && same(interpolations, kept.interpolations))
        return MStatus::kSuccess;
    const MStatus sampled = sampleRamp(ramp, table, file, line);
    kept.valid = bool(sampled);
    const auto copy = [](const auto& array, auto& vector) {
        vector.resize(array.length());
        for (unsigned int i = 0; i < array.length(); ++i) vector[i] = array[i];
    };
    copy(indexes, kept.indexes);
    copy(interpolations, kept.interpolations);
    copy(positions, kept.positions);
    copy(values, kept.values);
    kept.table = table;
    return sampled;
}

void addRampEntries(const MObject& node, const MObject& rampAttribute,
                    std::initializer_list<std::pair<float, float>> positionsAndValues, const char* file, int line) {
    // A node made while a scene is read gets its entries from the scene: added here as well, they would
    // come back beside the stored ones, entries the user deleted among them.
    if (MFileIO::isReadingFile()) return;
    MStatus status;
    MRampAttribute ramp(node, rampAttribute, &status);
    report(status, file, line);
    if (!status) return;
    // A new ramp may come with one entry of its own (the 2022 reference gives it one at position 0 with
    // value 0): that entry becomes the first, so that the node holds exactly the entries given here.
    MIntArray existing, existingInterpolations;
    MFloatArray existingPositions, existingValues;
    ramp.getEntries(existing, existingPositions, existingValues, existingInterpolations, &status);
    report(status, file, line);
    auto entry = positionsAndValues.begin();
    if (status && existing.length() == 1 && entry != positionsAndValues.end()) {
        const unsigned int index = static_cast<unsigned int>(existing[0]);
        ramp.setPositionAtIndex(entry->first, index, &status);
        report(status, file, line);
        ramp.setValueAtIndex(entry->second, index, &status);
        report(status, file, line);
        ramp.setInterpolationAtIndex(MRampAttribute::kLinear, index, &status);
        report(status, file, line);
        ++entry;
    }
    MFloatArray positions, values;
    MIntArray interpolations;
    for (; entry != positionsAndValues.end(); ++entry) {
        positions.append(entry->first);
        values.append(entry->second);
        interpolations.append(MRampAttribute::kLinear);
    }
    if (positions.length() == 0) return;
    ramp.addEntries(positions, values, interpolations, &status);
    report(status, file, line);
}

}  // namespace YmMavoNodeAttributes
