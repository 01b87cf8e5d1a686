# The groom schema classes: names, value types, variability, accessor names and attribute order
# of the fur-node, fur-geometry, debris-node and skinning schemas. Generate with
#   /usr/bin/python3 platform/usd/tools/gen_usd_schemas.py src/usd/lib/schema/schemaTable.py .
# (the clump-region class is written by hand; only its plug-in entries come from here).
LIBRARY = "MavoUsd"
NAMESPACE = "jentra"
API = "MAVOUSD_API"
TOKENS = "MavoUsdTokens"
TOKENS_DOC = "The names of every groom schema property and the values the evaluation reads."
GUARD = "MAVOUSD"
INCLUDE_PREFIX = "schema/"
HEADER_DIR = "src/usd/lib/schema"
SOURCE_DIR = "src/usd/lib/schema"
PLUGIN_DIR = "src/usd/lib/schema/resources"
# libYmavoUsd's one plug-in description, for its schemas and everything else USD finds in it: the
# build writes its copy with the library's path (src/usd/CMakeLists.txt).
PLUGIN_TYPE = "library"
# The groom file formats and the fur-node prim adapters. The legacy adapter is bound to no prim
# type: no groom prim has a legacy type name.
PLUGIN_TYPES = {
    "MavoSdfGroomFileFormat": {"bases": ["SdfFileFormat"], "formatId": "mavoGroom", "extensions": ["mv"],
                               "target": "usd", "primary": True},
    "MavoSdfDebrisFileFormat": {"bases": ["SdfFileFormat"], "formatId": "mavoDebris",
                                "extensions": ["mavoDebris"], "target": "usd", "primary": True},
    "MavoFurNodePrimAdapter": {"bases": ["UsdImagingPrimAdapter"], "primTypeName": "JentraMavoFurNode"},
    "LegacyMavoFurNodePrimAdapter": {"bases": ["MavoFurNodePrimAdapter"], "primTypeName": ""},
}
# The debris sources a debris-node prim names for its payload's file format.
SDF_METADATA = {
    "mavoDebrisBakeFilePath": {"type": "asset", "appliesTo": ["prims"], "default": ""},
    "mavoDebrisOBJsFolderPath": {"type": "asset", "appliesTo": ["prims"], "default": ""},
}
EXTERNAL_BASES = {
    "UsdGeomImageable": '"pxr/usd/usdGeom/imageable.h"',
    "UsdGeomMesh": '"pxr/usd/usdGeom/mesh.h"',
    "UsdTyped": '"pxr/usd/usd/typed.h"',
    "UsdAPISchemaBase": '"pxr/usd/usd/apiSchemaBase.h"',
}

# The table's fixed order: member names follow from the texts.
TOKEN_ORDER = [
    "animation:deformationMode", "clumpIDs", "clumps", "current", "default", "drawing:displayProperty",
    "drawing:rootColor", "drawing:tipColor", "groom", "instancing:positionRange", "instancing:rotationRangeMax",
    "instancing:rotationRangeMin", "instancing:scaleProfile", "instancing:scaleRangeMax",
    "instancing:scaleRangeMin", "instancing:seed", "instancing:uniformScaleRange", "prototypes",
    "reduction:backFaceCulling:densityScale", "reduction:backFaceCulling:minFaceAngle",
    "reduction:frustumCulling:densityScale", "reduction:frustumCulling:planeOffset", "reduction:vertexRatio",
    "reduction:widthCompensation", "render:localDeformation:radius", "render:localDensity:fractionOfStrands",
    "render:localDensity:radius", "render:localDensity:sourcePose", "rigid", "strandIDs",
    "strands:rootExtension:length", "strands:rootExtension:minSurfaceAngle", "strands:tipScale",
    "strands:tipScaleOffset", "strands:width", "visibility:densityScale", "visibility:zappedStrands",
    "mavoFur:debrisNodes", "mavoFur:furGeo", "mavoFur:groomFilePath", "mavoFur:intersectors",
    "mavoFur:skinningNodes", "mavoSkinning:bindings:bindPosePoints", "mavoSkinning:bindings:clumpRegion",
    "mavoSkinning:bindings:degree", "mavoSkinning:bindings:guidePrimClumpIds",
    "mavoSkinning:bindings:guidePrimFaceCounts", "mavoSkinning:controls:clingPower",
    "mavoSkinning:controls:envelope", "mavoSkinning:controls:guidesRerootRatio", "mavoSkinning:controls:profile",
    "mavoSkinning:controls:wetnessBias", "wrap",
]


