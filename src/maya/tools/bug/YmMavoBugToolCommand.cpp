/*
 * Finds the strands under a screen circle and prints them to standard error. doIt() keeps the
 * arguments and, on its first call, looks up the groom of the first selected fur node; redoIt()
 * checks the arguments, narrows the strands by a screen rectangle and then tests their vertices
 * against the circle. m_state runs from 0 (no groom looked up) through 1 (stroke in progress) to 2
 * (finalized), and in state 2 redoIt() reports nothing.
 */
#include "YmMavoBugToolCommand.h"

#include <maya/M3dView.h>
#include <maya/MPoint.h>

#include <orvo/Yhmat3.h>
#include <orvo/Yhvec3.h>

#include "YmMavoToolCommand.h"
#include "YGLMavoFur.h"
#include "YMavoBugReport.h"
#include "YMavoColourPaint.h"
#include "YMavoFur.h"
#include "YMavoMsg.h"
#include "YMavoStrand.h"
#include "YMavoStrandAttributes.h"
#include "YmMavoFurNode.h"
#include "YmMavoNodeHelpers.h"
#include "YmMavoScreenSearch.h"
#include "YmMavoToolIdentities.h"

#include <cstdio>
#include <string>
#include <vector>

const MString YmMavoBugToolCommand::typeName(YmMavoToolIdentities::kTools[YmMavoToolIdentities::Bug].toolCommand);

namespace {
// In the order in which redoIt() reads them: x, y, radius, mode.
constexpr unsigned int kArguments = 4;

void report(const std::string& line) { std::fputs(line.c_str(), stderr); }
}  // namespace

YmMavoBugToolCommand::YmMavoBugToolCommand() { setCommandString(typeName); }

YmMavoBugToolCommand::~YmMavoBugToolCommand() = default;

void* YmMavoBugToolCommand::creator() { return new YmMavoBugToolCommand; }

MStatus YmMavoBugToolCommand::doIt(const MArgList& args) {
    m_args = args;
    // The lookup happens once per command, so a stroke keeps reporting on the same groom and later
    // drag events skip the selection search.
    if (m_state == 0) {
        std::vector<YmMavoFurNode*> furNodes;
        YmMavoNodeHelpers::findFurNodesBySelection(furNodes);
        if (furNodes.empty()) {
            yMavoMsg << yMavoError << "YmMavoBugToolCommand::doIt() - No Fur node selected" << std::endl;
            return MS::kFailure;
        }
        m_glFur = furNodes.front()->furGpi();
    }
    m_state = 1;
    return redoIt();
}

MStatus YmMavoBugToolCommand::redoIt() {
    // After finalize() a redo succeeds without printing the report again.
    if (m_state == 2) return MS::kSuccess;
    if (m_args.length() != kArguments) {
        yMavoMsg << yMavoError << "ymMavoBugCommand::redoIt() wrong number of args. got " << m_args.length()
                 << " wanted " << kArguments << std::endl;
        return MS::kFailure;
    }
    if (!YmMavoToolCommand::numbersBut(m_args, {}, "YmMavoBugToolCommand")) return MS::kFailure;
    const int x = m_args.asInt(0), y = m_args.asInt(1), r = m_args.asInt(2), mode = m_args.asInt(3);
    if (mode == 0 || mode == 1) report(YMavoBugReport::header(mode));
    if (!m_glFur || (mode != 0 && mode != 1)) return MS::kSuccess;

    std::vector<YMavoStrand*> candidates;
    // A coarse pass with sides of twice the radius, 20 by 20 for a radius of 10, which spans the
    // circle's diameter. The exact test per vertex follows below.
    if (!ymMavoStrandsInScreenRectangle(*m_glFur, float(x), float(y), 2.0f * float(r), 2.0f * float(r),
                                        candidates, YMavoSelectMode(1), "Bug Tool"))
        return MS::kFailure;
    const YMavoFur& fur = m_glFur->fur();
    const Yhmat3<double>& world = fur.surfaceMatrix();
    const auto* clumps = fur.attributes().findAttributeAs<int>("ClumpID");
    M3dView view = M3dView::active3dView();
    for (const YMavoStrand* s : candidates) {
        if (!s || !s->isEnabled() || s->numVertices() == 0) continue;
        const Yvec3<float>* p = s->vertices();
        bool inside = false;
        for (std::size_t v = 0; v < s->numVertices(); ++v) {
            // Points are row vectors, so the matrix stands on the right; dividing by w brings the
            // result back to ordinary coordinates.
            const Yhvec3<double> h = Yhvec3<double>(double(p[v].x), double(p[v].y), double(p[v].z), 1.0) * world;
            const MPoint w(h.x / h.w, h.y / h.w, h.z / h.w);
            short sx = 0, sy = 0;
            if (!view.worldToView(w, sx, sy) || !YMavoColourPaint::insideRing(sx, sy, x, y, r)) continue;
            inside = true;
            // Mode 1 prints within the vertex loop, one line per hit, while mode 0 just notes the
            // hit and prints a single summary after the loop.
            if (mode == 1) report(YMavoBugReport::vertexLine(s->index(), v, w.x, w.y, w.z));
        }
        if (mode != 0 || !inside) continue;
        YMavoBugReport::StrandSummary summary;
        summary.index = s->index();
        summary.numVertices = s->numVertices();
        const YSubdF1Index face = s->rootSubdF1Index();
        summary.baseFace = face.face();
        summary.subFace = face.subFace();
        summary.params[0] = s->rootSubdF1Params().x;
        summary.params[1] = s->rootSubdF1Params().y;
        summary.uv[0] = s->rootSubdTextureUV().x;
        summary.uv[1] = s->rootSubdTextureUV().y;
        summary.densityScale = s->densityScale();
        summary.length = s->length();
        summary.separated = s->isSeparated() ? 1 : 0;
        summary.rootEnabled = s->isRootEnabled() ? 1 : 0;
        summary.canDeform = s->canDeform() ? 1 : 0;
        // A clump of -1 means that the groom has no ClumpID attribute.
        summary.clump = clumps ? clumps->value(s->index()) : -1;
        report(YMavoBugReport::strandLine(summary));
    }
    return MS::kSuccess;
}

MStatus YmMavoBugToolCommand::finalize() {
    // Set before the command is handed to Maya, so that a later redo finds the finished state.
    m_state = 2;
    MArgList command;
    command.addArg(commandString());
    return doFinalize(command);
}
