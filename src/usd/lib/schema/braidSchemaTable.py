# The braid schema classes: value types, variability and accessor stems of the braid-curves,
# debris, deformer and wind-motion schemas and their legacy type names. Generated together with
# the groom schemas, whose plug-in files they share:
#   /usr/bin/python3 platform/usd/tools/gen_usd_schemas.py src/usd/lib/schema/schemaTable.py \
#       src/usd/lib/schema/braidSchemaTable.py .

import importlib.util as _importlib_util
import os as _os

# The single-apply braid schemas answer CanApply as the groom schemas do.
_groom_spec = _importlib_util.spec_from_file_location(
    "groom_schema_table", _os.path.join(_os.path.dirname(_os.path.abspath(__file__)), "schemaTable.py"))
_groom = _importlib_util.module_from_spec(_groom_spec)
_groom_spec.loader.exec_module(_groom)

LIBRARY = "MavoUsd"
NAMESPACE = "jentra::trelix::usd"
API = "MAVOUSD_API"
TOKENS = "Tokens"
TOKENS_STRUCT = "TokensType"
TOKENS_LIST = "tokenList"
TOKENS_FILE = "BraidTokens"
TOKENS_DOC = "The names of every braid schema property and allowed value."
TOKEN_RULE = "lowerFirst"
GUARD = "TRELIXUSD"
INCLUDE_PREFIX = "schema/"
HEADER_DIR = "src/usd/lib/schema"
SOURCE_DIR = "src/usd/lib/schema"
PLUGIN_DIR = "src/usd/lib/schema/resources"
# The braid debris file format and the braid-curves prim adapters, in the library's description.
PLUGIN_TYPES = {
    "TrelixDebrisFileFormat": {"bases": ["SdfFileFormat"], "formatId": "braidDebris",
                               "extensions": ["braidDebris"], "target": "usd", "primary": True},
    "orvo::trelix::usd::BraidPrimAdapter": {"bases": ["UsdImagingPrimAdapter"], "primTypeName": "OrvoTrelixCurves"},
    "orvo::trelix::usd::LegacyBraidPrimAdapter": {"bases": ["orvo::trelix::usd::BraidPrimAdapter"],
                                                  "primTypeName": "TrelixCurves"},
}
# The prototypes file a braid debris prim names for its payload's file format.
SDF_METADATA = {
    "prototypesFilePath": {"type": "asset", "appliesTo": ["prims"], "default": ""},
}
EXTERNAL_BASES = {
    "UsdGeomNurbsCurves": '"pxr/usd/usdGeom/nurbsCurves.h"',
    "UsdTyped": '"pxr/usd/usd/typed.h"',
    "UsdAPISchemaBase": '"pxr/usd/usd/apiSchemaBase.h"',
}

