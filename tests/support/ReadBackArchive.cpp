// The render archive side of the read-back check: the flat name-value string read back through the
// archive's own map reader, with what the reader passes over without a word checked here.
#include "mavotest/ReadBackArchive.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "YBuffer.h"
#include "YErrorLines.h"
#include "YMavoFur.h"
#include "YMavoGroomFileIO.h"
#include "YNameValueMap.h"
#include "YxMavoArchive.h"
#include "mavotest/MessageCapture.h"

namespace mavotest {

namespace {

// The buffer and map reports of one read, gathered instead of going to standard error. One read at a
// time: the sink is a plain function.
std::vector<std::string>* g_errorLines = nullptr;
void collectErrorLine(const std::string& line) {
    if (g_errorLines != nullptr) g_errorLines->push_back(line);
}

class ErrorLines {
public:
    ErrorLines() : m_old(ybase::setErrorLineSink(&collectErrorLine)) { g_errorLines = &lines; }
    ~ErrorLines() {
        g_errorLines = nullptr;
        ybase::setErrorLineSink(m_old);
    }
    ErrorLines(const ErrorLines&) = delete;
    ErrorLines& operator=(const ErrorLines&) = delete;
    std::vector<std::string> lines;

private:
    ybase::ErrorLineSink m_old;
};

// The keys every archive carries: those the writer puts into the map of an archive of nothing. A string
// cut short between two entries still parses; the keys after the cut (in name order) are missing.
const std::set<std::string>& keysOfEveryArchive() {
    static const std::set<std::string> keys = [] {
        std::set<std::string> out;
        MessageCapture quiet;
        YxMavoArchive empty;
        empty.setMotionModeToUseSamples();
        YNameValueMap map;
        if (empty.serialize(map))
            for (const auto& entry : map) out.insert(entry.first);
        return out;
    }();
    return keys;
}

// A value text's item that reads as a number that is not finite ("nan", "-inf"; base64 texts hold none
// of these as a whole item).
bool saysNotFinite(std::string item) {
    std::transform(item.begin(), item.end(), item.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (!item.empty() && (item[0] == '-' || item[0] == '+')) item.erase(0, 1);
    return item == "nan" || item == "inf" || item == "infinity" || item.rfind("nan(", 0) == 0;
}

// The packed arrays and the size of their elements: a text whose bytes are no whole number of elements is
// an array cut short, which the reader completes with zeros.
struct Packed {
    const char* key;
    std::size_t elementSize;
    bool list;  ///< one packed text a node or a sample, in a list
};
const Packed kPacked[] = {
    {"furEnabledStrandIndices", 8, false},
    {"furEnabledStrandVertices", 12, false},
    {"furEnabledStrandVertexColours", 3, false},
    {"furSerializedStrandAttrFlagsAndTypeId", 4, false},
    {"furSerializedStrandAttrData", 4, false},
    {"furZappedStrandIndices", 8, false},
    {"furSeparatedStrandIndices", 8, false},
    {"furNonDeformableStrandIndices", 8, false},
    {"furGlobalStrandClumpIndices", 4, false},
    {"debrisStrandIndicesList", 4, true},
    {"guideCurveDeformerStrandClumpIndicesList", 4, true},
    {"guideCurveDeformerNurbsCVCountsList", 4, true},
    {"guideCurveDeformerNurbsCVsList", 12, true},
};

void checkText(const YNameValueMap& map, const std::string& at, ReadBack& out) {
    for (const std::string& key : keysOfEveryArchive())
        if (map.find(key) == map.end())
            out.faults.push_back(at + "the key " + key + " is missing: the string is cut short");
    for (const auto& entry : map)
        for (const std::string& item : map.split(entry.second))
            if (saysNotFinite(item)) {
                out.faults.push_back(at + entry.first + " holds " + item);
                break;
            }
    for (const Packed& p : kPacked) {
        const auto entry = map.find(p.key);
        if (entry == map.end()) continue;
        const std::vector<std::string> texts =
            p.list ? map.split(entry->second) : std::vector<std::string>{entry->second};
        for (std::size_t k = 0; k < texts.size(); ++k) {
            if (texts[k].empty()) continue;
            const YBuffer bytes(texts[k]);
            if (bytes.size() % p.elementSize != 0) {
                out.faults.push_back(at + p.key + (p.list ? " item " + std::to_string(k) : std::string()) +
                                     " holds " + std::to_string(bytes.size()) +
                                     " bytes, no whole number of " + std::to_string(p.elementSize) +
                                     "-byte elements");
                break;
            }
        }
    }
}

template <typename T>
bool finite(const T& v) {
    return std::isfinite(v);
}
bool finite(const Yvec3<float>& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
template <typename T>
void expectFinite(const std::vector<T>& values, const std::string& what, ReadBack& out) {
    for (std::size_t k = 0; k < values.size(); ++k)
        if (!finite(values[k])) {
            out.faults.push_back(what + " " + std::to_string(k) + " is not finite");
            return;
        }
}
// A per-sample list holds one entry a motion sample, or none where the writer had nothing to record.
template <typename T>
void expectPerSample(const std::vector<T>& values, std::size_t samples, const std::string& what,
                     ReadBack& out) {
    if (!values.empty() && values.size() != samples)
        out.faults.push_back(what + " holds " + std::to_string(values.size()) + " entries for " +
                             std::to_string(samples) + " motion samples");
}

void checkArchive(const YxMavoArchive& a, const std::string& at, ReadBack& out) {
    const std::size_t samples = a.numMotionSamples > 0 ? std::size_t(a.numMotionSamples) : 0;
    out.samples += std::max<std::size_t>(samples, 1);
    if (a.motionMode == 1) {
        if (samples == 0) out.faults.push_back(at + "no motion sample");
        if (a.timeList.size() != samples)
            out.faults.push_back(at + "timeList holds " + std::to_string(a.timeList.size()) + " times for " +
                                 std::to_string(samples) + " motion samples");
        if (a.furVH0List.size() != samples)
            out.faults.push_back(at + "furVH0List holds " + std::to_string(a.furVH0List.size()) +
                                 " meshes for " + std::to_string(samples) + " motion samples");
        expectPerSample(a.furShapeResizingScaleList, samples, at + "furShapeResizingScaleList", out);
        expectPerSample(a.furWidthResizingScaleList, samples, at + "furWidthResizingScaleList", out);
    }
    expectFinite(a.timeList, at + "time", out);
    expectFinite(a.furShapeResizingScaleList, at + "shape resizing scale", out);
    expectFinite(a.furWidthResizingScaleList, at + "width resizing scale", out);
    // The single values were checked in their text (checkText); the arrays below are packed.
    expectFinite(a.furEnabledStrandVertices, at + "strand vertex", out);

    // The groom file the renderer reads first: present, readable, and the strand vertices the archive
    // carries fit its vertices per strand.
    std::size_t perStrand = 0;
    if (a.furGroomFilePath.empty()) {
        out.faults.push_back(at + "names no groom file");
    } else {
        YMavoFur groom(nullptr, 12);
        MessageCapture quiet;
        const int status = YMavoGroomFileIO::read(groom, a.furGroomFilePath, 1.0f);
        if (status != 0 && status != 9)
            out.faults.push_back(at + "the groom file " + a.furGroomFilePath + " does not read (status " +
                                 std::to_string(status) + ")");
        else
            perStrand = groom.numVerticesPerStrand();
    }
    const std::size_t strands = a.furEnabledStrandIndices.size(),
                      vertices = a.furEnabledStrandVertices.size();
    if (a.furPhase == 0 && a.furStrandVerticesAction == 3) {
        const bool fits = perStrand != 0 ? vertices == strands * perStrand
                                         : (strands == 0 ? vertices == 0 : vertices % strands == 0);
        if (!fits)
            out.faults.push_back(
                at + std::to_string(vertices) + " strand vertices for " + std::to_string(strands) +
                " strands" +
                (perStrand != 0 ? " of " + std::to_string(perStrand) + " vertices" : std::string()));
    }

    if (a.deformerData.size() != std::size_t(std::max(0, a.numGuideCurveDeformerNodes)))
        out.faults.push_back(at + std::to_string(a.deformerData.size()) +
                             " guide-curve deformers for a count of " +
                             std::to_string(a.numGuideCurveDeformerNodes));
    for (std::size_t d = 0; d < a.deformerData.size(); ++d) {
        const YxMavoArchive::DeformerData& r = a.deformerData[d];
        const std::string name = at + "guide-curve deformer " + std::to_string(d);
        std::uint64_t sum = 0;
        bool negative = false;
        for (std::size_t c = 0; c < r.nurbsCVCounts.size(); ++c)
            if (r.nurbsCVCounts[c] < 0) {
                out.faults.push_back(name + ": curve " + std::to_string(c) + " counts " +
                                     std::to_string(r.nurbsCVCounts[c]) + " CVs");
                negative = true;
                break;
            } else {
                sum += std::uint64_t(r.nurbsCVCounts[c]);
            }
        expectPerSample(r.nurbsCVs, samples, name + ": the CV lists", out);
        for (std::size_t j = 0; j < r.nurbsCVs.size(); ++j) {
            if (!negative && r.nurbsCVs[j].size() != sum)
                out.faults.push_back(name + " at sample " + std::to_string(j) + ": the CV counts sum to " +
                                     std::to_string(sum) + " but " + std::to_string(r.nurbsCVs[j].size()) +
                                     " CVs are held");
            expectFinite(r.nurbsCVs[j], name + " at sample " + std::to_string(j) + ": CV", out);
        }
        for (const std::vector<float>* list :
             {&r.envelope, &r.wetnessBias, &r.wetnessPower, &r.wetnessShortLength, &r.wetnessLongLength,
              &r.wetnessScragglePower}) {
            expectPerSample(*list, samples, name + ": an animated value", out);
            expectFinite(*list, name + ": an animated value", out);
        }
    }
    if (a.skinningData.size() != std::size_t(std::max(0, a.numSkinningNodes)))
        out.faults.push_back(at + std::to_string(a.skinningData.size()) + " skinning nodes for a count of " +
                             std::to_string(a.numSkinningNodes));
    for (std::size_t s = 0; s < a.skinningData.size(); ++s) {
        const YxMavoArchive::SkinningData& r = a.skinningData[s];
        const std::string name = at + "skinning node " + std::to_string(s);
        expectPerSample(r.controlCVs, samples, name + ": the control CV lists", out);
        for (std::size_t j = 0; j < r.controlCVs.size(); ++j)
            expectFinite(r.controlCVs[j], name + " at sample " + std::to_string(j) + ": control value", out);
        for (std::size_t j = 0; j < r.defProfiles.size(); ++j)
            expectFinite(r.defProfiles[j], name + " at sample " + std::to_string(j) + ": profile point", out);
        for (const std::vector<float>* list :
             {&r.envelopes, &r.clingPower, &r.wetnessBias, &r.guidesRerootRatio})
            expectFinite(*list, name + ": an animated value", out);
    }
    if (a.debrisData.size() != std::size_t(std::max(0, a.numDebrisNodes)))
        out.faults.push_back(at + std::to_string(a.debrisData.size()) + " debris nodes for a count of " +
                             std::to_string(a.numDebrisNodes));
    for (std::size_t d = 0; d < a.debrisData.size(); ++d)
        for (int index : a.debrisData[d].strandIndices)
            if (index < 0) {
                out.faults.push_back(at + "debris node " + std::to_string(d) + " names strand " +
                                     std::to_string(index));
                break;
            }
}

}  // namespace

ReadBack readBackArchiveText(const std::string& text, const std::string& source) {
    ReadBack out;
    const std::string at = source + ": ";
    try {
        ErrorLines lines;
        YNameValueMap map;
        if (text.empty() || !map.flatString(text)) {
            out.faults.push_back(
                at + "does not parse as a render archive" +
                (lines.lines.empty() ? std::string(" (no text)") : ": " + lines.lines.front()));
            return out;
        }
        checkText(map, at, out);
        YxMavoArchive archive;
        bool inBounds = false;
        std::string messages;
        {
            MessageCapture capture;
            inBounds = archive.deserialize(map, false);
            messages = capture.errors();
        }
        if (!inBounds) out.faults.push_back(at + "a count lies outside the reader's bounds");
        std::istringstream said(messages);
        for (std::string line; std::getline(said, line);)
            if (!line.empty()) out.faults.push_back(at + "the reader says: " + line);
        for (const std::string& line : lines.lines) out.faults.push_back(at + "the reader says: " + line);
        const std::string object =
            archive.furDagPath.empty() || archive.furDagPath == "NULL" ? archive.furName : archive.furDagPath;
        if (!object.empty()) out.objects.push_back(object);
        checkArchive(archive, at + (object.empty() ? std::string() : object + ": "), out);
    } catch (const std::exception& e) {
        out.faults.push_back(at + "does not read: " + e.what());
    }
    return out;
}

namespace {
// The text of the file at `path` checked by `check`; a file that does not open is the one fault.
ReadBack readFileWith(const std::string& path, ReadBack (*check)(const std::string&, const std::string&)) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ReadBack out;
        out.faults.push_back(path + ": does not open");
        return out;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return check(text, path);
}
}  // namespace

ReadBack readBackArchive(const std::string& path) {
    return readFileWith(path, &readBackArchiveText);
}

ReadBack readBackRib(const std::string& path) {
    return readFileWith(path, &readBackRibText);
}

}  // namespace mavotest
