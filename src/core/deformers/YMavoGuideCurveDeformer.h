#pragma once
// Moves the strands of a groom with guide curves through a binding made in a bind pose.

#include <orvo/Yhmat3.h>
#include <orvo/Yvec3.h>
#include <zlib.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "YMavoGuideCurve.h"
#include "YMavoTag.h"

class YMavoFur;
class YMavoGzInput;
class YMavoStrand;
class YMavoSubdPatchEval;
namespace YMavoGuideCurveInternal {
struct StagedBinding;
}

/// The guide-curve deformer of one groom. The owner names it, attaches the groom, copies its
/// settings in, fills the guide curves, then binds (snapshot, clumpsFromFlatList,
/// discardUnboundGCDStrands, writeBindPoseFile) or reads a bind-pose file, and calls deform()
/// inside the groom's strand-edit batch. Failures are a false result and one message that starts
/// with the class, the operation and " -- [<name>] -- "; nothing throws.
class YMavoGuideCurveDeformer {
public:
    /// Readiness flags of state().
    enum StateIndex {
        kState_HaveClumps = 0,           ///< the bound strands carry clump indices
        kState_HaveBindPoseCurves = 1,   ///< the guide curves have a valid bind pose
        kState_HaveBindPoseStrands = 2,  ///< the bound strands have been captured
        kState_HaveBindPoseFile = 3,     ///< a bind-pose file name is set, or the bind pose was written
    };
    /// Layouts of a flat clump list.
    enum ClumpListFormat {
        kClumpList_ClumpPerStrand = 0,   ///< one principal clump (or -1) per strand of the groom
        kClumpList_StrandsPerClump = 1,  ///< per clump 0, 1, ...: a member count, then the members
    };

    /// One bound strand's bind data in double precision, as the deformation pass reads it.
    struct StrandPoseData {
        std::vector<Yvec3<double>> bindVertices;
        Yvec3<double> bindRoot;
        Yvec3<double> currentRoot;  ///< the root's point on the current surface
        Yvec3<double> bindKeyVertex;
    };
    /// One guide curve's frames per control point, built once per pass. Matrices apply to row
    /// vectors with a division by the fourth component.
    struct CurvePoseData {
        Yhmat3<double> bindSurfaceMatrix;
        Yhmat3<double> inverseBindSurfaceMatrix;
        Yhmat3<double> currentSurfaceMatrix;
        Yhmat3<double> inverseCurrentSurfaceMatrix;
        Yvec3<double> bindRootCV;
        Yvec3<double> currentRootCV;
        Yvec3<double> bindKeyCV;
        std::vector<Yhmat3<double>> bindFrames;
        std::vector<Yhmat3<double>> inverseBindFrames;
        /// The current frames in the bind surface's space.
        std::vector<Yhmat3<double>> currentFrames;
        std::vector<Yhmat3<double>> inverseCurrentFrames;
        /// Per control point: inverse bind frame, current frame, inverse bind surface and current
        /// surface in one matrix, so that a vertex is carried along in one product.
        std::vector<Yhmat3<double>> bindToCurrent;
        /// Per control point: bind and current positions (current in the groom's space).
        std::vector<Yvec3<double>> bindCVs;
        std::vector<Yvec3<double>> currentCVs;
        /// The bind-pose length, for the wetness pull.
        float bindLength = 0.0f;
    };

    static constexpr unsigned long s_curveTableResolution = 256;
    /// The 8 bytes 3C B5 3C B5 3C B5 3C B5 read as a little-endian number.
    static constexpr unsigned long s_magic = 0xb53cb53cb53cb53cul;
    static constexpr long s_currentFileFormatVersion = 6;
    /// A bind-file name that marks a failed bind: never written nor read.
    static const char* const s_errorBindPoseFileName;
    static const YMavoTag s_versionTag;
    static const YMavoTag s_dateTimeTag;
    static const YMavoTag s_furDescriptionTag;
    static const YMavoTag s_numStrandsTag;
    static const YMavoTag s_numVerticesPerStrandTag;
    static const YMavoTag s_numCurvesTag;
    static const YMavoTag s_numCurvesCVsTag;
    static const YMavoTag s_strandsTag;
    static const YMavoTag s_curvesTag;
    static const YMavoTag s_curvesRecordsTag;
    static const YMavoTag s_strandRecords1Tag;
    static const YMavoTag s_strandRecords2Tag;
    static const YMavoTag s_updateFileNameTag;
    static const YMavoTag s_numStrandIndicesTag;
    static const YMavoTag s_strandIndicesTag;
    static const YMavoTag s_nullTag;

