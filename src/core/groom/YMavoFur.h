#pragma once

#include <orvo/Ybbox3.h>
#include <orvo/Yhmat3.h>
#include <orvo/Yvec2.h>
#include <orvo/Yvec3.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "YMMapAllocator.h"
#include "YMavoColour3.h"
#include "YMavoSelectMode.h"
#include "YMavoStrand.h"
#include "YMavoStrandsSnapshot.h"
#include "YMavoVertex.h"
#include "YMavoVertexBuffer.h"
#include "YSubdF1Index.h"

class YMavoDebris;
class YMavoFurBBox;
class YMavoFurOwner;
class YMavoFurRootTrees;
class YMavoFurWrap;
class YMavoFurStrandFaces;
class YMavoStrandAttributes;
class YMavoSubd;
class YMavoSubdPartition;
class YRandomizer;
struct YMavoStrandSearchResult;

/// One groom: strands that all have the same number of vertices, their vertices in one shared
/// buffer, the per-strand attribute table, the surface they are rooted on and the groom-wide
/// settings. Every edit of strands is bracketed by startUpdatingStrands() and one
/// stopUpdatingStrands(flags), which marks derived data stale and tells the owner what changed.
class YMavoFur {
public:
    /// Flags of an edit batch.
    enum UpdateFlags : unsigned int {
        StrandSetChanged = 0x01,  ///< strands added, removed, enabled or disabled
        PositionsChanged = 0x02,
        ColoursChanged = 0x04,
        TextureCoordinatesChanged = 0x08,
        DebrisToBeReplaced = 0x10,
        RootExtensionsChanged = 0x20,
        VerifyStrands = 0x40,
    };
    /// How applyMaskStrands treats the strands marked in the mask vector and the others.
    enum ApplyMask {
        ApplyMaskNone = 0,           ///< nothing happens
        ApplyMaskEnableAll = 1,      ///< every strand mask enabled; no vector
        ApplyMaskDisableAll = 2,     ///< every strand mask disabled; no vector
        ApplyMaskEnable = 3,         ///< marked enabled, others unchanged
        ApplyMaskDisable = 4,        ///< marked disabled, others unchanged
        ApplyMaskEnableOthers = 5,   ///< others enabled, marked unchanged
        ApplyMaskDisableOthers = 6,  ///< others disabled, marked unchanged
        ApplyMaskOnly = 7,           ///< marked enabled, others disabled
        ApplyMaskInverted = 8,       ///< marked disabled, others enabled
    };
    /// Arguments of setSurface; callers pass 0 or 1.
    enum RebuildSubd { DontRebuildSubd = 0, DoRebuildSubd = 1 };
    enum RebuildF1DataList { DontRebuildF1DataList = 0, DoRebuildF1DataList = 1 };

    using StrandList = std::vector<YMavoStrand*, YMMapAllocator<YMavoStrand*>>;
    using TransformedStrandCache = std::vector<Yvec3<float>>;

    /// An empty fur (no strands, an empty surface) with its settings at their defaults; `owner`
    /// may be null. Every creator in the system passes 12 vertices per strand.
    YMavoFur(YMavoFurOwner* owner, std::size_t verticesPerStrand);
    /// Frees everything the fur owns; the owner is not told.
    virtual ~YMavoFur();
    YMavoFur(const YMavoFur&) = delete;
    YMavoFur& operator=(const YMavoFur&) = delete;

    // ---- Edit batches ----
    /// Opens a batch of strand edits; it does nothing, but every batch starts with it.
    void startUpdatingStrands() {}
    /// Closes a batch that may have touched any strand; returns true.
    bool stopUpdatingStrands(unsigned int flags);
    /// Closes a batch that touched only the listed strands and moved no root; returns true.
    bool stopUpdatingStrands(const std::vector<YMavoStrand*>& strands, unsigned int flags);

