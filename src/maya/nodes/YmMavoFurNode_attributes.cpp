// The node's attribute declarations: one table row per attribute, walked in declaration order, then the
// dependencies between them.
#include "YmMavoFurNode.h"

#include "YMavoGlobals.h"
#include "YMavoGroomFileIO.h"
#include "YMavoUpdateFileIO.h"
#include "YmMavoRibGenFactory.h"

#include <maya/MFnCompoundAttribute.h>
#include <maya/MFnData.h>
#include <maya/MFnEnumAttribute.h>
#include <maya/MFnMatrixAttribute.h>
#include <maya/MFnMessageAttribute.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnStringData.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MFnUnitAttribute.h>
#include <maya/MFnVectorArrayData.h>
#include <maya/MMatrix.h>
#include <maya/MTime.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

// Says what sort of Maya attribute a row stands for and so which branch of createAttribute()
// builds it. Several kinds share a branch: the six plain numeric ones, the array and geometry
// types with null default data, and the two plug-in data types. A new kind needs an enumerator
// here and a case there; without the case createAttribute() falls out of its switch and hands back
// kInvalidParameter, which declare() reports before it goes on to the next row.
enum class Kind {
    // Bool to Double3 must stay the first six, in this order: createAttribute() uses their numeric
    // value as an index into its table of MFnNumericData types. Bool is 0 and picks kBoolean, Int
    // is 2 and picks kInt, Double3 is 5 and picks k3Double. An enumerator put in between would
    // shift those after it onto the wrong type, and the compiler would not complain. The order
    // from Colour onwards carries no meaning.
    Bool, Short, Int, Float, Double, Double3, Colour, Address, Enum, String, StringArray, DoubleArray,
    IntArray, VectorArray, Mesh, NurbsCurve, DeformerData, ClumpData, Time, Matrix, Message, Compound
};

// Settings that differ from a freshly created attribute.
enum Flag : unsigned {
    // One bit per setting, joined with | in a row and turned into setter calls by applyFlags(). A
    // new Maya attribute is storable, readable, writable and connectable, and neither keyable,
    // hidden nor an array, so the bits name the departures from that and a row with flags 0 keeps
    // the lot. A computed output such as ca_update carries kNotWritable|kNotStorable: it cannot be
    // set from outside, and it is not saved with the scene because it can be computed again.
    kKeyable = 1u << 0, kHidden = 1u << 1, kNotStorable = 1u << 2, kNotReadable = 1u << 3,
    // kArray makes a row a multi attribute with numbered elements, as in intersectorMeshes.
    // kIndexDoesNotMatter lets a connection to such an array take the next free element
    // (connectAttr -nextAvailable) instead of naming one.
    kNotWritable = 1u << 4, kNotConnectable = 1u << 5, kArray = 1u << 6, kIndexDoesNotMatter = 1u << 7,
    // The two disconnect bits say what happens to a plug once its connection is broken:
    // kDisconnectDelete removes the array element, kDisconnectReset puts the default value back.
    // Use at most one of them in a row; applyFlags() handles the reset bit last, so it would win.
    // With neither bit the plug keeps the last value it received, which is Maya's kNothing
    // behaviour.
    kChannelBox = 1u << 8, kDisconnectDelete = 1u << 9, kDisconnectReset = 1u << 10
};
// Tells which of the four slots in AttributeRow::limits count. The bits are needed because 0.0 is
// a proper limit and so cannot stand for "no limit". growthJitter has kMin|kSoftMax with limits 0,
// 0, 0, 1: the minimum 0 and the soft maximum 1 are set, while the zero in the maximum slot is
// ignored.
enum Range : unsigned { kMin = 1u << 0, kMax = 1u << 1, kSoftMin = 1u << 2, kSoftMax = 1u << 3 };

// Enum fields generated at declaration time rather than listed.
const char* const kPhaseFields = "<phase>";
const char* const kGroomFormatFields = "<groom formats>";
// Expands like the groom variant but from the update file versions, which start at a different
// number.
const char* const kUpdateFormatFields = "<update formats>";

// One attribute as plain data: where its object goes, what it is called, how it is created and
// which settings it gets. createAttribute() reads the members that concern creation, applyFlags()
// gets the flags, and declare() looks at the compoundChild mark. The rows are positional aggregate
// initialisers, so the order of the members is the order of the values in each row of both tables;
// a member added in the middle shifts the rest. Members a kind has no use for are filled with
// zeros and ignored.
struct AttributeRow {
    // Points at the static MObject of the node class that declare() fills with the new attribute.
    // A pointer works here because the address is known before any attribute exists, whereas a
    // copied MObject would stay empty. createAttribute() also compares this pointer to spot the
    // two address attributes that get a special default.
    MObject* object;
    // The name under which scenes and scripts find the attribute. Maya stores values and
    // connections by attribute name, so a changed name cuts saved scenes off from it. It need not
    // resemble the member's name: ia_growthSeed is called "seed" and ia_fromDeformerNodes
    // "updateDeformers".
    const char* longName;
    // Has to be unique on the node like the long name. Some rows, among them those of the arch_
    // outputs, leave it empty, and the empty text is passed to Maya as it is.
    const char* shortName;
    // Also decides which other members matter. Limits are read for the plain numeric kinds, fields
    // for Enum, and emptyDefaultData for String and VectorArray.
    Kind kind;
    // Doubles hold the defaults of the numeric kinds. A single value uses the first slot, so
    // {12.0, 0.0, 0.0} gives cvsPerStrand 12, {1.0, 0.0, 0.0} makes a Bool true and {2.0, 0.0,
    // 0.0} selects enum value 2. Double3 and Colour use all three slots, as displayTipColour does
    // with 0.8, 0.5, 0.2. Text, array, mesh, curve, matrix, message and compound rows do not read
    // them.
    double defaults[3];
    // When false, the default of such an attribute is the null object, so a reader may find no
    // data at all on an unset plug; when true there is an empty string or a zero-length array to
    // read. uvSetName and flowFromStrandArray are two rows that ask for it.
    bool emptyDefaultData;  // a string or vector array created with empty data as default
    // Zero leaves the attribute without limits, as for width and tipScale.
    unsigned range;
    // The slot order is fixed by createAttribute(): 0 and 1 are the hard limits, which Maya does
    // not let a value pass, 2 and 3 the soft ones, which shape the slider and can be passed by
    // typing.
    double limits[4];  // min, max, soft min, soft max
    unsigned flags;
    // Read for Enum rows alone and null elsewhere. The number after the last "=" is the stored
    // value, so the numbers are what scenes keep and code compares, while the names can be
    // reworded without touching saved values.
    const char* fields;  // "name=value;name=value", or one of the generated field sets
    // A child must come before its compound in the table, and the next Compound row takes in all
    // the children waiting at that point. A child after the last compound would be created but
    // never added to the node.
    bool compoundChild;  // created and configured, entering the node through the compound after it
};

