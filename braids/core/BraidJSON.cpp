/*
 * Parses JSON in place through a table of callbacks and uses that parser twice to upgrade stored
 * braid properties. The first run collects the version and the reference curve; the second
 * rebuilds the whole text, replacing the old sample count with a rate measured on that curve. Two
 * runs are needed because the count may stand before the curve in the text. Each run keeps its
 * state in an argument struct passed as the user pointer, and a non-null value points at a slot of
 * that struct, good until a later value overwrites it.
 */
#include "core/BraidJSON.h"

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

#include "core/CurveMath.h"

namespace orvo::trelix {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool isAlnum(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}
char* skipSpace(char* p) {
    while (isSpace(*p)) ++p;
    return p;
}
// Packs the fault's address and the code into one word. This works only while text addresses stay
// below 2^61, since the top three bits carry the code and 0 there means success.
std::uintptr_t fail(unsigned code, const char* at) {
    return reinterpret_cast<std::uintptr_t>(at) | (std::uintptr_t(code) << 61);
}
std::uintptr_t ok(const char* at) {
    return reinterpret_cast<std::uintptr_t>(at);
}

/// The closing quote of a string opening at q: the next quote after an even run of backslashes.
char* closingQuote(char* q) {
    for (char* p = q + 1; *p; ++p) {
        if (*p != '"') continue;
        std::size_t bs = 0;
        // Counts backslashes back to, but not past, the opening quote. In "a\"b" the inner quote
        // follows one backslash and is skipped; in "a\\" the last quote follows two and closes the
        // string.
        for (char* b = p - 1; b > q && *b == '\\'; --b) ++bs;
        if (bs % 2 == 0) return p;
    }
    return nullptr;
}

// Recursive descent over one value: the first character picks the branch, and the result is the
// address after the value or an error word. *value is written only on success, and a container
// that fails never reaches its makeArrayValue or makeObjectValue call.
std::uintptr_t parseValue(void** value, char* text, const JSONParserEnv* env, std::size_t depth) {
    void* user = env->user;
    char* p = skipSpace(text);
    const char c = *p;
    if (c == '+' || c == '-' || (c >= '0' && c <= '9')) {
        char* end = nullptr;
        const double v = std::strtod(p, &end);
        // Refuses 12abc and a lone sign. Below, a whole number goes out as an integer however it
        // was written, so 2.0 and 1e3 reach makeInteger as 2 and 1000.
        if (end == p || isAlnum(*end)) return fail(JSONErrorNumber, p);
        // Only doubles inside the 64-bit range have a defined truncation.
        if (v >= -9223372036854775808.0 && v < 9223372036854775808.0 && v == std::trunc(v)) {
            *value = env->makeInteger ? env->makeInteger(user, static_cast<std::int64_t>(v)) : nullptr;
        } else {
            *value = env->makeDouble ? env->makeDouble(user, v) : nullptr;
        }
        return ok(end);
    }
    if (std::isalpha(static_cast<unsigned char>(c))) {
        auto word = [&](const char* w) {
            const std::size_t n = std::strlen(w);
            // The next character must not be a letter or digit, so nullable is not read as null.
            return std::strncmp(p, w, n) == 0 && !isAlnum(p[n]);
        };
        if (word("null")) {
            *value = env->makeNull ? env->makeNull(user) : nullptr;
            return ok(p + 4);
        }
        if (word("true")) {
            *value = env->makeBool ? env->makeBool(user, 1) : nullptr;
            return ok(p + 4);
        }
        if (word("false")) {
            *value = env->makeBool ? env->makeBool(user, 0) : nullptr;
            return ok(p + 5);
        }
        return fail(JSONErrorUnexpected, p);
    }
    if (c == '"') {
        char* q = closingQuote(p);
        if (!q) return fail(JSONErrorString, p);
        *q = '\0';
        *value = env->makeString ? env->makeString(user, p + 1) : nullptr;
        *q = '"';
        return ok(q + 1);
    }
    if (c == '[') {
        if (depth >= kMaxJSONDepth) return fail(JSONErrorArray, p);
        void* handle = env->makeArray ? env->makeArray(user) : nullptr;
        char* s = skipSpace(p + 1);
        if (*s != ']') {
            for (;;) {
                void* v = nullptr;
                // A closing bracket is looked for only after a value, so a trailing comma as in
                // [1,] arrives here at ']' and fails as JSONErrorUnexpected.
                const std::uintptr_t r = parseValue(&v, s, env, depth + 1);
                if (JSONResultIsError(r)) return r;
                if (env->addValueToArray) env->addValueToArray(user, handle, v);
                s = skipSpace(reinterpret_cast<char*>(r));
                if (*s == ']') break;
                if (*s != ',') return fail(JSONErrorArray, s);
                ++s;
            }
        }
        *value = env->makeArrayValue ? env->makeArrayValue(user, handle) : nullptr;
        return ok(s + 1);
    }
    if (c == '{') {
        if (depth >= kMaxJSONDepth) return fail(JSONErrorObject, p);
        void* handle = env->makeObject ? env->makeObject(user) : nullptr;
        char* s = skipSpace(p + 1);
        if (*s != '}') {
            for (;;) {
                s = skipSpace(s);
                if (*s != '"') return fail(JSONErrorString, s);
                char* q = closingQuote(s);
                if (!q) return fail(JSONErrorString, s);
                char* colon = skipSpace(q + 1);
                if (*colon != ':') return fail(JSONErrorColon, colon);
                void* v = nullptr;
                // The value is parsed before its key is reported, so callbacks for nested members
                // run before addRecordToObject for the outer key.
                const std::uintptr_t r = parseValue(&v, colon + 1, env, depth + 1);
                if (JSONResultIsError(r)) return r;
                if (env->addRecordToObject) {
                    *q = '\0';
                    env->addRecordToObject(user, handle, s + 1, v);
                    *q = '"';
                }
                s = skipSpace(reinterpret_cast<char*>(r));
                if (*s == '}') break;
                if (*s != ',') return fail(JSONErrorObject, s);
                ++s;
            }
        }
        *value = env->makeObjectValue ? env->makeObjectValue(user, handle) : nullptr;
        return ok(s + 1);
    }
    return fail(JSONErrorUnexpected, p);
}

// Information pass: the version and the reference curve, wherever they sit.
struct JSON_GetInfoArg {
    // One list per array still open; the innermost is at the back.
    std::vector<std::vector<double>> arrayStack;
    std::vector<double> lastArray;
    double lastNumber = 0.0;
    double version = 1.0;
    std::vector<double> refCurveCVs;
    std::vector<double> refCurveKnots;
};

JSON_GetInfoArg* info(void* u) {
    return static_cast<JSON_GetInfoArg*>(u);
}
// Returns the slot's address, which tells the add callbacks that the value is a number. They must
// read it before the next number arrives; the parser calls them straight after each value.
void* infoNumber(void* u, double v) {
    info(u)->lastNumber = v;
    return &info(u)->lastNumber;
}

// The entries follow the slot order of JSONParserEnv. Null, strings and objects have no callback
// here, so they arrive as null values and the add callbacks pass over them.
const JSONParserEnv kInfoEnv = {
    [](void* u) -> void* {
        info(u)->arrayStack.emplace_back();
        return reinterpret_cast<void*>(info(u)->arrayStack.size() - 1);
    },
    nullptr,
    nullptr,
    [](void* u, int v) { return infoNumber(u, v ? 1.0 : 0.0); },
    [](void* u, std::int64_t v) { return infoNumber(u, static_cast<double>(v)); },
    [](void* u, double v) { return infoNumber(u, v); },
    nullptr,
    [](void* u, void*) -> void* {
        JSON_GetInfoArg* a = info(u);
        // Arrays close innermost first, so the back of the stack is the one ending now.
        a->lastArray = std::move(a->arrayStack.back());
        a->arrayStack.pop_back();
        return &a->lastArray;
    },
    nullptr,
    [](void* u, void*, void* v) {
        JSON_GetInfoArg* a = info(u);
        if (v == &a->lastNumber) {
            a->arrayStack.back().push_back(a->lastNumber);
        } else if (v == &a->lastArray) {
            // Nested arrays are flattened: [[1,2,3,1],[4,5,6,1]] ends as eight numbers, which the
            // upgrade counts as two control points.
            a->arrayStack.back().insert(a->arrayStack.back().end(), a->lastArray.begin(), a->lastArray.end());
            a->lastArray.clear();
        }
    },
    [](void* u, void*, const char* key, void* v) {
        // Keys match at any nesting level, and a repeated key leaves the value read last.
        JSON_GetInfoArg* a = info(u);
        if (v == &a->lastNumber && std::strcmp(key, "BraidAttribVersion") == 0) a->version = a->lastNumber;
        if (v == &a->lastArray && std::strcmp(key, "RefCurveCVs") == 0) std::swap(a->lastArray, a->refCurveCVs);
        if (v == &a->lastArray && std::strcmp(key, "RefCurveKnots") == 0) std::swap(a->lastArray, a->refCurveKnots);
    },
    nullptr,
};

// Rewriting pass: every value written back compactly, version-1 members converted.
struct JSON_UpdateVersionArg {
    // Text gathered so far for each open array or object, without its brackets. Handles are
    // indexes into this list.
    std::vector<std::string> elements;
    // The value finished last; the add callbacks read this and ignore the value pointer.
    std::string valueText;
    // Borrowed from the information pass's vectors, which must outlive the second parse.
    const double (*cvs)[4] = nullptr;
    const double* knots = nullptr;
    std::size_t numCVs = 0;
    std::size_t numKnots = 0;
};

JSON_UpdateVersionArg* upd(void* u) {
    return static_cast<JSON_UpdateVersionArg*>(u);
}
void* setText(void* u, std::string s) {
    upd(u)->valueText = std::move(s);
    return &upd(u)->valueText;
}
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
    // Long enough for the longest use: 15 characters for the SamplingRate key with its quotes and
    // colon, and at most 24 for %.17g. Longer text would be cut at 63.
    char buf[64];
    va_list ap;
    va_start(ap, fmt);
    const int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return std::string(buf, n > 0 ? std::min<std::size_t>(n, sizeof buf - 1) : 0);
}

