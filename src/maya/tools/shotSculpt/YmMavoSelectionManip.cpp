#include "YmMavoSelectionManip.h"

#include <GL/gl.h>
#include <maya/M3dView.h>
#include <maya/MFnDependencyNode.h>

#include <orvo/Yhmat3.h>
#include <orvo/Yhvec3.h>

#include "YGLMavoFur.h"
#include "YMavoFur.h"
#include "YMavoStrand.h"
#include "YmMavoBrushManip.h"
#include "YmMavoDrawMatrices.h"
#include "YmMavoFurNode.h"
#include "YmMavoScreenSearch.h"

#include <algorithm>
#include <cstdlib>

const MString YmMavoSelectionManip::typeName("ymMavoSelectionManip");
const MTypeId YmMavoSelectionManip::id(0x11B2, 76);

namespace {

const char* const kThisFile = "src/maya/tools/shotSculpt/YmMavoSelectionManip";

void check(const MStatus& status, int line) {
    if (!status) status.pAPIerror(kThisFile, line);
}

std::vector<std::size_t> indicesOf(const std::vector<YMavoStrand*>& strands) {
    std::vector<std::size_t> out;
    out.reserve(strands.size());
    for (const YMavoStrand* s : strands)
        if (s) out.push_back(s->index());
    return out;
}

}  // namespace

YmMavoSelectionManip::YmMavoSelectionManip() = default;
YmMavoSelectionManip::~YmMavoSelectionManip() = default;

void* YmMavoSelectionManip::creator() { return new YmMavoSelectionManip; }

MStatus YmMavoSelectionManip::initialize() { return MPxManipContainer::initialize(); }

MStatus YmMavoSelectionManip::connectToDependNode(const MObject& node) {
    check(finishAddingManips(), __LINE__);
    const MStatus status = MPxManipContainer::connectToDependNode(node);
    check(status, __LINE__);
    return status;
}

MStatus YmMavoSelectionManip::setFurNode(MObject node) {
    m_furNodeObject = MObject::kNullObj;
    m_furNode = nullptr;
    m_fur = nullptr;
    MStatus status;
    MFnDependencyNode fn(node, &status);
    if (!status || fn.typeId() != YmMavoFurNode::id) return MS::kFailure;
    auto* furNode = dynamic_cast<YmMavoFurNode*>(fn.userNode());
    if (!furNode) return MS::kFailure;
    m_furNodeObject = node;
    m_furNode = furNode;
    m_fur = furNode->fur(false);
    return MS::kSuccess;
}

MStatus YmMavoSelectionManip::clearStroke() {
    m_strokePoints.clear();
    m_strokeNormals.clear();
    m_mirroredPoints.clear();
    m_mirroredNormals.clear();
    return MS::kSuccess;
}

MStatus YmMavoSelectionManip::clear() {
    clearStroke();
    m_selection.clear();
    return MS::kSuccess;
}

bool YmMavoSelectionManip::isEnabled(std::size_t strand) const {
    return m_fur && strand < m_fur->numStrands() && m_fur->strands()[strand]->isEnabled();
}

MStatus YmMavoSelectionManip::selectStrokeSample(YmMavoBrushManip* brush, SelectAdjust adjust) {
    if (!brush) return MS::kSuccess;
    const bool mirroring = brush->reflect() >= 1;
    const float r = brush->radius(), f = brush->fallOff(), opacity = brush->opacity();
    const MPoint P = brush->position();
    const MVector N = brush->normal();
    m_strokeSampling = double(r) * 0.25;
    const unsigned int count = m_strokePoints.length();
    if (count == 0 || m_strokePoints[count - 1].distanceTo(P) > m_strokeSampling) {
        m_strokePoints.append(P);
        m_strokeNormals.append(N);
        if (mirroring) {
            Yvec3<float> p(float(P.x), float(P.y), float(P.z)), n(float(N.x), float(N.y), float(N.z));
            brush->reflect(p);
            brush->reflect(n);
            m_mirroredPoints.append(MPoint(p.x, p.y, p.z));
            m_mirroredNormals.append(MVector(n.x, n.y, n.z));
        }
    }
    const Yvec3<float> c(float(P.x), float(P.y), float(P.z));
    Yvec3<float> mirrored = c;
    brush->reflect(mirrored);

    std::vector<YMavoStrand*> found;
    if (m_fur) {
        m_fur->nearestStrandsWorld(c, r + f, -1, found, YMavoSelectAllStrands, false);
        if (mirroring) m_fur->nearestStrandsWorld(mirrored, r + f, -1, found, YMavoSelectAllStrands, false);
    }
    const std::vector<std::size_t> candidates = indicesOf(found);
    // Weighed in the world, where the search measured the radius: a groom under a scale keeps the brush's
    // fall-off across the ring the artist sees.
    const auto weight = [&](std::size_t s) {
        const Yvec3<float> root(Yvec3<double>(m_fur->strands()[s]->vertices()[0]) * m_fur->surfaceMatrix());
        float w = brush->getBrushStrength((root - c).length());
        if (mirroring) w = std::max(w, brush->getBrushStrength((root - mirrored).length()));
        return w;
    };
    YMavoSelectionSample::applyPainted(
        m_selection, candidates, adjust, opacity, [&](std::size_t s) { return isEnabled(s); }, weight,
        [] { return ::drand48(); });
    return MS::kSuccess;
}

