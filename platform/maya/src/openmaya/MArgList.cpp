/*
 * Stores command arguments as a flat vector of tagged ArgItem values and converts them on demand.
 * Scalar numbers of every kind are held as a double, so the typed readers can share the same few
 * helpers and differ mainly in range checks and units. Readers that take index by reference move
 * it past what they used, but only on success, so a caller can walk a mixed list or retry the same
 * item as another type. Failures go to the optional status, and the return value falls back to an
 * empty, zero or default one.
 */
#include <maya/MArgList.h>
#include <maya/MMatrix.h>
#include <maya/MPoint.h>
#include <maya/MVector.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <type_traits>

#include "HostText.h"
#include "detail/Access.h"
#include "detail/NumberText.h"

using MayaInternal::ArgItem;
using Kind = ArgItem::Kind;

namespace MayaInternal {

// Ten significant digits without trailing zeros: 0.1 gives "0.1" and 1/3 gives "0.3333333333",
// while 1e10 already switches to "1e+10". Such a text stays far below 64 characters.
std::string scriptNumberText(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.10g", value);
    return buffer;
}

}  // namespace MayaInternal

const unsigned int MArgList::kInvalidArgIndex = std::numeric_limits<unsigned int>::max();

namespace {

// Returns false so that a bool reader can end with `return fail(status)`; other readers pair it
// with their own fallback through the comma operator.
bool fail(MStatus* status, MStatus::MStatusCode code = MStatus::kInvalidParameter) {
    if (status) *status = code;
    return false;
}

// Sets success as soon as the index is valid, so a reader calls this first and overwrites the
// status only if the conversion then fails. The pointer goes into the vector and must not be kept
// across an addArg.
const ArgItem* itemAt(const std::vector<ArgItem>& items, unsigned int index, MStatus* status) {
    if (index >= items.size()) {
        fail(status);
        return nullptr;
    }
    if (status) *status = MStatus::kSuccess;
    return &items[index];
}

bool isScalarNumber(const ArgItem& a) {
    return a.kind == Kind::Bool || a.kind == Kind::Int || a.kind == Kind::Double;
}

// A scalar argument as a number; strings must hold one entirely.
bool numberOf(const ArgItem& a, double& out) {
    if (isScalarNumber(a)) {
        out = a.number;
        return true;
    }
    if (a.kind == Kind::String && a.text.isDouble()) {
        out = a.text.asDouble();
        return true;
    }
    return false;
}

MString textOf(const ArgItem& a) {
    switch (a.kind) {
        case Kind::Bool:
            return a.number != 0 ? "true" : "false";
        case Kind::Int:
            // Going through long long makes 3 read "3"; std::to_string on the stored double would
            // give "3.000000".
            return MayaInternal::toMString(std::to_string(static_cast<long long>(a.number)));
        case Kind::Double:
            return MayaInternal::toMString(MayaInternal::scriptNumberText(a.number));
        // An array item would yield just its text member here, so callers sort arrays out first.
        default:
            return a.text;
    }
}

// Reads `count` numbers from `index` on: one array argument or consecutive scalars.
bool readNumbers(const std::vector<ArgItem>& items, unsigned int& index, unsigned int count, double* out) {
    if (index < items.size() && items[index].kind == Kind::DoubleArray) {
        // A longer array is accepted: asking for 3 of 4 numbers reads the first three and still
        // steps past the whole argument.
        if (items[index].numbers.size() < count) return false;
        for (unsigned int i = 0; i < count; ++i) out[i] = items[index].numbers[i];
        ++index;
        return true;
    }
    // Widened before adding, so that with a 64-bit size_t a huge index cannot wrap round to a
    // small sum and pass the test.
    if (index + static_cast<size_t>(count) > items.size()) return false;
    for (unsigned int i = 0; i < count; ++i)
        if (!numberOf(items[index + i], out[i])) return false;
    // Reached only when all scalars have converted. A bad third one leaves index alone, though out
    // already holds the first two.
    index += count;
    return true;
}

}  // namespace

unsigned int MArgList::length(MStatus* status) const {
    if (status) *status = MStatus::kSuccess;
    return static_cast<unsigned int>(fItems.size());
}

