// The motion poses of the render fur: from the groom pose to the pose of one motion sample.
// Built here: the sample's surface, vertex colours, re-rooting, shapes from the update file or
// from the archive, resizing scales, guide-curve deformers and retraction. Skinning nodes,
// intersector cuts, debris data and local densities are not applied yet.
#include <cmath>

#include "YMavoFur.h"
#include "YMavoMsg.h"
#include "YMavoStrand.h"
#include "YMavoSubd_IO.h"
#include "YMavoUpdateFileIO.h"
#include "YxMavoFur.h"
#include "YxMavoGuideCurveDeformer.h"
#include "detail/YxArchiveText.h"

bool YxMavoFur::motion_getFurGeoSubdKit() {
    if (motionMode != 1) return true;
    const long long i = nearestMotionSampleIndexAtTime(m_currentPoseTime);
    if (i < 0 || static_cast<std::size_t>(i) >= furVH0List.size() || furVH0List[static_cast<std::size_t>(i)].empty())
        return false;
    const YBuffer bytes(furVH0List[static_cast<std::size_t>(i)]);
    if (bytes.size() == 0 || !YMavoSubdIO::VH0FromYSubdBuffer(fur().subd(), bytes.data(), bytes.size())) return false;
    fur().setSurface(YMavoFur::DoRebuildSubd, YMavoFur::DontRebuildF1DataList);
    return true;
}

bool YxMavoFur::buildMotionPoseAtSample(int sampleIndex, bool surfaceOnly) {
    if (sampleIndex < 0 || static_cast<std::size_t>(sampleIndex) >= timeList.size()) return false;
    if (m_currentPoseTime != kTime_Groom) restoreGroomPose();
    const float groomTime = m_currentPoseTime;
    m_currentPoseTime = timeList[static_cast<std::size_t>(sampleIndex)];
    YMavoFur& f = fur();
    if (furPhase == 1) motion_getFurGeoSubdKit();
    if (surfaceOnly) {
        m_currentPoseTime = groomTime;
        return true;
    }
    // Resizing scales of the nearest sample, else the static ones.
    float shapeScale = furShapeResizingScaleDefault;
    float widthScale = furWidthResizingScaleDefault;
    if (motionMode == 1 || motionMode == 2) {
        const long long i = nearestMotionSampleIndexAtTime(m_currentPoseTime);
        if (i >= 0) {
            shapeScale = YxArchiveText::at(furShapeResizingScaleList, static_cast<std::size_t>(i), shapeScale);
            widthScale = YxArchiveText::at(furWidthResizingScaleList, static_cast<std::size_t>(i), widthScale);
        }
    }
    f.widthResizingScale(widthScale);
    const std::size_t n = f.numStrands();
    const std::size_t v = f.numVerticesPerStrand();

    // Vertex colours carried by the archive, one block of v colours per listed strand.
    if (furStrandVertexColoursAction == "strandVertexColoursFromTokens" && !furEnabledStrandVertexColours.empty() &&
        v > 0) {
        for (std::size_t j = 0; j < furEnabledStrandIndices.size(); ++j) {
            const std::uint64_t s = furEnabledStrandIndices[j];
            if (s >= n || (j + 1) * v > furEnabledStrandVertexColours.size()) continue;
            YMavoVertexBuffer::ColourAndDist* c = f.strand(s)->colours();
            for (std::size_t k = 0; k < v; ++k) {
                const auto& rgb = furEnabledStrandVertexColours[j * v + k];
                c[k].r = rgb.r;
                c[k].g = rgb.g;
                c[k].b = rgb.b;
            }
        }
        f.resetStrandColours(false);
    }

    if (furPhase == 1) f.rerootStrands(shapeScale, false, numMotionSamples > 1, true);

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

    // Guide-curve deformers that take part, in index order, each on the previous one's result.
    if (furPhase == 1)
        for (std::size_t i = 0; i < deformerData.size(); ++i)
            if (deformerData[i].on == 1) YxMavoGuideCurveDeformer(this, i).deform();

    if (std::fabs(furRetraction) > 0.01f && furPhase == 1)
        for (std::size_t i = 0; i < n; ++i) f.strand(i)->retract(furRetraction);
    checkpoint(0, 10000);
    return true;
}
