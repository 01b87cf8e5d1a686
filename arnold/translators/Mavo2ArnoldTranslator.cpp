// The fur node's translator: the node choice, the transform, the render archive and the shader.
#include "Mavo2ArnoldTranslator.h"
#include "TranslatorMaterial.h"

#include "YMavoFur.h"
#include "YNameValueMap.h"
#include "YmMavoArchive.h"
#include "YmMavoFurNode.h"

#include <ai_array.h>
#include <ai_msg.h>
#include <maya/MAnimControl.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MPlugArray.h>
#include <maya/MTime.h>

#include <cfloat>
#include <cmath>
#include <iostream>
#include <new>
#include <string>

namespace {

// Arnold arrays count motion keys in eight bits.
constexpr unsigned kMaxMotionKeys = 255;

Ybbox3<float> emptyBox() {
    return Ybbox3<float>(Yvec3<float>(FLT_MAX, FLT_MAX, FLT_MAX), Yvec3<float>(-FLT_MAX, -FLT_MAX, -FLT_MAX));
}

}  // namespace

void* Mavo2ArnoldTranslator::creator() { return new Mavo2ArnoldTranslator(); }

void Mavo2ArnoldTranslator::Init() { CShapeTranslator::Init(); }

bool Mavo2ArnoldTranslator::rendersNothing() const {
    return YmMavoArchive::rendersNothing(GetMayaDagPath());
}

bool Mavo2ArnoldTranslator::useProcedural() const {
    // A node with nothing to render gets no procedural: its archive would stop before naming the
    // groom, and the procedural would fail on it at render time.
    return IsFileExport() && YmMavoFurNode::isGroomFilePathValid(GetMayaObject()) && !rendersNothing();
}

AtNode* Mavo2ArnoldTranslator::CreateArnoldNodes() {
    return AddArnoldNode(useProcedural() ? "MavoArnoldProcedural" : "curves", "mavo");
}

void Mavo2ArnoldTranslator::Export(AtNode* node) {
    AiMsgInfo("[Mavo2Arnold] Exporting %s", GetMayaNodeName().asChar());
    ExportMatrix(node);
    ProcessRenderFlags(node);
    ExportLightLinking(node);

    YmMavoFurNode* furNode = YmMavoFurNode::furNode(GetMayaObject());
    YMavoFur* fur = furNode != nullptr ? furNode->fur(true) : nullptr;
    if (fur != nullptr) {
        if (useProcedural())
            createProcedural(node, *fur);
        else if (IsFileExport() && rendersNothing())
            AiMsgInfo(
                "[Mavo2Arnold] %s renders nothing (templated, rendering off, or neither strands nor debris "
                "shown in renders): its curves node is left empty",
                GetMayaNodeName().asChar());
        else
            curvesFromStrands(node, *fur);
    }

    if (!RequiresShaderExport()) return;
    AtNode* shader = mavo2arnold::exportConnectedMaterial(*this);
    if (shader == nullptr) {
        shader = AddArnoldNode("standard_hair");
        mavo2arnold::fillDefaultHairShader(*this, shader, "mavo_standard_hair_", "eumelaninPheomelaninMix");
    }
    AiNodeSetPtr(node, AtString("shader"), shader);
}

void Mavo2ArnoldTranslator::ExportMotion(AtNode* node) { CDagTranslator::ExportMotion(node); }
void Mavo2ArnoldTranslator::PostExport(AtNode*) {}
bool Mavo2ArnoldTranslator::RequiresMotionData() { return CShapeTranslator::RequiresMotionData(); }
void Mavo2ArnoldTranslator::AddUpdateCallbacks() { CShapeTranslator::AddUpdateCallbacks(); }
bool Mavo2ArnoldTranslator::DependsOnOutputPlug() { return false; }
bool Mavo2ArnoldTranslator::ExportDagChildren() const { return true; }

