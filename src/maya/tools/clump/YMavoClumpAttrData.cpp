#include "YMavoClumpAttrData.h"

#include <maya/MArgList.h>
#include <maya/MString.h>
#include <maya/MStringArray.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <limits>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

#include "YMavoMsg.h"

namespace {

using Ramp = YMavoClumpAttrData::Ramp;

// The ramps after the required part are attempted by the binary reader even when the record ends
// exactly before them; scalars there are not.
constexpr int kFirstOptionalField = YMavoClumpAttrData::kLastRequiredField + 1;
// The string form always carries `clumpWeightScaler` and `adjustStrandLength` as well.
constexpr int kLastStringRequiredField = 31;
// A binary ramp key: float32 position, float32 value, int16 code.
constexpr std::uint64_t kBinaryKeyBytes = 10;

template <class T>
constexpr bool isRamp = std::is_same_v<std::decay_t<T>, Ramp>;

void refuse(const char* function, const std::string& why) {
    yMavoMsg << yMavoError << "YMavoClumpAttrData::" << function << "() - " << why << std::endl;
}

std::string fieldText(int position) { return "field " + std::to_string(position); }

// ---- ASCII: the scene's argument list -------------------------------------------------------------

struct AsciiIn {
    const MArgList& args;
    unsigned int at;
    unsigned int count;

    unsigned int left() const { return at < count ? count - at : 0; }
    bool integer(int& out) {
        MStatus s;
        out = args.asInt(at, &s);
        return advanced(s);
    }
    bool real(double& out) {
        MStatus s;
        out = args.asDouble(at, &s);
        return advanced(s);
    }
    bool boolean(bool& out) {
        MStatus s;
        out = args.asBool(at, &s);
        return advanced(s);
    }
    bool advanced(const MStatus& s) {
        if (!s) return false;
        ++at;
        return true;
    }
};

// ---- the string form: tokens split at spaces ---------------------------------------------------

struct TextIn {
    std::vector<std::string> tokens;
    std::size_t at = 0;

    std::size_t left() const { return tokens.size() - at; }
    bool integer(long long& out) {
        if (at >= tokens.size()) return false;
        const std::string& t = tokens[at];
        char* end = nullptr;
        errno = 0;
        out = std::strtoll(t.c_str(), &end, 10);
        if (t.empty() || errno != 0 || *end != '\0') return false;
        ++at;
        return true;
    }
    bool integer(int& out) {
        long long v = 0;
        if (!integer(v) || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
        out = static_cast<int>(v);
        return true;
    }
    bool real(double& out) {
        if (at >= tokens.size()) return false;
        const std::string& t = tokens[at];
        char* end = nullptr;
        out = std::strtod(t.c_str(), &end);
        if (t.empty() || *end != '\0') return false;
        ++at;
        return true;
    }
    // Only "1" (as an integer) is true, so a stray "2" does not switch an option on.
    bool boolean(bool& out) {
        long long v = 0;
        if (!integer(v)) return false;
        out = v == 1;
        return true;
    }
};

// The ASCII and string forms share their field grammar; they differ only in how a token is taken.
template <class In>
bool readRampTokens(In& in, Ramp& ramp) {
    int count = 0;
    if (!in.integer(count)) return false;
    // Every key takes three tokens: a count the input cannot hold is refused before anything is made.
    if (count < 0 || static_cast<std::uint64_t>(count) > in.left() / 3) return false;
    ramp.clear();
    for (int k = 0; k < count; ++k) {
        double position = 0, value = 0;
        int code = 0;
        if (!in.real(position) || !in.real(value) || !in.integer(code)) return false;
        // A position that is not a number has no place in the ordered keys.
        if (std::isnan(static_cast<float>(position))) return false;
        ramp[static_cast<float>(position)] = {static_cast<float>(value), static_cast<YsplineAttr::interpType>(code)};
    }
    return true;
}

template <class In, class T>
bool readToken(In& in, int position, T& field) {
    if constexpr (isRamp<T>) {
        return readRampTokens(in, field);
    } else if constexpr (std::is_same_v<T, bool>) {
        if constexpr (std::is_same_v<In, AsciiIn>) {
            // `mirror` has always been stored by the scene reader as an integer.
            if (position == 6) {
                int v = 0;
                if (!in.integer(v)) return false;
                field = v != 0;
                return true;
            }
        }
        return in.boolean(field);
    } else if constexpr (std::is_same_v<T, std::int32_t>) {
        return in.integer(field);
    } else if constexpr (std::is_same_v<T, std::uint32_t>) {
        double v = 0;
        if (!in.real(v) || v < 0 || v > 4294967295.0 || v != std::floor(v)) return false;
        field = static_cast<std::uint32_t>(v);
        return true;
    } else {
        double v = 0;
        if (!in.real(v)) return false;
        field = static_cast<T>(v);
        return true;
    }
}

// Reads the fields of `in` into `data`; later fields than `lastRequired` only while input remains.
// Answers the stream position that failed, or 0.
template <class In>
int readTokens(In& in, YMavoClumpAttrData& data, int lastRequired) {
    int failedAt = 0;
    data.forEachField([&](int position, auto& field) {
        if (position > lastRequired && in.left() == 0) return false;
        if (!readToken(in, position, field)) {
            failedAt = position;
            return false;
        }
        return true;
    });
    return failedAt;
}

// ---- binary --------------------------------------------------------------------------------------

// Reads from the stream, never more than the record's length.
struct BinaryIn {
    std::istream& in;
    std::uint64_t left;

