// RenderMan parameter lists: declarations, value pointers and the set of declared names.
#include "ymsRmanTokenStorage.h"

#include <iostream>

bool ymsRmanTokenStorage::IsAlreadyDeclared(const char* name) const {
    return name != nullptr && declaredNames.count(name) != 0;
}

void ymsRmanTokenStorage::BlockDeclaration(const char* name) {
    if (name != nullptr) declaredNames.insert(name);
}

void ymsRmanTokenStorage::AddTokenValuePair(const char* declaration, const void* value) {
    AddTokenValuePair(declaration, value, kUnknownCount);
}

void ymsRmanTokenStorage::AddTokenValuePair(const char* declaration, const void* value,
                                            std::size_t valueCount) {
    std::string text = declaration != nullptr ? declaration : "";
    const std::size_t last = text.find_last_not_of(' ');
    if (last == std::string::npos) {
        std::cerr << "Invalid Token Declaration - All Spaces" << std::endl;
        return;
    }
    text.erase(last + 1);
    const std::size_t blank = text.rfind(' ');
    declaredNames.insert(blank == std::string::npos ? text : text.substr(blank + 1));
    appendParameter(text, value, valueCount);
}

void ymsRmanTokenStorage::appendParameter(const std::string& declaration, const void* value,
                                          std::size_t valueCount) {
    tokenTexts.push_back(declaration);
    tokens.push_back(tokenTexts.back().c_str());
    values.push_back(value);
    valueCounts.push_back(valueCount);
}

bool ymsRmanTokenStorage::replaceValue(const std::string& declaration, void* value) {
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (declaration == tokens[i]) {
            values[i] = value;
            // The new value comes without a count; a consumer must not trust the old one.
            valueCounts[i] = kUnknownCount;
            return true;
        }
    }
    return false;
}

void ymsRmanTokenStorage::merge(ymsRmanTokenStorage& first, ymsRmanTokenStorage& second,
                                ymsRmanTokenStorage& result) {
    // Built aside so that a result that is also an input still reads its own parameters; the
    // string arrays such an input owns move along, since the merged values point into them.
    ymsRmanTokenStorage merged;
    for (const ymsRmanTokenStorage* from : {&first, &second})
        for (std::size_t i = 0; i < from->tokens.size(); ++i)
            merged.AddTokenValuePair(from->tokens[i], from->values[i], from->valueCounts[i]);
    if (&result == &first || &result == &second)
        merged.stringArrays.splice(merged.stringArrays.end(), result.stringArrays);
    result = std::move(merged);
}
