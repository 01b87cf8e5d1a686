/*
 * Turns typed values into text entries and back, and turns the whole set of entries into one flat
 * string and back. Setters convert to text and end in add, which refuses names the flat string
 * cannot carry. Getters start at take, which copies or removes the entry depending on
 * m_moveValues, and convert afterwards. List text is joined and split with the separator that
 * m_version selects, so a list has to be read under the version it was written with; parsing a
 * flat string sets that version. Failures print one error line and yield a default or empty
 * result, without exceptions of their own.
 */
#include "YNameValueMap.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <utility>

#include "detail/YBufferMime.h"
#include "detail/YNameValueMapText.h"

using ybase::internal::messageExcerpt;

// Split drops empty cuts, so an empty item needs visible text to survive: in version 2 the items
// "a", "" and "b" are stored as a&&__NULL__&&b.
const std::string YNameValueMap::NullTokenString = "__NULL__";
// Both identifiers have the shape of an ordinary entry, so the parser needs no special case for
// them: they come out as the name VERSION with the value 1 or 2.
const std::string YNameValueMap::Version1IdentifierString = "VERSION={1}";
const std::string YNameValueMap::Version2IdentifierString = "VERSION={2}";

namespace {

// This name is reserved: add refuses it, the parser looks it up to choose the version, and the
// writer skips it among the entries.
const std::string kVersionName = "VERSION";

void report(const char* operation, const std::string& text) {
    ybase::internal::writeErrorLine(std::string("YNameValueMap::") + operation + "() - " + text);
}

// A version other than 1 or 2 gives an empty separator, which split checks for.
std::string separatorOf(int version) {
    if (version == 1) return ",";
    if (version == 2) return "&&";
    return {};
}

// Next only asks whether the entry is Whole; the flat string parser turns each of the other states
// into its own error line.
enum class EntryStatus { Whole, NoEquals, NoOpeningBrace, NoClosingBrace };

// Parses "name={value}" from `position`; on success `position` is left after the closing brace.
EntryStatus readEntry(std::string::const_iterator& position, std::string::const_iterator end,
                      std::string& name, std::string& value) {
    // Both outputs are reset first, so after a failure they hold nothing from an earlier entry;
    // when the opening brace is missing, name is already filled and can be quoted in the error.
    name.clear();
    value.clear();
    // Everything up to the first '=' is the name, a leading ':' included, so the caller must have
    // stepped over the separating colon.
    const auto equals = std::find(position, end, '=');
    if (equals == end) return EntryStatus::NoEquals;
    name.assign(position, equals);
    auto p = equals + 1;
    if (p == end || *p != '{') return EntryStatus::NoOpeningBrace;
    const auto first = ++p;
    // Braces inside the value belong to it as long as they nest.
    for (int depth = 1; p != end; ++p) {
        // For "a={x{y}z}:b={1}" the depth goes 1, 2, 1, 0, the value is x{y}z, and the position
        // ends on the colon before b.
        if (*p == '{') {
            ++depth;
        } else if (*p == '}' && --depth == 0) {
            break;
        }
    }
    // A matched closing brace leaves p on that brace, so reaching the end means it was never
    // found; "a={" also lands here, with the loop never entered.
    if (p == end) return EntryStatus::NoClosingBrace;
    value.assign(first, p);
    position = p + 1;
    return EntryStatus::Whole;
}

// Leaves `out` untouched on failure. The flag is tested along with the limits because, where long
// has 32 bits, the two comparisons can never be true. With a 64-bit long, 2147483648 is refused by
// the INT_MAX test.
bool intFromText(const char* operation, const std::string& name, const std::string& text, int& out) {
    bool outOfRange = false;
    const long value = ybase::internal::textToLong(text, outOfRange);
    if (outOfRange || value < INT_MIN || value > INT_MAX) {
        report(operation, "Value '" + messageExcerpt(text) + "' of name '" + name +
                              "' lies outside the 32-bit integer range.");
        return false;
    }
    out = static_cast<int>(value);
    return true;
}

template <typename T, typename ToText>
std::vector<std::string> itemTexts(const std::vector<T>& values, ToText toText) {
    std::vector<std::string> items;
    items.reserve(values.size());
    for (const auto& v : values) items.push_back(toText(v));
    return items;
}

// A value whose text is stored gives up its content and its storage.
void giveUp(std::string& value) {
    // Swapping with a temporary releases the memory as well; clear() would typically keep the
    // capacity.
    std::string().swap(value);
}
void giveUp(YBuffer& value) {
    value.free();
}
template <typename T>
void giveUp(std::vector<T>& values) {
    std::vector<T>().swap(values);
}

// What the non-const setters add to the const ones.
template <typename T>
bool handOver(bool moving, bool added, T& value) {
    // The caller's value is emptied only after its text was stored, so a refused name costs the
    // caller nothing. The giveUp overloads must stay above this template, since for standard types
    // a later one would not be found.
    if (moving && added) giveUp(value);
    return added;
}

}  // namespace

