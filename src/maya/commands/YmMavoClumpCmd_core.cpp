/*
 * Turns command flags into a single operation with its parameters, and packs, unpacks and checks
 * the legacy clump arrays; a few helpers prepare curve points, knots and point counts. ParseFlags
 * runs a short-lived Parser that reads through a FlagReader and writes into the caller's
 * Parameters and ParseMessages. The membership list is a run of groups, each a count followed by
 * its members: 2, 5, 7, 0, 1, 3 means {5, 7}, an empty group and {3}. Decoding for conversion
 * tolerates damaged lists, while the two readers used for building curves and networks refuse
 * them. No function keeps state between calls.
 */
#include "YmMavoClumpCmd_core.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace YmMavoClumpCore {

namespace {

using A = ArgType;

// One place for the flag names, so that the syntax and the parser cannot drift apart.
const std::vector<FlagSpec> kFlags = {
    {"-h", "-help", {}},
    {"-an", "-attrName", {A::kString}},
    {"-ram", "-rebindMembershipForActiveSet", {}},
    {"-cfw", "-createFromWireClump", {}},
    {"-frz", "-freezeClump", {}},
    {"-wcr", "-wireClumpRadius", {A::kDouble}},
    {"-clp", "-clumpPelt", {}},
    {"-clr", "-clumpPeltRadius", {A::kDouble}},
    {"-apc", "-addPeltToClump", {A::kLong}},
    {"-lc", "-lockClumpCurves", {}},
    {"-ulc", "-unlockClumpCurves", {}},
    {"-ccm", "-createClumpCurveSet", {}},
    {"-pcs", "-pruneClumpCurveSet", {}},
    {"-pcc", "-pruneClumpCurve", {}},
    {"-swc", "-switchToClumpCurveSet", {A::kLong}},
    {"-sbc", "-switchByClumpCurve", {}},
    {"-mcs", "-moveCurveToSet", {}},
    {"-acc", "-addCurvesToClump", {A::kLong}},
    {"-uos", "-updateOriginalShapesForClumpedStrands", {}},
    {"-rst", "-resetClumpStrandLength", {}},
    {"-rcs", "-resizeCurveFromStrands", {A::kDouble}},
    {"-ns", "-noScale", {}},
    {"-b", "-searchBindStrands", {}},
    {"-grw", "-growOrTrimCurves", {}},
    {"-jtr", "-jitterClumpStrands", {A::kDouble, A::kDouble}},
    {"-eff", "-jitterEffects", {A::kDouble}},
    {"-cfs", "-clumpFractionOfStrands", {A::kDouble}},
    {"-msl", "-minimumStrandLength", {A::kDouble}},
    {"-ccd", "-convertUsingCurveDensity", {}},
    {"-ccc", "-convertUsingCurveCount", {}},
    {"-ncv", "-numCvsOnCurves", {A::kLong}},
    {"-rcc", "-recoverClumpCurves", {}},
    {"-rcr", "-recoverClumpCurvesClumpRegionName", {A::kString}},
    {"-edc", "-editClumpsWithinRadius", {A::kDouble}},
    {"-cer", "-clumpEffectRadius", {A::kDouble}},
    {"-ses", "-setEnabledClumps", {A::kLong}},
    {"-sec", "-setEnabledByClumpCurves", {A::kLong}},
    {"-cec", "-clearEnabledClumps", {}},
    {"-rcm", "-recalculateClumpMeshMembership", {}},
    {"-cdd", "-clumpFromDetection", {}},
    {"-cdr", "-clumpFromDetectionClumpRegionName", {A::kString}},
    {"-dc", "-detectClumps", {A::kLong}},
    {"-djc", "-detectJointClumps", {A::kLong}},
    {"-ejc", "-extractJointCurves", {}},
    {"-r", "-radius", {A::kDouble}},
    {"-nn", "-numNgbs", {A::kLong}},
    {"-rtb", "-rootTipBias", {A::kDouble}},
    {"-bm", "-bisectMode", {A::kString}},
    {"-bc", "-buildCurve", {A::kLong}},
    {"-bac", "-buildAllCurves", {}},
    {"-bs", "-buildSurface", {A::kLong}},
    {"-bas", "-buildAllSurfaces", {}},
    {"-slt", "-strandLengthThreshold", {A::kDouble}},
    {"-csl", "-curveSegmentLen", {A::kDouble}},
    {"-mt", "-makeTubes", {A::kDouble, A::kLong}},
    {"-cfl", "-convertFromLegacy", {A::kString}},
    {"-ctl", "-convertToLegacy", {A::kString}},
    {"-blc", "-buildLegacyCurves", {}},
    {"-pcn", "-preserveClumpsNumbering", {}},
};

// Holds references only, so the reader, parameters and messages must outlive it. The checks in
// run() go flag by flag in a fixed order, and the first failure ends the parse with false.
class Parser {
public:
    Parser(const FlagReader& flags, Parameters& p, ParseMessages& m) : f(flags), p(p), m(m) {}

