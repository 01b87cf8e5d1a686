/*
 * Checks a command's arguments against its syntax once, at construction, and then answers queries
 * from the stored outcome. ParsedArgs::parse sorts the items into flag uses, command arguments and
 * objects, stopping at the first error; the constructor shows that error and drops fParsed, after
 * which the getters report failure. Values stay unconverted ArgItems: a getter copies one into a
 * one-item MArgList and lets that list's reader convert it. The type check in argFits works
 * through the same list class, so conversion rules changed there affect both parsing and reading.
 */
#include <maya/MArgParser.h>
#include <maya/MGlobal.h>
#include <maya/MSelectionList.h>

#include <cctype>
#include <climits>

#include "HostText.h"
#include "detail/Access.h"
#include "detail/ParsedArgs.h"

using MayaInternal::ArgItem;
using MayaInternal::ParsedArgs;
using Kind = ArgItem::Kind;

namespace MayaInternal {

// A flag is a string with a dash followed by a letter, so "-5" and "-.5" remain values. t[1] is
// read only once t[0] is known to be a dash, so an empty text is not overrun; the cast keeps
// negative char values out of isalpha, where they are undefined.
bool isFlagItem(const ArgItem& item) {
    const char* t = item.text.asChar();
    return item.kind == Kind::String && t[0] == '-' && std::isalpha(static_cast<unsigned char>(t[1]));
}

// Tries the conversion on a one-item list and reports only whether it works; the item itself is
// kept as given.
bool argFits(const ArgItem& item, MSyntax::MArgType type) {
    MArgList one;
    MayaInternal::ApiAccess::addArg(one, item);
    MStatus s;
    switch (type) {
        case MSyntax::kBoolean:
            one.asBool(0, &s);
            return s;
        case MSyntax::kLong: {
            // A number the flag's int cannot hold (or no number at all) is a value of the wrong type.
            const double v = one.asDouble(0, &s);
            // Only the range is tested, so a double of 2.5 fits and asInt later cuts it to 2.
            return s && v >= double(INT_MIN) && v <= double(INT_MAX);
        }
        case MSyntax::kDistance:
        case MSyntax::kAngle:
        case MSyntax::kTime:
        case MSyntax::kDouble:
            one.asDouble(0, &s);
            return s;
        case MSyntax::kUnsigned: {
            const double v = one.asDouble(0, &s);
            // The upper limit is that of int, not unsigned int, because the unsigned getter reads
            // through asInt.
            return s && v >= 0 && v <= double(INT_MAX);
        }
        default:
            // Every remaining type is taken as text. Numbers pass, since they can be written out,
            // but arrays fail because asString refuses them.
            one.asString(0, &s);
            return s;
    }
}

namespace {

// Supplies the type name for error messages; a kLong argument is called "int" and a kDouble one
// "float".
const char* typeWord(MSyntax::MArgType t) {
    switch (t) {
        case MSyntax::kBoolean:
            return "boolean";
        case MSyntax::kLong:
            return "int";
        case MSyntax::kUnsigned:
            return "unsigned int";
        case MSyntax::kDouble:
            return "float";
        case MSyntax::kDistance:
            return "linear";
        case MSyntax::kAngle:
            return "angle";
        case MSyntax::kTime:
            return "time";
        default:
            return "string";
    }
}

// When the syntax does not enable the mode, "-q" or "-e" is no match here and parse looks it up
// like any other flag.
bool isMode(const std::string& name, bool enabled, const char* s, const char* l) {
    return enabled && (name == s || name == l);
}

bool isArrayItem(const ArgItem& item) {
    return item.kind == Kind::IntArray || item.kind == Kind::DoubleArray || item.kind == Kind::StringArray;
}

// The elements of an array argument as single arguments.
void spreadArray(const ArgItem& array, std::vector<ArgItem>& out) {
    ArgItem one;
    // In this branch `one` keeps its default kind, the same way MArgList::addArg builds a string.
    if (array.kind == Kind::StringArray) {
        for (const MString& s : array.strings) {
            one.text = s;
            out.push_back(one);
        }
        return;
    }
    one.kind = array.kind == Kind::IntArray ? Kind::Int : Kind::Double;
    for (double d : array.numbers) {
        one.number = d;
        out.push_back(one);
    }
}

}  // namespace

// Works in two passes: arrays are first expanded into single items where that applies, then the
// items are walked from left to right. On false, error holds the message and the members may be
// partly filled, so the object is fit only to be dropped, as the constructor does.
bool ParsedArgs::parse(const std::vector<ArgItem>& given, std::string& error) {
    // An array right after a multi-use flag of one argument is one use per element; anywhere else its
    // elements stand as single arguments.
    auto multiUseOfOne = [this](const ArgItem& item) {
        const FlagSyntax* f = isFlagItem(item) ? syntax.find(item.text.asChar()) : nullptr;
        return f && f->multiUse && f->args.size() == 1;
    };
    std::vector<ArgItem> items;
    for (size_t i = 0; i < given.size(); ++i) {
        // The test i > 0 guards given[i - 1]. An array [a, b] after a multi-use flag of one
        // argument is kept whole for the second pass; after a flag of two arguments it becomes two
        // items, one for each argument.
        if (isArrayItem(given[i]) && !(i > 0 && multiUseOfOne(given[i - 1])))
            spreadArray(given[i], items);
        else
            items.push_back(given[i]);
    }
    std::vector<ArgItem> positionals;
    for (size_t i = 0; i < items.size();) {
        const ArgItem& item = items[i];
        if (!isFlagItem(item)) {
            positionals.push_back(item);
            ++i;
            continue;
        }
        const std::string name = item.text.asChar();
        if (isMode(name, syntax.query, "-q", "-query")) {
            // Takes effect from this item on: a flag standing before the query flag has already
            // been made to take its values.
            query = true;
            ++i;
            continue;
        }
        if (isMode(name, syntax.edit, "-e", "-edit")) {
            edit = true;
            ++i;
            continue;
        }
        const FlagSyntax* flagSyntax = syntax.find(name);
        if (!flagSyntax) {
            error = "Invalid flag '" + name + "'";
            return false;
        }
        FlagUse use;
        // The flag is remembered by its place in syntax.flags, so find must return a pointer into
        // that vector. usesOf computes the same number to match uses.
        use.flag = static_cast<size_t>(flagSyntax - syntax.flags.data());
        // This counts in the expanded list, not in the given one: after a leading array of three
        // elements, the next flag has position 3 rather than 1.
        use.position = static_cast<unsigned int>(i);
        ++i;
        // In query mode a flag names what to query and takes no value, unless it was made to.
        const bool takesArgs = !query || flagSyntax->queryWithArgs;
        // The first pass leaves an array here only behind a multi-use flag of one argument, so
        // args[0] exists. Each element becomes a use with the same position, and an empty array
        // records no use at all.
        if (takesArgs && i < items.size() && isArrayItem(items[i])) {
            std::vector<ArgItem> elements;
            spreadArray(items[i++], elements);
            for (const ArgItem& e : elements) {
                if (!argFits(e, flagSyntax->args[0])) {
                    error = "Flag '" + flagSyntax->longName + "' must be passed a " +
                            typeWord(flagSyntax->args[0]) + " argument";
                    return false;
                }
                FlagUse each = use;
                each.args.push_back(e);
                uses.push_back(std::move(each));
            }
            continue;
        }
        for (size_t k = 0; takesArgs && k < flagSyntax->args.size(); ++k) {
            // Another flag never counts as a value, so a flag that lacks its argument is reported
            // instead of swallowing the next flag.
            const bool present = i < items.size() && !isFlagItem(items[i]);
            // Optional query values end at the next flag or at the end of the list. Any other item
            // that follows is still taken as a value and must fit its type.
            if (!present && query && flagSyntax->queryArgsOptional) break;
            if (!present || !argFits(items[i], flagSyntax->args[k])) {
                error = "Flag '" + flagSyntax->longName + "' must be passed a " +
                        typeWord(flagSyntax->args[k]) + " argument";
                return false;
            }
            use.args.push_back(items[i++]);
        }
        // A repeated flag adds a further use in order; flagArg reads the last one, while the
        // getters with a use number can reach each.
        uses.push_back(std::move(use));
    }
    // Tested after the walk because the two mode flags may come in either order and anywhere among
    // the items.
    if (query && edit) {
        error = "Query and edit flags cannot be used together";
        return false;
    }
    // The first syntax.args.size() positionals are the command arguments and the rest are objects:
    // with 2 declared arguments, 5 positionals leave 3 objects. Flags may stand between them, as
    // their values were already taken out.
    if (positionals.size() < syntax.args.size()) {
        error = "Wrong number of arguments";
        return false;
    }
    for (size_t k = 0; k < syntax.args.size(); ++k) {
        if (!argFits(positionals[k], syntax.args[k])) {
            error =
                std::string("Argument ") + std::to_string(k + 1) + " must be a " + typeWord(syntax.args[k]);
            return false;
        }
        commandArgs.push_back(positionals[k]);
    }
    objects.assign(positionals.begin() + static_cast<long>(syntax.args.size()), positionals.end());
    // A syntax without objects turns any leftover positional into an error.
    if (syntax.objectFormat == MSyntax::kNone) {
        if (!objects.empty()) {
            error = "Too many arguments";
            return false;
        }
        return true;
    }
    // With no objects named, the selection may stand in; the count is checked when it is read.
    if (objects.size() > syntax.maxObjects ||
        (objects.size() < syntax.minObjects && !syntax.selectionAsDefault)) {
        error = objects.size() > syntax.maxObjects ? "Too many objects" : "Not enough objects";
        return false;
    }
    return true;
}

// Returns the uses in the order they were given, and nothing for a null or unknown flag, which
// callers therefore see as unset. The pointers go into `uses` and hold only while this object
// lives and that vector is unchanged.
std::vector<const ParsedArgs::FlagUse*> ParsedArgs::usesOf(const char* flag) const {
    std::vector<const FlagUse*> out;
    const FlagSyntax* flagSyntax = flag ? syntax.find(flag) : nullptr;
    if (!flagSyntax) return out;
    const size_t index = static_cast<size_t>(flagSyntax - syntax.flags.data());
    for (const FlagUse& u : uses)
        if (u.flag == index) out.push_back(&u);
    return out;
}

}  // namespace MayaInternal