bool MArgList::asBool(unsigned int index, MStatus* status) const {
    const ArgItem* a = itemAt(fItems, index, status);
    if (!a) return false;
    if (isScalarNumber(*a)) return a->number != 0;
    const MString& w = a->text;
    if (a->kind == Kind::String) {
        // The words are compared exactly, so "True" matches none of them and ends as a failure.
        if (w == "true" || w == "on" || w == "yes") return true;
        if (w == "false" || w == "off" || w == "no") return false;
        if (w.isDouble()) return w.asDouble() != 0;
    }
    return fail(status);
}

int MArgList::asInt(unsigned int index, MStatus* status) const {
    const ArgItem* a = itemAt(fItems, index, status);
    if (!a) return 0;
    // A number outside the int range, or not a number, is no int.
    if (isScalarNumber(*a)) {
        // The range test has to precede the cast, since converting an out-of-range double to int
        // is undefined. Within the range the fraction is cut toward zero: 2.9 gives 2 and -2.9
        // gives -2.
        if (a->number >= double(INT_MIN) && a->number <= double(INT_MAX)) return static_cast<int>(a->number);
        return fail(status), 0;
    }
    if (a->kind == Kind::String && a->text.isInt()) return a->text.asInt();
    return fail(status), 0;
}

double MArgList::asDouble(unsigned int index, MStatus* status) const {
    const ArgItem* a = itemAt(fItems, index, status);
    double v = 0;
    // For a bad index itemAt has already set the status; v stays 0 in both kinds of failure.
    if (a && !numberOf(*a, v)) fail(status);
    return v;
}

MString MArgList::asString(unsigned int index, MStatus* status) const {
    const ArgItem* a = itemAt(fItems, index, status);
    if (!a) return MString();
    if (a->kind == Kind::IntArray || a->kind == Kind::DoubleArray || a->kind == Kind::StringArray)
        return fail(status), MString();
    return textOf(*a);
}

// The bare number is taken to be in the current UI unit. A failed read gives a zero distance, so
// only the status tells it from a real 0.
MDistance MArgList::asDistance(unsigned int index, MStatus* status) const {
    return MDistance(asDouble(index, status), MDistance::uiUnit());
}

MAngle MArgList::asAngle(unsigned int index, MStatus* status) const {
    return MAngle(asDouble(index, status), MAngle::uiUnit());
}

MTime MArgList::asTime(unsigned int index, MStatus* status) const {
    return MTime(asDouble(index, status), MTime::uiUnit());
}

MVector MArgList::asVector(unsigned int& index, unsigned int numElements, MStatus* status) const {
    double v[3] = {0, 0, 0};
    if (numElements < 1 || numElements > 3 || !readNumbers(fItems, index, numElements, v))
        return fail(status), MVector();
    if (status) *status = MStatus::kSuccess;
    return MVector(v[0], v[1], v[2]);
}

MPoint MArgList::asPoint(unsigned int& index, unsigned int numElements, MStatus* status) const {
    // w starts at 1, so a point read from three numbers gets w = 1.
    double v[4] = {0, 0, 0, 1};
    if (numElements < 1 || numElements > 4 || !readNumbers(fItems, index, numElements, v))
        return fail(status), MPoint();
    if (status) *status = MStatus::kSuccess;
    return MPoint(v[0], v[1], v[2], v[3]);
}

MMatrix MArgList::asMatrix(unsigned int& index, MStatus* status) const {
    double v[16];
    if (!readNumbers(fItems, index, 16, v)) return fail(status), MMatrix();
    if (status) *status = MStatus::kSuccess;
    MMatrix m;
    // Filled row by row: v[6] lands in row 1, column 2.
    for (unsigned int i = 0; i < 16; ++i) m(i / 4, i % 4) = v[i];
    return m;
}

namespace {

// An array argument, or a scalar read as a one-element array; `one` reads the scalar.
template <class Array, class One>
Array numberArray(const std::vector<ArgItem>& items, unsigned int& index, MStatus* status, One one) {
    Array out;
    const ArgItem* a = itemAt(items, index, status);
    if (!a) return out;
    if (a->kind == Kind::IntArray || a->kind == Kind::DoubleArray) {
        // The cast target is the element type of Array, taken from its subscript operator, so 2.7
        // from a double array becomes 2 in an MIntArray.
        for (double d : a->numbers) out.append(static_cast<std::decay_t<decltype(out[0u])>>(d));
    } else {
        // A local status is needed because the caller's pointer may be null and the outcome
        // decides whether index moves.
        MStatus s;
        const auto v = one(index, &s);
        if (!s) return fail(status), out;
        out.append(v);
    }
    ++index;
    return out;
}

}  // namespace