/// The rate of an old sample count. A negative count, or a reference curve too short to measure
/// (a rate that would print as a word no parser reads), takes the default rate 4.
double upgradeRate(const JSON_UpdateVersionArg& a, const std::string& valueText) {
    const char* s = valueText.c_str();
    while (std::isspace(static_cast<unsigned char>(*s))) ++s;
    // stoull accepts a minus sign and wraps, turning -5 into 2^64 - 5, so negative counts are
    // caught first.
    if (*s == '-' && std::isdigit(static_cast<unsigned char>(s[1]))) {
        std::size_t used = 0;
        (void)std::stoull(valueText, &used);  // the same refusals as any other count
        return 4.0;
    }
    // Reads the leading digits only, so 12.5 counts as 12; text without any throws out through the
    // parser and the upgrade.
    const unsigned long long n = std::stoull(valueText);
    // Without a stored curve the pointers may be null; the last test keeps the cast to unsigned
    // from cutting the count.
    if (a.numCVs < 4 || a.numKnots < a.numCVs + 2 || a.numCVs > 0xFFFFFFFFu) return 4.0;
    const double rate = ConvertNumSamplesToSamplingRate(n, a.cvs, a.knots, static_cast<unsigned>(a.numCVs));
    return std::isfinite(rate) ? rate : 4.0;
}

