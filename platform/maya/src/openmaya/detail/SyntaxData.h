#pragma once
// What an MSyntax holds: flags, positional arguments, object format and modes.
#include <maya/MSyntax.h>

#include <climits>
#include <string>
#include <vector>

namespace MayaInternal {

struct FlagSyntax {
    std::string shortName;  // with its "-"
    std::string longName;   // with its "-"
    std::vector<MSyntax::MArgType> args;
    bool multiUse = false;
    // In query mode a flag takes no arguments unless made to take them (optionally).
    bool queryWithArgs = false;
    bool queryArgsOptional = false;
};

struct SyntaxData {
    std::vector<FlagSyntax> flags;
    std::vector<MSyntax::MArgType> args;
    MSyntax::MObjectFormat objectFormat = MSyntax::kNone;
    unsigned int minObjects = 0;
    unsigned int maxObjects = UINT_MAX;
    bool selectionAsDefault = false;
    bool query = false;
    bool edit = false;

    // The flag a name (short or long, with or without "-") denotes, or null.
    const FlagSyntax* find(const std::string& name) const;
    FlagSyntax* find(const std::string& name);
};

}  // namespace MayaInternal
