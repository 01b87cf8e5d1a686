#include "YMavoHelpers.h"

#include <dirent.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <mutex>
#include <ostream>
#include <vector>

#include "YMavoMsg.h"

extern char** environ;

namespace YMavoHelpers {
namespace internal {

// printf into a text of whatever length the result needs (never a fixed area that can overflow).
std::string formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string formatted(const char* format, ...) {
    char small[64];
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    std::string text;
    if (length >= 0 && static_cast<std::size_t>(length) < sizeof small) {
        text.assign(small, static_cast<std::size_t>(length));
    } else if (length > 0) {
        text.resize(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(&text[0], text.size(), format, again);
        text.resize(static_cast<std::size_t>(length));
    }
    va_end(again);
    return text;
}

void reportError(const std::string& text) {
    yMavoMsg << yMavoError << text << std::endl;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Orders two version texts: runs of digits compare by value (leading zeros aside), other bytes one by
// one, and a proper prefix first. Texts equal in that order fall back to plain byte order, so only
// identical texts compare equal. Returns <0, 0 or >0.
int compareVersionTexts(const std::string& a, const std::string& b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            std::size_t ie = i, je = j;
            while (ie < a.size() && isDigit(a[ie])) ++ie;
            while (je < b.size() && isDigit(b[je])) ++je;
            std::size_t is = i, js = j;
            while (is + 1 < ie && a[is] == '0') ++is;
            while (js + 1 < je && b[js] == '0') ++js;
            // Compared as digit strings: any length of number, no overflow.
            if (ie - is != je - js) return ie - is < je - js ? -1 : 1;
            const int c = a.compare(is, ie - is, b, js, je - js);
            if (c != 0) return c;
            i = ie;
            j = je;
            continue;
        }
        const unsigned char ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[j]);
        if (ca != cb) return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size()) return i < a.size() ? 1 : -1;
    return a.compare(b);
}

// seconds x secondScale + nanoseconds / nanosecondDivisor: every time unit of the timing functions.
double timeIn(const timespec* t, double secondScale, double nanosecondDivisor) {
    const timespec v = t ? *t : now();
    return static_cast<double>(v.tv_sec) * secondScale + static_cast<double>(v.tv_nsec) / nanosecondDivisor;
}

// Floor division, for tile offsets that come out below zero.
long long floorDiv(long long a, long long b) {
    const long long q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The login name of the real user, from the password database; empty when there is no entry.
std::string loginName() {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry;
    passwd* found = nullptr;
    while (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE)
        buffer.resize(buffer.size() * 2);
    return found && found->pw_name ? found->pw_name : "";
}

// Runs `program` (looked up on PATH) with the arguments as they are: no shell sees them, so quotes,
// ";" or "$( )" in a folder name stay part of the name. Returns the exit status, -1 when the
// program could not run or did not exit normally.
int runProgram(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool setInEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value && std::strcmp(value, "0") != 0;
}

}  // namespace internal

std::string getVersionStringFromBuildString(const std::string& buildString) {
    if (buildString.find("master") != std::string::npos || buildString.find("trunk") != std::string::npos)
        return "WIP";
    const std::string::size_type slashMarker = buildString.find("/Mavo-");
    if (slashMarker != std::string::npos) {
        const std::string::size_type start = slashMarker + 6;
        const std::string::size_type end = buildString.find('/', start);
        return end == std::string::npos ? "NONE" : buildString.substr(start, end - start);
    }
    const std::string::size_type marker = buildString.find("Mavo-");
    if (marker != std::string::npos) return buildString.substr(marker + 5);
    return "NONE";
}

int compareBuildStringVersion(const std::string& a, const std::string& b) {
    const std::string va = getVersionStringFromBuildString(a);
    const std::string vb = getVersionStringFromBuildString(b);
    if (va == "NONE" || va == "WIP" || vb == "NONE" || vb == "WIP") return 0;
    const int order = internal::compareVersionTexts(va, vb);
    return order < 0 ? 1 : order == 0 ? 2 : 3;
}

timespec now() {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return t;
}

double nanoseconds(const timespec* t) {
    return internal::timeIn(t, 1e9, 1.0);
}
double microseconds(const timespec* t) {
    return internal::timeIn(t, 1e6, 1e3);
}
double milliseconds(const timespec* t) {
    return internal::timeIn(t, 1e3, 1e6);
}
double seconds(const timespec* t) {
    return internal::timeIn(t, 1.0, 1e9);
}
double nanoseconds(const timespec& start, const timespec& end) {
    return nanoseconds(&end) - nanoseconds(&start);
}
double microseconds(const timespec& start, const timespec& end) {
    return microseconds(&end) - microseconds(&start);
}
double milliseconds(const timespec& start, const timespec& end) {
    return milliseconds(&end) - milliseconds(&start);
}
double seconds(const timespec& start, const timespec& end) {
    return seconds(&end) - seconds(&start);
}

bool localTime(std::time_t t, std::tm& local) {
    // The C library guards its time-zone state with a lock of its own that thread checkers cannot
    // see; ours makes the order of callers plain to them too.
    static std::mutex zone;
    const std::lock_guard<std::mutex> hold(zone);
    tzset();
    return localtime_r(&t, &local) != nullptr;
}

std::string secondsToDateTimeString(std::uint64_t secondsSinceEpoch) {
    // The reentrant conversions give ctime's text without its shared buffer; tzset() makes them follow
    // TZ as ctime does.
    char text[64];
    tm local{};
    const char* converted = nullptr;
    if (secondsSinceEpoch <= static_cast<std::uint64_t>(std::numeric_limits<time_t>::max())) {
        const time_t t = static_cast<time_t>(secondsSinceEpoch);
        if (localTime(t, local)) converted = asctime_r(&local, text);
    }
    if (!converted) {
        internal::reportError("YMavoHelpers::secondsToDateTime() failed");
        return std::string();
    }
    std::string result(converted);
    for (char& c : result) {
        if (c == '\n') c = ' ';
    }
    return result;
}

std::string timeString() {
    return secondsToDateTimeString(static_cast<std::uint64_t>(std::time(nullptr)));
}

void printTime(const std::string& message, FILE* file, bool flush) {
    if (!file) return;
    std::fprintf(file, "[%s] %s\n", timeString().c_str(), message.c_str());
    if (flush) std::fflush(file);
}

bool getUVFromOrvoTileNumber(int tile, int tilesPerRow, Yvec2<float>& uv) {
    if (tile < 1001 || tile > 2999 || tilesPerRow < 1) return false;
    if (tile < 2000) {
        const int k = tile - 1001;
        uv.x = static_cast<float>(k % tilesPerRow);
        uv.y = static_cast<float>(k / tilesPerRow);
        return true;
    }
    // The inverse of getOrvoTileNumberFromUV's second bank, tile = 2001 + u + tilesPerRow * v with
    // tilesPerRow <= u < 2 * tilesPerRow, so a tile read back gives the tile again.
    const long long k = tile - 2001;
    const long long v = internal::floorDiv(k, tilesPerRow) - 1;
    uv.x = static_cast<float>(k - tilesPerRow * v);
    uv.y = static_cast<float>(v);
    return true;
}

int getOrvoTileNumberFromUV(const Yvec2<float>& uv, int tilesPerRow) {
    if (tilesPerRow <= 0) return -1;
    // Components that do not truncate to an int have no tile.
    const float limit = 2147483648.0f;
    if (!(std::fabs(uv.x) < limit) || !(std::fabs(uv.y) < limit)) return -1;
    const long long u = static_cast<long long>(uv.x);
    const long long v = static_cast<long long>(uv.y);
    const long long tile = (u < tilesPerRow ? 1001 : 2001) + u + static_cast<long long>(tilesPerRow) * v;
    return tile < INT_MIN || tile > INT_MAX ? -1 : static_cast<int>(tile);
}

std::string longToString(long value) {
    return internal::formatted("%ld", value);
}

std::string doubleToString(double value) {
    return internal::formatted("%g", value);
}

long stringToLong(const std::string& text) {
    return text.empty() ? 0 : std::strtol(text.c_str(), nullptr, 10);
}

double stringToDouble(const std::string& text) {
    return text.empty() ? 0.0 : std::strtod(text.c_str(), nullptr);
}

bool stringLooksValid(const std::string& text) {
    static const char* const invalid[] = {"none", "None", "NONE", "__NONE__",
                                          "null", "Null", "NULL", "__NULL__"};
    if (text.empty()) return false;
    for (const char* word : invalid) {
        if (text == word) return false;
    }
    return true;
}

int substitute(std::string& text, const std::string& from, const std::string& to, bool fromEnd, bool all) {
    // Replacing every occurrence by a text that holds the searched text again would never end.
    if (all && to.find(from) != std::string::npos) {
        internal::reportError("YMavoHelpers::substitute() - the replacement '" + to +
                              "' contains the searched text '" + from + "'; nothing replaced");
        return 0;
    }
    int count = 0;
    for (;;) {
        const std::string::size_type at = fromEnd ? text.rfind(from) : text.find(from);
        if (at == std::string::npos) break;
        text.replace(at, from.size(), to);
        ++count;
        if (!all) break;
    }
    return count;
}

std::string animationTimeValueToString(float time, bool forceFraction) {
    const float magnitude = std::fabs(time);
    // Whole frames and ten-thousandths, truncated in single precision; a NaN counts as frame 0 and
    // magnitudes beyond 64-bit integers stay at the largest one.
    long long whole = 0;
    int fraction = 0;
    if (magnitude >= 9.2233720e18f) {
        whole = std::numeric_limits<long long>::max();
    } else if (magnitude == magnitude) {
        const float wholePart = std::trunc(magnitude);
        whole = static_cast<long long>(wholePart);
        fraction = static_cast<int>((magnitude - wholePart) * 10000.0f);
    }
    const char* sign = time < 0.0f ? "-" : "";
    if (fraction != 0 || forceFraction) return internal::formatted("%s%04lld_%04d", sign, whole, fraction);
    return internal::formatted("%s%04lld", sign, whole);
}

std::string expandFilePathFrameVariable(const std::string& path, float time, bool forceFraction) {
    if (path.find('#') == std::string::npos) return path;
    const std::string frame = animationTimeValueToString(time, forceFraction);
    std::string result;
    for (char c : path) {
        if (c == '#') {
            result += frame;
        } else {
            result += c;
        }
    }
    return result;
}

float animationTimeStringToValue(const std::string& text, bool& ok) {
    for (char c : text) {
        if (c != '+' && c != '-' && c != '_' && !internal::isDigit(c)) {
            ok = false;
            return 0.0f;
        }
    }
    ok = true;
    const bool negative = !text.empty() && text[0] == '-';
    const std::size_t start = negative ? 1 : 0;
    // The whole part is four characters, or every leading digit when there are more, so that frames of
    // 10000 and more read back the number they were written from.
    std::size_t digits = 0;
    while (start + digits < text.size() && internal::isDigit(text[start + digits])) ++digits;
    const std::size_t wholeLength = digits > 4 ? digits : 4;
    const long whole = stringToLong(text.substr(start, wholeLength));
    const std::size_t separator = start + wholeLength;
    long fraction = 0;
    if (text.size() > separator && text[separator] == '_')
        fraction = stringToLong(text.substr(separator + 1, 4));
    const float value = static_cast<float>(whole) + static_cast<float>(fraction) / 10000.0f;
    return negative ? -value : value;
}

std::string stripFilePathAllocationPrefix(const std::string& path) {
    const std::string::size_type marker = path.find(DSMSString);
    if (marker == std::string::npos) return path;
    const std::string::size_type rest = path.find('/', marker + std::strlen(DSMSString));
    return rest == std::string::npos ? std::string() : path.substr(rest);
}

bool fileExists(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) == 0) return true;
    const int err = errno;
    internal::reportError("YMavoHelpers::fileExists() - ERROR: Problem with finding file '" + path + "'...");
    const char* reason = nullptr;
    switch (err) {
        case ENOENT:
            reason = "A component of path does not exist, or path is an empty string.";
            break;
        case EBADF:
            reason = "File descriptor is bad.";
            break;
        case ENOMEM:
            reason = "Out of memory (i.e., kernel memory).";
            break;
        case EACCES:
            reason = " Search permission is denied for one of the directories in the path prefix of path.";
            break;
        case EFAULT:
            reason = "Bad address.";
            break;
        case ENOTDIR:
            reason = "A component of the path prefix of path is not a directory.";
            break;
        case ENAMETOOLONG:
            reason = "Path too long.";
            break;
        case ELOOP:
            reason = "Too many symbolic links encountered while traversing the path.";
            break;
        case EOVERFLOW:
            // The hyphen inside "OFF-SET" is U+2010, kept byte for byte.
            reason =
                "(stat()) path refers to a file whose size cannot be represented in the type off_t. This can "
                "occur when an application compiled on a 32-bit platform without "
                "-D_FILE_OFF\xE2\x80\x90SET_BITS=64 "
                "calls stat() on a file whose size exceeds (1<<31)-1 bits.";
            break;
        default:
            break;
    }
    if (reason) internal::reportError(reason);
    return false;
}