void addRecordV1(void* u, void* handle, const char* key, void*) {
    JSON_UpdateVersionArg* a = upd(u);
    std::string& el = a->elements[reinterpret_cast<std::size_t>(handle)];
    if (std::strcmp(key, "NumSamples") == 0) {
        const double rate = upgradeRate(*a, a->valueText);
        // One old member becomes two. 17 significant digits let the double be read back exactly.
        el += (el.empty() ? "" : ",") + format("\"SamplingRate\":%.17g", rate) + ",\"MaxNumSamples\":5000";
        return;
    }
    const std::string& v = std::strcmp(key, "BraidAttribVersion") == 0 ? std::string("2") : a->valueText;
    // The first member is preceded by a space and later ones by a comma: {"a":1, "b":2} becomes {
    // "a":1,"b":2}.
    el += el.empty() ? ' ' : ',';
    el += '"';
    el += key;
    el += "\":";
    el += v;
}

void* pushElement(void* u) {
    upd(u)->elements.emplace_back();
    return reinterpret_cast<void*>(upd(u)->elements.size() - 1);
}
void* popElement(void* u, char open, char close) {
    JSON_UpdateVersionArg* a = upd(u);
    std::string s(1, open);
    s += a->elements.back();
    s += close;
    a->elements.pop_back();
    return setText(u, std::move(s));
}