# Members in the case-insensitive order of their names.
TOKEN_ORDER = [
    "BraidCurvesPath", "BraidLayout:BraidRadius", "BraidLayout:BraidThickness", "BraidLayout:KnotHeterogeneity",
    "BraidLayout:KnotOffset", "BraidLayout:KnotSize", "BraidLayout:NumStrands",
    "BraidLayout:StrandsHeterogeneityFreq", "BraidLayout:StrandsHeterogeneityRange", "BraidLayout:StrandsRadius",
    "BraidLayout:StrandsThickness", "BraidProperties:FiberTipCapExtent", "BraidProperties:FiberTipCapShape",
    "BraidProperties:FiberTipRetraction", "BraidProperties:FiberTipRetractionRange",
    "BraidProperties:FiberTipScale", "BraidProperties:FiberTipScaleOffset", "BraidProperties:FiberTwisting",
    "BraidProperties:FiberWidth", "BraidProperties:FlyAwayLoopOffset", "BraidProperties:FlyAwayLoopProbability",
    "BraidProperties:FlyAwayLoopVariance", "BraidProperties:FlyAwayTipClustering",
    "BraidProperties:FlyAwayTipClusterSkipRatio", "BraidProperties:FlyAwayTipLength",
    "BraidProperties:FlyAwayTipNumClusters", "BraidProperties:FlyAwayTipProbability",
    "BraidProperties:FlyAwayTipVariance", "BraidProperties:FreqScaling", "BraidProperties:MaxNumSamples",
    "BraidProperties:NumFibers", "BraidProperties:NumRadialDiv", "BraidProperties:NumSamples",
    "BraidProperties:RandomSeed", "BraidProperties:SamplingRate", "BraidProperties:ScalpConnectionLength",
    "BraidProperties:StrandsSmoothness", "BraidProperties:Tapering", "BraidProperties:TuftRadius",
    "BraidProperties:TuftThickness", "BraidProperties:TuftTieLen", "BraidProperties:TuftTieRadius",
    "BraidProperties:TuftTieStart", "BraidProperties:TuftTransitionLen", "BraidSchemaVersion", "DebrisDensity",
    "DebrisFrontUpFlip", "DebrisFrontUpVectors", "DebrisMaxDepth", "Debris:Nodes", "DebrisRandomSeed",
    "DebrisScaleDistrBalance", "DebrisScaleDistrBias", "DebrisScaleMax", "DebrisScaleMin", "DebrisSpinAngle",
    "DebrisTiltAngle", "DeformerBindings:NumGuidesPerCurve", "DeformerBindings:RefPoints", "DeformerEnvelope",
    "Deformer:Node", "DeformerProfileBias", "FiberStiffness", "FiberSwayingAmplitude", "FlipFront", "FlipUp",
    "FlipUpAndFront", "None", "prototypes", "Ref:CurveCVs", "Ref:CurveKnots", "Ref:CurveVertexCounts",
    "Ref:NormalCounts", "Ref:NormalParams", "Ref:NormalValues", "Ref:RadiusCounts", "Ref:RadiusParams",
    "Ref:RadiusValues", "RenderMode", "RenderModeDisabled", "RenderModeFibers", "RenderModeStrands",
    "Samples:NormalCounts", "Samples:NormalParams", "Samples:NormalValues", "Samples:RadiusCounts",
    "Samples:RadiusParams", "Samples:RadiusValues", "WindBearingRange", "WindChangeRate", "WindDirection",
    "WindMotionEnvelope", "WindMotion:Node", "WindMotionTime", "WindPitchRange", "WindRandomSeed",
    "WindRelativeMotionScale", "WindSelfCollisionAvoidance", "WindSpeedDistrBalance", "WindSpeedDistrBias",
    "WindSpeedMax", "WindSpeedMin", "WindTurbulenceRatio", "X/Y", "X/Z", "Y/X", "Y/Z", "Z/X", "Z/Y",
]


# The usdGeom classes the schemas derive from, for the flattened schema file.
EXTERNAL_TABLES = ["../../../../platform/usd/tools/schema_tables/usdGeom.py"]


def A(name, type, stem, doc, uniform=False, **kw):
    return dict(name=name, type=type, apiName=stem, doc=doc, uniform=uniform, **kw)


def R(name, stem, doc):
    return dict(name=name, rel=True, apiName=stem, doc=doc)


def _d(name, stem, doc):
    return A(name, "double", stem, doc)


