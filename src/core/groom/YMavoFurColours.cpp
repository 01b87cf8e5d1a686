// Strand colours, texture coordinates, masks and display density of a fur.

#include <cmath>
#include <limits>
#include <ostream>

#include "YMavoFur.h"
#include "YMavoFurStrandFaces.h"
#include "YMavoMsg.h"
#include "YMavoStrandAttributes.h"
#include "YMavoSubd.h"
#include "detail/YMavoStrandDetail.h"

namespace {

// Sets or clears a bit of one strand's flag byte atomically: a list may name a strand twice.
void atomicFlagBit(unsigned char* byte, unsigned char bit, bool on) {
    if (on)
        __atomic_fetch_or(byte, bit, __ATOMIC_RELAXED);
    else
        __atomic_fetch_and(byte, static_cast<unsigned char>(~bit), __ATOMIC_RELAXED);
}

void maskStrandsInList(YMavoFur& fur, const unsigned int* indices, std::size_t count, bool resetAllFirst,
                       bool on) {
    std::vector<unsigned char>& flags = fur.attributes().flagsAttr()->values();
    const std::size_t n = flags.size() < fur.numStrands() ? flags.size() : fur.numStrands();
    const unsigned char bit = YMavoStrand::MaskEnabled;
    const long strandCount = static_cast<long>(n);
    const long listed = static_cast<long>(count);
    if (resetAllFirst) {
#pragma omp parallel for schedule(static) if (strandCount >= YMavoStrandInternal::ParallelMinimum)
        for (long k = 0; k < strandCount; ++k)
            flags[k] =
                on ? static_cast<unsigned char>(flags[k] & ~bit) : static_cast<unsigned char>(flags[k] | bit);
    }
#pragma omp parallel for schedule(static) if (listed >= YMavoStrandInternal::ParallelMinimum)
    for (long i = 0; i < listed; ++i)
        if (indices[i] < n) atomicFlagBit(&flags[indices[i]], bit, on);
}

}  // namespace

void YMavoFur::resetStrandColours(bool force) {
    if (!m_strandColourIsDirty && !force) return;
    startUpdatingStrands();
    // The gradient has one colour a vertex of the strands' count: a groom without strands paints none.
    if (!m_isColoured && !m_strands.empty()) {
        const std::vector<YMavoColour3<unsigned char>> gradient = YMavoStrandInternal::DisplayGradient(
            m_numVerticesPerStrand, m_displayRootColour, m_displayTipColour);
        const long count = static_cast<long>(m_strands.size());
#pragma omp parallel for schedule(static) if (count >= YMavoStrandInternal::ParallelMinimum)
        for (long k = 0; k < count; ++k) YMavoStrandInternal::Paint(m_strands[k]->colours(), gradient);
    }
    // Colours alone leave the strand box as it was.
    const bool boxWasDirty = m_strandBoundingBoxIsDirty;
    stopUpdatingStrands(ColoursChanged);
    m_strandColourIsDirty = false;
    m_strandBoundingBoxIsDirty = boxWasDirty;
}

void YMavoFur::resetStrandColours(const std::set<std::size_t>& strands) {
    if (m_isColoured || strands.empty()) return;
    const std::vector<YMavoColour3<unsigned char>> gradient =
        YMavoStrandInternal::DisplayGradient(m_numVerticesPerStrand, m_displayRootColour, m_displayTipColour);
    for (std::size_t k : strands)
        if (k < m_strands.size()) YMavoStrandInternal::Paint(m_strands[k]->colours(), gradient);
}

