#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "YBuffer.h"

/// Named values kept as text, with typed reads and writes and a one-line flat text form that
/// carries render descriptions between deliverables:
/// "VERSION={2}:name={value}:..." with the entries in name order.
/// Problems are written as one "ERROR: YNameValueMap::..." line on standard error; the operation
/// then goes on with a default result.
class YNameValueMap {
public:
    /// Whether a typed read reports a missing name.
    enum Required { Optional = 0, Mandatory = 1 };

    /// Stands for an empty item inside list text.
    static const std::string NullTokenString;
    /// Marks a text whose lists are separated by ",".
    static const std::string Version1IdentifierString;
    /// Marks a text whose lists are separated by "&&"; every map made here writes it.
    static const std::string Version2IdentifierString;

    using Entries = std::map<std::string, std::string>;
    using const_iterator = Entries::const_iterator;

    /// An empty version-2 map that takes values over (moveValues set).
    YNameValueMap();
    /// The map parsed from a flat string, its entries readable any number of times.
    explicit YNameValueMap(const std::string& text);

    /// The flat string: the identifier of the map's version, then ":name={value}" per entry.
    std::string flatString() const;
    /// Replaces the entries by those of the flat string `text`; an empty text changes nothing.
    /// Malformed text is refused with an error line, leaves the map empty and gives false.
    bool flatString(const std::string& text);

    /// True when reads remove their entry and non-const setters empty the caller's value.
    bool moveValues() const { return m_moveValues; }
    void setMoveValues(bool move) { m_moveValues = move; }
    /// List text version: 1 separates items by ",", 2 by "&&".
    int version() const { return m_version; }
    void setVersion(int version) { m_version = version; }

    /// Entries in name order as (name, value text); the text is the one the flat string holds.
    const_iterator begin() const { return m_entries.begin(); }
    const_iterator end() const { return m_entries.end(); }
    /// The entry of `name`, or end().
    const_iterator find(const std::string& name) const { return m_entries.find(name); }
    std::size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }

    std::string getString(const std::string& name, Required required, const std::string& defaultValue);
    /// A value outside the 32-bit range is reported and gives `defaultValue`.
    int getInt(const std::string& name, Required required, int defaultValue);
    float getFloat(const std::string& name, Required required, float defaultValue);
    bool getBool(const std::string& name, Required required, bool defaultValue);
    /// Text that is not base64 is reported and gives an empty buffer.
    YBuffer getBuffer(const std::string& name, Required required);

    /// List reads: a non-negative `expectedCount` must match the number of items, else the list is
    /// empty; a missing optional name gives `expectedCount` copies of the default.
    std::vector<std::string> getStringList(const std::string& name, long expectedCount, Required required,
                                           std::string defaultValue);
    std::vector<int> getIntList(const std::string& name, long expectedCount, Required required,
                                int defaultValue);
    std::vector<float> getFloatList(const std::string& name, long expectedCount, Required required,
                                    float defaultValue);
    std::vector<bool> getBoolList(const std::string& name, long expectedCount, Required required,
                                  bool defaultValue);
    std::vector<YBuffer> getBufferList(const std::string& name, long expectedCount, Required required);

    /// Decodes the optional buffer entry `name` into elements of T (empty when missing).
    template <typename T>
    void getTypedVector(const std::string& name, std::vector<T>& out);

    /// Writes add an entry and give true; a name already present is reported and kept as it was,
    /// and so is a name the flat string cannot carry (see NameFitsFlatString).
    /// The non-const overloads empty the caller's value when moveValues is set.
    bool setInt(const std::string& name, int value);
    bool setFloat(const std::string& name, float value);
    bool setBool(const std::string& name, bool value);
    bool setString(const std::string& name, const std::string& value);
    bool setString(const std::string& name, std::string& value);
    bool setBuffer(const std::string& name, const YBuffer& value);
    bool setBuffer(const std::string& name, YBuffer& value);
    bool setStringList(const std::string& name, const std::vector<std::string>& values);
    bool setStringList(const std::string& name, std::vector<std::string>& values);
    bool setIntList(const std::string& name, const std::vector<int>& values);
    bool setIntList(const std::string& name, std::vector<int>& values);
    bool setFloatList(const std::string& name, const std::vector<float>& values);
    bool setFloatList(const std::string& name, std::vector<float>& values);
    bool setBoolList(const std::string& name, const std::vector<bool>& values);
    bool setBoolList(const std::string& name, std::vector<bool>& values);
    bool setBufferList(const std::string& name, const std::vector<YBuffer>& values);
    bool setBufferList(const std::string& name, std::vector<YBuffer>& values);

    /// False for a name holding '=', '{', '}' or a list separator ("," or "&&"): its entry would not
    /// read back from the flat string, nor would the entries after it.
    static bool NameFitsFlatString(const std::string& name);

    /// List text of `items` with `separator` between them; an empty item is written as
    /// NullTokenString, and characters that would cut or end the text are escaped.
    static std::string Join(const std::vector<std::string>& items, const std::string& separator);
    /// Join with the separator of the map's version (none when the version is neither 1 nor 2).
    std::string join(const std::vector<std::string>& items) const;
    /// Items of `text` cut at every character of `separators`, empty cuts dropped, NullTokenString
    /// read as the empty item, escapes undone.
    static std::vector<std::string> Split(const std::string& text, const std::string& separators);
    /// Split with the separator of the map's version (no items when it is neither 1 nor 2).
    std::vector<std::string> split(const std::string& text) const;
    /// Reads the entry "name={value}" that starts at `position` into `name` and `value` and leaves
    /// `position` after its closing brace; false, `position` unchanged, when no whole entry is there.
    static bool Next(std::string::const_iterator& position, std::string::const_iterator end,
                     std::string& name, std::string& value);

    /// Value text conversions, independent of the process locale.
    static std::string LongToString(long value);
    static long StringToLong(const std::string& text);
    /// Shortest "%g"-style text that reads back as the same double.
    static std::string DoubleToString(double value);
    /// Shortest "%g"-style text that reads back as the same float.
    static std::string FloatToString(float value);
    static double StringToDouble(const std::string& text);
    static bool StringSaysTrue(const std::string& text);

private:
    // The value text of `name`, removed when moveValues is set; false (and the missing-name
    // line when required) when absent.
    bool take(const char* operation, const std::string& name, Required required, std::string& text);
    // Reads the buffer entry `name` into `out`, reporting text that is not base64.
    bool takeBuffer(const char* operation, const std::string& name, Required required, YBuffer& out);
    // Adds the entry unless the name is present (then reports it and gives false).
    bool add(const char* operation, const std::string& name, std::string&& text);
    // Common steps of the list reads; `convert` turns one item into an element, false to refuse.
    template <typename T, typename Convert>
    std::vector<T> takeList(const char* operation, const std::string& name, long expectedCount,
                            Required required, const T& defaultValue, Convert convert);

    Entries m_entries;
    bool m_moveValues = true;
    int m_version = 2;
};

template <typename T>
void YNameValueMap::getTypedVector(const std::string& name, std::vector<T>& out) {
    YBuffer bytes;
    takeBuffer("getTypedVector", name, Optional, bytes);
    bytes.getToVector(out);
}