_LAYOUT = [
    A("BraidLayout:NumStrands", "int", "NumStrands", "Number of strands the braid is plaited from."),
    _d("BraidLayout:KnotSize", "KnotSize", "Size of the knots."),
    _d("BraidLayout:KnotOffset", "KnotOffset", "Offset of the knots along the braid."),
    _d("BraidLayout:KnotHeterogeneity", "KnotHeterogeneity", "Irregularity of the knots."),
    _d("BraidLayout:BraidRadius", "BraidRadius", "Radius of the braid."),
    _d("BraidLayout:BraidThickness", "BraidThickness", "Thickness of the braid."),
    _d("BraidLayout:StrandsRadius", "StrandsRadius", "Radius of the strands."),
    _d("BraidLayout:StrandsThickness", "StrandsThickness", "Thickness of the strands."),
    _d("BraidLayout:StrandsHeterogeneityFreq", "StrandsHeterogeneityFreq", "Frequency of the strands' irregularity."),
    _d("BraidLayout:StrandsHeterogeneityRange", "StrandsHeterogeneityRange", "Amount of the strands' irregularity."),
]
_PROPERTIES = [
    _d("BraidProperties:SamplingRate", "SamplingRate", "How densely each braid curve is sampled."),
    A("BraidProperties:MaxNumSamples", "int", "MaxNumSamples", "Largest number of samples of one curve."),
    A("BraidProperties:NumRadialDiv", "int", "NumRadialDiv", "Radial divisions of a strand's cross-section."),
    A("BraidProperties:RandomSeed", "int", "RandomSeed", "Seed of the braid's random variation."),
    _d("BraidProperties:Tapering", "Tapering", "Tapering of the braid."),
    _d("BraidProperties:FreqScaling", "FreqScaling", "Scaling of the braid's frequency."),
    _d("BraidProperties:StrandsSmoothness", "StrandsSmoothness", "Smoothness of the strand hulls."),
    _d("BraidProperties:FlyAwayLoopOffset", "FlyAwayLoopOffset", "Offset of fly-away loops from the hull."),
    A("BraidProperties:NumFibers", "int", "NumFibers", "Number of fibres."),
    _d("BraidProperties:FlyAwayLoopProbability", "FlyAwayLoopProbability", "Probability of a fly-away loop."),
    _d("BraidProperties:FlyAwayLoopVariance", "FlyAwayLoopVariance", "Variance of fly-away loops."),
    _d("BraidProperties:FlyAwayTipProbability", "FlyAwayTipProbability", "Probability of a fly-away tip."),
    _d("BraidProperties:FlyAwayTipVariance", "FlyAwayTipVariance", "Variance of fly-away tips."),
    _d("BraidProperties:FlyAwayTipLength", "FlyAwayTipLength", "Length of fly-away tips."),
    _d("BraidProperties:FlyAwayTipClustering", "FlyAwayTipClustering", "Clustering of fly-away tips."),
    _d("BraidProperties:FlyAwayTipClusterSkipRatio", "FlyAwayTipClusterSkipRatio",
       "Share of fly-away tip clusters skipped."),
    _d("BraidProperties:FlyAwayTipNumClusters", "FlyAwayTipNumClusters", "Number of fly-away tip clusters."),
    _d("BraidProperties:FiberTwisting", "FiberTwisting", "Twisting of the fibres."),
    _d("BraidProperties:FiberWidth", "FiberWidth", "Width of a fibre."),
    _d("BraidProperties:FiberTipScale", "FiberTipScale", "Scale of the fibre tips."),
    _d("BraidProperties:FiberTipScaleOffset", "FiberTipScaleOffset", "Offset of the fibre tip scaling."),
    _d("BraidProperties:FiberTipRetraction", "FiberTipRetraction", "Retraction of the fibre tips."),
    _d("BraidProperties:FiberTipRetractionRange", "FiberTipRetractionRange", "Random range of that retraction."),
    _d("BraidProperties:FiberTipCapExtent", "FiberTipCapExtent", "Extent of the fibre tip cap."),
    _d("BraidProperties:FiberTipCapShape", "FiberTipCapShape", "Shape of the fibre tip cap."),
    _d("BraidProperties:TuftTieStart", "TuftTieStart", "Where the tie of the end tuft starts."),
    _d("BraidProperties:TuftTieLen", "TuftTieLen", "Length of the tie."),
    _d("BraidProperties:TuftTieRadius", "TuftTieRadius", "Radius of the tie."),
    _d("BraidProperties:TuftTransitionLen", "TuftTransitionLen", "Length of the transition into the tuft."),
    _d("BraidProperties:TuftRadius", "TuftRadius", "Radius of the tuft."),
    _d("BraidProperties:TuftThickness", "TuftThickness", "Thickness of the tuft."),
    _d("BraidProperties:ScalpConnectionLength", "ScalpConnectionLength", "Length of the connection to the scalp."),
]
_SAMPLES = [
    A("Samples:NormalValues", "normal3d[]", "NormalValues", "Normal samples of all braids."),
    A("Samples:NormalParams", "double[]", "NormalParams", "Curve parameter of each normal sample."),
    A("Samples:NormalCounts", "int[]", "NormalCounts", "Number of normal samples of each braid.", True),
    A("Samples:RadiusValues", "double[]", "RadiusValues", "Radius samples of all braids."),
    A("Samples:RadiusParams", "double[]", "RadiusParams", "Curve parameter of each radius sample."),
    A("Samples:RadiusCounts", "int[]", "RadiusCounts", "Number of radius samples of each braid.", True),
]
_REF = [
    A("Ref:CurveCVs", "point3f[]", "RefCurveCVs", "Control points of the reference curves.", True),
    A("Ref:CurveVertexCounts", "int[]", "RefCurveVertexCounts", "Control points of each reference curve.", True),
    A("Ref:CurveKnots", "double[]", "RefCurveKnots", "Knots of the reference curves.", True),
    A("Ref:NormalValues", "normal3d[]", "RefNormalValues", "Normal samples in the reference pose.", True),
    A("Ref:NormalParams", "double[]", "RefNormalParams", "Parameter of each reference normal sample.", True),
    A("Ref:NormalCounts", "int[]", "RefNormalCounts", "Reference normal samples of each braid.", True),
    A("Ref:RadiusValues", "double[]", "RefRadiusValues", "Radius samples in the reference pose.", True),
    A("Ref:RadiusParams", "double[]", "RefRadiusParams", "Parameter of each reference radius sample.", True),
    A("Ref:RadiusCounts", "int[]", "RefRadiusCounts", "Reference radius samples of each braid.", True),
]
# No fallback for the version: an absent version means the first layout.
_LAST = [
    A("RenderMode", "token", "RenderMode", "What is rendered for the braids.", True, default="RenderModeStrands",
      allowedTokens=["RenderModeDisabled", "RenderModeStrands", "RenderModeFibers"]),
    A("BraidSchemaVersion", "int", "BraidSchemaVersion", "Layout version of the braid properties.", True),
]

