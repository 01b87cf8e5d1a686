#ifndef PXR_BASE_GF_LIMITS_H
#define PXR_BASE_GF_LIMITS_H

/// Below this length a vector is treated as zero when normalising.
#define GF_MIN_VECTOR_LENGTH 1e-10
/// Below this difference two values count as equal for orthogonalisation.
#define GF_MIN_ORTHO_TOLERANCE 1e-6

#endif
