#pragma once
// The render-side groom of a render procedural: an archive that fills itself from the archive
// string, rebuilds the groom in its groom pose and, on demand, in the pose of each motion sample.

#include <orvo/Yvec3.h>

#include <cfloat>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "YBuffer.h"
#include "YMMapAllocator.h"
#include "YMavoFurGrowth.h"
#include "YMavoSkinning.h"
#include "YxMavoArchive.h"
#include "YxMavoFurSamples.h"

class YMavoStrand;
class YMavoSubd;

/// The render fur. Abstract: a host derives from it and answers the host-attribute hooks.
/// One object is used by one host call at a time; the process-wide values it shares with other
/// objects (the debugger flag, the strings already seen, the allocator choice) are guarded.
class YxMavoFur : public YxMavoArchive {
public:
    /// The pose time of the groom pose, and of an object that holds no pose yet.
    static constexpr float kTime_Groom = FLT_MAX;
    static constexpr float kTime_NotSet = -FLT_MAX;

    /// The animated values of one guide-curve deformer at one pose.
    struct GCDAnimatedAttributes {
        float envelope = 1.0f, wetnessBias = 0.0f, wetnessPower = 0.0f, wetnessShortLength = 0.0f,
              wetnessLongLength = 2.0f, wetnessScragglePower = 0.0f;
    };

    /// The animated fur values of one pose.
    struct FurAnimatedAttributes {
        float shapeResizingScale = 1.0f, widthResizingScale = 1.0f;
    };

    /// Per strand: 0 not rendered, 1 rendered, 2 rendered as a super fibre.
    enum StrandRenderMode : std::int32_t { kNotRendered = 0, kRendered = 1, kSuperFibre = 2 };

    /// One intersector mesh a host resolved in memory: level-0 vertices (xyz floats), corners per
    /// face and the faces' vertex indices, face after face.
    struct InMemoryIntersectorMesh {
        std::vector<float> vertices;
        std::vector<std::uint32_t> faceVertexCounts;
        std::vector<std::uint32_t> faceVertexIndices;
    };

    YxMavoFur();
    ~YxMavoFur() override;

    /// Per-sample data of motion mode 2, which a host that resolves its samples in memory fills
    /// after construct; the archive string never carries them, so construct leaves them empty.
    /// The surface's level-0 vertices (xyz floats) per motion sample.
    std::vector<std::vector<float>> inMemorySurfaceVertices;
    /// The intersector meshes, one shape for all samples, indexed as the archive's mesh lists.
    std::vector<InMemoryIntersectorMesh> inMemoryIntersectorMeshes;

    /// Host-attribute hooks: each returns whether it supplied the value, leaving it alone otherwise.
    virtual bool getAttributes() = 0;
    virtual bool getFloatAttribute(std::string name, float& value, float min, float max) = 0;
    virtual bool getIntAttribute(std::string name, int& value, int min, int max) = 0;
    virtual bool getBoolAttribute(std::string name, bool& value) = 0;
    virtual bool getStringAttribute(std::string name, std::string& value) = 0;
    /// The bytes the renderer can give this fur's strands (0 when unknown): the process's memory
    /// unless the host knows better. A render density whose strands need more is refused.
    virtual std::uint64_t renderMemoryBound() const;
    /// How this archive's render hands its strands out (keys, control points a curve, poses kept),
    /// from the archive's own settings, for the memory its strands take.
    YMavoFurGrowth::RenderCurves renderCurves() const;

    /// Fills the object from the archive string and builds the groom pose; false only when the
    /// exclusive-name filter rejects it (then only the archive was read). Called once.
    bool construct(std::string nameValueString, std::string memoryModeAttribute);
    /// False when an exclusive name is set and the archive's fur name is another.
    bool isAlive() const;
    /// Whether the archive string's counts were all within the reader's bounds.
    bool archiveInBounds() const { return m_archiveInBounds; }

    float currentPoseTime() const { return m_currentPoseTime; }
    void currentPoseTime(float time) { m_currentPoseTime = time; }

    /// Hands the pages of the memory-mapped blocks back to the system every `every` indices,
    /// when checkpoints are on and blocks are in use.
    void checkpoint(unsigned long index, unsigned long every);

    // The groom pose.
    void buildGroomPose();
    void buildGroomPose_step1_groomPoseRead();
    void buildGroomPose_step2_groomPosePreGrow();
    void buildGroomPose_step3_groomPoseGrow();
    void buildGroomPose_step4_capture();
    bool restoreGroomPose();
    bool superFibre_isInUse() const;
    float superFibre_widthScale() const;
    float superFibre_densityScale() const;
    /// A super fibre's width at its root; 0 for a strand that is not one.
    float superFibrePrimVarValue_originalWidth(YMavoStrand const& strand) const;
    /// How many groom strands a super fibre stands for; 0 for a strand that is not one.
    float superFibrePrimVarValue_originalNumStrands(YMavoStrand const& strand) const;