    // ---- Strand set ----
    std::size_t numStrands() const { return m_strands.size(); }
    /// The strands in strand order; strand k has index k.
    const StrandList& strands() const { return m_strands; }
    YMavoStrand* strand(std::size_t k) const { return m_strands[k]; }
    /// The vertex positions when strand k's vertices are the n entries from k * n for every strand,
    /// so that a pass over the strands finds them without reading each strand's record; null when
    /// some strand was appended elsewhere in the buffer (or the buffer holds too few vertices).
    Yvec3<float>* verticesInStrandOrder() const;
    /// Strands whose root and mask are both enabled.
    std::size_t numEnabledStrands() const;
    std::size_t numVerticesPerStrand() const { return m_numVerticesPerStrand; }
    /// Changes the vertices per strand (below 3 taken as 2) and resamples every strand along the
    /// curve through its vertices; colours become the display gradient. Closes a batch with 0x4F.
    void numVerticesPerStrand(std::size_t count);
    /// Removes the strands from `first` on; with groomFileOnly only the attributes stored in groom
    /// files are cut. Returns the old strand count.
    std::size_t deleteStrands(std::size_t first, bool groomFileOnly);
    /// Sets the strand count: new strands view default vertices until the caller writes them.
    /// False, nothing changed, when the vertex count would not fit the strands' 32-bit offsets.
    bool resetNumStrands(std::size_t count);
    /// Reserves room for `count` strands in the list, the attributes and both vertex buffers.
    void reserveStrands(std::size_t count);
    /// Appends one strand of exactly numVerticesPerStrand() vertices rooted at the given place;
    /// null, nothing added, for a list of another length. The caller closes the batch.
    YMavoStrand* addStrand(const std::vector<YMavoVertex>& vertices, const YSubdF1Index& rootFace,
                           const Yvec2<double>& rootParams, const Yvec2<float>& rootUV, unsigned char flags,
                           float densityScale, float widthScale);
    /// Appends one strand rooted at the surface point nearest its first vertex, which moves there.
    YMavoStrand* addStrand(std::vector<YMavoVertex>& vertices, unsigned char flags, float densityScale,
                           float widthScale);
    /// Grows `count` straight strands of length 1 along the normal at new surface samples;
    /// the caller closes the batch.
    bool addRandomStraightStrands(std::size_t count, std::vector<YMavoStrand*>* added);

    // ---- Surface ----
    YMavoSubd& subd() { return *m_subd; }
    const YMavoSubd& subd() const { return *m_subd; }
    YMavoSubdPartition& subdPartition() { return *m_subdPartition; }
    const YMavoSubdPartition& subdPartition() const { return *m_subdPartition; }
    YMavoFurStrandFaces& strandFaces() { return *m_strandFaces; }
    const YMavoFurStrandFaces& strandFaces() const { return *m_strandFaces; }
    /// Notes that the surface changed: with DoRebuildF1DataList rebuilds the strand faces (and
    /// the surface search); always marks the surface box dirty. Returns true.
    bool setSurface(RebuildSubd rebuildSubd, RebuildF1DataList rebuildFaceData);
    /// Rebuilds the strand faces; with rebuildTopology also their face tables.
    void rebuildStrandFaces(bool rebuildTopology);
    /// Total area of the surface's level-1 faces as the strand faces recorded it.
    float calculateTotalArea() const;
    /// Limit-surface position at a level-1 face and face parameters; the origin for a location
    /// that is not on the surface.
    Yvec3<float> surfacePositionAtIndexedPoint(const YSubdF1Index& face, const Yvec2<double>& params) const;
    /// The root frame there (rows X, normal, Z, position); the identity off the surface.
    Yhmat3<float> surfaceTransformationMatrixAtIndexedPoint(const YSubdF1Index& face,
                                                            const Yvec2<double>& params) const;
    /// Local-to-world transform of the groom (row vectors).
    Yhmat3<double>& surfaceMatrix() { return m_surfaceMatrix; }
    const Yhmat3<double>& surfaceMatrix() const { return m_surfaceMatrix; }
    /// Texture tiles per row of UDIM mapping.
    int& mapUDim() { return m_mapUDim; }
    int mapUDim() const { return m_mapUDim; }
    /// The description by which files recognise this groom: seed and surface topology checksum.
    std::string furDescription();
    /// True unless `stored` names a seed or topology this groom does not have.
    bool furDescriptionMatches(const std::string& stored);

    // ---- Buffers and attributes ----
    YMavoVertexBuffer& vertexBuffer() { return *m_vertexBuffer; }
    const YMavoVertexBuffer& vertexBuffer() const { return *m_vertexBuffer; }
    YMavoVertexBuffer& rootExtensionBuffer() { return *m_rootExtensionBuffer; }
    const YMavoVertexBuffer& rootExtensionBuffer() const { return *m_rootExtensionBuffer; }
    YMavoStrandAttributes& attributes() { return *m_attributes; }
    const YMavoStrandAttributes& attributes() const { return *m_attributes; }
    YMavoStrandFurData& strandFurData() { return *m_strandFurData; }

