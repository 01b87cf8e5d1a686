// Bind-pose files: the container (magic number, version) and the writers and readers of formats
// 05 and 06, which differ only in the width of their integers and a matrix in the strand records.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iomanip>
#include <sstream>

#include "YMavoFile.h"
#include "YMavoFur.h"
#include "YMavoGuideCurveDeformer.h"
#include "YMavoGzInput.h"
#include "YMavoHelpers.h"
#include "YMavoMsg.h"
#include "detail/YMavoBindPoseRecords.h"
#include "detail/YMavoBindPoseStaging.h"
#include "detail/YMavoContainer.h"
#include "detail/YMavoGuideCurveMessages.h"
#include "detail/YMavoGzOutput.h"

using namespace YMavoGuideCurveInternal;

namespace YMavoGuideCurveInternal {

// Tells whether count records of size bytes can still come out of the stream, so that a damaged
// count is refused before memory is taken for it. A bound of 0 gives nothing to compare with and
// lets every count through. Dividing the bound avoids the overflow that count * size could run
// into: with 1000 bytes left and 96-byte records, 1000 / 96 = 10, so 10 records pass and 11 do
// not.
bool countFits(const YMavoGzInput& stream, unsigned long long count, unsigned long long size) {
    const unsigned long bound = stream.remainingBound();
    if (bound == 0) return true;
    return size == 0 || count <= bound / size;
}

// Writes only the bind pose, the surface link and the control point count of the curves that have
// a record; curves without one keep what they had. The operator[] would create an absent curve, so
// the 05/06 reader tests that each index exists before it stages the record.
void applyStagedCurves(std::map<int, YMavoGCDCurve>& curves, const std::vector<StagedCurve>& records,
                       bool setIndex) {
    for (const StagedCurve& record : records) {
        YMavoGCDCurve& curve = curves[record.index];
        if (setIndex) curve.index() = record.index;
        curve.surfaceMatrix(YMavoGCD::kPose_Bind) = record.surfaceMatrix;
        curve.subdF1Index() = record.face;
        curve.subdUVParameters()[0] = record.u;
        curve.subdUVParameters()[1] = record.v;
        // The count is set before the loop, because the loop writes to control points 0 to
        // cvs.size() - 1.
        curve.numCVs(record.cvs.size());
        for (std::size_t j = 0; j < record.cvs.size(); ++j) curve.cv(YMavoGCD::kPose_Bind, j) = record.cvs[j];
    }
}

// Returns the first fault found as a string literal, which the caller may keep without owning it,
// or null for a usable record. The text is written to follow "Curve record ... " in the reader's
// message.
const char* curveRecordFault(const StagedCurve& curve) {
    for (float m : curve.surfaceMatrix.m)
        if (!std::isfinite(m)) return "has a surface matrix that is not finite numbers";
    if (!std::isfinite(curve.u) || !std::isfinite(curve.v))
        return "has a surface parameter that is not a finite number";
    // The limits are the largest 28-bit and 4-bit values: face 268435455 with sub-face 15 still
    // passes, while a sub-face of 16 or a negative number is refused.
    if (curve.base < 0 || curve.base > 0x0FFFFFFF || curve.sub < 0 || curve.sub > 15)
        return "names no surface face";
    return nullptr;
}

// Each point takes 12 bytes, three floats. The vector is emptied first, so a count that the stream
// cannot hold leaves no points of an earlier read behind.
bool readPoints(YMavoGzInput& stream, unsigned long long count, std::vector<Yvec3<float>>& points) {
    points.clear();
    if (!countFits(stream, count, 12)) return false;
    return YMavoFile::readArray(points, static_cast<unsigned long>(count), stream);
}

}  // namespace YMavoGuideCurveInternal