int YMavoFur::resetStrandUVs(bool apply) {
    const YMavoFurStrandFaces& faces = *m_strandFaces;
    const YMavoSubd& s = *m_subd;
    if (faces.faceF1Offsets.size() < 2 || faces.f1StrandData.size() < faces.numF1Faces()) return 0;
    const std::size_t baseFaces =
        faces.faceF1Offsets.size() - 1 < s.numFaces() ? faces.faceF1Offsets.size() - 1 : s.numFaces();
    const std::vector<Yvec2<float>>& params = m_attributes->rootSubdF1ParamsAttr()->values();
    std::vector<Yvec2<float>>& uvs = m_attributes->rootSubdTextureUVAttr()->values();
    const std::size_t strandCount = params.size() < uvs.size() ? params.size() : uvs.size();
    long differing = 0;
    const long faceCount = static_cast<long>(baseFaces);
#pragma omp parallel for schedule(dynamic, 64) reduction(+ : differing) if (strandCount >= YMavoStrandInternal::ParallelMinimum)
    for (long b = 0; b < faceCount; ++b) {
        const std::uint64_t first = faces.faceF1Offsets[b];
        const std::uint64_t subFaces = faces.faceF1Offsets[b + 1] - first;
        for (std::uint32_t k = 0; k < subFaces && k < s.faceCornerCount(static_cast<std::uint32_t>(b)); ++k) {
            Yvec2<float> c[4];
            if (!s.getF1UVs(c, static_cast<std::uint32_t>(b), k)) continue;
            const YMavoFurStrandFaces::F1StrandData& block = faces.f1StrandData[first + k];
            for (std::uint32_t j = block.first; j < block.first + block.count; ++j) {
                const std::uint32_t strand = faces.strandIds[j];
                if (strand >= strandCount) continue;
                const Yvec2<float>& uv = params[strand];
                const Yvec2<float> lower = c[0] + uv.x * (c[1] - c[0]);
                const Yvec2<float> upper = c[3] + uv.x * (c[2] - c[3]);
                const Yvec2<float> t = lower + uv.y * (upper - lower);
                if ((t - uvs[strand]).length2() > 1.0000001e-6f) {
                    ++differing;
                    if (apply) uvs[strand] = t;
                }
            }
        }
    }
    return static_cast<int>(differing);
}

void YMavoFur::maskEnableStrandsInList(const unsigned int* indices, std::size_t count, bool resetAllFirst) {
    maskStrandsInList(*this, indices, count, resetAllFirst, true);
}

void YMavoFur::maskDisableStrandsInList(const unsigned int* indices, std::size_t count, bool resetAllFirst) {
    maskStrandsInList(*this, indices, count, resetAllFirst, false);
}

bool YMavoFur::applyMaskStrands(const std::vector<bool>* mask, ApplyMask mode) {
    if (mode == ApplyMaskNone) return true;
    if ((mode == ApplyMaskEnableAll || mode == ApplyMaskDisableAll) && mask) {
        yMavoMsg << yMavoError << "YMavoFur::applyMaskStrands() -- i_applyMask (" << int(mode)
                 << ") does not require strand mask vector" << std::endl;
        return false;
    }
    if (mode >= ApplyMaskEnable && mode <= ApplyMaskInverted && !mask) {
        yMavoMsg << yMavoError << "YMavoFur::applyMaskStrands() -- i_applyMask (" << int(mode)
                 << ") requires strand strand mask vector" << std::endl;
        return false;
    }
    if (mode > ApplyMaskInverted) return true;
    // Per mode: what marked and unmarked strands become (1 enabled, 0 disabled, -1 unchanged).
    static const int kRules[9][2] = {{-1, -1}, {1, 1},  {0, 0}, {1, -1}, {0, -1},
                                     {-1, 1},  {-1, 0}, {1, 0}, {0, 1}};
    for (std::size_t k = 0; k < m_strands.size(); ++k) {
        const bool marked = mask && k < mask->size() && (*mask)[k];
        const int rule = kRules[mode][marked ? 0 : 1];
        if (rule >= 0) m_strands[k]->isMaskEnabled(rule == 1);
    }
    return true;
}

void YMavoFur::displayDensityScale(float scale) {
    if (scale == m_displayDensityScale) return;
    startUpdatingStrands();
    m_displayDensityScale = scale;
    // Visibility of any strand may have changed, but no strand moved.
    stopUpdatingStrands(std::vector<YMavoStrand*>(), StrandSetChanged);
}

bool YMavoFur::StrandIsInDensityScaleDisplayRange(float scale, std::size_t index, std::size_t count) {
    const float product = scale * static_cast<float>(count);
    if (!(product >= 1.0f)) return false;
    if (product >= 18446744073709551615.0f) return true;
    return index < static_cast<std::size_t>(product);
}

bool YMavoFur::setStrandsRootEnabledFlagsByDensityScale() {
    const std::size_t n = m_strands.size();
    const std::vector<YFraction1>& scales = m_attributes->densityScaleAttr()->values();
    for (std::size_t k = 0; k < n; ++k) {
        const float d = k < scales.size() ? scales[k].asFloat() : 1.0f;
        m_strands[k]->isRootEnabled(StrandIsInDensityScaleDisplayRange(d, k, n));
    }
    m_enabledStrandBVHIsDirty = true;
    return true;
}

std::size_t YMavoFur::numStrandsAtDensity(float density) const {
    const float product = calculateTotalArea() * density;
    if (!(product >= 1.0f)) return 0;
    // Products beyond the count's range (infinite ones included) cannot be converted: they
    // saturate, and callers that grow check the count against what the strands can hold.
    if (product >= 18446744073709551616.0f) return std::numeric_limits<std::size_t>::max();
    return static_cast<std::size_t>(product);
}
