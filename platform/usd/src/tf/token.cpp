#include "pxr/base/tf/token.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string_view>
#include <unordered_map>

PXR_NAMESPACE_OPEN_SCOPE

// One registry entry. `refCount` counts the tokens that hold a reference; an immortal entry is
// never released, whatever its count.
struct alignas(8) Tf_TokenRep {
    std::string str;
    size_t shard = 0;
    mutable std::atomic<int> refCount{0};
    bool immortal = false;
};

namespace {

// The registry is split into shards with a lock each so that threads interning different
// strings rarely wait for one another. An entry is found or made, and its count raised, under
// its shard's lock; the last reference is dropped under that lock too, so a lookup never revives
// an entry that is being released.
class TokenRegistry {
public:
    static TokenRegistry &Get() {
        // Never destroyed: tokens of static objects are released after main returns.
        static TokenRegistry *registry = new TokenRegistry;
        return *registry;
    }

    // The entry for `s` with this token's bits, or 0 when `create` is false and there is none.
    std::uintptr_t Intern(const std::string &s, bool create, bool immortal) {
        const size_t index = std::hash<std::string>()(s) % kShards;
        Shard &shard = _shards[index];
        std::lock_guard<std::mutex> lock(shard.mutex);
        Tf_TokenRep *rep = nullptr;
        auto it = shard.map.find(std::string_view(s));
        if (it != shard.map.end()) {
            rep = it->second.get();
        } else {
            if (!create)
                return 0;
            auto made = std::make_unique<Tf_TokenRep>();
            made->str = s;
            made->shard = index;
            rep = made.get();
            shard.map.emplace(std::string_view(rep->str), std::move(made));
        }
        if (immortal)
            rep->immortal = true;
        if (rep->immortal)
            return reinterpret_cast<std::uintptr_t>(rep);
        rep->refCount.fetch_add(1, std::memory_order_relaxed);
        return reinterpret_cast<std::uintptr_t>(rep) | 1u;
    }

    void Release(const Tf_TokenRep *rep) {
        // Counts above one drop without the lock; only the last reference takes it.
        int count = rep->refCount.load(std::memory_order_relaxed);
        while (count > 1)
            if (rep->refCount.compare_exchange_weak(count, count - 1, std::memory_order_release,
                                                    std::memory_order_relaxed))
                return;
        Shard &shard = _shards[rep->shard];
        std::lock_guard<std::mutex> lock(shard.mutex);
        if (rep->refCount.fetch_sub(1, std::memory_order_acq_rel) != 1 || rep->immortal)
            return;
        auto it = shard.map.find(std::string_view(rep->str));
        if (it != shard.map.end() && it->second.get() == rep)
            shard.map.erase(it);
    }

private:
    static constexpr size_t kShards = 64;
    struct Shard {
        std::mutex mutex;
        std::unordered_map<std::string_view, std::unique_ptr<Tf_TokenRep>> map;
    };
    Shard _shards[kShards];
};

const std::string &EmptyString() {
    static const std::string *empty = new std::string;
    return *empty;
}

const Tf_TokenRep *Rep(std::uintptr_t entry) { return reinterpret_cast<const Tf_TokenRep *>(entry); }

}  // namespace

// The empty string is the empty token (null entry), as USD's default-constructed token is.
TfToken::TfToken(std::string const &s) : _rep(s.empty() ? 0 : TokenRegistry::Get().Intern(s, true, false)) {}
TfToken::TfToken(std::string const &s, _ImmortalTag)
    : _rep(s.empty() ? 0 : TokenRegistry::Get().Intern(s, true, true)) {}
TfToken::TfToken(char const *s) : TfToken(std::string(s ? s : "")) {}
TfToken::TfToken(char const *s, _ImmortalTag) : TfToken(std::string(s ? s : ""), Immortal) {}

TfToken TfToken::Find(std::string const &s) {
    TfToken t;
    if (!s.empty())
        t._rep = TokenRegistry::Get().Intern(s, false, false);
    return t;
}

// A holder of a reference copies it without the lock: the count is at least one meanwhile.
void TfToken::_AddRefCounted(std::uintptr_t entry) noexcept {
    Rep(entry)->refCount.fetch_add(1, std::memory_order_relaxed);
}

void TfToken::_RemoveRefCounted(std::uintptr_t entry) noexcept { TokenRegistry::Get().Release(Rep(entry)); }

std::string const &TfToken::GetString() const { return _rep ? Rep(_Entry())->str : EmptyString(); }

bool TfToken::operator==(std::string const &o) const { return GetString() == o; }
bool TfToken::operator==(const char *o) const { return o && GetString() == o; }

bool TfToken::operator<(TfToken const &r) const {
    if (_Entry() == r._Entry())
        return false;
    return GetString() < r.GetString();
}

std::vector<TfToken> TfToTokenVector(const std::vector<std::string> &sv) {
    std::vector<TfToken> out;
    out.reserve(sv.size());
    for (const std::string &s : sv)
        out.emplace_back(s);
    return out;
}

std::vector<std::string> TfToStringVector(const std::vector<TfToken> &tv) {
    std::vector<std::string> out;
    out.reserve(tv.size());
    for (const TfToken &t : tv)
        out.push_back(t.GetString());
    return out;
}

std::ostream &operator<<(std::ostream &stream, TfToken const &t) { return stream << t.GetString(); }

PXR_NAMESPACE_CLOSE_SCOPE
