#include "YMavoUpdateFileIO.h"

#include <dirent.h>

#include <algorithm>
#include <cmath>

#include "YMavoFur.h"
#include "YMavoHelpers.h"
#include "YMavoMsg.h"
#include "YMavoUpdateFileFormats.h"
#include "detail/YMavoContainer.h"
#include "detail/YMavoUpdateStaging.h"

using namespace YMavoFilesInternal;

namespace {

// One chosen file and its blend weight.
struct Choice {
    std::string file;
    float weight;
};

int writeBody(long version, gzFile& stream, YMavoFur& fur, float fraction, bool& known) {
    known = true;
    switch (version) {
        case 7:
            return YMavoUpdateFileFormat07::write(stream, fur);
        case 8:
            return YMavoUpdateFileFormat08::write(stream, fur);
        case 9:
            return YMavoUpdateFileFormat09::write(stream, fur, fraction);
        default:
            known = false;
            return 1;
    }
}

}  // namespace

bool YMavoUpdateFileIO::frameTextToTime(const std::string& text, float& time) {
    std::size_t at = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) at = 1;
    const std::size_t digitsStart = at;
    double whole = 0.0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') whole = whole * 10.0 + (text[at++] - '0');
    // Up to nine digits: frames beyond that do not fit the times of a float.
    if (at == digitsStart || at - digitsStart > 9) return false;
    double fraction = 0.0;
    if (at < text.size()) {
        if (text[at] != '_' || text.size() != at + 5) return false;
        for (std::size_t i = at + 1; i < text.size(); ++i) {
            if (text[i] < '0' || text[i] > '9') return false;
            fraction = fraction * 10.0 + (text[i] - '0');
        }
    }
    const double value = whole + fraction / 10000.0;
    time = static_cast<float>(negative ? -value : value);
    return true;
}

int YMavoUpdateFileIO::write(YMavoFur& fur, const std::string& pathPattern, float strandFraction, float time,
                             short compressionLevel, long version) {
    const std::string path = YMavoHelpers::expandFilePathFrameVariable(pathPattern, time, false);
    yMavoMsg << yMavoDebug << "YMavoUpdateFileIO::write() -\n"
             << "    time: " << time << "\n"
             << "    file name: " << path << std::endl;
    if (path.empty()) {
        yMavoMsg << yMavoError << "YMavoUpdateFileIO::write() - File path empty" << std::endl;
        return 1;
    }
    const long v = version == 0 ? currentFileFormatVersion : version;
    return writeContainer(
        "YMavoUpdateFileIO", "update", "Could", path, pathPattern, compressionLevel, s_magic, v,
        [&](gzFile& stream, bool& known) { return writeBody(v, stream, fur, strandFraction, known); });
}

int YMavoUpdateFileIO::findFiles(const std::string& pathPattern, std::vector<float>& times,
                                 std::vector<std::string>& files, float& minimumTime, float& maximumTime) {
    times.clear();
    files.clear();
    const std::string pattern = YMavoHelpers::stripFilePathAllocationPrefix(pathPattern);
    const std::size_t slash = pattern.rfind('/');
    if (slash == std::string::npos) {
        files.push_back(pattern);
        times.push_back(0.0f);
        minimumTime = maximumTime = 0.0f;
        return 0;
    }
    const std::string folder = pattern.substr(0, slash);
    const std::string name = pattern.substr(slash + 1);
    const std::size_t hash = name.rfind('#');
    const std::string prefix = hash == std::string::npos ? name : name.substr(0, hash);
    const std::string suffix = hash == std::string::npos ? std::string() : name.substr(hash + 1);
    DIR* dir = opendir(folder.c_str());
    if (!dir) {
        yMavoMsg << yMavoError << "YMavoUpdateFileIO::findFiles() - Cannot open directory " << folder
                 << std::endl;
        return 1;
    }
    std::vector<std::pair<float, std::string>> found;
    // A file of the pattern is its name with a frame text in place of the '#': other files that
    // share the start (backups, other suffixes) are not frames.
    while (const dirent* entry = readdir(dir)) {
        const std::string entryName = entry->d_name;
        if (entryName.size() <= prefix.size() + suffix.size()) continue;
        if (entryName.compare(0, prefix.size(), prefix) != 0) continue;
        if (entryName.compare(entryName.size() - suffix.size(), suffix.size(), suffix) != 0) continue;
        float time = 0.0f;
        if (!frameTextToTime(
                entryName.substr(prefix.size(), entryName.size() - prefix.size() - suffix.size()), time))
            continue;
        found.emplace_back(time, folder + "/" + entryName);
    }
    closedir(dir);
    if (found.empty()) return 1;
    // Ordered by time, then name, so that no choice depends on the order the folder lists them.
    std::sort(found.begin(), found.end());
    minimumTime = found.front().first;
    maximumTime = found.back().first;
    for (const auto& f : found) {
        times.push_back(f.first);
        files.push_back(f.second);
    }
    return 0;
}