// The attributes in use, created from top to bottom. The order matters for the compound: its four
// volumeSelection children stand right before volumeSelectionDataToFields, which collects them. A
// new attribute needs a row here and, if a computed output reads it, a row in kDependencies as
// well; without the latter a change of the value leaves the output stale. To read a row, take
// fractionOfStrands: a keyable double with default 1, held between 0 and 1 because its range is
// kMin|kMax and its limits begin with 0.0, 1.0.
const AttributeRow kCurrentAttributes[] = {
    {&YmMavoFurNode::ia_phase, "phase", "phs", Kind::Enum, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, 0, kPhaseFields, false},
    {&YmMavoFurNode::oa_furPtr, "furPtr", "furPtr", Kind::Address, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotWritable|kNotStorable|kHidden, nullptr, false},
    {&YmMavoFurNode::oa_copyFurFnPtr, "copyFurFnPtr", "copyFurFnPtr", Kind::Address, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotWritable|kNotStorable|kHidden, nullptr, false},
    {&YmMavoFurNode::ia_groomFilePath, "groomFilePath", "gfp", Kind::String, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, 0, nullptr, false},
    {&YmMavoFurNode::ia_groomFileCompressionLevel, "groomFileCompressionLevel", "gfc", Kind::Short, {0.0, 0.0, 0.0}, false, kMin|kMax, {0.0, 9.0, 0.0, 0.0}, 0, nullptr, false},
    {&YmMavoFurNode::ia_writeGroomFileFormatVersion, "writeGroomFileFormatVersion", "wgf", Kind::Enum, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kHidden, kGroomFormatFields, false},
    {&YmMavoFurNode::ia_transformStrands, "transformStrands", "trs", Kind::Bool, {1.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, 0, nullptr, false},
    {&YmMavoFurNode::ia_wrapStrandsToSurface, "wrapStrandsToSurface", "wss", Kind::Bool, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, 0, nullptr, false},
    {&YmMavoFurNode::ia_strandsUpdateFilePath, "updateFilePath", "ufp", Kind::String, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, 0, nullptr, false},
    {&YmMavoFurNode::ia_strandsUpdateFileCompressionLevel, "updateFileCompressionLevel", "ufc", Kind::Short, {0.0, 0.0, 0.0}, false, kMin|kMax, {0.0, 9.0, 0.0, 0.0}, 0, nullptr, false},
    {&YmMavoFurNode::ia_strandsUpdateFileFormatVersionForWriting, "writeUpdateFileFormatVersion", "wuf", Kind::Enum, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, 0, kUpdateFormatFields, false},
    {&YmMavoFurNode::ia_fractionOfStrands, "fractionOfStrands", "fst", Kind::Double, {1.0, 0.0, 0.0}, false, kMin|kMax, {0.0, 1.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_writeVisibleStrandsOnly, "writeVisibleStrandsOnly", "wvo", Kind::Bool, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_timeSource, "timeSource", "tms", Kind::Enum, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, 0, "TimeLine=0;Plug=1", false},
    {&YmMavoFurNode::ia_growthIsEnabled, "growthIsEnabled", "gren", Kind::Bool, {1.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, 0, nullptr, false},
    {&YmMavoFurNode::ia_growthSeed, "seed", "sd", Kind::Int, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_growthJitter, "growthJitter", "gj", Kind::Double, {0.0, 0.0, 0.0}, false, kMin|kSoftMax, {0.0, 0.0, 0.0, 1.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_growthNumNeighbors, "growthNumNeighbors", "gnn", Kind::Int, {3.0, 0.0, 0.0}, false, kMin|kSoftMax, {1.0, 0.0, 0.0, 100.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_growthPreserveLength, "growthPreserveLength", "gpl", Kind::Bool, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_masterDensity, "masterDensity", "mds", Kind::Double, {10.0, 0.0, 0.0}, false, kMin, {0.0, 0.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_groomDensityScale, "groomDensityScale", "gds", Kind::Double, {1.0, 0.0, 0.0}, false, kMin|kMax, {0.0, 1.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_renderDensityScale, "renderDensityScale", "rdt", Kind::Double, {1.0, 0.0, 0.0}, false, kMin|kSoftMax, {0.0, 0.0, 0.0, 1.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_displayDensityScale, "displayDensityScale", "dds", Kind::Double, {1.0, 0.0, 0.0}, false, kMin|kMax, {0.0, 1.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_width, "width", "wdt", Kind::Double, {0.01, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_tipScale, "tipScale", "tsc", Kind::Double, {1.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_tipScaleOffset, "tipScaleOffset", "tso", Kind::Double, {0.0, 0.0, 0.0}, false, kMin|kMax, {0.0, 1.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_cvsPerStrand, "cvsPerStrand", "cps", Kind::Int, {12.0, 0.0, 0.0}, false, kMin, {3.0, 0.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_rootExtensionNumSegments, "rootExtensionNumSegments", "", Kind::Int, {3.0, 0.0, 0.0}, false, kMin, {0.0, 0.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_rootExtensionLength, "rootExtensionLength", "", Kind::Double, {0.0, 0.0, 0.0}, false, kMin, {0.0, 0.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_rootExtensionMinSurfaceAngle, "rootExtensionMinSurfaceAngle", "", Kind::Double, {0.0, 0.0, 0.0}, false, kMin|kMax, {0.0, 90.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_drawingEnabled, "drawingEnabled", "en", Kind::Bool, {1.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_renderingEnabled, "renderingEnabled", "ren", Kind::Bool, {1.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_shouldDrawStrandConvexHull, "drawConvexHull", "dch", Kind::Bool, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotReadable|kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_shouldDrawStrandFrames, "drawFrames", "dfr", Kind::Bool, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotReadable|kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_shouldDrawStrandVertices, "drawVertices", "dv", Kind::Bool, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotReadable|kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_shouldDrawSubDividedF1Faces, "drawSubDividedF1", "dsd", Kind::Bool, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotReadable|kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_shouldDrawStrandTangents, "drawTangents", "dta", Kind::Bool, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotReadable|kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_shouldDrawRootExtensions, "drawRootExtensions", "", Kind::Bool, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotReadable|kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_shouldDrawSelection, "drawSelection", "dsl", Kind::Bool, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotReadable|kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_strandTangentScale, "drawTangentScale", "dts", Kind::Float, {1.0, 0.0, 0.0}, false, kMin|kMax, {0.0, 1.0, 0.0, 0.0}, kNotReadable|kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_displayRootColour, "displayRootColour", "rco", Kind::Colour, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotReadable|kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_displayTipColour, "displayTipColour", "tco", Kind::Colour, {0.8, 0.5, 0.2}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotReadable|kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_isColoured, "isColoured", "cld", Kind::Bool, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kKeyable|kHidden, nullptr, false},
    {&YmMavoFurNode::ia_strandColoursHaveChanged, "strandColoursChanged", "scc", Kind::Bool, {1.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotConnectable|kNotStorable|kHidden, nullptr, false},
    {&YmMavoFurNode::ia_hideEdgesPerStrand, "hideEdgesPerStrand", "heps", Kind::Int, {0.0, 0.0, 0.0}, false, kMin, {0.0, 0.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_displayProperty, "displayProperty", "dpr", Kind::Enum, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotStorable, "Colours=0;Wetness Values=1;Density Scale=2;Width Scale=3;Is Separated=4;Can Reroot=5;Can Deform=6;Flexibility Values=7;Index=8;Index Filter=9", false},
    {&YmMavoFurNode::ia_strandFilter, "strandFilter", "sflt", Kind::Int, {-1.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotStorable, nullptr, false},
    {&YmMavoFurNode::ia_showStrandsInMaya, "showStrandsInMaya", "ssm", Kind::Bool, {1.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_showStrandsInRender, "showStrandsInPRMan", "ssr", Kind::Bool, {1.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_showDebrisInMaya, "showDebrisInMaya", "sdm", Kind::Bool, {1.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_showDebrisInRender, "showDebrisInPRMan", "sdr", Kind::Bool, {1.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_surfaceShadingEnabled, "surfaceShadingEnabled", "ssen", Kind::Bool, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, 0, nullptr, false},
    {&YmMavoFurNode::ia_colour, "colour", "cs", Kind::Colour, {0.5, 0.5, 0.5}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotReadable|kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_backfaceColour, "backfaceColour", "bfcs", Kind::Colour, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotReadable|kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_shadowWeight, "shadowWeight", "sw", Kind::Float, {0.1, 0.0, 0.0}, false, kMin|kMax, {0.0, 1.0, 0.0, 0.0}, kNotReadable|kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_furShadingEnabled, "furShadingEnabled", "fsen", Kind::Bool, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, 0, nullptr, false},
    {&YmMavoFurNode::ia_shouldDrawStrandsMultiSampled, "drawMultiSampled", "dms", Kind::Bool, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_disableNonIdleActionStrandsMultiSample, "disableNonIdleActionMultiSample", "dims", Kind::Bool, {1.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_shouldDrawStrandWidth, "drawWidth", "dwd", Kind::Bool, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotReadable|kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_disableNonIdleActionStrandWidth, "disableNonIdleActionWidth", "diw", Kind::Bool, {1.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_shouldDrawStrandTipScale, "drawTipScale", "dtx", Kind::Bool, {1.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotReadable|kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_disableNonIdleActionStrandTipScale, "disableNonIdleActionTipScale", "dix", Kind::Bool, {1.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_eumelaninPheomelaninMix, "eumelaninPheomelaninMix", "epm", Kind::Float, {0.17, 0.0, 0.0}, false, kMin|kMax, {0.0, 1.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_melaninDensity, "melaninDensity", "mld", Kind::Float, {0.3, 0.0, 0.0}, false, kMin|kMax, {0.0, 2.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_absorptionCoefficient, "absorptionCoefficient", "abs", Kind::Colour, {0.12, 0.23, 0.35}, false, 0, {0.0, 0.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_medullaRatio, "medullaRatio", "mdr", Kind::Float, {0.0, 0.0, 0.0}, false, kMin|kMax, {0.0, 1.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_alphaR, "alphaR", "alphaR", Kind::Float, {-1.0, 0.0, 0.0}, false, kMin|kMax, {-10.0, 0.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_betaR, "betaR", "betaR", Kind::Float, {5.0, 0.0, 0.0}, false, kMin, {1.0, 0.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_betaTT, "betaTT", "betaTT", Kind::Float, {8.0, 0.0, 0.0}, false, kMin, {1.5, 0.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_betaTRT, "betaTRT", "betaTRT", Kind::Float, {14.0, 0.0, 0.0}, false, kMin, {1.0, 0.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_useOsmBilinear, "useOsmBilinear", "uob", Kind::Bool, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_disableNonIdleActionOsmBilinear, "disableNonIdleActionOsmBilinear", "diob", Kind::Bool, {1.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_useSphericalGaussian, "useSphericalGaussian", "usg", Kind::Bool, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_fragmentOutput, "fragmentOutput", "fgo", Kind::Enum, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kKeyable, "Colour=0;NumHairs=1;DirectFraction=2", false},
    {&YmMavoFurNode::ia_deviceType, "deviceType", "dtp", Kind::Enum, {2.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotStorable|kKeyable, "GPU=4", false},
    {&YmMavoFurNode::ia_cspLutPath, "cspLutPath", "clp", Kind::String, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kHidden, nullptr, false},
    {&YmMavoFurNode::ia_useR, "useR", "ur", Kind::Bool, {1.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_useTT, "useTT", "utt", Kind::Bool, {1.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_useTRT, "useTRT", "utrt", Kind::Bool, {1.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_useFBackDirect, "useFBackDirect", "ufbd", Kind::Bool, {1.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_zinkeDb, "zinkeDb", "zdb", Kind::Float, {0.7, 0.0, 0.0}, false, kMin|kMax, {0.0, 1.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_useGR, "useGR", "ugr", Kind::Bool, {1.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_useGTT, "useGTT", "ugtt", Kind::Bool, {1.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_useGTRT, "useGTRT", "ugtrt", Kind::Bool, {1.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_useFBackIndirect, "useFBackIndirect", "ufbid", Kind::Bool, {1.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_zinkeDf, "zinkeDf", "zdf", Kind::Float, {0.7, 0.0, 0.0}, false, kMin|kMax, {0.0, 1.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_dravikShadingMode, "shadingMode", "dsm", Kind::Enum, {1.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, 0, "Simple=0;Realistic=1;Realistic (New)=2;CookTorrance=3", false},
    {&YmMavoFurNode::ia_dravikRoughness, "roughness", "rns", Kind::Float, {10.0, 0.0, 0.0}, false, kMin|kMax, {1.0, 150.0, 0.0, 0.0}, 0, nullptr, false},
    {&YmMavoFurNode::ia_uvSetName, "uvSetName", "uvn", Kind::String, {0.0, 0.0, 0.0}, true, 0, {0.0, 0.0, 0.0, 0.0}, 0, nullptr, false},
    {&YmMavoFurNode::ia_renderCurveInterpolation, "curveInterpolation", "rci", Kind::Enum, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kKeyable, "Cubic=0;Linear=1", false},
    {&YmMavoFurNode::ia_renderRibbons, "ribbons", "rbns", Kind::Bool, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_renderOutputDensityScalePrimvars, "outputDensityScalesToken", "ods", Kind::Bool, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_renderOutputIDPrimvars, "outputIDsToken", "oit", Kind::Bool, {1.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_renderOutputWidthPrimvars, "outputWidthsToken", "ott", Kind::Bool, {1.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_renderOutputColourPrimvars, "outputColour", "ocs", Kind::Bool, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_renderOutputMapIDAndSurfaceUVPrimvars, "outputMapIDsAndSurfaceUVsToken", "ouvt", Kind::Bool, {1.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_renderOutputHairLengthPrimvars, "outputHairLengthsToken", "oht", Kind::Bool, {1.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_renderOutputGroomHairLengthPrimvars, "outputGroomHairLengthsToken", "oght", Kind::Bool, {1.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_renderOutputBasePrimvars, "outputBaseToken", "obt", Kind::Bool, {1.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_renderOutputBaseNPrimvars, "outputBaseNToken", "obnt", Kind::Bool, {1.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_renderOutputCrefBasePrimvars, "outputCrefBaseToken", "ocbt", Kind::Bool, {1.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_renderOutputCrefPrimvars, "outputCrefToken", "oct", Kind::Bool, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_renderOutputCurTanUPrimvars, "outputCurTanUToken", "ocut", Kind::Bool, {1.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_renderOutputFuzzCosinePrimvars, "outputFuzzCosinesToken", "ofct", Kind::Bool, {1.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_renderOutputWetnessPrimvars, "outputWetnessValuesToken", "owt", Kind::Bool, {1.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_renderOutputFaceAreaRatioPrimvars, "outputFaceAreaRatiosToken", "ofar", Kind::Bool, {1.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_renderOutputGlobalStrandClumpIndexPrimvars, "outputGlobalStrandClumpIndicesToken", "oci", Kind::Bool, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_renderAncestorGroomFilePath, "ancestorGroomFilePath", "afp", Kind::String, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, 0, nullptr, false},
    {&YmMavoFurNode::ia_renderFullStatsOn, "fullStatsOn", "fso", Kind::Bool, {1.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_renderCVStep, "cvStep", "cvn", Kind::Int, {1.0, 0.0, 0.0}, false, kMin|kSoftMax, {1.0, 0.0, 0.0, 5.0}, 0, nullptr, false},
    {&YmMavoFurNode::ia_renderFuzzOn, "fuzzOn", "fzo", Kind::Bool, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_renderFuzzProfile, "fuzzProfile", "fzp", Kind::Double, {0.5, 0.0, 0.0}, false, kMin|kMax, {0.0, 1.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_renderLODOn, "lodOn", "lod", Kind::Bool, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_renderLODThresholdArea, "lodThresholdArea", "lodt", Kind::Float, {22500.0, 0.0, 0.0}, false, kMin, {0.0, 0.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_renderLODAggressiveness, "lodAggressiveness", "loda", Kind::Float, {1.0, 0.0, 0.0}, false, kMin|kMax, {0.0, 1.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_renderLODConservation, "lodConservation", "lodc", Kind::Float, {0.01, 0.0, 0.0}, false, kMin|kMax, {0.0001, 1.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_renderLODMaxTransition, "lodMaxTransition", "lodmt", Kind::Float, {0.1, 0.0, 0.0}, false, kMin|kMax, {0.0, 1.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_renderLODMaxScaling, "lodMaxScaling", "lodms", Kind::Float, {100.0, 0.0, 0.0}, false, kMin, {0.0, 0.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_renderSuperFibreOn, "superFibreOn", "sfo", Kind::Bool, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_renderSuperFibreWidthScale, "superFibreWidthScale", "sfs", Kind::Double, {1.0, 0.0, 0.0}, false, kMin|kMax, {1.0, 100.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_renderPeripheralReductionMode, "peripheralReductionMode", "prm", Kind::Enum, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kKeyable, "Off=0;Cull=1;SuperFibre=2", false},
    {&YmMavoFurNode::ia_renderPeripheralReductionCVStep, "peripheralReductionCVStep", "prc", Kind::Int, {1.0, 0.0, 0.0}, false, kMin|kSoftMax, {1.0, 0.0, 0.0, 5.0}, 0, nullptr, false},
    {&YmMavoFurNode::ia_renderPeripheralReductionMargin, "peripheralReductionMargin", "prg", Kind::Float, {0.1, 0.0, 0.0}, false, kSoftMin|kSoftMax, {0.0, 0.0, 0.0, 0.5}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_renderBackFaceReductionMode, "backFaceReductionMode", "bfrm", Kind::Enum, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kKeyable, "Off=0;Cull=1;SuperFibre=2", false},
    {&YmMavoFurNode::ia_renderBackFaceReductionCVStep, "backFaceReductionCVStep", "bfrc", Kind::Int, {1.0, 0.0, 0.0}, false, kMin|kSoftMax, {1.0, 0.0, 0.0, 5.0}, 0, nullptr, false},
    {&YmMavoFurNode::ia_renderBackFaceReductionAngle, "backFaceReductionAngle", "bfa", Kind::Float, {45.0, 0.0, 0.0}, false, kMin|kMax, {0.0, 180.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_renderMinGroomHairLength, "minGroomHairLength", "mgl", Kind::Float, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_ignoreTime, "ignoreTime", "igt", Kind::Bool, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, 0, nullptr, false},
    {&YmMavoFurNode::ia_storeGroomPositionsInMemory, "storeGroomPositionsInMemory", "sgp", Kind::Bool, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, 0, nullptr, false},
    {&YmMavoFurNode::ia_shapeResizingScale, "shapeResizingScale", "srs", Kind::Float, {1.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, 0, nullptr, false},
    {&YmMavoFurNode::ia_widthResizingScale, "widthResizingScale", "wrs", Kind::Float, {1.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, 0, nullptr, false},
    {&YmMavoFurNode::ia_flowFromStrandBlur, "flowFromStrandBlur", "ffsb", Kind::Float, {1.0, 0.0, 0.0}, false, kMin|kMax|kSoftMax, {0.0, 100.0, 0.0, 10.0}, kKeyable|kChannelBox, nullptr, false},
    {&YmMavoFurNode::oa_flowFromStrandArray, "flowFromStrandArray", "ffs", Kind::VectorArray, {0.0, 0.0, 0.0}, true, 0, {0.0, 0.0, 0.0, 0.0}, kNotWritable|kNotStorable, nullptr, false},
    {&YmMavoFurNode::ia_hackRenderWithRecycledUVs, "hackRenderWithRecycledUVs", "hkuv", Kind::Bool, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, 0, nullptr, false},
    {&YmMavoFurNode::ia_hackRootCVOffsetScale, "rootCVOffsetScale", "ros", Kind::Double, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_hackSkipFirstEdge, "hackSkipFirstEdge", "hsfe", Kind::Bool, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_hackBoundingBoxExpansion, "boundingBoxExpansion", "hbbx", Kind::Float, {0.0, 0.0, 0.0}, false, kSoftMin|kSoftMax, {0.0, 0.0, 0.0, 100.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_hackRetraction, "retraction", "rtr", Kind::Float, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_internalFurDataHasChanged, "internalFurDataHasChanged", "fdc", Kind::Bool, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotStorable|kHidden, nullptr, false},
    {&YmMavoFurNode::ca_update, "update", "upd", Kind::Bool, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotWritable|kNotStorable, nullptr, false},
    {&YmMavoFurNode::ca_updateStrandColours, "updateStrandColours", "upc", Kind::Bool, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotWritable|kNotStorable, nullptr, false},
    {&YmMavoFurNode::ca_bindDeformer, "bindDeformer", "bd", Kind::Int, {-1.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotConnectable|kNotStorable|kHidden, nullptr, false},
    {&YmMavoFurNode::ca_bindSkinCtrl, "bindSkinCtrl", "bindSkinCtrl", Kind::Int, {-1.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotConnectable|kNotStorable|kHidden, nullptr, false},
    {&YmMavoFurNode::ia_deformerIndex, "deformerIndex", "didx", Kind::Int, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotConnectable|kNotStorable|kHidden, nullptr, false},
    {&YmMavoFurNode::ia_time, "time", "tm", Kind::Time, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotStorable, nullptr, false},
    {&YmMavoFurNode::ia_inputMesh, "inputMesh", "msh", Kind::Mesh, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotReadable|kNotStorable|kIndexDoesNotMatter, nullptr, false},
    {&YmMavoFurNode::ia_arnoldMaterial, "arnoldMaterial", "aimat", Kind::Message, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kIndexDoesNotMatter, nullptr, false},
    {&YmMavoFurNode::ia_arnoldMatte, "aiMatte", "aimatte", Kind::Bool, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, 0, nullptr, false},
    {&YmMavoFurNode::ia_arnoldOpaque, "aiOpaque", "aiopaque", Kind::Bool, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, 0, nullptr, false},
    {&YmMavoFurNode::ia_arnoldSelfShadows, "aiSelfShadows", "aiselfshadows", Kind::Bool, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, 0, nullptr, false},
    {&YmMavoFurNode::ia_fromDebrisNodes, "fromDebrisNodes", "dns", Kind::Bool, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kArray|kNotStorable|kHidden|kDisconnectDelete, nullptr, false},
    {&YmMavoFurNode::ia_fromStrandSelectNodes, "fromStrandSelectNodes", "fns", Kind::Bool, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kArray|kNotStorable|kHidden|kDisconnectDelete, nullptr, false},
    {&YmMavoFurNode::ia_fromDeformerNodes, "updateDeformers", "udef", Kind::Bool, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kArray|kNotStorable|kHidden|kIndexDoesNotMatter|kDisconnectDelete, nullptr, false},
    {&YmMavoFurNode::ia_deformers, "deformers", "defs", Kind::DeformerData, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kArray|kNotReadable|kNotStorable|kHidden|kIndexDoesNotMatter|kDisconnectDelete, nullptr, false},
    {&YmMavoFurNode::ia_fromSkinningNodes, "skinningNodes", "skinningNodes", Kind::Address, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kArray|kNotReadable|kNotStorable|kHidden|kIndexDoesNotMatter|kDisconnectDelete, nullptr, false},
    {&YmMavoFurNode::ia_fromToolNodes, "furChanged", "fc", Kind::Bool, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kArray|kNotStorable|kHidden|kIndexDoesNotMatter|kDisconnectDelete, nullptr, false},
    {&YmMavoFurNode::ia_paintMesh_densityScales, "paintedStrandDensityScales", "pdn", Kind::DoubleArray, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kHidden|kDisconnectReset, nullptr, false},
    {&YmMavoFurNode::ia_paintMesh_widthScales, "paintedStrandWidthScales", "pws", Kind::DoubleArray, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kHidden|kDisconnectReset, nullptr, false},
    {&YmMavoFurNode::ca_updateFromPaintMeshes, "paint", "pnt", Kind::Bool, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotWritable|kHidden, nullptr, false},
    {&YmMavoFurNode::ia_skinMesh_wetnessValues, "meshStrandWetness", "mwt", Kind::DoubleArray, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kHidden, nullptr, false},
    {&YmMavoFurNode::ia_skinMesh_flexibilityValues, "meshStrandFlexibility", "mft", Kind::DoubleArray, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kHidden, nullptr, false},
    {&YmMavoFurNode::ia_skinMesh_maskEnablementValues, "meshMaskEnablement", "mme", Kind::DoubleArray, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotStorable|kHidden, nullptr, false},
    {&YmMavoFurNode::ca_updateFromSkinMeshes, "skin", "skn", Kind::Bool, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotWritable|kHidden, nullptr, false},
    {&YmMavoFurNode::ca_ymsRibGenFunc, "ribGenFunc", "yrgf", Kind::Address, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotWritable|kNotConnectable|kNotStorable|kHidden, nullptr, false},
    {&YmMavoFurNode::ca_ymsRibGenCheck, "ribGenCheck", "yrgc", Kind::Address, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotWritable|kNotConnectable|kNotStorable|kHidden, nullptr, false},
    {&YmMavoFurNode::ia_useMaskStrands, "useMaskStrands", "ums", Kind::Bool, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotStorable|kHidden, nullptr, false},
    {&YmMavoFurNode::ia_maskStrands, "maskStrands", "ms", Kind::IntArray, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotStorable|kHidden, nullptr, false},
    {&YmMavoFurNode::ia_wireCurve, "wireCurve", "wc", Kind::NurbsCurve, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, 0, nullptr, false},
    {&YmMavoFurNode::ia_wireNormal, "wireNormal", "wno", Kind::Double3, {1.0, 1.0, 1.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_colourSource, "colourSource", "css", Kind::Enum, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kKeyable, "melanin=0;absorption=1", false},
    {&YmMavoFurNode::ia_zappedStrands, "zappedStrands", "zs", Kind::IntArray, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kKeyable|kHidden, nullptr, false},
    {&YmMavoFurNode::ia_separatedStrands, "separatedStrands", "ses", Kind::IntArray, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kKeyable|kHidden, nullptr, false},
    {&YmMavoFurNode::ia_nonDeformableStrands, "nonDeformableStrands", "ndd", Kind::IntArray, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kKeyable|kHidden, nullptr, false},
    {&YmMavoFurNode::ia_clumpIndexArray, "clumpIndex", "cind", Kind::IntArray, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kHidden, nullptr, false},
    {&YmMavoFurNode::ia_clumpCurveCVs, "clumpCVs", "ccvs", Kind::VectorArray, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kHidden, nullptr, false},
    {&YmMavoFurNode::ia_clumpCurveNumCVs, "clumpNumCVs", "cncv", Kind::IntArray, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kHidden, nullptr, false},
    {&YmMavoFurNode::oa_enabledStrandVertices, "enabledStrandVertices", "sve", Kind::VectorArray, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotWritable, nullptr, false},
    {&YmMavoFurNode::oa_enabledStrandIndices, "enabledStrandGrowthSlotIndices", "sgi", Kind::IntArray, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotWritable, nullptr, false},
    {&YmMavoFurNode::oa_enabledStrandRootFrames, "enabledStrandRootFrames", "srf", Kind::VectorArray, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotWritable, nullptr, false},
    {&YmMavoFurNode::oa_interleavedStrandBakeData, "interleavedStrandBakeData", "ibd", Kind::DoubleArray, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotWritable|kNotStorable, nullptr, false},
    {&YmMavoFurNode::ia_volumeSelectorMeshes, "volumeSelectionMeshes", "vsm", Kind::Mesh, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kArray|kHidden|kDisconnectDelete, nullptr, false},
    {&YmMavoFurNode::oa_volumeSelectorPositionsToFields, "volumeSelectionPositionsToFields", "vsp", Kind::VectorArray, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotStorable|kHidden|kDisconnectDelete, nullptr, true},
    {&YmMavoFurNode::oa_volumeSelectorVelocitiesToFields, "volumeSelectionVelocitiesToFields", "vsv", Kind::VectorArray, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotStorable|kHidden|kDisconnectDelete, nullptr, true},
    {&YmMavoFurNode::oa_volumeSelectorMassesToFields, "volumeSelectionMassesToFields", "vsa", Kind::DoubleArray, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotStorable|kHidden|kDisconnectDelete, nullptr, true},
    {&YmMavoFurNode::oa_volumeSelectorDeltaTimesToFields, "volumeSelectionDeltaTimesToFields", "vst", Kind::Time, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotStorable|kHidden|kDisconnectDelete, nullptr, true},
    {&YmMavoFurNode::oa_volumeSelectorDataToFields, "volumeSelectionDataToFields", "vsd", Kind::Compound, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotStorable|kHidden|kDisconnectDelete, nullptr, false},
    {&YmMavoFurNode::ia_volumeSelectorForceFromFields, "volumeSelectionForceFromFields", "vsf", Kind::VectorArray, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kArray|kNotStorable|kHidden|kDisconnectDelete, nullptr, false},
    {&YmMavoFurNode::ia_intersectorMeshes, "intersectorMeshes", "ism", Kind::Mesh, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kArray|kHidden|kDisconnectDelete, nullptr, false},
    {&YmMavoFurNode::ia_intersectorCacheMode, "intersectorCacheMode", "icm", Kind::Enum, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kKeyable, "Live Intersect Only=0;Live Intersect And Collect Cache=1;Apply Cache Only=2;Live Intersect And Apply Cache=3", false},
    {&YmMavoFurNode::ia_intersectorMinStrandLength, "intersectorMinStrandLength", "inl", Kind::Double, {0.0, 0.0, 0.0}, false, kMin|kSoftMax, {0.0, 0.0, 0.0, 1000.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_intersectorMaxStrandLength, "intersectorMaxStrandLength", "ixl", Kind::Double, {1000.0, 0.0, 0.0}, false, kMin|kSoftMax, {0.0, 0.0, 0.0, 2000.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_intersectorStrandsWithRerootState, "intersectorStrandsWithRerootState", "irs", Kind::Enum, {2.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kKeyable, "Only Rerooting=0;Only Not Rerooting=1;Any=2", false},
    {&YmMavoFurNode::ia_intersectorStrandsWithDeformState, "intersectorStrandsWithDeformState", "ids", Kind::Enum, {2.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kKeyable, "Only Deforming=0;Only Not Deforming=1;Any=2", false},
    {&YmMavoFurNode::ia_intersectorExcludedStrands, "intersectorExcludedStrands", "ies", Kind::IntArray, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_intersectorDoCut, "intersectorDoCut", "idc", Kind::Bool, {1.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kKeyable, nullptr, false},
    {&YmMavoFurNode::oa_intersectorCachedStrandCuts, "intersectorCachedStrandCuts", "isx", Kind::IntArray, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kHidden, nullptr, false},
    {&YmMavoFurNode::oa_intersectorLiveStrandCuts, "intersectorLiveStrandCuts", "isz", Kind::IntArray, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotStorable|kHidden, nullptr, false},
    {&YmMavoFurNode::oa_arch_furDagPath, "arch_furDagPath", "", Kind::String, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotWritable|kNotStorable, nullptr, false},
    {&YmMavoFurNode::oa_arch_mapUDim, "arch_mapUDim", "", Kind::Int, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotWritable|kNotStorable, nullptr, false},
    {&YmMavoFurNode::oa_arch_renderInitialDensity, "arch_renderInitialDensity", "", Kind::Float, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotWritable|kNotStorable, nullptr, false},
    {&YmMavoFurNode::oa_arch_strandVerticesAction, "arch_strandVerticesAction", "", Kind::Int, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotWritable|kNotStorable, nullptr, false},
    {&YmMavoFurNode::oa_arch_serializedStrandAttrNames, "arch_serializedStrandAttrNames", "", Kind::String, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotWritable|kNotStorable, nullptr, false},
    {&YmMavoFurNode::oa_arch_serializedStrandAttrFlags, "arch_serializedStrandAttrFlags", "", Kind::IntArray, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotWritable|kNotStorable, nullptr, false},
    {&YmMavoFurNode::oa_arch_serializedStrandAttrData, "arch_serializedStrandAttrData", "", Kind::IntArray, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotWritable|kNotStorable, nullptr, false},
    {&YmMavoFurNode::oa_arch_meshDagPath, "arch_meshDagPath", "", Kind::String, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotStorable, nullptr, false},
    {&YmMavoFurNode::oa_arch_meshBaseXForm, "arch_meshBaseXForm", "", Kind::Matrix, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotWritable|kNotStorable, nullptr, false},
    {&YmMavoFurNode::oa_arch_meshBaseXFormInv, "arch_meshBaseXFormInv", "", Kind::Matrix, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotWritable|kNotStorable, nullptr, false},
    {&YmMavoFurNode::oa_arch_globalStrandClumpIndices, "arch_globalStrandClumpIndices", "", Kind::IntArray, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotWritable|kNotStorable, nullptr, false},
    {&YmMavoFurNode::oa_arch_intersectorCount, "arch_intersectorCount", "", Kind::Int, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotWritable|kNotStorable, nullptr, false},
    {&YmMavoFurNode::oa_arch_intersectorDagPathPerMesh, "arch_intersectorDagPathPerMesh", "", Kind::String, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotWritable|kNotStorable, nullptr, false},
    {&YmMavoFurNode::oa_arch_GCDCount, "arch_GCDCount", "", Kind::Int, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotWritable|kNotStorable, nullptr, false},
    {&YmMavoFurNode::oa_arch_GCDNamePerNode, "arch_GCDNamePerNode", "", Kind::String, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotWritable|kNotStorable, nullptr, false},
    {&YmMavoFurNode::oa_arch_GCDDagPathPerNode, "arch_GCDDagPathPerNode", "", Kind::String, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotWritable|kNotStorable, nullptr, false},
    {&YmMavoFurNode::oa_arch_skinningNodesCount, "arch_skinningNodesCount", "", Kind::Int, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotWritable|kNotStorable, nullptr, false},
    {&YmMavoFurNode::oa_arch_skinningNodesDagPathPerNode, "arch_skinningNodesDagPathPerNode", "", Kind::String, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotWritable|kNotStorable, nullptr, false},
    {&YmMavoFurNode::oa_arch_debrisCount, "arch_debrisCount", "", Kind::Int, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotWritable|kNotStorable, nullptr, false},
    {&YmMavoFurNode::oa_arch_debrisNamePerNode, "arch_debrisNamePerNode", "", Kind::String, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotWritable|kNotStorable, nullptr, false},
    {&YmMavoFurNode::oa_arch_debrisDagPathPerNode, "arch_debrisDagPathPerNode", "", Kind::String, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotWritable|kNotStorable, nullptr, false},
    {&YmMavoFurNode::ia_debug1, "debug1", "db1", Kind::String, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, 0, nullptr, false},
    {&YmMavoFurNode::ia_debug2, "debug2", "db2", Kind::String, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, 0, nullptr, false},
    {&YmMavoFurNode::ia_debug3, "debug3", "db3", Kind::String, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, 0, nullptr, false},
};

// While these rows exist, a scene or script that names one of the attributes still finds a plug.
// No row of kDependencies mentions them, so setting one makes no output dirty through that table.
// All but the last three rows are kNotStorable, so their values are not written when the scene is
// saved again; bakeFilePath, bakeObjectPath and useBakePackedCurves are still stored. The kinds
// and array marks matter as much as the names, since a saved value or connection has to fit the
// type.
const AttributeRow kDeprecatedAttributes[] = {
    {&YmMavoFurNode::oa_strandToPaintMeshVertexMap_DEPRECATED, "strandToVertexMap", "stv", Kind::IntArray, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotReadable|kNotStorable|kHidden, nullptr, false},
    {&YmMavoFurNode::ia_lastSavedMavoVersion_DEPRECATED, "lastSavedMavoVersion", "lsfv", Kind::String, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotStorable|kHidden, nullptr, false},
    {&YmMavoFurNode::ia_isDynamic_DEPRECATED, "isDynamic", "isd", Kind::Bool, {1.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotStorable|kHidden, nullptr, false},
    {&YmMavoFurNode::oa_ribRenderable_DEPRECATED, "ribRenderable", "rr", Kind::Bool, {1.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotWritable|kNotStorable|kHidden, nullptr, false},
    {&YmMavoFurNode::ia_paintMeshWetnessValues_DEPRECATED, "paintedStrandWetness", "pwt", Kind::DoubleArray, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotStorable|kHidden|kDisconnectDelete, nullptr, false},
    {&YmMavoFurNode::ia_skinMeshClumpDensityScales_DEPRECATED, "meshStrandClumpDensities", "mcd", Kind::DoubleArray, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotStorable|kHidden, nullptr, false},
    {&YmMavoFurNode::ia_transformStrandsMode_DEPRECATED, "transformStrandsMode", "trsm", Kind::Enum, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotStorable|kKeyable|kHidden, "reroot=0", false},
    {&YmMavoFurNode::ia_proxy_DEPRECATED, "proxy", "prx", Kind::Bool, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotStorable|kHidden, nullptr, false},
    {&YmMavoFurNode::ia_renderSuperFibreWidth_DEPRECATED, "superFibreWidth", "sfw", Kind::Double, {0.05, 0.0, 0.0}, false, kMin|kMax, {0.001, 2.0, 0.0, 0.0}, kNotStorable|kKeyable|kHidden, nullptr, false},
    {&YmMavoFurNode::ia_useTangentConvexHull_DEPRECATED, "useTangentConvexHull", "uth", Kind::Bool, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotStorable|kKeyable|kHidden, nullptr, false},
    {&YmMavoFurNode::ia_onlyRecordBoundingBox_DEPRECATED, "onlyRecordBoundingBox", "orbb", Kind::Bool, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotStorable|kHidden, nullptr, false},
    {&YmMavoFurNode::ia_renderBackFaceReductionProfile_DEPRECATED, "backFaceReductionProfile", "bfrg", Kind::Float, {0.1, 0.0, 0.0}, false, kMin|kMax, {0.0, 1.0, 0.0, 0.0}, kNotStorable|kKeyable|kHidden, nullptr, false},
    {&YmMavoFurNode::ia_renderOutputFaceAreasToken_DEPRECATED, "outputFaceAreasToken", "ofa", Kind::Bool, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotStorable|kKeyable|kHidden, nullptr, false},
    {&YmMavoFurNode::ia_updateFileFractionOfStrands_DEPRECATED, "updateFileFractionOfStrands", "fsf", Kind::Double, {1.0, 0.0, 0.0}, false, kMin|kMax, {0.0, 1.0, 0.0, 0.0}, kNotStorable|kKeyable|kHidden, nullptr, false},
    {&YmMavoFurNode::ia_NONAME01_DEPRECATED, "NONAME01", "fsw", Kind::Double, {1.0, 0.0, 0.0}, false, kMin|kMax, {0.0, 1.0, 0.0, 0.0}, kNotStorable|kKeyable|kHidden, nullptr, false},
    {&YmMavoFurNode::oa_readGroomFileFormatVersion_DEPRECATED, "readGroomFileFormatVersion", "rgf", Kind::Int, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotWritable|kNotStorable|kHidden, nullptr, false},
    {&YmMavoFurNode::oa_readUpdateFileFormatVersion_DEPRECATED, "readUpdateFileFormatVersion", "ruf", Kind::Int, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotWritable|kNotStorable|kHidden, nullptr, false},
    {&YmMavoFurNode::oa_readMaruvelYCFFileFormatVersion_DEPRECATED, "readMaruvelYCFFileFormatVersion", "rmf", Kind::Int, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotWritable|kNotStorable|kHidden, nullptr, false},
    {&YmMavoFurNode::ia_controlCurves_DEPRECATED, "controlCurves", "ccs", Kind::NurbsCurve, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kArray|kNotStorable|kKeyable|kHidden|kDisconnectReset, nullptr, false},
    {&YmMavoFurNode::ia_controlVertices_DEPRECATED, "controlVertices", "cvs", Kind::VectorArray, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotStorable|kKeyable|kHidden|kDisconnectDelete, nullptr, false},
    {&YmMavoFurNode::ia_controlVerticesStrandIndices_DEPRECATED, "controlVerticesStrandIndices", "cvi", Kind::IntArray, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotStorable|kKeyable|kHidden|kDisconnectReset, nullptr, false},
    {&YmMavoFurNode::oa_volumeSelectionStrands_DEPRECATED, "volumeSelectionStrands", "vsx", Kind::IntArray, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotWritable|kNotStorable|kHidden|kDisconnectDelete, nullptr, false},
    {&YmMavoFurNode::ia_useEnabledFaces_DEPRECATED, "useEnabledFaces", "uenf", Kind::Bool, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotStorable|kHidden, nullptr, false},
    {&YmMavoFurNode::ia_enabledFaces_DEPRECATED, "enabledFaces", "enf", Kind::IntArray, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotStorable|kHidden, nullptr, false},
    {&YmMavoFurNode::ia_clumpSetValues_DEPRECATED, "clumpSetValues", "csv", Kind::ClumpData, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kArray|kNotStorable|kHidden, nullptr, false},
    {&YmMavoFurNode::ia_clumpSetIds_DEPRECATED, "clumpSetIds", "csi", Kind::IntArray, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotStorable|kHidden, nullptr, false},
    {&YmMavoFurNode::ia_clumpReferenceFrames_DEPRECATED, "clumpReferenceFrames", "crf", Kind::VectorArray, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotStorable|kHidden, nullptr, false},
    {&YmMavoFurNode::ia_clumpSetNames_DEPRECATED, "clumpSetNames", "csn", Kind::StringArray, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotStorable|kHidden, nullptr, false},
    {&YmMavoFurNode::oa_deformersAreAllowed_DEPRECATED, "deformersAreAllowed", "daa", Kind::Bool, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotWritable|kNotStorable|kHidden, nullptr, false},
    {&YmMavoFurNode::ca_strandRootsHaveChanged_DEPRECATED, "strandRootsChanged", "src", Kind::Bool, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotWritable|kNotStorable|kHidden, nullptr, false},
    {&YmMavoFurNode::ia_patchesAreLocked_DEPRECATED, "patchLocked", "pl", Kind::Bool, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotStorable, nullptr, false},
    {&YmMavoFurNode::ia_patchEdgeCountMin_DEPRECATED, "patchEdgeCountMin", "pmn", Kind::Int, {3000.0, 0.0, 0.0}, false, kMin, {0.0, 0.0, 0.0, 0.0}, kNotStorable, nullptr, false},
    {&YmMavoFurNode::ia_dravikAbsorptionCoefficient_DEPRECATED, "absorption", "abc", Kind::Colour, {0.44, 0.33, 0.19}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotStorable|kKeyable|kHidden, nullptr, false},
    {&YmMavoFurNode::ia_patchEdgeCountMax_DEPRECATED, "patchEdgeCountMax", "pmx", Kind::Int, {6500.0, 0.0, 0.0}, false, kMin, {0.0, 0.0, 0.0, 0.0}, kNotStorable, nullptr, false},
    {&YmMavoFurNode::ia_colourPatches_DEPRECATED, "colourPatches", "cp", Kind::Bool, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotReadable|kNotStorable|kKeyable, nullptr, false},
    {&YmMavoFurNode::ia_dravikColorToAbsorption_DEPRECATED, "colorToAbsorption", "cta2", Kind::Bool, {1.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotStorable|kKeyable|kHidden, nullptr, false},
    {&YmMavoFurNode::ia_renderDetailFunctionOn_DEPRECATED, "detailFunctionOn", "dfo", Kind::Bool, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotStorable|kHidden, nullptr, false},
    {&YmMavoFurNode::ia_renderGroomSHBake_DEPRECATED, "groomSHBake", "shb", Kind::String, {0.0, 0.0, 0.0}, true, 0, {0.0, 0.0, 0.0, 0.0}, kNotStorable|kHidden, nullptr, false},
    {&YmMavoFurNode::ia_renderGroomSHScalp_DEPRECATED, "groomSHScalp", "shc", Kind::String, {0.0, 0.0, 0.0}, true, 0, {0.0, 0.0, 0.0, 0.0}, kNotStorable|kHidden, nullptr, false},
    {&YmMavoFurNode::ia_renderOmitFromScalpSH_DEPRECATED, "omitFromScalpSH", "sho", Kind::Bool, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotStorable|kHidden, nullptr, false},
    {&YmMavoFurNode::ia_volumeSelectorOperation_DEPRECATED, "volumeSelectionOperation", "vsr", Kind::Enum, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotStorable|kKeyable|kHidden, "0=0;1=1;2=2;3=3;4=4;5=5;6=6", false},
    {&YmMavoFurNode::ia_renderMemoryMode_DEPRECATED, "memoryMode", "rmm", Kind::Enum, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotStorable|kHidden, "Fast but Big=0;Slow but Small=1", false},
    {&YmMavoFurNode::ia_strandsMaruvelYCFFilePath_DEPRECATED, "maruvelYCFFilePath", "mfp", Kind::String, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotStorable|kHidden, nullptr, false},
    {&YmMavoFurNode::ia_strandsMaruvelYCFFileCompressionErrorThreshold_DEPRECATED, "maruvelYCFFileCompressionErrorThreshold", "mfc", Kind::Double, {0.001, 0.0, 0.0}, false, kMin|kSoftMax, {0.0, 0.0, 0.0, 1.0}, kNotStorable|kHidden, nullptr, false},
    {&YmMavoFurNode::ia_strandsMaruvelYCFFileFormatVersionForWriting_DEPRECATED, "writeMaruvelYCFFileFormatVersion", "wmf", Kind::Enum, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kNotStorable|kHidden, "version=0;most current=0", false},
    {&YmMavoFurNode::ia_volumeSelectorForceFromMaruvelFields_DEPRECATED, "volumeSelectionForceFromMaruvelFields", "vma", Kind::VectorArray, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kArray|kNotStorable|kHidden|kDisconnectDelete, nullptr, false},
    {&YmMavoFurNode::ia_strandsBakeFilePath_DEPRECATED, "bakeFilePath", "bfp", Kind::String, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kHidden, nullptr, false},
    {&YmMavoFurNode::ia_strandsBakeObjectPath_DEPRECATED, "bakeObjectPath", "bop", Kind::String, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kHidden, nullptr, false},
    {&YmMavoFurNode::ia_useBakePackedCurves_DEPRECATED, "useBakePackedCurves", "", Kind::Bool, {0.0, 0.0, 0.0}, false, 0, {0.0, 0.0, 0.0, 0.0}, kKeyable|kHidden, nullptr, false},
};

// One edge of the dirty propagation: when input changes, output is marked for recomputation. The
// edge carries no value and computes nothing by itself; Maya computes the output when somebody
// next asks for it.
struct Dependency {
    // Pointers again, since the MObjects are still empty when this table is built and are filled
    // by declare() before initializeAttributes() follows the edges. They may also point to
    // attributes the node inherits, such as visibility and state.
    const MObject* input;
    const MObject* output;
};

// The edges handed to attributeAffects() once the attributes exist. An output whose compute method
// reads a plug without an edge here keeps its old value when that plug changes.
// arch_renderInitialDensity, for example, is the product of renderDensityScale and masterDensity
// and has an edge from each. Many edges end in ca_update, the plug that compute methods read to
// get an updated groom; it is in turn an input of outputs made from the groom, such as the bake
// data. An input that several outputs depend on appears once per output.
const Dependency kDependencies[] = {
    {&YmMavoFurNode::ia_growthSeed, &YmMavoFurNode::oa_furPtr},
    {&YmMavoFurNode::ia_growthSeed, &YmMavoFurNode::oa_copyFurFnPtr},
    {&MPxLocatorNode::visibility, &YmMavoFurNode::ca_update},
    {&MPxNode::state, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_drawingEnabled, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_showStrandsInMaya, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_showDebrisInMaya, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_time, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_groomFilePath, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_inputMesh, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_arnoldMaterial, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_uvSetName, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_ignoreTime, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_shapeResizingScale, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_widthResizingScale, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_storeGroomPositionsInMemory, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_transformStrands, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_wrapStrandsToSurface, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_strandsUpdateFilePath, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_fractionOfStrands, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_writeVisibleStrandsOnly, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_surfaceShadingEnabled, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_colour, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_backfaceColour, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_shadowWeight, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_useMaskStrands, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_maskStrands, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_cvsPerStrand, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_rootExtensionNumSegments, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_rootExtensionLength, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_rootExtensionMinSurfaceAngle, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_masterDensity, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_groomDensityScale, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_renderDensityScale, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_displayDensityScale, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_shouldDrawStrandConvexHull, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_width, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_tipScale, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_tipScaleOffset, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_growthSeed, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_growthIsEnabled, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_hideEdgesPerStrand, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_shouldDrawStrandFrames, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_shouldDrawStrandsMultiSampled, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_disableNonIdleActionStrandsMultiSample, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_shouldDrawStrandTangents, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_shouldDrawRootExtensions, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_strandTangentScale, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_shouldDrawStrandVertices, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_shouldDrawStrandWidth, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_disableNonIdleActionStrandWidth, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_shouldDrawStrandTipScale, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_disableNonIdleActionStrandTipScale, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_shouldDrawSubDividedF1Faces, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_furShadingEnabled, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_colourSource, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_absorptionCoefficient, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_eumelaninPheomelaninMix, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_medullaRatio, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_melaninDensity, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_alphaR, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_betaR, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_betaTT, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_betaTRT, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_useR, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_useTT, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_useTRT, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_useGR, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_useGTT, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_useGTRT, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_useFBackDirect, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_useFBackIndirect, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_useSphericalGaussian, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_useOsmBilinear, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_disableNonIdleActionOsmBilinear, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_zinkeDb, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_zinkeDf, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_fragmentOutput, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_deviceType, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_cspLutPath, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_renderLODOn, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_renderLODThresholdArea, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_renderLODAggressiveness, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_renderLODConservation, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_renderLODMaxScaling, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_renderLODMaxTransition, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_zappedStrands, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_nonDeformableStrands, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_separatedStrands, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_phase, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_volumeSelectorMeshes, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_volumeSelectorForceFromFields, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::oa_volumeSelectorDataToFields, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_intersectorMeshes, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_intersectorCacheMode, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_intersectorDoCut, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_intersectorMinStrandLength, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_intersectorMaxStrandLength, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_intersectorStrandsWithRerootState, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_intersectorStrandsWithDeformState, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_intersectorExcludedStrands, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_timeSource, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_dravikShadingMode, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_dravikRoughness, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_internalFurDataHasChanged, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_debug1, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_debug2, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_debug3, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_fromToolNodes, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_deformers, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_fromSkinningNodes, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_fromStrandSelectNodes, &YmMavoFurNode::ca_update},
    {&YmMavoFurNode::ia_displayRootColour, &YmMavoFurNode::ca_updateStrandColours},
    {&YmMavoFurNode::ia_displayTipColour, &YmMavoFurNode::ca_updateStrandColours},
    {&YmMavoFurNode::ia_isColoured, &YmMavoFurNode::ca_updateStrandColours},
    {&YmMavoFurNode::ia_displayProperty, &YmMavoFurNode::ca_updateStrandColours},
    {&YmMavoFurNode::ia_strandFilter, &YmMavoFurNode::ca_updateStrandColours},
    {&YmMavoFurNode::ia_strandColoursHaveChanged, &YmMavoFurNode::ca_updateStrandColours},
    {&YmMavoFurNode::ia_internalFurDataHasChanged, &YmMavoFurNode::ca_updateStrandColours},
    {&YmMavoFurNode::ia_time, &YmMavoFurNode::oa_volumeSelectorDataToFields},
    {&YmMavoFurNode::ia_internalFurDataHasChanged, &YmMavoFurNode::oa_volumeSelectorDataToFields},
    {&YmMavoFurNode::ia_masterDensity, &YmMavoFurNode::ca_updateFromPaintMeshes},
    {&YmMavoFurNode::ia_groomDensityScale, &YmMavoFurNode::ca_updateFromPaintMeshes},
    {&YmMavoFurNode::ia_cvsPerStrand, &YmMavoFurNode::ca_updateFromPaintMeshes},
    {&YmMavoFurNode::ia_paintMesh_densityScales, &YmMavoFurNode::ca_updateFromPaintMeshes},
    {&YmMavoFurNode::ia_paintMesh_widthScales, &YmMavoFurNode::ca_updateFromPaintMeshes},
    {&YmMavoFurNode::ia_masterDensity, &YmMavoFurNode::ca_updateFromSkinMeshes},
    {&YmMavoFurNode::ia_groomDensityScale, &YmMavoFurNode::ca_updateFromSkinMeshes},
    {&YmMavoFurNode::ia_cvsPerStrand, &YmMavoFurNode::ca_updateFromSkinMeshes},
    {&YmMavoFurNode::ia_paintMesh_densityScales, &YmMavoFurNode::ca_updateFromSkinMeshes},
    {&YmMavoFurNode::ia_paintMesh_widthScales, &YmMavoFurNode::ca_updateFromSkinMeshes},
    {&YmMavoFurNode::ia_masterDensity, &YmMavoFurNode::oa_enabledStrandVertices},
    {&YmMavoFurNode::ia_groomDensityScale, &YmMavoFurNode::oa_enabledStrandVertices},
    {&YmMavoFurNode::ia_growthSeed, &YmMavoFurNode::oa_enabledStrandVertices},
    {&YmMavoFurNode::ia_growthIsEnabled, &YmMavoFurNode::oa_enabledStrandVertices},
    {&YmMavoFurNode::ia_time, &YmMavoFurNode::oa_enabledStrandVertices},
    {&YmMavoFurNode::ca_update, &YmMavoFurNode::oa_enabledStrandVertices},
    {&YmMavoFurNode::ia_internalFurDataHasChanged, &YmMavoFurNode::oa_enabledStrandVertices},
    {&YmMavoFurNode::ia_masterDensity, &YmMavoFurNode::oa_enabledStrandIndices},
    {&YmMavoFurNode::ia_groomDensityScale, &YmMavoFurNode::oa_enabledStrandIndices},
    {&YmMavoFurNode::ia_growthSeed, &YmMavoFurNode::oa_enabledStrandIndices},
    {&YmMavoFurNode::ia_growthIsEnabled, &YmMavoFurNode::oa_enabledStrandIndices},
    {&YmMavoFurNode::ia_time, &YmMavoFurNode::oa_enabledStrandIndices},
    {&YmMavoFurNode::ca_update, &YmMavoFurNode::oa_enabledStrandIndices},
    {&YmMavoFurNode::ia_internalFurDataHasChanged, &YmMavoFurNode::oa_enabledStrandIndices},
    {&YmMavoFurNode::ia_masterDensity, &YmMavoFurNode::oa_enabledStrandRootFrames},
    {&YmMavoFurNode::ia_groomDensityScale, &YmMavoFurNode::oa_enabledStrandRootFrames},
    {&YmMavoFurNode::ia_growthSeed, &YmMavoFurNode::oa_enabledStrandRootFrames},
    {&YmMavoFurNode::ia_growthIsEnabled, &YmMavoFurNode::oa_enabledStrandRootFrames},
    {&YmMavoFurNode::ia_time, &YmMavoFurNode::oa_enabledStrandRootFrames},
    {&YmMavoFurNode::ca_update, &YmMavoFurNode::oa_enabledStrandRootFrames},
    {&YmMavoFurNode::ia_internalFurDataHasChanged, &YmMavoFurNode::oa_enabledStrandRootFrames},
    {&YmMavoFurNode::ia_time, &YmMavoFurNode::oa_flowFromStrandArray},
    {&YmMavoFurNode::ia_flowFromStrandBlur, &YmMavoFurNode::oa_flowFromStrandArray},
    {&YmMavoFurNode::ia_cvsPerStrand, &YmMavoFurNode::oa_flowFromStrandArray},
    {&YmMavoFurNode::ca_update, &YmMavoFurNode::oa_flowFromStrandArray},
    // The bake records are made from the updated groom: whatever changes the groom makes them stale.
    {&YmMavoFurNode::ca_update, &YmMavoFurNode::oa_interleavedStrandBakeData},
    {&YmMavoFurNode::ia_deformers, &YmMavoFurNode::ca_bindDeformer},
    {&YmMavoFurNode::ia_deformerIndex, &YmMavoFurNode::ca_bindDeformer},
    {&YmMavoFurNode::ia_fromSkinningNodes, &YmMavoFurNode::ca_bindSkinCtrl},
    {&YmMavoFurNode::ia_deformerIndex, &YmMavoFurNode::ca_bindSkinCtrl},
    {&YmMavoFurNode::ia_internalFurDataHasChanged, &YmMavoFurNode::oa_arch_furDagPath},
    {&YmMavoFurNode::ia_internalFurDataHasChanged, &YmMavoFurNode::oa_arch_mapUDim},
    {&YmMavoFurNode::ia_inputMesh, &YmMavoFurNode::oa_arch_meshDagPath},
    {&YmMavoFurNode::ia_inputMesh, &YmMavoFurNode::oa_arch_meshBaseXForm},
    {&YmMavoFurNode::ia_inputMesh, &YmMavoFurNode::oa_arch_meshBaseXFormInv},
    {&YmMavoFurNode::ia_renderDensityScale, &YmMavoFurNode::oa_arch_renderInitialDensity},
    {&YmMavoFurNode::ia_masterDensity, &YmMavoFurNode::oa_arch_renderInitialDensity},
    // What the render archive does with the strand vertices follows the phase and the update file.
    {&YmMavoFurNode::ia_phase, &YmMavoFurNode::oa_arch_strandVerticesAction},
    {&YmMavoFurNode::ia_transformStrands, &YmMavoFurNode::oa_arch_strandVerticesAction},
    {&YmMavoFurNode::ia_strandsUpdateFilePath, &YmMavoFurNode::oa_arch_strandVerticesAction},
    {&YmMavoFurNode::ia_masterDensity, &YmMavoFurNode::oa_arch_serializedStrandAttrNames},
    {&YmMavoFurNode::ia_displayDensityScale, &YmMavoFurNode::oa_arch_serializedStrandAttrNames},
    {&YmMavoFurNode::ia_growthSeed, &YmMavoFurNode::oa_arch_serializedStrandAttrNames},
    {&YmMavoFurNode::ia_growthIsEnabled, &YmMavoFurNode::oa_arch_serializedStrandAttrNames},
    {&YmMavoFurNode::ia_time, &YmMavoFurNode::oa_arch_serializedStrandAttrNames},
    {&YmMavoFurNode::ia_cvsPerStrand, &YmMavoFurNode::oa_arch_serializedStrandAttrNames},
    {&YmMavoFurNode::ia_internalFurDataHasChanged, &YmMavoFurNode::oa_arch_serializedStrandAttrNames},
    {&YmMavoFurNode::ia_masterDensity, &YmMavoFurNode::oa_arch_serializedStrandAttrFlags},
    {&YmMavoFurNode::ia_displayDensityScale, &YmMavoFurNode::oa_arch_serializedStrandAttrFlags},
    {&YmMavoFurNode::ia_growthSeed, &YmMavoFurNode::oa_arch_serializedStrandAttrFlags},
    {&YmMavoFurNode::ia_growthIsEnabled, &YmMavoFurNode::oa_arch_serializedStrandAttrFlags},
    {&YmMavoFurNode::ia_time, &YmMavoFurNode::oa_arch_serializedStrandAttrFlags},
    {&YmMavoFurNode::ia_cvsPerStrand, &YmMavoFurNode::oa_arch_serializedStrandAttrFlags},
    {&YmMavoFurNode::ia_internalFurDataHasChanged, &YmMavoFurNode::oa_arch_serializedStrandAttrFlags},
    {&YmMavoFurNode::ia_masterDensity, &YmMavoFurNode::oa_arch_serializedStrandAttrData},
    {&YmMavoFurNode::ia_displayDensityScale, &YmMavoFurNode::oa_arch_serializedStrandAttrData},
    {&YmMavoFurNode::ia_growthSeed, &YmMavoFurNode::oa_arch_serializedStrandAttrData},
    {&YmMavoFurNode::ia_growthIsEnabled, &YmMavoFurNode::oa_arch_serializedStrandAttrData},
    {&YmMavoFurNode::ia_time, &YmMavoFurNode::oa_arch_serializedStrandAttrData},
    {&YmMavoFurNode::ia_cvsPerStrand, &YmMavoFurNode::oa_arch_serializedStrandAttrData},
    {&YmMavoFurNode::ia_internalFurDataHasChanged, &YmMavoFurNode::oa_arch_serializedStrandAttrData},
    {&YmMavoFurNode::ia_internalFurDataHasChanged, &YmMavoFurNode::oa_arch_globalStrandClumpIndices},
    // The clump of every strand is read from the stored clump records: new records make it stale.
    {&YmMavoFurNode::ia_clumpIndexArray, &YmMavoFurNode::oa_arch_globalStrandClumpIndices},
    {&YmMavoFurNode::ia_intersectorMeshes, &YmMavoFurNode::oa_arch_intersectorCount},
    // "Apply Cache Only" renders no intersector meshes: the lists follow the cache mode too.
    {&YmMavoFurNode::ia_intersectorCacheMode, &YmMavoFurNode::oa_arch_intersectorCount},
    {&YmMavoFurNode::ia_intersectorMeshes, &YmMavoFurNode::oa_arch_intersectorDagPathPerMesh},
    {&YmMavoFurNode::ia_intersectorCacheMode, &YmMavoFurNode::oa_arch_intersectorDagPathPerMesh},
    {&YmMavoFurNode::ia_fromDeformerNodes, &YmMavoFurNode::oa_arch_GCDCount},
    {&YmMavoFurNode::ia_deformers, &YmMavoFurNode::oa_arch_GCDCount},
    {&YmMavoFurNode::ia_fromDeformerNodes, &YmMavoFurNode::oa_arch_GCDNamePerNode},
    {&YmMavoFurNode::ia_deformers, &YmMavoFurNode::oa_arch_GCDNamePerNode},
    {&YmMavoFurNode::ia_fromDeformerNodes, &YmMavoFurNode::oa_arch_GCDDagPathPerNode},
    {&YmMavoFurNode::ia_deformers, &YmMavoFurNode::oa_arch_GCDDagPathPerNode},
    {&YmMavoFurNode::ia_fromSkinningNodes, &YmMavoFurNode::oa_arch_skinningNodesCount},
    {&YmMavoFurNode::ia_fromSkinningNodes, &YmMavoFurNode::oa_arch_skinningNodesDagPathPerNode},
    {&YmMavoFurNode::ia_fromDebrisNodes, &YmMavoFurNode::oa_arch_debrisCount},
    {&YmMavoFurNode::ia_fromDebrisNodes, &YmMavoFurNode::oa_arch_debrisNamePerNode},
    {&YmMavoFurNode::ia_fromDebrisNodes, &YmMavoFurNode::oa_arch_debrisDagPathPerNode},
};

// Turns the fields text of an Enum row into name and value pairs, in the order in which they are
// to be added. There are three sources: the phase names from YMavoGlobals, a run of file format
// versions for the two format markers, and the row's own "name=value" list. Nothing is checked for
// duplicates here; createAttribute() drops a value it has already named. A row with null fields
// gives an empty list and thus an enum without names.
std::vector<std::pair<std::string, short>> enumFields(const AttributeRow& row) {
    std::vector<std::pair<std::string, short>> fields;
    // Compares pointers, not characters, in this test and the next; row.fields may be null here
    // and is not dereferenced by either.
    if (row.fields == kPhaseFields) {
        // The numbers are stored in scenes and compared in code:
        // compute_arch_strandVerticesAction() tests the phase for 0 and 1. Only the names come
        // from YMavoGlobals, so the text can change there while the values stay.
        fields = {{YMavoGlobals::kString_GroomPhase, 0}, {YMavoGlobals::kString_PlayPhase, 1}, {YMavoGlobals::kString_RecordPhase, 2}};
    } else if (row.fields == kGroomFormatFields || row.fields == kUpdateFormatFields) {
        // One branch serves both format lists; this flag picks the first version and the class
        // that knows the current one.
        const bool groom = row.fields == kGroomFormatFields;
        // The oldest formats still written: groom files from 3, update files from 7.
        const long first = groom ? 3 : 7;
        // Taken from the file classes, so raising the current version of a format adds an entry to
        // the menu without any change to the table.
        const long current =
            groom ? YMavoGroomFileIO::currentFileFormatVersion : YMavoUpdateFileIO::currentFileFormatVersion;
        // The value of an entry is the version itself. If the current update version were 9, the
        // entries would be "7", "8" and "9" with the values 7, 8 and 9. Should the current version
        // lie below the first, the loop adds nothing and "most current" is the one entry left.
        for (long v = first; v <= current; ++v) fields.emplace_back(std::to_string(v), static_cast<short>(v));
        // 0 lies below the first version of either list and so cannot clash with one. Both format
        // rows have 0 as their default, which means a new node starts with "most current", and a
        // scene that keeps 0 does not name a particular version.
        fields.emplace_back("most current", 0);
    } else if (row.fields) {
        // A plain list is split by hand. For "Cubic=0;Linear=1", 16 characters long, the first
        // separator is at 7, giving "Cubic=0"; the next round starts at 8, finds no separator,
        // takes end as 16 and gives "Linear=1"; start then becomes 17 and the loop ends.
        const std::string text(row.fields);
        std::size_t start = 0;
        // A separator at the very end does no harm: start then equals the size and no empty item
        // is parsed. Two in a row do, since the empty item between them has no number for stoi.
        while (start < text.size()) {
            std::size_t end = text.find(';', start);
            // The last item has no separator behind it; without this line end would stay npos and
            // the step at the bottom would wrap start round to 0, so the loop would never finish.
            if (end == std::string::npos) end = text.size();
            const std::string item = text.substr(start, end - start);
            // Looks for the last "=", so a name may itself contain one. Names can also be plain
            // digits: the list of volumeSelectionOperation begins with "0=0", which gives the name
            // "0" and the value 0.
            const std::size_t eq = item.rfind('=');
            // Everything before the sign is the name, blanks and brackets included, as in
            // "Realistic (New)". std::stoi throws when no number follows, and neither this
            // function nor its callers here catch it, so a mistyped row shows up as an exception
            // while the attributes are being declared.
            fields.emplace_back(item.substr(0, eq), static_cast<short>(std::stoi(item.substr(eq + 1))));
            // Steps over the separator; after the last item it lands one past the size, which ends
            // the loop.
            start = end + 1;
        }
    }
    return fields;
}

// The address ribGenFunc carries by default: the factory the plug-in registered, if any.
void* ribGenFactoryAddress() { return reinterpret_cast<void*>(ymMavoRibGenFactory()); }

// Creates the attribute of one row with its default, limits and enum fields, and returns it
// without adding it to the node. Flags and compound membership are left to declare(), which calls
// applyFlags() and then MPxNode::addAttribute(). Success is reported through status, which each
// branch passes to the create call; the setters that follow in a branch are not checked, apart
// from the enum fields, whose failures go to pAPIerror() with the given file name.
MObject createAttribute(const AttributeRow& row, const char* file, MStatus& status) {
    // Converted once here, as every branch needs both as MString.
    const MString longName(row.longName), shortName(row.shortName);
    // Each case returns by itself, so the lines after the switch are reached only by a value
    // without a case.
    switch (row.kind) {
    // The six numeric kinds differ only in the type code and, for Double3, in the number of
    // defaults, so they share the handling of limits.
    case Kind::Bool:
    case Kind::Short:
    case Kind::Int:
    case Kind::Float:
    case Kind::Double:
    case Kind::Double3: {
        // Indexed by the enumerator's number, so its order must be that of Kind from Bool to
        // Double3. Double is 4 and finds kDouble in the fifth place. The table is static and built
        // once rather than for each attribute.
        static const MFnNumericData::Type types[] = {MFnNumericData::kBoolean, MFnNumericData::kShort,
                                                     MFnNumericData::kInt,     MFnNumericData::kFloat,
                                                     MFnNumericData::kDouble,  MFnNumericData::k3Double};
        MFnNumericAttribute fn;
        // create() takes a single default as a double and converts it to the type at hand: 1.0
        // becomes true for a Bool and 3.0 the integer 3 for growthNumNeighbors. For Double3 it is
        // a stopgap that the next line replaces.
        const MObject attr = fn.create(longName, shortName, types[static_cast<int>(row.kind)], row.defaults[0], &status);
        // A triple needs all its defaults set after creation; wireNormal gets 1, 1, 1 this way.
        if (row.kind == Kind::Double3) fn.setDefault(row.defaults[0], row.defaults[1], row.defaults[2]);
        // Four independent tests, since the tables mix the limits freely: displayDensityScale has
        // both hard limits, betaR a minimum alone, peripheralReductionMargin only the soft pair,
        // and flowFromStrandBlur the hard range 0 to 100 with a soft maximum of 10.
        if (row.range & kMin) fn.setMin(row.limits[0]);
        if (row.range & kMax) fn.setMax(row.limits[1]);
        // The soft limits only guide the slider in the attribute editor:
        // intersectorMaxStrandLength offers values up to 2000 but accepts more, while its hard
        // minimum 0 holds.
        if (row.range & kSoftMin) fn.setSoftMin(row.limits[2]);
        if (row.range & kSoftMax) fn.setSoftMax(row.limits[3]);
        return attr;
    }
    // createColor() makes a compound of three floats that Maya's editors show as a colour swatch,
    // with children named after the long name plus R, G and B. Those child names are taken as
    // well, so no other row may use them. Limits in a Colour row are not looked at.
    case Kind::Colour: {
        MFnNumericAttribute fn;
        const MObject attr = fn.createColor(longName, shortName, &status);
        // Cast because the channels are floats and the setter is overloaded for float and double
        // triples; the double one would not fit the type of this attribute.
        fn.setDefault(static_cast<float>(row.defaults[0]), static_cast<float>(row.defaults[1]),
                      static_cast<float>(row.defaults[2]));
        return attr;
    }
    // Addresses are plain pointers carried through the dependency graph, and they mean something
    // only inside the running process. The rows of this kind are all kNotStorable, which keeps a
    // pointer from one session out of a saved scene.
    case Kind::Address: {
        MFnNumericAttribute fn;
        // The default of furPtr, copyFurFnPtr and skinningNodes: null until a compute method or a
        // connection supplies an address.
        void* value = nullptr;
        // The row is recognised by the address of its MObject, since its default is only known
        // once the plug-in runs and so has no place in the constant table.
        if (row.object == &YmMavoFurNode::ca_ymsRibGenFunc) {
            // The factory pointer is read once, at declaration. A factory registered after
            // initializeAttributes() has run would not reach this default, and with none
            // registered the address is null.
            value = ribGenFactoryAddress();
        } else if (row.object == &YmMavoFurNode::ca_ymsRibGenCheck) {
            // Goes through uintptr_t because the XOR below needs an integer; the type is wide
            // enough for a pointer to survive the round trip.
            const auto address = reinterpret_cast<std::uintptr_t>(ribGenFactoryAddress());
            // The check value is the factory address XORed with a constant, so a reader can
            // confirm that the two plugs belong together: applying the same constant again must
            // give ribGenFunc. With small numbers, 12 ^ 10 is 6 and 6 ^ 10 is 12 again. A null
            // factory address gives the constant itself. Both defaults call the same function, so
            // they start from the same address.
            value = reinterpret_cast<void*>(address ^ YmMavoFurNode::kRibGenCheckConstant);
        }
        return fn.createAddr(longName, shortName, value, &status);
    }
    // An enum attribute holds a short; the names are for display and for the editors' menus.
    case Kind::Enum: {
        MFnEnumAttribute fn;
        // The default goes in before the fields that name it: shadingMode starts at 1, which its
        // fields call "Realistic", and the two intersector state filters start at 2, "Any".
        const MObject attr = fn.create(longName, shortName, static_cast<short>(row.defaults[0]), &status);
        // Remembers the values already named. A vector with a linear search is enough, the longest
        // list written out in the tables, that of displayProperty, having ten entries.
        std::vector<short> values;
        // The order in the row decides which name stays. writeMaruvelYCFFileFormatVersion lists
        // "version=0;most current=0": the first pass names 0 "version", the second finds 0 in
        // values and leaves "most current" out.
        for (const auto& field : enumFields(row)) {
            // Maya gives each value one name; a later name for a value already named is left out
            // rather than reported on every load.
            if (std::find(values.begin(), values.end(), field.second) != values.end()) continue;
            // Noted even before addField() is tried, so a value whose first name was refused gets
            // no second try.
            values.push_back(field.second);
            const MStatus added = fn.addField(MString(field.first.c_str()), field.second);
            // A refused field is reported and the loop goes on, leaving an enum that lacks one
            // name but keeps the others.
            if (!added) added.pAPIerror(file, __LINE__);
        }
        return attr;
    }
    case Kind::String: {
        MFnTypedAttribute fn;
        // kNullObj stands for no default data; the row's emptyDefaultData decides whether a real
        // empty string replaces it.
        const MObject attr = fn.create(longName, shortName, MFnData::kString, MObject::kNullObj, &status);
        if (row.emptyDefaultData) {
            // The data object made here becomes the default for every node of this type, as
            // attributes are created once per node class.
            MFnStringData data;
            fn.setDefault(data.create(MString("")));
        }
        return attr;
    }
    // Kept apart from the arrays below because a vector array may ask for empty default data,
    // while the kinds down there leave the default null.
    case Kind::VectorArray: {
        MFnTypedAttribute fn;
        const MObject attr = fn.create(longName, shortName, MFnData::kVectorArray, MObject::kNullObj, &status);
        // With a zero-length array as default, a reader of flowFromStrandArray finds valid data
        // even before the first compute, whereas clumpCVs has none until it is set.
        if (row.emptyDefaultData) {
            MFnVectorArrayData data;
            fn.setDefault(data.create());
        }
        return attr;
    }
    // Five kinds that differ in nothing but the MFnData type. Their rows can set neither a default
    // nor limits; such values would be ignored without a message.
    case Kind::StringArray:
    case Kind::DoubleArray:
    case Kind::IntArray:
    case Kind::Mesh:
    case Kind::NurbsCurve: {
        // The last arm catches whatever is not named before it, here NurbsCurve. A kind added to
        // the case labels without an arm of its own would silently become a curve attribute.
        const MFnData::Type type = row.kind == Kind::StringArray   ? MFnData::kStringArray
                                   : row.kind == Kind::DoubleArray ? MFnData::kDoubleArray
                                   : row.kind == Kind::IntArray    ? MFnData::kIntArray
                                   : row.kind == Kind::Mesh        ? MFnData::kMesh
                                                                   : MFnData::kNurbsCurve;
        MFnTypedAttribute fn;
        return fn.create(longName, shortName, type, MObject::kNullObj, &status);
    }
    // Data types defined by the plug-in itself have no MFnData enumerator, so they are created by
    // type id. The id, not the C++ class, is what ties the attribute to its data.
    case Kind::DeformerData:
    case Kind::ClumpData: {
        MFnTypedAttribute fn;
        // Bound by reference to the node class's own ids, so no number is repeated here.
        const MTypeId& type = row.kind == Kind::DeformerData ? YmMavoFurNode::deformerDataId
                                                             : YmMavoFurNode::clumpAttributeDataId;
        return fn.create(longName, shortName, type, MObject::kNullObj, &status);
    }
    // A unit attribute rather than a double, so Maya treats the value as a time and can convert it
    // between frame rates. Both time rows default to 0.
    case Kind::Time: {
        MFnUnitAttribute fn;
        return fn.create(longName, shortName, MFnUnitAttribute::kTime, row.defaults[0], &status);
    }
    // Double precision suits the MMatrix values that compute_arch_meshData() writes; its two
    // matrices are the rows of this kind.
    case Kind::Matrix: {
        MFnMatrixAttribute fn;
        return fn.create(longName, shortName, MFnMatrixAttribute::kDouble, &status);
    }
    // A message attribute holds no value; it exists to be connected, and arnoldMaterial uses it to
    // say which node is attached. A change of that connection is what the edge from
    // ia_arnoldMaterial to ca_update passes on.
    case Kind::Message: {
        MFnMessageAttribute fn;
        return fn.create(longName, shortName, &status);
    }
    // Comes back empty. The children are added by declare(), which has them in hand, before the
    // compound itself joins the node.
    case Kind::Compound: {
        MFnCompoundAttribute fn;
        return fn.create(longName, shortName, &status);
    }
    }
    // Turns a kind without a case into an ordinary failure: declare() sees the bad status, reports
    // it and skips the row, rather than adding a null object to the node.
    status = MStatus::kInvalidParameter;
    return MObject::kNullObj;
}

// Applies the settings common to all kinds through the base function set MFnAttribute, so one
// routine serves every row. It only moves away from Maya's defaults and never sets one back, so a
// bit left out means the default stays. It has to run before addAttribute(), while the attribute
// can still be shaped.
void applyFlags(const MObject& attr, unsigned flags) {
    MFnAttribute fn(attr);
    // Keyable attributes appear in the channel box and can be animated; width and masterDensity
    // are examples.
    if (flags & kKeyable) fn.setKeyable(true);
    // Hides the attribute from the editors; scripts can still reach it by name.
    if (flags & kHidden) fn.setHidden(true);
    // Not storable means the value is left out of the saved scene, so after loading it starts
    // again from its default, is computed or arrives through a connection.
    if (flags & kNotStorable) fn.setStorable(false);
    // A non-readable attribute cannot be the source of a connection, which suits inputs such as
    // inputMesh.
    if (flags & kNotReadable) fn.setReadable(false);
    // A non-writable one cannot be the target of a connection or of setAttr. Compute methods are
    // not held back, as they write through the data block.
    if (flags & kNotWritable) fn.setWritable(false);
    // Set for plugs that are read or set directly, such as ca_bindDeformer and deformerIndex.
    if (flags & kNotConnectable) fn.setConnectable(false);
    // The data type of the row is then that of one element; intersectorMeshes holds one mesh in
    // each element.
    if (flags & kArray) fn.setArray(true);
    // The caller that attaches a node then does not have to look for a free index first.
    if (flags & kIndexDoesNotMatter) fn.setIndexMatters(false);
    if (flags & kChannelBox) fn.setChannelBox(true);
    // When the source goes away, the element goes with it. compute_arch_skinningNodesData() takes
    // its count from the elements of skinningNodes, so one left behind would still be counted.
    if (flags & kDisconnectDelete) fn.setDisconnectBehavior(MFnAttribute::kDelete);
    // The painted density and width scales use this: once what feeds them is disconnected they
    // fall back to their default instead of keeping the last painted array.
    if (flags & kDisconnectReset) fn.setDisconnectBehavior(MFnAttribute::kReset);
}

// Runs a whole table: creates each attribute, stores it in the node's static member, applies the
// flags and adds it to the node. The table is taken by reference to an array, so its length N is
// deduced and the range loop works without a count. A row that cannot be created is reported and
// left out while the rest goes on, so one bad row does not stop the others. The file text is used
// in error messages alone.
template <std::size_t N>
void declare(const AttributeRow (&rows)[N], const char* file) {
    // Holds the children created since the last compound. They cannot be attached at once because
    // the compound's row comes after them.
    std::vector<MObject> pendingChildren;
    for (const AttributeRow& row : rows) {
        // A new status per row, so a failure does not carry over into the next.
        MStatus status;
        *row.object = createAttribute(row, file, status);
        // A failed row ends here: no flags, no adding. Its MObject is not usable, so edges in
        // kDependencies that mention it fail in turn and are reported by initializeAttributes().
        if (!status) {
            status.pAPIerror(file, __LINE__);
            continue;
        }
        // Has to stay ahead of addAttribute() below, and for a child ahead of addChild(), so that
        // the attribute is complete when it joins.
        applyFlags(*row.object, row.flags);
        // A child is not passed to addAttribute() on its own; it enters with its compound. So its
        // row ends here.
        if (row.compoundChild) {
            // MObject is a light handle, so the copy in the list and the node's static member
            // refer to the same attribute.
            pendingChildren.push_back(*row.object);
            continue;
        }
        // The children are put in now, before the compound joins the node. For
        // volumeSelectionDataToFields these are the positions, velocities, masses and delta times,
        // in the order of their rows, which is also the order of the child plugs.
        if (row.kind == Kind::Compound) {
            MFnCompoundAttribute compound(*row.object);
            for (const MObject& child : pendingChildren) {
                // A child that is refused is reported and passed over; the compound still gets the
                // others.
                const MStatus added = compound.addChild(child);
                if (!added) added.pAPIerror(file, __LINE__);
            }
            // Empties the list so that a later compound in the same table does not try to take
            // these children a second time.
            pendingChildren.clear();
        }
        // Adds the attribute to the node type being registered, together with its children if it
        // is a compound. Maya expects this call while it runs the node's initialize function, so
        // declare() belongs to that phase and not to a single node's construction.
        const MStatus added = MPxNode::addAttribute(*row.object);
        // A clash of long or short names with an attribute already on the node turns up here, for
        // instance with an inherited one.
        if (!added) added.pAPIerror(file, __LINE__);
    }
}

}  // namespace

// Builds the current attributes and then the edges between them. The order is fixed:
// attributeAffects() needs both attributes to be on the node already, and the MObjects that the
// edges point to are empty until declare() has filled them. Each failure is reported where it
// happens and the method goes on, so the kSuccess it returns says that the tables were walked
// through, not that each row succeeded.
MStatus YmMavoFurNode::initializeAttributes() {
    // Serves only as the place named in error messages.
    const char* const file = "src/maya/nodes/YmMavoFurNode_initialize";
    declare(kCurrentAttributes, file);
    for (const Dependency& dependency : kDependencies) {
        // Also covers attributes of the base classes, which exist before this runs. If an edge
        // fails, the attributes themselves remain, but the output may stay stale when that input
        // changes.
        const MStatus status = attributeAffects(*dependency.input, *dependency.output);
        if (!status) status.pAPIerror(file, __LINE__);
    }
    return MStatus::kSuccess;
}

// Adds the old attributes beside the current ones. As kDependencies names none of them, this can
// run before or after initializeAttributes(); the long and short names must be distinct across
// both tables all the same, because both end up on one node.
MStatus YmMavoFurNode::initializeDeprecatedAttributes() {
    // The same steps as for the current table, without edges; the text sets this table's error
    // messages apart from those of the other.
    declare(kDeprecatedAttributes, "src/maya/nodes/YmMavoFurNode_initializeDeprecated");
    return MStatus::kSuccess;
}