    // ---- Root extensions (vertices below the surface) ----
    std::size_t& numRootExtensionVerticesPerStrand() { return m_numRootExtensionVerticesPerStrand; }
    std::size_t numRootExtensionVerticesPerStrand() const { return m_numRootExtensionVerticesPerStrand; }
    float& rootExtensionLength() { return m_rootExtensionLength; }
    float rootExtensionLength() const { return m_rootExtensionLength; }
    float& rootExtensionMinSurfaceAngle() { return m_rootExtensionMinSurfaceAngle; }
    float rootExtensionMinSurfaceAngle() const { return m_rootExtensionMinSurfaceAngle; }
    /// The next root-extension update rebuilds even when its settings are unchanged.
    bool& rootExtensionsDirty() { return m_rootExtensionsDirty; }
    bool rootExtensionsDirty() const { return m_rootExtensionsDirty; }

    // ---- Growth and interpolation (YMavoFurGrowth, YMavoFurInterpolation) ----
    /// Passes of interpolateStrands: 1 blends DensityScale, 2 everything else.
    enum InterpolationMode { DensityPass = 1, ShapePass = 2 };
    /// One pass over the targets (mode 1 or 2; any other value is refused).
    bool interpolateStrands(std::vector<YMavoStrand*>& targets, int mode);
    /// The density pass, then the shape pass when it succeeded.
    bool interpolateStrands(std::vector<YMavoStrand*>& targets);
    /// The weight of a neighbour strand by distance and normal agreement.
    static float strandToStrandWeight(float maxDistance, float distance, float normalCosine);
    static float strandToStrandWeight(float maxDistance, float distance, const Yvec3<float>& na,
                                      const Yvec3<float>& nb);
    static float strandToStrandWeight(float maxDistance, const Yvec3<float>& pa, const Yvec3<float>& pb,
                                      float normalCosine);
    static float strandToStrandWeight(float maxDistance, const Yvec3<float>& pa, const Yvec3<float>& pb,
                                      const Yvec3<float>& na, const Yvec3<float>& nb);
    /// Keeps the strand count at the density times the surface area.
    void grow(std::vector<YMavoStrand*>* newStrands);

    // ---- Root extensions, re-rooting and wrap (YMavoFurRootExtensions, YMavoFurReroot, YMavoFurWrap) ----
    void updateRootExtensions(float length, float minSurfaceAngle, unsigned long numSegments);
    static void ComputeRootExtensionBSplinePatch(Yvec3<float>* controlPoints, const Yvec3<float>& base,
                                                 const Yvec3<float>& root, const Yvec3<float>& next);
    void updateAllRootSubdMatrices(bool enabledOnly);
    /// Moves the strands with the surface; blends wrapped strands through the fur's wrap binding.
    void rerootStrands(float shapeScale, bool displayedOnly, bool fromSnapshot, bool captureForDeformers);
    YMavoFurWrap& furWrap() { return *m_furWrap; }
    /// Binds every vertex for wrapping (and creates FurWrapWeight when asked).
    void captureStrandsWrapData(bool createWeights);
    /// Drops the binding and deletes FurWrapWeight.
    void clearStrandsWrapData();

    // ---- Root search trees (YMavoFurRootTrees) ----
    /// Rebuilds the tree over all strands when strandRootBVHIsDirty() is set, and clears the flag.
    void updateStrandRootBVH();
    /// Rebuilds the tree over the enabled strands when enabledStrandBVHIsDirty() is set, and clears it.
    void updateEnabledStrandRootBVH();
    /// The enabled strands in the enabled tree's leaf order (not fur order), brought up to date.
    const std::vector<YMavoStrand*>& enabledStrands();
    /// Appends the strands whose roots lie nearest to the fur-space point p (no limit for a radius
    /// of 0 or less or a count below 1); true when any was found.
    bool nearestStrandsLocal(const Yvec3<float>& p, float radius, int maxCount,
                             std::vector<YMavoStrand*>& out, YMavoSelectMode mode, bool sort);
    bool nearestStrandsLocal(const Yvec3<float>& p, float radius, int maxCount,
                             std::vector<YMavoStrandSearchResult>& out, YMavoSelectMode mode, bool sort);
    /// The strand whose root is nearest to the fur-space point p; null and false when none.
    bool nearestStrandLocal(const Yvec3<float>& p, YMavoStrand*& out, YMavoSelectMode mode);
    /// As the local forms for a world-space point and a world-space radius (both carried through
    /// surfaceMatrix()); squared distances come back in world space.
    bool nearestStrandsWorld(const Yvec3<float>& p, float radius, int maxCount,
                             std::vector<YMavoStrand*>& out, YMavoSelectMode mode, bool sort);
    bool nearestStrandsWorld(const Yvec3<float>& p, float radius, int maxCount,
                             std::vector<YMavoStrandSearchResult>& out, YMavoSelectMode mode, bool sort);
    bool nearestStrandWorld(const Yvec3<float>& p, YMavoStrand*& out, YMavoSelectMode mode);