namespace {

// The digits come without a prefix or padding: 255 gives "ff".
std::string hex(unsigned long value) {
    std::ostringstream text;
    text << std::hex << value;
    return text.str();
}

// Bytes written to the stream in pieces of about this size.
constexpr std::size_t kPiece = 1u << 22;

// Below kPiece (4194304 bytes) the records stay in memory unless force is set, so most calls
// return at once. The buffer is emptied even when the write falls short: the bytes are not tried
// again, and the caller must keep the false result.
bool flush(RecordWriter& out, gzFile& stream, bool force) {
    std::string& bytes = out.bytes();
    if (bytes.empty() || (!force && bytes.size() < kPiece)) return true;
    const bool ok = YMavoFile::writeAny(bytes.data(), bytes.size(), &stream) == bytes.size();
    bytes.clear();
    return ok;
}

}  // namespace

// ---- Container ----

bool YMavoGuideCurveDeformer::writeBindPoseFile(const std::string& path, long version) const {
    yMavoMsg << yMavoDebug << "YMavoGuideCurveDeformer::writeBindPoseFile() -- begin" << std::endl;
    // Done before the header is written, so that the file carries the real format number and never
    // 0.
    if (version == 0) version = s_currentFileFormatVersion;
    const char* op = "writeBindPoseFile";
    // All the refusals from here to the empty-curves test come before the output is opened, so
    // none of them touches the disk.
    if (path == s_errorBindPoseFileName) {
        says(yMavoError, op, m_name) << "Can't write bind file, since bind error happened" << std::endl;
        return false;
    }
    if (!m_state[kState_HaveBindPoseCurves] || !m_state[kState_HaveBindPoseStrands]) {
        says(yMavoError, op, m_name)
            << "Can't write bind file, since we don't have bind pose strands and/or curves"
            << "' .. state is "
            << "curves?:" << int(m_state[kState_HaveBindPoseCurves]) << " "
            << "strands:" << int(m_state[kState_HaveBindPoseStrands]) << " " << std::endl;
        return false;
    }
    // writeBindFileFormat0506 uses m_fur without testing it and relies on this check.
    if (!m_fur || m_fur->numStrands() == 0) {
        says(yMavoError, op, m_name) << "numStrands == 0" << std::endl;
        return false;
    }
    if (m_fur->numVerticesPerStrand() == 0) {
        says(yMavoError, op, m_name) << "numVerticesPerStrand == 0" << std::endl;
        return false;
    }
    if (m_gcdStrands.empty()) {
        says(yMavoError, op, m_name) << "bindPose_strands empty" << std::endl;
        return false;
    }
    if (m_gcdCurves.empty()) {
        says(yMavoError, op, m_name) << "m_gcdCurves empty" << std::endl;
        return false;
    }
    // The file is written beside the target and moved over it only once complete, so that a
    // failed save keeps the binding that was there.
    YMavoFilesInternal::GzOutput output;
    std::string reason;
    if (!output.open(path, "wb", reason)) {
        says(yMavoError, op, m_name) << "Could not open file '" << path << "' for writing." << std::endl;
        return false;
    }
    // The header must come first: the reader takes the magic number and then the version, and only
    // the version tells it how to read the rest.
    YMavoFilesInternal::writeContainerHeader(output.stream(), s_magic, version);
    bool written;
    if (version == 6) {
        written = writeBindFileFormat06(output.stream());
    } else if (version == 5) {
        written = writeBindFileFormat05(output.stream());
    } else if (version == 4) {
        written = writeBindFileFormat04(output.stream());
    } else {
        // At this point the header is already in the output, but returning without commit() leaves
        // the target untouched. A version of 3, for example, ends here.
        says(yMavoError, op, m_name) << "Could not write version " << version
                                     << " of guide curve deformer file '" << path << "' for writing."
                                     << std::endl;
        return false;
    }
    if (!written) return false;  // the output is discarded; the file that was there stays
    if (!output.commit(reason)) {
        says(yMavoError, op, m_name) << "Could not write file '" << path << "': " << reason
                                     << "; the file that was there is kept." << std::endl;
        return false;
    }
    yMavoMsg << yMavoDebug << "YMavoGuideCurveDeformer::writeBindPoseFile() -- end" << std::endl;
    return true;
}