YNameValueMap::YNameValueMap() = default;

// Reads copy here instead of removing. The parse result is not passed on: after malformed text the
// caller sees an empty map and the error line.
YNameValueMap::YNameValueMap(const std::string& text) : m_moveValues(false) {
    flatString(text);
}

std::string YNameValueMap::flatString() const {
    std::string out = m_version == 1 ? Version1IdentifierString : Version2IdentifierString;
    std::size_t length = out.size();
    // The 4 counts ':', '=', '{' and '}': the entry a with text 7 becomes ":a={7}", 1 + 1 + 4
    // characters. A VERSION entry is counted although it is skipped below, which only makes the
    // reservation larger.
    for (const auto& entry : m_entries) length += entry.first.size() + entry.second.size() + 4;
    out.reserve(length);
    // A parsed map holds its identifier as an entry; it is written once, first.
    for (const auto& entry : m_entries) {
        if (entry.first == kVersionName) continue;
        out += ':';
        out += entry.first;
        out += "={";
        // Entries already hold their stored, escaped form, so nothing is escaped again and a
        // parsed text is written back with the same value texts.
        out += entry.second;
        out += '}';
    }
    return out;
}

bool YNameValueMap::flatString(const std::string& text) {
    if (text.empty()) return true;
    // Clearing before the parse, and filling a local map until all of it succeeded, is what makes
    // a refused text leave the map empty rather than half filled. m_version keeps its former value
    // in that case.
    m_entries.clear();
    Entries parsed;
    auto position = text.cbegin();
    const auto end = text.cend();
    while (position != end) {
        std::string name, value;
        // Taken before readEntry moves the position, so an error names the start of the entry.
        const auto offset = std::to_string(position - text.cbegin());
        switch (readEntry(position, end, name, value)) {
            case EntryStatus::Whole:
                break;
            case EntryStatus::NoEquals:
                report("flatString", "Refused text: the entry at offset " + offset + " has no '='.");
                return false;
            case EntryStatus::NoOpeningBrace:
                report("flatString", "Refused text: the value of name '" + messageExcerpt(name) +
                                         "' at offset " + offset + " does not begin with '{'.");
                return false;
            case EntryStatus::NoClosingBrace:
                report("flatString", "Refused text: the value of name '" + messageExcerpt(name) +
                                         "' at offset " + offset + " has no closing '}'.");
                return false;
        }
        // A repeated name is not an error and the last one wins: "a={1}:a={2}" leaves a with 2.
        parsed[name] = std::move(value);
        if (position == end) break;
        const char c = *position;
        // A blank, tab, newline or null character right after an entry ends the text successfully,
        // and whatever follows is ignored.
        if (c == ' ' || c == '\t' || c == '\n' || c == '\0') break;
        // The colon is optional: "a={1}b={2}" gives the same two entries as with one, and a colon
        // at the very end is accepted.
        if (c == ':') ++position;
    }
    m_entries.swap(parsed);
    // The identifier entry decides, so a value can never change how lists are read.
    const auto identifier = m_entries.find(kVersionName);
    // Text without an identifier, or with any value but 2, is read as version 1 with comma lists.
    // The identifier stays among the entries, so "VERSION={2}:a={1}" gives a size() of 2.
    m_version = identifier != m_entries.end() && identifier->second == "2" ? 2 : 1;
    return true;
}

bool YNameValueMap::take(const char* operation, const std::string& name, Required required,
                         std::string& text) {
    const auto it = m_entries.find(name);
    if (it == m_entries.end()) {
        if (required == Mandatory) report(operation, "Name '" + name + "' does not exist.");
        return false;
    }
    // When moving, the entry is gone before the caller converts its text, so a value that then
    // fails to convert cannot be read a second time, and iterators to the entry become invalid.
    // The name may be added again afterwards.
    if (m_moveValues) {
        text = std::move(it->second);
        m_entries.erase(it);
    } else {
        text = it->second;
    }
    return true;
}