    // Chooses an operation; a second one is refused once and ends the parse.
    bool choose(std::int32_t operation) {
        // Parameters must arrive with operation set to kNone; any other value makes the first
        // operation flag look like a second one.
        if (p.operation != kNone) {
            if (!conflict) m.errors.emplace_back("Only one operation can be executed at a time.");
            conflict = true;
            return false;
        }
        p.operation = operation;
        return true;
    }
    void readDouble(const char* flag, double& value) const {
        // An absent flag leaves the value as it was, so whatever Parameters held before the parse
        // acts as the default.
        if (f.isSet(flag)) f.getDouble(flag, 0, value);
    }
    void readString(const char* flag, std::string& value) const {
        if (f.isSet(flag)) f.getString(flag, 0, value);
    }
    // A count; a negative one is refused rather than read as a huge one.
    bool readUnsigned(const char* flag, std::uint32_t& value) {
        int v = 0;
        // An absent flag or an unreadable argument is not an error here: the method returns true
        // and the earlier value stays. Only a negative number fails.
        if (!f.isSet(flag) || !f.getInt(flag, 0, v)) return true;
        if (v < 0) {
            m.errors.push_back("The count of " + std::string(flag) +
                               " cannot be negative: " + std::to_string(v));
            return false;
        }
        value = std::uint32_t(v);
        return true;
    }
    // Every real number given to any flag: none of them (radii, ratios, lengths, biases) has a meaning
    // that is not a finite number, so one that is not is refused by its flag before any is used.
    bool numbersFinite() {
        // The walk covers the whole flag table, so a bad number is refused even when its flag does
        // not belong to the chosen operation.
        for (const FlagSpec& flag : kFlags) {
            if (!f.isSet(flag.shortName)) continue;
            for (unsigned i = 0; i < flag.arguments.size(); ++i) {
                double v = 0.0;
                // The finite test is reached only after a successful read, since v means nothing
                // otherwise. Integer arguments are passed over, so of the pair given to -mt only
                // the first is tested.
                if (flag.arguments[i] != ArgType::kDouble || !f.getDouble(flag.shortName, i, v) ||
                    std::isfinite(v))
                    continue;
                m.errors.push_back(std::string("The value of ") + flag.longName +
                                   " must be a finite number, not " +
                                   (std::isnan(v) ? "nan"
                                    : v > 0       ? "inf"
                                                  : "-inf") +
                                   ".");
                return false;
            }
        }
        return true;
    }
    // The neighbour count of detection; a negative one is refused rather than read as a huge one.
    bool readNeighbourCount() {
        int v = 0;
        if (!f.isSet("-nn") || !f.getInt("-nn", 0, v)) return true;
        if (v < 0) {
            m.errors.push_back("The number of neighbours (-numNgbs) cannot be negative: " +
                               std::to_string(v));
            return false;
        }
        p.numNeighbours = std::uint32_t(v);
        return true;
    }
    // -freezeClump and -wireClumpRadius, shared by the wire and the fraction operations.
    void readWireParameters() {
        // The fields are reset first, so values from before the parse cannot leak in. Without -wcr
        // the radius is -1 and radiusGiven is false; with -wcr 2.5 they become 2.5 and true.
        p.freeze = f.isSet("-frz");
        p.radiusGiven = false;
        p.radius = -1.0;
        if (f.isSet("-wcr")) {
            p.radiusGiven = true;
            f.getDouble("-wcr", 0, p.radius);
        }
    }

