// Render-time guide-curve deformers and the guide curves of the current pose.
#include "YxMavoGuideCurveDeformer.h"

#include <algorithm>

#include "YMavoFur.h"
#include "YMavoHelpers.h"
#include "YMavoMsg.h"
#include "YxMavoFur.h"
#include "detail/YxArchiveText.h"

// Loads one deformer record of the archive into a core deformer and runs that deformer on the
// render fur's strands. The constructor hands over to initialize(), which checks the record, asks
// the fur's motion_getGuideCurves() for the curves and animated values of the current pose, and
// copies everything into m_deformer. deform() does its work only after a load that got to its end,
// so m_initialised is the link between the two. The pose time has to be set on the fur before
// construction, because the curves are picked then and not at deform().
YxMavoGuideCurveDeformer::YxMavoGuideCurveDeformer(YxMavoFur* fur, unsigned long index) { initialize(fur, index); }

// Any early return leaves m_initialised false, even on an object that was loaded before, so a
// failed reload also stops deform().
bool YxMavoGuideCurveDeformer::initialize(YxMavoFur* fur, unsigned long index) {
    m_initialised = false;
    if (fur == nullptr || index >= fur->deformerData.size()) return false;
    const YxMavoArchive::DeformerData& r = fur->deformerData[index];
    // A name list shorter than the deformer data yields an empty name here, which the check below
    // reports instead of reading past the end.
    m_name = YxArchiveText::at(fur->guideCurveDeformerNameList, index, std::string());
    m_deformer.name() = m_name;
    auto fail = [&](const char* reason) {
        yMavoMsg << yMavoError << "YxMavoGuideCurveDeformer::initialize() -- [" << m_name << "]" << reason << std::endl;
        return false;
    };
    if (!YMavoHelpers::stringLooksValid(m_name)) {
        yMavoMsg << yMavoError << "YxMavoGuideCurveDeformer::initialize() -- [?]" << " -- name is empty" << std::endl;
        return false;
    }
    if (!YMavoHelpers::stringLooksValid(YxArchiveText::at(fur->guideCurveDeformerDagPathList, index, std::string())))
        return fail(" -- dag path is empty");
    if (!YMavoHelpers::stringLooksValid(r.bindFileName)) return fail(" -- bind file name is empty");
    // The bind file name can hold a marker for a failed bind in place of a file; it is caught
    // here, before anything tries to read it.
    if (r.bindFileName == YMavoGuideCurveDeformer::s_errorBindPoseFileName)
        return fail(" -- the bind (in Maya) resulted in an error.");
    if (r.strandClumpIndices.empty()) return fail(" -- clump indices flat list is empty");
    YMavoFur& f = fur->fur();
    const std::uint32_t strands = static_cast<std::uint32_t>(f.numStrands());
    const std::uint32_t vertices = static_cast<std::uint32_t>(f.numVerticesPerStrand());
    if (strands == 0) return fail(" -- fur has no strands");
    if (vertices == 0) return fail(" -- fur has no vertices per strand");
    if (strands * vertices == 0) return fail(" -- fur has no vertices");
    m_deformer.fur(f);
    std::vector<Yvec3<float>> cvs;
    std::vector<int> cvCounts;
    YxMavoFur::GCDAnimatedAttributes values;
    // The lists stay empty when the fur has no usable motion sample, while the values then hold
    // the record's defaults.
    fur->motion_getGuideCurves(index, cvs, cvCounts, values);
    // A core deformer without curves, bind pose or clumps refuses to deform and says why.
    m_deformer.curvesFromFlatLists(YMavoGCD::kPose_Current, cvs, cvCounts);
    m_deformer.bindFileName(r.bindFileName);
    m_deformer.readBindPoseFile(nullptr);
    m_deformer.clumpsFromFlatList(YMavoGuideCurveDeformer::ClumpListFormat(0), r.strandClumpIndices);
    m_deformer.clumpSensitivity(r.clumpSensitivty);
    m_deformer.clumpPreservationCurveTable() = r.clumpPreservationCurve;
    // The envelope and the wetness settings come from the current sample; the binding and
    // smoothing settings below are fixed per record.
    m_deformer.envelope() = values.envelope;
    m_deformer.wetnessBias() = values.wetnessBias;
    m_deformer.wetnessPower() = values.wetnessPower;
    m_deformer.wetnessShortLength() = values.wetnessShortLength;
    m_deformer.wetnessLongLength() = values.wetnessLongLength;
    m_deformer.wetnessScragglePower() = values.wetnessScragglePower;
    m_deformer.expandedBindingRadius() = r.expandedBindingRadius;
    // Clamped before the conversion to unsigned: a stored -1 becomes 0 rather than a huge count.
    m_deformer.expandedBindingCount() = static_cast<unsigned long>(std::max(0, r.expandedBindingCount));
    m_deformer.expandedBindingPower() = r.expandedBindingPower;
    m_deformer.expandedBindingKey() = r.expandedBindingKey;
    m_deformer.smoothingRadius() = r.smoothingRadius;
    m_deformer.smoothingCount() = static_cast<unsigned long>(std::max(0, r.smoothingCount));
    m_deformer.smoothingPower() = r.smoothingPower;
    m_deformer.smoothingKey() = r.smoothingKey;
    m_initialised = true;
    return true;
}

