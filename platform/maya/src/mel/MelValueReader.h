#pragma once
// Reads the values a setAttr line gives, in order, with the interpreter's own errors for missing or bad ones.
#include <maya/MArgList.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "HostText.h"
#include "MelInterpreter.h"
#include "detail/Access.h"
#include "detail/ScriptValue.h"

namespace MayaInternal {
namespace mel {

// Reads the values a setAttr line gives, in order.
class ValueReader {
public:
    ValueReader(const std::vector<ScriptValue>& values, size_t first, const std::string& plugName,
                Position pos)
        : fValues(values), fNext(first), fPlug(plugName), fPos(pos) {}

    const ScriptValue& next() {
        if (fNext >= fValues.size())
            throw MelError{fPos, "Error reading data element number " + std::to_string(fNext - fFirst + 1) +
                                     " for " + fPlug};
        return fValues[fNext++];
    }
    double number() {
        const ScriptValue& v = next();
        if (v.type == ScriptValue::Type::String && !isNumberText(v.s))
            throw MelError{
                fPos, "Error reading data element number " + std::to_string(fNext - fFirst) + ": " + v.s};
        return v.asFloat();
    }
    size_t count() {
        const double n = number();
        // Compared before any conversion: a count that is not a number fails every test.
        if (!(n >= 0 && n <= 1e7) || n != std::floor(n))
            throw MelError{fPos, "Invalid array size for " + fPlug};
        return static_cast<size_t>(n);
    }
    bool done() const { return fNext >= fValues.size(); }
    // Every value not read yet, as a command's argument list (a plug-in data type reads them itself); they
    // count as read up to `consumed`.
    MArgList rest() const {
        MArgList args;
        for (size_t k = fNext; k < fValues.size(); ++k) {
            MayaInternal::ArgItem item;
            const ScriptValue& v = fValues[k];
            if (v.type == ScriptValue::Type::Int) {
                item.kind = MayaInternal::ArgItem::Kind::Int;
                item.number = v.asFloat();
            } else if (v.type == ScriptValue::Type::Float) {
                item.kind = MayaInternal::ArgItem::Kind::Double;
                item.number = v.asFloat();
            } else {
                item.text = MayaInternal::toMString(v.asString());
            }
            MayaInternal::ApiAccess::addArg(args, item);
        }
        return args;
    }
    void skip(size_t consumed) { fNext = std::min(fValues.size(), fNext + consumed); }

private:
    static bool isNumberText(const std::string& s) {
        char* end = nullptr;
        std::strtod(s.c_str(), &end);
        return !s.empty() && end && *end == '\0';
    }
    const std::vector<ScriptValue>& fValues;
    size_t fNext;
    size_t fFirst = fNext;
    std::string fPlug;
    Position fPos;
};

}  // namespace mel
}  // namespace MayaInternal