namespace {

MStatus setStatus(MStatus* status, MStatus s) {
    if (status) *status = s;
    return s;
}

// The argument `index` of the last use of a flag, as a one-item list.
bool flagArg(const ParsedArgs* p, const char* flag, unsigned int index, MArgList& out) {
    if (!p) return false;
    auto uses = p->usesOf(flag);
    // A query flag recorded without values fails here for every index, although isFlagSet reports
    // it as set.
    if (uses.empty() || index >= uses.back()->args.size()) return false;
    MayaInternal::ApiAccess::addArg(out, uses.back()->args[index]);
    return true;
}

bool commandArg(const ParsedArgs* p, unsigned int index, MArgList& out) {
    if (!p || index >= p->commandArgs.size()) return false;
    MayaInternal::ApiAccess::addArg(out, p->commandArgs[index]);
    return true;
}

template <class T, class Read>
MStatus readOne(bool found, const MArgList& one, T& result, Read read) {
    // result is written only after a good conversion, so a caller can preset a default and keep it
    // when the flag is absent or the value does not convert.
    if (!found) return MStatus::kFailure;
    MStatus s;
    T v = read(one, s);
    if (s) result = v;
    return s;
}

}  // namespace

// Leaves fParsed empty, so the queries answer as they do after a failed parse.
MArgParser::MArgParser() = default;