bool YNameValueMap::takeBuffer(const char* operation, const std::string& name, Required required,
                               YBuffer& out) {
    // Emptied first, so a missing name does not leave the caller's earlier content in place.
    out.free();
    std::string text;
    if (!take(operation, name, required, text)) return false;
    const std::string problem = ybase::internal::mimeDecodeInto(text, out);
    if (!problem.empty()) {
        report(operation, "Name '" + name + "' does not hold base64 text: " + problem + ".");
        return false;
    }
    return true;
}

bool YNameValueMap::add(const char* operation, const std::string& name, std::string&& text) {
    // The flat string cuts a name at its first '=' and reads its value between braces; a name with
    // those characters (or a list separator) would make the whole text unreadable, every entry lost.
    if (!NameFitsFlatString(name)) {
        report(operation, "Name '" + messageExcerpt(name) +
                              "' holds '=', '{', '}', ',' or \"&&\", which a flat string cannot carry.");
        return false;
    }
    // The identifier is written from the map's version, so it cannot also be an entry of its own.
    if ((m_entries.count(name) != 0) || name == kVersionName) {
        // VERSION gets this message too, even when the map holds no such entry.
        report(operation, "Name '" + name + "' already exists.");
        return false;
    }
    // The text is stored as given, without a check for braces, so each setter has to pass text
    // that is already fit to stand between them.
    m_entries.emplace(name, std::move(text));
    return true;
}

template <typename T, typename Convert>
std::vector<T> YNameValueMap::takeList(const char* operation, const std::string& name, long expectedCount,
                                       Required required, const T& defaultValue, Convert convert) {
    std::string text;
    if (!take(operation, name, required, text)) {
        if (required == Optional && expectedCount >= 0) {
            // With an expected count of 3 and a default of 0, a missing optional name gives 0, 0,
            // 0. A negative count means any number is accepted, and a missing name then gives an
            // empty list.
            return std::vector<T>(static_cast<std::size_t>(expectedCount), defaultValue);
        }
        // A missing mandatory name gives no defaults, whatever the count; take has already
        // reported it.
        return {};
    }
    const std::vector<std::string> items = split(text);
    // The count is compared after split has dropped empty cuts, so "1,,2" in version 1 has two
    // items.
    if (expectedCount >= 0 && items.size() != static_cast<std::size_t>(expectedCount)) {
        report(operation, "Expected name '" + name + "' to contain " + std::to_string(expectedCount) +
                              " items, but " + std::to_string(items.size()) + " were found instead.");
        return {};
    }
    std::vector<T> values;
    values.reserve(items.size());
    for (const std::string& item : items) {
        T value = defaultValue;
        // One refused item discards the whole list, so callers never get a shortened list with
        // shifted positions.
        if (!convert(item, value)) return {};
        values.push_back(value);
    }
    return values;
}

std::string YNameValueMap::getString(const std::string& name, Required required,
                                     const std::string& defaultValue) {
    std::string text;
    if (!take("getString", name, required, text)) return defaultValue;
    // Undoes the escaping done by setString; the default above is returned as it is, without
    // unescaping.
    return ybase::internal::unescapeText(text);
}

int YNameValueMap::getInt(const std::string& name, Required required, int defaultValue) {
    std::string text;
    int value = defaultValue;
    if (take("getInt", name, required, text) && !intFromText("getInt", name, text, value)) {
        value = defaultValue;
    }
    return value;
}

float YNameValueMap::getFloat(const std::string& name, Required required, float defaultValue) {
    std::string text;
    if (!take("getFloat", name, required, text)) return defaultValue;
    return static_cast<float>(StringToDouble(text));
}

bool YNameValueMap::getBool(const std::string& name, Required required, bool defaultValue) {
    std::string text;
    if (!take("getBool", name, required, text)) return defaultValue;
    // The default covers only a missing name: text that is present but not recognised reads as
    // false.
    return StringSaysTrue(text);
}

YBuffer YNameValueMap::getBuffer(const std::string& name, Required required) {
    YBuffer out;
    // The result is not passed on, so a missing name and a stored empty buffer look alike to the
    // caller.
    takeBuffer("getBuffer", name, required, out);
    return out;
}

