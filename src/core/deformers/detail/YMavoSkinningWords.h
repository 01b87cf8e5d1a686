#pragma once
// Bounded reading of skinning word buffers and the small vector helpers the controllers share.

#include <orvo/Yvec3.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace YMavoSkinningDetail {

// Smallest loops worth a parallel region (below them starting the threads costs more than the
// work): cheap items such as bones, points and edge keys; strand updates; nearest-point searches.
// Every iteration writes only its own slots, so the split never changes a result.
constexpr long kParallelItems = 2048;
constexpr long kParallelStrands = 256;
constexpr long kParallelSearches = 32;

inline std::uint32_t FloatBits(float f) {
    std::uint32_t w;
    std::memcpy(&w, &f, 4);
    return w;
}

inline float BitsFloat(std::uint32_t w) {
    float f;
    std::memcpy(&f, &w, 4);
    return f;
}

/// The four tag characters as one word in memory order.
inline std::uint32_t TagWord(const char (&tag)[5]) {
    std::uint32_t w;
    std::memcpy(&w, tag, 4);
    return w;
}

/// Reads words from a buffer of known length. Every read is checked first: the first shortfall
/// or refusal is kept as the reason and later reads answer false, so a reader can test once.
class WordReader {
public:
    /// A null buffer holds no words and is refused as such.
    WordReader(const std::uint32_t* begin, std::size_t numWords)
        : m_p(begin), m_end(begin ? begin + numWords : begin), m_reason(begin ? "" : "no buffer") {}

    std::size_t remaining() const { return static_cast<std::size_t>(m_end - m_p); }
    const std::uint32_t* position() const { return m_p; }
    bool ok() const { return m_reason.empty(); }
    const std::string& reason() const { return m_reason; }

    /// False (with a reason naming `what`) when fewer than n words remain.
    bool need(std::uint64_t n, const char* what) {
        if (!ok()) return false;
        if (n > remaining()) return fail(std::string("the buffer ends inside ") + what);
        return true;
    }
    /// One word; false when none remains.
    bool word(std::uint32_t& out, const char* what) {
        if (!need(1, what)) return false;
        out = *m_p++;
        return true;
    }
    /// n words copied to out (the caller sized it); false when fewer remain.
    bool words(std::uint32_t* out, std::uint64_t n, const char* what) {
        if (!need(n, what)) return false;
        if (n) std::memcpy(out, m_p, static_cast<std::size_t>(n) * 4);
        m_p += n;
        return true;
    }
    /// n finite floats copied to out; false when fewer remain or one is not finite.
    bool reals(float* out, std::uint64_t n, const char* what) {
        if (!need(n, what)) return false;
        for (std::uint64_t i = 0; i < n; ++i) {
            out[i] = BitsFloat(m_p[i]);
            if (!std::isfinite(out[i])) return fail(std::string("a value of ") + what + " is not finite");
        }
        m_p += n;
        return true;
    }
    /// Steps over n words; false when fewer remain.
    bool skip(std::uint64_t n, const char* what) {
        if (!need(n, what)) return false;
        m_p += n;
        return true;
    }
    bool fail(const std::string& reason) {
        if (ok()) m_reason = reason;
        return false;
    }

private:
    const std::uint32_t* m_p;
    const std::uint32_t* m_end;
    std::string m_reason;
};

/// Appends words at a cursor.
inline void PutWord(std::uint32_t*& out, std::uint32_t w) {
    *out++ = w;
}
inline void PutReal(std::uint32_t*& out, float f) {
    *out++ = FloatBits(f);
}

/// v / (|v| + Min): a zero vector stays zero.
template <class T>
Yvec3<T> Normalized(const Yvec3<T>& v) {
    return v / (v.length() + Ymath<T>::Min);
}

/// The smallest rotation taking unit vector `from` onto unit vector `to`, applied to a:
/// a + v × a + v × (v × a) / (1 + c) with v = from × to and c = from · to. Near-opposite
/// directions (where that quotient loses all precision and exact opposites divide by zero) turn
/// by the angle of c about the axis v, or, when v vanishes, about an axis at right angles to
/// `from`, so the result is always a proper rotation.
template <class T>
Yvec3<T> SmallestRotation(const Yvec3<T>& from, const Yvec3<T>& to, const Yvec3<T>& a) {
    const Yvec3<T> v = y_cross(from, to);
    const T c = y_dot(from, to);
    // Where Eigen's own two-vector rotation changes method for float; kept for double too, where
    // the closed form is still well conditioned there.
    const T nearOpposite = T(1e-5);
    if (T(1) + c > nearOpposite) return a + y_cross(v, a) + y_cross(v, y_cross(v, a)) / (T(1) + c);
    Yvec3<T> axis;
    const T vv = v.length2();
    if (vv > T(1e-24)) {
        // Rounding leaves a short v slightly out of square with `from`: square it up again.
        axis = v - from * (y_dot(v, from) / y_dot(from, from));
        axis = axis / axis.length();
    } else {
        // The axis least aligned with `from`, made perpendicular to it.
        const T ax = std::fabs(from.x), ay = std::fabs(from.y), az = std::fabs(from.z);
        const Yvec3<T> e = (ax <= ay && ax <= az) ? Yvec3<T>(1, 0, 0)
                           : (ay <= az)           ? Yvec3<T>(0, 1, 0)
                                                  : Yvec3<T>(0, 0, 1);
        axis = y_cross(from, e);
        axis = axis / axis.length();
    }
    const T cosA = c < T(-1) ? T(-1) : c;
    // |v| is the sine itself, known far better than sqrt(1 - c^2) next to a half-turn.
    const T sinA = vv > T(1e-24) ? std::sqrt(vv) : T(0);
    return a * cosA + y_cross(axis, a) * sinA + axis * (y_dot(axis, a) * (T(1) - cosA));
}

}  // namespace YMavoSkinningDetail