    YMavoGuideCurveDeformer();
    ~YMavoGuideCurveDeformer();
    YMavoGuideCurveDeformer(const YMavoGuideCurveDeformer&) = delete;
    YMavoGuideCurveDeformer& operator=(const YMavoGuideCurveDeformer&) = delete;

    // ---- Identity, groom and state ----
    std::string& name() { return m_name; }
    const std::string& name() const { return m_name; }
    void fur(YMavoFur& fur) { m_fur = &fur; }
    YMavoFur* fur() { return m_fur; }
    float& envelope() { return m_envelope; }
    bool state(StateIndex i) const { return m_state[i]; }
    void state(StateIndex i, bool on) { m_state[i] = on; }
    const std::string& bindFileName() const { return m_bindFileName; }
    /// Stores the path; kState_HaveBindPoseFile becomes whether it is non-empty.
    void bindFileName(const std::string& path);
    /// Writes the four flags to standard error.
    void printState() const;

    // ---- Curves and bound strands ----
    const std::map<int, YMavoGCDCurve>& gcdCurves() const { return m_gcdCurves; }
    std::map<int, YMavoGCDCurve>& gcdCurvesEdit() { return m_gcdCurves; }
    bool gcdCurveExists(int i) const { return m_gcdCurves.count(i) != 0; }
    /// The largest curve index, -1 without curves.
    int highestGCDCurveIndex() const;
    /// The bound strands for editing. The deformation pass reads them through arrays it builds
    /// again after this call or bindingChanged(); a caller that keeps the reference and edits
    /// through it after a deformation calls bindingChanged() before the next one.
    std::map<int, YMavoGCDStrand>& gcdStrands() {
        m_bindingChanged = true;
        return m_gcdStrands;
    }
    const std::map<int, YMavoGCDStrand>& gcdStrands() const { return m_gcdStrands; }
    bool gcdStrandExists(int i) const { return m_gcdStrands.count(i) != 0; }
    int highestGCDStrandIndex() const;
    /// Tells the deformation pass that the bound strands (their vertices or clump lists) changed.
    void bindingChanged() { m_bindingChanged = true; }
    /// Set once the current-pose curves are in the groom's space; the owner clears it when it
    /// replaces the current-pose curves.
    bool& currentPoseCurvesInFurSpace() { return m_currentPoseCurvesInFurSpace; }

    // ---- Settings ----
    /// The clump-preservation ramp: s_curveTableResolution samples from root to tip.
    std::vector<float>& clumpPreservationCurveTable() { return m_clumpPreservationCurve; }
    const std::vector<float>& clumpPreservationCurveTable() const { return m_clumpPreservationCurve; }
    /// The ramp at t (0 root, 1 tip), linear between samples; 1.0 with a message for a ramp of
    /// the wrong size.
    float clumpPreservationValue(float t) const;
    /// Stores the sensitivity and its natural logarithm.
    void clumpSensitivity(float s);
    float clumpSensitivity() const { return m_clumpSensitivity; }
    double logOfClumpSensitivity() const { return m_logOfClumpSensitivity; }
    bool& doShiftCurrentPoseGCDCurvesWithSurface() { return m_doShiftCurrentPoseGCDCurvesWithSurface; }
    float& expandedBindingRadius() { return m_expandedBindingRadius; }
    unsigned long& expandedBindingCount() { return m_expandedBindingCount; }
    float& expandedBindingPower() { return m_expandedBindingPower; }
    int& expandedBindingKey() { return m_expandedBindingKey; }
    float& wetnessBias() { return m_wetnessBias; }
    float& wetnessPower() { return m_wetnessPower; }
    float& wetnessShortLength() { return m_wetnessShortLength; }
    float& wetnessLongLength() { return m_wetnessLongLength; }
    float& wetnessScragglePower() { return m_wetnessScragglePower; }
    float& smoothingRadius() { return m_smoothingRadius; }
    unsigned long& smoothingCount() { return m_smoothingCount; }
    float& smoothingPower() { return m_smoothingPower; }
    int& smoothingKey() { return m_smoothingKey; }
    const float& smoothingRadius() const { return m_smoothingRadius; }
    const unsigned long& smoothingCount() const { return m_smoothingCount; }
    const float& smoothingPower() const { return m_smoothingPower; }
    const int& smoothingKey() const { return m_smoothingKey; }
    /// Most worker threads of the smoothing; 0 (the default) takes the hardware's thread count.
    unsigned long& smoothingThreads() { return m_smoothingThreads; }
    /// ORs the bits in; true when none of them was set, so that each error is told once per deformation.
    bool reportError(unsigned int bits);
    std::vector<Yhmat3<float>>& matricesToDraw() { return m_matricesToDraw; }
    unsigned long& strandFilter() { return m_strandFilter; }