    bool take(void* into, std::uint64_t size) {
        if (size > left) return false;
        in.read(static_cast<char*>(into), static_cast<std::streamsize>(size));
        if (static_cast<std::uint64_t>(in.gcount()) != size) return false;
        left -= size;
        return true;
    }
    template <class T>
    bool value(T& out) {
        return take(&out, sizeof out);
    }
};

template <class T>
constexpr std::uint64_t binarySize() {
    if constexpr (std::is_same_v<T, bool>) return 1;
    else return sizeof(T);
}

bool readRampBinary(BinaryIn& in, Ramp& ramp) {
    std::int32_t count = 0;
    if (!in.value(count)) return false;
    if (count < 0 || static_cast<std::uint64_t>(count) > in.left / kBinaryKeyBytes) return false;
    ramp.clear();
    for (std::int32_t k = 0; k < count; ++k) {
        float position = 0, value = 0;
        std::int16_t code = 0;
        if (!in.value(position) || !in.value(value) || !in.value(code) || std::isnan(position)) return false;
        ramp[position] = {value, static_cast<YsplineAttr::interpType>(code)};
    }
    return true;
}

template <class T>
bool readBinaryField(BinaryIn& in, T& field) {
    if constexpr (isRamp<T>) {
        return readRampBinary(in, field);
    } else if constexpr (std::is_same_v<T, bool>) {
        std::uint8_t b = 0;
        if (!in.value(b)) return false;
        field = b != 0;
        return true;
    } else {
        return in.value(field);
    }
}

// The shortest text that reads back as the same value of the field's own type (a float field is read as a
// double and narrowed, which gives the same float). The stream's own precision, six digits by default,
// would lose the rest.
template <class T>
void writeNumber(std::ostream& out, T value) {
    char buffer[32];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.write(buffer, r.ptr - buffer);
}

template <class T>
void writeRaw(std::ostream& out, const T& value) {
    out.write(reinterpret_cast<const char*>(&value), sizeof value);
}

}  // namespace

Ramp YMavoClumpAttrData::defaultRamp() { return Ramp{{0.0f, {1.0f, YsplineAttr::Spline}}}; }

YMavoClumpAttrData::YMavoClumpAttrData() = default;

bool YMavoClumpAttrData::operator==(const YMavoClumpAttrData& other) const {
    // Both walk the same list, so the positions meet field for field.
    std::vector<const void*> mine;
    bool equal = true;
    int position = 0;
    forEachField([&](int, const auto& field) {
        mine.push_back(&field);
        return true;
    });
    other.forEachField([&](int, const auto& field) {
        using T = std::decay_t<decltype(field)>;
        equal = equal && *static_cast<const T*>(mine[static_cast<std::size_t>(position++)]) == field;
        return equal;
    });
    return equal;
}

void YMavoClumpAttrData::writeWeightCVsASCII(std::ostream& out, const Ramp& ramp) {
    out << ramp.size() << ' ';
    for (const auto& [position, key] : ramp) {
        writeNumber(out, position);
        out << ' ';
        writeNumber(out, key.first);
        out << ' ' << static_cast<int>(key.second) << ' ';
    }
}

void YMavoClumpAttrData::writeWeightCVsBinary(std::ostream& out, const Ramp& ramp) {
    writeRaw(out, static_cast<std::int32_t>(ramp.size()));
    for (const auto& [position, key] : ramp) {
        writeRaw(out, position);
        writeRaw(out, key.first);
        writeRaw(out, static_cast<std::int16_t>(key.second));
    }
}

MStatus YMavoClumpAttrData::writeASCII(std::ostream& out) const {
    forEachField([&](int, const auto& field) {
        using T = std::decay_t<decltype(field)>;
        if constexpr (isRamp<T>) writeWeightCVsASCII(out, field);
        else if constexpr (std::is_same_v<T, bool>) out << (field ? 1 : 0) << ' ';
        else if constexpr (std::is_integral_v<T>) out << field << ' ';
        else {
            writeNumber(out, field);
            out << ' ';
        }
        return true;
    });
    return MStatus::kSuccess;
}

MStatus YMavoClumpAttrData::writeBinary(std::ostream& out) const {
    forEachField([&](int, const auto& field) {
        using T = std::decay_t<decltype(field)>;
        if constexpr (isRamp<T>) writeWeightCVsBinary(out, field);
        else if constexpr (std::is_same_v<T, bool>) writeRaw(out, static_cast<std::uint8_t>(field ? 1 : 0));
        else writeRaw(out, field);
        return true;
    });
    return MStatus::kSuccess;
}

MStatus YMavoClumpAttrData::readASCII(const MArgList& args, unsigned int& index) {
    AsciiIn in{args, index, args.length()};
    if (in.left() == 0) {
        refuse("readASCII", "no clump attribute values to read");
        return MStatus::kFailure;
    }
    YMavoClumpAttrData read(*this);
    if (const int failedAt = readTokens(in, read, kLastRequiredField)) {
        refuse("readASCII", "missing or bad value for " + fieldText(failedAt) + " at argument " +
                                std::to_string(in.at + 1));
        return MStatus::kFailure;
    }
    *this = read;
    index = in.at;
    return MStatus::kSuccess;
}

MStatus YMavoClumpAttrData::readFromString(const MString& text) {
    TextIn in;
    const char* s = text.asChar();
    for (std::size_t i = 0, n = std::strlen(s); i < n;) {
        std::size_t j = i;
        while (j < n && s[j] != ' ') ++j;
        if (j > i) in.tokens.emplace_back(s + i, j - i);
        i = j + 1;
    }
    YMavoClumpAttrData read(*this);
    if (const int failedAt = readTokens(in, read, kLastStringRequiredField)) {
        refuse("readFromString", "missing or bad value for " + fieldText(failedAt));
        return MStatus::kFailure;
    }
    if (in.left() != 0) {
        refuse("readFromString", std::to_string(in.left()) + " values left over after the last field");
        return MStatus::kFailure;
    }
    *this = read;
    return MStatus::kSuccess;
}

MStatus YMavoClumpAttrData::readBinary(std::istream& stream, std::uint64_t length) {
    BinaryIn in{stream, length};
    YMavoClumpAttrData read(*this);
    int failedAt = 0;
    read.forEachField([&](int position, auto& field) {
        using T = std::decay_t<decltype(field)>;
        if (position >= kFirstOptionalField && in.left == 0) {
            // A late ramp that starts exactly at the end of the record is read as empty, as it
            // always has been.
            if constexpr (isRamp<T>) field.clear();
            return false;
        }
        if (!readBinaryField(in, field)) {
            failedAt = position;
            return false;
        }
        return true;
    });
    if (failedAt) {
        refuse("readBinary", "record of " + std::to_string(length) + " bytes ends inside or refuses " +
                                 fieldText(failedAt));
        return MStatus::kFailure;
    }
    if (in.left != 0) {
        refuse("readBinary", std::to_string(in.left) + " bytes left over after the last field");
        return MStatus::kFailure;
    }
    *this = read;
    return MStatus::kSuccess;
}
