#pragma once
// Callbacks on scene events; the message numbers are those of Maya 2022.
#include <maya/MApiNamespace.h>
#include <maya/MMessage.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MSceneMessage : public MMessage {
public:
    enum Message {
        kSceneUpdate = 0,
        kBeforeNew,
        kAfterNew,
        kBeforeImport,
        kAfterImport,
        kBeforeOpen,
        kAfterOpen,
        kBeforeFileRead,
        kAfterFileRead,
        kAfterSceneReadAndRecordEdits,
        kBeforeExport,
        kAfterExport,
        kBeforeSave,
        kAfterSave,
        kBeforeReference,
        kAfterReference,
        kBeforeRemoveReference,
        kAfterRemoveReference,
        kBeforeImportReference,
        kAfterImportReference,
        kBeforeExportReference,
        kAfterExportReference,
        kBeforeUnloadReference,
        kAfterUnloadReference,
        kBeforeSoftwareRender,
        kAfterSoftwareRender,
        kBeforeSoftwareFrameRender,
        kAfterSoftwareFrameRender,
        kSoftwareRenderInterrupted,
        kMayaInitialized,
        kMayaExiting,
        kBeforeNewCheck,
        kBeforeOpenCheck,
        kBeforeSaveCheck,
        kBeforeImportCheck,
        kBeforeExportCheck,
        kBeforeLoadReference,
        kAfterLoadReference,
        kBeforeLoadReferenceCheck,
        kBeforeReferenceCheck,
        kBeforeCreateReferenceCheck = kBeforeReferenceCheck,
        kBeforePluginLoad,
        kAfterPluginLoad,
        kBeforePluginUnload,
        kAfterPluginUnload,
        kBeforeCreateReference,
        kAfterCreateReference,
        kExportStarted,
        kBeforeLoadReferenceAndRecordEdits,
        kAfterLoadReferenceAndRecordEdits,
        kBeforeCreateReferenceAndRecordEdits,
        kAfterCreateReferenceAndRecordEdits,
        kLast
    };

    static MCallbackId addCallback(Message msg, MBasicFunction func, void* clientData = nullptr,
                                   MStatus* status = nullptr);
    static MCallbackId addCheckCallback(Message msg, MCheckFunction func, void* clientData = nullptr,
                                        MStatus* status = nullptr);
    // The callback may cancel the operation, or name another file for it through the file object.
    static MCallbackId addCheckFileCallback(Message msg, MCheckFileFunction func, void* clientData = nullptr,
                                            MStatus* status = nullptr);
    // Reference messages with the reference node (null before it exists) and the referenced file.
    static MCallbackId addReferenceCallback(Message msg, MObjectFileFunction func, void* clientData = nullptr,
                                            MStatus* status = nullptr);
    // Reference checks with the reference node and the file, which the callback may cancel or change.
    static MCallbackId addCheckReferenceCallback(Message msg, MCheckObjectFileFunction func,
                                                 void* clientData = nullptr, MStatus* status = nullptr);
    static MCallbackId addStringArrayCallback(Message msg, MStringArrayFunction func,
                                              void* clientData = nullptr, MStatus* status = nullptr);
};

OPENMAYA_NAMESPACE_CLOSE
