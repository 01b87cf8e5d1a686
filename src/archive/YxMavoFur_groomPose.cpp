// The groom pose of the render fur: the groom file's groom with the archive's render values,
// grown to the render density, and the render mode of every strand; severe-issue reports.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "YMavoFur.h"
#include "YMavoFurGrowth.h"
#include "YMavoGroomFileIO.h"
#include "YMavoHelpers.h"
#include "YMavoMsg.h"
#include "YMavoStrand.h"
#include "YMavoStrandAttributes.h"
#include "YMavoSubd_IO.h"
#include "YStatLoggers.h"
#include "YxMavoFur.h"

namespace {
// Builds the groom pose in four steps: read the groom file, apply the archive's strand values,
// bring the strands to the render density, then capture reference data and decide each strand's
// render mode. The steps share the fur and the current pose time, which the first step sets and
// the later ones check before doing anything. For motion, the last step also keeps copies from
// which the pose can be restored. The super fibre helpers turn one width scale into the density to
// grow and into per-strand values that depend on the render modes.
const char* kGroomPosePath = "src/archive/YxMavoFur_groomPose";
}  // namespace

bool YxMavoFur::isRenderFarmJob() { return YMavoHelpers::renderwall(); }

void YxMavoFur::severeIssue(const std::string& from, const std::string& reason, const char* sourcePath, int line,
                            const char* function) {
    YMavoHelpers::severeIssue(from, reason, sourcePath, line, function);
}

// The order matters: growth starts from strands that already carry the archive's masks and flags,
// and the capture sizes its arrays by the strand count that growth leaves.
void YxMavoFur::buildGroomPose() {
    YStatScope scope(furFullStatsOn, furName, "initialize", "buildGroomPose()");
    buildGroomPose_step1_groomPoseRead();
    buildGroomPose_step2_groomPosePreGrow();
    buildGroomPose_step3_groomPoseGrow();
    buildGroomPose_step4_capture();
    m_currentPoseTime = kTime_Groom;
}

void YxMavoFur::buildGroomPose_step1_groomPoseRead() {
    static const char* const kFrom = "YxMavoFur::buildGroomPose_step1_groomPoseRead()";
    YStatScope scope(furFullStatsOn, furName, "groomPoseRead", "Groom Pose Read");
    if (furGroomFilePath.empty()) {
        yMavoMsg << yMavoError << kFrom << " -- " << "No groom file for Fur node " << furDagPath << std::endl;
        severeIssue(kFrom, "empty groom file path", kGroomPosePath, __LINE__, "buildGroomPose_step1_groomPoseRead");
    }
    const int status = YMavoGroomFileIO::read(fur(), furGroomFilePath, 1.0f);
    // Statuses 0 and 9 both count as a usable read; any other is reported as a severe issue.
    if (status != 0 && status != 9) {
        yMavoMsg << yMavoError << kFrom << " -- " << "Unable to read groom file for Fur node " << furDagPath
                 << std::endl;
        severeIssue(kFrom, "could not read groom file", kGroomPosePath, __LINE__, "buildGroomPose_step1_groomPoseRead");
    }
    // Set here and not only at the end of buildGroomPose, because steps 2 to 4 return early unless
    // the pose time is kTime_Groom.
    m_currentPoseTime = kTime_Groom;
    checkpoint(0, 10000);
}