BRAID_CURVES = dict(
    cpp="BraidCurves", file="BraidCurves", base="UsdGeomNurbsCurves", kind="concreteTyped", alias="OrvoTrelixCurves",
    doc="NURBS curves each of which carries one braid, with everything needed to build the braids.",
    props=_LAYOUT + _PROPERTIES + _SAMPLES + _REF + _LAST + [
        R("Deformer:Node", "DeformerNode", "The deformer that bends the fly-aways."),
        R("WindMotion:Node", "WindMotionNode", "The wind motion acting on the braids."),
        R("Debris:Nodes", "DebrisNodes", "The debris scattered over the braids."),
    ])

# Fallbacks are the values the braid runtime takes for an unreadable attribute.
BRAID_DEBRIS = dict(
    cpp="BraidDebris", file="BraidDebris", base="UsdTyped", kind="concreteTyped", alias="OrvoTrelixDebris",
    doc="Scatter settings of debris strewn over braids, and the prototype meshes.",
    props=[
        A("DebrisDensity", "double", "DebrisDensity", "Instances per unit area.", default=0.0),
        A("DebrisTiltAngle", "double", "DebrisTiltAngle", "Largest random tilt of an instance.", default=0.0),
        A("DebrisSpinAngle", "double", "DebrisSpinAngle", "Largest random spin of an instance.", default=0.0),
        A("DebrisMaxDepth", "double", "DebrisMaxDepth", "Depth below the surface, as a fraction of the radius.",
          default=0.0),
        A("DebrisScaleMin", "double", "DebrisScaleMin", "Smallest random scale.", default=1.0),
        A("DebrisScaleMax", "double", "DebrisScaleMax", "Largest random scale.", default=1.0),
        A("DebrisScaleDistrBalance", "double", "DebrisScaleDistrBalance", "Balance of the scale distribution.",
          default=0.0),
        A("DebrisScaleDistrBias", "double", "DebrisScaleDistrBias", "Bias of the scale distribution.", default=0.0),
        A("DebrisRandomSeed", "int", "DebrisRandomSeed", "Seed of the random placement.", True, default=0),
        A("DebrisFrontUpVectors", "token", "DebrisFrontUpVectors", "Front and up axes of a prototype.", True,
          default="X/Y", allowedTokens=["X/Y", "X/Z", "Y/Z", "Y/X", "Z/X", "Z/Y"]),
        A("DebrisFrontUpFlip", "token", "DebrisFrontUpFlip", "Which of those directions are reversed.", True,
          default="None", allowedTokens=["None", "FlipUp", "FlipFront", "FlipUpAndFront"]),
        A("BraidCurvesPath", "string", "BraidCurvesPath", "Maya paths of the braid curves, ';'-separated.", True),
        R("prototypes", "Prototypes", "The meshes instanced as debris."),
    ])