bool YMavoGuideCurveDeformer::readBindPoseFile(const std::string& path, long* version) {
    yMavoMsg << yMavoDebug << "YMavoGuideCurveDeformer::readBindPoseFile() -- begin" << std::endl;
    // Set at once so that each early return reports -1. It is replaced as soon as a readable
    // version is found, before the body is read, so a damaged body still reports its format
    // number.
    if (version) *version = -1;
    if (path == s_errorBindPoseFileName) {
        says(yMavoError, "readBindPoseFile", m_name)
            << "Bind had failed - so will not read bind file '" << path << "'" << std::endl;
        return false;
    }
    YMavoGzInput stream;
    if (!stream.open(path)) {
        says(yMavoError, "readBindPoseFile", m_name)
            << "Could not open '" << path << "' for reading." << std::endl;
        return false;
    }
    unsigned long magic = 0;
    // The eight bytes go straight into the integer in the machine's own byte order, so the
    // comparison with s_magic expects a 64-bit unsigned long on a little-endian machine.
    const unsigned long got = stream.read(&magic, sizeof magic);
    if (got != sizeof magic) {
        std::string zlibText;
        const int zlibError = stream.error(zlibText);
        yMavoMsg << yMavoError << "YMavoGuideCurveDeformer::readBindPoseFile() - Could not read " << 8
                 << " bytes for magic number from '" << path << "'."
                 << " Got " << got << " bytes instead. "
                 << " (Error from zlib: #" << zlibError << " '" << zlibText << "')" << std::endl;
        return false;
    }
    if (magic != s_magic) {
        yMavoMsg << yMavoError << "YMavoGuideCurveDeformer::readBindPoseFile() - [" << m_name
                 << "] -- This is not a Mavo guide curve deformer file. Magic number should be "
                 << hex(s_magic) << ", but it's " << hex(magic) << "\n\tfilename - '" << path << "'"
                 << std::endl;
        return false;
    }
    // Starts at 0, which no branch below accepts, so a version that could not be read and left the
    // variable alone ends in the refusal.
    long found = 0;
    YMavoFile::read(s_versionTag, found, stream);
    bool read;
    if (found == 4) {
        if (version) *version = found;
        read = readBindFileFormat04(stream);
    } else if (found == 5 || found == 6) {
        if (version) *version = found;
        read = found == 5 ? readBindFileFormat05(stream) : readBindFileFormat06(stream);
    } else {
        yMavoMsg << yMavoError << "YMavoGuideCurveDeformer::readBindPoseFile() - [" << m_name
                 << "] -- Bind file format " << found << " cannot be read. " << std::endl;
        return false;
    }
    yMavoMsg << yMavoDebug << "YMavoGuideCurveDeformer::readBindPoseFile() -- end" << std::endl;
    // A body that could not be read completely is a failed read, not a success with the flags
    // quietly cleared.
    return read;
}

// The clump must be 0 or more when this is called; the reader drops negative ones first. The
// returned literal completes the sentence "Strand record ... " in the message.
const char* YMavoGuideCurveDeformer::strandRecordFault(long index, long clump, const YMavoGCDStrand& strand) const {
    // The limit is the largest int, since the caller narrows the index to int for the map key.
    // Without it, 4294967301 would typically become strand 5.
    if (index < 0 || index > 0x7FFFFFFF) return "names no strand index";
    // The range test stands before the cast for the same reason: a wide clump number must not wrap
    // round to the index of some existing curve.
    if (clump > 0x7FFFFFFF || !gcdCurveExists(static_cast<int>(clump))) return "is bound to a curve the deformer does not have";
    for (const Yvec3<float>& p : strand.vertices())
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return "has a vertex that is not a finite number";
    return nullptr;
}

bool YMavoGuideCurveDeformer::takeBinding(YMavoGzInput& stream, StagedBinding& staged, bool format04,
                                          const char* operation) {
    // Damaged deflate data can still inflate to records that parse: only the trailer tells.
    std::string text;
    // This is the last step that can refuse the file, and it stands before the first change to the
    // members. Moving it below the swap would replace a good binding with a damaged one.
    if (!stream.endsHere(text)) {
        says(yMavoError, operation, m_name)
            << "The bind file is damaged, cut short or longer than its content (" << text
            << "); nothing was read." << std::endl;
        return false;
    }
    // The swap copies no strands; the former ones end up in staged and are freed with it by the
    // caller.
    m_gcdStrands.swap(staged.strands);
    // Needed because the swap works on the member directly and not through gcdStrands(), which
    // would have set the flag. Without it the deformation pass would go on using arrays built from
    // the former strands.
    m_bindingChanged = true;
    applyStagedCurves(m_gcdCurves, staged.curves, !format04);
    m_state[kState_HaveBindPoseStrands] = true;
    m_state[kState_HaveBindPoseCurves] = true;
    m_state[kState_HaveClumps] = !format04;
    return true;
}

