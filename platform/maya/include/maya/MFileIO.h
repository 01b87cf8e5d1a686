#pragma once
// Scene file operations: new, open, save, import, export and references, and what is being read now.
#include <maya/MApiNamespace.h>
#include <maya/MStatus.h>
#include <maya/MString.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MObject;
class MStringArray;

class MFileIO {
public:
    enum ReferenceMode { kLoadDefault, kLoadAllReferences, kLoadNoReferences };

    MFileIO() = default;
    MFileIO(const MString& fileName);
    virtual ~MFileIO() = default;

    static MString currentFile();
    static MStatus setCurrentFile(const MString& fileName);
    static MString fileType();

    static MStatus newFile(bool force = false);
    static MStatus open(const MString& fileName, const char* type = nullptr, bool force = false,
                        ReferenceMode refMode = kLoadDefault, bool ignoreVersion = false);
    static MStatus save(bool force = false);
    static MStatus saveAs(const MString& fileName, const char* type = nullptr, bool force = false);
    static MStatus importFile(const MString& fileName, const char* type = nullptr,
                              bool preserveReferences = false, const char* nameSpace = nullptr,
                              bool ignoreVersion = false);
    static MStatus exportAll(const MString& fileName, const char* type = nullptr,
                             bool preserveReferences = false);
    static MStatus reference(const MString& fileName, bool deferReference = false, bool lockReference = false,
                             const MString& nameSpace = "");
    static MStatus getReferences(MStringArray& references, bool wantUnresolvedNames = false);
    static MString loadReference(const MString& referenceFileName, MStatus* returnStatus = nullptr);
    static MString loadReferenceByNode(const MString& referenceNodeName, MStatus* returnStatus = nullptr);
    static MString loadReferenceByNode(MObject& referenceNode, MStatus* returnStatus = nullptr);
    static MString unloadReference(const MString& referenceFileName, MStatus* returnStatus = nullptr);
    static MString unloadReferenceByNode(const MString& referenceNodeName, MStatus* returnStatus = nullptr);
    static MString unloadReferenceByNode(MObject& referenceNode, MStatus* returnStatus = nullptr);
    static MString getReferenceFileByNode(MObject& referenceNode, MStatus* returnStatus = nullptr);

    static bool isReadingFile();
    static bool isWritingFile();
    static bool isOpeningFile();
    static bool isNewingFile();
    static bool isImportingFile();
    static bool isReferencingFile();

    static MString beforeOpenFilename(MStatus* ReturnStatus = nullptr);
    static MString beforeImportFilename(MStatus* ReturnStatus = nullptr);
    static MString beforeSaveFilename(MStatus* ReturnStatus = nullptr);
    static MString beforeExportFilename(MStatus* ReturnStatus = nullptr);
    static MString beforeReferenceFilename(MStatus* ReturnStatus = nullptr);
};

OPENMAYA_NAMESPACE_CLOSE