    // ---- Bounding boxes in fur space (YMavoFurBBox); recomputed on request when stale ----
    /// Box of the surface's limit points.
    const Ybbox3<float>& surfaceBoundingBox() const;
    /// Box of the vertices of the enabled strands; inverted when there are none.
    const Ybbox3<float>& strandBoundingBox() const;
    /// Union of the surface and strand boxes.
    const Ybbox3<float>& boundingBox() const;
    /// Takes `box` as the strand box of the strands as they now stand, for a pass that already
    /// visited every enabled strand's vertices (re-rooting): the next request does not walk them again.
    void adoptStrandBoundingBox(const Ybbox3<float>& box);

    // ---- Intersectors (YMavoFurIntersectors) ----
    void clipStrandsAgainstIntersectors(const YMavoStrand* const* strands, unsigned long strandCount,
                                        const YMavoSubd* const* intersectors, unsigned long intersectorCount);
    std::map<std::uint64_t, std::uint64_t> strandVertexIntersections(const YMavoSubd* const* intersectors,
                                                                     unsigned long count,
                                                                     unsigned long firstVertex) const;
    std::set<std::tuple<std::uint64_t, std::uint64_t, std::uint64_t>> strandVertexVolumeSelections(
        const YMavoSubd* const* volumes, unsigned long count, unsigned long firstVertex) const;

    // ---- Settings ----
    float& density() { return m_density; }
    float density() const { return m_density; }
    float& renderDensity() { return m_renderDensity; }
    float renderDensity() const { return m_renderDensity; }
    long growthSeed() const { return m_growthSeed; }
    /// Stores the seed; a different value asks for growing totally fresh. True when it differed.
    bool growthSeed(long seed);
    float& growthJitter() { return m_growthJitter; }
    float growthJitter() const { return m_growthJitter; }
    std::size_t& growthNumNeighbors() { return m_growthNumNeighbors; }
    std::size_t growthNumNeighbors() const { return m_growthNumNeighbors; }
    bool& growthPreserveLength() { return m_growthPreserveLength; }
    bool growthPreserveLength() const { return m_growthPreserveLength; }
    YRandomizer* growthRandomizer() { return m_growthRandomizer.get(); }
    bool& growthIsEnabled() { return m_growthIsEnabled; }
    bool growthIsEnabled() const { return m_growthIsEnabled; }
    bool& shouldGrowTotallyFresh() { return m_shouldGrowTotallyFresh; }
    bool shouldGrowTotallyFresh() const { return m_shouldGrowTotallyFresh; }
    /// Reseeds the growth randomizer and replays the draws of the existing strands.
    void resyncRandomizer();
    float width() const { return m_width; }
    float width(float w) { return m_width = w; }
    float widthResizingScale() const { return m_widthResizingScale; }
    float widthResizingScale(float s) { return m_widthResizingScale = s; }
    float tipScale() const { return m_tipScale; }
    float tipScale(float s) { return m_tipScale = s; }
    float tipScaleOffset() const { return m_tipScaleOffset; }
    float tipScaleOffset(float o) { return m_tipScaleOffset = o; }