MArgParser::MArgParser(const MSyntax& syntax, const MArgList& argList, MStatus* status)
    : fParsed(std::make_shared<ParsedArgs>()) {
    // The syntax has to be in place before parse, which looks up every flag in it; it stays stored
    // because usesOf and getObjects need it later.
    fParsed->syntax = MayaInternal::ApiAccess::syntax(syntax);
    std::string error;
    if (!fParsed->parse(MayaInternal::ApiAccess::args(argList), error)) {
        MGlobal::displayError(MayaInternal::toMString(error));
        fParsed.reset();
        setStatus(status, MStatus::kInvalidParameter);
        return;
    }
    setStatus(status, MStatus::kSuccess);
}

// A copy shares the parsed result through the shared pointer. Resetting fParsed in one object
// leaves the other's intact, but a change to the result itself would show in both.
MArgParser::MArgParser(const MArgParser& other) = default;

MArgParser& MArgParser::operator=(const MArgParser& other) = default;

MArgParser::~MArgParser() = default;

// False means either that the flag is not there or that parsing failed; only the status tells them
// apart.
bool MArgParser::isFlagSet(const char* flag, MStatus* status) const {
    setStatus(status, fParsed ? MStatus::kSuccess : MStatus::kFailure);
    return fParsed && !fParsed->usesOf(flag).empty();
}

