#pragma once
// Parses a command's arguments against its syntax: flags, modes, command arguments and objects.
#include <maya/MAngle.h>
#include <maya/MApiNamespace.h>
#include <maya/MArgList.h>
#include <maya/MDistance.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MStringArray.h>
#include <maya/MSyntax.h>
#include <maya/MTime.h>

#include <memory>

namespace MayaInternal {
struct ParsedArgs;
}

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MArgParser {
public:
    MArgParser();
    // A bad argument list is reported by the host as one error line and gives a failing status.
    MArgParser(const MSyntax& syntax, const MArgList& argList, MStatus* status = nullptr);
    MArgParser(const MArgParser& other);
    MArgParser& operator=(const MArgParser& other);
    virtual ~MArgParser();

    bool isFlagSet(const char* flag, MStatus* status = nullptr) const;
    bool isEdit(MStatus* status = nullptr) const;
    bool isQuery(MStatus* status = nullptr) const;
    unsigned int numberOfFlagsUsed() const;
    unsigned int numberOfFlagUses(const char* flag) const;
    // The argument-list index of the i-th use of a flag.
    MStatus getFlagArgumentPosition(const char* flag, unsigned int i, unsigned int& position) const;
    // The arguments of the i-th use of a (multi-use) flag.
    MStatus getFlagArgumentList(const char* flag, unsigned int i, MArgList& args) const;

    MStatus getFlagArgument(const char* flag, unsigned int index, bool& result) const;
    MStatus getFlagArgument(const char* flag, unsigned int index, int& result) const;
    MStatus getFlagArgument(const char* flag, unsigned int index, double& result) const;
    MStatus getFlagArgument(const char* flag, unsigned int index, MString& result) const;
    MStatus getFlagArgument(const char* flag, unsigned int index, unsigned int& result) const;
    MStatus getFlagArgument(const char* flag, unsigned int index, MDistance& result) const;
    MStatus getFlagArgument(const char* flag, unsigned int index, MAngle& result) const;
    MStatus getFlagArgument(const char* flag, unsigned int index, MTime& result) const;
    bool flagArgumentBool(const char* flag, unsigned int index, MStatus* status = nullptr) const;
    int flagArgumentInt(const char* flag, unsigned int index, MStatus* status = nullptr) const;
    double flagArgumentDouble(const char* flag, unsigned int index, MStatus* status = nullptr) const;
    MString flagArgumentString(const char* flag, unsigned int index, MStatus* status = nullptr) const;
    MDistance flagArgumentMDistance(const char* flag, unsigned int index, MStatus* status = nullptr) const;
    MAngle flagArgumentMAngle(const char* flag, unsigned int index, MStatus* status = nullptr) const;
    MTime flagArgumentMTime(const char* flag, unsigned int index, MStatus* status = nullptr) const;

    MStatus getCommandArgument(unsigned int index, bool& result) const;
    MStatus getCommandArgument(unsigned int index, int& result) const;
    MStatus getCommandArgument(unsigned int index, double& result) const;
    MStatus getCommandArgument(unsigned int index, MString& result) const;
    MStatus getCommandArgument(unsigned int index, MDistance& result) const;
    MStatus getCommandArgument(unsigned int index, MAngle& result) const;
    MStatus getCommandArgument(unsigned int index, MTime& result) const;
    bool commandArgumentBool(unsigned int index, MStatus* status = nullptr) const;
    int commandArgumentInt(unsigned int index, MStatus* status = nullptr) const;
    double commandArgumentDouble(unsigned int index, MStatus* status = nullptr) const;
    MString commandArgumentString(unsigned int index, MStatus* status = nullptr) const;
    MDistance commandArgumentMDistance(unsigned int index, MStatus* status = nullptr) const;
    MAngle commandArgumentMAngle(unsigned int index, MStatus* status = nullptr) const;
    MTime commandArgumentMTime(unsigned int index, MStatus* status = nullptr) const;

    // The objects named on the command line; the active selection's names when none are and the syntax
    // uses the selection as default.
    MStatus getObjects(MStringArray& result) const;

private:
    friend class MArgDatabase;
    std::shared_ptr<MayaInternal::ParsedArgs> fParsed;
};

OPENMAYA_NAMESPACE_CLOSE
