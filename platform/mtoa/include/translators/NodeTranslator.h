#pragma once
// The base of every MtoA translator: one Maya node turned into one or more Arnold nodes.
#include "extension/AbTranslator.h"
#include "platform/Platform.h"

#include <ai_matrix.h>
#include <ai_nodes.h>

#include <maya/MDagPath.h>
#include <maya/MMatrix.h>
#include <maya/MObject.h>
#include <maya/MPlug.h>
#include <maya/MStatus.h>
#include <maya/MString.h>

class CNodeTranslatorImpl;
class CArnoldSession;

class DLLEXPORT CNodeTranslator {
    friend class CArnoldSession;
    friend class CExtension;
    friend class CExtensionImpl;
    friend class CNodeTranslatorImpl;

protected:
    virtual void Init() {}
    virtual AtNode* CreateArnoldNodes() = 0;
    virtual void Export(AtNode* node);
    virtual void ExportMotion(AtNode*) {}
    virtual void PostExport(AtNode*) {}

public:
    virtual bool RequiresMotionData() { return false; }
    virtual void NodeChanged(MObject& node, MPlug& plug);
    virtual void RequestUpdate();

protected:
    virtual void AddUpdateCallbacks();
    virtual void Delete();
    virtual bool DependsOnOutputPlug() { return false; }

    AtNode* AddArnoldNode(const char* type, const char* tag = NULL);

public:
    MObject GetMayaObject() const;
    AtNode* GetArnoldNode(const char* tag = NULL);
    bool IsExported() const;
    bool IsExportingMotion() const;
    MPlug FindMayaPlug(const MString& attrName, MStatus* ReturnStatus = NULL) const;
    AtNode* ExportConnectedNode(const MPlug& outputPlug);
    unsigned int GetMotionStep() const;
    unsigned int GetNumMotionSteps() const;
    bool IsLocalMotionBlurEnabled() const;
    MString GetMayaNodeName() const;

    static void ConvertMatrix(AtMatrix& matrix, const MMatrix& mayaMatrix);

    double GetExportFrame() const;
    bool IsMotionBlurEnabled(int type = 0xFFFF) const;
    bool IsFileExport() const;
    const double* GetMotionFrames(unsigned int& count) const;

    virtual ~CNodeTranslator();

protected:
    CNodeTranslator();

    CNodeTranslatorImpl* m_impl;

private:
    virtual void CreateImplementation();
    CNodeTranslator(const CNodeTranslator&) = delete;
    CNodeTranslator& operator=(const CNodeTranslator&) = delete;
};
