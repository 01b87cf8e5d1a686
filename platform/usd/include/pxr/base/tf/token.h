#ifndef PXR_BASE_TF_TOKEN_H
#define PXR_BASE_TF_TOKEN_H

#include "pxr/pxr.h"
#include "pxr/base/tf/api.h"

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <set>
#include <string>
#include <utility>
#include <vector>

PXR_NAMESPACE_OPEN_SCOPE

struct TfTokenFastArbitraryLessThan;

/// An interned string: equal tokens share one registry entry, so comparison and hashing cost a
/// pointer. An entry is released with the last token that refers to it, unless it was made
/// immortal (static token tables), so a long process that makes many distinct tokens does not
/// keep them all.
class TfToken {
public:
    enum _ImmortalTag { Immortal };

    /// The empty token.
    constexpr TfToken() noexcept = default;

    TfToken(TfToken const &rhs) noexcept : _rep(rhs._rep) { _AddRef(); }
    TfToken(TfToken &&rhs) noexcept : _rep(rhs._rep) { rhs._rep = 0; }
    TfToken &operator=(TfToken const &rhs) noexcept {
        TfToken copy(rhs);
        Swap(copy);
        return *this;
    }
    TfToken &operator=(TfToken &&rhs) noexcept {
        TfToken taken(std::move(rhs));
        Swap(taken);
        return *this;
    }
    ~TfToken() { _RemoveRef(); }

    /// Acquire the token for a string; the registry is shared by all threads.
    TF_API explicit TfToken(std::string const &s);
    TF_API TfToken(std::string const &s, _ImmortalTag);
    TF_API explicit TfToken(char const *s);
    TF_API TfToken(char const *s, _ImmortalTag);

    /// The token for a string if one was created already, else the empty token.
    TF_API static TfToken Find(std::string const &s);

    /// A hash derived from the token's registry entry.
    size_t Hash() const;

    struct HashFunctor {
        size_t operator()(TfToken const &token) const { return token.Hash(); }
    };

    typedef std::set<TfToken, TfTokenFastArbitraryLessThan> Set;

    size_t size() const { return GetString().size(); }
    char const *GetText() const { return GetString().c_str(); }
    char const *data() const { return GetText(); }
    TF_API std::string const &GetString() const;

    void Swap(TfToken &other) { std::swap(_rep, other._rep); }

    bool operator==(TfToken const &o) const { return _Entry() == o._Entry(); }
    bool operator!=(TfToken const &o) const { return _Entry() != o._Entry(); }
    TF_API bool operator==(std::string const &o) const;
    bool operator!=(std::string const &o) const { return !(*this == o); }
    TF_API bool operator==(const char *o) const;
    bool operator!=(const char *o) const { return !(*this == o); }

    /// Lexicographic order of the strings the tokens stand for.
    TF_API bool operator<(TfToken const &r) const;
    bool operator>(TfToken const &o) const { return o < *this; }
    bool operator>=(TfToken const &o) const { return !(*this < o); }
    bool operator<=(TfToken const &o) const { return !(*this > o); }

    operator std::string const &() const { return GetString(); }

    /// True for the empty token.
    bool IsEmpty() const { return _rep == 0; }

private:
    // The entry's address with its lowest bit set when this token holds a reference to it:
    // entries are aligned to 8 or more, and immortal entries are not counted.
    static constexpr std::uintptr_t _kCounted = 1;

    std::uintptr_t _Entry() const { return _rep & ~_kCounted; }
    void _AddRef() const {
        if (_rep & _kCounted)
            _AddRefCounted(_Entry());
    }
    void _RemoveRef() const {
        if (_rep & _kCounted)
            _RemoveRefCounted(_Entry());
    }
    TF_API static void _AddRefCounted(std::uintptr_t entry) noexcept;
    TF_API static void _RemoveRefCounted(std::uintptr_t entry) noexcept;

    std::uintptr_t _rep = 0;
};

/// Orders tokens by their registry entries: consistent within a run, not across runs.
struct TfTokenFastArbitraryLessThan {
    bool operator()(TfToken const &lhs, TfToken const &rhs) const {
        // Hash() is one-to-one on registry entries, so this is a strict order.
        return lhs.Hash() < rhs.Hash();
    }
};

typedef std::vector<TfToken> TfTokenVector;

/// Tokens for each string, in order.
TF_API std::vector<TfToken> TfToTokenVector(const std::vector<std::string> &sv);
/// The strings of the tokens, in order.
TF_API std::vector<std::string> TfToStringVector(const std::vector<TfToken> &tv);

inline size_t hash_value(const TfToken &x) { return x.Hash(); }

TF_API std::ostream &operator<<(std::ostream &stream, TfToken const &);

inline size_t TfToken::Hash() const {
    // Entries are heap objects aligned to 8 or more; mixing drops the always-zero low bits.
    size_t v = static_cast<size_t>(_Entry());
    v ^= v >> 17;
    v *= 0x9E3779B97F4A7C15ull;
    return v ^ (v >> 29);
}

PXR_NAMESPACE_CLOSE_SCOPE

#endif
