#pragma once
// The Maya-free half of ymMavoClump: its flag table, the choice of one operation and the reading
// of its parameters, the phantom end points and resampling of the curves it builds, and the
// codecs of the legacy clump arrays that fur nodes keep in scenes. Tests and fuzz targets run all
// of it headless; the command adapts the host's argument database and scene data to it.

#include <orvo/Yvec3.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace YmMavoClumpCore {

/// What one call runs; the value is what the operation flag stores.
enum Operation : std::int32_t {
    kNone = 0,
    kHelp = 1,
    kDetectClumps = 2,
    kDetectJointClumps = 3,
    kExtractJointCurves = 4,
    kBuildClumpCurves = 5,
    kBuildClumpGeometry = 6,
    kConvertFromLegacy = 7,
    kConvertToLegacy = 8,
    kCreateFromWireClump = 9,
    kRebindMembership = 10,
    kClumpFractionOfStrands = 11,
    kLockClumpCurves = 12,
    kUnlockClumpCurves = 13,
    kCreateClumpCurveSet = 14,
    kPruneClumpCurveSet = 15,
    kPruneClumpCurve = 16,
    kSwitchToClumpCurveSet = 17,
    kSwitchByClumpCurve = 18,
    kMoveCurveToSet = 19,
    kAddCurvesToClump = 20,
    kUpdateOriginalShapes = 21,
    kResetClumpStrandLength = 22,
    kResizeCurveFromStrands = 23,
    kJitterClumpStrands = 24,
    kRecoverClumpCurves = 25,
    kEditClumpsWithinRadius = 26,
    kSetEnabledClumps = 27,
    kSetEnabledByClumpCurves = 28,
    kClearEnabledClumps = 29,
    kRecalculateClumpMeshMembership = 30,
    kClumpFromDetection = 31,
    kClumpPelt = 32,
    kAddPeltToClump = 33,
};

/// Whether an operation works on the clump curves of the selection grouped by clump tool node
/// rather than on the selected fur nodes.
bool TargetsClumpCurves(std::int32_t operation);

enum class ArgType { kLong, kDouble, kString };

struct FlagSpec {
    const char* shortName;
    const char* longName;
    std::vector<ArgType> arguments;
};

/// Every flag of the command in the order the syntax adds them.
const std::vector<FlagSpec>& Flags();

/// The command's parameters, as parsing leaves them.
struct Parameters {
    std::int32_t operation = kNone;
    std::string attrName = "ClumpID";
    std::string legacyRegion;
    double radius = 1.0;
    double rootTipBias = 0.0;
    std::uint32_t numNeighbours = 8;
    std::uint32_t clumpCount = 0;
    std::int32_t bisectMode = 0;
    std::int32_t clumpIndex = -1;
    std::int32_t radialDivisions = 0;
    double segmentLength = 0.0;
    double strandLengthRatio = 0.0;
    bool buildLegacyCurves = false;
    bool preserveClumpNumbering = false;
    bool radiusGiven = false;
    bool freeze = false;
    double strandFraction = 0.0;
    std::int32_t cvsPerCurve = 0;
    double minimumStrandLength = 0.0;
    bool useCurveDensity = false;
    bool useCurveCount = false;
    std::int32_t setIndex = -1;
    double resizeRadius = 0.0;
    bool noScale = false;
    bool searchBindStrands = false;
    bool growOrTrim = false;
    double jitterLow = 0.0;
    double jitterHigh = 1.0;
    double jitterEffect = 1.0;
    double clumpEffectRadius = 1.0;
    std::string clumpRegion;
};

/// The flags of one command line, as the host's argument database answers for them (by short
/// name). A getter that cannot read its argument returns false and leaves the value alone.
class FlagReader {
public:
    virtual ~FlagReader() = default;
    virtual bool isSet(const char* flag) const = 0;
    virtual bool getInt(const char* flag, unsigned index, int& value) const = 0;
    virtual bool getDouble(const char* flag, unsigned index, double& value) const = 0;
    virtual bool getString(const char* flag, unsigned index, std::string& value) const = 0;
};

/// What parsing has to tell: errors go to the host's error display, warnings to the warning stream.
struct ParseMessages {
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
};

/// Chooses the one operation of the flags and reads its parameters. False when two operations are
/// given, a bisect mode is unknown, -makeTubes comes without a surface operation, or no operation
/// is given (the last without a message).
bool ParseFlags(const FlagReader& flags, Parameters& parameters, ParseMessages& messages);

/// Control points of the uniform cubic B-spline through a polyline's two ends: the n points with a
/// phantom point mirrored past each end (2 v0 - v1 first, 2 v(n-1) - v(n-2) last). Fewer than two
/// points give them unchanged.
std::vector<Yvec3<float>> PhantomEndPoints(const Yvec3<float>* points, std::size_t n);

/// The knot values 0, 1, ..., n + 3 of the uniform B-spline over n + 2 such control points, without
/// the two end values the host leaves out.
std::vector<float> UniformKnotValues(std::size_t n);

/// How many resampled points a representative strand of polyline length `length` gets for the
/// segment length s: 0 (keep the strand's own points) when s is not positive or the strand is
/// shorter than one segment, else at least 4.
std::size_t ResampledPointCount(double length, double segmentLength);

// ---- Legacy clump arrays ----

/// Clump ids of `strandCount` strands from a legacy membership list (for each clump its member
/// count, then its members). -1 for strands in no group; members outside the groom are passed
/// over; a count running past the list takes what remains and ends it; a negative count has no
/// members.
std::vector<int> DecodeLegacyMembership(const int* list, std::size_t length, std::size_t strandCount);

/// A legacy membership list from strands sorted by clump id, taken as unsigned (no clump, -1,
/// last). Without preserveNumbering one group per distinct id in increasing order, renumbering the
/// clumps by place; with it one group per id up to the largest, an empty clump giving a lone 0.
/// `clumps` receives the number of groups.
std::vector<int> EncodeLegacyMembership(const std::vector<std::pair<int, int>>& idAndStrand,
                                        bool preserveNumbering, std::size_t& clumps);

/// One clump of the legacy arrays as recovery reads it.
struct LegacyClump {
    std::vector<int> members;
    std::size_t firstCv = 0;
    std::size_t cvCount = 0;
};

/// Reads the legacy membership list, CV counts and the length of the CV list into clumps. A
/// member count or CV count that is negative or runs past its array damages the whole set: false,
/// no clumps, and `error` names the attribute (with the region suffix given).
bool ReadLegacyClumps(const int* index, std::size_t indexLength, const int* cvCounts, std::size_t clumpCount,
                      std::size_t cvLength, const std::string& suffix, std::vector<LegacyClump>& clumps,
                      std::string& error);

/// The strand-to-clump map of a membership list: clump k for every member of group k (empty groups
/// numbered too; a strand listed twice keeps the later clump; negative members passed over). False,
/// with the map empty, for a damaged list (a count negative or running past the end).
bool ClumpMapFromMembership(const int* index, std::size_t length,
                            std::map<std::uint64_t, std::uint64_t>& map);

/// A number in C's "%f" form, as the MEL the command queues writes a radius.
std::string FixedSixDecimals(double value);

}  // namespace YmMavoClumpCore
