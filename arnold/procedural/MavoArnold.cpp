// Drawing the render fur into an Arnold curves node.
#include "MavoArnold.h"

#include <memory>

#include "YMavoFur.h"
#include "YMavoMsg.h"
#include "YStatLoggers.h"
#include "YxMavoFurCurves.h"

void MavoArnold::drawStep1_strands(float detail, AtNode* curves) {
    // Every curves node leaves with its curve shape, also one that gets no points: a renderer
    // reading the node (or a scene written from it) then sees open curves of the archive's basis
    // rather than its own defaults.
    AiNodeSetStr(curves, AtString("basis"), AtString(furRiCurveInterpolation == "RI_CUBIC" ? "b-spline" : "linear"));
    AiNodeSetStr(curves, AtString("wrap_mode"), AtString("nonperiodic"));
    if (fur().numStrands() == 0) return;
    if (buildMotionPoseAtSample(0, false) == false && numMotionSamples > 0) return;
    std::unique_ptr<YxMavoFurCurves> visibility;
    {
        YStatScope scope(furFullStatsOn, furName, "strandVisibility", "Strand Visibilty");
        visibility = std::make_unique<YxMavoFurCurves>(*this, detail);
    }
    YxMavoFurCurves& drawing = *visibility;
    if (furFullStatsOn) {
        const long curves = static_cast<long>(drawing.totalCurves());
        const long varying = static_cast<long>(drawing.totalVaryingValues());
        YStatLoggers::tally(furName, "numStrands", "Num Strands Total", static_cast<long>(fur().numStrands()), "strands");
        YStatLoggers::measurement(furName, "lodThresholdArea", "LOD Threashold Area", fur().lodThresholdArea(), "pixels");
        YStatLoggers::tally(furName, "numLODCulledStrands", "LOD Num LOD Culled Strands",
                            static_cast<long>(drawing.lodCulled()), "strands");
        YStatLoggers::tally(furName, "numLODScaledStrands", "LOD Num LOD Scaled Strands", furLODOn ? curves : 0, "strands");
        YStatLoggers::tally(furName, "numCulledStrands", "Num Culled Strands", 0, "strands");
        YStatLoggers::tally(furName, "totalCurves", "Total Curves", curves, "curves");
        YStatLoggers::tally(furName, "totalCurveVaryingValues", "Total Curve VaryingValues", varying, "values");
        YStatLoggers::tally(furName, "totalCurveSegments", "Total Curve Segments", varying - curves, "segments");
        YStatLoggers::tally(furName, "totalCurveCVs", "Total Curve CVs", static_cast<long>(drawing.totalCVs()), "cvs");
        YStatLoggers::tally(furName, "drawStrands", "Num Motion Samples", numMotionSamples, "samples");
    }
    AtArray* points = nullptr;
    AtArray* numPoints = nullptr;
    AtArray* radius = nullptr;
    // The points array's key count is 8 bits wide; the archive reader holds the count to it.
    const int samples = std::min(numMotionSamples, kMaxMotionSamples);
    for (int j = 0; j < samples; ++j) {
        if (furFullStatsOn) YStatLoggers::tally(furName, "drawStrands", "Motion Sample", j, "sample");
        YStatScope scope(furFullStatsOn, furName, "drawStrands", "Draw Stands");
        if (j > 0) buildMotionPoseAtSample(j, false);
        if (!furShowStrandsInPRMan) continue;
        if (drawing.totalCurves() < 1) {
            yMavoMsg << yMavoWarn << "YrMavoFur::drawStep1_strands() - no curves were generated" << std::endl;
            continue;
        }
        // Arnold arrays count their elements in 32 bits.
        if (drawing.totalCVs() > 0xFFFFFFFFull || drawing.totalVaryingValues() > 0xFFFFFFFFull) {
            yMavoMsg << yMavoError << "YrMavoFur::drawStep1_strands() - " << drawing.totalCVs()
                     << " curve points are more than one curves node holds" << std::endl;
            break;
        }
        // Every sample has the visibility pass's counts, so each sample's points go straight
        // into its key of the array.
        if (points == nullptr)
            points = AiArrayAllocate(static_cast<uint32_t>(drawing.totalCVs()), static_cast<uint8_t>(samples),
                                     AI_TYPE_VECTOR);
        YaMavoCurvesPrimvars arrays;
        static_assert(sizeof(AtVector) == sizeof(Yvec3<float>), "points are copied as packed xyz floats");
        {
            YStatScope construction(furFullStatsOn, furName, "strandConstruction", "Strand Construction");
            // The key stays mapped only while the points are written into it.
            struct MappedKey {
                AtArray* array;
                void* data;
                ~MappedKey() { AiArrayUnmap(array); }
            } key{points, AiArrayMapKey(points, static_cast<uint8_t>(j))};
            drawing.gather(arrays, static_cast<Yvec3<float>*>(key.data));
            checkpoint(0, 10000);
        }
        {
            YStatScope call(furFullStatsOn, furName, "riCurves", "RiCurves Call");
            if (numPoints == nullptr) {
                std::vector<unsigned int> counts(arrays.numPoints.begin(), arrays.numPoints.end());
                numPoints = AiArrayConvert(static_cast<uint32_t>(counts.size()), 1, AI_TYPE_UINT, counts.data());
                radius =
                    AiArrayConvert(static_cast<uint32_t>(arrays.radii.size()), 1, AI_TYPE_FLOAT, arrays.radii.data());
            }
            AiNodeSetStr(curves, AtString("basis"), AtString(arrays.basis));
        }
        checkpoint(0, 10000);
        if (furFullStatsOn) YStatLoggers::measurement(furName, "detail", "Draw Strands detail level", detail, "pixels");
    }
    if (points != nullptr) {
        AiNodeSetArray(curves, AtString("points"), points);
        AiNodeSetArray(curves, AtString("num_points"), numPoints);
        AiNodeSetArray(curves, AtString("radius"), radius);
    }
    checkpoint(0, 10000);
}
