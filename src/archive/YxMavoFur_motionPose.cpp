// The motion poses of the render fur: from the groom pose to the pose of one motion sample, in
// nine steps. Skinning, intersector cuts and the debris data are in YxMavoFur_motionNodes.
#include <cmath>

#include "YMavoFur.h"
#include "YMavoMsg.h"
#include "YMavoStrand.h"
#include "YMavoSubd.h"
#include "YMavoSubd_IO.h"
#include "YMavoUpdateFileIO.h"
#include "YStatLoggers.h"
#include "YxMavoFur.h"
#include "YxMavoGuideCurveDeformer.h"
#include "detail/YxArchiveText.h"

bool YxMavoFur::motion_getFurGeoSubdKit() {
    if (motionMode == 2) {
        const long long i = nearestMotionSampleIndexAtTime(m_currentPoseTime);
        if (i < 0 || static_cast<std::size_t>(i) >= inMemorySurfaceVertices.size()) return false;
        const std::vector<float>& points = inMemorySurfaceVertices[static_cast<std::size_t>(i)];
        YMavoSubd& surface = fur().subd();
        // The update reads one point per hull vertex: a shorter array would be read past its end.
        if (points.empty() || points.size() / 3 < surface.numHullVertices()) return false;
        surface.updateVertices(points.data(), 3, points.data());
        fur().setSurface(YMavoFur::DontRebuildSubd, YMavoFur::DontRebuildF1DataList);
        return true;
    }
    if (motionMode != 1) return true;
    const long long i = nearestMotionSampleIndexAtTime(m_currentPoseTime);
    if (i < 0 || static_cast<std::size_t>(i) >= furVH0List.size() || furVH0List[static_cast<std::size_t>(i)].empty())
        return false;
    const YBuffer bytes(furVH0List[static_cast<std::size_t>(i)]);
    if (bytes.size() == 0 || !YMavoSubdIO::VH0FromYSubdBuffer(fur().subd(), bytes.data(), bytes.size())) return false;
    fur().setSurface(YMavoFur::DoRebuildSubd, YMavoFur::DontRebuildF1DataList);
    return true;
}

bool YxMavoFur::motion_getFurAttributes(FurAnimatedAttributes& attributes) {
    attributes.shapeResizingScale = furShapeResizingScaleDefault;
    attributes.widthResizingScale = furWidthResizingScaleDefault;
    if (motionMode == 1 || motionMode == 2) {
        const long long i = nearestMotionSampleIndexAtTime(m_currentPoseTime);
        if (i >= 0) {
            const std::size_t at = static_cast<std::size_t>(i);
            attributes.shapeResizingScale = YxArchiveText::at(furShapeResizingScaleList, at, attributes.shapeResizingScale);
            attributes.widthResizingScale = YxArchiveText::at(furWidthResizingScaleList, at, attributes.widthResizingScale);
        }
    }
    return true;
}

bool YxMavoFur::buildMotionPoseAtSample(int sampleIndex, bool surfaceOnly) {
    if (sampleIndex < 0 || static_cast<std::size_t>(sampleIndex) >= timeList.size()) return false;
    YStatScope scope(furFullStatsOn, furName, "buildMotionPose", "Groom Pose to Motion Pose");
    if (m_currentPoseTime != kTime_Groom) restoreGroomPose();
    const float groomTime = m_currentPoseTime;
    m_currentPoseTime = timeList[static_cast<std::size_t>(sampleIndex)];
    if (furPhase == 1) motion_getFurGeoSubdKit();
    if (surfaceOnly) {
        m_currentPoseTime = groomTime;
        return true;
    }
    FurAnimatedAttributes attributes;
    motion_getFurAttributes(attributes);
    fur().widthResizingScale(attributes.widthResizingScale);
    applySkinWorldMatrix();
    if (m_debrisStrandIndices.empty() && furShowDebrisInPRMan) buildMotionPose_step1_identifyDebrisStrands();
    buildMotionPose_step2_colours();
    buildMotionPose_step3_reroot(attributes.shapeResizingScale);
    buildMotionPose_step4_shapes();
    buildMotionPose_step5_deformers(attributes.shapeResizingScale);
    buildMotionPose_step6_retraction();
    buildMotionPose_step7_reinterpolation();
    buildMotionPose_step8_intersectors();
    buildMotionPose_step9_capture(static_cast<unsigned long>(sampleIndex));
    checkpoint(0, 10000);
    return true;
}