# The usdGeom classes the schemas derive from, for the flattened schema file.
EXTERNAL_TABLES = ["../../../../platform/usd/tools/schema_tables/usdGeom.py"]


def A(name, type, api, doc, uniform=False, **kw):
    return dict(name=name, type=type, apiName=api, doc=doc, uniform=uniform, **kw)


def R(name, api, doc):
    return dict(name=name, rel=True, apiName=api, doc=doc)


FUR_NODE = dict(
    cpp="MavoUsdFurNode", file="furNode", base="UsdGeomImageable", kind="concreteTyped", alias="JentraMavoFurNode",
    doc="A groom: its groom file, the prims it depends on, and its render-time controls.",
    props=[
        A("mavoFur:groomFilePath", "asset", "GroomFilePath", "The groom file that holds the strands.", True),
        A("strands:width", "float", "Width", "Strand width."),
        A("strands:tipScale", "float", "TipScale", "Tip scale of the strand width."),
        A("strands:tipScaleOffset", "float", "TipScaleOffset", "Tip-scale offset of the strand width."),
        A("strands:rootExtension:length", "float", "RootExtLength", "Length added at each strand root."),
        A("strands:rootExtension:minSurfaceAngle", "float", "RootExtMinAngle",
          "Minimum surface angle of the root extensions."),
        A("drawing:rootColor", "color3f", "RootColor", "Display colour at the strand root."),
        A("drawing:tipColor", "color3f", "TipColor", "Display colour at the strand tip."),
        A("drawing:displayProperty", "token", "DisplayProperty", "Strand property to display.", True),
        A("animation:deformationMode", "token", "DeformationMode", "How strands follow the fur geometry.", True,
          allowedTokens=["rigid", "wrap"]),
        A("visibility:densityScale", "float", "DensityScale", "Scale of the strand density.", True),
        A("visibility:zappedStrands", "int[]", "ZappedStrands", "Ids of the strands removed from the groom.", True),
        A("render:localDensity:radius", "float", "LocalDensityRadius", "Search radius of the local density."),
        A("render:localDensity:fractionOfStrands", "float", "LocalDensityFractionOfStrands",
          "Fraction of strands the local density uses."),
        A("render:localDensity:sourcePose", "token", "LocalDensitySourcePose",
          "Pose the local density is measured on.", allowedTokens=["groom", "current"]),
        A("render:localDeformation:radius", "float", "LocalDeformationRadius", "Radius of the local deformation."),
        A("reduction:vertexRatio", "float", "VertexRatio", "Ratio of strand vertices kept on reading."),
        A("reduction:widthCompensation", "float", "WidthCompensation", "Width compensation of reduced strands."),
        A("reduction:backFaceCulling:densityScale", "float", "BackFaceCullingDensityScale",
          "Density kept on faces turned away from the camera."),
        A("reduction:backFaceCulling:minFaceAngle", "float", "BackFaceCullingMinFaceAngle",
          "Face angle from which back faces are culled."),
        A("reduction:frustumCulling:densityScale", "float", "FrustumCullingDensityScale",
          "Density kept outside the camera frustum."),
        A("reduction:frustumCulling:planeOffset", "float", "FrustumCullingPlaneOffset",
          "Offset of the frustum planes used for culling."),
        R("mavoFur:furGeo", "FurGeo", "The mesh the strands grow on."),
        R("mavoFur:skinningNodes", "SkinningNodes", "The prims that carry a skinning schema."),
        R("mavoFur:debrisNodes", "DebrisNodes", "The debris-node prims."),
        R("mavoFur:intersectors", "Intersectors", "The intersector prims."),
    ])

FUR_GEO = dict(cpp="MavoUsdFurGeo", file="furGeo", base="UsdGeomMesh", kind="concreteTyped", alias="JentraMavoFurGeo",
               doc="The mesh a groom's strands grow on.", props=[])