    bool run() {
        // Operations that need nothing more than the flag itself to be chosen. The order of the
        // rows does not pick a winner: two set flags from this table end in the conflict error, -h
        // included.
        static const std::pair<const char*, std::int32_t> plain[] = {
            {"-h", kHelp},
            {"-ram", kRebindMembership},
            {"-lc", kLockClumpCurves},
            {"-ulc", kUnlockClumpCurves},
            {"-ccm", kCreateClumpCurveSet},
            {"-pcs", kPruneClumpCurveSet},
            {"-pcc", kPruneClumpCurve},
            {"-sbc", kSwitchByClumpCurve},
            {"-mcs", kMoveCurveToSet},
            {"-uos", kUpdateOriginalShapes},
            {"-rst", kResetClumpStrandLength},
            {"-sec", kSetEnabledByClumpCurves},
            {"-cec", kClearEnabledClumps},
            {"-rcm", kRecalculateClumpMeshMembership},
        };
        // Runs before any operation is chosen, so the later clamps and comparisons never meet a
        // nan or an infinity.
        if (!numbersFinite()) return false;
        // The short-circuit matters: choose() has a side effect and must be called only for flags
        // that are set.
        for (const auto& [flag, operation] : plain)
            if (f.isSet(flag) && !choose(operation)) return false;

        for (const auto& [flag, operation] :
             {std::pair{"-dc", kDetectClumps}, std::pair{"-djc", kDetectJointClumps}}) {
            if (!f.isSet(flag)) continue;
            // Both detection flags go through choose(), so giving -dc and -djc together is refused
            // rather than letting the second count overwrite the first.
            if (!choose(operation)) return false;
            if (!readUnsigned(flag, p.clumpCount)) return false;
        }
        // These options are read only for the two detection operations. With another operation a
        // stray -r or -bm is ignored, even if the mode name is unknown.
        if (p.operation == kDetectClumps || p.operation == kDetectJointClumps) {
            readString("-an", p.attrName);
            readDouble("-r", p.radius);
            if (!readNeighbourCount()) return false;
            readDouble("-rtb", p.rootTipBias);
            if (f.isSet("-bm")) {
                std::string mode;
                f.getString("-bm", 0, mode);
                // The match is exact and case-sensitive: "Largest" is refused. Without -bm the
                // mode keeps its earlier value.
                if (mode == "largest")
                    p.bisectMode = 0;
                else if (mode == "mincut")
                    p.bisectMode = 1;
                else {
                    m.errors.push_back("Unknown bisection mode: " + mode);
                    return false;
                }
            }
        }
        if (f.isSet("-cfw")) {
            if (!choose(kCreateFromWireClump)) return false;
            readWireParameters();
        }
        if (f.isSet("-clp")) {
            if (!choose(kClumpPelt)) return false;
            // The pelt operation uses the same radius fields as the wire one but takes them from
            // -clr, so -wcr has no effect here.
            p.radiusGiven = false;
            p.radius = -1.0;
            if (f.isSet("-clr")) {
                p.radiusGiven = true;
                f.getDouble("-clr", 0, p.radius);
            }
        }
        if (f.isSet("-apc")) {
            if (!choose(kAddPeltToClump)) return false;
            f.getInt("-apc", 0, p.clumpIndex);
        }
        if (f.isSet("-cfs")) {
            if (!choose(kClumpFractionOfStrands)) return false;
            f.getDouble("-cfs", 0, p.strandFraction);
            // Zero marks that no CV count was given. It must stay distinguishable, so the minimum
            // of four is applied only when -ncv is set: -ncv 3 becomes 4 with a warning, while no
            // -ncv leaves 0.
            p.cvsPerCurve = 0;
            p.minimumStrandLength = 0.0;
            if (f.isSet("-ncv")) {
                f.getInt("-ncv", 0, p.cvsPerCurve);
                if (p.cvsPerCurve < 4) {
                    m.warnings.push_back(
                        std::to_string(p.cvsPerCurve) +
                        " is not sufficent to form NURBS curve with degree of 3  and now adjusted to 4 ");
                    p.cvsPerCurve = 4;
                }
            }
            readDouble("-msl", p.minimumStrandLength);
            p.useCurveDensity = f.isSet("-ccd");
            p.useCurveCount = f.isSet("-ccc");
            readWireParameters();
        }
        if (f.isSet("-ejc")) {
            if (!choose(kExtractJointCurves)) return false;
            readString("-an", p.attrName);
            readDouble("-slt", p.strandLengthRatio);
        }
        if (f.isSet("-bc")) {
            if (!choose(kBuildClumpCurves)) return false;
            f.getInt("-bc", 0, p.clumpIndex);
        }
        // Shares its operation with -bc, so the two cannot be combined. The -1 stands in the place
        // of a clump number, which means that -bc -1 leads to the same parameters as -bac.
        if (f.isSet("-bac")) {
            if (!choose(kBuildClumpCurves)) return false;
            p.clumpIndex = -1;
        }
        // Placed after both curve flags so that the length options are read whichever of them
        // chose the operation.
        if (p.operation == kBuildClumpCurves) {
            readDouble("-slt", p.strandLengthRatio);
            readDouble("-csl", p.segmentLength);
        }
        if (f.isSet("-bs")) {
            if (!choose(kBuildClumpGeometry)) return false;
            f.getInt("-bs", 0, p.clumpIndex);
        }
        if (f.isSet("-bas")) {
            if (!choose(kBuildClumpGeometry)) return false;
            p.clumpIndex = -1;
        }
        // This test relies on -bs and -bas having been handled already. Moved above them, it would
        // refuse valid calls because the operation would not be chosen yet.
        if (f.isSet("-mt")) {
            if (p.operation != kBuildClumpGeometry) {
                m.errors.emplace_back("The -makeTubes option can only be used with -buildSurfaces.");
                return false;
            }
            // The tube's first argument lands in segmentLength, the field that -csl fills for
            // curves; the two cannot clash because they belong to different operations.
            f.getDouble("-mt", 0, p.segmentLength);
            f.getInt("-mt", 1, p.radialDivisions);
        }
        if (f.isSet("-cfl")) {
            if (!choose(kConvertFromLegacy)) return false;
            readString("-an", p.attrName);
            // The region name may be empty, in which case the conversion works on the fur node's
            // own arrays instead of the named dynamic ones.
            f.getString("-cfl", 0, p.legacyRegion);
        }
        if (f.isSet("-ctl")) {
            if (!choose(kConvertToLegacy)) return false;
            readString("-an", p.attrName);
            f.getString("-ctl", 0, p.legacyRegion);
            p.buildLegacyCurves = f.isSet("-blc");
            p.preserveClumpNumbering = f.isSet("-pcn");
        }
        for (const auto& [flag, operation] :
             {std::pair{"-swc", kSwitchToClumpCurveSet}, std::pair{"-acc", kAddCurvesToClump}}) {
            if (!f.isSet(flag)) continue;
            if (!choose(operation)) return false;
            // An unreadable index becomes -1 instead of keeping an older value, so a switch or an
            // add cannot act on a set left over in Parameters.
            if (!f.getInt(flag, 0, p.setIndex)) p.setIndex = -1;
        }
        if (f.isSet("-rcs")) {
            if (!choose(kResizeCurveFromStrands)) return false;
            f.getDouble("-rcs", 0, p.resizeRadius);
            // A negative radius is raised to zero without a message.
            if (p.resizeRadius < 0.0) p.resizeRadius = 0.0;
            p.noScale = f.isSet("-ns");
            p.searchBindStrands = f.isSet("-b");
            p.growOrTrim = f.isSet("-grw");
            // The combination is allowed and only warned about; the radius stays in the parameters
            // as given.
            if (p.searchBindStrands) {
                char number[64];
                std::snprintf(number, sizeof number, "%g", p.resizeRadius);
                m.warnings.push_back(
                    std::string(" Resize curve length only consider binded clump strands, ") +
                    " and radius " + number + " is ignored. ");
            }
        }
        if (f.isSet("-jtr")) {
            if (!choose(kJitterClumpStrands)) return false;
            // Missing arguments fall back to the range 0 to 1 before the clamps are applied.
            if (!f.getDouble("-jtr", 0, p.jitterLow)) p.jitterLow = 0.0;
            if (!f.getDouble("-jtr", 1, p.jitterHigh)) p.jitterHigh = 1.0;
            p.jitterEffect = 1.0;
            readDouble("-eff", p.jitterEffect);
            // The lower bound is held to 0 to 1, the upper to 0 to 2 and the effect to 0 to 1, so
            // -jtr -0.5 3 becomes 0 and 2. Each is clamped on its own, without comparing the two
            // bounds.
            p.jitterLow = p.jitterLow < 0.0 ? 0.0 : std::min(p.jitterLow, 1.0);
            p.jitterHigh = p.jitterHigh < 0.0 ? 0.0 : std::min(p.jitterHigh, 2.0);
            p.jitterEffect = p.jitterEffect < 0.0 ? 0.0 : std::min(p.jitterEffect, 1.0);
        }
        if (f.isSet("-rcc")) {
            if (!choose(kRecoverClumpCurves)) return false;
            // Cleared first, so that without -rcr the operation works on the empty region, meaning
            // the node's own arrays.
            p.clumpRegion.clear();
            readString("-rcr", p.clumpRegion);
        }
        if (f.isSet("-edc")) {
            if (!choose(kEditClumpsWithinRadius)) return false;
            f.getDouble("-edc", 0, p.radius);
            // The effect radius starts at 1 for each parse of this operation and changes only when
            // -cer is given.
            p.clumpEffectRadius = 1.0;
            readDouble("-cer", p.clumpEffectRadius);
        }
        if (f.isSet("-ses")) {
            if (!choose(kSetEnabledClumps)) return false;
            f.getInt("-ses", 0, p.setIndex);
        }
        if (f.isSet("-cdd")) {
            if (!choose(kClumpFromDetection)) return false;
            p.clumpRegion.clear();
            readString("-cdr", p.clumpRegion);
        }
        // With no operation flag the result is false and no error text is added. The caller has to
        // tell that case from a refusal by looking at the messages.
        return p.operation != kNone;
    }

private:
    const FlagReader& f;
    Parameters& p;
    ParseMessages& m;
    bool conflict = false;
};

}  // namespace

