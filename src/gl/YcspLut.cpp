/*
 * Parses a CSP look-up table into metadata text, three pre-LUT curves and a flat float table, and
 * evaluates a curve at a value. Both constructors end up in read(), which walks the stream once
 * and decides what a line means from a running count of logical lines. The parse helpers move a
 * pointer along the current line. A malformed line throws FormatError out of the constructor, so
 * the caller gets no half-read object.
 */
#include "YcspLut.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>

namespace Ycsplut {

namespace {

// Numbers are read in the C locale whatever the process locale is; from_chars never consults it.
const char* skipBlanks(const char* p, const char* end) {
    while (p != end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r')) ++p;
    return p;
}

// from_chars takes neither leading blanks nor a plus sign, so both are stepped over first. On
// success p ends just behind the number, which lets repeated calls walk along the values of one
// line.
bool parseFloat(const char*& p, const char* end, float& value) {
    p = skipBlanks(p, end);
    if (p != end && *p == '+') ++p;
    const auto result = std::from_chars(p, end, value);
    // Out-of-range and non-finite values are refused: a table must not feed infinities into shading.
    if (result.ec != std::errc() || !std::isfinite(value)) return false;
    p = result.ptr;
    return true;
}

bool parseInt(const char*& p, const char* end, long long& value) {
    p = skipBlanks(p, end);
    if (p != end && *p == '+') ++p;
    // Parsing into an int makes from_chars report numbers beyond the int range as errors.
    int v = 0;
    const auto result = std::from_chars(p, end, v);
    if (result.ec != std::errc()) return false;
    value = v;
    p = result.ptr;
    return true;
}

std::string lineText(int line, const char* what) {
    return "line " + std::to_string(line) + " of csp file " + what;
}

}  // namespace

float PreLutChannel::map(float x) const {
    if (points.size() < 2) return std::min(std::max(x, 0.0f), 1.0f);
    // Finds the first point whose input is greater than x, so with ascending inputs i0 <= x < i1
    // holds below and the division never meets a zero width, even when inputs repeat. Points (0,
    // 0) and (2, 1) with x = 0.5 give t = 0.25 and the result 0.25.
    const auto it = std::upper_bound(points.begin(), points.end(), x,
                                     [](float v, const std::pair<float, float>& p) { return v < p.first; });
    if (it == points.end()) return points.back().second;
    if (it == points.begin()) return points.front().second;
    const auto& [i0, o0] = *(it - 1);
    const auto& [i1, o1] = *it;
    const float t = (x - i0) / (i1 - i0);
    return (1.0f - t) * o0 + t * o1;
}

FileIn::FileIn(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (in) read(in);
}

FileIn::FileIn(std::istream& in) {
    read(in);
}

void FileIn::read(std::istream& in) {
    bool inMetadata = false, metadataDone = false;
    int logical = 0;
    long long count = 0;        // points of the channel being read
    long long entries = 0;      // declared table entries
    std::vector<float> values;  // entries as read; the declared size is filled at the end
    std::string line;
    PreLutChannel* channels[3] = {&red, &green, &blue};
    while (std::getline(in, line)) {
        // The file is opened in binary mode, so a CRLF line still carries its carriage return
        // here; left in, it would defeat the exact comparisons below.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!metadataDone) {
            if (inMetadata) {
                if (line == "END METADATA") {
                    inMetadata = false;
                    metadataDone = true;
                } else {
                    metadata += line;
                    metadata += '\n';
                }
                continue;
            }
            if (line == "BEGIN METADATA") {
                inMetadata = true;
                continue;
            }
        }
        // Such lines are not counted, so the line numbers in messages can be lower than those an
        // editor shows.
        if (line.empty() || std::isspace(static_cast<unsigned char>(line[0]))) continue;
        ++logical;
        const char* p = line.data();
        const char* end = p + line.size();
        if (logical == 1) {
            if (line != "CSPLUTV100") throw FormatError(lineText(1, "is not \"CSPLUTV100\""));
            version = line;
        } else if (logical == 2) {
            if (line == "1D")
                is3D = 0;
            else if (line == "3D")
                is3D = 1;
            else
                throw FormatError(lineText(2, "is not \"1D\" or \"3D\""));
        } else if (logical <= 11) {
            PreLutChannel& channel = *channels[(logical - 3) / 3];
            const int step = (logical - 3) % 3;
            if (step == 0) {
                if (!parseInt(p, end, count)) throw FormatError(lineText(logical, "is not a single integer"));
                if (count < 0) throw FormatError(lineText(logical, "has a negative pre-lut point count"));
                channel.points.clear();
                continue;
            }
            // Values are read before anything is sized by the count, so a huge count costs nothing but the
            // error: a line cannot hold more values than it has characters.
            std::vector<float> read;
            float v = 0.0f;
            for (long long i = 0; i < count; ++i) {
                if (!parseFloat(p, end, v))
                    throw FormatError(
                        lineText(logical, step == 1 ? "has incorrect number of pre-lut input values"
                                                    : "has incorrect number of pre-lut output values"));
                read.push_back(v);
            }
            if (step == 1) {
                channel.points.assign(read.size(), {0.0f, 0.0f});
                for (size_t i = 0; i < read.size(); ++i) channel.points[i].first = read[i];
            } else {
                // The loop above read exactly count values or threw, and the input line sized
                // points by the same count, so the index stays in range.
                for (size_t i = 0; i < read.size(); ++i) channel.points[i].second = read[i];
            }
        } else if (logical == 12) {
            long long a = 0, b = 1, c = 1;
            if (is3D == 0) {
                if (!parseInt(p, end, a))
                    throw FormatError(lineText(12, "with 1D lut is not an single integer"));
            } else if (!parseInt(p, end, a) || !parseInt(p, end, b) || !parseInt(p, end, c)) {
                throw FormatError(lineText(12, "with 3D lut is not 3 integers"));
            }
            if (a < 0 || b < 0 || c < 0) throw FormatError(lineText(12, "declares a negative lut size"));
            // Each factor fits 32 bits, so the 64-bit product cannot overflow.
            entries = a * b * c;
            if (entries > kMaxEntries)
                throw FormatError(lineText(12, "declares more lut entries than supported"));
        } else {
            const long long k = logical - 13;
            if (k >= entries)
                throw FormatError("csp file has more lut data entries than specified on line 12");
            float rgb[3];
            for (float& v : rgb)
                if (!parseFloat(p, end, v)) throw FormatError("csp file has an invalid lut data entry");
            values.insert(values.end(), rgb, rgb + 3);
        }
    }
    if (logical >= 12) {
        values.resize(size_t(entries) * 3, 0.0f);
        table = std::move(values);
    }
}

}  // namespace Ycsplut
