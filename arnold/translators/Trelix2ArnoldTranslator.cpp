// The braid core node's translator: the node choice, the transform with the braid set's parent
// frame, the curve arrays over the motion steps, the fibers and the shader.
#include "Trelix2ArnoldTranslator.h"
#include "TranslatorMaterial.h"

#include "MayaBraidCoreNode.h"
#include "TrelixBraidArrays.h"
#include "core/BraidSet.h"

#include <ai_array.h>
#include <ai_msg.h>
#include <maya/MFnDependencyNode.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Arnold arrays count motion keys in eight bits.
constexpr unsigned kMaxMotionKeys = 255;

}  // namespace

void* Trelix2ArnoldTranslator::creator() { return new Trelix2ArnoldTranslator(); }

void Trelix2ArnoldTranslator::Init() { CShapeTranslator::Init(); }

bool Trelix2ArnoldTranslator::useProcedural() const { return IsFileExport(); }

AtNode* Trelix2ArnoldTranslator::CreateArnoldNodes() {
    return AddArnoldNode(useProcedural() ? "TrelixArnoldProcedural" : "curves", "braids");
}

const MayaBraidCoreNode* Trelix2ArnoldTranslator::coreNode() const {
    // Pulling outUpToDate makes Maya evaluate the node, so that its braid set is current.
    MStatus status;
    const MPlug upToDate = FindMayaPlug(MString("outUpToDate"), &status);
    if (status) (void)upToDate.asBool();
    const MFnDependencyNode fn(GetMayaObject(), &status);
    if (!status || fn.typeId() != MayaBraidCoreNode::id) return nullptr;
    return static_cast<const MayaBraidCoreNode*>(fn.userNode());
}

unsigned Trelix2ArnoldTranslator::motionKeys() const {
    return std::max(1u, std::min(GetNumMotionSteps(), kMaxMotionKeys));
}

void Trelix2ArnoldTranslator::Export(AtNode* node) {
    AiMsgInfo("[Trelix2Arnold] Exporting %s", GetMayaNodeName().asChar());
    ExportMatrix(node);
    ProcessRenderFlags(node);
    ExportLightLinking(node);

    if (const MayaBraidCoreNode* core = coreNode()) {
        if (useProcedural())
            createProcedural(node, *core);
        else
            createFibers(node, *core);
    }

    if (!RequiresShaderExport()) return;
    AtNode* shader = mavo2arnold::exportConnectedMaterial(*this);
    if (shader == nullptr) {
        // A render update exports again: the hair shader made the first time is reused.
        shader = GetArnoldNode("shader");
        if (shader == nullptr) shader = AddArnoldNode("standard_hair", "shader");
        mavo2arnold::fillDefaultHairShader(*this, shader, "trelix_standard_hair_", "pheomelaninEumelaninMix");
    }
    AiNodeSetPtr(node, AtString("shader"), shader);
}

void Trelix2ArnoldTranslator::ExportMotion(AtNode* node) {
    if (useProcedural()) {
        const unsigned step = GetMotionStep();
        const MayaBraidCoreNode* core = coreNode();
        // Steps past Arnold's keys were announced at Export and are not written.
        if (core != nullptr && step < motionKeys()) {
            std::string why;
            if (!store_braid_cv_key(node, core->getAllBraids(), static_cast<int>(step), why))
                AiMsgWarning("[Trelix2Arnold] %s: motion step %u is not exported (%s); its key keeps the pose of the export",
                             GetMayaNodeName().asChar(), step, why.c_str());
        }
    }
    CDagTranslator::ExportMotion(node);
}

void Trelix2ArnoldTranslator::PostExport(AtNode*) {}
bool Trelix2ArnoldTranslator::RequiresMotionData() { return CShapeTranslator::RequiresMotionData(); }
void Trelix2ArnoldTranslator::AddUpdateCallbacks() { CShapeTranslator::AddUpdateCallbacks(); }
bool Trelix2ArnoldTranslator::DependsOnOutputPlug() { return false; }
bool Trelix2ArnoldTranslator::ExportDagChildren() const { return true; }
void Trelix2ArnoldTranslator::ExportShaders() {}

void Trelix2ArnoldTranslator::GetMatrix(AtMatrix& matrix) {
    const MayaBraidCoreNode* core = coreNode();
    AtMatrix transform;
    CDagTranslator::GetMatrix(transform);
    if (core == nullptr) {
        matrix = transform;
        return;
    }
    // The fibers live in the braid set's parent frame.
    AtMatrix frame;
    const auto& f = core->getAllBraids().parentFrame;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) frame[r][c] = static_cast<float>(f[r][c]);
    matrix = AiM4Mult(transform, frame);
}

void Trelix2ArnoldTranslator::createProcedural(AtNode* node, const MayaBraidCoreNode& core) {
    const orvo::trelix::BraidSet& braids = core.getAllBraids();
    AiNodeSetInt(node, AtString("num_braids"), static_cast<int>(braids.getNumBraids()));
    const unsigned steps = GetNumMotionSteps();
    const unsigned keys = motionKeys();
    if (steps > keys)
        AiMsgWarning("[Trelix2Arnold] %s: %u motion steps are more than the %u keys an Arnold array holds; the first %u "
                     "are exported",
                     GetMayaNodeName().asChar(), steps, keys, keys);
    const unsigned step = std::min(GetMotionStep(), keys - 1);
    serialize_braid_curvedata(node, "mainCurve", braids, static_cast<int>(keys), static_cast<int>(step));
    // Every other key starts as this pose, so that a key the motion export refuses or never
    // reaches still holds a whole braid set.
    AtArray* cvs = AiNodeGetArray(node, AtString("mainCurve_cvs"));
    if (cvs != nullptr && keys > 1 && AiArrayGetNumElements(cvs) > 0) {
        const std::size_t count = AiArrayGetNumElements(cvs);
        const auto* values = static_cast<const float*>(AiArrayMapConst(cvs)) + std::size_t(step) * count;
        const std::vector<float> pose(values, values + count);
        AiArrayUnmapConst(cvs);
        for (unsigned k = 0; k < keys; ++k)
            if (k != step) AiArraySetKey(cvs, static_cast<uint8_t>(k), pose.data());
    }
    serialize_braid_curvedata(node, "refCurve", braids, 1, 0);
    createFiberProperties(node, braids);
}

void Trelix2ArnoldTranslator::createFiberProperties(AtNode* node, const orvo::trelix::BraidSet& braids) const {
    serialize_braid_properties(node, braids);
}

void Trelix2ArnoldTranslator::createFibers(AtNode* node, const MayaBraidCoreNode& core) const {
    ::createFibers(node, core.getAllBraids());
}