// An operation added later falls into the default and counts as not targeting clump curves until
// it is listed here.
bool TargetsClumpCurves(std::int32_t operation) {
    switch (operation) {
        case kRebindMembership:
        case kCreateClumpCurveSet:
        case kUpdateOriginalShapes:
        case kResetClumpStrandLength:
        case kJitterClumpStrands:
        case kEditClumpsWithinRadius:
        case kSetEnabledByClumpCurves:
            return true;
        default:
            return false;
    }
}

// Returns the table that numbersFinite() walks as well, so a flag registered from it has its real
// arguments checked without further work.
const std::vector<FlagSpec>& Flags() {
    return kFlags;
}

bool ParseFlags(const FlagReader& flags, Parameters& parameters, ParseMessages& messages) {
    // On false the parameters may be partly filled, because fields are written while the flags are
    // read; they should not be used then. On true there may still be warnings to show.
    return Parser(flags, parameters, messages).run();
}

// Adds one point before the first and one after the last by mirroring the neighbour across the
// end: x values 1, 3, 4 become -1, 1, 3, 4, 5. With evenly spaced knots a cubic B-spline then
// starts exactly at the first real point, since (2a - b + 4a + b) / 6 = a, and the same holds at
// the far end.
std::vector<Yvec3<float>> PhantomEndPoints(const Yvec3<float>* points, std::size_t n) {
    std::vector<Yvec3<float>> out;
    // Mirroring needs a neighbour, so zero points or a single point are returned unchanged,
    // without the two extra entries.
    if (n < 2) {
        out.assign(points, points + n);
        return out;
    }
    out.reserve(n + 2);
    out.push_back(points[0] * 2.0f - points[1]);
    out.insert(out.end(), points, points + n);
    out.push_back(points[n - 1] * 2.0f - points[n - 2]);
    return out;
}