bool MArgParser::isEdit(MStatus* status) const {
    setStatus(status, fParsed ? MStatus::kSuccess : MStatus::kFailure);
    return fParsed && fParsed->edit;
}

bool MArgParser::isQuery(MStatus* status) const {
    setStatus(status, fParsed ? MStatus::kSuccess : MStatus::kFailure);
    return fParsed && fParsed->query;
}

// Counts uses, not distinct flags: one multi-use flag given an array of three counts as 3. The
// query and edit mode flags are not included.
unsigned int MArgParser::numberOfFlagsUsed() const {
    return fParsed ? static_cast<unsigned int>(fParsed->uses.size()) : 0;
}

unsigned int MArgParser::numberOfFlagUses(const char* flag) const {
    return fParsed ? static_cast<unsigned int>(fParsed->usesOf(flag).size()) : 0;
}

MStatus MArgParser::getFlagArgumentPosition(const char* flag, unsigned int i, unsigned int& position) const {
    if (!fParsed) return MStatus::kFailure;
    auto uses = fParsed->usesOf(flag);
    if (i >= uses.size()) return MStatus::kFailure;
    position = uses[i]->position;
    return MStatus::kSuccess;
}

// Here `i` picks the use of the flag, not an argument within it. Whatever args held is replaced,
// but only once the use is known to exist.
MStatus MArgParser::getFlagArgumentList(const char* flag, unsigned int i, MArgList& args) const {
    if (!fParsed) return MStatus::kFailure;
    auto uses = fParsed->usesOf(flag);
    if (i >= uses.size()) return MStatus::kFailure;
    args = MArgList();
    for (const ArgItem& a : uses[i]->args) MayaInternal::ApiAccess::addArg(args, a);
    return MStatus::kSuccess;
}

// Call is an expression that must read from `l` and report through `s`, the parameter names of the
// lambda. The flagArgument functions further down call these getters on a value-initialised T, so
// they return that value on failure.
#define MAYA_FLAG_GETTER(T, Call)                                                                \
    MStatus MArgParser::getFlagArgument(const char* flag, unsigned int index, T& result) const { \
        MArgList one;                                                                            \
        const bool found = flagArg(fParsed.get(), flag, index, one);                             \
        return readOne(found, one, result, [](const MArgList& l, MStatus& s) { return Call; });  \
    }