std::vector<std::string> YNameValueMap::getStringList(const std::string& name, long expectedCount,
                                                      Required required, std::string defaultValue) {
    return takeList<std::string>("getStringList", name, expectedCount, required, defaultValue,
                                 [](const std::string& item, std::string& out) {
                                     // split has already undone the escapes and the null token, so
                                     // the item is copied as it is.
                                     out = item;
                                     return true;
                                 });
}

std::vector<int> YNameValueMap::getIntList(const std::string& name, long expectedCount, Required required,
                                           int defaultValue) {
    // Unlike getInt, an item out of range does not fall back to the default but empties the list.
    return takeList<int>(
        "getIntList", name, expectedCount, required, defaultValue,
        [&name](const std::string& item, int& out) { return intFromText("getIntList", name, item, out); });
}

std::vector<float> YNameValueMap::getFloatList(const std::string& name, long expectedCount, Required required,
                                               float defaultValue) {
    // The conversion never refuses an item, so only a missing name or a wrong count changes the
    // outcome.
    return takeList<float>("getFloatList", name, expectedCount, required, defaultValue,
                           [](const std::string& item, float& out) {
                               out = static_cast<float>(StringToDouble(item));
                               return true;
                           });
}

std::vector<bool> YNameValueMap::getBoolList(const std::string& name, long expectedCount, Required required,
                                             bool defaultValue) {
    // Items that are not recognised become false without a report: t&&0&&yes gives true, false,
    // true.
    return takeList<bool>("getBoolList", name, expectedCount, required, defaultValue,
                          [](const std::string& item, bool& out) {
                              out = StringSaysTrue(item);
                              return true;
                          });
}

std::vector<YBuffer> YNameValueMap::getBufferList(const std::string& name, long expectedCount,
                                                  Required required) {
    return takeList<YBuffer>("getBufferList", name, expectedCount, required, YBuffer(),
                             [&name](const std::string& item, YBuffer& out) {
                                 const std::string problem = ybase::internal::mimeDecodeInto(item, out);
                                 if (!problem.empty()) {
                                     report("getBufferList", "An item of name '" + name +
                                                                 "' is not base64 text: " + problem + ".");
                                 }
                                 return problem.empty();
                             });
}

bool YNameValueMap::setInt(const std::string& name, int value) {
    return add("setInt", name, LongToString(value));
}

bool YNameValueMap::setFloat(const std::string& name, float value) {
    return add("setFloat", name, FloatToString(value));
}

bool YNameValueMap::setBool(const std::string& name, bool value) {
    return add("setBool", name, value ? "true" : "false");
}

bool YNameValueMap::setString(const std::string& name, const std::string& value) {
    // The separator is empty because a single string is never cut into items.
    return add("setString", name, ybase::internal::escapeText(value, std::string()));
}

bool YNameValueMap::setString(const std::string& name, std::string& value) {
    // as_const selects the const overload, which does the storing; without it this function would
    // call itself forever. The other non-const setters follow the same pattern.
    return handOver(m_moveValues, setString(name, std::as_const(value)), value);
}

bool YNameValueMap::setBuffer(const std::string& name, const YBuffer& value) {
    // Padding '=' in base64 does no harm here, as the parser only watches braces once it is inside
    // a value.
    return add("setBuffer", name, value.mimeEncode());
}

bool YNameValueMap::setBuffer(const std::string& name, YBuffer& value) {
    return handOver(m_moveValues, setBuffer(name, std::as_const(value)), value);
}

bool YNameValueMap::setStringList(const std::string& name, const std::vector<std::string>& values) {
    // The separator is the one in force now; a later setVersion does not rewrite lists already
    // stored. An empty list is stored as empty text and reads back with no items.
    return add("setStringList", name, join(values));
}

bool YNameValueMap::setStringList(const std::string& name, std::vector<std::string>& values) {
    return handOver(m_moveValues, setStringList(name, std::as_const(values)), values);
}

bool YNameValueMap::setIntList(const std::string& name, const std::vector<int>& values) {
    return add("setIntList", name, join(itemTexts(values, [](int v) { return LongToString(v); })));
}

bool YNameValueMap::setIntList(const std::string& name, std::vector<int>& values) {
    return handOver(m_moveValues, setIntList(name, std::as_const(values)), values);
}

bool YNameValueMap::setFloatList(const std::string& name, const std::vector<float>& values) {
    return add("setFloatList", name, join(itemTexts(values, [](float v) { return FloatToString(v); })));
}

