#pragma once
// What the render fur keeps of its groom pose for the curves output, and the debris data it
// gathers sample by sample.

#include <orvo/Yvec2.h>
#include <orvo/Yvec3.h>

#include <map>
#include <vector>

#include "YMMapAllocator.h"
#include "YMavoAffineMatrix.h"

/// The groom-pose capture of a render fur and its per-sample debris data. The capture arrays are
/// written once, when the groom pose is built; vertex arrays are strand-major (vertex v of strand
/// i at i * vertices per strand + v). The debris maps are keyed by strand index and hold one entry
/// per motion sample. The large arrays take their storage through YMMapAllocator, so that the
/// memory checkpoints can hand their pages back between phases.
class YxMavoFurSamples {
public:
    template <class T>
    using Array = std::vector<T, YMMapAllocator<T>>;

    YxMavoFurSamples();
    ~YxMavoFurSamples();
    YxMavoFurSamples(const YxMavoFurSamples&) = delete;
    YxMavoFurSamples& operator=(const YxMavoFurSamples&) = delete;

    Array<Yvec3<float>> m_crefBase;                ///< root position per strand
    Array<Yvec3<float>> m_cref;                    ///< every strand vertex
    Array<float> m_groomHairLengths;               ///< strand length
    Array<float> m_faceAreaRatios;                 ///< world over texture-space area of the root face
    Array<float> m_crefLocalDensities;             ///< local density per strand vertex
    Array<Yvec3<float>> m_crefLocalDensityGradients;  ///< its gradient per strand vertex
    Yvec2<float> m_localDensityNormalisation{0.0f, 1.0f};  ///< (offset, scale) of the groom-pose densities
    std::map<unsigned long, std::vector<std::vector<Yvec3<float>>>> m_debrisStrandVertices;
    std::map<unsigned long, std::vector<YMavoAffineMatrix<float>>> m_debrisRootMatrices;
    std::map<unsigned long, std::vector<Yvec3<float>>> m_debrisRootFrameXVectors;
};