void Mavo2ArnoldTranslator::GetMatrix(AtMatrix& matrix) {
    // The plain curves are in the fur's local space, which the surface transformation carries to
    // world space. The procedural rebuilds its strands in world space already, so its node keeps
    // the identity: the surface transformation again would move the hair twice.
    MMatrix m;
    YmMavoFurNode* furNode = useProcedural() ? nullptr : YmMavoFurNode::furNode(GetMayaObject());
    YMavoFur* fur = furNode != nullptr ? furNode->fur(false) : nullptr;
    if (fur != nullptr) {
        const Yhmat3<double>& s = fur->surfaceMatrix();
        for (unsigned r = 0; r < 4; ++r)
            for (unsigned c = 0; c < 4; ++c) m[r][c] = s(int(r), int(c));
    }
    ConvertMatrix(matrix, m);
}

void Mavo2ArnoldTranslator::ExportShaders() { std::cerr << "Mavo2ArnoldTranslator::ExportShaders" << std::endl; }

void Mavo2ArnoldTranslator::curvesFromStrands(AtNode* node, YMavoFur& fur) {
    mavo2arnold::writeCurves(node, fur, FindMayaPlug(MString("ribbons")).asBool());
}

void Mavo2ArnoldTranslator::createProcedural(AtNode* node, YMavoFur&) {
    YmMavoArchive archive(GetMayaDagPath());
    // An archive past what the process can take leaves the procedural without args, as one that could
    // not be gathered: a render of it renders nothing rather than half the groom.
    std::string why;
    if (!archive.memoryFits(why)) {
        AiMsgWarning("[Mavo2Arnold] %s: %s The procedural node has no args.", GetMayaNodeName().asChar(),
                     why.c_str());
        return;
    }
    try {
        gatherProcedural(node, archive);
    } catch (const std::bad_alloc&) {
        AiMsgWarning(
            "[Mavo2Arnold] %s: the render archive ran out of memory; the procedural node has no args.",
            GetMayaNodeName().asChar());
    }
}

void Mavo2ArnoldTranslator::gatherProcedural(AtNode* node, YmMavoArchive& archive) {
    archive.init();
    archive.setMotionModeToUseSamples();
    const int phase = FindMayaPlug(MString("phase")).asInt();
    unsigned steps = GetNumMotionSteps();
    if (phase == 1 && steps > 1 && IsLocalMotionBlurEnabled() && IsMotionBlurEnabled(0xffff)) {
        unsigned count = 0;
        const double* frames = GetMotionFrames(count);
        if (frames != nullptr && count > 0) {
            if (steps > kMaxMotionKeys) {
                AiMsgWarning("[Mavo2Arnold] %s: %u motion steps are more than the %u keys an Arnold array holds; "
                             "the first %u are exported",
                             GetMayaNodeName().asChar(), steps, kMaxMotionKeys, kMaxMotionKeys);
                steps = kMaxMotionKeys;
            }
            const float t0 = static_cast<float>(frames[0]);
            const float t1 = static_cast<float>(frames[count - 1]);
            // The archive records each sample at Maya's current time, so each is taken with Maya at
            // its own motion frame; the export frame is restored afterwards.
            const MTime before = MAnimControl::currentTime();
            for (unsigned i = 0; i < steps; ++i) {
                const double at = steps > 1 ? double(t0) + (double(t1) - double(t0)) * double(i) / double(steps - 1) : t0;
                MAnimControl::setCurrentTime(MTime(at, MTime::uiUnit()));
                Ybbox3<float> box = emptyBox();
                archive.sample(i, steps, t0, t1, box);
            }
            MAnimControl::setCurrentTime(before);
        }
    } else {
        const float f = static_cast<float>(GetExportFrame());
        Ybbox3<float> box = emptyBox();
        archive.sample(0, 1, f, f, box);
    }
    // An archive whose gathering failed (state 1: no node, the record phase, a deformer that refused)
    // still serializes, but into args the procedural cannot render from: it is treated as unset.
    YNameValueMap map;
    if (archive.state() != 1 && archive.serializeForRender(map)) {
        AiNodeSetStr(node, AtString("args"), AtString(map.flatString().c_str()));
    } else {
        std::cerr << "Mavo2ArnoldTranslator::createProcedural: could not set args" << std::endl;
        AiMsgWarning("[Mavo2Arnold] %s: the render archive could not be gathered or serialized; the procedural node has no args",
                     GetMayaNodeName().asChar());
    }
}