const JSONParserEnv kUpdateEnv = {
    pushElement,
    pushElement,
    [](void* u) { return setText(u, "null"); },
    [](void* u, int v) { return setText(u, v ? "true" : "false"); },
    [](void* u, std::int64_t v) { return setText(u, format("%" PRId64, v)); },
    // The parser also reads strtod's infinities and NaNs, which "%.17g" would print as words that
    // neither it nor JSON reads back: infinities go out as overflowing numbers, NaN as null.
    [](void* u, double v) {
        if (std::isnan(v)) return setText(u, "null");
        if (std::isinf(v)) return setText(u, v > 0 ? "1e999" : "-1e999");
        return setText(u, format("%.17g", v));
    },
    [](void* u, const char* s) { return setText(u, std::string("\"") + s + "\""); },
    [](void* u, void*) { return popElement(u, '[', ']'); },
    [](void* u, void*) { return popElement(u, '{', '}'); },
    [](void* u, void* handle, void*) {
        JSON_UpdateVersionArg* a = upd(u);
        std::string& el = a->elements[reinterpret_cast<std::size_t>(handle)];
        el += el.empty() ? ' ' : ',';
        el += a->valueText;
    },
    addRecordV1,
    nullptr,
};

}  // namespace

std::uintptr_t JSONParseValue(void** value, char* text, const JSONParserEnv* env) {
    return parseValue(value, text, env, 0);
}

std::string UpdateSerializedBraidPropsToLatestVersion(const char* text) {
    const std::string original = text ? text : "";
    // The parser writes into its text while it runs: it gets its own copy, never the caller's.
    std::vector<char> copy(original.begin(), original.end());
    copy.push_back('\0');
    char* start = copy.data();
    char* first = start;
    while (isSpace(*first)) ++first;
    if (*first != '{') return original;
    JSON_GetInfoArg infoArg;
    // The tables are constant and have no user pointer, so each run works on a copy.
    JSONParserEnv env = kInfoEnv;
    env.user = &infoArg;
    void* v = nullptr;
    const std::uintptr_t r = JSONParseValue(&v, start, &env);
    if (JSONResultIsError(r)) return original;
    const char* rest = reinterpret_cast<const char*>(r);
    while (isSpace(*rest)) ++rest;
    if (*rest) return original;
    // Version 2 or above, however large, is current; NaN and versions below 1 read as version 1.
    if (infoArg.version >= 2.0) return original;

    JSON_UpdateVersionArg upArg;
    upArg.cvs = reinterpret_cast<const double(*)[4]>(infoArg.refCurveCVs.data());
    upArg.numCVs = infoArg.refCurveCVs.size() / 4;
    upArg.knots = infoArg.refCurveKnots.data();
    upArg.numKnots = infoArg.refCurveKnots.size();
    env = kUpdateEnv;
    env.user = &upArg;
    // The same buffer serves again because the parser put the closing quotes back. A throw from
    // the count conversion leaves one overwritten, but only in this private copy.
    const std::uintptr_t r2 = JSONParseValue(&v, start, &env);
    if (JSONResultIsError(r2) || upArg.valueText.empty()) return original;
    return upArg.valueText;
}

}  // namespace orvo::trelix