void YxMavoFur::buildGroomPose_step2_groomPosePreGrow() {
    if (m_currentPoseTime != kTime_Groom) {
        yMavoMsg << yMavoError << "YxMavoFur::buildGroomPose_step2_groomPosePreGrow() -- "
                 << "Could not set fur's strand values, since we're not in the groom pose." << std::endl;
        return;
    }
    YStatScope scope(furFullStatsOn, furName, "groomPosePreGrow", "Groom Pose Set Strand Values");
    YMavoFur& f = fur();
    f.width(furRenderWidth);
    f.tipScale(furRenderTipScale);
    f.tipScaleOffset(furRenderTipScaleOffset);
    // Starts from a full mask, so the archive's list alone decides what is masked out below.
    f.applyMaskStrands(nullptr, YMavoFur::ApplyMaskEnableAll);
    const std::size_t n = f.numStrands();
    // The flag tells an empty list from no list: a valid empty list leaves every bit false, while
    // without the flag the full mask stays.
    if (furMaskStrandIndicesValid) {
        std::vector<bool> bits(n, false);
        // Indices that are negative or past the last strand are ignored, since the list comes from
        // the archive and the strand count from the groom file.
        for (int index : furMaskStrandIndices)
            if (index >= 0 && static_cast<std::size_t>(index) < n) bits[static_cast<std::size_t>(index)] = true;
        f.applyMaskStrands(&bits, YMavoFur::ApplyMaskDisableOthers);
    }
    // Zapping clears the root flag and leaves the mask alone. Step 3 rewrites both flags when the
    // archive has an enabled list, so a zapped strand named there is enabled again.
    for (std::uint64_t i : furZappedStrandIndices)
        if (i < n) f.strand(i)->isRootEnabled(false);
    for (std::uint64_t i : furSeparatedStrandIndices)
        if (i < n) f.strand(i)->isSeparated(true);
    for (std::uint64_t i : furNonDeformableStrandIndices)
        if (i < n) f.strand(i)->canDeform(false);
    // The shorter of the two lists sets the attribute count, so neither is read past its end. The
    // data size is passed in bytes: 10 words make 40.
    const std::size_t count = std::min(furSerializedStrandAttrNames.size(), furSerializedStrandAttrFlagsAndTypeId.size());
    if (count > 0)
        f.attributes().deserialize(furSerializedStrandAttrNames.data(), furSerializedStrandAttrFlagsAndTypeId.data(),
                                   reinterpret_cast<const unsigned char*>(furSerializedStrandAttrData.data()), count,
                                   furSerializedStrandAttrData.size() * sizeof(std::uint32_t));
    checkpoint(0, 10000);
}

