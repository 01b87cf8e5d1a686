// The helpers that only read and write text and numbers.
#include <maya/MStringArray.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string>

#include "YmMavoHelpers.h"

namespace YmMavoHelpers {

// The outputs are reset before anything is read, so they are defined on each return. `type` and
// `indices` may be null when the caller does not need them. "pCube1.f[2:4]" gives the name
// "pCube1", kComponentFace and 2, 3, 4.
bool parseSelectionString(const MString& selection, MString& nodeName, ComponentType* type, MIntArray* indices) {
    nodeName = MString();
    if (type) *type = kComponentNone;
    if (indices) indices->clear();
    const std::string text = selection.asChar();
    if (text.empty()) return false;
    const std::size_t dot = text.find('.');
    // Text without a dot names a whole node: it succeeds with kComponentNone and no indices.
    if (dot == std::string::npos) {
        nodeName = selection;
        return true;
    }
    nodeName = MString(text.substr(0, dot).c_str());
    if (type) {
        // A later marker wins, so ".vtxFace" overrides ".vtx".
        const std::pair<const char*, ComponentType> markers[] = {{".f", kComponentFace},
                                                                 {".e", kComponentEdge},
                                                                 {".vtx", kComponentVertex},
                                                                 {".vtxFace", kComponentVertexFace},
                                                                 {".map", kComponentUV}};
        for (const auto& marker : markers)
            if (text.find(marker.first) != std::string::npos) *type = marker.second;
    }
    // Only the last bracket pair is read, so "pCube1.vtxFace[12][3]" gives the index 3.
    const std::size_t open = text.rfind('['), close = text.rfind(']');
    // A ']' before the last '[' closes no range: nothing is read rather than text outside brackets.
    if (indices && open != std::string::npos && close != std::string::npos && close > open) {
        const std::string range = text.substr(open + 1, close - open - 1);
        // Without a colon both ends take the same text, which makes "[7]" the range from 7 to 7.
        const std::size_t colon = range.find(':');
        const std::string startText = colon == std::string::npos ? range : range.substr(0, colon);
        const std::string endText = colon == std::string::npos ? range : range.substr(colon + 1);
        // Component indices are ints: numbers past that range are held at its ends, so the loop
        // always ends and no index wraps to another component.
        const auto toIndex = [](const std::string& t) {
            const long v = std::strtol(t.c_str(), nullptr, 10);
            return std::int64_t(std::clamp<long>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
        };
        // Both ends are 64-bit, so their difference cannot overflow even over the whole int range.
        // A refused range returns false, but the node name and type already found stay set.
        const std::int64_t start = toIndex(startText), end = toIndex(endText);
        // The text is not trusted to be the host's: a range past what one shape's selection holds
        // is refused rather than filled (the whole int range would take 16 GB).
        if (end - start >= kMaxSelectionRange) return false;
        // The range includes its end. The 64-bit counter can step past the largest int and so
        // leave the loop. A range whose end lies before its start adds nothing and still succeeds.
        for (std::int64_t i = start; i <= end; ++i) indices->append(int(i));
    }
    return true;
}

// Every number is followed by a colon and the text begins with one: 3 and 7 become ":3:7:", and an
// empty list becomes ":". Numbers are cut to their low 32 bits.
MStatus packNumbersIntoString(std::vector<unsigned long>& numbers, MString& text) {
    std::string out = ":";
    for (unsigned long n : numbers) out += std::to_string(std::uint32_t(n)) + ":";
    text = MString(out.c_str());
    return MStatus::kSuccess;
}

// Reads the form that packNumbersIntoString writes, replacing what `numbers` held. Numbers below 2
// to the power 31 come back as they were packed.
MStatus unpackNumbersFromString(std::vector<unsigned long>& numbers, MString& text) {
    numbers.clear();
    MStringArray pieces;
    MStatus status = text.split(':', pieces);
    if (!status) return status;
    for (unsigned i = 0; i < pieces.length(); ++i) {
        // The outer colons can produce empty pieces, which would otherwise be read as zeros.
        if (pieces[i].length() == 0) continue;
        const long value = std::strtol(pieces[i].asChar(), nullptr, 10);
        numbers.push_back(static_cast<unsigned long>(static_cast<long>(std::int32_t(value))));
    }
    return MStatus::kSuccess;
}

// The separator goes between values only: 1, 2, 3 with "," gives "1,2,3", and an empty array gives
// an empty string.
MString intArrayToString(MIntArray& values, const MString& separator) {
    std::string out;
    for (unsigned i = 0; i < values.length(); ++i) {
        if (i) out += separator.asChar();
        out += std::to_string(values[i]);
    }
    return MString(out.c_str());
}

// Only the first character of the separator splits the text, since the host's split takes a single
// character.
void stringToIntArray(MString& text, const MString& separator, MIntArray& values) {
    MStringArray pieces;
    text.split(separator.length() ? separator.asChar()[0] : '\0', pieces);
    values.clear();
    for (unsigned i = 0; i < pieces.length(); ++i) values.append(pieces[i].asInt());
}

// Takes the hue in degrees, from 0 to below 360. The inputs are copied before any output is
// written, so both pointers may name the same array.
void hsvToRgb(float* hsv, float* rgb) {
    const float h = hsv[0], s = hsv[1], v = hsv[2];
    // c is the spread between the strongest and weakest channel, m the weakest channel's level and
    // x the middle one's share. Hue 90 with s = v = 1 gives c = 1, m = 0 and x = 0.5, and the
    // second branch yields (0.5, 1, 0).
    const float c = s * v;
    const float m = v - c;
    const float x = float(c * (1.0 - std::fabs(std::fmod(double(h) / 60.0, 2.0) - 1.0)));
    float r = 0.0f, g = 0.0f, b = 0.0f;
    if (h < 60.0f) {
        r = c, g = x;
    } else if (h < 120.0f) {
        r = x, g = c;
    } else if (h < 180.0f) {
        g = c, b = x;
    } else if (h < 240.0f) {
        g = x, b = c;
    } else if (h < 300.0f) {
        r = x, b = c;
    } else if (h < 360.0f) {
        r = c, b = x;
    }
    rgb[0] = r + m;
    rgb[1] = g + m;
    rgb[2] = b + m;
}

// An empty string means that the value is accepted; otherwise the result is the message to show.
// Both limits are themselves allowed, and NaN and infinities are refused whatever the limits are.
std::string flagNumberRefusal(const char* flag, double value, double least, double most) {
    if (std::isfinite(value) && value >= least && value <= most) return std::string();
    std::ostringstream text;
    text << flag << " " << value << ": the value must be a finite number ";
    // An infinite `most` stands for no upper limit, so the message names only the lower one.
    if (std::isfinite(most))
        text << "from " << least << " to " << most << ".";
    else
        text << "of at least " << least << ".";
    return text.str();
}

// The upper limit is the largest float, so a value that passes does not become infinite when
// stored as a float.
std::string widgetScaleRefusal(double value) {
    return flagNumberRefusal("-widgetScale", value, 0.0, double(std::numeric_limits<float>::max()));
}

}  // namespace YmMavoHelpers
