#pragma once

#include <orvo/Yvec2.h>
#include <orvo/Yvec3.h>

#include "YMavoAffineMatrix.h"

class YMavoFur;
class YMavoFurStrandFaces;
class YMavoFurWrap;
class YMavoSubd;

/// Strand i's vertices (entries i * n to i * n + n - 1) into the root space of matrices[i];
/// strands whose flags lack root enabled (0x1) are left untouched when flags is not null.
/// dst may equal src. Parallel over strands.
void TransformStrandsInverse(Yvec3<float>* dst, const Yvec3<float>* src,
                             const YMavoAffineMatrix<float>* matrices, const unsigned char* flags,
                             unsigned long strandCount, unsigned long verticesPerStrand);
/// Strand i's root-space vertices back through matrices[i], their extent about the frame origin
/// multiplied by scale: T + scale (x X + y Y + z Z); the same skip rule. dst may equal src.
void TransformStrandsForward(Yvec3<float>* dst, const Yvec3<float>* src,
                             const YMavoAffineMatrix<float>* matrices, const unsigned char* flags,
                             unsigned long strandCount, unsigned long verticesPerStrand, float scale);

/// The root frame of every strand below strandCount (with flags, only root-enabled ones) that the
/// face tables reach, at its face parameters, written to matrices[strand]; one patch evaluator per
/// level-1 face holding strands, then the strands in index order, in parallel.
void ComputeStrandRootMatrices(YMavoAffineMatrix<float>* matrices, const YMavoSubd& surface,
                               YMavoFurStrandFaces& faces, const Yvec2<float>* faceParams,
                               const unsigned char* flags, unsigned long strandCount);

/// The root frame at a surface point from the limit position and its partial derivatives: X
/// bisects the tangents, Y is the normal, Z = X x Y.
YMavoAffineMatrix<float> RootFrame(const Yvec3<float>& position, const Yvec3<float>& du,
                                   const Yvec3<float>& dv);

/// Re-attaching strands to their fur's moving surface.
namespace YMavoFurReroot {

/// Recomputes every strand's stored root frame (with enabledOnly, only root-enabled strands').
void updateAllRootSubdMatrices(YMavoFur& fur, bool enabledOnly);

/// Moves the strands with the surface: each strand leaves its stored root frame for the frame now
/// evaluated at its root, scaled by shapeScale; with displayedOnly only the displayed, root-enabled
/// strands move. From the snapshot when fromSnapshot and the snapshot matches the strand and
/// vertex counts, else in place (a stale snapshot is reported). Then blends wrapped strands (wrap
/// may be null) and captures positions for deformers when asked. Closes a batch with 0x22.
void rerootStrands(YMavoFur& fur, const YMavoFurWrap* wrap, float shapeScale, bool displayedOnly,
                   bool fromSnapshot, bool captureForDeformers);

/// True when the fur's snapshot holds n root-space vertices and m root-extension vertices for
/// every strand.
bool snapshotMatches(const YMavoFur& fur);

}  // namespace YMavoFurReroot