    // ---- Colours, texture coordinates, masks and display density ----
    const YMavoColour3<float>& displayRootColour() const { return m_displayRootColour; }
    const YMavoColour3<float>& displayTipColour() const { return m_displayTipColour; }
    /// Store the colour; a different (or NaN) component marks the strand colours dirty.
    void displayRootColour(const YMavoColour3<float>& c);
    void displayTipColour(const YMavoColour3<float>& c);
    /// Whether strands carry colours of their own.
    bool isColoured() const { return m_isColoured; }
    /// Switching from true to false marks the strand colours dirty.
    void isColoured(bool on);
    bool& strandColourIsDirty() { return m_strandColourIsDirty; }
    bool strandColourIsDirty() const { return m_strandColourIsDirty; }
    /// Repaints every strand with the display gradient (unless coloured) when dirty or forced;
    /// closes a batch with 0x4 and clears the dirty flag.
    void resetStrandColours(bool force);
    /// Repaints the listed strands with the display gradient unless the fur is coloured.
    void resetStrandColours(const std::set<std::size_t>& strands);
    /// Recomputes the root texture coordinates from the surface; returns how many differ and
    /// stores the new ones when `apply`.
    int resetStrandUVs(bool apply);
    /// Sets (or clears) the mask bit of the listed strands, after clearing (or setting) it on
    /// every strand when resetAllFirst. Indices past the strand count are ignored.
    void maskEnableStrandsInList(const unsigned int* indices, std::size_t count, bool resetAllFirst);
    void maskDisableStrandsInList(const unsigned int* indices, std::size_t count, bool resetAllFirst);
    /// Changes mask bits by a mode and a per-strand vector; false, with a message, for a mode and
    /// vector that do not fit together.
    bool applyMaskStrands(const std::vector<bool>* mask, ApplyMask mode);
    float displayDensityScale() const { return m_displayDensityScale; }
    /// Stores the fraction of strands drawn; a change closes a batch with 0x1.
    void displayDensityScale(float scale);
    /// True when `index` lies in the leading `scale` fraction of `count` strands.
    static bool StrandIsInDensityScaleDisplayRange(float scale, std::size_t index, std::size_t count);
    /// Root-enables each strand exactly when it lies in the leading fraction its DensityScale gives.
    bool setStrandsRootEnabledFlagsByDensityScale();
    /// Strands that growth at `density` would give this surface.
    std::size_t numStrandsAtDensity(float density) const;

    // ---- Level of detail ----
    bool& lodOn() { return m_lodOn; }
    bool lodOn() const { return m_lodOn; }
    float& lodThresholdArea() { return m_lodThresholdArea; }
    float lodThresholdArea() const { return m_lodThresholdArea; }
    float& lodAggressiveness() { return m_lodAggressiveness; }
    float lodAggressiveness() const { return m_lodAggressiveness; }
    float& lodConservation() { return m_lodConservation; }
    float lodConservation() const { return m_lodConservation; }
    float& lodMaxTransition() { return m_lodMaxTransition; }
    float lodMaxTransition() const { return m_lodMaxTransition; }
    float& lodMaxScaling() { return m_lodMaxScaling; }
    float lodMaxScaling() const { return m_lodMaxScaling; }
    /// The level of detail (0 to 1) for an area; 1 when level of detail is off.
    float calculateLOD(float area) const;
    /// The factor of strand k's width at level `lod`; 0 or less drops the strand.
    float calculateLODStrandWidthScale(std::size_t strand, float lod) const;

    // ---- Snapshot and caches ----
    /// Saves every strand's vertices (and root extensions) in the frame of its root matrix.
    void captureStrandsToSnapshot();
    /// Puts the saved strands back on their current root frames; does not close a batch.
    void restoreStrandsFromSnapshot();
    void clearStrandsSnapshot() { m_strandsSnapshot->clear(); }
    /// Strand vertices held by the snapshot.
    std::size_t strandsSnapshotSize() const { return m_strandsSnapshot->numStrandVertices; }
    const YMavoStrandsSnapshot& strandsSnapshot() const { return *m_strandsSnapshot; }
    /// Copies all vertex positions for the deformers.
    void captureTransformedStrandsForDeformers();
    /// The deformers' position cache, sized to the vertex buffer, for a caller that writes every
    /// entry itself (a pass that moves the strands copies each one while it is still in cache).
    Yvec3<float>* transformedStrandCacheToFill();
    /// Strand k's first cached vertex, or null when the cache does not hold it. Inline: passes over
    /// every strand ask it once a strand.
    const Yvec3<float>* getTransformedStrandCache(std::size_t strand) const {
        const std::size_t first = strand * m_numVerticesPerStrand;
        return first < m_transformedStrandCache.size() ? m_transformedStrandCache.data() + first : nullptr;
    }

    // ---- Derived-data state ----
    bool& strandsChangedSinceDraw() { return m_strandsChangedSinceDraw; }
    bool strandsChangedSinceDraw() const { return m_strandsChangedSinceDraw; }
    bool& surfaceBoundingBoxIsDirty() { return m_surfaceBoundingBoxIsDirty; }
    bool surfaceBoundingBoxIsDirty() const { return m_surfaceBoundingBoxIsDirty; }
    bool& strandBoundingBoxIsDirty() { return m_strandBoundingBoxIsDirty; }
    bool strandBoundingBoxIsDirty() const { return m_strandBoundingBoxIsDirty; }
    bool& strandRootBVHIsDirty() { return m_strandRootBVHIsDirty; }
    bool strandRootBVHIsDirty() const { return m_strandRootBVHIsDirty; }
    bool& enabledStrandBVHIsDirty() { return m_enabledStrandBVHIsDirty; }
    bool enabledStrandBVHIsDirty() const { return m_enabledStrandBVHIsDirty; }

