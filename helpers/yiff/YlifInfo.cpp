#include "yiff/YlifInfo.h"

#include <strings.h>

#include <cstdio>
#include <utility>

#include "yiff/detail/YiffBytes.h"

const char* const YlifInfo::CineonPrefix = "ORVO_CINEON_PARAMS:\n";
const char* const YlifInfo::CineonValues =
    "black: %lg\nwhite: %lg\nngamma: %lg\ndgamma: %lg\nsoftclip: %lg\n";
const char* const YlifInfo::OrvoPrefix = "ORVO_COMMENT: ";

namespace {

// `data` up to and including its last byte in 33..126 (printable, not blank) into `out`;
// false, leaving `out`, when there is no such byte.
bool printableText(const char* data, unsigned size, std::string& out) {
    if (!data) return false;
    while (size > 0) {
        const auto c = static_cast<unsigned char>(data[size - 1]);
        if (c >= 33 && c <= 126) break;
        --size;
    }
    if (size == 0) return false;
    out.assign(data, size);
    return true;
}

bool startsWithNoCase(const char* text, unsigned size, const char* prefix) {
    const std::size_t n = std::char_traits<char>::length(prefix);
    return text && size >= n && strncasecmp(text, prefix, n) == 0;
}

}  // namespace

void YlifInfo::setFVER(const char* data, unsigned size) {
    if (size != 4) return;
    const auto* b = reinterpret_cast<const unsigned char*>(data);
    major = static_cast<std::int16_t>(yiff_detail::be16(b));
    minor = static_cast<std::int16_t>(yiff_detail::be16(b + 2));
    hasFVER = true;
}

void YlifInfo::setTBHD(char* data, unsigned size) {
    if (size != 32) return;
    auto* b = reinterpret_cast<unsigned char*>(data);
    width = yiff_detail::be32(b);
    height = yiff_detail::be32(b + 4);
    ratioNum = static_cast<std::int16_t>(yiff_detail::be16(b + 8));
    ratioDen = static_cast<std::int16_t>(yiff_detail::be16(b + 10));
    flags = yiff_detail::be32(b + 12);
    bytesCode = static_cast<std::int16_t>(yiff_detail::be16(b + 16));
    tiles = yiff_detail::be16(b + 18);
    compression = yiff_detail::be32(b + 20);
    originX = static_cast<std::int32_t>(yiff_detail::be32(b + 24));
    originY = static_cast<std::int32_t>(yiff_detail::be32(b + 28));
    hasTBHD = true;

    // Callers may look at the chunk afterwards in host order.
    yiff_detail::fromBigEndianInPlace(b, 2, 4);
    yiff_detail::fromBigEndianInPlace(b + 8, 2, 2);
    yiff_detail::fromBigEndianInPlace(b + 12, 1, 4);
    yiff_detail::fromBigEndianInPlace(b + 16, 2, 2);
    yiff_detail::fromBigEndianInPlace(b + 20, 3, 4);
}

void YlifInfo::setAUTH(const char* data, unsigned size) {
    if (printableText(data, size, author)) hasAUTH = true;
}

void YlifInfo::setDATE(const char* data, unsigned size) {
    if (printableText(data, size, date)) hasDATE = true;
}

void YlifInfo::setFLDS(const char* data, unsigned size) {
    if (!data || size < 32) return;
    const auto* b = reinterpret_cast<const unsigned char*>(data);
    dodX1 = static_cast<std::int32_t>(yiff_detail::be32(b + 8));
    dodY1 = static_cast<std::int32_t>(yiff_detail::be32(b + 12));
    dodX2 = static_cast<std::int32_t>(yiff_detail::be32(b + 16));
    dodY2 = static_cast<std::int32_t>(yiff_detail::be32(b + 20));
    hasDOD = true;
}

void YlifInfo::setCineon(const char* text, unsigned size) {
    if (!text || size == 0) return;
    // The chunk's text need not end with a zero inside its size.
    const std::string bounded(text, size);
    double v[5];
    if (std::sscanf(bounded.c_str(), CineonValues, &v[0], &v[1], &v[2], &v[3], &v[4]) == 5) {
        black = v[0];
        white = v[1];
        ngamma = v[2];
        dgamma = v[3];
        softclip = v[4];
        hasCineon = true;
    } else {
        black = white = ngamma = dgamma = softclip = 0.0;
    }
}

void YlifInfo::setComment(const char* text, unsigned size) {
    std::string s;
    if (!printableText(text, size, s)) return;
    comments.push_back(std::move(s));
    hasComments = true;
}

void YlifInfo::setOrvoComment(const char* text, unsigned size) {
    std::string s;
    if (!printableText(text, size, s)) return;
    orvoComments.push_back(std::move(s));
    hasOrvoComments = true;
}

void YlifInfo::clear() {
    hasFVER = hasTBHD = hasAUTH = hasDATE = hasDOD = hasCineon = false;
    hasOrvoComments = hasComments = false;
    author.clear();
    date.clear();
    orvoComments.clear();
    comments.clear();
}

bool YlifInfo::isCineonComment(const char* text, unsigned size) {
    return startsWithNoCase(text, size, CineonPrefix);
}

bool YlifInfo::isOrvoComment(const char* text, unsigned size) {
    return startsWithNoCase(text, size, OrvoPrefix);
}

int YlifInfo::channelsFromFlags(std::uint32_t flags) {
    switch (flags & 0xFF) {
        case 1:
        case 5:
            return 3;
        case 3:
        case 7:
            return 4;
        case 2:
        case 6:
        case 18:
            return 2;
        default:
            return 1;
    }
}

bool YlifInfo::knownChannelFlags(std::uint32_t flags) {
    const std::uint32_t f = flags & 0xFF;
    return f <= 7 || f == 16 || f == 18;
}

bool YlifInfo::knownBytesCode(int code) {
    return code == 0 || code == 1 || code == 3;
}

int YlifInfo::bytesFromCode(int code) {
    if (code == 1) return 2;
    if (code == 3) return 4;
    return 1;
}
