/*
 * Reads and writes usda values through one table keyed by C++ type. Sdf_ParseValue picks the entry
 * for a type name and runs its parser on an Sdf_TextCursor, which moves forward over the text and
 * carries line, column and the first error. Sdf_FormatValue picks the entry by the type a VtValue
 * holds and appends to a string. Vectors, quaternions and matrices go through ParseTuple and
 * FormatTuple, which call the scalar functions per element. A parser that fails returns false with
 * the error set on the cursor.
 */
#include "textValue.h"

#include "pxr/base/tf/stringUtils.h"
#include "pxr/base/vt/types.h"
#include "pxr/usd/sdf/assetPath.h"
#include "pxr/usd/sdf/timeCode.h"

#include <cerrno>
#include <charconv>
#include <string_view>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <typeindex>

PXR_NAMESPACE_OPEN_SCOPE

// --- cursor ---

void Sdf_TextCursor::Advance(size_t n) {
    // Moves one character at a time so that line and column stay in step with p. A count that runs
    // past the end stops at end. Columns count bytes, so a two-byte UTF-8 character adds 2.
    for (; n > 0 && p < end; --n, ++p) {
        if (*p == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
}

void Sdf_TextCursor::SkipSpace() {
    while (p < end) {
        if (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') {
            Advance();
        } else if (*p == '#') {
            while (p < end && *p != '\n')
                Advance();
        } else {
            break;
        }
    }
}

bool Sdf_TextCursor::Fail(const std::string &why) {
    // The innermost parser fails first and knows most about the fault, so later calls from outer
    // parsers leave its message alone.
    if (error.empty())
        error = TfStringPrintf("line %d, column %d: %s", line, column, why.c_str());
    return false;
}

bool Sdf_TextCursor::Expect(char c) {
    // Blanks are skipped before the character but not after it, so text that matters right after
    // c, such as an asset path after '@', is left untouched.
    SkipSpace();
    if (Peek() != c)
        return Fail(AtEnd() ? std::string("expected '") + c + "' but the text ended"
                            : std::string("expected '") + c + "'");
    Advance();
    return true;
}

bool Sdf_TextCursor::Identifier(std::string *out, bool namespaced) {
    SkipSpace();
    const char *b = p;
    // A name may not begin with a digit or ':'. With namespaced set, primvars:st is read whole;
    // without it the name ends at primvars and the cursor stays on the colon.
    auto ok = [&](char c, bool first) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
               (!first && ((c >= '0' && c <= '9') || (namespaced && c == ':')));
    };
    if (p >= end || !ok(*p, true))
        return Fail("expected a name");
    while (p < end && ok(*p, false))
        Advance();
    out->assign(b, p);
    return true;
}

bool Sdf_TextCursor::QuotedString(std::string *out) {
    SkipSpace();
    const char q = Peek();
    if (q != '"' && q != '\'')
        return Fail("expected a quoted string");
    Advance();
    out->clear();
    while (p < end && *p != q) {
        if (*p == '\n')
            return Fail("a quoted string cannot span lines");
        if (*p == '\\') {
            Advance();
            if (p >= end)
                break;
            switch (*p) {
            case 'n': out->push_back('\n'); break;
            case 't': out->push_back('\t'); break;
            case 'r': out->push_back('\r'); break;
            case '\\': out->push_back('\\'); break;
            case '"': out->push_back('"'); break;
            case '\'': out->push_back('\''); break;
            default: return Fail(std::string("unknown escape '\\") + *p + "'");
            }
            // The escaped character is consumed here and the loop restarted, so in \" the quote is
            // never tested as the closing one.
            Advance();
            continue;
        }
        out->push_back(*p);
        Advance();
    }
    if (p >= end)
        return Fail("the text ended inside a quoted string");
    Advance();
    return true;
}

// Escapes what QuotedString would not read back as it stands: a raw newline would be refused
// there, and a raw double quote would end the string early. A single quote needs no escape because
// the output is wrapped in double quotes.
std::string Sdf_QuoteString(const std::string &s) {
    std::string out = "\"";
    for (char c : s) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default: out.push_back(c);
        }
    }
    return out + "\"";
}