MIntArray MArgList::asIntArray(unsigned int& index, MStatus* status) const {
    return numberArray<MIntArray>(fItems, index, status,
                                  [this](unsigned int i, MStatus* s) { return asInt(i, s); });
}

MDoubleArray MArgList::asDoubleArray(unsigned int& index, MStatus* status) const {
    return numberArray<MDoubleArray>(fItems, index, status,
                                     [this](unsigned int i, MStatus* s) { return asDouble(i, s); });
}

const MStringArray MArgList::asStringArray(unsigned int& index, MStatus* status) const {
    MStringArray out;
    const ArgItem* a = itemAt(fItems, index, status);
    if (!a) return out;
    if (a->kind == Kind::StringArray)
        for (const MString& s : a->strings) out.append(s);
    else if (a->kind == Kind::IntArray || a->kind == Kind::DoubleArray)
        for (double d : a->numbers)
            out.append(MayaInternal::toMString(a->kind == Kind::IntArray
                                                   ? std::to_string(static_cast<long long>(d))
                                                   : MayaInternal::scriptNumberText(d)));
    else
        out.append(textOf(*a));
    ++index;
    return out;
}

// Returns the first string item that begins with a dash and matches either name, which may be
// given with or without its own dash. A negative number stored as Int or Double is passed over.
unsigned int MArgList::flagIndex(const char* shortFlag, const char* longFlag) const {
    auto bare = [](const char* f) { return MString(f && f[0] == '-' ? f + 1 : f); };
    for (unsigned int i = 0; i < fItems.size(); ++i) {
        const ArgItem& a = fItems[i];
        if (a.kind != Kind::String || a.text.length() < 2 || a.text.asChar()[0] != '-') continue;
        const MString name(a.text.asChar() + 1);
        if ((shortFlag && name == bare(shortFlag)) || (longFlag && name == bare(longFlag))) return i;
    }
    return kInvalidArgIndex;
}

namespace {

ArgItem scalar(Kind kind, double number) {
    ArgItem a;
    a.kind = kind;
    a.number = number;
    return a;
}

ArgItem numbers(Kind kind, std::vector<double> values) {
    ArgItem a;
    a.kind = kind;
    a.numbers = std::move(values);
    return a;
}

}  // namespace

MStatus MArgList::addArg(bool value) {
    fItems.push_back(scalar(Kind::Bool, value ? 1 : 0));
    return MStatus::kSuccess;
}

MStatus MArgList::addArg(int value) {
    fItems.push_back(scalar(Kind::Int, value));
    return MStatus::kSuccess;
}

MStatus MArgList::addArg(double value) {
    fItems.push_back(scalar(Kind::Double, value));
    return MStatus::kSuccess;
}

MStatus MArgList::addArg(const MString& value) {
    // The kind stays at ArgItem's default, which therefore has to remain the string kind for
    // flagIndex and asBool to recognise the value.
    ArgItem a;
    a.text = value;
    fItems.push_back(a);
    return MStatus::kSuccess;
}

MStatus MArgList::addArg(const MDistance& value) {
    // Stored as a plain double in the current UI unit; asDistance gives the same length back only
    // while that unit is unchanged.
    return addArg(value.as(MDistance::uiUnit()));
}

MStatus MArgList::addArg(const MAngle& value) {
    return addArg(value.as(MAngle::uiUnit()));
}

MStatus MArgList::addArg(const MTime& value) {
    return addArg(value.as(MTime::uiUnit()));
}

MStatus MArgList::addArg(const MVector& value) {
    // One item, not three: length() grows by 1, and asVector takes it through the array branch of
    // readNumbers.
    fItems.push_back(numbers(Kind::DoubleArray, {value.x, value.y, value.z}));
    return MStatus::kSuccess;
}

MStatus MArgList::addArg(const MPoint& value) {
    fItems.push_back(numbers(Kind::DoubleArray, {value.x, value.y, value.z, value.w}));
    return MStatus::kSuccess;
}

