#pragma once
// The base of translators of Maya DAG nodes: the node's path, transform and children.
#include "translators/NodeTranslator.h"

class DLLEXPORT CDagTranslator : public CNodeTranslator {
public:
    virtual void Init();
    virtual void AddUpdateCallbacks();

protected:
    CDagTranslator() : CNodeTranslator() {}
    virtual void Export(AtNode* atNode);
    virtual void ExportMotion(AtNode* atNode);

public:
    const MDagPath& GetMayaDagPath() const { return m_dagPath; }
    virtual bool IsRenderable() const;
    virtual bool ExportDagChildren() const { return true; }

protected:
    void ExportMatrix(AtNode* node);
    virtual void GetMatrix(AtMatrix& matrix);

    MDagPath m_dagPath;

private:
    virtual void CreateImplementation();
};
