#include "YmMavoElasticRodCmd.h"

#include <maya/MArgDatabase.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MGlobal.h>
#include <maya/MPoint.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <utility>
#include <vector>

#include "YElasticRodEquilibrium.h"
#include "YMavoFurGrowth.h"
#include "YmMavoCommandFrame.h"

const MString YmMavoElasticRodCmd::cmdString("ymMavoElasticRod");

namespace {

const char* const kHelpText =
    "YmMavoElasticRodCmd\n\n    Compute the equilibrium of an elastic rod.\n\nFlags -\n\n    -help/-h\n    Shows this "
    "help.\n\n    -rootTangent/-rt <vector>\n    Set the root tangent.\n\n    -rootCurvDir/-rcd <vector>\n    Set the "
    "root curvature direction.\n\n    -length/-len <value>\n    Set the rod's length in cm ( default = 20cm ).\n\n"
    "    -linearMassDensity/-lmd <value>\n    Set the rod's linear mass density in g/cm.\n\n"
    "    -naturalCurvature/-nc <value>\n    Set the rod's natural curvature in cm^-1.\n\n"
    "    -naturalTwisting/-nt <value>\n    Set the rod's natural twisting in rad.cm^-1.\n\n"
    "    -bendingStiffness/-bs <value>\n    Set the rod's bending stiffness in N.cm^2.\n\n"
    "    -twistingStiffness/-ts <value>\n    Set the rod's twisting stiffness in N.cm^2.\n\n"
    "    -numSegments/-ns <value>\n    Set the rod's number of segments.\n\n    -generateCurve/-gc\n    Compute the "
    "curve.\n\n";

// The rod's points from the root at the origin, in the unit of `length`.
std::vector<Yvec3<float>> sample(const YElasticRods::RodStateVars& state, double length) {
    std::vector<Yvec3<float>> points(state.segments.size() + 1, Yvec3<float>(0.0f, 0.0f, 0.0f));
    YElasticRods::SampleRod(points.data(), int(points.size()), state, length);
    return points;
}

// Whether a file can be written at `path`, found before any solve without changing what is there (a
// file made to find out is taken away again): an unwritable path costs no solve, and a solve that fails
// leaves the file the user had.
bool canWrite(const MString& path) {
    std::error_code ec;
    const bool existed =
        path.length() > 0 && std::filesystem::exists(std::filesystem::symlink_status(path.asChar(), ec));
    std::FILE* f = path.length() > 0 ? std::fopen(path.asChar(), "a") : nullptr;
    if (!f) {
        MGlobal::displayError("Could not open file: " + path);
        return false;
    }
    std::fclose(f);
    if (!existed) std::remove(path.asChar());
    return true;
}

// Writes one "%f %f" line per row; a file whose writing failed (a full disk, say) is a failure, not a
// success with half its lines.
MStatus writeRows(const MString& path, const std::vector<std::pair<double, double>>& rows) {
    std::FILE* f = std::fopen(path.asChar(), "w");
    if (!f) {
        MGlobal::displayError("Could not open file: " + path);
        return MS::kFailure;
    }
    for (const std::pair<double, double>& row : rows) std::fprintf(f, "%f %f\n", row.first, row.second);
    const bool failed = std::ferror(f) != 0;
    if (std::fclose(f) != 0 || failed) {
        MGlobal::displayError("Could not write file: " + path);
        return MS::kFailure;
    }
    return MS::kSuccess;
}

// A rod too short for its single-precision points to part is a point whatever its angles: a solve that
// could not settle it (as on a rod of no length, whose system is singular) changes nothing made from it.
bool pointLike(const std::vector<Yvec3<float>>& points) {
    for (const Yvec3<float>& p : points)
        if (!(p.x == points[0].x && p.y == points[0].y && p.z == points[0].z)) return false;
    return true;
}

// A solve that stopped early (on a singular system or an energy that is not finite; the solver warns
// which) leaves a rod that is no rest shape, often still the first guess: nothing is made from it.
MStatus reportUnsolved(double lengthCm, bool curve) {
    std::ostringstream text;
    text << "ymMavoElasticRod -- The rod of length " << lengthCm
         << " cm found no rest shape: its solve stopped on a singular or non-finite system (check "
            "-bendingStiffness, -twistingStiffness, -linearMassDensity, -naturalCurvature and -length); "
         << (curve ? "no curve is made." : "no file is written.");
    MGlobal::displayError(text.str().c_str());
    return MS::kFailure;
}

bool finite(const Yvec3<double>& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A direction, a length or a material value that is not finite leaves the rod without a rest shape
// (the tangent would fall back to +x, the solve stop at its first guess, the angles come out NaN):
// refused before any file is opened, like a segment count that does not fit.
bool finiteRod(const YElasticRods::RodParameters& rod, double naturalTwisting) {
    const char* flag = !finite(rod.rootTangent)                ? "-rootTangent"
                       : !finite(rod.rootCurvatureDirection)   ? "-rootCurvDir"
                       : !std::isfinite(rod.length)            ? "-length"
                       : !std::isfinite(rod.linearMassDensity) ? "-linearMassDensity"
                       : !std::isfinite(rod.naturalCurvature)  ? "-naturalCurvature"
                       : !std::isfinite(naturalTwisting)       ? "-naturalTwisting"
                       : !std::isfinite(rod.bendingStiffness)  ? "-bendingStiffness"
                       : !std::isfinite(rod.twistingStiffness) ? "-twistingStiffness"
                                                               : nullptr;
    if (!flag) return true;
    MGlobal::displayError(MString("ymMavoElasticRod -- ") + flag + " takes finite values.");
    return false;
}

// The rod's points are single-precision centimetres, and each segment's length is squared in single
// precision for its angle from the vertical. Past this length the segments of the shortest chain (8
// of them) no longer square to a finite value, further on the points themselves overflow and the
// solve's energy stops being finite, so that the angles, the tip heights and the curve would not be
// finite: it is refused before any file is opened, like a length that is not finite.
constexpr double kMaxLength = 1e20;

bool lengthFits(double length) {
    if (std::fabs(length) <= kMaxLength) return true;
    std::ostringstream text;
    text << "ymMavoElasticRod -- -length takes values from " << -kMaxLength << " to " << kMaxLength << " cm.";
    MGlobal::displayError(text.str().c_str());
    return false;
}

}  // namespace

YmMavoElasticRodCmd::YmMavoElasticRodCmd() { setCommandString(cmdString); }

YmMavoElasticRodCmd::~YmMavoElasticRodCmd() {}

void* YmMavoElasticRodCmd::creator() { return new YmMavoElasticRodCmd; }

MSyntax YmMavoElasticRodCmd::syntaxCreator() {
    MSyntax s = yMavoCommandSyntaxWithHelp();
    YMAVO_REPORT_STATUS(s.addFlag("-rt", "-rootTangent", MSyntax::kDouble, MSyntax::kDouble, MSyntax::kDouble));
    YMAVO_REPORT_STATUS(s.addFlag("-rcd", "-rootCurvDir", MSyntax::kDouble, MSyntax::kDouble, MSyntax::kDouble));
    yMavoAddCommandFlag(s, "-len", "-length", __LINE__, MSyntax::kDouble);
    yMavoAddCommandFlag(s, "-lmd", "-linearMassDensity", __LINE__, MSyntax::kDouble);
    yMavoAddCommandFlag(s, "-nc", "-naturalCurvature", __LINE__, MSyntax::kDouble);
    yMavoAddCommandFlag(s, "-nt", "-naturalTwisting", __LINE__, MSyntax::kDouble);
    yMavoAddCommandFlag(s, "-bs", "-bendingStiffness", __LINE__, MSyntax::kDouble);
    yMavoAddCommandFlag(s, "-ts", "-twistingStiffness", __LINE__, MSyntax::kDouble);
    yMavoAddCommandFlag(s, "-ns", "-numSegments", __LINE__, MSyntax::kLong);
    yMavoAddCommandFlag(s, "-gc", "-generateCurve", __LINE__);
    yMavoAddCommandFlag(s, "-bds", "-buildDataSet", __LINE__, MSyntax::kString);
    yMavoAddCommandFlag(s, "-eva", "-exportVerticalAngles", __LINE__, MSyntax::kString);
    return s;
}

void YmMavoElasticRodCmd::printHelp() const { yMavoShowCommandHelp(kHelpText); }

MStatus YmMavoElasticRodCmd::parseArguments(const MArgList& args) {
    MStatus status;
    MArgDatabase db(syntax(), args, &status);
    if (!status) return status;
    m_operation = kNone;
    m_rod = YElasticRods::RodParameters();
    m_naturalTwisting = 0.0;
    m_path.clear();
    if (db.isFlagSet("-help")) {
        m_operation = kHelp;
        return MS::kSuccess;
    }
    const auto vector = [&](const char* flag, Yvec3<double>& v) {
        if (!db.isFlagSet(flag)) return;
        for (unsigned int i = 0; i < 3; ++i) YMAVO_REPORT_STATUS(db.getFlagArgument(flag, i, v[int(i)]));
    };
    const auto value = [&](const char* flag, double& v) {
        if (db.isFlagSet(flag)) YMAVO_REPORT_STATUS(db.getFlagArgument(flag, 0, v));
    };
    vector("-rootTangent", m_rod.rootTangent);
    vector("-rootCurvDir", m_rod.rootCurvatureDirection);
    value("-length", m_rod.length);
    value("-linearMassDensity", m_rod.linearMassDensity);
    value("-naturalCurvature", m_rod.naturalCurvature);
    value("-naturalTwisting", m_naturalTwisting);
    value("-bendingStiffness", m_rod.bendingStiffness);
    value("-twistingStiffness", m_rod.twistingStiffness);
    if (db.isFlagSet("-numSegments")) YMAVO_REPORT_STATUS(db.getFlagArgument("-numSegments", 0, m_rod.numSegments));
    if (db.isFlagSet("-generateCurve")) m_operation = kGenerateCurve;
    if (db.isFlagSet("-buildDataSet")) {
        m_operation = kBuildDataSet;
        YMAVO_REPORT_STATUS(db.getFlagArgument("-buildDataSet", 0, m_path));
    }
    if (db.isFlagSet("-exportVerticalAngles")) {
        m_operation = kExportVerticalAngles;
        YMAVO_REPORT_STATUS(db.getFlagArgument("-exportVerticalAngles", 0, m_path));
    }
    return m_operation == kNone ? MStatus(MS::kFailure) : MStatus(MS::kSuccess);
}

MStatus YmMavoElasticRodCmd::doIt(const MArgList& args) {
    if (!parseArguments(args)) {
        printHelp();
        return MS::kFailure;
    }
    if (m_operation != kHelp &&
        (!finiteRod(m_rod, m_naturalTwisting) || !lengthFits(m_rod.length) || !segmentCountFits()))
        return MS::kFailure;
    switch (m_operation) {
    case kHelp: printHelp(); return MS::kSuccess;
    case kGenerateCurve: return computeRod(false);
    case kBuildDataSet: return buildDataSet();
    default: return computeRod(true);
    }
}

bool YmMavoElasticRodCmd::segmentCountFits() const {
    // Refused before any file is opened, so that a refused run leaves the scene and the disk as they were.
    const int n = m_rod.segmentCount();
    std::ostringstream text;
    // The solve refines level by level, up to 1000 iterations over every segment of each: about 1.5 ms of
    // one core a segment, measured from 1024 to 32768 segments. A count past what 10 s of one core solves,
    // the most one operation may take, is refused.
    constexpr std::uint64_t kSolvePicosecondsPerSegment = 1500000000ull;
    constexpr std::uint64_t kMaxSolvePicoseconds = 10000000000000ull;
    if (n > YElasticRods::MaxSegmentCount) {
        text << "ymMavoElasticRod -- -numSegments " << n << ": more segments than a rod can have (at most "
             << YElasticRods::MaxSegmentCount << ").";
    } else if (std::uint64_t(n) * kSolvePicosecondsPerSegment > kMaxSolvePicoseconds) {
        text << "ymMavoElasticRod -- -numSegments " << n << ": solving the rod would take about "
             << std::uint64_t(n) * kSolvePicosecondsPerSegment / 1000000000ull << " ms of one core, past the "
             << kMaxSolvePicoseconds / 1000000000ull << " ms one operation may take (at most "
             << kMaxSolvePicoseconds / kSolvePicosecondsPerSegment << " segments).";
    } else {
        const std::uint64_t need = YElasticRods::leastEquilibriumBytes(n);
        const std::uint64_t bound = YMavoFurGrowth::processMemoryBound();
        if (bound == 0 || need <= bound) return true;
        text << "ymMavoElasticRod -- -numSegments " << n << ": the segments need at least " << need
             << " bytes; this process can hold " << bound << " bytes.";
    }
    MGlobal::displayError(text.str().c_str());
    return false;
}

MStatus YmMavoElasticRodCmd::computeRod(bool exportAngles) {
    if (exportAngles && !canWrite(m_path)) return MS::kFailure;
    YElasticRods::RodProperties properties;
    YElasticRods::initRodProperties(properties, m_rod);
    const int n = m_rod.segmentCount();
    YElasticRods::RodStateVars state;
    YElasticRods::ComputeRodInitialState(state, properties, n);
    const bool settled = YElasticRods::FindRodEquilibrium(state, properties);
    const std::vector<Yvec3<float>> points = sample(state, m_rod.length);
    if (!settled && !pointLike(points)) return reportUnsolved(m_rod.length, !exportAngles);
    for (int k = 0; k < n; ++k) {
        const YElasticRods::EulerAngles& a = state.segments[std::size_t(k)];
        std::fprintf(stderr, "%d: phi=%f th=%f psi=%f\n", k, a.roll, a.angleZ, a.angleY);
    }
    MPointArray editPoints;
    for (std::size_t k = 0; k < points.size(); ++k) {
        const Yvec3<float>& p = points[k];
        std::fprintf(stderr, "%zu: %f %f %f\n", k, p.x, p.y, p.z);
        editPoints.append(MPoint(p.x, p.y, p.z, 1.0));
    }
    if (!exportAngles) {
        MStatus status;
        MFnNurbsCurve curve;
        curve.createWithEditPoints(editPoints, 3, MFnNurbsCurve::kOpen, false, false, false, MObject::kNullObj,
                                   &status);
        // The points of a finite rod are finite; a curve through them fails only where two of them
        // coincide, as on a rod of no length or one too short to tell its points apart.
        if (!status) {
            std::ostringstream text;
            text << "ymMavoElasticRod -- The points of a rod of length " << m_rod.length
                 << " cm lie on top of each other; no curve passes through them.";
            MGlobal::displayError(text.str().c_str());
        }
        return status;
    }
    // From the tip to the root: the distance from the tip to each segment's middle, and its angle from
    // the vertical.
    std::vector<std::pair<double, double>> rows;
    double walked = 0.0;
    for (int k = n - 1; k >= 0; --k) {
        const Yvec3<float> d = points[std::size_t(k) + 1] - points[std::size_t(k)];
        const double s = d.length();
        const double angle = s > 0.0 ? std::acos(std::fmin(1.0, std::fabs(double(d.y)) / s)) : 0.0;
        rows.emplace_back(walked + s / 2.0, angle);
        walked += s;
    }
    return writeRows(m_path, rows);
}

MStatus YmMavoElasticRodCmd::buildDataSet() {
    YElasticRods::RodProperties properties;
    YElasticRods::initRodProperties(properties, m_rod);
    const int n = m_rod.segmentCount();
    if (!canWrite(m_path)) return MS::kFailure;
    YElasticRods::RodStateVars state;
    YElasticRods::ComputeRodInitialState(state, properties, n);
    const double density = properties.length > 0.0 ? properties.mass / properties.length : 0.0;
    const double step = properties.length / 100.0;
    // Each shorter rod starts from the rest shape of the longer one before it.
    std::vector<std::pair<double, double>> rows;
    for (int k = 100; k >= 1; --k) {
        const double length = double(k) * step;
        properties.length = length;
        properties.mass = length * density;
        const bool settled = YElasticRods::FindRodEquilibrium(state, properties);
        const std::vector<Yvec3<float>> points = sample(state, length);
        if (!settled && !pointLike(points)) return reportUnsolved(length * 100.0, false);
        rows.emplace_back(length, double(points.back().y));
    }
    return writeRows(m_path, rows);
}