void YxMavoFur::buildGroomPose_step3_groomPoseGrow() {
    if (m_currentPoseTime != kTime_Groom) {
        yMavoMsg << yMavoError << "YxMavoFur::buildGroomPose_step3_groomPoseGrow() -- "
                 << "Could not grow strands, since we're not in the groom pose." << std::endl;
        return;
    }
    YStatScope scope(furFullStatsOn, furName, "groomPoseGrow", "Groom Pose Grow");
    YMavoFur& f = fur();
    f.growthIsEnabled() = furGrowthIsEnabled;
    f.growthJitter() = furGrowthJitter;
    // A negative neighbour count becomes 0; cast directly to size_t it would turn into a huge
    // number.
    f.growthNumNeighbors() = static_cast<std::size_t>(std::max(0, furGrowthNumNeighbors));
    f.growthPreserveLength() = furGrowthPreserveLength;
    // In any other phase the seed the fur already has stays in place.
    if (furPhase == 0) f.growthSeed(furGrowthSeed);
    const float factor = furSuperFibreOn ? superFibre_densityScale() : 1.0f;
    // With super fibres of width scale 4, a render density of 1000 becomes 250: fewer strands,
    // each wider.
    const float newDensity = factor * furRenderDensity;
    // Count and density are read before growth changes them. `before` also marks where the groom
    // file's strands end and the grown ones begin.
    const std::size_t before = f.numStrands();
    const float oldDensity = f.density();
    // The archive's density is checked as growth checks its own: one that the fur node could not
    // hold, a count the strands cannot, or strands more than the renderer's memory holds, is refused
    // before anything is allocated, and the node renders nothing rather than the groom file's strands
    // at a density it was not given.
    std::size_t atDensity = 0;
    std::string why;
    // targetCount comes first because it fills atDensity, which fitsMemory then weighs against the
    // renderer's memory; whichever refuses leaves its reason in `why`.
    if (!YMavoFurGrowth::targetCount(f, newDensity, atDensity, why) ||
        !YMavoFurGrowth::fitsMemory(f, newDensity, atDensity, renderMemoryBound(), why, renderCurves())) {
        yMavoMsg << yMavoError << "YxMavoFur::buildGroomPose_step3_groomPoseGrow() -- " << "Fur node '" << furName
                 << "' render " << why << " Nothing is rendered for it." << std::endl;
        f.startUpdatingStrands();
        f.deleteStrands(0, false);
        f.stopUpdatingStrands(YMavoFur::StrandSetChanged);
        // construct still returns true after this refusal, so a host learns of it through
        // archiveInBounds().
        m_archiveInBounds = false;
        return;
    }
    // Both densities are set even when the change is too small to run growth below.
    f.density() = newDensity;
    f.renderDensity() = newDensity;
    m_grownStrands.clear();
    bool added = false;
    // Densities within 0.01 of each other count as equal, so 100 against 100.005 leaves the
    // strands alone. A larger change that yields the same strand count runs no growth either.
    if (std::fabs(oldDensity - newDensity) > 0.01f) {
        if (atDensity > before) {
            f.grow(&m_grownStrands);
            added = true;
        } else if (atDensity < before) {
            // No list is passed when the target is below the present count, so m_grownStrands
            // stays empty.
            f.grow(nullptr);
        }
    }
    if (f.numStrands() == 0) {
        yMavoMsg << yMavoError << "YxMavoFur::buildGroomPose_step3_groomPoseGrow() -- " << " Fur node '" << furName
                 << "'" << " has no strands." << std::endl;
        return;
    }
    // Runs after growth so that it covers the added strands too; a negative segment count is taken
    // as 0.
    f.updateRootExtensions(rootExtensionLength, rootExtensionMinSurfaceAngle,
                           static_cast<unsigned long>(std::max(0, rootExtensionSegments)));
    // An empty list means that no selection was made and leaves all flags as they are; it does not
    // disable the fur.
    if (!furEnabledStrandIndices.empty()) {
        // The list names the strands of the groom the archive was gathered from, the groom file's; the
        // strands a render density above the groom's grew past them are the render's own and keep the
        // state growth gave them (disabled, the render density scale would add no strand to the render).
        const std::size_t n = std::min(f.numStrands(), before);
        // Both flags are cleared first and then set for the listed strands: with 4 groom strands
        // and the list 0, 2, strands 1 and 3 end up disabled.
        for (std::size_t i = 0; i < n; ++i) {
            f.strand(i)->isRootEnabled(false);
            f.strand(i)->isMaskEnabled(false);
        }
        for (std::uint64_t i : furEnabledStrandIndices)
            if (i < n) {
                f.strand(i)->isRootEnabled(true);
                f.strand(i)->isMaskEnabled(true);
            }
        // Has to follow the loops above, as the new strands were grown while the groom's strands
        // still had their earlier flags.
        if (added) f.interpolateStrands(m_grownStrands, 1);
    }
    checkpoint(0, 10000);
}