std::string fileToString(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::string();
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string mavoTmpDir(bool create) {
    const char* tmp = std::getenv("TMP_DIR");
    const std::string base = tmp && *tmp ? tmp : ".";
    const std::string path = base + "/" + MavoDirName + "/" + internal::loginName();
    if (create && internal::runProgram({MkdirCommand, path}) != 0) {
        internal::reportError("YMavoHelpers::mavoShotTmpDir() - could not execute '" +
                              std::string(MkdirCommand) + " " + path + "'");
    }
    if (DIR* dir = opendir(path.c_str())) {
        closedir(dir);
        return path;
    }
    internal::reportError("YMavoHelpers::mavoShotTmpDir() - directory does not exist - '" + path + "'");
    return std::string();
}

namespace {
bool farmMarker(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0' && std::strcmp(value, "0") != 0;
}
}  // namespace

bool renderwall() { return farmMarker("YT_ALF_EXEC") || farmMarker("PLOW_TASK_ID"); }

void severeIssue(const std::string& from, const std::string& reason, const char* sourcePath, int line,
                 const char* function, bool mayEnd) {
    std::fprintf(stderr, "Severe issue detected in Mavo -- from '%s' -- reason '%s'.\n", from.c_str(), reason.c_str());
    if (!mayEnd || !renderwall()) return;
    std::fprintf(stderr, "ERROR\nALF_TERMINATE %s %d ... %s()\nALF_EXIT_STATUS 99\n", sourcePath, line, function);
    std::fflush(stderr);
    ::_exit(99);
}

}  // namespace YMavoHelpers
