#include "pxr/base/tf/token.h"

#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <unordered_map>

PXR_NAMESPACE_OPEN_SCOPE

struct Tf_TokenRep {
    std::string str;
};

namespace {

// The registry is split into shards with a lock each so that threads interning different
// strings rarely wait for one another. Entries are never freed: a token's pointer stays valid
// for the life of the process, which is what lets static token tables hand out plain copies.
class TokenRegistry {
public:
    static TokenRegistry &Get() {
        static TokenRegistry *registry = new TokenRegistry;
        return *registry;
    }

    const Tf_TokenRep *Intern(const std::string &s, bool create) {
        Shard &shard = _shards[std::hash<std::string>()(s) % kShards];
        std::lock_guard<std::mutex> lock(shard.mutex);
        auto it = shard.map.find(s);
        if (it != shard.map.end())
            return it->second.get();
        if (!create)
            return nullptr;
        auto rep = std::make_unique<Tf_TokenRep>();
        rep->str = s;
        const Tf_TokenRep *out = rep.get();
        shard.map.emplace(s, std::move(rep));
        return out;
    }

private:
    static constexpr size_t kShards = 64;
    struct Shard {
        std::mutex mutex;
        std::unordered_map<std::string, std::unique_ptr<Tf_TokenRep>> map;
    };
    Shard _shards[kShards];
};

const std::string &EmptyString() {
    static const std::string *empty = new std::string;
    return *empty;
}

}  // namespace

// The empty string is the empty token (null entry), as USD's default-constructed token is.
TfToken::TfToken(std::string const &s) : _rep(s.empty() ? nullptr : TokenRegistry::Get().Intern(s, true)) {}
TfToken::TfToken(std::string const &s, _ImmortalTag) : TfToken(s) {}
TfToken::TfToken(char const *s) : TfToken(std::string(s ? s : "")) {}
TfToken::TfToken(char const *s, _ImmortalTag) : TfToken(std::string(s ? s : "")) {}

TfToken TfToken::Find(std::string const &s) {
    TfToken t;
    if (!s.empty())
        t._rep = TokenRegistry::Get().Intern(s, false);
    return t;
}

std::string const &TfToken::GetString() const { return _rep ? _rep->str : EmptyString(); }

bool TfToken::operator==(std::string const &o) const { return GetString() == o; }
bool TfToken::operator==(const char *o) const { return o && GetString() == o; }

bool TfToken::operator<(TfToken const &r) const {
    if (_rep == r._rep)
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