void YxMavoFur::buildGroomPose_step4_capture() {
    if (m_currentPoseTime != kTime_Groom) {
        yMavoMsg << yMavoError << "YxMavoFur::buildGroomPose_step4_capture() -- "
                 << "Could not capture essential groom data, since we're not in the groom pose." << std::endl;
        return;
    }
    YStatScope scope(furFullStatsOn, furName, "Capture", "Capture Essential Groom Data");
    YMavoFur& f = fur();
    const std::size_t n = f.numStrands();
    const std::size_t v = f.numVerticesPerStrand();
    // The same condition as keepsGroomPose in renderCurves, and the vertex copy below matches
    // keepsVertices. The memory estimate of step 3 relies on them, so change them together.
    if (furPhase == 1 && numMotionSamples > 1) {
        f.captureStrandsToSnapshot();
        m_groomPoseSurfaceVertices.alloc(static_cast<unsigned long>(YMavoSubdIO::VH0ToYSubdBufferSize(f.subd())));
        if (m_groomPoseSurfaceVertices.size() > 0)
            YMavoSubdIO::VH0ToYSubdBuffer(m_groomPoseSurfaceVertices.data(), f.subd(), Yhmat3<double>());
        if (furStrandVerticesAction == 1) {
            // Strand-major copy: with 8 vertices a strand, strand 3 fills entries 24 to 31.
            // restoreGroomPose reads it back in the same layout.
            m_groomPoseStrandVertices.resize(n * v);
            for (std::size_t i = 0; i < n; ++i)
                std::copy(f.strand(i)->vertices(), f.strand(i)->vertices() + v, m_groomPoseStrandVertices.begin() + i * v);
        }
    }
    // The capture arrays that are asked for; every vertex is captured as well when the densities
    // of the groom pose are to be turned along with the strands later.
    YxMavoFurSamples& c = m_samples;
    const bool allVertices = furOutputCrefToken || (furOutputLocalDensitiesToken && furLocalDensityCRefOnly);
    // Arrays that are not asked for keep size 0, and the size tests in the loop below then skip
    // them.
    if (furOutputCrefBaseToken) c.m_crefBase.resize(n);
    if (allVertices) c.m_cref.resize(n * v);
    if (furOutputGroomHairLengthsToken) c.m_groomHairLengths.resize(n);
    if (furOutputFaceAreaRatiosToken) c.m_faceAreaRatios.resize(n);
    // The reference data and render modes come from the ancestor groom when there is one that
    // matches; one of other counts is reported and not read at all.
    static const char* const kFrom = "YxMavoFur::buildGroomPose_step4_capture()";
    std::unique_ptr<YMavoFur> ancestor;
    // The fur's own strands are the default, and remain the source if the ancestor groom cannot be
    // read or does not match and severeIssue returns.
    const YMavoFur* source = &f;
    if (!furAncestorGroomFilePath.empty()) {
        ancestor = std::make_unique<YMavoFur>(nullptr, 12);
        const int status = YMavoGroomFileIO::read(*ancestor, furAncestorGroomFilePath, 1.0f);
        if (status != 0 && status != 9) {
            yMavoMsg << yMavoError << kFrom << " -- " << "Unable to read ancestor groom file for Fur node "
                     << furDagPath << std::endl;
            severeIssue(kFrom, "could not read ancestor groom file", kGroomPosePath, __LINE__,
                        "buildGroomPose_step4_capture");
        } else if (ancestor->numStrands() != n || ancestor->numVerticesPerStrand() != v) {
            yMavoMsg << yMavoError << kFrom << " -- " << "Ancestor groom file '" << furAncestorGroomFilePath << "' has "
                     << ancestor->numStrands() << " strands and " << ancestor->numVerticesPerStrand()
                     << " cvsPerStrand." << "But it should have " << n << " strands and " << v << " cvsPerStrand."
                     << std::endl;
            severeIssue(kFrom, "ancestor groom file has wrong strands", kGroomPosePath, __LINE__,
                        "buildGroomPose_step4_capture");
        } else {
            // `source` points into `ancestor`, which lives until the end of this method. Equal
            // counts let the loops below index either groom with the same n and v; the counts
            // compared are those after growth.
            source = ancestor.get();
        }
    }
    m_strandRenderModes.resize(n, kRendered);
    // Needs the final choice of `source`, so it comes after the ancestor has been accepted or
    // refused.
    if (furOutputLocalDensitiesToken) captureLocalDensities(*source);
    for (std::size_t i = 0; i < n; ++i) {
        checkpoint(i, 50000);
        const YMavoStrand& s = *source->strand(i);
        if (i < c.m_crefBase.size()) c.m_crefBase[i] = s.vertices()[0];
        if (allVertices && v > 0) std::copy(s.vertices(), s.vertices() + v, c.m_cref.begin() + i * v);
        if (i < c.m_groomHairLengths.size()) c.m_groomHairLengths[i] = s.length();
        if (i < c.m_faceAreaRatios.size()) {
            // A world area of 6 over a texture area of 0.5 gives 12. A face without texture area
            // gets 0, which avoids a division by zero.
            const float textureArea = s.textureSpaceFaceArea();
            c.m_faceAreaRatios[i] = textureArea > 0.0f ? s.worldSpaceFaceArea() / textureArea : 0.0f;
        }
        // Being disabled or too short overrides the super fibre mode. The length test uses the
        // captured lengths, so it takes part only when those are output; a strand exactly as long
        // as the minimum is still rendered.
        StrandRenderMode mode = furSuperFibreOn ? kSuperFibre : kRendered;
        if (!s.isEnabled()) mode = kNotRendered;
        else if (i < c.m_groomHairLengths.size() && furMinGroomHairLength > c.m_groomHairLengths[i])
            mode = kNotRendered;
        m_strandRenderModes[i] = mode;
    }
    checkpoint(0, 10000);
}

