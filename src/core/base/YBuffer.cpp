#include "YBuffer.h"

#include <array>
#include <atomic>
#include <cstdio>

#include "YErrorLines.h"
#include "detail/YBufferMime.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr unsigned char kNotBase64 = 0xFF;

constexpr std::array<unsigned char, 256> makeDecodeTable() {
    std::array<unsigned char, 256> table{};
    for (auto& v : table) v = kNotBase64;
    for (unsigned char i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = i;
    return table;
}
constexpr std::array<unsigned char, 256> kDecode = makeDecodeTable();

unsigned int valueOf(char c) {
    return kDecode[static_cast<unsigned char>(c)];
}

// Trailing '=' characters of the text, at most three counted.
std::size_t paddingOf(const std::string& text) {
    std::size_t k = 0;
    while (k < 3 && k < text.size() && text[text.size() - 1 - k] == '=') ++k;
    return k;
}

// Null: the report lines go to standard error.
std::atomic<ybase::ErrorLineSink> g_errorLineSink{nullptr};

}  // namespace

namespace ybase {
namespace internal {

std::string mimeProblem(const std::string& text) {
    const std::size_t n = text.size();
    const std::size_t pad = paddingOf(text);
    if (pad > 2) return "more than two '=' end the text";
    if (pad > 0 && n % 4 != 0) {
        return "padded text of " + std::to_string(n) + " characters is not a multiple of four long";
    }
    const std::size_t body = n - pad;
    for (std::size_t i = 0; i < body; ++i) {
        if (valueOf(text[i]) == kNotBase64) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02x", static_cast<unsigned char>(text[i]));
            return std::string("character ") + hex + " at offset " + std::to_string(i) + " is not base64";
        }
    }
    if (body % 4 == 1) return "a lone character ends the text";
    return {};
}

std::string mimeDecodeInto(const std::string& text, YBuffer& out) {
    out.free();
    const std::size_t pad = paddingOf(text);
    const std::size_t body = text.size() - pad;
    if (pad > 2 || (pad > 0 && text.size() % 4 != 0) || body % 4 == 1) return mimeProblem(text);
    const std::size_t tail = body % 4;
    if (!out.alloc(3 * (body / 4) + (tail == 0 ? 0 : tail - 1))) return {};
    const char* in = text.data();
    unsigned char* bytes = out.data();
    // Characters outside the alphabet read as 0xFF; their high bits end up in `seen`.
    unsigned int seen = 0;
    for (std::size_t g = 0; g < body / 4; ++g, in += 4) {
        const unsigned int a = valueOf(in[0]), b = valueOf(in[1]), c = valueOf(in[2]), d = valueOf(in[3]);
        seen |= a | b | c | d;
        const unsigned int v = a << 18 | b << 12 | c << 6 | d;
        *bytes++ = static_cast<unsigned char>(v >> 16);
        *bytes++ = static_cast<unsigned char>(v >> 8);
        *bytes++ = static_cast<unsigned char>(v);
    }
    if (tail >= 2) {
        const unsigned int a = valueOf(in[0]), b = valueOf(in[1]), c = tail == 3 ? valueOf(in[2]) : 0;
        seen |= a | b | c;
        const unsigned int v = a << 18 | b << 12 | c << 6;
        *bytes++ = static_cast<unsigned char>(v >> 16);
        if (tail == 3) *bytes = static_cast<unsigned char>(v >> 8);
    }
    if (seen & 0xC0) {
        out.free();
        return mimeProblem(text);
    }
    return {};
}

void writeErrorLine(const std::string& text) {
    if (const ybase::ErrorLineSink sink = g_errorLineSink.load(std::memory_order_acquire)) {
        sink("ERROR: " + text);
        return;
    }
    const std::string line = "ERROR: " + text + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

std::string messageExcerpt(const std::string& text) {
    constexpr std::size_t kMax = 80;
    if (text.size() <= kMax) return text;
    return text.substr(0, kMax) + "...";
}

}  // namespace internal

ErrorLineSink setErrorLineSink(ErrorLineSink sink) {
    return g_errorLineSink.exchange(sink, std::memory_order_acq_rel);
}

}  // namespace ybase

YBuffer::YBuffer(unsigned long size) {
    if (size > 0) {
        m_data = new unsigned char[size]();
        m_size = size;
    }
}

YBuffer::YBuffer(const void* bytes, unsigned long n) {
    set(bytes, n);
}

YBuffer::YBuffer(const std::string& text) {
    mimeDecode(text);
}

YBuffer::YBuffer(const YBuffer& other) {
    set(other.m_data, other.m_size);
}

YBuffer& YBuffer::operator=(const YBuffer& other) {
    if (this != &other) set(other.m_data, other.m_size);
    return *this;
}

YBuffer::~YBuffer() {
    free();
}

bool YBuffer::alloc(unsigned long n) {
    free();
    if (n == 0) return false;
    m_data = new unsigned char[n];
    m_size = n;
    return true;
}

bool YBuffer::free() {
    if (m_data == nullptr) return false;
    delete[] m_data;
    m_data = nullptr;
    m_size = 0;
    return true;
}

bool YBuffer::set(const void* bytes, unsigned long n) {
    if (!alloc(n)) return false;
    std::memcpy(m_data, bytes, n);
    return true;
}

bool YBuffer::get(void* destination) const {
    if (m_size == 0) return false;
    std::memcpy(destination, m_data, m_size);
    return true;
}

bool YBuffer::fill(unsigned char value) {
    if (m_size == 0) return false;
    std::memset(m_data, value, m_size);
    return true;
}

bool YBuffer::setFromString(const std::string& text) {
    if (text.empty()) return free();
    return set(text.data(), text.size());
}

void YBuffer::getToString(std::string& text) const {
    if (m_size == 0) {
        text.clear();
        return;
    }
    const void* zero = std::memchr(m_data, 0, m_size);
    const unsigned long n = zero ? static_cast<const unsigned char*>(zero) - m_data : m_size;
    text.assign(reinterpret_cast<const char*>(m_data), n);
}

std::string YBuffer::mimeEncode() const {
    std::string text((4 * m_size + 2) / 3, '\0');
    char* out = &text[0];
    const unsigned char* in = m_data;
    unsigned long left = m_size;
    for (; left >= 3; left -= 3, in += 3) {
        *out++ = kAlphabet[in[0] >> 2];
        *out++ = kAlphabet[((in[0] & 3) << 4) | (in[1] >> 4)];
        *out++ = kAlphabet[((in[1] & 15) << 2) | (in[2] >> 6)];
        *out++ = kAlphabet[in[2] & 63];
    }
    if (left == 1) {
        *out++ = kAlphabet[in[0] >> 2];
        *out++ = kAlphabet[(in[0] & 3) << 4];
    } else if (left == 2) {
        *out++ = kAlphabet[in[0] >> 2];
        *out++ = kAlphabet[((in[0] & 3) << 4) | (in[1] >> 4)];
        *out++ = kAlphabet[(in[1] & 15) << 2];
    }
    return text;
}

bool YBuffer::mimeDecode(const std::string& text) {
    const std::string problem = ybase::internal::mimeDecodeInto(text, *this);
    if (!problem.empty()) {
        ybase::internal::writeErrorLine("YBuffer::mimeDecode() - Refused text of " +
                                        std::to_string(text.size()) + " characters: " + problem + ".");
    }
    return m_size > 0;
}

unsigned int YBuffer::checkSum() const {
    unsigned int sum = 0;
    for (unsigned long i = 0; i < m_size; ++i) sum += m_data[i];
    return sum;
}