    YMavoFurOwner* owner() const { return m_owner; }

    // ---- Debris (YMavoFurDebris) ----
    /// A new debris object bound to this fur, which owns it; every batch with 0x1, 0x2 or 0x10
    /// re-places its instances.
    YMavoDebris* createDebris();
    /// Deletes a debris object of this fur; a null or foreign pointer is ignored.
    void removeDebris(YMavoDebris* debris);
    /// The fur's debris objects, ordered by address.
    const std::set<YMavoDebris*>& debris() const { return m_debris; }

private:
    /// Re-places every debris object's instances when the batch flags ask for it.
    void updateDebris(unsigned int flags);
    /// Deletes every debris object.
    void deleteAllDebris();

    /// Marks the strand box and both root trees stale.
    void strandSetChanged();
    /// Counts and reports strands that fail verification.
    void verifyStrands(YMavoStrand* const* strands, std::size_t count, bool listed);

    std::unique_ptr<YMavoStrandFurData> m_strandFurData;
    StrandList m_strands;
    std::unique_ptr<YMavoStrandAttributes> m_attributes;
    std::unique_ptr<YMavoVertexBuffer> m_vertexBuffer;
    std::unique_ptr<YMavoVertexBuffer> m_rootExtensionBuffer;
    std::size_t m_numVerticesPerStrand;
    std::size_t m_numRootExtensionVerticesPerStrand = 0;
    float m_rootExtensionLength = 0.0f;
    float m_rootExtensionMinSurfaceAngle = 0.0f;
    bool m_rootExtensionsDirty = false;
    bool m_strandsChangedSinceDraw = false;
    /// Every strand's first vertex is its index * n: false once a strand was appended at another
    /// place in the buffer, true again when every strand is laid out afresh.
    bool m_verticesInStrandOrder = true;
    float m_density = 20.0f;
    float m_renderDensity = 20.0f;
    float m_displayDensityScale = 1.0f;
    long m_growthSeed = 0;
    float m_growthJitter = 0.0f;
    std::size_t m_growthNumNeighbors = 3;
    bool m_growthPreserveLength = false;
    std::unique_ptr<YRandomizer> m_growthRandomizer;
    bool m_growthIsEnabled = true;
    bool m_shouldGrowTotallyFresh = true;
    std::string m_cachedDescription;
    std::unique_ptr<YMavoSubd> m_subd;
    std::unique_ptr<YMavoSubdPartition> m_subdPartition;
    std::unique_ptr<YMavoFurStrandFaces> m_strandFaces;
    Yhmat3<double> m_surfaceMatrix;
    int m_mapUDim = 10;
    bool m_surfaceBoundingBoxIsDirty = true;
    bool m_strandBoundingBoxIsDirty = true;
    // Reads and clears the two box flags above.
    std::unique_ptr<YMavoFurBBox> m_boxes;
    float m_width = 0.01f;
    float m_widthResizingScale = 1.0f;
    float m_tipScale = 1.0f;
    float m_tipScaleOffset = 0.0f;
    YMavoColour3<float> m_displayRootColour{0.8f, 0.5f, 0.2f};
    YMavoColour3<float> m_displayTipColour{0.0f, 0.0f, 0.0f};
    bool m_isColoured = false;
    bool m_strandColourIsDirty = true;
    bool m_strandRootBVHIsDirty = true;
    bool m_enabledStrandBVHIsDirty = true;
    // Reads and clears the two tree flags above.
    std::unique_ptr<YMavoFurRootTrees> m_rootTrees;
    // Owned; deleted first at teardown, while the strands their instances point at still exist.
    std::set<YMavoDebris*> m_debris;
    std::unique_ptr<YMavoStrandsSnapshot> m_strandsSnapshot;
    std::unique_ptr<YMavoFurWrap> m_furWrap;
    TransformedStrandCache m_transformedStrandCache;
    bool m_lodOn = false;
    float m_lodThresholdArea = 15000.0f;
    float m_lodAggressiveness = 1.0f;
    float m_lodConservation = 0.05f;
    float m_lodMaxTransition = 0.1f;
    float m_lodMaxScaling = 100.0f;
    YMavoFurOwner* m_owner;
};
