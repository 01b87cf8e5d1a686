#pragma once
// The parameter list of one RenderMan Interface call: inline declarations and value pointers in
// parallel, plus the names that count as declared so no parameter goes in twice.

#include <cstddef>
#include <list>
#include <set>
#include <string>
#include <vector>

/// Owns the declaration texts and the string-pointer arrays it builds; numeric values are borrowed
/// and must outlive every use of the lists. Not copyable (`tokens` point into this object's own
/// texts); moving keeps every pointer valid because list nodes and vector buffers move as they are.
class ymsRmanTokenStorage {
public:
    /// Stands in `valueCounts` for a parameter added without a count.
    static constexpr std::size_t kUnknownCount = static_cast<std::size_t>(-1);

    std::set<std::string> declaredNames;
    std::vector<const char*> tokens;
    std::list<std::string> tokenTexts;
    std::vector<const void*> values;
    std::list<std::vector<const char*>> stringArrays;
    /// Per parameter, how many scalar items (floats, ints or string pointers) lie behind its value
    /// pointer, or kUnknownCount; a consumer checks what a declaration needs against it.
    std::vector<std::size_t> valueCounts;

    ymsRmanTokenStorage() = default;
    ymsRmanTokenStorage(const ymsRmanTokenStorage&) = delete;
    ymsRmanTokenStorage& operator=(const ymsRmanTokenStorage&) = delete;
    ymsRmanTokenStorage(ymsRmanTokenStorage&&) = default;
    ymsRmanTokenStorage& operator=(ymsRmanTokenStorage&&) = default;

    /// Number of parameters, the count a RenderMan call takes beside `tokens` and `values`.
    int count() const { return static_cast<int>(tokens.size()); }

    bool IsAlreadyDeclared(const char* name) const;
    /// Reserves `name`, so shader attributes of that name are left out.
    void BlockDeclaration(const char* name);
    /// Appends one parameter; its last word (after trailing blanks are dropped) becomes declared.
    void AddTokenValuePair(const char* declaration, const void* value);
    /// The same, recording how many scalar items `value` holds.
    void AddTokenValuePair(const char* declaration, const void* value, std::size_t valueCount);
    /// Replaces the value of the first parameter whose declaration is exactly `declaration`.
    bool replaceValue(const std::string& declaration, void* value);
    /// `result` becomes `first`'s parameters followed by `second`'s, borrowing their values.
    static void merge(ymsRmanTokenStorage& first, ymsRmanTokenStorage& second, ymsRmanTokenStorage& result);

    /// Appends a parameter whose name the caller has already entered in `declaredNames`.
    void appendParameter(const std::string& declaration, const void* value, std::size_t valueCount);
};
