#pragma once
// A file name with a search path: raw (as given), expanded (environment variables replaced) and resolved
// (found by the resolve method) forms.
#include <maya/MApiNamespace.h>
#include <maya/MStatus.h>
#include <maya/MString.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MFileObject {
public:
    enum MFileResolveMethod {
        kNone = (1 << 0),
        kExact = (1 << 1),
        kDirMap = (1 << 2),
        kReferenceMappings = (1 << 3),
        kRelative = (1 << 4),
        kBaseName = (1 << 5),
        kInputFile = kExact | kDirMap | kRelative | kBaseName,
        kInputReference = kInputFile | kReferenceMappings,
        kStrict = kExact | kDirMap
    };

    MFileObject() = default;
    MFileObject(const MFileObject& other) = default;
    virtual ~MFileObject() = default;
    MFileObject& operator=(const MFileObject& other) = default;

    MStatus setRawName(const MString& fileName);
    MStatus setRawPath(const MString& filePath);
    MStatus setRawFullName(const MString& fullFileName);
    MStatus overrideResolvedFullName(const MString& fullFileName, bool reresolveType = false);

    MString rawName() const;
    MString rawPath() const;
    MString rawFullName() const;
    MString expandedPath() const;
    MString expandedFullName() const;
    MString resolvedName() const;
    MString resolvedPath() const;
    MString resolvedFullName() const;

    bool isSet() const;
    unsigned int pathCount();
    MString ithPath(unsigned int index);
    MString ithFullName(unsigned int index);
    bool exists();
    bool exists(unsigned int index);

    static bool isAbsolutePath(const MString& fileName);
    static MString getResolvedFullName(const MString& rawFullName);
    static MString getResolvedFullName(const MString& rawFullName, bool& exists,
                                       MFileResolveMethod method = kNone);

private:
    MString fName, fPath, fOverride;
};

OPENMAYA_NAMESPACE_CLOSE
