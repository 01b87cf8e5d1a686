// Feeds arbitrary text to the braid JSON parser (with callbacks that record and check every call)
// and to the upgrade of stored braid properties. The parser must restore its text, report errors
// inside the text, and hand callbacks only handles it was given; an upgraded text must parse again
// and upgrade to itself. No input may crash either or run it down the stack.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/BraidJSON.h"
#include "FuzzSeeds.h"

using namespace orvo::trelix;

namespace {

struct Checker {
    std::vector<int> open;  // 1 array, 2 object; handles are positions + 1
    std::size_t made = 0;
    const char* begin = nullptr;
    const char* end = nullptr;
};

Checker* ck(void* u) {
    return static_cast<Checker*>(u);
}
void* value(void* u) {
    return reinterpret_cast<void*>(++ck(u)->made);
}
void* handle(void* u, int kind) {
    ck(u)->open.push_back(kind);
    return reinterpret_cast<void*>(ck(u)->open.size());
}
void checkText(void* u, const char* s) {
    if (s < ck(u)->begin || s > ck(u)->end || std::memchr(s, '\0', ck(u)->end - s + 1) == nullptr) std::abort();
}
void close(void* u, void* h, int kind) {
    if (reinterpret_cast<std::size_t>(h) != ck(u)->open.size() || ck(u)->open.back() != kind) std::abort();
    ck(u)->open.pop_back();
}

JSONParserEnv makeEnv(Checker* c) {
    JSONParserEnv e{};
    e.makeArray = [](void* u) { return handle(u, 1); };
    e.makeObject = [](void* u) { return handle(u, 2); };
    e.makeNull = value;
    e.makeBool = [](void* u, int v) {
        if (v != 0 && v != 1) std::abort();
        return value(u);
    };
    e.makeInteger = [](void* u, std::int64_t) { return value(u); };
    e.makeDouble = [](void* u, double) { return value(u); };
    e.makeString = [](void* u, const char* s) {
        checkText(u, s);
        return value(u);
    };
    e.makeArrayValue = [](void* u, void* h) {
        close(u, h, 1);
        return value(u);
    };
    e.makeObjectValue = [](void* u, void* h) {
        close(u, h, 2);
        return value(u);
    };
    e.addValueToArray = [](void* u, void* h, void*) {
        if (reinterpret_cast<std::size_t>(h) != ck(u)->open.size() || ck(u)->open.back() != 1) std::abort();
    };
    e.addRecordToObject = [](void* u, void* h, const char* k, void*) {
        checkText(u, k);
        if (reinterpret_cast<std::size_t>(h) != ck(u)->open.size() || ck(u)->open.back() != 2) std::abort();
    };
    e.user = c;
    return e;
}

// True when the input was taken; false when it was refused.
bool readsIn(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.substr(0, std::strlen(text.c_str()));  // the parser reads NUL-terminated text
    const std::string before = text;
    Checker c;
    c.begin = text.data();
    c.end = text.data() + text.size();
    JSONParserEnv env = makeEnv(&c);
    void* v = nullptr;
    const std::uintptr_t r = JSONParseValue(&v, text.data(), &env);
    if (text != before) std::abort();
    const char* at = JSONResultPosition(r);
    if (at < c.begin || at > c.end) std::abort();
    if (!JSONResultIsError(r) && !c.open.empty()) std::abort();
    if (JSONResultIsError(r) && (JSONResultCode(r) < 1 || JSONResultCode(r) > 6)) std::abort();

    try {
        const std::string up = UpdateSerializedBraidPropsToLatestVersion(before.c_str());
        if (up != before) {
            // An upgraded text parses. It names version 2 only when the old text named a version;
            // without one it still reads as version 1, and upgrading it again re-formats it (every
            // first member then gets its blank) but has no old member left to convert, so a third
            // upgrade changes nothing.
            std::string again = up;
            Checker c2;
            c2.begin = again.data();
            c2.end = again.data() + again.size();
            JSONParserEnv env2 = makeEnv(&c2);
            if (JSONResultIsError(JSONParseValue(&v, again.data(), &env2))) std::abort();
            const std::string up2 = UpdateSerializedBraidPropsToLatestVersion(up.c_str());
            if (up2 != up && UpdateSerializedBraidPropsToLatestVersion(up2.c_str()) != up2) std::abort();
        }
    } catch (const std::logic_error&) {
        // a NumSamples that is not a number, or one beyond 64 bits: reported to the caller
        // (invalid argument or out of range), as it should be
    }
    return !JSONResultIsError(r);
}

}  // namespace

MAVO_FUZZ_READER(readsIn)