MStatus YmMavoSelectionManip::selectMarqueeSample(short x0, short x1, short y0, short y1, SelectAdjust adjust) {
    std::vector<YMavoStrand*> found;
    // A failed search leaves the selection as it was, rather than as a marquee over nothing would set it.
    if (m_fur && !strandsInSelection(x0, x1, y0, y1, 0, found, true)) return MS::kFailure;
    YMavoSelectionSample::applyAll(m_selection, indicesOf(found), adjust,
                                   [&](std::size_t s) { return isEnabled(s); });
    return MS::kSuccess;
}

MStatus YmMavoSelectionManip::selectStrands(const std::vector<std::size_t>& strands, SelectAdjust adjust) {
    YMavoSelectionSample::applyAll(m_selection, strands, adjust, [&](std::size_t s) { return isEnabled(s); });
    return MS::kSuccess;
}

bool YmMavoSelectionManip::strandsInSelection(const Yvec3<float>& centre, float radius, int count,
                                              std::vector<YMavoStrand*>& out, bool includeDisabled) {
    if (!m_fur) return false;
    return m_fur->nearestStrandsWorld(centre, radius, count, out,
                                      includeDisabled ? YMavoSelectAllStrands : YMavoSelectEnabledStrands, false);
}

bool YmMavoSelectionManip::strandsInSelection(short x0, short x1, short y0, short y1, int,
                                              std::vector<YMavoStrand*>& out, bool includeDisabled) {
    if (!m_fur || !m_furNode) return false;
    YGLMavoFur* drawer = m_furNode->furGpi();
    if (!drawer) return false;
    return ymMavoStrandsInScreenRectangle(
        *drawer, (float(x0) + float(x1)) * 0.5f, (float(y0) + float(y1)) * 0.5f,
        float(std::abs(int(x1) - int(x0))), float(std::abs(int(y1) - int(y0))), out,
        includeDisabled ? YMavoSelectAllStrands : YMavoSelectEnabledStrands, "Shot Sculpt Tool");
}

void YmMavoSelectionManip::draw(M3dView& view, const MDagPath&, M3dView::DisplayStyle, M3dView::DisplayStatus) {
    if (!m_visible) return;
    view.beginGL();
    glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT);
    glDisable(GL_DEPTH_TEST);
    const auto points = [](const MPointArray& p, GLenum mode) {
        glBegin(mode);
        for (unsigned int i = 0; i < p.length(); ++i) glVertex3d(p[i].x, p[i].y, p[i].z);
        glEnd();
    };
    glPointSize(2.5f);
    glColor4f(0.8f, 0.8f, 0.8f, 1.0f);
    points(m_strokePoints, GL_POINTS);
    if (m_mirroredPoints.length() > 0) {
        glColor4f(0.0f, 0.8f, 0.0f, 1.0f);
        points(m_mirroredPoints, GL_POINTS);
    }
    glPointSize(1.0f);
    glLineWidth(1.0f);
    glLineStipple(1, 0x0F0F);
    glEnable(GL_LINE_STIPPLE);
    glColor4f(0.8f, 0.8f, 0.8f, 1.0f);
    points(m_strokePoints, GL_LINE_STRIP);
    if (m_mirroredPoints.length() > 0) {
        glColor4f(0.0f, 0.8f, 0.0f, 1.0f);
        points(m_mirroredPoints, GL_LINE_STRIP);
    }
    glDisable(GL_LINE_STIPPLE);
    if (m_fur) {
        // In single precision, as the strands are drawn.
        const Yhmat3<float> world = YmMavoDrawMatrices::singlePrecision(m_fur->surfaceMatrix().data());
        const std::size_t n = m_fur->numVerticesPerStrand(), count = m_fur->numStrands();
        for (std::size_t s : m_selection) {
            // Indices the fur no longer has (it was rebuilt smaller) are not drawn.
            if (s >= count) continue;
            const YMavoStrand& strand = *m_fur->strands()[s];
            if (strand.isEnabled())
                glColor4f(m_selectionColour.r, m_selectionColour.g, m_selectionColour.b, m_selectionColour.a);
            else
                glColor4f(0.5f, 0.5f, 0.5f, 1.0f);
            const Yvec3<float>* v = strand.vertices();
            glBegin(GL_LINE_STRIP);
            for (std::size_t i = 0; i < n; ++i) {
                const Yhvec3<float> w = Yhvec3<float>(v[i].x, v[i].y, v[i].z, 1.0f) * world;
                glVertex3f(w.x / w.w, w.y / w.w, w.z / w.w);
            }
            glEnd();
        }
    }
    glEnable(GL_DEPTH_TEST);
    glPopAttrib();
    view.endGL();
}
