#pragma once
// The base of translators of renderable Maya shapes: motion, render flags, light links, shaders.
#include "translators/DagTranslator.h"

class DLLEXPORT CShapeTranslator : public CDagTranslator {
public:
    virtual void Init();
    virtual bool RequiresMotionData();
    virtual void AddUpdateCallbacks();
    virtual void ExportShaders() {}

protected:
    virtual void ProcessRenderFlags(AtNode* node);
    void ExportLightLinking(AtNode* polymesh);
    static bool RequiresShaderExport();

protected:
    bool m_motion = false;
    bool m_motionDeform = false;
};