std::vector<float> UniformKnotValues(std::size_t n) {
    // A cubic in the full knot convention needs control points plus four knots, so 5 points get
    // the nine values 0 to 8. Here n must count the phantom points if they are used. Maya's own
    // curves take two knots fewer.
    std::vector<float> knots(n + 4);
    for (std::size_t i = 0; i < knots.size(); ++i) knots[i] = float(i);
    return knots;
}

// Gives the number of points for a strand, with 0 meaning that it should not be resampled. Length
// 10 with segments of 1.5 gives 6; segments of 3 give 3, raised to the four a cubic needs;
// segments of 12 give 0.
std::size_t ResampledPointCount(double length, double segmentLength) {
    // Written as a negated comparison so that a nan segment length is rejected too, along with
    // zero and negative ones.
    if (!(segmentLength > 0.0) || !std::isfinite(length)) return 0;
    const double c = std::floor(length / segmentLength);
    // A segment length far below the strand's would ask for more points than any curve holds.
    if (!(c >= 1.0)) return 0;
    // Capped before the conversion to an integer, because a tiny segment length can push the
    // quotient beyond what std::size_t holds, or to infinity.
    if (c > 1.0e6) return 1000000;
    return std::max<std::size_t>(std::size_t(c), 4);
}

// Reads groups of a count and its members, and gives each strand the position of its group. The
// list 2, 5, 7, 0, 1, 3 with 8 strands sets strands 5 and 7 to 0 and strand 3 to 2; the others
// stay -1. A strand named twice keeps the later group.
std::vector<int> DecodeLegacyMembership(const int* list, std::size_t length, std::size_t strandCount) {
    std::vector<int> ids(strandCount, -1);
    std::size_t i = 0;
    int clump = 0;
    while (i < length) {
        // Widened to 64 bits so that adding the position to a very large count cannot overflow
        // before it is cut to the list length.
        const std::int64_t m = list[i];
        // A negative count has no members; one running past the list takes what remains.
        const std::size_t end =
            m <= 0 ? i + 1
                   : std::size_t(std::min<std::int64_t>(std::int64_t(i) + 1 + m, std::int64_t(length)));
        // Members outside the strand range are dropped one by one; the rest of their group still
        // counts.
        for (std::size_t j = i + 1; j < end; ++j)
            if (list[j] >= 0 && std::size_t(list[j]) < strandCount) ids[std::size_t(list[j])] = clump;
        // Moves forward by at least one entry whatever the count says, which guarantees that the
        // loop ends.
        i = end > i + 1 ? end : i + 1;
        // Empty groups use up a number as well, which lets the numbering written with
        // preserveNumbering survive the round trip.
        ++clump;
    }
    return ids;
}