    // The motion poses.
    /// Restores the groom pose and builds the pose of sample `sampleIndex`; with `surfaceOnly`
    /// only the surface moves. False for a sample index the archive does not have.
    bool buildMotionPoseAtSample(int sampleIndex, bool surfaceOnly);
    /// Moves the fur's surface to the nearest sample's level-0 vertices: the archive's buffer in
    /// motion mode 1, the in-memory array in mode 2. False when the sample has none that fits.
    bool motion_getFurGeoSubdKit();
    /// Deformer `index`'s guide curves and animated values at the current pose time: the sample's
    /// where the record has them, its static values otherwise.
    bool motion_getGuideCurves(unsigned long index, std::vector<Yvec3<float>>& cvs, std::vector<int>& cvCounts,
                               GCDAnimatedAttributes& values);

    // The steps of a motion pose, in the order buildMotionPoseAtSample runs them.
    void buildMotionPose_step1_identifyDebrisStrands();
    void buildMotionPose_step2_colours();
    void buildMotionPose_step3_reroot(float shapeResizingScale);
    void buildMotionPose_step4_shapes();
    void buildMotionPose_step5_deformers(float shapeResizingScale);
    void buildMotionPose_step6_retraction();
    void buildMotionPose_step7_reinterpolation();
    void buildMotionPose_step8_intersectors();
    void buildMotionPose_step9_capture(unsigned long sampleIndex);
    /// The static resizing scales, replaced by the nearest sample's where the lists hold one.
    bool motion_getFurAttributes(FurAnimatedAttributes& attributes);
    /// Fills `kit` with intersector mesh `meshIndex`: from the archive's buffers in motion mode 1,
    /// from the in-memory record in mode 2; false when they are missing, do not decode or do not
    /// fit together. Other modes answer true with the kit untouched.
    bool motion_getIntersectorSubdKit(unsigned long meshIndex, YMavoSubd& kit);
    /// Loads a skinning controller with node `nodeIndex`'s bindings (when it has none yet) and
    /// with the node's values at the nearest sample; values a sample's lists lack stay as they were.
    bool motion_updateSkinningNode(YMavoSkinning::ControllerInterface& controller, unsigned long nodeIndex);
    /// Local densities and gradients, count * vertices per strand of each, for the given strands
    /// at the current pose; strands that take no part (disabled) get zeros.
    void buildLocalDensitiesAtCurrentPose(std::vector<float>& densities, std::vector<Yvec3<float>>& gradients,
                                          YMavoStrand const* const* strands, unsigned long count);

    /// The groom-pose capture and the debris data of the samples built so far.
    const YxMavoFurSamples& samples() const { return m_samples; }
    /// The debris strands, found at the first motion pose.
    const std::set<std::uint64_t>& debrisStrandIndices() const { return m_debrisStrandIndices; }
    /// One controller per skinning node, made at the first motion pose; null for a node whose
    /// record makes none.
    const std::vector<std::unique_ptr<YMavoSkinning::ControllerInterface>>& skinningControllers() const {
        return m_skinningControllers;
    }

    /// Per-strand render modes of the groom pose (the curves output sets culled strands to 0).
    std::vector<StrandRenderMode>& strandRenderModes() { return m_strandRenderModes; }
    const std::vector<StrandRenderMode>& strandRenderModes() const { return m_strandRenderModes; }
    /// Strands that growth added at the render density.
    const std::vector<YMavoStrand*>& grownStrands() const { return m_grownStrands; }

    /// The debug switches as read by construct.
    bool useDebugger() const { return m_useDebugger; }
    const std::string& debuggerCommand() const { return m_debuggerCommand; }
    int memoryMode() const { return m_memoryMode; }

    /// Reports a severe issue on standard error; on a render-farm job (YT_ALF_EXEC or PLOW_TASK_ID
    /// set to a non-empty value other than "0") also the termination lines, and ends the process
    /// with status 99 at once.
    static void severeIssue(const std::string& from, const std::string& reason, const char* sourcePath, int line,
                            const char* function);
    /// Whether this process runs as a render-farm job, as severeIssue decides it.
    static bool isRenderFarmJob();

private:
    void readDebugSwitches();
    void attachDebuggerOnce();
    void dumpArchiveString(const std::string& text) const;
    /// The groom-pose local densities of `source`'s strands, for the capture.
    void captureLocalDensities(const YMavoFur& source);
    /// Makes the skinning controllers on first use, loads them with the sample's values and lets
    /// each skin the strands in node order.
    void motion_skinStrands(float shapeResizingScale);
    /// Copies skinWorldMatrix into the fur when it can carry points to world space and back.
    void applySkinWorldMatrix();

    float m_currentPoseTime = kTime_NotSet;
    std::vector<YMavoStrand*> m_grownStrands;
    std::vector<StrandRenderMode> m_strandRenderModes;
    std::set<std::uint64_t> m_debrisStrandIndices;
    YBuffer m_groomPoseSurfaceVertices;
    std::vector<Yvec3<float>, YMMapAllocator<Yvec3<float>>> m_groomPoseStrandVertices;
    YxMavoFurSamples m_samples;
    std::vector<std::unique_ptr<YMavoSkinning::ControllerInterface>> m_skinningControllers;
    bool m_useDebugger = false;
    std::string m_debuggerCommand = "konsole -e gdb --readnow -p";
    bool m_useCheckpoints = false;
    std::string m_outNameValueFile;
    std::string m_exclusiveName;
    int m_memoryMode = 0;
    bool m_archiveInBounds = true;
};