DEBRIS_NODE = dict(
    cpp="MavoUsdDebrisNode", file="debrisNode", base="UsdTyped", kind="concreteTyped", alias="JentraMavoDebrisNode",
    doc="One set of debris instances scattered along a groom's strands.",
    props=[
        A("instancing:seed", "int", "Seed", "Seed of the random choices made for the instances.", True, default=0),
        A("instancing:positionRange", "float2", "PositionRange", "Lower and upper position along the strand.",
          default=(0.0, 1.0)),
        A("instancing:rotationRangeMin", "float3", "RotationRangeMin", "Lower rotation limits about x, y and z.",
          default=(0.0, 0.0, 0.0)),
        A("instancing:rotationRangeMax", "float3", "RotationRangeMax", "Upper rotation limits about x, y and z.",
          default=(0.0, 0.0, 0.0)),
        A("instancing:uniformScaleRange", "float2", "UniformScaleRange", "Lower and upper uniform scale.",
          default=(1.0, 1.0)),
        A("instancing:scaleRangeMin", "float3", "ScaleRangeMin", "Lower scale limits along x, y and z.",
          default=(1.0, 1.0, 1.0)),
        A("instancing:scaleRangeMax", "float3", "ScaleRangeMax", "Upper scale limits along x, y and z.",
          default=(1.0, 1.0, 1.0)),
        A("instancing:scaleProfile", "float3[]", "ScaleProfile", "Weights applied to the instances' scale."),
        A("strandIDs", "int[]", "StrandIDs", "Ids of the strands that carry instances.", True),
        R("prototypes", "Prototypes", "The prims the instances repeat."),
    ])


def _skin(extra_first):
    shared = [
        A("mavoSkinning:bindings:bindPosePoints", "point3f[]", "BindPosePoints", "Bind-pose points."),
        A("mavoSkinning:bindings:guidePrimClumpIds", "int[]", "GuidePrimClumpIds", "Clump id of each guide prim.",
          True),
        A("mavoSkinning:bindings:clumpRegion", "token", "ClumpRegion", "Clump region the bindings use.", True,
          default="default"),
        A("mavoSkinning:controls:envelope", "float", "Envelope", "Envelope of the skinning."),
        A("mavoSkinning:controls:profile", "float3[]", "Profile", "Deformation profile ramp points."),
        A("mavoSkinning:controls:clingPower", "float", "ClingPower", "First radial-compression parameter."),
        A("mavoSkinning:controls:wetnessBias", "float", "WetnessBias", "Second radial-compression parameter."),
        A("mavoSkinning:controls:guidesRerootRatio", "float", "GuidesRerootRatio", "Guides re-root ratio."),
    ]
    return extra_first + shared


_FACE_COUNTS = [A("mavoSkinning:bindings:guidePrimFaceCounts", "int[]", "GuidePrimFaceCounts",
                  "Number of consecutive faces of each guide prim.", True)]
_DEGREE = [A("mavoSkinning:bindings:degree", "int", "Degree", "Degree of the guide curves.", True)]

_POINT_VIEW_H = """    /// The prim seen as point-based geometry, whatever its type.
    MAVOUSD_API PXR_NS::UsdGeomPointBased GetPointBasedPrim() const;
    /// The points of the point-based view; invalid when the prim is not point-based.
    MAVOUSD_API PXR_NS::UsdAttribute GetPointsAttr() const;
"""
_MESH_VIEW_H = """    /// The prim seen as a mesh, whatever its type.
    MAVOUSD_API PXR_NS::UsdGeomMesh GetMeshPrim() const;
    /// The mesh view's face vertex counts; invalid when the prim is not a mesh.
    MAVOUSD_API PXR_NS::UsdAttribute GetFaceVertexCountsAttr() const;
    /// The mesh view's face vertex indices; invalid when the prim is not a mesh.
    MAVOUSD_API PXR_NS::UsdAttribute GetFaceVertexIndicesAttr() const;
"""
_CURVES_VIEW_H = """    /// The prim seen as curves, whatever its type.
    MAVOUSD_API PXR_NS::UsdGeomCurves GetCurvesPrim() const;
    /// The curves view's vertex counts; invalid when the prim is not curves.
    MAVOUSD_API PXR_NS::UsdAttribute GetCurveVertexCountsAttr() const;
"""


_CAN_APPLY_H = """    /// Whether the schema can be applied to the prim: any valid prim can take it. When it cannot,
    /// whyNot (when given) gets the reason.
    MAVOUSD_API static bool CanApply(const PXR_NS::UsdPrim &prim, std::string *whyNot = nullptr);
"""


