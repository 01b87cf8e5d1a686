#pragma once
// The braid code's one JSON parser: callback-driven, on writable NUL-terminated text, and the
// upgrade of stored braid properties to the current format version.
#include <cstddef>
#include <cstdint>
#include <string>

namespace orvo::trelix {

/// The parser's callbacks, in slot order. Any slot may be null: a null "make" callback makes a
/// null value or handle. Values and handles are opaque to the parser.
struct JSONParserEnv {
    void* (*makeArray)(void* user);
    void* (*makeObject)(void* user);
    void* (*makeNull)(void* user);
    void* (*makeBool)(void* user, int value);
    void* (*makeInteger)(void* user, std::int64_t value);
    void* (*makeDouble)(void* user, double value);
    /// The raw text between the quotes, escapes undecoded.
    void* (*makeString)(void* user, const char* text);
    void* (*makeArrayValue)(void* user, void* array);
    void* (*makeObjectValue)(void* user, void* object);
    void (*addValueToArray)(void* user, void* array, void* value);
    /// The raw key text, escapes undecoded.
    void (*addRecordToObject)(void* user, void* object, const char* key, void* value);
    void* user;
};

/// Error codes of a parse result (in its top three bits).
enum JSONError : unsigned {
    JSONErrorArray = 1,       ///< ',' or ']' expected after an element, or nesting too deep
    JSONErrorObject = 2,      ///< ',' or '}' expected after a member, or nesting too deep
    JSONErrorNumber = 3,      ///< nothing converted, or a letter or digit right after the number
    JSONErrorString = 4,      ///< no closing quote, or a key that does not start with a quote
    JSONErrorUnexpected = 5,  ///< no value starts here
    JSONErrorColon = 6,       ///< ':' expected after a key
};

/// Arrays and objects nested deeper than this fail (code 1 or 2 at the opening bracket) instead of
/// recursing past the thread's stack.
constexpr std::size_t kMaxJSONDepth = 512;

/// Parses one value at the start of `text` (after whitespace) and stores the callbacks' value in
/// *value. Success: the address just after the value (trailing whitespace not consumed). Failure:
/// the address of the fault with the error code times 2^61 added. During makeString and
/// addRecordToObject the closing quote is a NUL; the text is restored before the parser returns.
std::uintptr_t JSONParseValue(void** value, char* text, const JSONParserEnv* env);

inline bool JSONResultIsError(std::uintptr_t r) {
    return (r >> 61) != 0;
}
inline unsigned JSONResultCode(std::uintptr_t r) {
    return static_cast<unsigned>(r >> 61);
}
inline const char* JSONResultPosition(std::uintptr_t r) {
    return reinterpret_cast<const char*>(r & ((std::uintptr_t(1) << 61) - 1));
}

/// Brings stored braid properties to the current version: `NumSamples` becomes a `SamplingRate`
/// over the stored reference curve (4 without a usable one, or for a negative count) with
/// `MaxNumSamples` 5000, and `BraidAttribVersion` becomes 2. Text that is not one JSON object, or
/// is already at version 2 or above, comes back unchanged. The caller's text is never written.
/// A `NumSamples` whose text does not begin with a number (a string, an object, true) throws
/// std::invalid_argument, as the standard conversion does; callers report it.
std::string UpdateSerializedBraidPropsToLatestVersion(const char* text);

}  // namespace orvo::trelix
