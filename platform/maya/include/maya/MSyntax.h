#pragma once
// The flags, arguments and objects a command accepts.
#include <maya/MApiNamespace.h>
#include <maya/MStatus.h>
#include <maya/MString.h>

#include <memory>

namespace MayaInternal {
struct SyntaxData;
struct ApiAccess;
}  // namespace MayaInternal

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MSyntax {
public:
    enum MArgType {
        kInvalidArgType = 0,
        kNoArg,
        kBoolean,
        kLong,
        kDouble,
        kString,
        kUnsigned,
        kDistance,
        kAngle,
        kTime,
        kSelectionItem,
        kLastArgType
    };
    enum MObjectFormat { kInvalidObjectFormat = 0, kNone, kStringObjects, kSelectionList, kLastObjectFormat };

    MSyntax();
    // Copies share one description, as the host's syntax handles do: a context command's appendSyntax adds
    // flags through the copy syntax() returns.
    MSyntax(const MSyntax& other);
    MSyntax& operator=(const MSyntax& other);
    virtual ~MSyntax();

    // A flag with its short and long names (both with their "-") and up to six argument types.
    MStatus addFlag(const char* shortName, const char* longName, MArgType argType1 = kNoArg,
                    MArgType argType2 = kNoArg, MArgType argType3 = kNoArg, MArgType argType4 = kNoArg,
                    MArgType argType5 = kNoArg, MArgType argType6 = kNoArg);
    MStatus makeFlagMultiUse(const char* flagName);
    MStatus makeFlagQueryWithFullArgs(const char* flagName, bool listArgsOptional);
    // A positional command argument, after the flags.
    MStatus addArg(MArgType arg);
    MStatus setObjectType(MObjectFormat objectFormat, unsigned int minimumObjects = 0);
    MStatus setObjectType(MObjectFormat objectFormat, unsigned int minimumObjects,
                          unsigned int maximumObjects);
    void useSelectionAsDefault(bool useSelectionList = false);
    void setMinObjects(unsigned int minimumObjectCount);
    void setMaxObjects(unsigned int maximumObjectCount);
    unsigned int minObjects() const;
    unsigned int maxObjects() const;
    void enableQuery(bool supportsQuery = true);
    void enableEdit(bool supportsEdit = true);
    bool canQuery() const;
    bool canEdit() const;
    static const char* className() { return "MSyntax"; }

private:
    friend struct MayaInternal::ApiAccess;
    std::shared_ptr<MayaInternal::SyntaxData> fData;
};

OPENMAYA_NAMESPACE_CLOSE