namespace {

// --- scalars ---

// The characters a number token may hold; the token ends at the first other character.
bool IsNumberChar(char c) {
    // The letters serve exponents and the words inf, infinity and nan. This only finds where a
    // token ends; std::from_chars decides whether it is a number, so 1-2 is one token and is
    // refused later.
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E' || c == 'i' ||
           c == 'n' || c == 'f' || c == 'a' || c == 't' || c == 'y';
}

// Faults in a number are reported where the number starts.
bool FailAt(Sdf_TextCursor &cur, Sdf_TextCursor at, const std::string &why) {
    at.Fail(why);
    if (cur.error.empty())
        cur.error = at.error;
    return false;
}

// Finds the token at the cursor (at most 64 characters) without consuming it.
bool NumberSpan(Sdf_TextCursor &cur, const char **b, const char **e) {
    cur.SkipSpace();
    const char *p = cur.p;
    while (p < cur.end && p - cur.p < 64 && IsNumberChar(*p))
        ++p;
    // A run that reaches 64 characters is refused outright rather than cut, since a cut token
    // could read as a different number. The longest token that passes has 63.
    if (p == cur.p || p - cur.p == 64)
        return cur.Fail("expected a number");
    *b = cur.p;
    *e = p;
    return true;
}

// Reads a float or double straight from the text: std::from_chars rounds once and correctly.
// Values below the smallest normal number come back flagged as out of range, so strtod/strtof
// (which return the correctly rounded subnormal) read those; overflow is refused.
template <class F>
bool ParseReal(Sdf_TextCursor &cur, F *out) {
    const char *b, *e;
    if (!NumberSpan(cur, &b, &e))
        return false;
    const Sdf_TextCursor at = cur;
    const std::string_view tok(b, size_t(e - b));
    // std::from_chars does not accept a leading '+', so it is stepped over.
    const char *s = b + (*b == '+' ? 1 : 0);
    F v{};
    const auto r = std::from_chars(s, e, v);
    // The whole token must be used up: 1.2.3 stops at the second dot, r.ptr falls short of e and
    // the token is refused. Out of range is let through for now because it may mean a tiny value
    // as well as a huge one.
    bool ok = r.ptr == e && (r.ec == std::errc() || r.ec == std::errc::result_out_of_range);
    if (ok && r.ec == std::errc::result_out_of_range) {
        // strtof and strtod need a terminated string, and the token sits inside a larger text, so
        // it is copied. For a double, 1e-400 comes back as 0 and is accepted, while 1e400 comes
        // back infinite and is refused.
        const std::string copy(s, e);
        v = std::is_same<F, float>::value ? F(std::strtof(copy.c_str(), nullptr)) : F(std::strtod(copy.c_str(), nullptr));
        ok = std::isfinite(v);
    }
    // Only the words inf and nan may give a value that is not finite: an overflowing number is
    // refused however the library reports it.
    if (ok && !std::isfinite(v) && tok.find_first_of("in") == std::string_view::npos)
        ok = false;
    if (!ok)
        return FailAt(cur, at, "'" + std::string(tok) + "' is not a number");
    cur.Advance(size_t(e - b));
    *out = v;
    return true;
}

bool ParseDouble(Sdf_TextCursor &cur, double *out) { return ParseReal(cur, out); }

template <class I>
bool ParseInteger(Sdf_TextCursor &cur, I *out) {
    const char *b, *e;
    if (!NumberSpan(cur, &b, &e))
        return false;
    const Sdf_TextCursor at = cur;
    I v{};
    const auto r = std::from_chars(b + (*b == '+' ? 1 : 0), e, v);
    if (r.ptr != e || r.ec != std::errc())
        return FailAt(cur, at, "'" + std::string(b, e) + "' is not an integer in range");
    cur.Advance(size_t(e - b));
    *out = v;
    return true;
}

template <class T>
bool ParseScalar(Sdf_TextCursor &cur, T *out);

template <class T>
void FormatScalar(const T &v, std::string *out);

#define MAVO_SDF_INT_TEXT(T)                                                                      \
    template <>                                                                                   \
    bool ParseScalar<T>(Sdf_TextCursor & cur, T * out) {                                          \
        return ParseInteger(cur, out);                                                            \
    }                                                                                             \
    template <>                                                                                   \
    void FormatScalar<T>(const T &v, std::string *out) {                                          \
        *out += std::to_string(v);                                                                \
    }
MAVO_SDF_INT_TEXT(int)
MAVO_SDF_INT_TEXT(unsigned int)
MAVO_SDF_INT_TEXT(int64_t)
MAVO_SDF_INT_TEXT(uint64_t)
#undef MAVO_SDF_INT_TEXT

template <>
bool ParseScalar<unsigned char>(Sdf_TextCursor &cur, unsigned char *out) {
    return ParseInteger(cur, out);
}
template <>
void FormatScalar<unsigned char>(const unsigned char &v, std::string *out) {
    *out += std::to_string(int(v));
}

template <>
bool ParseScalar<bool>(Sdf_TextCursor &cur, bool *out) {
    cur.SkipSpace();
    for (const char *word : {"true", "false"}) {
        // The length is checked first because std::equal would read past the end of the text on a
        // shorter remainder.
        const size_t n = std::char_traits<char>::length(word);
        if (size_t(cur.end - cur.p) >= n && std::equal(word, word + n, cur.p)) {
            *out = word[0] == 't';
            cur.Advance(n);
            return true;
        }
    }
    // A 2 reads as an integer and gets the boolean message. Text that is not an integer keeps the
    // message from ParseInteger, because the second Fail leaves the first error in place.
    int v = 0;
    if (!ParseInteger(cur, &v) || (v != 0 && v != 1))
        return cur.Fail("expected a boolean (0, 1, true or false)");
    *out = v == 1;
    return true;
}
template <>
void FormatScalar<bool>(const bool &v, std::string *out) {
    *out += v ? "1" : "0";
}

template <>
bool ParseScalar<double>(Sdf_TextCursor &cur, double *out) {
    return ParseDouble(cur, out);
}
template <>
void FormatScalar<double>(const double &v, std::string *out) {
    *out += TfStringify(v);
}
template <>
bool ParseScalar<float>(Sdf_TextCursor &cur, float *out) {
    return ParseReal(cur, out);
}
template <>
void FormatScalar<float>(const float &v, std::string *out) {
    *out += TfStringify(v);
}
template <>
bool ParseScalar<GfHalf>(Sdf_TextCursor &cur, GfHalf *out) {
    float f;
    if (!ParseScalar(cur, &f))
        return false;
    *out = GfHalf(f);
    return true;
}
template <>
void FormatScalar<GfHalf>(const GfHalf &v, std::string *out) {
    *out += TfStringify(static_cast<float>(v));
}
template <>
bool ParseScalar<SdfTimeCode>(Sdf_TextCursor &cur, SdfTimeCode *out) {
    double d;
    if (!ParseDouble(cur, &d))
        return false;
    *out = SdfTimeCode(d);
    return true;
}
template <>
void FormatScalar<SdfTimeCode>(const SdfTimeCode &v, std::string *out) {
    *out += TfStringify(v.GetValue());
}
template <>
bool ParseScalar<std::string>(Sdf_TextCursor &cur, std::string *out) {
    return cur.QuotedString(out);
}
template <>
void FormatScalar<std::string>(const std::string &v, std::string *out) {
    *out += Sdf_QuoteString(v);
}
template <>
bool ParseScalar<TfToken>(Sdf_TextCursor &cur, TfToken *out) {
    std::string s;
    if (!cur.QuotedString(&s))
        return false;
    *out = TfToken(s);
    return true;
}
template <>
void FormatScalar<TfToken>(const TfToken &v, std::string *out) {
    *out += Sdf_QuoteString(v.GetString());
}
template <>
bool ParseScalar<SdfAssetPath>(Sdf_TextCursor &cur, SdfAssetPath *out) {
    if (!cur.Expect('@'))
        return false;
    const char *b = cur.p;
    while (cur.p < cur.end && *cur.p != '@' && *cur.p != '\n')
        cur.Advance();
    if (cur.Peek() != '@')
        return cur.Fail("an asset path must end with '@' on its line");
    *out = SdfAssetPath(std::string(b, cur.p));
    cur.Advance();
    return true;
}
template <>
void FormatScalar<SdfAssetPath>(const SdfAssetPath &v, std::string *out) {
    *out += "@" + v.GetAssetPath() + "@";
}

// Tuples: vectors, quaternions (real first) and matrices (rows of tuples).
template <class T, size_t N>
bool ParseTuple(Sdf_TextCursor &cur, T *elems) {
    // Reads exactly N elements with a comma between neighbours, so for N = 3 both (1, 2) and (1,
    // 2, 3,) are refused. Elements read before a fault are already written to elems; the table's
    // parsers read into a local value and drop it then.
    if (!cur.Expect('('))
        return false;
    for (size_t i = 0; i < N; ++i) {
        if (i > 0 && !cur.Expect(','))
            return false;
        if (!ParseScalar(cur, &elems[i]))
            return false;
    }
    return cur.Expect(')');
}

template <class T>
void FormatTuple(const T *elems, size_t n, std::string *out) {
    *out += "(";
    for (size_t i = 0; i < n; ++i) {
        if (i)
            *out += ", ";
        FormatScalar(elems[i], out);
    }
    *out += ")";
}

template <class V>
bool ParseVec(Sdf_TextCursor &cur, V *out) {
    return ParseTuple<typename V::ScalarType, V::dimension>(cur, out->data());
}
template <class V>
void FormatVec(const V &v, std::string *out) {
    FormatTuple(v.data(), V::dimension, out);
}

template <class Q>
bool ParseQuat(Sdf_TextCursor &cur, Q *out) {
    // The text holds the real part first, which is also the constructor's order: (1, 0, 0, 0) is
    // the identity rotation.
    typename Q::ScalarType e[4];
    if (!ParseTuple<typename Q::ScalarType, 4>(cur, e))
        return false;
    *out = Q(e[0], e[1], e[2], e[3]);
    return true;
}
template <class Q>
void FormatQuat(const Q &q, std::string *out) {
    const typename Q::ScalarType e[4] = {q.GetReal(), q.GetImaginary()[0], q.GetImaginary()[1], q.GetImaginary()[2]};
    FormatTuple(e, 4, out);
}

template <class M>
bool ParseMatrix(Sdf_TextCursor &cur, M *out) {
    // One size serves for rows and columns, as the matrices in the table are square. A 2 by 2
    // identity reads as ( (1, 0), (0, 1) ).
    constexpr size_t N = M::numRows;
    if (!cur.Expect('('))
        return false;
    for (size_t r = 0; r < N; ++r) {
        if (r > 0 && !cur.Expect(','))
            return false;
        if (!ParseTuple<typename M::ScalarType, N>(cur, (*out)[r]))
            return false;
    }
    return cur.Expect(')');
}
template <class M>
void FormatMatrix(const M &m, std::string *out) {
    *out += "( ";
    for (size_t r = 0; r < M::numRows; ++r) {
        if (r)
            *out += ", ";
        FormatTuple(m[r], M::numRows, out);
    }
    *out += " )";
}

// --- the type table ---

struct TextType {
    // parse takes isArray because one entry serves a type and its array, and the text alone is not
    // used to tell them apart.
    std::function<bool(Sdf_TextCursor &, VtValue *, bool isArray)> parse;
    std::function<void(const VtValue &, std::string *)> format;
};

// Builds one entry from a parser and a formatter for a single T and wraps them with the bracket
// and comma handling of arrays. The out value is assigned only once the whole text of the value
// has been read, so a failure leaves the caller's VtValue as it was.
template <class T, class P, class F>
void AddType(std::map<std::type_index, TextType> &byCpp, P parseOne, F formatOne) {
    TextType t;
    t.parse = [parseOne](Sdf_TextCursor &cur, VtValue *out, bool isArray) {
        if (!isArray) {
            T v{};
            if (!parseOne(cur, &v))
                return false;
            *out = VtValue(v);
            return true;
        }
        if (!cur.Expect('['))
            return false;
        VtArray<T> arr;
        cur.SkipSpace();
        while (cur.Peek() != ']') {
            T v{};
            if (!parseOne(cur, &v))
                return false;
            arr.push_back(v);
            cur.SkipSpace();
            // A comma may be followed directly by ']', so [1, 2,] gives two elements, while [1 2]
            // is refused and [,] fails when an element is read at the comma.
            if (cur.Peek() == ',') {
                cur.Advance();
                cur.SkipSpace();
            } else if (cur.Peek() != ']') {
                return cur.Fail(cur.AtEnd() ? "the text ended inside an array" : "expected ',' or ']' in an array");
            }
        }
        cur.Advance();
        *out = VtValue::Take(arr);
        return true;
    };
    t.format = [formatOne](const VtValue &v, std::string *out) {
        // The unchecked read of VtArray<T> below holds because Sdf_FormatValue finds this entry by
        // the type of the value, which can then only be T or VtArray<T>.
        if (v.IsHolding<T>()) {
            formatOne(v.UncheckedGet<T>(), out);
            return;
        }
        const VtArray<T> &arr = v.UncheckedGet<VtArray<T>>();
        *out += "[";
        for (size_t i = 0; i < arr.size(); ++i) {
            if (i)
                *out += ", ";
            formatOne(arr[i], out);
        }
        *out += "]";
    };
    byCpp[std::type_index(typeid(T))] = t;
    byCpp[std::type_index(typeid(VtArray<T>))] = t;
}

template <class T>
void AddScalar(std::map<std::type_index, TextType> &m) {
    AddType<T>(m, [](Sdf_TextCursor &c, T *v) { return ParseScalar(c, v); },
               [](const T &v, std::string *o) { FormatScalar(v, o); });
}
template <class... V>
void AddVecs(std::map<std::type_index, TextType> &m) {
    (AddType<V>(m, [](Sdf_TextCursor &c, V *v) { return ParseVec(c, v); },
                [](const V &v, std::string *o) { FormatVec(v, o); }),
     ...);
}
template <class... Q>
void AddQuats(std::map<std::type_index, TextType> &m) {
    (AddType<Q>(m, [](Sdf_TextCursor &c, Q *v) { return ParseQuat(c, v); },
                [](const Q &v, std::string *o) { FormatQuat(v, o); }),
     ...);
}
template <class... M>
void AddMatrices(std::map<std::type_index, TextType> &m) {
    (AddType<M>(m, [](Sdf_TextCursor &c, M *v) { return ParseMatrix(c, v); },
                [](const M &v, std::string *o) { FormatMatrix(v, o); }),
     ...);
}

const std::map<std::type_index, TextType> &Table() {
    // Built on first use and never deleted, so it can still be read while static objects are being
    // destroyed. The initialiser runs once even with several threads, and later access only reads.
    static const std::map<std::type_index, TextType> *table = [] {
        auto *m = new std::map<std::type_index, TextType>;
        AddScalar<bool>(*m);
        AddScalar<unsigned char>(*m);
        AddScalar<int>(*m);
        AddScalar<unsigned int>(*m);
        AddScalar<int64_t>(*m);
        AddScalar<uint64_t>(*m);
        AddScalar<GfHalf>(*m);
        AddScalar<float>(*m);
        AddScalar<double>(*m);
        AddScalar<SdfTimeCode>(*m);
        AddScalar<std::string>(*m);
        AddScalar<TfToken>(*m);
        AddScalar<SdfAssetPath>(*m);
        // Keys are C++ types, not usda names, so point3f, color3f and float3 all use the GfVec3f
        // entry and need no entries of their own.
        AddVecs<GfVec2i, GfVec3i, GfVec4i, GfVec2h, GfVec3h, GfVec4h, GfVec2f, GfVec3f, GfVec4f, GfVec2d, GfVec3d,
                GfVec4d>(*m);
        AddQuats<GfQuath, GfQuatf, GfQuatd>(*m);
        AddMatrices<GfMatrix2d, GfMatrix3d, GfMatrix4d>(*m);
        return m;
    }();
    return *table;
}

}  // namespace

bool Sdf_FormatValue(const VtValue &value, std::string *out) {
    auto it = Table().find(std::type_index(value.GetTypeid()));
    if (it == Table().end())
        return false;
    it->second.format(value, out);
    return true;
}

bool Sdf_ParseValue(const SdfValueTypeName &type, Sdf_TextCursor &cur, VtValue *out) {
    if (!type)
        return cur.Fail("unknown value type");
    // An array name carries the VtArray type, which AddType also registered, so both forms find an
    // entry; IsArray then tells the parser which form to expect.
    auto it = Table().find(std::type_index(type.GetType().GetTypeid()));
    if (it == Table().end())
        return cur.Fail("values of type '" + type.GetAsToken().GetString() + "' cannot be read");
    return it->second.parse(cur, out, type.IsArray());
}

PXR_NAMESPACE_CLOSE_SCOPE