// ---- Formats 05 and 06 ----

bool YMavoGuideCurveDeformer::writeBindFileFormat05(gzFile& stream) const {
    // The true selects the wide layout: long integers, an extra matrix in each strand record and
    // surface matrices with the third axis flipped.
    return writeBindFileFormat0506(stream, true);
}

bool YMavoGuideCurveDeformer::writeBindFileFormat06(gzFile& stream) const {
    // The false selects the narrow layout: int integers and no matrix in the strand records.
    return writeBindFileFormat0506(stream, false);
}

bool YMavoGuideCurveDeformer::readBindFileFormat05(YMavoGzInput& stream) {
    return readBindFileFormat0506(stream, true);
}

bool YMavoGuideCurveDeformer::readBindFileFormat06(YMavoGzInput& stream) {
    return readBindFileFormat0506(stream, false);
}

// Goes over the strands twice, because the counts stand in the file ahead of the records. The
// first pass checks the strands, counts them and collects their curves; the second writes them.
// Strands with principal clumps 3, -1, 3 and 7 give 3 strand records and 2 curve records, for
// curves 3 and 7.
bool YMavoGuideCurveDeformer::writeBindFileFormat0506(gzFile& stream, bool wide) const {
    const char* op = wide ? "writeBindFileFormat05" : "writeBindFileFormat06";
    const std::string who = std::string("YMavoGuideCurveDeformer::") + op + "()";
    yMavoMsg << yMavoDebug << who << " -- begin" << std::endl;
    const double now = YMavoHelpers::microseconds();
    const std::string description = m_fur->furDescription();
    const std::size_t v = m_fur->numVerticesPerStrand();

    // Returns false so that a caller can report and leave in one statement; the section name tells
    // which of the two passes met the missing curve.
    auto missing = [&](const char* section, int index) {
        yMavoMsg << yMavoError << who << " (" << section << ") -- [" << m_name << "] --"
                 << " A strand is bound to a missing curve at index:" << index << " ---- "
                 << "Aborting bind file write. ---- "
                 << "Things to check... ---- "
                 << "(1) Were the rods / curves changed? They're not allowed to change. ---- "
                 << "(2) Was the deformer binding (clumping) changed? It's not allowed to change. ---- "
                 << "If yes, then the deformer needs to be re-created." << std::endl;
        return false;
    };
    std::vector<int> curveSet;
    long numStrands = 0;
    for (const auto& entry : m_gcdStrands) {
        const int clump = entry.second.principleClumpIndex();
        // The second pass must skip by this same test, or the number of records would no longer
        // agree with the count written before them.
        if (clump < 0) continue;
        if (!gcdCurveExists(clump)) return missing("section 1", clump);
        // The second pass copies v vertices from the strand's array in one block, so a shorter
        // strand would be read past its end. A longer one is accepted, and its vertices past v are
        // left out.
        if (entry.second.numVertices() < v) {
            says(yMavoError, op, m_name)
                << "Strand " << entry.first << " has " << entry.second.numVertices()
                << " vertices, but the fur has " << v << "; aborting bind file write." << std::endl;
            return false;
        }
        ++numStrands;
        curveSet.push_back(clump);
    }
    // std::unique removes only neighbouring duplicates, hence the sort: 7, 3, 7 becomes 3, 7, 7
    // and then 3, 7. It also puts the curve records in ascending order of index.
    std::sort(curveSet.begin(), curveSet.end());
    curveSet.erase(std::unique(curveSet.begin(), curveSet.end()), curveSet.end());

    // The &= does not short-circuit, so each write below is still attempted after a failure, and
    // one false result is enough to refuse the file at the end.
    bool ok = true;
    // The stamp is stored in microseconds; the message divides by 1000000 to show seconds.
    const long time = static_cast<long>(now);
    ok &= YMavoFile::write(s_dateTimeTag, time, stream);
    yMavoMsg << yMavoDebug << who << " --"
             << " bind file time: "
             << YMavoHelpers::secondsToDateTimeString(static_cast<std::uint64_t>(time / 1000000))
             << std::endl;
    ok &= YMavoFile::write(s_furDescriptionTag, description, stream);
    yMavoMsg << yMavoDebug << who << " -- "
             << "The bind file is saving this fur description: " << description << std::endl;
    // The integer widths here must match readCount in the reader, which takes long for format 05
    // and int for format 06.
    if (wide) {
        ok &= YMavoFile::write(s_numStrandsTag, numStrands, stream);
        ok &= YMavoFile::write(s_numVerticesPerStrandTag, static_cast<long>(v), stream);
        ok &= YMavoFile::write(s_numCurvesTag, static_cast<long>(curveSet.size()), stream);
    } else {
        ok &= YMavoFile::write(s_numStrandsTag, static_cast<int>(numStrands), stream);
        ok &= YMavoFile::write(s_numVerticesPerStrandTag, static_cast<int>(v), stream);
        ok &= YMavoFile::write(s_numCurvesTag, static_cast<int>(curveSet.size()), stream);
    }
    ok &= YMavoFile::write(s_strandsTag, stream);

    RecordWriter out;
    // Fills the matrix place in each strand record of format 05. The reader takes those bytes and
    // drops them, so the place must be there but its content has no effect on reading.
    const Yhmat3<float> identity;
    for (const auto& entry : m_gcdStrands) {
        const int clump = entry.second.principleClumpIndex();
        if (clump < 0) continue;
        if (!gcdCurveExists(clump)) return missing("section 2", clump);
        if (wide)
            out.put(static_cast<long>(entry.first));
        else
            out.put(static_cast<int>(entry.first));
        // The vertices go out as raw memory, so a Yvec3<float> must be exactly three packed
        // floats: the reader reckons 12 bytes per vertex, or 120 for a strand of 10.
        out.bytes().append(reinterpret_cast<const char*>(entry.second.vertices().data()),
                           v * sizeof(Yvec3<float>));
        if (wide) {
            out.put(identity);
            out.put(static_cast<long>(clump));
        } else {
            out.put(clump);
        }
        ok &= flush(out, stream, false);
    }
    // The forced flush has to stand before the next tag. Tags go straight to the stream while
    // records wait in the buffer, so otherwise the curve tag would land ahead of the last strand
    // records.
    ok &= flush(out, stream, true);
    ok &= YMavoFile::write(s_curvesTag, stream);
    for (int index : curveSet) {
        auto found = m_gcdCurves.find(index);
        if (index < 0 || found == m_gcdCurves.end()) {
            says(yMavoError, op, m_name)
                << (index < 0 ? "Attempt to access and write curve at negative index:"
                              : "Attempt to access and write missing curve at index:")
                << index << ". ---- "
                << "Aborting bind file write." << std::endl;
            return false;
        }
        const YMavoGCDCurve& curve = found->second;
        // A copy, so that the flip for format 05 changes what is written and not the curve itself.
        // The reader makes the same flip after reading; the two calls belong together.
        Yhmat3<float> matrix = curve.surfaceMatrix(YMavoGCD::kPose_Bind);
        if (wide) flipThirdAxis(matrix);
        const YSubdF1Index face = curve.subdF1Index();
        if (wide)
            out.put(static_cast<long>(index));
        else
            out.put(index);
        out.put(matrix);
        if (wide) {
            out.put(static_cast<long>(face.face()));
            out.put(static_cast<long>(face.subFace()));
        } else {
            out.put(static_cast<int>(face.face()));
            out.put(static_cast<int>(face.subFace()));
        }
        // The surface parameters are stored as doubles in both formats, so they take 16 bytes per
        // curve whichever width the integers have.
        out.put(static_cast<double>(curve.subdUVParameters()[0]));
        out.put(static_cast<double>(curve.subdUVParameters()[1]));
        if (wide)
            out.put(static_cast<long>(curve.numCVs()));
        else
            out.put(static_cast<int>(curve.numCVs()));
        // The points follow the fixed part of the record, whose last field is their count. That
        // field is how the reader knows where the next curve begins.
        for (unsigned long j = 0; j < curve.numCVs(); ++j) out.put(curve.cv(YMavoGCD::kPose_Bind, j));
        ok &= flush(out, stream, false);
    }
    ok &= flush(out, stream, true);
    // Gathers the failures of all the writes above. The false result makes writeBindPoseFile
    // return before it commits the output.
    if (!ok) {
        says(yMavoError, op, m_name) << "The stream did not take every byte; aborting bind file write."
                                     << std::endl;
        return false;
    }
    yMavoMsg << yMavoDebug << who << " -- end" << std::endl;
    return true;
}

