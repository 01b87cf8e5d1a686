// Bind-pose files of format 04: read only. Strand vertices and matrices come in two blocks, curve
// records carry no index and the file stores no clumps.
#include <algorithm>
#include <cmath>

#include "YMavoFile.h"
#include "YMavoFur.h"
#include "YMavoGuideCurveDeformer.h"
#include "YMavoGzInput.h"
#include "YMavoMsg.h"
#include "detail/YMavoBindPoseRecords.h"
#include "detail/YMavoBindPoseStaging.h"
#include "detail/YMavoGuideCurveMessages.h"

using namespace YMavoGuideCurveInternal;

// Reads format 04 bind poses and refuses to write them. The reader takes the data in file order:
// four counts, the strand vertices, the strand matrices, then the curve records. Strands and
// curves gather in a local staging object, which goes to takeBinding only after the last record
// has been read and checked, so a failure before that changes nothing in the deformer but its
// three state flags.
bool YMavoGuideCurveDeformer::writeBindFileFormat04(gzFile&) const {
    says(yMavoError, "writeBindFileFormat04", m_name)
        << "Writing this file format is not longer supported" << std::endl;
    return false;
}

bool YMavoGuideCurveDeformer::readBindFileFormat04(YMavoGzInput& stream) {
    const char* op = "readBindFileFormat04";
    yMavoMsg << yMavoDebug << "YMavoGuideCurveDeformer::readBindFileFormat04() -- begin" << std::endl;
    // Cleared before the first read, because deform() runs only with all three set: each early
    // return below leaves the deformer refusing to deform.
    m_state[kState_HaveBindPoseStrands] = false;
    m_state[kState_HaveBindPoseCurves] = false;
    m_state[kState_HaveClumps] = false;
    auto damaged = [&](const char* what) {
        says(yMavoError, op, m_name) << "The bind file ends or is damaged in " << what
                                     << "; nothing was read." << std::endl;
        return false;
    };
    long s = 0, v = 0, c = 0, cvs = 0;
    if (!YMavoFile::read(s_numStrandsTag, s, stream)) return damaged("its strand count");
    if (s == 0) {
        says(yMavoError, op, m_name) << "No strands in bind pose file"
                                     << " The fur-node can't ever have zero strands." << std::endl;
        return false;
    }
    if (!YMavoFile::read(s_numVerticesPerStrandTag, v, stream)) return damaged("its vertex count");
    if (v == 0) {
        says(yMavoError, op, m_name) << "Zero for num vertices per strand in bind pose file"
                                     << " The fur-node's vertices per strand can't ever be zero."
                                     << std::endl;
        return false;
    }
    // The cast also catches a negative count: -1 becomes a huge value that does not match the
    // fur's. The counts must agree because doDeform lays out only strands with exactly the fur's
    // number of vertices.
    if (!m_fur || static_cast<unsigned long>(v) != m_fur->numVerticesPerStrand()) {
        says(yMavoError, op, m_name)
            << "Bind file has " << v << " vertices per strand, but fur has "
            << (m_fur ? m_fur->numVerticesPerStrand() : 0)
            << " The fur-node's vertices per strand should not be changed after the bind "
               "file was written."
            << " " << std::endl;
        return false;
    }
    if (!YMavoFile::read(s_numCurvesTag, c, stream)) return damaged("its curve count");
    if (c == 0) {
        says(yMavoError, op, m_name) << "Zero curve in bind pose file"
                                     << " The deformer was created without any curves being present."
                                     << std::endl;
        return false;
    }
    // This total is tested for zero only; the curve loop goes by the count in each record.
    if (!YMavoFile::read(s_numCurvesCVsTag, cvs, stream)) return damaged("its control-point count");
    if (cvs == 0) {
        says(yMavoError, op, m_name) << "Zero for num nurb CVs in bind pose file" << std::endl;
        return false;
    }
    // Each strand takes 12 bytes per vertex (three floats) plus a 64-byte matrix from the second
    // block: 10 vertices make 184 bytes.
    const unsigned long long perStrand = 12ull * static_cast<unsigned long long>(v) + 64ull;
    // The sign tests come before the casts, which would turn -1 into a huge count. Strand indices
    // are ints, hence the upper limit. The 104 bytes leave out a curve's control points, so the
    // reads below still have to check for a short file.
    if (s < 0 || c < 0 || s > 0x7FFFFFFF ||
        !countFits(stream, static_cast<unsigned long long>(s), perStrand) ||
        !countFits(stream, static_cast<unsigned long long>(c), 104)) {
        says(yMavoError, op, m_name) << "The bind file counts " << s << " strands and " << c
                                     << " curves, more than the file holds; nothing was read." << std::endl;
        return false;
    }

    StagedBinding staged;
    if (!YMavoFile::read(s_strandRecords1Tag, stream)) return damaged("its strand section");
    std::vector<Yvec3<float>> points;
    for (long i = 0; i < s; ++i) {
        if (!readPoints(stream, static_cast<unsigned long long>(v), points))
            return damaged("its strand vertices");
        YMavoGCDStrand strand;
        strand.index() = static_cast<int>(i);
        strand.vertices().swap(points);
        // Format 04 binds strands by position and stores no clumps: only the vertices can be wrong.
        for (const Yvec3<float>& p : strand.vertices()) {
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
                says(yMavoError, op, m_name) << "Strand record " << i
                                             << " has a vertex that is not a finite number; nothing was read."
                                             << std::endl;
                return false;
            }
        }
        // Keys rise from 0 to s - 1, so the end is the right hint and no insertion has to search
        // the map.
        staged.strands.emplace_hint(staged.strands.end(), static_cast<int>(i), std::move(strand));
    }
    if (!YMavoFile::read(s_strandRecords2Tag, stream)) return damaged("its strand matrices");
    char matrix[64];
    // The matrices are not kept; reading them brings the stream to the curve section's tag.
    for (long i = 0; i < s; ++i)
        if (stream.read(matrix, sizeof matrix) != sizeof matrix) return damaged("its strand matrices");
    if (!YMavoFile::read(s_curvesRecordsTag, stream)) return damaged("its curve section");
    for (long k = 0; k < c; ++k) {
        char fixed[104];
        if (stream.read(fixed, sizeof fixed) != sizeof fixed) return damaged("its curve records");
        RecordReader in(fixed);
        StagedCurve curve;
        curve.surfaceMatrix = in.get<Yhmat3<float>>();
        flipThirdAxis(curve.surfaceMatrix);
        getSurfaceLink(in, true, curve);
        const long n = in.get<long>();
        // The control points are read before the curve is looked up, so that the stream stands at
        // the next record even when this one is dropped.
        if (n < 0 || !readPoints(stream, static_cast<unsigned long long>(n), curve.cvs))
            return damaged("its control points");
        // Records of curves the deformer does not have are read and dropped.
        if (k > 0x7FFFFFFF || !gcdCurveExists(static_cast<int>(k))) continue;
        // Only curves that are kept are checked: odd values in a dropped record do not fail the
        // file, though a truncated one does.
        if (const char* wrong = curveRecordFault(curve)) {
            says(yMavoError, op, m_name) << "Curve record " << k << " (face " << curve.base << ", sub-face "
                                         << curve.sub << ") " << wrong << "; nothing was read." << std::endl;
            return false;
        }
        // Dropped records still count: if the deformer lacks curve 1, records 0 and 2 keep the
        // indices 0 and 2.
        curve.index = static_cast<int>(k);
        staged.curves.push_back(std::move(curve));
    }

    if (!takeBinding(stream, staged, true, op)) return false;
    yMavoMsg << yMavoDebug << "YMavoGuideCurveDeformer::readBindFileFormat04() -- end" << std::endl;
    return true;
}