bool YxMavoFur::restoreGroomPose() {
    // Nothing has moved since the groom pose was last set, so the copies need not be written back.
    if (m_currentPoseTime == kTime_Groom) return true;
    YStatScope scope(furFullStatsOn, furName, "restoreGroomPose", "Restore Groom Snapshot to Current Pose");
    YMavoFur& f = fur();
    // The surface goes back before the strands, so that the root matrices updated below belong to
    // the groom surface. An empty buffer means step 4 kept no copy.
    if (m_groomPoseSurfaceVertices.size() > 0) {
        YMavoSubdIO::VH0FromYSubdBuffer(f.subd(), m_groomPoseSurfaceVertices.data(), m_groomPoseSurfaceVertices.size());
        f.setSurface(YMavoFur::DoRebuildSubd, YMavoFur::DontRebuildF1DataList);
    }
    const std::size_t v = f.numVerticesPerStrand();
    if (!m_groomPoseStrandVertices.empty() && v > 0) {
        f.startUpdatingStrands();
        // Bounded by the strands the copy holds as well as the fur's count, so neither side is
        // overrun.
        const std::size_t n = std::min(f.numStrands(), m_groomPoseStrandVertices.size() / v);
        for (std::size_t i = 0; i < n; ++i) {
            std::copy(m_groomPoseStrandVertices.begin() + i * v, m_groomPoseStrandVertices.begin() + (i + 1) * v,
                      f.strand(i)->vertices());
            f.strand(i)->updateRootSubdMatrix(nullptr);
        }
        f.stopUpdatingStrands(2);
    }
    // Set last, once surface and strands are back, because a later call trusts this value and
    // returns at once.
    m_currentPoseTime = kTime_Groom;
    checkpoint(0, 10000);
    return true;
}

// Wider than furSuperFibreOn, which alone drives the density in step 3 and the modes in step 4:
// either reduction mode at 2 also counts.
bool YxMavoFur::superFibre_isInUse() const {
    return furSuperFibreOn || furPeripheralReductionMode == 2 || furBackFaceReductionMode == 2;
}

float YxMavoFur::superFibre_widthScale() const {
    return furSuperFibreWidthScale > 0.0f ? furSuperFibreWidthScale : 0.0f;
}

// The inverse of the width scale, capped at 1: scale 4 gives 0.25, while 0.5 gives 1 and not 2.
// Zero or negative scales give 1, which avoids dividing by zero.
float YxMavoFur::superFibre_densityScale() const {
    const float k = furSuperFibreWidthScale;
    return k <= 0.0f ? 1.0f : std::min(1.0f, 1.0f / k);
}

namespace {

// The bounds test makes a strand without a recorded mode, such as any strand before step 4 has
// run, count as no super fibre.
bool isSuperFibre(const std::vector<YxMavoFur::StrandRenderMode>& modes, const YMavoStrand& strand) {
    return strand.index() < modes.size() && modes[strand.index()] == YxMavoFur::kSuperFibre;
}

}  // namespace

float YxMavoFur::superFibrePrimVarValue_originalWidth(YMavoStrand const& strand) const {
    return isSuperFibre(m_strandRenderModes, strand) ? strand.widthAtVertex(0) : 0.0f;
}

// With a width scale of 4 the density scale is 0.25, so a strand whose own density scale is 1
// stands for 4 groom strands.
float YxMavoFur::superFibrePrimVarValue_originalNumStrands(YMavoStrand const& strand) const {
    return isSuperFibre(m_strandRenderModes, strand) ? strand.densityScale() / superFibre_densityScale() : 0.0f;
}