// Reads everything into a staged binding and hands it to takeBinding at the end, so a return on
// the way leaves the bound strands and curves as they were. Fields must be taken in the exact
// order and width in which writeBindFileFormat0506 puts them.
bool YMavoGuideCurveDeformer::readBindFileFormat0506(YMavoGzInput& stream, bool wide) {
    const char* op = wide ? "readBindFileFormat05" : "readBindFileFormat06";
    const std::string who = std::string("YMavoGuideCurveDeformer::") + op + "()";
    yMavoMsg << yMavoDebug << who << " -- begin" << std::endl;
    // The flags go down before the first read and come up again only in takeBinding. After a
    // failed read the deformer therefore counts as unbound, although its former strands and curves
    // are still in place.
    m_state[kState_HaveBindPoseStrands] = false;
    m_state[kState_HaveBindPoseCurves] = false;
    m_state[kState_HaveClumps] = false;
    auto damaged = [&](const char* what) {
        says(yMavoError, op, m_name) << "The bind file ends or is damaged in " << what
                                     << "; nothing was read." << std::endl;
        return false;
    };
    // Brings both widths into a long, so that the checks below are written once. For format 06 the
    // value is assigned even when the read fails, so callers must look at the result before the
    // value.
    auto readCount = [&](const YMavoTag& tag, long& value) {
        if (wide) return YMavoFile::read(tag, value, stream);
        int narrow = 0;
        const bool ok = YMavoFile::read(tag, narrow, stream);
        value = narrow;
        return ok;
    };

    long time = 0;
    if (!YMavoFile::read(s_dateTimeTag, time, stream)) return damaged("its time");
    yMavoMsg << yMavoDebug << who << " -- bind file time: "
             << YMavoHelpers::secondsToDateTimeString(static_cast<std::uint64_t>(time / 1000000))
             << std::endl;
    std::string description;
    if (!YMavoFile::read(s_furDescriptionTag, description, stream)) return damaged("its fur description");
    // Cuts the text at its first zero byte: "ab" followed by two zero bytes has length 4 before
    // and 2 after. Zero bytes stored at the end thus play no part in the match with the fur.
    description = description.substr(0, std::strlen(description.c_str()));
    const std::string furText = m_fur ? m_fur->furDescription() : std::string();
    yMavoMsg << yMavoDebug << who << " -- "
             << "The bind file will expect this fur description: " << description << " ---- "
             << "The fur has this fur description: " << furText << std::endl;
    // Also covers a deformer without a groom; the uses of m_fur further down rely on this.
    if (!m_fur || !m_fur->furDescriptionMatches(description)) {
        says(yMavoError, op, m_name) << "The deformer was not made for this fur. ---- "
                                     << "The bind file has this fur description: " << description << " ---- "
                                     << "But the fur has this fur description: " << furText << std::endl;
        return false;
    }
    long s = 0, v = 0, c = 0;
    if (!readCount(s_numStrandsTag, s)) return damaged("its strand count");
    if (s == 0) {
        says(yMavoError, op, m_name) << "Zero strands in bind pose file"
                                     << " The fur-node can't ever have zero strands." << std::endl;
        return false;
    }
    if (!readCount(s_numVerticesPerStrandTag, v)) return damaged("its vertex count");
    if (v == 0) {
        says(yMavoError, op, m_name) << "Zero for num vertices per strand in bind pose file"
                                     << " The fur-node's vertices per strand can't ever be zero."
                                     << std::endl;
        return false;
    }
    // A negative count fails here too, since the cast turns -1 into the largest unsigned long.
    // From here on v is positive and equal to the fur's count, so the record sizes below can be
    // computed from it.
    if (static_cast<unsigned long>(v) != m_fur->numVerticesPerStrand()) {
        says(yMavoError, op, m_name)
            << "Bind file has " << v << " vertices per strand, but fur has " << m_fur->numVerticesPerStrand()
            << " The fur-node's vertices per strand should not be changed after the bind "
               "file was written."
            << " " << std::endl;
        return false;
    }
    if (!readCount(s_numCurvesTag, c)) return damaged("its curve count");
    if (c == 0) {
        says(yMavoError, op, m_name) << "Zero curves in bind pose file"
                                     << " The deformer was created without any curves being present."
                                     << std::endl;
        return false;
    }
    // Bytes per record. A strand in format 06 has two ints and its vertices, 4 + 4 + 12v; format
    // 05 has two longs and a matrix of 16 floats, 8 + 8 + 64 + 12v. With 10 vertices that is 128
    // and 200. The fixed part of a curve is 4 + 64 + 4 + 4 + 16 + 4 = 96, or 8 + 64 + 8 + 8 + 16 +
    // 8 = 112.
    const unsigned long long strandBytes = (wide ? 80ull : 8ull) + 12ull * static_cast<unsigned long long>(v);
    const unsigned long long curveBytes = wide ? 112ull : 96ull;
    // The signs are tested first, because a negative count cast to unsigned would be huge. The two
    // counts are each compared with the whole remainder and not added up, so this is a coarse
    // limit; the reads below still find a file that ends too early.
    if (s < 0 || c < 0 || !countFits(stream, static_cast<unsigned long long>(s), strandBytes) ||
        !countFits(stream, static_cast<unsigned long long>(c), curveBytes)) {
        says(yMavoError, op, m_name) << "The bind file counts " << s << " strands and " << c
                                     << " curves, more than the file holds; nothing was read." << std::endl;
        return false;
    }
    if (!YMavoFile::read(s_strandsTag, stream)) return damaged("its strand section");

    StagedBinding staged;
    // Counts the kept records whose strand index the fur does not reach, and remembers the first.
    // For a fur of 400 strands, records for 500 and 620 give 2 and 500.
    long beyond = 0, firstBeyond = 0;
    // Records are read in pieces of about 4 MiB: 4194304 / 128 = 32768 strands of 10 vertices in
    // format 06. The minimum of 1 matters for a record larger than a piece, where a result of 0
    // would keep the loop from ever advancing.
    const std::size_t perPiece = std::max<std::size_t>(1, (std::size_t(1) << 22) / strandBytes);
    std::vector<char> piece;
    for (long done = 0; done < s;) {
        // The last piece holds what remains: 40000 strands at 32768 per piece are read as 32768
        // and then 7232.
        const std::size_t count = std::min<std::size_t>(perPiece, static_cast<std::size_t>(s - done));
        piece.resize(count * strandBytes);
        if (stream.read(piece.data(), piece.size()) != piece.size()) return damaged("its strand records");
        RecordReader in(piece.data());
        for (std::size_t k = 0; k < count; ++k) {
            const long index = getInteger(in, wide);
            YMavoGCDStrand strand;
            strand.numVertices(static_cast<unsigned long>(v));
            for (long i = 0; i < v; ++i) strand.vertices()[std::size_t(i)] = in.get<Yvec3<float>>();
            // Steps over the matrix of format 05. Without this the clump would be taken from the
            // matrix bytes, and each later field would be out of place.
            if (wide) in.get<Yhmat3<float>>();
            // The last field of the record. All fields are consumed before any test, so skipping a
            // strand leaves the reader at the start of the next record.
            const long clump = getInteger(in, wide);
            // A strand bound to no curve is dropped, as the writer leaves such strands out.
            if (clump < 0) continue;
            // Must come before the casts to int below, which rely on the ranges it has checked.
            if (const char* wrong = strandRecordFault(index, clump, strand)) {
                says(yMavoError, op, m_name) << "Strand record " << (done + long(k)) << " (strand " << index
                                             << ", curve " << clump << ") " << wrong << "; nothing was read."
                                             << std::endl;
                return false;
            }
            // The fur may hold fewer strands than when it was bound (its density lowered since): such
            // records are kept for when it has them again, and said.
            if (static_cast<unsigned long>(index) >= m_fur->numStrands() && beyond++ == 0) firstBeyond = index;
            strand.index() = static_cast<int>(index);
            strand.clumpIndices().assign(1, static_cast<int>(clump));
            // The writer goes through a std::map, so indices normally arrive in ascending order
            // and the hint at the end makes each insertion cheap. Another order still gives a
            // correct map, and of two records for one strand the later one wins.
            staged.strands.insert_or_assign(staged.strands.end(), static_cast<int>(index), std::move(strand));
        }
        done += static_cast<long>(count);
    }
    if (!YMavoFile::read(s_curvesTag, stream)) return damaged("its curve section");
    for (long k = 0; k < c; ++k) {
        // Large enough for the fixed part in either format; format 06 fills only the first 96
        // bytes.
        char fixed[112];
        if (stream.read(fixed, curveBytes) != curveBytes) return damaged("its curve records");
        RecordReader in(fixed);
        StagedCurve curve;
        const long index = getInteger(in, wide);
        curve.surfaceMatrix = in.get<Yhmat3<float>>();
        if (wide) flipThirdAxis(curve.surfaceMatrix);
        getSurfaceLink(in, wide, curve);
        // Stands directly behind the surface link, so getSurfaceLink has to consume exactly the
        // face, the sub-face and the two doubles that the writer puts there.
        const long n = getInteger(in, wide);
        if (index < 0) {
            says(yMavoError, op, m_name)
                << "Attempt to access and read curve into curve at negative index:" << index << " ---- "
                << "Index comes from bind file. ---- "
                << "Aborting bind file read. ---- "
                << "Things to check... ---- "
                << "(1) Check for errors that happened in the binding of the process, "
                   "Probably in another log file."
                << std::endl;
            return false;
        }
        // The existence test keeps applyStagedCurves from creating a curve that the deformer
        // lacks, and the range test comes first so that the cast cannot wrap.
        if (index > 0x7FFFFFFF || !gcdCurveExists(static_cast<int>(index))) {
            says(yMavoError, op, m_name)
                << " Attempt to access and read into missing curve at index:" << index << " ---- "
                << "Aborting bind file read. ---- "
                << "Things to check... ---- "
                << "(1) If curves have been wrongly deleted. ---- "
                << "(2) If curves have been wrongly recreated." << std::endl;
            return false;
        }
        if (const char* wrong = curveRecordFault(curve)) {
            says(yMavoError, op, m_name)
                << "Curve record " << k << " (curve " << index << ", face " << curve.base << ", sub-face "
                << curve.sub << ") " << wrong << "; nothing was read." << std::endl;
            return false;
        }
        // The sign is tested before the cast, and readPoints then refuses a count larger than the
        // stream can hold.
        if (n < 0 || !readPoints(stream, static_cast<unsigned long long>(n), curve.cvs))
            return damaged("its control points");
        curve.index = static_cast<int>(index);
        staged.curves.push_back(std::move(curve));
    }

    // Passing false for format04 makes takeBinding set the curves' own indices and mark the clumps
    // as present.
    if (!takeBinding(stream, staged, false, op)) return false;
    // Told only after the binding has been taken, so a file that is refused at its end does not
    // also claim that strands were kept.
    if (beyond > 0)
        says(yMavoWarn, op, m_name) << beyond << " strand record(s) name strands the fur does not have now (the first "
                                    << firstBeyond << "; the fur has " << m_fur->numStrands()
                                    << "): they are kept, and deform nothing until the fur has them." << std::endl;
    yMavoMsg << yMavoDebug << who << " -- end" << std::endl;
    return true;
}
