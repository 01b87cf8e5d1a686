// The fur node's translator. The plain curves repeat each strand's first and last vertex, as the
// b-spline basis needs to reach the ends, and carry one radius per strand vertex.
#include "Mavo2ArnoldTranslator.h"

#include "YMavoFur.h"
#include "YMavoMath.h"
#include "YMavoStrand.h"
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

namespace {

// Arnold arrays count motion keys in eight bits.
constexpr unsigned kMaxMotionKeys = 255;

Ybbox3<float> emptyBox() {
    return Ybbox3<float>(Yvec3<float>(FLT_MAX, FLT_MAX, FLT_MAX), Yvec3<float>(-FLT_MAX, -FLT_MAX, -FLT_MAX));
}

}  // namespace

void append_vertex(std::vector<Yvec3<float>>& points, const Yvec3<float>& p) {
    points.push_back(YMavoMath::hasBadValues(p) ? Yvec3<float>(0.0f, 0.0f, 0.0f) : p);
}

namespace mavo2arnold {

std::vector<float> strandRadii(YMavoFur& fur) {
    const std::vector<YMavoStrand*>& strands = fur.enabledStrands();
    const std::size_t n = fur.numVerticesPerStrand();
    // The taper of each vertex index, shared by every strand: 1 up to the tip scale offset, then
    // linear towards the tip scale. t = i / N stops one step short of the full tip scale.
    std::vector<float> taper(n);
    const float tip = fur.tipScale(), offset = fur.tipScaleOffset();
    for (std::size_t i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(n);
        const float g = t > offset ? (t - offset) / (1.0f - offset) : 0.0f;
        taper[i] = tip * g + (1.0f - g);
    }
    std::vector<float> radii;
    radii.reserve(strands.size() * n);
    const float width = fur.width();
    for (const YMavoStrand* s : strands) {
        const float w = width * s->widthScale();
        for (std::size_t i = 0; i < n; ++i) radii.push_back(w * taper[i]);
    }
    return radii;
}

void writeCurves(AtNode* node, YMavoFur& fur, bool ribbons) {
    const std::vector<YMavoStrand*>& strands = fur.enabledStrands();
    const std::size_t n = fur.numVerticesPerStrand();
    if (node == nullptr || strands.empty() || n == 0) return;
    const uint32_t s = static_cast<uint32_t>(strands.size());
    const uint32_t perCurve = static_cast<uint32_t>(n + 2);

    AtArray* numPoints = AiArrayAllocate(s, 1, AI_TYPE_UINT);
    auto* counts = static_cast<uint32_t*>(AiArrayMap(numPoints));
    for (uint32_t j = 0; j < s; ++j) counts[j] = perCurve;
    AiArrayUnmap(numPoints);

    std::vector<Yvec3<float>> points;
    points.reserve(std::size_t(s) * perCurve);
    for (const YMavoStrand* strand : strands) {
        const Yvec3<float>* v = strand->vertices();
        append_vertex(points, v[0]);
        for (std::size_t i = 0; i < n; ++i) append_vertex(points, v[i]);
        append_vertex(points, v[n - 1]);
    }
    static_assert(sizeof(Yvec3<float>) == sizeof(AtVector), "a vertex is three floats, as an Arnold vector");
    AtArray* pointArray = AiArrayConvert(static_cast<uint32_t>(points.size()), 1, AI_TYPE_VECTOR, points.data());

    const std::vector<float> radii = strandRadii(fur);
    AiNodeSetStr(node, AtString("basis"), AtString("b-spline"));
    AiNodeSetStr(node, AtString("wrap_mode"), AtString("nonperiodic"));
    AiNodeSetArray(node, AtString("points"), pointArray);
    AiNodeSetArray(node, AtString("num_points"), numPoints);
    bool allEqual = !radii.empty() && !std::isnan(radii[0]);
    for (std::size_t i = 1; allEqual && i < radii.size(); ++i) allEqual = radii[i] == radii[0];
    if (allEqual) {
        AiNodeSetFlt(node, AtString("radius"), radii[0]);
    } else {
        AiNodeSetArray(node, AtString("radius"),
                       AiArrayConvert(static_cast<uint32_t>(radii.size()), 1, AI_TYPE_FLOAT, radii.data()));
    }
    // The plug's true picks "thick", its false "ribbon".
    AiNodeSetStr(node, AtString("mode"), AtString(ribbons ? "thick" : "ribbon"));
}

}  // namespace mavo2arnold

void* Mavo2ArnoldTranslator::creator() { return new Mavo2ArnoldTranslator(); }

void Mavo2ArnoldTranslator::Init() { CShapeTranslator::Init(); }

bool Mavo2ArnoldTranslator::useProcedural() const {
    return IsFileExport() && YmMavoFurNode::isGroomFilePathValid(GetMayaObject());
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
        else
            curvesFromStrands(node, *fur);
    }

    if (!RequiresShaderExport()) return;
    AtNode* shader = nullptr;
    MStatus status;
    MPlugArray sources;
    const MPlug material = FindMayaPlug(MString("arnoldMaterial"), &status);
    if (status && material.connectedTo(sources, true, false, &status) && status && sources.length() > 0)
        shader = ExportConnectedNode(sources[0]);
    if (shader == nullptr) {
        shader = AddArnoldNode("standard_hair");
        const MString name = MString("mavo_standard_hair_") + GetMayaNodeName();
        AiNodeSetStr(shader, AtString("name"), AtString(name.asChar()));
        AiNodeSetFlt(shader, AtString("melanin"), FindMayaPlug(MString("melaninDensity")).asFloat());
        AiNodeSetFlt(shader, AtString("melanin_redness"), FindMayaPlug(MString("eumelaninPheomelaninMix")).asFloat());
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
    if (archive.state() != 1 && archive.serialize(map)) {
        AiNodeSetStr(node, AtString("args"), AtString(map.flatString().c_str()));
    } else {
        std::cerr << "Mavo2ArnoldTranslator::createProcedural: could not set args" << std::endl;
        AiMsgWarning("[Mavo2Arnold] %s: the render archive could not be gathered or serialized; the procedural node has no args",
                     GetMayaNodeName().asChar());
    }
}