def can_apply_cpp(cls):
    """The definition of _CAN_APPLY_H's CanApply for class `cls`."""
    return """bool {c}::CanApply(const PXR_NS::UsdPrim &prim, std::string *whyNot) {{
    if (prim)
        return true;
    if (whyNot)
        *whyNot = "Invalid prim";
    return false;
}}
""".format(c=cls)


def _view_cpp(cls, mesh, curves):
    out = can_apply_cpp(cls) + """
PXR_NS::UsdGeomPointBased {c}::GetPointBasedPrim() const {{ return PXR_NS::UsdGeomPointBased(GetPrim()); }}

PXR_NS::UsdAttribute {c}::GetPointsAttr() const {{
    const PXR_NS::UsdGeomPointBased view = GetPointBasedPrim();
    return view ? view.GetPointsAttr() : PXR_NS::UsdAttribute();
}}
""".format(c=cls)
    if mesh:
        out += """
PXR_NS::UsdGeomMesh {c}::GetMeshPrim() const {{ return PXR_NS::UsdGeomMesh(GetPrim()); }}

PXR_NS::UsdAttribute {c}::GetFaceVertexCountsAttr() const {{
    const PXR_NS::UsdGeomMesh view = GetMeshPrim();
    return view ? view.GetFaceVertexCountsAttr() : PXR_NS::UsdAttribute();
}}

PXR_NS::UsdAttribute {c}::GetFaceVertexIndicesAttr() const {{
    const PXR_NS::UsdGeomMesh view = GetMeshPrim();
    return view ? view.GetFaceVertexIndicesAttr() : PXR_NS::UsdAttribute();
}}
""".format(c=cls)
    if curves:
        out += """
PXR_NS::UsdGeomCurves {c}::GetCurvesPrim() const {{ return PXR_NS::UsdGeomCurves(GetPrim()); }}

PXR_NS::UsdAttribute {c}::GetCurveVertexCountsAttr() const {{
    const PXR_NS::UsdGeomCurves view = GetCurvesPrim();
    return view ? view.GetCurveVertexCountsAttr() : PXR_NS::UsdAttribute();
}}
""".format(c=cls)
    return out


def _skinning(cpp, file, alias, doc, extra, mesh, curves):
    includes = ['"pxr/usd/usdGeom/pointBased.h"']
    if mesh:
        includes.append('"pxr/usd/usdGeom/mesh.h"')
    if curves:
        includes.append('"pxr/usd/usdGeom/curves.h"')
    return dict(cpp=cpp, file=file, base="UsdAPISchemaBase", kind="singleApplyAPI", alias=alias, doc=doc,
                props=_skin(extra), extra_includes=includes,
                extra_h=_CAN_APPLY_H + _POINT_VIEW_H + (_MESH_VIEW_H if mesh else "") + (_CURVES_VIEW_H if curves else ""),
                extra_cpp=_view_cpp(cpp, mesh, curves))


CLASSES = [
    FUR_NODE, FUR_GEO, DEBRIS_NODE,
    _skinning("MavoUsdSkinningNode", "skinningNode", "JentraMavoSkinningNodeAPI",
              "The properties every skinning prim shares, whichever kind it is.", [], False, False),
    _skinning("MavoUsdSkinningCages", "skinningCages", "JentraMavoSkinningCagesAPI",
              "A mesh prim whose cages drive a groom's skinning.", _FACE_COUNTS, True, False),
    _skinning("MavoUsdSkinningCurves", "skinningCurves", "JentraMavoSkinningCurvesAPI",
              "A curves prim whose guide curves drive a groom's skinning.", _DEGREE, False, True),
    _skinning("MavoUsdSkinningSurfaces", "skinningSurfaces", "JentraMavoSkinningSurfacesAPI",
              "A mesh prim whose surfaces drive a groom's skinning.", _FACE_COUNTS, True, False),
]

# Written by hand (clumpRegion.h); listed for the plug-in description and the schema file.
HAND_WRITTEN_CLASSES = [
    dict(cpp="MavoUsdClumpRegion", base="UsdAPISchemaBase", kind="multipleApplyAPI", alias="JentraMavoClumpRegionAPI",
         doc="One partition of a groom's strands into clumps, named by its instance.", propertyNamespace="clumps",
         props=[A("clumpIDs", "int[]", "ClumpIDs", "Clump id of each strand.", True)]),
]