// Groups strands by id and writes each group as its size and members. For the pairs (0, 4), (3,
// 1), (3, 2) the preserved form is 1, 4, 0, 0, 2, 1, 2 with four clumps; the compact form is 1, 4,
// 2, 1, 2 with two, so id 3 reads back as 1. Within a group the strands keep their input order.
std::vector<int> EncodeLegacyMembership(const std::vector<std::pair<int, int>>& idAndStrand,
                                        bool preserveNumbering, std::size_t& clumps) {
    std::map<int, std::vector<int>> groups;
    int largest = -1;
    for (const auto& [id, strand] : idAndStrand) {
        // Strands with a negative id belong to no clump and are left out; decoding gives them -1
        // again because no group names them.
        if (id < 0) continue;
        groups[id].push_back(strand);
        largest = std::max(largest, id);
    }
    std::vector<int> out;
    clumps = 0;
    if (preserveNumbering) {
        // Each unused id up to the largest becomes a 0 entry, so the length of the list depends on
        // the largest id and not only on the groups. With no valid id, largest is -1 and the list
        // stays empty.
        for (int id = 0; id <= largest; ++id) {
            const auto g = groups.find(id);
            if (g == groups.end()) {
                out.push_back(0);
            } else {
                out.push_back(int(g->second.size()));
                out.insert(out.end(), g->second.begin(), g->second.end());
            }
            ++clumps;
        }
    } else {
        // std::map iterates in ascending id order, so the compact numbering keeps the relative
        // order of the ids.
        for (const auto& [id, members] : groups) {
            out.push_back(int(members.size()));
            out.insert(out.end(), members.begin(), members.end());
            ++clumps;
        }
    }
    return out;
}