BRAID_DEFORMER = dict(
    cpp="BraidDeformer", file="BraidDeformer", base="UsdAPISchemaBase", kind="singleApplyAPI",
    alias="OrvoTrelixDeformerAPI", doc="Guide curves that move the fly-away fibres of braids.",
    extra_h=_groom._CAN_APPLY_H, extra_cpp=_groom.can_apply_cpp("BraidDeformer"),
    props=[
        A("DeformerEnvelope", "double", "DeformerEnvelope", "Weight of the guides' motion."),
        A("DeformerProfileBias", "double", "DeformerProfileBias", "Bias of the deformation profile."),
        A("DeformerBindings:RefPoints", "point3f[]", "RefPoints", "Bind-pose points of the guide curves.", True),
        A("DeformerBindings:NumGuidesPerCurve", "int[]", "NumGuidesPerCurve",
          "Guide curves of each braid curve, in order.", True),
    ])


def _w(name, default, doc, type="double"):
    return A(name, type, name, doc, default=default)


BRAID_WIND = dict(
    cpp="BraidWindMotion", file="BraidWindMotion", base="UsdTyped", kind="concreteTyped",
    alias="OrvoTrelixWindMotion", doc="The wind that sets the fibres of braids in motion.",
    props=[
        _w("WindMotionTime", 0.0, "Time value driving the wind animation."),
        _w("WindMotionEnvelope", 1.0, "Weight of the wind's effect."),
        _w("WindRandomSeed", 0, "Seed of the wind's random variations.", "int"),
        _w("WindBearingRange", 0.0, "Random spread of the bearing."),
        _w("WindPitchRange", 0.0, "Random spread of the pitch."),
        _w("WindSpeedMin", 0.0, "Lowest wind speed."),
        _w("WindSpeedMax", 10.0, "Highest wind speed."),
        _w("WindSpeedDistrBalance", 0.0, "Balance of the speed distribution."),
        _w("WindSpeedDistrBias", 0.0, "Bias of the speed distribution."),
        _w("WindChangeRate", 0.0, "How fast the wind changes."),
        _w("WindTurbulenceRatio", 1.0, "Share of turbulence."),
        _w("FiberStiffness", 0.9, "Stiffness of the fibres against the wind."),
        _w("FiberSwayingAmplitude", 0.0, "Amplitude of the fibres' swaying."),
        _w("WindRelativeMotionScale", 1.0, "Scale of the braid's own motion."),
        _w("WindSelfCollisionAvoidance", 0.75, "How strongly fibres avoid their own braid."),
        _w("WindDirection", (1.0, 0.0, 0.0), "Main direction of the wind.", "vector3d"),
    ])


def _legacy(cpp, base, alias, kind, doc):
    return dict(cpp=cpp, file=cpp, base=base, kind=kind, alias=alias, doc=doc, props=[])


CLASSES = [
    BRAID_CURVES, BRAID_DEBRIS, BRAID_DEFORMER, BRAID_WIND,
    _legacy("LegacyBraidCurves", "BraidCurves", "TrelixCurves", "concreteTyped", "Braid curves under the older name."),
    _legacy("LegacyBraidDebris", "BraidDebris", "TrelixDebris", "concreteTyped", "Braid debris under the older name."),
    dict(_legacy("LegacyBraidDeformer", "BraidDeformer", "TrelixDeformerAPI", "singleApplyAPI",
                 "The braid deformer under the older name."),
         extra_h=_groom._CAN_APPLY_H, extra_cpp=_groom.can_apply_cpp("LegacyBraidDeformer")),
    _legacy("LegacyBraidWindMotion", "BraidWindMotion", "TrelixWindMotion", "concreteTyped",
            "Braid wind motion under the older name."),
]