bool YNameValueMap::setFloatList(const std::string& name, std::vector<float>& values) {
    return handOver(m_moveValues, setFloatList(name, std::as_const(values)), values);
}

bool YNameValueMap::setBoolList(const std::string& name, const std::vector<bool>& values) {
    return add("setBoolList", name,
               join(itemTexts(values, [](bool v) { return std::string(v ? "true" : "false"); })));
}

bool YNameValueMap::setBoolList(const std::string& name, std::vector<bool>& values) {
    return handOver(m_moveValues, setBoolList(name, std::as_const(values)), values);
}

bool YNameValueMap::setBufferList(const std::string& name, const std::vector<YBuffer>& values) {
    return add("setBufferList", name,
               join(itemTexts(values, [](const YBuffer& v) { return v.mimeEncode(); })));
}

bool YNameValueMap::setBufferList(const std::string& name, std::vector<YBuffer>& values) {
    return handOver(m_moveValues, setBufferList(name, std::as_const(values)), values);
}

bool YNameValueMap::NameFitsFlatString(const std::string& name) {
    // Both list separators are refused whatever the map's version. A colon is allowed: the parser
    // steps over one colon and then takes everything up to '=', so "a:b" reads back whole.
    return name.find_first_of("={},") == std::string::npos && name.find("&&") == std::string::npos;
}

std::string YNameValueMap::Join(const std::vector<std::string>& items, const std::string& separator) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) text += separator;
        text += items[i].empty() ? NullTokenString : ybase::internal::escapeText(items[i], separator);
    }
    return text;
}

std::string YNameValueMap::join(const std::vector<std::string>& items) const {
    return Join(items, separatorOf(m_version));
}

std::vector<std::string> YNameValueMap::Split(const std::string& text, const std::string& separators) {
    std::vector<std::string> items;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        // The loop runs one step past the last character so that the final item is flushed too.
        // Each character of `separators` cuts by itself: in "a&&b" the first '&' ends a, the
        // second closes an empty cut that is dropped, and the end of the text yields b.
        if (i < text.size() && separators.find(text[i]) == std::string::npos) continue;
        if (i > start) {
            const std::string item = text.substr(start, i - start);
            // The token is compared before escapes are undone, so only its literal stored form
            // stands for an empty item.
            items.push_back(item == NullTokenString ? std::string() : ybase::internal::unescapeText(item));
        }
        start = i + 1;
    }
    return items;
}

std::vector<std::string> YNameValueMap::split(const std::string& text) const {
    const std::string separator = separatorOf(m_version);
    // Without this test Split would find nothing to cut at and return the whole text as one item.
    if (separator.empty()) return {};
    return Split(text, separator);
}

bool YNameValueMap::Next(std::string::const_iterator& position, std::string::const_iterator end,
                         std::string& name, std::string& value) {
    // On failure the position stays put, but name and value have been cleared or partly filled. To
    // walk several entries the caller must step over the ':' between them.
    auto p = position;
    if (readEntry(p, end, name, value) != EntryStatus::Whole) return false;
    position = p;
    return true;
}

std::string YNameValueMap::LongToString(long value) {
    // The longest 64-bit value takes 20 characters with its sign, so the conversion cannot run out
    // of room. to_chars writes no terminator, hence the string is built from the returned end.
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    return std::string(digits, result.ptr);
}

long YNameValueMap::StringToLong(const std::string& text) {
    bool outOfRange = false;
    // The range flag is dropped here, so the caller is not told of an overflow; intFromText is the
    // path that checks it.
    return ybase::internal::textToLong(text, outOfRange);
}

std::string YNameValueMap::DoubleToString(double value) {
    return ybase::internal::numberText(value);
}

std::string YNameValueMap::FloatToString(float value) {
    // Kept apart from the double version because widening first would expose extra digits: 0.1f
    // would need 0.10000000149011612 to read back as the same double.
    return ybase::internal::numberText(value);
}

double YNameValueMap::StringToDouble(const std::string& text) {
    return ybase::internal::textToDouble(text);
}

bool YNameValueMap::StringSaysTrue(const std::string& text) {
    static const char* const kTrueTexts[] = {"true", "True", "TRUE", "on", "On", "ON",
                                             "yes",  "Yes",  "YES",  "t",  "T",  "1"};
    for (const char* t : kTrueTexts) {
        // The match is exact, with no trimming or case folding: "tRUE", " true" and "1.0" all
        // count as false.
        if (text == t) return true;
    }
    return false;
}