// Walks the membership list and the CV counts side by side, with p at the next group and q at its
// first CV. It is all or nothing: on a damaged entry the error names the clump and `clumps` stays
// empty. Entries after the last counted clump are not examined.
bool ReadLegacyClumps(const int* index, std::size_t indexLength, const int* cvCounts, std::size_t clumpCount,
                      std::size_t cvLength, const std::string& suffix, std::vector<LegacyClump>& clumps,
                      std::string& error) {
    clumps.clear();
    std::size_t p = 0, q = 0;
    std::vector<LegacyClump> out;
    // Each clump uses at least one index entry, so the reservation is bounded by the list even
    // when the count array is far longer.
    out.reserve(std::min<std::size_t>(clumpCount, indexLength + 1));
    for (std::size_t c = 0; c < clumpCount; ++c) {
        // The position is tested first, which protects both the read and the subtraction.
        // Comparing with what remains avoids an overflowing sum: in a list of 3 entries, a leading
        // count of 2 is accepted and 3 is refused.
        if (p >= indexLength || index[p] < 0 || std::size_t(index[p]) > indexLength - p - 1) {
            error = "clumpIndex" + suffix + " does not hold the members of clump " + std::to_string(c) + ".";
            return false;
        }
        // q never passes cvLength, since each count was checked before it was added, so the
        // unsigned subtraction cannot wrap.
        if (cvCounts[c] < 0 || std::size_t(cvCounts[c]) > cvLength - q) {
            error = "clumpNumCVs" + suffix + " asks for more CVs than clumpCVs" + suffix +
                    " holds at clump " + std::to_string(c) + ".";
            return false;
        }
        LegacyClump clump;
        const std::size_t n = std::size_t(index[p]);
        // Members are copied as they are. Whether they name existing strands is for the caller to
        // check, since the strand count is not known here.
        clump.members.assign(index + p + 1, index + p + 1 + n);
        clump.firstCv = q;
        clump.cvCount = std::size_t(cvCounts[c]);
        out.push_back(std::move(clump));
        p += n + 1;
        // A clump with no CVs leaves q in place: counts of 5, 0, 5 give first CVs of 0, 5 and 5.
        q += std::size_t(cvCounts[c]);
    }
    // Handed over only after every clump has passed, so the caller never sees part of a set.
    clumps = std::move(out);
    return true;
}

// Inverts the membership list into strand to clump: 2, 5, 7, 0, 1, 3 becomes 5 to 0, 7 to 0 and 3
// to 2. Empty groups take a number too, which matches the clump numbers that ReadLegacyClumps
// yields for the same list. An empty list is valid and gives an empty map.
bool ClumpMapFromMembership(const int* index, std::size_t length,
                            std::map<std::uint64_t, std::uint64_t>& map) {
    map.clear();
    std::uint64_t k = 0;
    for (std::size_t p = 0; p < length; ++k) {
        // Unlike DecodeLegacyMembership, a negative or overlong count is refused here, and the map
        // is emptied so that no partial result remains.
        if (index[p] < 0 || std::size_t(index[p]) > length - p - 1) {
            map.clear();
            return false;
        }
        const std::size_t n = std::size_t(index[p]);
        // Negative members are skipped because the cast to an unsigned key would turn them into
        // huge strand numbers. A strand listed twice keeps the later clump.
        for (std::size_t j = p + 1; j <= p + n; ++j)
            if (index[j] >= 0) map[std::uint64_t(index[j])] = k;
        p += n + 1;
    }
    return true;
}

std::string FixedSixDecimals(double value) {
    // Large enough for any double: the greatest one prints 309 digits before the point, so with
    // sign, point, six decimals and terminator it takes 318 characters. A value of 0.5 gives
    // 0.500000.
    char text[512];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

}  // namespace YmMavoClumpCore
