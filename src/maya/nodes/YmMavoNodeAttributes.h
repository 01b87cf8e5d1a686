#pragma once
// Attribute set-up and ramp sampling shared by the deformer nodes. Every failing host call is reported
// through MStatus::pAPIerror with the calling node's source file and line, and the work goes on.
#include <maya/MFnNumericData.h>
#include <maya/MObject.h>
#include <maya/MRampAttribute.h>
#include <maya/MStatus.h>

#include <initializer_list>
#include <limits>
#include <utility>
#include <vector>

namespace YmMavoNodeAttributes {

/// A limit that is not set.
constexpr double kNoLimit = std::numeric_limits<double>::quiet_NaN();

/// Flags that differ from Maya's defaults for a fresh attribute.
struct Flags {
    bool hidden = false;
    bool storable = true;
};

void report(const MStatus& status, const char* file, int line);

/// A numeric attribute with its hard minimum and maximum and its soft maximum (kNoLimit for none).
MObject numeric(const char* longName, const char* shortName, MFnNumericData::Type type, double value,
                double minimum, double maximum, double softMaximum, Flags flags, const char* file, int line);
/// A boolean attribute.
MObject flag(const char* longName, const char* shortName, bool value, Flags flags, const char* file, int line);
/// The "Roots" 0 / "Tips" 1 enum of the expanded-binding and smoothing keys, default Tips.
MObject rootsOrTips(const char* longName, const char* shortName, const char* file, int line);
/// A string attribute without a default.
MObject text(const char* longName, const char* shortName, bool hidden, const char* file, int line);

/// The `time` input whose change dirties a node's output: frame 0 in film units, hidden, not stored.
MObject timeInput(const char* file, int line);
/// The hidden `currentPoseNurbs` array of guide curves.
MObject guideCurvesInput(const char* file, int line);

/// Fills the table with the ramp's values at positions i / (n - 1). A failing look-up is reported and
/// its entry still written; the result is the last failing status, or success.
MStatus sampleRamp(MRampAttribute& ramp, std::vector<float>& table, const char* file, int line);

/// The entries a table was last sampled from, and the table as it was then.
struct RampSamples {
    std::vector<int> indexes, interpolations;
    std::vector<float> positions, values, table;
    bool valid = false;
};
/// As sampleRamp, but only when the ramp's entries or the table changed since the samples were kept:
/// one entry read instead of one per table entry on an evaluation that changed neither.
MStatus sampleRamp(MRampAttribute& ramp, std::vector<float>& table, RampSamples& kept, const char* file, int line);

/// Adds linear entries (position, value) to a new node's curve ramp, from its postConstructor; nothing
/// while a scene is read, which brings the node's entries itself.
void addRampEntries(const MObject& node, const MObject& rampAttribute,
                    std::initializer_list<std::pair<float, float>> positionsAndValues, const char* file, int line);

}  // namespace YmMavoNodeAttributes