void YxMavoFur::applySkinWorldMatrix() {
    // Skinning and the guide curves carry world-space controls into the groom's space through the
    // inverse of this matrix, so one that has no inverse (an archive without the key reads back
    // as zeros) or holds values that are not finite would turn every strand they move into NaN.
    const Yhmat3<double>& m = skinWorldMatrix;
    bool finite = true;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) finite = finite && std::isfinite(m(r, c));
    const double det = m(0, 0) * (m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1)) -
                       m(0, 1) * (m(1, 0) * m(2, 2) - m(1, 2) * m(2, 0)) +
                       m(0, 2) * (m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0));
    if (!finite || !std::isnormal(det) || !std::isnormal(m(3, 3))) {
        yMavoMsg << yMavoError << "YxMavoFur::buildMotionPose() -- skinWorldMatrix of Fur node '" << furName
                 << "' cannot be inverted; the groom keeps its own world matrix" << std::endl;
        return;
    }
    fur().surfaceMatrix() = m;
}

void YxMavoFur::buildMotionPose_step2_colours() {
    if (furStrandVertexColoursAction != "strandVertexColoursFromTokens" || furEnabledStrandVertexColours.empty())
        return;
    YMavoFur& f = fur();
    const std::size_t n = f.numStrands();
    const std::size_t v = f.numVerticesPerStrand();
    if (v > 0) {
        for (std::size_t j = 0; j < furEnabledStrandIndices.size(); ++j) {
            const std::uint64_t s = furEnabledStrandIndices[j];
            // A skipped index uses up its block; a block the archive does not hold in full is left alone.
            if (s >= n || (j + 1) * v > furEnabledStrandVertexColours.size()) continue;
            YMavoVertexBuffer::ColourAndDist* c = f.strand(s)->colours();
            for (std::size_t k = 0; k < v; ++k) {
                const auto& rgb = furEnabledStrandVertexColours[j * v + k];
                c[k].r = rgb.r;
                c[k].g = rgb.g;
                c[k].b = rgb.b;
            }
        }
    }
    f.resetStrandColours(false);
}

void YxMavoFur::buildMotionPose_step3_reroot(float shapeResizingScale) {
    if (furPhase == 1) fur().rerootStrands(shapeResizingScale, false, numMotionSamples > 1, true);
}

void YxMavoFur::buildMotionPose_step4_shapes() {
    YMavoFur& f = fur();
    const std::size_t n = f.numStrands();
    const std::size_t v = f.numVerticesPerStrand();
    if (furStrandVerticesAction == 2 && furPhase == 1) {
        const int status = YMavoUpdateFileIO::read(f, furUpdateFilePath, false, m_currentPoseTime);
        if (status != 0 && status != 9) {
            yMavoMsg << yMavoError << "YxMavoFur::buildMotionPose() -- " << "Could not read Mavo Update file '"
                     << furUpdateFilePath << "'." << std::endl;
            severeIssue("YrMavoFur::buildMotionPose(()", "could not read update file",
                        "src/archive/YxMavoFur_motionPose", __LINE__, "buildMotionPose_step4_shapes");
        }
    } else if (furStrandVerticesAction == 3 && furPhase == 0 && !furEnabledStrandVertices.empty() && v > 0) {
        for (std::size_t j = 0; j < furEnabledStrandIndices.size(); ++j) {
            const std::uint64_t s = furEnabledStrandIndices[j];
            // A block the archive does not hold in full is left alone; a skipped index uses up its block.
            if (s >= n || (j + 1) * v > furEnabledStrandVertices.size()) continue;
            std::copy(furEnabledStrandVertices.begin() + static_cast<std::ptrdiff_t>(j * v),
                      furEnabledStrandVertices.begin() + static_cast<std::ptrdiff_t>((j + 1) * v),
                      f.strand(s)->vertices());
            f.strand(s)->reroot(YMavoStrand::RootOnly, nullptr);
        }
    }
}

void YxMavoFur::buildMotionPose_step5_deformers(float shapeResizingScale) {
    if (furPhase != 1) return;
    // Guide-curve deformers that take part, in index order, each on the previous one's result.
    for (std::size_t i = 0; i < deformerData.size(); ++i)
        if (deformerData[i].on == 1) YxMavoGuideCurveDeformer(this, i).deform();
    motion_skinStrands(shapeResizingScale);
}

void YxMavoFur::buildMotionPose_step6_retraction() {
    if (std::fabs(furRetraction) > 0.01f && furPhase == 1) {
        YMavoFur& f = fur();
        for (std::size_t i = 0; i < f.numStrands(); ++i) f.strand(i)->retract(furRetraction);
    }
}

void YxMavoFur::buildMotionPose_step7_reinterpolation() {
    if (m_grownStrands.empty()) return;
    // Grown strands follow the animated strands near them instead of being grown again.
    YMavoFur& f = fur();
    f.startUpdatingStrands();
    f.interpolateStrands(m_grownStrands, YMavoFur::ShapePass);
    f.stopUpdatingStrands(YMavoFur::PositionsChanged | YMavoFur::ColoursChanged);
}