    // ---- Flat lists (render archive, procedurals, clump groups) ----
    /// The bound strands' clumps in a format; empty without bound strands or for another format.
    std::vector<int> clumpsToFlatList(ClumpListFormat format) const;
    /// Sets the bound strands' clumps from a list. A list whose counts or indices do not fit its
    /// length is refused with a message and changes nothing; so is a clump below -1.
    bool clumpsFromFlatList(ClumpListFormat format, const std::vector<int>& list);
    /// One pose of every curve index 0 to the highest: points, per-index counts (0 for a gap) and,
    /// when asked, the running offsets.
    bool curvesToFlatLists(YMavoGCD::Pose pose, std::vector<Yvec3<float>>& points, std::vector<int>& counts,
                           std::vector<int>* offsets) const;
    /// Rebuilds one pose of curves 0 to counts.size() - 1 from the first points, as many as the
    /// counts add up to; points past them are left unused. Negative counts, or counts that ask for
    /// more points than given, are refused with a message and change nothing.
    bool curvesFromFlatLists(YMavoGCD::Pose pose, const std::vector<Yvec3<float>>& points,
                             const std::vector<int>& counts);

    // ---- Binding ----
    /// Captures the strands, links the curves and captures their bind pose.
    bool snapshot();
    bool captureBindPoseGCDStrands();
    bool linkCurrentPoseGCDCurvesToSurface();
    bool captureCurrentPoseGCDCurvesToBindPoseGCDCurves();
    /// Brings the current-pose curves into the groom's space once per set of input curves.
    bool transformCurrentPoseGCDCurvesToFurSpace(bool shiftWithSurface);
    bool discardUnboundGCDStrands();
    /// Adds the curves whose key points lie near each strand's key point to its clump list,
    /// when the expanded-binding settings changed since the last expansion.
    bool expandBinding();

    // ---- Deformation ----
    /// Moves the bound strands with their curves, then smooths them; false when not ready.
    bool deform();
    /// The parallel pass: each thread moves contiguous runs of strands. With `curvesToFurSpace`
    /// the current-pose curves are first brought into the groom's space, as
    /// transformCurrentPoseGCDCurvesToFurSpace does, each by the thread that computes its frames.
    void doDeform(bool curvesToFurSpace = false);
    void getCurvePoseData(const YMavoGCDCurve& curve, CurvePoseData& data) const;
    void getStrandPoseData(YMavoStrand& strand, const YMavoGCDStrand& bound, const YMavoSubdPatchEval& patch,
                           StrandPoseData& data) const;
    /// The target of vertex i for one curve; false (result (0, 0, 0)) when no control point
    /// weighs anything, so that the vertex takes no contribution from the curve.
    bool calculateNewStrandVertex_flexibleVersion(unsigned long vertex, const YMavoStrand& strand,
                                                  const StrandPoseData& strandData,
                                                  const YMavoGCDCurve& curve, const CurvePoseData& curveData,
                                                  std::vector<Yvec3<double>>& perPointScratch,
                                                  std::vector<double>& weightScratch,
                                                  Yvec3<double>& result) const;
    /// The vertex carried rigidly with the surface from the bind to the current pose.
    void calculateNewStrandVertex_rigidVersion(unsigned long vertex, const YMavoStrand& strand,
                                               const StrandPoseData& strandData,
                                               const CurvePoseData& curveData, Yvec3<double>& result) const;

