// The translator bases: the services a translator calls, over the session that runs it.
#include "Detail.h"

#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MPlugArray.h>

#include <algorithm>
#include <cmath>

namespace {
const CArnoldSession& sessionOf(const CNodeTranslatorImpl* impl) {
    static const CArnoldSession none(nullptr, mtoasim::Options());
    if (impl != nullptr && impl->session != nullptr) return *impl->session;
    return CArnoldSession::active != nullptr ? *CArnoldSession::active : none;
}
}  // namespace

CNodeTranslator::CNodeTranslator() : m_impl(nullptr) {}
CNodeTranslator::~CNodeTranslator() { delete m_impl; }

void CNodeTranslator::CreateImplementation() {
    if (m_impl == nullptr) m_impl = new CNodeTranslatorImpl;
}

void CNodeTranslator::Export(AtNode*) {}
void CNodeTranslator::NodeChanged(MObject&, MPlug&) {}
void CNodeTranslator::RequestUpdate() {}
void CNodeTranslator::AddUpdateCallbacks() {}
void CNodeTranslator::Delete() {}

AtNode* CNodeTranslator::AddArnoldNode(const char* type, const char* tag) {
    if (m_impl == nullptr || m_impl->session == nullptr || type == nullptr) return nullptr;
    // Nodes are named after the Maya node; a tagged node adds "@" and its tag.
    std::string name = GetMayaNodeName().asChar();
    const std::string key = tag != nullptr ? tag : "";
    if (!key.empty()) name += "@" + key;
    AtNode* node = AiNode(m_impl->session->universe, AtString(type), AtString(name.c_str()));
    if (node == nullptr) return nullptr;
    if (m_impl->tagged.count(key) == 0) m_impl->tagged[key] = node;
    if (m_impl->main == nullptr) m_impl->main = node;
    return node;
}

AtNode* CNodeTranslator::GetArnoldNode(const char* tag) {
    if (m_impl == nullptr) return nullptr;
    const std::string key = tag != nullptr ? tag : "";
    if (key.empty()) return m_impl->main;
    auto it = m_impl->tagged.find(key);
    return it != m_impl->tagged.end() ? it->second : nullptr;
}

MObject CNodeTranslator::GetMayaObject() const { return m_impl != nullptr ? m_impl->object : MObject(); }
bool CNodeTranslator::IsExported() const { return m_impl != nullptr && m_impl->exported; }
bool CNodeTranslator::IsExportingMotion() const { return sessionOf(m_impl).exportingMotion; }

MString CNodeTranslator::GetMayaNodeName() const {
    if (m_impl == nullptr) return MString();
    if (m_impl->isDag && m_impl->path.isValid()) return m_impl->path.partialPathName();
    return m_impl->object.isNull() ? MString() : MFnDependencyNode(m_impl->object).name();
}

MPlug CNodeTranslator::FindMayaPlug(const MString& attrName, MStatus* ReturnStatus) const {
    MStatus status(MStatus::kFailure);
    MPlug plug;
    if (m_impl != nullptr && !m_impl->object.isNull())
        plug = MFnDependencyNode(m_impl->object).findPlug(attrName, true, &status);
    if (ReturnStatus != nullptr) *ReturnStatus = status;
    return plug;
}

AtNode* CNodeTranslator::ExportConnectedNode(const MPlug& outputPlug) {
    if (m_impl == nullptr || m_impl->session == nullptr || outputPlug.isNull()) return nullptr;
    return m_impl->session->exportShader(outputPlug);
}

unsigned int CNodeTranslator::GetMotionStep() const { return sessionOf(m_impl).motionStep; }

unsigned int CNodeTranslator::GetNumMotionSteps() const {
    const CArnoldSession& s = sessionOf(m_impl);
    if (s.options.motionBlur == 0) return 1;
    // The count of the export, for a node that takes motion; one otherwise.
    if (!const_cast<CNodeTranslator*>(this)->RequiresMotionData()) return 1;
    return static_cast<unsigned int>(s.motionFrames().size());
}

bool CNodeTranslator::IsLocalMotionBlurEnabled() const {
    MStatus status;
    const MPlug plug = FindMayaPlug(MString("motionBlur"), &status);
    return status && plug.asBool();
}

void CNodeTranslator::ConvertMatrix(AtMatrix& matrix, const MMatrix& mayaMatrix) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) matrix[r][c] = static_cast<float>(mayaMatrix(r, c));
}

double CNodeTranslator::GetExportFrame() const { return sessionOf(m_impl).options.exportFrame; }
bool CNodeTranslator::IsMotionBlurEnabled(int type) const { return (sessionOf(m_impl).options.motionBlur & type) != 0; }
bool CNodeTranslator::IsFileExport() const { return sessionOf(m_impl).options.fileExport; }

