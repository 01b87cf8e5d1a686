// Bind-pose files: sizes from the format tables, gzip's own check, files of formats 04 to 06
// from an independent Python struct/gzip writer, refusals, damaged files and failed saves.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iomanip>
#include <limits>
#include <map>
#include <set>
#include <sstream>

#include "GuideCurveTestSupport.h"
#include "YMavoGroomFileIO.h"
#include "YMavoGuideCurveDeformer.h"
#include "mavotest/Process.h"
#include "mavotest/RequiredTools.h"
#include "mavotest/TempDir.h"

using gcdtest::Bound;
using gcdtest::kRoots;
using gcdtest::MessageCapture;

namespace {

// The decompressed bytes of a gzip file, as zlib reads them.
std::string decompress(const std::string& path) {
    // An empty result stands both for a file that could not be opened and for one that holds no
    // data. If gzread reports an error part way, the loop ends and the bytes read so far come back
    // without a sign of it, so tests that need whole files compare sizes or call gzipAccepts as
    // well.
    std::string out;
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f) return out;
    char buffer[1 << 16];
    int n;
    while ((n = gzread(f, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
    gzclose(f);
    return out;
}

// Wraps the given bytes in an intact gzip file, so a test can damage the content while the gzip
// layer stays valid. The gtest ASSERT macros return from this function alone, not from the calling
// test, which carries on after a failure here.
void compress(const std::string& path, const std::string& bytes) {
    gzFile f = gzopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    // Empty input skips the write and still gives a valid gzip file of no content.
    if (!bytes.empty()) {
        ASSERT_EQ(int(bytes.size()), gzwrite(f, bytes.data(), unsigned(bytes.size())));
    }
    // gzclose flushes what zlib still buffers and writes the trailer, so a full disk may show up
    // here rather than in gzwrite. That is why its result is checked too.
    ASSERT_EQ(Z_OK, gzclose(f));
}

// gzip -t unpacks the whole file and compares the checksum and length in the trailer. Exit code 0
// counts as accepted; a gzip warning, or the code 124 that timeout returns after 60 seconds,
// counts as a rejection.
bool gzipAccepts(const std::string& path) {
    return mavotest::runProcess({"/usr/bin/timeout", "60", "/bin/gzip", "-t", path}).exitCode == 0;
}

// A number as JSON text; Python's reader also takes NaN and the infinities by these names.
std::string num(double v) {
    // Both special cases come before the stream, which would print "nan" and "inf", spellings that
    // Python's JSON reader does not take.
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    std::ostringstream s;
    // Seventeen significant digits bring a double back unchanged, and so a float widened to double
    // as well. The tests compare what was read with EXPECT_EQ, so a shorter text would make them
    // fail.
    s << std::setprecision(17) << v;
    return s.str();
}

// Gives a list of three-number lists, such as [[0,1,2],[3,4,5]] for two points and [] for none.
// The comma goes in front of the second and later points, so none trails at the end, which JSON
// forbids.
std::string pointsJson(const std::vector<Yvec3<float>>& p) {
    std::string out = "[";
    for (std::size_t i = 0; i < p.size(); ++i)
        out += (i ? ",[" : "[") + num(p[i].x) + "," + num(p[i].y) + "," + num(p[i].z) + "]";
    return out + "]";
}

// One strand record for the Python writer. A negative clump means a strand bound to no curve,
// which the reader is expected to drop. The format 04 tests put 0 in index and clump, and expect
// strands numbered by position with a clump index of -1.
struct PyStrand {
    long index;
    std::vector<Yvec3<float>> verts;
    long clump;
};
// One curve record for the Python writer, holding the values the reader should end up with. The
// face is given as base and sub, which the reader packs into one number. u and v are doubles so
// that a test can store a value too large for a float.
struct PyCurve {
    long index;
    Yhmat3<float> matrix;
    long base, sub;
    double u, v;
    std::vector<Yvec3<float>> cvs;
};

// Two hex digits per byte keep quotes, backslashes and line breaks in the text from breaking the
// JSON string it goes into. "A" followed by a newline becomes 410a.
std::string hexText(const std::string& text) {
    std::ostringstream s;
    // The loop variable is unsigned because a plain char above 127 may be negative, and int(c)
    // would then print eight digits instead of two. setw holds for a single insertion, so it has
    // to be set again for each byte.
    for (unsigned char c : text) s << std::hex << std::setw(2) << std::setfill('0') << int(c);
    return s.str();
}

// Runs the Python writer (with a time limit) and returns its exit code.
int writeWithPython(const std::string& path, int version, long header, const std::string& description, long v,
                    const std::vector<PyStrand>& strands, const std::vector<PyCurve>& curves) {
    // The layout version and the header number are separate keys, though the tests here pass the
    // same number for both. The time is a constant, so equal arguments give equal JSON.
    std::string json = "{\"version\":" + std::to_string(version) + ",\"header\":" + std::to_string(header) +
                       ",\"time\":1700000000123456,\"desc\":\"" + hexText(description) +
                       "\",\"V\":" + std::to_string(v) + ",\"strands\":[";
    for (std::size_t i = 0; i < strands.size(); ++i)
        json += std::string(i ? "," : "") + "{\"index\":" + std::to_string(strands[i].index) +
                ",\"verts\":" + pointsJson(strands[i].verts) +
                ",\"clump\":" + std::to_string(strands[i].clump) + "}";
    json += "],\"curves\":[";
    for (std::size_t i = 0; i < curves.size(); ++i) {
        const PyCurve& c = curves[i];
        json += std::string(i ? "," : "") + "{\"index\":" + std::to_string(c.index) + ",\"matrix\":[";
        for (int k = 0; k < 16; ++k) json += (k ? "," : "") + num(c.matrix.m[k]);
        json += "],\"base\":" + std::to_string(c.base) + ",\"sub\":" + std::to_string(c.sub) +
                ",\"u\":" + num(c.u) + ",\"v\":" + num(c.v) + ",\"cvs\":" + pointsJson(c.cvs) + "}";
    }
    json += "]}";
    // If the writer hangs, timeout ends it with code 124, so a caller asserting 0 fails instead of
    // blocking the test run.
    return mavotest::runProcess({"/usr/bin/timeout", "60", mavotest::systemPython(),
                                 gcdtest::sourceDir() + "/bindpose_writer.py", path},
                                json)
        .exitCode;
}

// Makes n points that differ from one another and do not lie on a line, so swapped, shifted or
// lost points show up in a comparison. With seed 1.5, point 2 is about (1.7, 0.755, -0.492). The
// seed moves x and y, which tells strands apart.
std::vector<Yvec3<float>> wavy(std::size_t n, float seed) {
    std::vector<Yvec3<float>> p(n);
    for (std::size_t i = 0; i < n; ++i)
        p[i] = Yvec3<float>(seed + 0.1f * float(i), 0.37f * float(i) + seed * 0.01f, -0.123f * float(i * i));
    return p;
}

// The entries form no real surface frame; the tests only need them to come back unchanged. With
// the seeds used here they are multiples of 0.25, which floats hold exactly. Element 9 for seed
// 0.5 is 0.5 + 2.25 - 0 = 2.75, not zero, so a lost sign change on the third axis would be
// noticed.
Yhmat3<float> someMatrix(float seed) {
    Yhmat3<float> m;
    for (int k = 0; k < 16; ++k) m.m[k] = seed + 0.25f * float(k) - float(k % 3);
    return m;
}

// Lists the names in a folder without "." and "..", in whatever order readdir gives. A folder that
// cannot be opened gives an empty list, just like an empty one. The callers expect no entry or a
// single one, so they need no sorting.
std::vector<std::string> folderEntries(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

}  // namespace

// Works out the expected length of the unpacked file from fixed parts and record sizes, then
// compares it with what was written. With 12 vertices a strand takes 8 + 144 = 152 bytes in format
// 06 and 80 + 144 = 224 in format 05. A field added to or dropped from a record changes the total
// and fails here.
TEST(BindPoseFile, SizesFollowTheFormatTables) {
    Bound b;
    mavotest::TempDir dir;
    const std::string description = b.fur->furDescription();
    // The description is part of the file, so its length is taken from the fur rather than written
    // as a number. S and V have to match the groom that Bound sets up; if that groom changes,
    // these two must follow.
    const unsigned long long L = description.size(), S = 36, V = 12;
    unsigned long long curveRecords06 = 0, curveRecords05 = 0;
    for (const auto& c : b.deformer.gcdCurves()) {
        // A control point is three floats, 12 bytes. A curve of 6 points thus takes 96 + 72 = 168
        // bytes in format 06, and 112 + 72 = 184 in format 05.
        curveRecords06 += 96 + 12 * c.second.numCVs();
        curveRecords05 += 112 + 12 * c.second.numCVs();
    }
    // Version 0 lets the writer choose: the file must then carry 6 as its stored version and
    // follow the format 06 sizes.
    for (long version : {0L, 5L, 6L}) {
        const std::string path = dir.file("v" + std::to_string(version) + ".mvb");
        ASSERT_TRUE(b.deformer.writeBindPoseFile(path, version));
        EXPECT_TRUE(gzipAccepts(path));
        const std::string bytes = decompress(path);
        ASSERT_GE(bytes.size(), 24u);
        // The magic number is stored low byte first. The refusal message prints it as
        // b53cb53cb53cb53c, while the file starts with 3C B5.
        EXPECT_EQ(std::string("\x3C\xB5\x3C\xB5\x3C\xB5\x3C\xB5", 8), bytes.substr(0, 8));
        EXPECT_EQ("VERSION ", bytes.substr(8, 8));
        long stored = 0;
        // The version is the 8-byte integer at offset 16, after the magic number and the tag.
        // memcpy is used because a position inside a string need not be aligned for a long.
        std::memcpy(&stored, bytes.data() + 16, 8);
        EXPECT_EQ(version == 0 ? 6 : version, stored);
        if (stored == 6) {
            EXPECT_EQ(108 + L + S * (8 + 12 * V) + curveRecords06, bytes.size());
        } else {
            EXPECT_EQ(120 + L + S * (80 + 12 * V) + curveRecords05, bytes.size());
        }
    }
}

// Writes a binding, reads it into a second deformer that starts with different curves, and
// compares the two. The comparisons are exact, since positions, matrices and parameters should
// pass through the file without rounding.
TEST(BindPoseFile, VersionsFiveAndSixReadBackTheSameBinding) {
    Bound b;
    mavotest::TempDir dir;
    // An unbound strand and a curve nobody follows: neither reaches the file.
    b.deformer.gcdStrands().at(5).principleClumpIndex(-1);
    // Collects the curves that at least one bound strand follows. The writer is expected to store
    // just these, so the loop over the curves below uses the set to decide between the file's
    // values and the old ones.
    std::set<int> used;
    for (const auto& s : b.deformer.gcdStrands())
        if (s.second.principleClumpIndex() >= 0) used.insert(s.second.principleClumpIndex());
    for (long version : {5L, 6L}) {
        const std::string path = dir.file("b.mvb");
        ASSERT_TRUE(b.deformer.writeBindPoseFile(path, version));
        // The fur is declared before the deformer that is given it, so it is destroyed after it.
        // Keep this order.
        auto fur = gcdtest::makeGroom(3, 3, 2);
        YMavoGuideCurveDeformer other;
        other.fur(*fur);
        // The second deformer needs the curves to exist before the read. They get 2 points and the
        // marker (7, 7, 7), so a curve restored from the file must change its point count as well
        // as its points, and one without a record can be recognised by the marker.
        for (const auto& c : b.deformer.gcdCurves()) {
            YMavoGCDCurve& copy = other.gcdCurvesEdit()[c.first];
            copy.index() = c.first;
            copy.numCVs(2);
            copy.cv(YMavoGCD::kPose_Bind, 0) = Yvec3<float>(7, 7, 7);
        }
        long read = 0;
        ASSERT_TRUE(other.readBindPoseFile(path, &read));
        EXPECT_EQ(version, read);
        EXPECT_TRUE(other.state(YMavoGuideCurveDeformer::kState_HaveClumps));
        EXPECT_TRUE(other.state(YMavoGuideCurveDeformer::kState_HaveBindPoseCurves));
        EXPECT_TRUE(other.state(YMavoGuideCurveDeformer::kState_HaveBindPoseStrands));
        // One less than the source, because strand 5 was unbound above and has no record.
        EXPECT_EQ(b.deformer.gcdStrands().size() - 1, other.gcdStrands().size());
        for (const auto& s : other.gcdStrands()) {
            const YMavoGCDStrand& original = b.deformer.gcdStrands().at(s.first);
            EXPECT_EQ(original.vertices(), s.second.vertices());
            EXPECT_EQ(original.principleClumpIndex(), s.second.principleClumpIndex());
        }
        for (const auto& c : other.gcdCurves()) {
            // No strand follows this curve, so the file says nothing about it and its marker must
            // still be there.
            if (!used.count(c.first)) {
                EXPECT_EQ(Yvec3<float>(7, 7, 7), c.second.cv(YMavoGCD::kPose_Bind, 0));
                continue;
            }
            const YMavoGCDCurve& original = b.deformer.gcdCurves().at(c.first);
            ASSERT_EQ(original.numCVs(), c.second.numCVs());
            for (unsigned long j = 0; j < original.numCVs(); ++j)
                EXPECT_EQ(original.cv(YMavoGCD::kPose_Bind, j), c.second.cv(YMavoGCD::kPose_Bind, j));
            for (int k = 0; k < 16; ++k)
                EXPECT_EQ(original.surfaceMatrix(YMavoGCD::kPose_Bind).m[k],
                          c.second.surfaceMatrix(YMavoGCD::kPose_Bind).m[k]);
            EXPECT_EQ(original.subdF1Index().value, c.second.subdF1Index().value);
            EXPECT_EQ(original.subdUVParameters()[0], c.second.subdUVParameters()[0]);
            EXPECT_EQ(original.subdUVParameters()[1], c.second.subdUVParameters()[1]);
        }
    }
}

TEST(BindPoseFile, FilesFromTheIndependentWriter) {
    MAVO_REQUIRE_TOOL(mavotest::haveProgram(mavotest::systemPython()), mavotest::systemPython());
    mavotest::TempDir dir;
    for (int version : {4, 5, 6}) {
        SCOPED_TRACE(version);
        auto fur = gcdtest::makeGroom(3, 3, 2);
        YMavoGuideCurveDeformer deformer;
        deformer.fur(*fur);
        // Four curves are set up, each with its number in the x of its first point, but no file
        // below has a record for curve 3. Its point (3, 9, 9) is checked at the end to show that
        // the read leaves such curves alone.
        for (int c = 0; c < 4; ++c) {
            YMavoGCDCurve& curve = deformer.gcdCurvesEdit()[c];
            curve.index() = version == 4 && c == 1 ? 41 : c;  // format 04 keeps a curve's own index
            curve.numCVs(3);
            curve.cv(YMavoGCD::kPose_Bind, 0) = Yvec3<float>(float(c), 9, 9);
        }
        std::vector<PyStrand> strands;
        // The three strands carry the same index and clump on purpose. The reader should number
        // them 0, 1 and 2 by position and leave them without a curve.
        if (version == 4) {
            for (long s = 0; s < 3; ++s) strands.push_back({0, wavy(12, float(s)), 0});
        } else {
            // The indices are out of order and have gaps, so a reader that numbered strands by
            // position would fail. Strand 5 has clump -1 and must not appear, which leaves three
            // of the four.
            strands = {{3, wavy(12, 1.5f), 0},
                       {20, wavy(12, 2.5f), 2},
                       {5, wavy(12, 3.5f), -1},
                       {7, wavy(12, 4.5f), 2}};
        }
        // In formats 05 and 06 the records are for curves 0 and 2, passing over 1, so the index
        // stored in the record has to be used. In format 04 they are for positions 0 and 1.
        std::vector<PyCurve> curves = {
            {0, someMatrix(0.5f), 3, 2, 0.25, 0.75, wavy(5, 0.1f)},
            {version == 4 ? 1 : 2, someMatrix(-1.5f), 7, 3, 0.125, 0.5, wavy(7, 0.2f)}};
        if (version == 4) {
            // Format 04 records belong to curves by position: the third names curve 2, which this
            // deformer lacks, so it is read and dropped.
            deformer.gcdCurvesEdit().erase(2);
            curves.push_back({2, someMatrix(3.0f), 1, 0, 0.5, 0.5, wavy(4, 0.3f)});
        }
        const std::string path = dir.file("py" + std::to_string(version) + ".mvb");
        ASSERT_EQ(0, writeWithPython(path, version, version, fur->furDescription(), 12, strands, curves));
        EXPECT_TRUE(gzipAccepts(path));
        long read = 0;
        ASSERT_TRUE(deformer.readBindPoseFile(path, &read));
        EXPECT_EQ(version, read);
        // Format 04 gives no strand a curve, so after reading it the deformer must not claim to
        // have clumps.
        EXPECT_EQ(version != 4, deformer.state(YMavoGuideCurveDeformer::kState_HaveClumps));
        if (version == 4) {
            ASSERT_EQ(3u, deformer.gcdStrands().size());
            for (int s = 0; s < 3; ++s) {
                EXPECT_EQ(s, deformer.gcdStrands().at(s).index());
                EXPECT_EQ(strands[std::size_t(s)].verts, deformer.gcdStrands().at(s).vertices());
                EXPECT_EQ(-1, deformer.gcdStrands().at(s).principleClumpIndex());
            }
        } else {
            ASSERT_EQ(3u, deformer.gcdStrands().size());
            EXPECT_FALSE(deformer.gcdStrandExists(5));
            for (const PyStrand& s : strands) {
                if (s.clump < 0) continue;
                const YMavoGCDStrand& got = deformer.gcdStrands().at(int(s.index));
                EXPECT_EQ(s.verts, got.vertices());
                EXPECT_EQ(std::vector<int>{int(s.clump)}, got.clumpIndices());
            }
        }
        for (const PyCurve& c : curves) {
            // Skips the format 04 record for curve 2, which was erased from the deformer before
            // the read. at() would throw for it.
            if (!deformer.gcdCurveExists(int(c.index))) continue;
            const YMavoGCDCurve& got = deformer.gcdCurves().at(int(c.index));
            EXPECT_EQ(version == 4 && c.index == 1 ? 41 : int(c.index), got.index());
            // The writer stored formats 04 and 05 with the third axis negated; the reader undoes it.
            for (int k = 0; k < 16; ++k)
                EXPECT_EQ(c.matrix.m[k], got.surfaceMatrix(YMavoGCD::kPose_Bind).m[k]) << k;
            // The face and sub-face share one 32-bit number, with the sub-face in the low four
            // bits. Face 3 with sub-face 2 gives 3 * 16 + 2 = 50, and face 7 with sub-face 3 gives
            // 115.
            EXPECT_EQ(std::uint32_t(c.base << 4 | c.sub), got.subdF1Index().value);
            EXPECT_EQ(float(c.u), got.subdUVParameters()[0]);
            EXPECT_EQ(float(c.v), got.subdUVParameters()[1]);
            ASSERT_EQ(c.cvs.size(), got.numCVs());
            for (std::size_t j = 0; j < c.cvs.size(); ++j)
                EXPECT_EQ(c.cvs[j], got.cv(YMavoGCD::kPose_Bind, j));
        }
        // A curve without a record keeps its bind pose.
        EXPECT_EQ(Yvec3<float>(3, 9, 9), deformer.gcdCurves().at(3).cv(YMavoGCD::kPose_Bind, 0));
    }
}

// Curve records holding what no writer writes: a surface matrix or parameter that is not a finite
// number, or a surface link outside a face index (a base face below 0 or past 28 bits, a sub-face
// outside 0 to 15). Every format refuses the file with a message naming the record, and the binding
// stays as it was; a curve stored unlinked (both fields full) still reads.
TEST(BindPoseFile, CurveRecordsNoWriterWritesAreRefusedInEveryFormat) {
    MAVO_REQUIRE_TOOL(mavotest::haveProgram(mavotest::systemPython()), mavotest::systemPython());
    mavotest::TempDir dir;
    const double nan = std::numeric_limits<double>::quiet_NaN(),
                 inf = std::numeric_limits<double>::infinity();
    // value is used only when element is 0 or more. The matrix cases repeat the good record's u,
    // v, base and sub, so the matrix element is then the single thing wrong with the file.
    struct Case {
        const char* what;
        int element;  // of the matrix, or -1
        double value, u, v;
        long base, sub;
        const char* message;  // null: the file reads
    };
    // Several of these would look valid once narrowed or packed. 1e300 is a finite double but no
    // finite float. Packed into 32 bits, face -1 with sub-face 15, and sub-face -1 of any face,
    // give 0xFFFFFFFF, the same as the unlinked case; face 1 << 28 becomes face 0; and face 7 with
    // sub-face 16 becomes face 7 with sub-face 0. The fields therefore have to be checked before
    // they are packed.
    const Case cases[] = {
        {"a matrix element NaN", 5, nan, 0.125, 0.5, 7, 3, "has a surface matrix that is not finite numbers"},
        {"a negated matrix element infinite", 9, inf, 0.125, 0.5, 7, 3,
         "has a surface matrix that is not finite"},
        {"u NaN", -1, 0, nan, 0.5, 7, 3, "has a surface parameter that is not a finite number"},
        {"v minus infinity", -1, 0, 0.125, -inf, 7, 3, "has a surface parameter that is not a finite number"},
        {"u past every float", -1, 0, 1e300, 0.5, 7, 3,
         "has a surface parameter that is not a finite number"},
        {"face -1", -1, 0, 0.125, 0.5, -1, 3, "face -1, sub-face 3) names no surface face"},
        {"face -1 of sub-face 15", -1, 0, 0.125, 0.5, -1, 15, "names no surface face"},
        {"face past 28 bits", -1, 0, 0.125, 0.5, 1L << 28, 0, "names no surface face"},
        {"sub-face -1", -1, 0, 0.125, 0.5, 7, -1, "names no surface face"},
        {"sub-face 16", -1, 0, 0.125, 0.5, 7, 16, "names no surface face"},
        {"unlinked", -1, 0, 0.0, 0.0, 0x0FFFFFFF, 15, nullptr},
    };
    for (int version : {4, 5, 6}) {
        SCOPED_TRACE(version);
        auto fur = gcdtest::makeGroom(3, 3, 2);
        YMavoGuideCurveDeformer deformer;
        deformer.fur(*fur);
        for (int c = 0; c < 3; ++c) {
            YMavoGCDCurve& curve = deformer.gcdCurvesEdit()[c];
            curve.index() = c;
            curve.numCVs(3);
        }
        std::vector<PyStrand> strands;
        for (long s = 0; s < 3; ++s)
            strands.push_back({version == 4 ? 0 : s, wavy(12, float(s)), version == 4 ? 0 : 1});
        const std::vector<PyCurve> good = {{0, someMatrix(0.5f), 3, 2, 0.25, 0.75, wavy(5, 0.1f)},
                                           {1, someMatrix(-1.5f), 7, 3, 0.125, 0.5, wavy(7, 0.2f)}};
        // The good file is read first so that the deformer holds a known binding. Without it, an
        // untouched binding and an empty one could not be told apart after a refusal.
        const std::string goodPath = dir.file("good" + std::to_string(version) + ".mvb");
        ASSERT_EQ(0, writeWithPython(goodPath, version, version, fur->furDescription(), 12, strands, good));
        ASSERT_TRUE(deformer.readBindPoseFile(goodPath, nullptr));
        // These are copies, not references, so a read that changed the deformer would not change
        // them along with it.
        const std::map<int, YMavoGCDCurve> curvesBefore = deformer.gcdCurves();
        const std::map<int, YMavoGCDStrand> strandsBefore = deformer.gcdStrands();
        // Becomes, for instance, "readBindFileFormat05() -- [". Looking for it shows that the
        // reader of the right format refused the file, not the checks made before it.
        const std::string op = "readBindFileFormat0" + std::to_string(version) + "() -- [";
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            // Starts from the good records in each case, so damage does not add up from one case
            // to the next.
            std::vector<PyCurve> curves = good;
            PyCurve& damaged = curves[1];
            if (c.element >= 0) damaged.matrix.m[c.element] = float(c.value);
            damaged.u = c.u;
            damaged.v = c.v;
            damaged.base = c.base;
            damaged.sub = c.sub;
            const std::string path = dir.file("curve.mvb");
            ASSERT_EQ(0, writeWithPython(path, version, version, fur->furDescription(), 12, strands, curves));
            MessageCapture capture;
            const bool read = deformer.readBindPoseFile(path, nullptr);
            const std::string errors = capture.errors();
            // The unlinked curve is legal and replaces the binding, so the good file is read again
            // to bring back the one that curvesBefore describes. A further case added after this
            // one depends on that.
            if (!c.message) {
                EXPECT_TRUE(read) << errors;
                EXPECT_FALSE(deformer.gcdCurves().at(1).isLinkedToSurface());
                ASSERT_TRUE(deformer.readBindPoseFile(goodPath, nullptr));
                continue;
            }
            EXPECT_FALSE(read);
            EXPECT_NE(errors.find(op), std::string::npos) << errors;
            // Records are counted from 0, so this is the second one, the record damaged above.
            EXPECT_NE(errors.find("Curve record 1 ("), std::string::npos) << errors;
            EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
            EXPECT_NE(errors.find("; nothing was read."), std::string::npos) << errors;
            // The binding read before is the deformer's still.
            ASSERT_EQ(deformer.gcdCurves().size(), curvesBefore.size());
            const YMavoGCDCurve& now = deformer.gcdCurves().at(1);
            const YMavoGCDCurve& was = curvesBefore.at(1);
            EXPECT_EQ(now.subdF1Index().value, was.subdF1Index().value);
            EXPECT_EQ(now.subdUVParameters()[0], was.subdUVParameters()[0]);
            EXPECT_EQ(now.subdUVParameters()[1], was.subdUVParameters()[1]);
            for (int k = 0; k < 16; ++k)
                EXPECT_EQ(now.surfaceMatrix(YMavoGCD::kPose_Bind).m[k],
                          was.surfaceMatrix(YMavoGCD::kPose_Bind).m[k]);
            ASSERT_EQ(deformer.gcdStrands().size(), strandsBefore.size());
        }
    }
}

// Covers refusals that come before the records are looked at: a path that marks a failed bind, a
// file that cannot be opened, a wrong start, and a file made for other hair. Each case checks the
// message too, because a refusal for some other reason would also return false.
TEST(BindPoseFile, Refusals) {
    Bound b;
    mavotest::TempDir dir;
    const std::string good = dir.file("good.mvb");
    ASSERT_TRUE(b.deformer.writeBindPoseFile(good, 6));
    const std::string goodBytes = decompress(good);
    // Packs the edited content again, so gzip finds nothing wrong and the refusal has to come from
    // the content.
    auto modified = [&](const std::string& name, const std::string& bytes) {
        const std::string path = dir.file(name);
        compress(path, bytes);
        return path;
    };
    // Clears the 8-byte version at offset 16. Version 0 is a request to the writer and no stored
    // format, so the reader must refuse it.
    std::string versionZero = goodBytes;
    std::memset(&versionZero[16], 0, 8);
    std::string groomMagic = goodBytes;
    std::memcpy(&groomMagic[0], &YMavoGroomFileIO::s_magic, 8);
    struct Case {
        std::string path;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"BIND_ERROR",
         "YMavoGuideCurveDeformer::readBindPoseFile() -- [gcdTest] -- Bind had failed - so will not read "
         "bind file 'BIND_ERROR'"},
        {dir.file("missing.mvb"), "] -- Could not open '"},
        {modified("short.mvb", goodBytes.substr(0, 5)),
         "YMavoGuideCurveDeformer::readBindPoseFile() - Could not read 8 bytes for magic number from '"},
        {modified("zero.mvb", versionZero),
         "YMavoGuideCurveDeformer::readBindPoseFile() - [gcdTest] -- Bind file format 0 cannot be read. "},
        {modified("groom.mvb", groomMagic),
         "This is not a Mavo guide curve deformer file. Magic number should be b53cb53cb53cb53c, but it's "
         "f079f079f079f079\n\tfilename - '"},
    };
    for (const Case& c : cases) {
        MessageCapture capture;
        // Starts at a value that is no result, so the -1 below proves that a failed read sets the
        // version.
        long version = 99;
        EXPECT_FALSE(b.deformer.readBindPoseFile(c.path, &version)) << c.path;
        EXPECT_EQ(-1, version);
        EXPECT_NE(std::string::npos, capture.errors().find(c.message)) << capture.errors();
    }
    // A file made for another groom, or for another vertex count, is refused and leaves the
    // deformer unready.
    auto other = gcdtest::makeGroom(4, 3, 1);
    YMavoGuideCurveDeformer wrongFur;
    wrongFur.name() = "other";
    wrongFur.fur(*other);
    // The curves are copied over so that a lack of curves cannot be the cause of the refusal; the
    // fur description is what differs.
    for (const auto& c : b.deformer.gcdCurves()) wrongFur.gcdCurvesEdit()[c.first] = c.second;
    MessageCapture capture;
    // Sets the flag by hand first. Finding it false afterwards then shows that the refused read
    // cleared it.
    wrongFur.state(YMavoGuideCurveDeformer::kState_HaveBindPoseCurves, true);
    EXPECT_FALSE(wrongFur.readBindPoseFile(good, nullptr));
    EXPECT_NE(std::string::npos,
              capture.errors().find("] -- The deformer was not made for this fur. ---- The bind file "
                                    "has this fur description: "));
    EXPECT_FALSE(wrongFur.state(YMavoGuideCurveDeformer::kState_HaveBindPoseCurves));
    // The same groom arguments as the source but 8 vertices per strand, where the file has 12. The
    // message expected is the one about vertices, not the one about the fur.
    auto fewer = gcdtest::makeGroom(3, 3, 2, 8);
    YMavoGuideCurveDeformer wrongCount;
    wrongCount.fur(*fewer);
    EXPECT_FALSE(wrongCount.readBindPoseFile(good, nullptr));
    EXPECT_NE(std::string::npos,
              capture.errors().find("] -- Bind file has 12 vertices per strand, but fur has 8 The "
                                    "fur-node's vertices per strand should not be changed"));
}

// Damages the content of a good format 06 file and packs it again, so that the reader's own length
// and count checks are tested and not gzip's. A refusal must keep the strands and curves but clear
// the flag for the strands, and deform() must then fail until a good file has been read.
TEST(BindPoseFile, DamagedBodiesLeaveTheBindingAlone) {
    Bound b;
    mavotest::TempDir dir;
    const std::string good = dir.file("good.mvb");
    ASSERT_TRUE(b.deformer.writeBindPoseFile(good, 6));
    const std::string bytes = decompress(good);
    const auto strandsBefore = b.deformer.gcdStrands().size();
    const Yvec3<float> curveBefore = b.deformer.gcdCurves().at(1).cv(YMavoGCD::kPose_Bind, 2);
    // Cut short anywhere in the body, and counts far beyond what the file holds.
    std::vector<std::string> damaged;
    // The shortest cut leaves 30 bytes, past the 24 that hold magic number, tag and version. The
    // format 06 reader is thus reached in every case, as the message check below requires.
    for (std::size_t cut : {30ul, 100ul, bytes.size() / 2, bytes.size() - 5})
        damaged.push_back(bytes.substr(0, cut));
    const std::size_t descLength = b.fur->furDescription().size();
    const std::size_t strandCountAt = 24 + 16 + 16 + descLength + 8;
    // At 152 bytes a strand, 0x7FFFFFFF strands would need about 326 GB, so the count has to be
    // checked against the file before memory is set aside for it. The -3 would turn into a huge
    // number if taken as unsigned.
    for (int count : {0x7FFFFFFF, -3}) {
        std::string huge = bytes;
        std::memcpy(&huge[strandCountAt], &count, 4);
        damaged.push_back(huge);
    }
    std::string hugeCurve = bytes;
    // 0x40000000 points of 12 bytes come to 3 * 2^32, which is 0 in 32-bit arithmetic. A size
    // check done in 32 bits would let this count pass.
    const int cvCount = 0x40000000;
    // The last curve record's control-point count sits before its points.
    const std::size_t lastCurvePoints = b.deformer.gcdCurves().rbegin()->second.numCVs() * 12;
    // Counts back from the end of the file: the points of the last curve, then the 4 bytes of
    // their count. This holds as long as curves are written in index order, nothing follows them,
    // and the curve with the highest index has a record.
    std::memcpy(&hugeCurve[bytes.size() - lastCurvePoints - 4], &cvCount, 4);
    damaged.push_back(hugeCurve);
    for (std::size_t k = 0; k < damaged.size(); ++k) {
        const std::string path = dir.file("damaged" + std::to_string(k) + ".mvb");
        compress(path, damaged[k]);
        MessageCapture capture;
        long version = 0;
        EXPECT_FALSE(b.deformer.readBindPoseFile(path, &version)) << k;
        EXPECT_NE(std::string::npos, capture.errors().find("readBindFileFormat06() -- [gcdTest] -- ")) << k;
        EXPECT_EQ(strandsBefore, b.deformer.gcdStrands().size());
        EXPECT_EQ(curveBefore, b.deformer.gcdCurves().at(1).cv(YMavoGCD::kPose_Bind, 2));
        // The flag goes false although the strands are still there, so the kept binding is not
        // used for deforming after a failed read.
        EXPECT_FALSE(b.deformer.state(YMavoGuideCurveDeformer::kState_HaveBindPoseStrands));
        EXPECT_FALSE(b.deformer.deform());
    }
    // The good file still reads.
    EXPECT_TRUE(b.deformer.readBindPoseFile(good, nullptr));
}

// Strand records whose values cannot be bound: no strand index (negative), a curve the deformer does not
// have, a vertex that is not a finite number. Each file is refused with a message naming the record, and the
// binding stays as it was. A strand the fur does not have now (2^30, or one past its last) is kept, with a
// warning: the fur's density may have been lowered since the bind and raised again later.
TEST(BindPoseFile, RecordsThatCannotBeBoundAreRefused) {
    Bound b;
    mavotest::TempDir dir;
    const std::string good = dir.file("good.mvb");
    ASSERT_TRUE(b.deformer.writeBindPoseFile(good, 6));
    const std::string bytes = decompress(good);
    // The first strand record follows the three counts and the section tag: index, 12 vertices, curve.
    const std::size_t countsAt = 24 + 16 + 16 + b.fur->furDescription().size() + 8;
    // The first strand record starts 36 bytes after the counts begin. Within it the index is at 0,
    // vertex i at 4 + 12 * i, and the curve at 4 + 144 = 148, for 152 bytes in total.
    const std::size_t record = countsAt + 4 + 12 + 12 + 8;
    int firstIndex = 0, firstClump = 0;
    std::memcpy(&firstIndex, &bytes[record], 4);
    std::memcpy(&firstClump, &bytes[record + 4 + 12 * 12], 4);
    // Checks the computed offsets against the deformer before anything is edited. If the layout
    // changes, the test stops here instead of damaging some other field and failing with a
    // puzzling message.
    ASSERT_EQ(firstIndex, b.deformer.gcdStrands().begin()->first) << "the record layout";
    ASSERT_EQ(firstClump, b.deformer.gcdStrands().begin()->second.principleClumpIndex());
    const auto strandsBefore = b.deformer.gcdStrands();
    // at is the offset of the four bytes to overwrite, and isFloat tells which of value and
    // integer goes there.
    struct Case {
        std::size_t at;
        float value;
        int integer;
        bool isFloat;
        const char* message;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // The first two cases make the same edit and check the two ends of one message. The vertex
    // cases hit the y of vertex 5, the x of the last vertex and the z of vertex 7, so a check that
    // looked at one axis or just the first vertex would not be enough.
    const Case cases[] = {
        {record, 0, -5, false, "(strand -5, curve "},
        {record, 0, -5, false, ") names no strand index; nothing was read."},
        {record + 4 + 12 * 12, 0, 99, false, ", curve 99) is bound to a curve the deformer does not have"},
        {record + 4 + 12 * 12, 0, 0x7FFFFFFF, false, ", curve 2147483647) is bound to a curve the deformer"},
        {record + 4 + 12 * 5 + 4, nan, 0, true,
         ") has a vertex that is not a finite number; nothing was read."},
        {record + 4 + 12 * 11, -inf, 0, true, ") has a vertex that is not a finite number"},
        {record + 4 + 12 * 7 + 8, nan, 0, true, ") has a vertex that is not a finite number"},  // a z
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::string edited = bytes;
        if (c.isFloat)
            std::memcpy(&edited[c.at], &c.value, 4);
        else
            std::memcpy(&edited[c.at], &c.integer, 4);
        const std::string path = dir.file("edited.mvb");
        compress(path, edited);
        MessageCapture capture;
        EXPECT_FALSE(b.deformer.readBindPoseFile(path, nullptr));
        const std::string errors = capture.errors();
        EXPECT_NE(errors.find("readBindFileFormat06() -- [gcdTest] -- Strand record 0 (strand "), std::string::npos)
            << errors;
        EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
        ASSERT_EQ(b.deformer.gcdStrands().size(), strandsBefore.size());
        EXPECT_EQ(b.deformer.gcdStrands().begin()->second.vertices(), strandsBefore.begin()->second.vertices());
    }
    // Both values lie outside the fur: 2^30 far beyond it, and numStrands() exactly one past the
    // last index, where an off-by-one in the comparison would show.
    for (int index : {1 << 30, int(b.fur->numStrands())}) {
        SCOPED_TRACE(index);
        std::string edited = bytes;
        std::memcpy(&edited[record], &index, 4);
        const std::string path = dir.file("beyond.mvb");
        compress(path, edited);
        MessageCapture capture;
        ASSERT_TRUE(b.deformer.readBindPoseFile(path, nullptr)) << capture.errors();
        EXPECT_TRUE(b.deformer.gcdStrandExists(index));
        // The edit renamed the first record, so no record for its old index is left. It must be
        // gone, because a read replaces the strands and does not merge them.
        EXPECT_FALSE(b.deformer.gcdStrandExists(firstIndex));
        EXPECT_NE(capture.warnings().find("readBindFileFormat06() -- [gcdTest] -- 1 strand record(s) name strands the "
                                          "fur does not have now (the first " +
                                          std::to_string(index) + "; the fur has " +
                                          std::to_string(b.fur->numStrands()) + "): they are kept"),
                  std::string::npos)
            << capture.warnings();
        EXPECT_TRUE(b.deformer.deform()) << "records of strands the fur lacks deform nothing";
    }
    EXPECT_TRUE(b.deformer.readBindPoseFile(good, nullptr));
}

// Every single-bit flip of a saved file, and the file with its trailer cut short: whatever gzip
// itself rejects is refused, with the binding the deformer had before left as it was; whatever
// gzip accepts (a flip in the header's time or flags) reads back the file's binding or is refused.
TEST(BindPoseFile, EveryDamageGzipRejectsIsRefused) {
    MAVO_REQUIRE_TOOL(mavotest::haveProgram("/bin/gzip"), "/bin/gzip");
    for (long format : {5L, 6L}) {
        SCOPED_TRACE(format);
        Bound b;
        mavotest::TempDir dir;
        const std::string good = dir.file("good.mvb");
        ASSERT_TRUE(b.deformer.writeBindPoseFile(good, format));
        // Copies of the binding that is in the file. It is taken here, before the deformer's own
        // strands and curves are moved.
        const auto fileStrands = b.deformer.gcdStrands();
        const auto fileCurves = b.deformer.gcdCurves();
        // A binding other than the file's, so that a damaged read that got through would show.
        for (auto& s : b.deformer.gcdStrands())
            for (auto& v : s.second.vertices()) v.y += 0.5f;
        for (auto& c : b.deformer.gcdCurvesEdit())
            for (unsigned long j = 0; j < c.second.numCVs(); ++j) c.second.cv(YMavoGCD::kPose_Bind, j).z -= 2.0f;
        const auto heldStrands = b.deformer.gcdStrands();
        const auto heldCurves = b.deformer.gcdCurves();
        // Compares the deformer's present binding with the one given, exactly. Strands must agree
        // in number, index, vertices and clumps. Curves are looked up by index and compared by
        // their bind-pose points; matrices and surface parameters are not part of the check.
        auto sameBinding = [&](const std::map<int, YMavoGCDStrand>& strands,
                               const std::map<int, YMavoGCDCurve>& curves) {
            if (strands.size() != b.deformer.gcdStrands().size()) return false;
            for (const auto& s : strands) {
                if (!b.deformer.gcdStrandExists(s.first)) return false;
                const YMavoGCDStrand& now = b.deformer.gcdStrands().at(s.first);
                if (now.vertices() != s.second.vertices() || now.clumpIndices() != s.second.clumpIndices())
                    return false;
            }
            for (const auto& c : curves) {
                const YMavoGCDCurve& now = b.deformer.gcdCurves().at(c.first);
                if (now.numCVs() != c.second.numCVs()) return false;
                for (unsigned long j = 0; j < now.numCVs(); ++j)
                    if (!(now.cv(YMavoGCD::kPose_Bind, j) == c.second.cv(YMavoGCD::kPose_Bind, j))) return false;
            }
            return true;
        };

        // These are the packed bytes as they lie on disk, not the unpacked content, since the
        // damage here is meant for the gzip layer.
        const std::string bytes = mavotest::readFile(good);
        std::vector<std::string> names;
        // Every byte of the gzip header and trailer and of the first deflate block's start, and some
        // 300 bytes spread over the rest.
        std::set<std::size_t> places;
        for (std::size_t at = 0; at < std::min<std::size_t>(bytes.size(), 40); ++at) places.insert(at);
        // The trailer is the last 8 bytes of a gzip file, the checksum and the length; the 8
        // before it are the end of the packed data. Places already in the set are not added twice.
        for (std::size_t at = bytes.size() - 16; at < bytes.size(); ++at) places.insert(at);
        // The step is the file size divided by 300. A file of 6000 bytes is sampled at every 20th
        // byte; below 600 bytes the step is 1.
        for (std::size_t at = 40; at < bytes.size(); at += std::max<std::size_t>(1, bytes.size() / 300)) places.insert(at);
        for (std::size_t at : places) {
            std::string flipped = bytes;
            // Flips one bit per place and varies which one with the offset: byte 13 gets bit 5
            // flipped, an xor with 32.
            flipped[at] = char(flipped[at] ^ (1 << (at % 8)));
            names.push_back("flip" + std::to_string(at) + ".mvb");
            mavotest::writeFile(dir.file(names.back()), flipped);
        }
        // Cutting 1 to 8 bytes stays inside the trailer. The packed data is still whole, so these
        // files are refused only if the reader insists on the checksum and length.
        for (std::size_t cut = 1; cut <= 8; ++cut) {
            names.push_back("cut" + std::to_string(cut) + ".mvb");
            mavotest::writeFile(dir.file(names.back()), bytes.substr(0, bytes.size() - cut));
        }
        // gzip's verdict on each, as the names it rejects (a line each, short enough to come whole).
        const mavotest::ProcessResult verdict = mavotest::runProcess(
            {"/bin/sh", "-c",
             "cd \"$1\" && ls | xargs -P 4 -n 40 /bin/sh -c "
             "'for f; do /bin/gzip -t \"$f\" 2>/dev/null || echo \"$f\"; done' sh",
             "sh",
             dir.path()});
        // A rejected file does not make the command fail, because echo then runs last and returns
        // 0. A code other than 0 means that the check itself did not run properly, and an empty
        // list of names would prove nothing.
        ASSERT_EQ(0, verdict.exitCode);
        std::set<std::string> rejected;
        std::istringstream lines(verdict.out);
        for (std::string line; std::getline(lines, line);) rejected.insert(line);
        // The undamaged file lies in the same folder and must not be listed, while the cut ones
        // must be. Together these show that gzip really told good files from bad ones.
        ASSERT_FALSE(rejected.count("good.mvb"));
        for (std::size_t cut = 1; cut <= 8; ++cut) EXPECT_TRUE(rejected.count("cut" + std::to_string(cut) + ".mvb"));

        std::size_t refused = 0;
        for (const std::string& name : names) {
            SCOPED_TRACE(name);
            MessageCapture capture;
            const bool read = b.deformer.readBindPoseFile(dir.file(name), nullptr);
            if (rejected.count(name)) {
                ++refused;
                EXPECT_FALSE(read);
                EXPECT_NE(std::string::npos, capture.errors().find("YMavoGuideCurveDeformer::read")) << capture.errors();
                EXPECT_TRUE(sameBinding(heldStrands, heldCurves));
            } else if (!read) {
                // GNU gzip takes a distance reaching before the data's start as zeros, where zlib refuses
                // it: a refusal keeps the binding as well.
                EXPECT_TRUE(sameBinding(heldStrands, heldCurves));
            } else {
                EXPECT_TRUE(sameBinding(fileStrands, fileCurves));
                // Back to the binding held before, for the next damaged file.
                b.deformer.gcdStrands() = heldStrands;
                // Strands and curves are both put back, since the accepted read replaced both.
                // Otherwise the next refusal would be compared with the wrong binding.
                b.deformer.gcdCurvesEdit() = heldCurves;
            }
        }
        // Keeps the test from passing without having tested much: if gzip accepted most of the
        // flips, the loop would have checked few refusals.
        EXPECT_GT(refused, places.size() / 2);
        // A read of the whole file after all that still takes its binding.
        ASSERT_TRUE(b.deformer.readBindPoseFile(good, nullptr));
        EXPECT_TRUE(sameBinding(fileStrands, fileCurves));
    }
}

// Asks for writes that must fail, each for its own reason, and checks the message as well as the
// result.
TEST(BindPoseFile, WritesThatCannotHappen) {
    Bound b;
    mavotest::TempDir dir;
    struct Case {
        std::string path;
        long version;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"BIND_ERROR", 6,
         "writeBindPoseFile() -- [gcdTest] -- Can't write bind file, since bind error happened"},
        {dir.file("v4.mvb"), 4,
         "writeBindFileFormat04() -- [gcdTest] -- Writing this file format is not longer supported"},
        {dir.file("v7.mvb"), 7, "] -- Could not write version 7 of guide curve deformer file '"},
        {dir.file("nofolder/x.mvb"), 6, "] -- Could not open file '"},
    };
    for (const Case& c : cases) {
        MessageCapture capture;
        EXPECT_FALSE(b.deformer.writeBindPoseFile(c.path, c.version));
        EXPECT_NE(std::string::npos, capture.errors().find(c.message)) << capture.errors();
    }
    // A refused write must leave nothing behind in the folder, neither an empty file under the
    // requested name nor a temporary one.
    EXPECT_TRUE(folderEntries(dir.path()).empty());
    // With one of the two bind-pose flags off, the writer must refuse, even though the strands are
    // still in memory and the path is good. The message reports both flags, here curves 1 and
    // strands 0.
    b.deformer.state(YMavoGuideCurveDeformer::kState_HaveBindPoseStrands, false);
    MessageCapture capture;
    EXPECT_FALSE(b.deformer.writeBindPoseFile(dir.file("x.mvb"), 0));
    EXPECT_NE(std::string::npos,
              capture.errors().find("] -- Can't write bind file, since we don't have bind pose "
                                    "strands and/or curves' .. state is curves?:1 strands:0 "));
}

// Makes a save fail part way by limiting the file size, and checks that the earlier file under the
// same name is unchanged. The writer can therefore not write straight over the existing file.
TEST(BindPoseFile, SaveUnderAFileSizeLimitKeepsThePreviousFile) {
    Bound b;
    mavotest::TempDir dir;
    const std::string path = dir.file("kept.mvb");
    ASSERT_TRUE(b.deformer.writeBindPoseFile(path, 6));
    const std::string before = mavotest::readFile(path);
    // A different binding whose file cannot fit under the limit.
    auto big = gcdtest::makeGroom(8, 8, 6);
    YMavoGuideCurveDeformer large;
    ASSERT_TRUE(gcdtest::bind(large, *big, kRoots, 6));
    // Moves each strand in x by its own amount, 0.919 for strand 1 and 0.838 for strand 2, so the
    // coordinates repeat less and the file packs less well.
    for (auto& s : large.gcdStrands())
        for (auto& v : s.second.vertices()) v.x += 1e-3f * float((s.first * 7919) % 1000);
    rlimit saved;
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &saved));
    // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error that the code under test can handle.
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    // Lowers the soft limit only. The hard limit stays, so the old value can be set again without
    // special rights.
    limited.rlim_cur = before.size() + 64;
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &limited));
    MessageCapture capture;
    const bool written = large.writeBindPoseFile(path, 6);
    // The limit and the signal handler belong to the whole process. They are restored before the
    // first check, so that a test report written to a file is not cut off and later tests are not
    // affected.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    EXPECT_NE(std::string::npos, capture.errors().find("-- [gcdTest] -- ")) << capture.errors();
    EXPECT_EQ(before, mavotest::readFile(path));
    // The folder holds just the earlier file, so whatever the failed save had written under
    // another name was removed.
    EXPECT_EQ(std::vector<std::string>{"kept.mvb"}, folderEntries(dir.path()));
    EXPECT_TRUE(gzipAccepts(path));
}