    // ---- Bind-pose files ----
    /// Writes the binding; version 0 means the current one. The file is written beside the target
    /// and moved over it only when complete, so a failed write keeps the file that was there.
    bool writeBindPoseFile(const std::string& path, long version) const;
    bool writeBindPoseFile(long version) const { return writeBindPoseFile(m_bindFileName, version); }
    /// Reads a binding; `version` (when given) receives the format read, or -1. A file that is
    /// refused or damaged leaves the bound strands and curves as they were, with the three bind
    /// flags cleared.
    bool readBindPoseFile(const std::string& path, long* version);
    bool readBindPoseFile(long* version) { return readBindPoseFile(m_bindFileName, version); }
    bool writeBindFileFormat04(gzFile& stream) const;
    bool writeBindFileFormat05(gzFile& stream) const;
    bool writeBindFileFormat06(gzFile& stream) const;
    bool readBindFileFormat04(YMavoGzInput& stream);
    bool readBindFileFormat05(YMavoGzInput& stream);
    bool readBindFileFormat06(YMavoGzInput& stream);

private:
    friend class YMavoGuideCurveSmoothingTask;
    bool writeBindFileFormat0506(gzFile& stream, bool wide) const;
    bool readBindFileFormat0506(YMavoGzInput& stream, bool wide);
    /// Why a strand record of a file cannot be bound (null when it can): no strand index, a curve the
    /// deformer lacks (-1 for none, `clump` < 0, is the caller's), or a vertex that is not finite. A
    /// strand the fur lacks now is no fault: the fur's density may have been lowered since the bind.
    const char* strandRecordFault(long index, long clump, const YMavoGCDStrand& strand) const;
    /// Takes a completely read binding once the stream proves to end after it (no byte follows,
    /// and gzip's CRC-32 and length agree): its strands replace the bound strands, its curve records
    /// become their curves' bind poses (format 04 keeps the curves' indices and has no clumps).
    /// False, with a message from `operation` and the binding as it was, when the stream does not end
    /// there.
    bool takeBinding(YMavoGzInput& stream, YMavoGuideCurveInternal::StagedBinding& staged, bool format04,
                     const char* operation);

    std::string m_name;
    YMavoFur* m_fur = nullptr;
    float m_envelope = 1.0f;
    bool m_state[4] = {false, false, false, false};
    std::string m_bindFileName;
    std::map<int, YMavoGCDCurve> m_gcdCurves;
    std::map<int, YMavoGCDStrand> m_gcdStrands;
    /// The bound strands changed since the pass last built its arrays from them.
    bool m_bindingChanged = true;
    bool m_currentPoseCurvesInFurSpace = false;
    std::vector<float> m_clumpPreservationCurve;
    float m_clumpSensitivity = 2.0f;
    double m_logOfClumpSensitivity = 0.6931471805599453;
    bool m_doShiftCurrentPoseGCDCurvesWithSurface = true;
    float m_expandedBindingRadius = 0.0f;
    unsigned long m_expandedBindingCount = 10;
    float m_expandedBindingPower = 1.0f;
    int m_expandedBindingKey = 1;
    float m_lastExpandedBindingRadius = 0.0f;
    unsigned long m_lastExpandedBindingCount = 10;
    int m_lastExpandedBindingKey = 1;
    float m_wetnessBias = 0.0f;
    float m_wetnessPower = 0.0f;
    float m_wetnessShortLength = 0.0f;
    float m_wetnessLongLength = 2.0f;
    float m_wetnessScragglePower = 0.0f;
    float m_smoothingRadius = 1.0f;
    unsigned long m_smoothingCount = 10;
    float m_smoothingPower = 1.0f;
    int m_smoothingKey = 1;
    unsigned long m_smoothingThreads = 0;
    unsigned int m_reportedErrors = 0;
    std::vector<Yhmat3<float>> m_matricesToDraw;
    unsigned long m_strandFilter = ~0ul;

    /// Working storage of the deformation pass, kept from pass to pass.
    struct PassStorage;
    std::unique_ptr<PassStorage> m_pass;
};
