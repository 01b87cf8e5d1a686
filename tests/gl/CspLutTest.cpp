// The CSP look-up-table reader: layout, line numbering, bounds and the pre-LUT mapping.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>

#include "YcspLut.h"

using Ycsplut::FileIn;
using Ycsplut::FormatError;

namespace {

// Checks the CSP table reader by feeding it whole files as text and comparing the parsed fields or
// the error message. Well-formed text goes through parse() and malformed text through errorOf(),
// which both build a FileIn from a string stream; one case opens a path instead. The last two
// tests skip the reader and fill pre-LUT channels by hand to check the mapping, first against
// worked values and then against numpy. Many cases append to one shared header of three two-point
// pre-LUTs. Its blank third line is left out of the reader's line count, so the size line that
// follows is number 12.
const std::string kHeader = "CSPLUTV100\n1D\n\n2\n0 1\n0 1\n2\n0 1\n0 1\n2\n0 1\n0 1\n";

// The stream is gone once this returns, so the tests depend on the FileIn constructor having read
// everything; they look at its fields only afterwards.
std::unique_ptr<FileIn> parse(const std::string& text) {
    std::istringstream in(text);
    return std::make_unique<FileIn>(in);
}

// Catches only FormatError, so an exception of another type leaves the helper and fails the test
// instead of being compared as text.
std::string errorOf(const std::string& text) {
    try {
        parse(text);
    } catch (const FormatError& e) {
        return e.what();
    }
    return "";
}

}  // namespace

TEST(CspLut, ReadsA1DTableWithMetadataAnywhereAndWindowsLineEnds) {
    // Metadata stands before the version line here, and the indented line sits where the red count
    // is due; neither may shift what is read next.
    const std::string text =
        "BEGIN METADATA\r\nmade by hand\r\n\r\nEND METADATA\r\nCSPLUTV100\r\n1D\r\n   indented is skipped\r\n"
        "3\r\n0 0.5 1\r\n0 0.25 1\r\n2\r\n0 1 2\r\n1 0\r\n0\r\nnone\r\n\r\nnone\r\n3\r\n0 0 0\r\n0.5 0.5 "
        "0.5\r\n"
        "1 1 1\r\n";
    const auto lut = parse(text);
    EXPECT_EQ(lut->version, "CSPLUTV100");
    EXPECT_EQ(lut->is3D, 0);
    // Blank lines inside the block are kept but carriage returns are dropped, hence two plain
    // newlines.
    EXPECT_EQ(lut->metadata, "made by hand\n\n");
    ASSERT_EQ(lut->red.points.size(), 3u);
    EXPECT_FLOAT_EQ(lut->red.points[1].first, 0.5f);
    EXPECT_FLOAT_EQ(lut->red.points[1].second, 0.25f);
    ASSERT_EQ(lut->green.points.size(), 2u) << "extra values on a line are ignored";
    EXPECT_FLOAT_EQ(lut->green.points[0].second, 1.0f);
    EXPECT_TRUE(lut->blue.points.empty()) << "a count of 0 still takes its (blank-free) lines";
    EXPECT_EQ(lut->table, (std::vector<float>{0, 0, 0, 0.5f, 0.5f, 0.5f, 1, 1, 1}));
}

TEST(CspLut, MetadataBetweenPreLutsAndTableKeepsLineNumbers) {
    const auto lut = parse(kHeader + "BEGIN METADATA\nkey value\nEND METADATA\n2\n1 2 3\n4 5 6\n");
    EXPECT_EQ(lut->metadata, "key value\n");
    EXPECT_EQ(lut->table, (std::vector<float>{1, 2, 3, 4, 5, 6}));
    // A second block is ordinary text: here it is a table entry line and refused as such.
    EXPECT_EQ(errorOf(kHeader + "BEGIN METADATA\nEND METADATA\n1\n1 2 3\nBEGIN METADATA\n"),
              "csp file has more lut data entries than specified on line 12");
}