// These readers bring their units along: the distance, angle and time versions interpret the
// number in the UI unit current at the time of the call, not at parsing.
MAYA_FLAG_GETTER(bool, l.asBool(0, &s))
MAYA_FLAG_GETTER(int, l.asInt(0, &s))
MAYA_FLAG_GETTER(double, l.asDouble(0, &s))
MAYA_FLAG_GETTER(MString, l.asString(0, &s))
MAYA_FLAG_GETTER(unsigned int, static_cast<unsigned int>(l.asInt(0, &s)))
MAYA_FLAG_GETTER(MDistance, l.asDistance(0, &s))
MAYA_FLAG_GETTER(MAngle, l.asAngle(0, &s))
MAYA_FLAG_GETTER(MTime, l.asTime(0, &s))
#undef MAYA_FLAG_GETTER

#define MAYA_COMMAND_GETTER(T, Call)                                                            \
    MStatus MArgParser::getCommandArgument(unsigned int index, T& result) const {               \
        MArgList one;                                                                           \
        const bool found = commandArg(fParsed.get(), index, one);                               \
        return readOne(found, one, result, [](const MArgList& l, MStatus& s) { return Call; }); \
    }
MAYA_COMMAND_GETTER(bool, l.asBool(0, &s))
MAYA_COMMAND_GETTER(int, l.asInt(0, &s))
MAYA_COMMAND_GETTER(double, l.asDouble(0, &s))
MAYA_COMMAND_GETTER(MString, l.asString(0, &s))
MAYA_COMMAND_GETTER(MDistance, l.asDistance(0, &s))
MAYA_COMMAND_GETTER(MAngle, l.asAngle(0, &s))
MAYA_COMMAND_GETTER(MTime, l.asTime(0, &s))
#undef MAYA_COMMAND_GETTER

#define MAYA_FLAG_VALUE(T, Name)                                                      \
    T MArgParser::Name(const char* flag, unsigned int index, MStatus* status) const { \
        T v{};                                                                        \
        setStatus(status, getFlagArgument(flag, index, v));                           \
        return v;                                                                     \
    }
MAYA_FLAG_VALUE(bool, flagArgumentBool)
MAYA_FLAG_VALUE(int, flagArgumentInt)
MAYA_FLAG_VALUE(double, flagArgumentDouble)
MAYA_FLAG_VALUE(MString, flagArgumentString)
MAYA_FLAG_VALUE(MDistance, flagArgumentMDistance)
MAYA_FLAG_VALUE(MAngle, flagArgumentMAngle)
MAYA_FLAG_VALUE(MTime, flagArgumentMTime)
#undef MAYA_FLAG_VALUE

#define MAYA_COMMAND_VALUE(T, Name)                                 \
    T MArgParser::Name(unsigned int index, MStatus* status) const { \
        T v{};                                                      \
        setStatus(status, getCommandArgument(index, v));            \
        return v;                                                   \
    }
MAYA_COMMAND_VALUE(bool, commandArgumentBool)
MAYA_COMMAND_VALUE(int, commandArgumentInt)
MAYA_COMMAND_VALUE(double, commandArgumentDouble)
MAYA_COMMAND_VALUE(MString, commandArgumentString)
MAYA_COMMAND_VALUE(MDistance, commandArgumentMDistance)
MAYA_COMMAND_VALUE(MAngle, commandArgumentMAngle)
MAYA_COMMAND_VALUE(MTime, commandArgumentMTime)
#undef MAYA_COMMAND_VALUE

MStatus MArgParser::getObjects(MStringArray& result) const {
    if (!fParsed) return MStatus::kFailure;
    result.clear();
    // Stands in only when no object was named; the selection is read at the time of the call, so
    // two calls can give different results.
    if (fParsed->objects.empty() && fParsed->syntax.selectionAsDefault) {
        MSelectionList active;
        MGlobal::getActiveSelectionList(active);
        return active.getSelectionStrings(result);
    }
    for (const ArgItem& a : fParsed->objects) {
        MArgList one;
        MayaInternal::ApiAccess::addArg(one, a);
        // Only the text is returned; whether a scene object has that name is not looked up here.
        result.append(one.asString(0));
    }
    return MStatus::kSuccess;
}