const double* CNodeTranslator::GetMotionFrames(unsigned int& count) const {
    // Kept per translator so that the frames outlive the call.
    static thread_local std::vector<double> frames;
    frames = sessionOf(m_impl).motionFrames();
    count = static_cast<unsigned int>(frames.size());
    return frames.empty() ? nullptr : frames.data();
}

// DAG nodes.

void CDagTranslator::CreateImplementation() {
    if (m_impl == nullptr) m_impl = new CNodeTranslatorImpl;
    m_impl->isDag = true;
}

void CDagTranslator::Init() {
    if (m_impl != nullptr) m_dagPath = m_impl->path;
}

void CDagTranslator::AddUpdateCallbacks() { CNodeTranslator::AddUpdateCallbacks(); }
void CDagTranslator::Export(AtNode* atNode) { ExportMatrix(atNode); }
void CDagTranslator::ExportMotion(AtNode* atNode) { ExportMatrix(atNode); }

bool CDagTranslator::IsRenderable() const {
    if (!m_dagPath.isValid()) return false;
    MStatus status;
    const MFnDagNode fn(m_dagPath);
    const MPlug visible = fn.findPlug(MString("visibility"), true, &status);
    return !status || visible.asBool();
}

void CDagTranslator::GetMatrix(AtMatrix& matrix) {
    MStatus status;
    const MMatrix world = m_dagPath.inclusiveMatrix(&status);
    ConvertMatrix(matrix, status ? world : MMatrix());
}

void CDagTranslator::ExportMatrix(AtNode* node) {
    if (node == nullptr) return;
    AtMatrix matrix;
    GetMatrix(matrix);
    // Arnold arrays hold at most 255 motion keys; steps beyond them are not written.
    const unsigned steps = std::min(GetNumMotionSteps(), 255u);
    const unsigned step = GetMotionStep();
    if (IsExportingMotion() && step >= steps) return;
    if (steps > 1 && RequiresMotionData() && step < steps) {
        // One matrix per motion key: Export allocates them and fills its step, each ExportMotion
        // fills its own.
        AtArray* keys = IsExportingMotion() ? AiNodeGetArray(node, AtString("matrix")) : nullptr;
        if (keys == nullptr || AiArrayGetNumKeys(keys) != steps) {
            keys = AiArrayAllocate(1, static_cast<uint8_t>(steps), AI_TYPE_MATRIX);
            for (unsigned k = 0; k < steps; ++k) AiArraySetKey(keys, static_cast<uint8_t>(k), &matrix);
            AiNodeSetArray(node, AtString("matrix"), keys);
        }
        AiArraySetKey(keys, static_cast<uint8_t>(step), &matrix);
    } else if (!IsExportingMotion()) {
        AiNodeSetMatrix(node, AtString("matrix"), matrix);
    }
}

// Shapes.

void CShapeTranslator::Init() {
    CDagTranslator::Init();
    m_motion = IsMotionBlurEnabled(mtoasim::kMotionBlurObject);
    m_motionDeform = IsMotionBlurEnabled(mtoasim::kMotionBlurDeform);
}

bool CShapeTranslator::RequiresMotionData() { return (m_motion || m_motionDeform) && IsLocalMotionBlurEnabled(); }
void CShapeTranslator::AddUpdateCallbacks() { CDagTranslator::AddUpdateCallbacks(); }

void CShapeTranslator::ProcessRenderFlags(AtNode* node) {
    if (node == nullptr) return;
    // Camera rays follow primaryVisibility, shadow rays castsShadows, reflected and transmitted rays
    // their own flags (Arnold's ray bits: camera 0x01, shadow 0x02, diffuse and specular transmit
    // 0x04 and 0x08, diffuse and specular reflect 0x20 and 0x40).
    const auto flag = [this](const char* name) {
        MStatus status;
        const MPlug plug = FindMayaPlug(MString(name), &status);
        return !status || plug.asBool();
    };
    uint8_t visibility = 255;
    if (!flag("primaryVisibility")) visibility &= static_cast<uint8_t>(~0x01);
    if (!flag("castsShadows")) visibility &= static_cast<uint8_t>(~0x02);
    if (!flag("visibleInReflections")) visibility &= static_cast<uint8_t>(~0x60);
    if (!flag("visibleInRefractions")) visibility &= static_cast<uint8_t>(~0x0C);
    AiNodeSetByte(node, AtString("visibility"), visibility);
}

void CShapeTranslator::ExportLightLinking(AtNode* polymesh) {
    // The layer's scenes have no light linker: every light lights every shape, which Arnold reads
    // as no light group.
    if (polymesh != nullptr) AiNodeSetBool(polymesh, AtString("use_light_group"), false);
}

bool CShapeTranslator::RequiresShaderExport() {
    return CArnoldSession::active != nullptr && CArnoldSession::active->options.exportShaders;
}