TEST(CspLut, Reads3DSizesAndFillsMissingEntriesWithZero) {
    std::string text = kHeader;
    // The version text fills indices 0 to 9 and its newline index 10, which leaves the digit at
    // 11.
    text[11] = '3';  // "1D" -> "3D"
    const auto lut = parse(text + "2 2 1\n1 1 1\n");
    EXPECT_EQ(lut->is3D, 1);
    // 2 * 2 * 1 makes 4 entries of 3 floats, 12 in all: the one entry given fills the first 3 and
    // the other 9 stay zero.
    EXPECT_EQ(lut->table, (std::vector<float>{1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(parse(kHeader)->table.empty()) << "ends before the size line";
    EXPECT_TRUE(parse("CSPLUTV100\n1D\n")->table.empty());
}

// An unopenable path throws nothing and leaves the fields empty, so a caller can tell it by the
// empty version.
TEST(CspLut, UnopenableFileIsEmptyNotAnError) {
    FileIn lut("/nonexistent/folder/table.csp");
    EXPECT_TRUE(lut.version.empty());
    EXPECT_TRUE(lut.table.empty());
}

TEST(CspLut, FormatErrorsNameTheirLine) {
    std::string threeD = kHeader;
    threeD[11] = '3';
    // The rows walk down the file, from the version line to the table entries. The "." lines fill
    // the two lines that a zero count still takes. Numbers that do not fit their type count as
    // malformed, such as 99999999999 for a count or 1e99 for a float. The size limit has to be
    // checked without 32-bit wrap-around: 65536 * 65536 is 2^32, which would wrap to 0 and let the
    // 3D row pass.
    const struct {
        std::string text;
        const char* error;
    } table[] = {
        {"CSPLUTV101\n", "line 1 of csp file is not \"CSPLUTV100\""},
        {"CSPLUTV100 \n", "line 1 of csp file is not \"CSPLUTV100\""},
        {"CSPLUTV100\n2D\n", "line 2 of csp file is not \"1D\" or \"3D\""},
        {"CSPLUTV100\n1D\nx\n", "line 3 of csp file is not a single integer"},
        {"CSPLUTV100\n1D\n99999999999\n", "line 3 of csp file is not a single integer"},
        {"CSPLUTV100\n1D\n3\n0 1\n", "line 4 of csp file has incorrect number of pre-lut input values"},
        {"CSPLUTV100\n1D\n2\n0 1\n0 x\n", "line 5 of csp file has incorrect number of pre-lut output values"},
        {"CSPLUTV100\n1D\n0\n.\n.\nq\n", "line 6 of csp file is not a single integer"},
        {"CSPLUTV100\n1D\n0\n.\n.\n1\nnan\n",
         "line 7 of csp file has incorrect number of pre-lut input values"},
        {"CSPLUTV100\n1D\n0\n.\n.\n1\n0\n1e99\n",
         "line 8 of csp file has incorrect number of pre-lut output values"},
        {"CSPLUTV100\n1D\n0\n.\n.\n0\n.\n.\n-\n", "line 9 of csp file is not a single integer"},
        {"CSPLUTV100\n1D\n0\n.\n.\n0\n.\n.\n1\ninf\n",
         "line 10 of csp file has incorrect number of pre-lut input values"},
        {"CSPLUTV100\n1D\n0\n.\n.\n0\n.\n.\n1\n0\n.\n",
         "line 11 of csp file has incorrect number of pre-lut output values"},
        {kHeader + "size\n", "line 12 of csp file with 1D lut is not an single integer"},
        {threeD + "2 2\n", "line 12 of csp file with 3D lut is not 3 integers"},
        {kHeader + "4\n0 0 0\n1 1 1\n2 2 2\n3 3 3\n4 4 4\n",
         "csp file has more lut data entries than specified on line 12"},
        {kHeader + "2\n0 0\n", "csp file has an invalid lut data entry"},
        {kHeader + "2\n0 0 nan\n", "csp file has an invalid lut data entry"},
        {kHeader + "2\n0 inf 0\n", "csp file has an invalid lut data entry"},
        {"CSPLUTV100\n1D\n-2\n", "line 3 of csp file has a negative pre-lut point count"},
        {kHeader + "-1\n", "line 12 of csp file declares a negative lut size"},
        {threeD + "2 -2 2\n", "line 12 of csp file declares a negative lut size"},
        {threeD + "65536 65536 65536\n", "line 12 of csp file declares more lut entries than supported"},
        {kHeader + "2000000000\n", "line 12 of csp file declares more lut entries than supported"},
        // A huge pre-LUT count is refused by its short value line, not by an allocation.
        {"CSPLUTV100\n1D\n2000000000\n0 1\n",
         "line 4 of csp file has incorrect number of pre-lut input values"},
    };
    for (const auto& row : table) EXPECT_EQ(errorOf(row.text), row.error) << row.text;
    // A blank line is skipped, not read as the missing output line: the file just ends early, without a
    // table.
    EXPECT_EQ(errorOf("CSPLUTV100\n1D\n0\n.\n.\n0\n.\n.\n1\n0\n\n"), "");
}

TEST(CspLut, PreLutMapsPiecewiseLinearlyAndClampsShortChannels) {
    Ycsplut::PreLutChannel channel;
    channel.points = {{0.0f, 0.0f}, {0.5f, 0.25f}, {1.0f, 1.0f}};
    // A quarter is halfway along the first segment, so halfway from 0 to 0.25; 0.75 is halfway
    // along the second, 0.25 + 0.5 * 0.75 = 0.625. Inputs beyond the end points take the end
    // values.
    EXPECT_FLOAT_EQ(channel.map(0.25f), 0.125f);
    EXPECT_FLOAT_EQ(channel.map(0.5f), 0.25f);
    EXPECT_FLOAT_EQ(channel.map(0.75f), 0.625f);
    EXPECT_FLOAT_EQ(channel.map(-1.0f), 0.0f);
    EXPECT_FLOAT_EQ(channel.map(2.0f), 1.0f);
    Ycsplut::PreLutChannel one;
    // With fewer than two points there is no segment: the point is ignored, and the input passes
    // through clamped to 0..1.
    one.points = {{0.3f, 0.7f}};
    EXPECT_FLOAT_EQ(one.map(1.5f), 1.0f);
    EXPECT_FLOAT_EQ(one.map(-0.5f), 0.0f);
    EXPECT_FLOAT_EQ(one.map(0.4f), 0.4f);
    EXPECT_FLOAT_EQ(Ycsplut::PreLutChannel().map(0.6f), 0.6f);
}

// numpy's interp is the same mapping (end values held outside the inputs); compare on an uneven channel.
TEST(CspLut, PreLutMatchesNumpyInterp) {
    Ycsplut::PreLutChannel channel;
    channel.points = {{-0.2f, 0.1f}, {0.1f, 0.3f}, {0.35f, 0.32f}, {0.9f, 0.95f}, {1.4f, 0.97f}};
    std::string xs, ip, op;
    for (const auto& [i, o] : channel.points) {
        ip += std::to_string(i) + ",";
        op += std::to_string(o) + ",";
    }
    std::vector<float> samples;
    // Samples run from -0.5 to 1.5, past both ends of the channel at -0.2 and 1.4, so the held end
    // values are compared too.
    for (int k = -10; k <= 30; ++k) samples.push_back(0.05f * float(k));
    for (float x : samples) xs += std::to_string(x) + ",";
    const std::string cmd =
        "timeout 60 /usr/bin/python3 -c \"import numpy as n; print(' '.join(repr(float(v)) for v "
        "in n.interp([" +
        xs + "],[" + ip + "],[" + op + "])))\"";
    // The deleter closes the pipe even when an assertion returns early. A missing python3 or numpy
    // still gives a valid pipe, and shows up below as output that holds no number.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
    ASSERT_TRUE(pipe);
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe.get())) > 0) out.append(buf, n);
    std::istringstream values(out);
    for (float x : samples) {
        double want = 0.0;
        ASSERT_TRUE(values >> want) << "numpy gave: " << out;
        // The text sent to numpy has six decimals, an error of up to 5e-7 per number; the steepest
        // segment has a slope of about 1.15, so the tolerance leaves room for that and for float
        // rounding.
        EXPECT_NEAR(channel.map(x), want, 2e-6) << x;
    }
}