// The result is true on both paths, so a caller that needs to know whether strands were deformed
// has to ask initialised().
bool YxMavoGuideCurveDeformer::deform() {
    if (!m_initialised) {
        yMavoMsg << yMavoError << "YxMavoGuideCurveDeformer::compute() -- [" << m_name << "]"
                 << " -- cannot deform - see earlier error" << std::endl;
        return true;
    }
    // The strand changes have to fall between the start and stop calls on the fur.
    m_deformer.fur()->startUpdatingStrands();
    m_deformer.deform();
    m_deformer.fur()->stopUpdatingStrands(2);
    return true;
}

// Fills the values in two layers, record defaults first and then the sample nearest to the current
// pose time. Every path returns true; a bad index leaves all outputs untouched, and a missing
// sample leaves both lists as the caller passed them.
bool YxMavoFur::motion_getGuideCurves(unsigned long index, std::vector<Yvec3<float>>& cvs, std::vector<int>& cvCounts,
                                      GCDAnimatedAttributes& values) {
    if (index >= deformerData.size()) return true;
    const DeformerData& r = deformerData[index];
    values.envelope = r.envelopeDefault;
    values.wetnessBias = r.wetnessBiasDefault;
    values.wetnessPower = r.wetnessPowerDefault;
    values.wetnessShortLength = r.wetnessShortLengthDefault;
    values.wetnessLongLength = r.wetnessLongLengthDefault;
    values.wetnessScragglePower = r.wetnessScragglePowerDefault;
    if (motionMode != 1 && motionMode != 2) return true;
    // The nearest sample is taken as it is, with no blending between samples; a negative index
    // means there is none.
    const long long i = nearestMotionSampleIndexAtTime(m_currentPoseTime);
    if (i < 0) return true;
    const std::size_t s = static_cast<std::size_t>(i);
    // The counts belong to the record and are shared by its samples; only the CV positions change
    // with the sample.
    cvCounts = r.nurbsCVCounts;
    cvs = YxArchiveText::at(r.nurbsCVs, s, std::vector<Yvec3<float>>());
    // The fallback is the default set above: with three envelope samples and s = 4, the default
    // envelope stays.
    values.envelope = YxArchiveText::at(r.envelope, s, values.envelope);
    values.wetnessBias = YxArchiveText::at(r.wetnessBias, s, values.wetnessBias);
    values.wetnessPower = YxArchiveText::at(r.wetnessPower, s, values.wetnessPower);
    values.wetnessShortLength = YxArchiveText::at(r.wetnessShortLength, s, values.wetnessShortLength);
    values.wetnessLongLength = YxArchiveText::at(r.wetnessLongLength, s, values.wetnessLongLength);
    values.wetnessScragglePower = YxArchiveText::at(r.wetnessScragglePower, s, values.wetnessScragglePower);
    return true;
}
