// What a clump does to its members' strands on the calling thread: colouring and re-recording their
// original shapes at a new length.
#include <maya/MFnNurbsCurve.h>

#include "YMavoFur.h"
#include "YMavoSingleClump.h"
#include "YMavoStrand.h"
#include "YmMavoClumpDataManager.h"

namespace {
YMavoStrand* strandOf(const YMavoFur* fur, const YMavoSingleClump::Member member) {
    if (!fur || !member || member->first >= fur->numStrands()) return nullptr;
    return fur->strand(member->first);
}
}  // namespace

void YMavoSingleClump::colorStrand(Member member) const {
    colorStrand(member, YMavoColour3<float>(colour[0], colour[1], colour[2]), YMavoColour3<float>(0, 0, 0));
}

void YMavoSingleClump::colorStrand(Member member, const YMavoColour3<float>& rootColour,
                                   const YMavoColour3<float>& tipColour) const {
    if (YMavoStrand* s = strandOf(fur, member)) yClumpColourStrand(*s, rootColour, tipColour);
}

void YMavoSingleClump::colorStrands(std::vector<YMavoStrand*>& touched) const {
    for (Member member : members) {
        if (!member || !member->second || member->second->clumpId != clumpId) continue;
        YMavoStrand* s = strandOf(fur, member);
        if (!s) continue;
        colorStrand(member);
        touched.push_back(s);
    }
}

void YMavoSingleClump::getStrandIndices(std::set<std::uint64_t>& indices) const {
    for (Member member : members)
        if (member) indices.insert(member->first);
}

void YMavoSingleClump::updateOriginalClumpedStrands(float newLength) {
    for (Member member : members) {
        YMavoStrand* s = strandOf(fur, member);
        if (!s || !member->second || s->numVertices() == 0) continue;
        YMavoClumpedStrand& c = *member->second;
        const float a = newLength != 0 ? newLength : s->length();
        const float b = c.originalLength;
        if (b < 1e-6f || (!s->isEnabled() && std::fabs(a - b) < 1e-6f)) continue;
        // The new length is that of the rescaled shape, as a scene read back measures it. A reset to the
        // curve's length keeps that length; a re-recording at the strand's own is a factor like a jitter.
        if (newLength != 0)
            c.resetLengthTo(double(a), s->vertices()[0]);
        else
            c.scaleLength(double(a) / double(b), s->vertices()[0]);
    }
}

void YMavoSingleClump::resetClumpStrandLength() {
    MStatus status;
    MFnNurbsCurve curve(curvePath, &status);
    CHECK_MSTATUS(status);
    if (!status) return;
    const double length = curve.length(0.001, &status);
    CHECK_MSTATUS(status);
    if (status) updateOriginalClumpedStrands(float(length));
}
