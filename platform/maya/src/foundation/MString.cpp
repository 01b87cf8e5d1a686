#include <maya/MString.h>
#include <maya/MStringArray.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>

namespace {

// The host's decimal form of a number: "%g", so whole numbers read as plain digits.
std::string formatNumber(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

void appendUtf8(std::string& out, unsigned int cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string trimmed(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

bool parseLong(const std::string& s, long long& out) {
    const std::string t = trimmed(s);
    if (t.empty()) return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtoll(t.c_str(), &end, 10);
    return errno == 0 && end && *end == '\0';
}

bool parseDouble(const std::string& s, double& out) {
    const std::string t = trimmed(s);
    if (t.empty()) return false;
    char* end = nullptr;
    out = std::strtod(t.c_str(), &end);
    return end && *end == '\0';
}

}  // namespace

MString::MString(const char* text) : fText(text ? text : "") {}

MString::MString(const char* text, int length) : fText(text && length > 0 ? std::string(text, length) : "") {}

MString::MString(const wchar_t* text) {
    if (!text) return;
    for (; *text; ++text) appendUtf8(fText, static_cast<unsigned int>(*text));
}

MString& MString::operator=(const char* text) {
    fText = text ? text : "";
    return *this;
}

MString& MString::operator=(double value) {
    set(value);
    return *this;
}

MString& MString::operator+=(const MString& other) {
    fText += other.fText;
    return *this;
}

MString& MString::operator+=(const char* other) {
    if (other) fText += other;
    return *this;
}

MString& MString::operator+=(double value) {
    fText += formatNumber(value);
    return *this;
}

MString& MString::operator+=(int value) {
    fText += std::to_string(value);
    return *this;
}

MString& MString::operator+=(unsigned int value) {
    fText += std::to_string(value);
    return *this;
}

MString& MString::operator+=(float value) {
    return *this += static_cast<double>(value);
}

bool MString::operator==(const char* other) const {
    return fText == (other ? other : "");
}

const char* MString::asChar(int& length) const {
    length = static_cast<int>(fText.size());
    return fText.c_str();
}

const char* MString::asUTF8(int& length) const {
    return asChar(length);
}

unsigned int MString::numChars() const {
    unsigned int n = 0;
    for (unsigned char c : fText)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

MStatus MString::set(const char* text) {
    *this = text;
    return MStatus::kSuccess;
}

MStatus MString::set(const char* text, int length) {
    *this = MString(text, length);
    return MStatus::kSuccess;
}

MStatus MString::set(double value) {
    fText = formatNumber(value);
    return MStatus::kSuccess;
}

MStatus MString::set(double value, int precision) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%.*f", std::max(0, std::min(precision, 100)), value);
    fText = buffer;
    return MStatus::kSuccess;
}

int MString::index(char c) const {
    const size_t p = fText.find(c);
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

int MString::rindex(char c) const {
    const size_t p = fText.rfind(c);
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

int MString::indexW(const MString& s) const {
    const size_t p = fText.find(s.fText);
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

int MString::rindexW(const MString& s) const {
    const size_t p = fText.rfind(s.fText);
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

MString MString::substring(int start, int end) const {
    if (start < 0) start = 0;
    if (end >= static_cast<int>(fText.size())) end = static_cast<int>(fText.size()) - 1;
    if (start > end) return MString();
    return MString(fText.c_str() + start, end - start + 1);
}

MStatus MString::split(char separator, MStringArray& output) const {
    output.clear();
    size_t begin = 0;
    while (begin <= fText.size()) {
        size_t end = fText.find(separator, begin);
        if (end == std::string::npos) end = fText.size();
        if (end > begin) output.append(MString(fText.c_str() + begin, static_cast<int>(end - begin)));
        begin = end + 1;
    }
    return MStatus::kSuccess;
}

MString& MString::toUpperCase() {
    for (char& c : fText) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return *this;
}

MString& MString::toLowerCase() {
    for (char& c : fText) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return *this;
}

MStatus MString::substitute(const MString& match, const MString& replacement) {
    if (match.fText.empty()) return MStatus::kInvalidParameter;
    std::string out;
    size_t pos = 0;
    for (;;) {
        const size_t hit = fText.find(match.fText, pos);
        if (hit == std::string::npos) break;
        out += fText.substr(pos, hit - pos) + replacement.fText;
        pos = hit + match.fText.size();
    }
    fText = out + fText.substr(pos);
    return MStatus::kSuccess;
}

MStatus MString::substituteFirst(const MString& match, const MString& replacement) {
    if (match.fText.empty()) return MStatus::kInvalidParameter;
    const size_t hit = fText.find(match.fText);
    if (hit != std::string::npos) fText.replace(hit, match.fText.size(), replacement.fText);
    return MStatus::kSuccess;
}

bool MString::isShort() const {
    long long v;
    return parseLong(fText, v) && v >= SHRT_MIN && v <= SHRT_MAX;
}

short MString::asShort() const {
    return static_cast<short>(asInt());
}

bool MString::isInt() const {
    long long v;
    return parseLong(fText, v) && v >= INT_MIN && v <= INT_MAX;
}

int MString::asInt() const {
    return static_cast<int>(std::strtol(fText.c_str(), nullptr, 10));
}

bool MString::isUnsigned() const {
    long long v;
    return parseLong(fText, v) && v >= 0 && v <= static_cast<long long>(UINT_MAX);
}

unsigned int MString::asUnsigned() const {
    return static_cast<unsigned int>(std::strtoul(fText.c_str(), nullptr, 10));
}

bool MString::isFloat() const {
    return isDouble();
}

float MString::asFloat() const {
    return static_cast<float>(asDouble());
}

bool MString::isDouble() const {
    double v;
    return parseDouble(fText, v);
}

double MString::asDouble() const {
    return std::strtod(fText.c_str(), nullptr);
}

MString MString::operator+(const MString& other) const {
    MString r(*this);
    r.fText += other.fText;
    return r;
}
MString MString::operator+(const char* other) const {
    MString r(*this);
    r.fText += other ? other : "";
    return r;
}
MString MString::operator+(double value) const {
    MString r(*this);
    r.fText += formatNumber(value);
    return r;
}

OPENMAYA_MAJOR_NAMESPACE_OPEN

MString operator+(const char* a, const MString& b) {
    MString r(a);
    r.fText += b.fText;
    return r;
}

std::ostream& operator<<(std::ostream& os, const MString& s) {
    return os << s.fText;
}

OPENMAYA_NAMESPACE_CLOSE