int YMavoUpdateFileIO::read(YMavoFur& fur, const std::string& pathPattern, bool strict, float time) {
    std::vector<float> times;
    std::vector<std::string> files;
    float low = 0.0f, high = 0.0f;
    if (pathPattern.find('#') == std::string::npos) {
        files.push_back(pathPattern);
        times.push_back(0.0f);
    } else {
        const int status = findFiles(pathPattern, times, files, low, high);
        if (status != 0) return status;
    }
    // A time that is not a number lies on neither side of the range: it is taken as the low end,
    // so that no time, finite or not, chooses a file outside the lists.
    float t = time;
    if (!(t >= low) || t > high) {
        const bool below = !(t > high);
        yMavoMsg << yMavoWarn << "YMavoUpdateFileIO::read() --"
                 << " clamping time " << t << " to " << (below ? low : high)
                 << (below ? ", the low end of update file time range ["
                           : ", the high end of update file time range [")
                 << low << "," << high << "]"
                 << " of '" << pathPattern << "'" << std::endl;
        t = below ? low : high;
    }

    std::vector<Choice> chosen;
    float fraction = 0.0f, lowTime = -999999.0f, highTime = 999999.0f;
    if (files.size() == 1) {
        chosen.push_back({files[0], 1.0f});
        lowTime = times[0];
    } else {
        // findFiles gives the times in order and t now lies within them, so the files on either
        // side of t are the only candidates: the first at or after it, and the last before it
        // (the first file of that time when several share it).
        const auto first = times.begin();
        const std::size_t after = static_cast<std::size_t>(std::lower_bound(first, times.end(), t) - first);
        const bool hasAfter = after < times.size();
        const bool hasBefore = after > 0;
        const std::size_t before =
            hasBefore ? static_cast<std::size_t>(std::lower_bound(first, times.end(), times[after - 1]) - first) : 0;
        const float beforeDistance = hasBefore ? std::fabs(times[before] - t) : 0.0f;
        const float afterDistance = hasAfter ? std::fabs(times[after] - t) : 0.0f;
        const bool beforeExact = hasBefore && beforeDistance <= 0.01f;
        const bool afterExact = hasAfter && afterDistance <= 0.01f;
        if (beforeExact || afterExact) {
            const std::size_t exact = beforeExact && (!afterExact || beforeDistance <= afterDistance) ? before : after;
            chosen.push_back({files[exact], 1.0f});
            lowTime = times[exact];
        } else if (hasBefore && hasAfter) {
            lowTime = times[before];
            highTime = times[after];
            fraction = (t - lowTime) / (highTime - lowTime);
            chosen.push_back({files[before], 1.0f});
            chosen.push_back({files[after], fraction});
        } else {
            const std::size_t only = hasBefore ? before : after;
            chosen.push_back({files[only], 1.0f});
            lowTime = times[only];
        }
    }
    if (chosen.size() == 2)
        yMavoMsg << yMavoDebug << "YMavoUpdateFileIO::read() - two files, interpolated values\n"
                 << "    time: " << t << "\n    file time low: " << lowTime
                 << "\n    file name low: " << chosen[0].file << "\n    file time high: " << highTime
                 << "\n    file name high: " << chosen[1].file << "\n    range fraction: " << fraction
                 << std::endl;
    else
        yMavoMsg << yMavoDebug << "YMavoUpdateFileIO::read() - single file, direct values\n"
                 << "    time: " << t << "\n    file time: " << lowTime
                 << "\n    file name: " << chosen[0].file << "\n    range fraction: " << fraction
                 << std::endl;

    // Every chosen file is read and checked before any position changes.
    std::vector<StagedUpdate> staged(chosen.size());
    std::vector<int> versions(chosen.size());
    for (std::size_t c = 0; c < chosen.size(); ++c) {
        YMavoGzInput stream;
        long v = 0;
        if (!openContainer("YMavoUpdateFileIO", "update", chosen[c].file, s_magic, false, stream, v))
            return 1;
        yMavoMsg << yMavoDebug << "YMavoUpdateFileIO::read() - blend weight " << chosen[c].weight
                 << std::endl;
        int status = 1;
        if (v >= 7 && v <= 9) {
            versions[c] = static_cast<int>(v);
            status = parseUpdateBody(versions[c], stream, fur, strict, staged[c]);
        } else {
            yMavoMsg << yMavoError
                     << "YMavoUpdateFileIO::read() - Unknown update file format: " << pathPattern
                     << " is version " << v << std::endl;
        }
        stream.close();
        if (status != 0) return status;
    }
    for (std::size_t c = 0; c < chosen.size(); ++c)
        applyUpdate(versions[c], fur, staged[c], chosen[c].weight);
    return 0;
}
