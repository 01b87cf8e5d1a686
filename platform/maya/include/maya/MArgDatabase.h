#pragma once
// Argument parser that also resolves objects and selection-item arguments to selection lists.
#include <maya/MApiNamespace.h>
#include <maya/MArgParser.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MSelectionList;

class MArgDatabase : public MArgParser {
public:
    MArgDatabase() = default;
    MArgDatabase(const MSyntax& syntax, const MArgList& argList, MStatus* status = nullptr);

    using MArgParser::getCommandArgument;
    using MArgParser::getFlagArgument;
    using MArgParser::getObjects;
    MStatus getFlagArgument(const char* flag, unsigned int index, MSelectionList& result) const;
    MStatus getCommandArgument(unsigned int index, MSelectionList& result) const;
    // The objects named on the command line; the active selection when none are and the syntax uses the
    // selection as default.
    MStatus getObjects(MSelectionList& result) const;
};

OPENMAYA_NAMESPACE_CLOSE
