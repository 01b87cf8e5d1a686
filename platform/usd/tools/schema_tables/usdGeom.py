# The usdGeom schema classes this layer holds: names, types, variability and fallbacks as USD's
# published schema (usdGeom/schema.usda) gives them; the doc strings are short notes of our own.
LIBRARY = "usdGeom"
API = "USDGEOM_API"
TOKENS = "UsdGeomTokens"
GUARD = "USDGEOM"
PLUGIN_DIR = "plugin/usd/usdGeom/resources"
EXTERNAL_BASES = {"UsdTyped": '"pxr/usd/usd/typed.h"'}
EXTRA_TOKENS = ["constant", "uniform", "varying", "vertex", "faceVarying", "primvars", "interpolation",
                "elementSize", "unauthoredValuesIndex", "indices"]

# Attribute metadata of primvars, registered by the library's plug-in as USD's usdGeom does.
SDF_METADATA = {
    "elementSize": {"appliesTo": ["attributes"], "default": 1, "displayGroup": "Primvars", "type": "int"},
    "interpolation": {"appliesTo": ["attributes"], "default": "constant", "displayGroup": "Primvars",
                      "type": "token"},
    "unauthoredValuesIndex": {"appliesTo": ["attributes"], "default": -1, "displayGroup": "Primvars",
                              "type": "int"},
}

# Written by hand (primvarsAPI.h); listed for the plug-in description.
HAND_WRITTEN_CLASSES = [
    dict(cpp="UsdGeomPrimvarsAPI", base="UsdAPISchemaBase", kind="nonAppliedAPI", alias="PrimvarsAPI",
         doc="Creating, finding and listing the primvars of a prim.", props=[]),
]

# Transform operations of Xformable (written by hand in xformableOps.cpp).
XFORMABLE_OPS_H = """    /// A cached reading of the prim's ordered ops, for evaluating its local transform often.
    class XformQuery {
    public:
        XformQuery() = default;
        USDGEOM_API XformQuery(const UsdGeomXformable &xformable);
        /// The product of the ops at the time (identity when there are none).
        USDGEOM_API bool GetLocalTransformation(GfMatrix4d *transform, const UsdTimeCode time) const;
        bool GetResetXformStack() const { return _resetsXformStack; }
        USDGEOM_API bool TransformMightBeTimeVarying() const;
        /// The union of the ops' sample times, sorted.
        USDGEOM_API bool GetTimeSamples(std::vector<double> *times) const;
        USDGEOM_API bool GetTimeSamplesInInterval(const GfInterval &interval, std::vector<double> *times) const;
        USDGEOM_API bool IsAttributeIncludedInLocalTransform(const TfToken &attrName) const;
        bool HasNonEmptyXformOpOrder() const { return !_xformOps.empty(); }

    private:
        std::vector<UsdGeomXformOp> _xformOps;
        bool _resetsXformStack = false;
    };

    /// Creates the op's attribute (non-custom, of the precision's type) and appends the op to
    /// xformOpOrder; an invalid op, with a coding error, when the order already holds it.
    USDGEOM_API UsdGeomXformOp AddXformOp(UsdGeomXformOp::Type const opType,
                                          UsdGeomXformOp::Precision const precision = UsdGeomXformOp::PrecisionDouble,
                                          TfToken const &opSuffix = TfToken(), bool isInverseOp = false) const;
    USDGEOM_API UsdGeomXformOp AddTranslateOp(UsdGeomXformOp::Precision const precision = UsdGeomXformOp::PrecisionDouble,
                                              TfToken const &opSuffix = TfToken(), bool isInverseOp = false) const;
    USDGEOM_API UsdGeomXformOp AddScaleOp(UsdGeomXformOp::Precision const precision = UsdGeomXformOp::PrecisionFloat,
                                          TfToken const &opSuffix = TfToken(), bool isInverseOp = false) const;
    USDGEOM_API UsdGeomXformOp AddRotateXOp(UsdGeomXformOp::Precision const precision = UsdGeomXformOp::PrecisionFloat,
                                            TfToken const &opSuffix = TfToken(), bool isInverseOp = false) const;
    USDGEOM_API UsdGeomXformOp AddRotateYOp(UsdGeomXformOp::Precision const precision = UsdGeomXformOp::PrecisionFloat,
                                            TfToken const &opSuffix = TfToken(), bool isInverseOp = false) const;
    USDGEOM_API UsdGeomXformOp AddRotateZOp(UsdGeomXformOp::Precision const precision = UsdGeomXformOp::PrecisionFloat,
                                            TfToken const &opSuffix = TfToken(), bool isInverseOp = false) const;
    USDGEOM_API UsdGeomXformOp AddRotateXYZOp(UsdGeomXformOp::Precision const precision = UsdGeomXformOp::PrecisionFloat,
                                              TfToken const &opSuffix = TfToken(), bool isInverseOp = false) const;
    USDGEOM_API UsdGeomXformOp AddOrientOp(UsdGeomXformOp::Precision const precision = UsdGeomXformOp::PrecisionFloat,
                                           TfToken const &opSuffix = TfToken(), bool isInverseOp = false) const;
    USDGEOM_API UsdGeomXformOp AddTransformOp(UsdGeomXformOp::Precision const precision = UsdGeomXformOp::PrecisionDouble,
                                              TfToken const &opSuffix = TfToken(), bool isInverseOp = false) const;
    /// Adds or removes "!resetXformStack!" at the front of xformOpOrder.
    USDGEOM_API bool SetResetXformStack(bool resetXform) const;
    USDGEOM_API bool GetResetXformStack() const;
    USDGEOM_API bool SetXformOpOrder(std::vector<UsdGeomXformOp> const &orderedXformOps,
                                     bool resetXformStack = false) const;
    /// The ops xformOpOrder names, after the last "!resetXformStack!" (which sets *resetsXformStack).
    USDGEOM_API std::vector<UsdGeomXformOp> GetOrderedXformOps(bool *resetsXformStack) const;
    USDGEOM_API bool ClearXformOpOrder() const;
    /// Clears xformOpOrder and makes one double-precision transform op, the one most authoring needs.
    USDGEOM_API UsdGeomXformOp MakeMatrixXform() const;
    USDGEOM_API bool TransformMightBeTimeVarying() const;
    /// The prim's local transform at the time: for ops [A, B, C] the row-vector product C * B * A.
    USDGEOM_API bool GetLocalTransformation(GfMatrix4d *transform, bool *resetsXformStack,
                                            const UsdTimeCode time = UsdTimeCode::Default()) const;
    USDGEOM_API static bool GetLocalTransformation(GfMatrix4d *transform, std::vector<UsdGeomXformOp> const &ops,
                                                   const UsdTimeCode time);
    /// Whether the attribute name can change a local transform (xformOpOrder or an op).
    USDGEOM_API static bool IsTransformationAffectedByAttrNamed(const TfToken &attrName);
"""

IMAGEABLE_H = """    /// The product of the local transforms of the prim and its Xformable ancestors, up to the first
    /// that resets the transform stack (row vectors: this prim's local transform comes first).
    USDGEOM_API GfMatrix4d ComputeLocalToWorldTransform(UsdTimeCode const &time) const;
    /// The same product for the parent prim (identity under the root).
    USDGEOM_API GfMatrix4d ComputeParentToWorldTransform(UsdTimeCode const &time) const;
"""

CAMERA_H = """    /// The camera's values at the time, with the prim's local-to-world transform.
    USDGEOM_API GfCamera GetCamera(const UsdTimeCode &time) const;
    /// Writes the camera's values at the time; the transform becomes one matrix op holding the
    /// camera's transform relative to the parent prim.
    USDGEOM_API void SetFromCamera(const GfCamera &camera, const UsdTimeCode &time);
"""

CLASSES = [
    dict(cpp="UsdGeomImageable", file="imageable", base="UsdTyped", kind="abstractTyped", alias="Imageable",
         doc="Base of everything that can be drawn or rendered: visibility and purpose.",
         props=[
             dict(name="visibility", type="token", default="inherited", allowedTokens=["inherited", "invisible"],
                  doc="Whether the prim and its descendants are seen."),
             dict(name="purpose", type="token", uniform=True, default="default",
                  allowedTokens=["default", "render", "proxy", "guide"], doc="Which traversals see the prim."),
             dict(name="proxyPrim", rel=True, doc="A lighter stand-in prim for render-purpose geometry."),
         ],
         extra_includes=['"pxr/base/gf/matrix4d.h"', '"pxr/usd/usd/timeCode.h"'],
         extra_h=IMAGEABLE_H),
    dict(cpp="UsdGeomXformable", file="xformable", base="UsdGeomImageable", kind="abstractTyped",
         alias="Xformable", doc="A prim with an ordered list of transform operations.",
         props=[dict(name="xformOpOrder", type="token[]", uniform=True,
                     doc="The transform operation attributes applied, in order.")],
         extra_includes=['"pxr/base/gf/interval.h"', '"pxr/usd/usdGeom/xformOp.h"'],
         extra_h=XFORMABLE_OPS_H),
    dict(cpp="UsdGeomBoundable", file="boundable", base="UsdGeomXformable", kind="abstractTyped",
         alias="Boundable", doc="A prim whose extent can be computed and authored.",
         props=[dict(name="extent", type="float3[]", doc="Local-space bounding box: min and max corners.")]),
    dict(cpp="UsdGeomGprim", file="gprim", base="UsdGeomBoundable", kind="abstractTyped", alias="Gprim",
         doc="Base of the drawable geometric primitives.",
         props=[
             dict(name="primvars:displayColor", apiName="displayColor", type="color3f[]",
                  doc="Colour for viewers that do not shade the prim."),
             dict(name="primvars:displayOpacity", apiName="displayOpacity", type="float[]",
                  doc="Opacity for viewers that do not shade the prim."),
             dict(name="doubleSided", type="bool", uniform=True, default=False,
                  doc="Whether back faces are drawn."),
             dict(name="orientation", type="token", uniform=True, default="rightHanded",
                  allowedTokens=["rightHanded", "leftHanded"], doc="Winding order of front faces."),
         ]),
    dict(cpp="UsdGeomPointBased", file="pointBased", base="UsdGeomGprim", kind="abstractTyped",
         alias="PointBased", doc="Geometry defined by a list of points.",
         props=[
             dict(name="points", type="point3f[]", doc="Local-space points."),
             dict(name="velocities", type="vector3f[]", doc="Per-point velocities, in units per second."),
             dict(name="accelerations", type="vector3f[]", doc="Per-point accelerations."),
             dict(name="normals", type="normal3f[]", doc="Local-space normals."),
         ]),
    dict(cpp="UsdGeomMesh", file="mesh", base="UsdGeomPointBased", kind="concreteTyped", alias="Mesh",
         doc="A polygon mesh, optionally a subdivision surface.",
         props=[
             dict(name="faceVertexIndices", type="int[]", doc="Point index of each face vertex."),
             dict(name="faceVertexCounts", type="int[]", doc="Number of vertices of each face."),
             dict(name="subdivisionScheme", type="token", uniform=True, default="catmullClark",
                  allowedTokens=["catmullClark", "loop", "bilinear", "none"], doc="Subdivision rules, or none."),
             dict(name="interpolateBoundary", type="token", default="edgeAndCorner",
                  allowedTokens=["none", "edgeOnly", "edgeAndCorner"], doc="Boundary rule of subdivision."),
             dict(name="faceVaryingLinearInterpolation", type="token", default="cornersPlus1",
                  allowedTokens=["none", "cornersOnly", "cornersPlus1", "cornersPlus2", "boundaries", "all"],
                  doc="Where face-varying data is interpolated linearly."),
             dict(name="triangleSubdivisionRule", type="token", default="catmullClark",
                  allowedTokens=["catmullClark", "smooth"], doc="Weights used on triangles."),
             dict(name="holeIndices", type="int[]", default=[], doc="Faces that are holes."),
             dict(name="cornerIndices", type="int[]", default=[], doc="Points that are sharp corners."),
             dict(name="cornerSharpnesses", type="float[]", default=[], doc="Sharpness of each corner."),
             dict(name="creaseIndices", type="int[]", default=[], doc="Points of the crease chains."),
             dict(name="creaseLengths", type="int[]", default=[], doc="Number of points of each crease."),
             dict(name="creaseSharpnesses", type="float[]", default=[], doc="Sharpness of each crease."),
         ]),
    dict(cpp="UsdGeomCurves", file="curves", base="UsdGeomPointBased", kind="abstractTyped", alias="Curves",
         doc="Base of curve batches: vertex counts and widths.",
         props=[
             dict(name="curveVertexCounts", type="int[]", doc="Number of vertices of each curve."),
             dict(name="widths", type="float[]", doc="Curve widths in local space."),
         ]),
    dict(cpp="UsdGeomBasisCurves", file="basisCurves", base="UsdGeomCurves", kind="concreteTyped",
         alias="BasisCurves", doc="Linear or cubic curves with a basis and a wrap mode.",
         props=[
             dict(name="type", type="token", uniform=True, default="cubic", allowedTokens=["linear", "cubic"],
                  doc="Linear or cubic segments."),
             dict(name="basis", type="token", uniform=True, default="bezier",
                  allowedTokens=["bezier", "bspline", "catmullRom"], doc="Basis of cubic curves."),
             dict(name="wrap", type="token", uniform=True, default="nonperiodic",
                  allowedTokens=["nonperiodic", "periodic", "pinned"], doc="How curve ends are treated."),
         ]),
    dict(cpp="UsdGeomNurbsCurves", file="nurbsCurves", base="UsdGeomCurves", kind="concreteTyped",
         alias="NurbsCurves", doc="Rational B-spline curves.",
         props=[
             dict(name="order", type="int[]", default=[], doc="Order of each curve (degree + 1)."),
             dict(name="knots", type="double[]", doc="Knot vectors of all curves, concatenated."),
             dict(name="ranges", type="double2[]", doc="Parameter range of each curve."),
             dict(name="pointWeights", type="double[]", doc="Rational weight of each point."),
         ]),
    dict(cpp="UsdGeomPoints", file="points", base="UsdGeomPointBased", kind="concreteTyped", alias="Points",
         doc="Unconnected points drawn as spheres or discs.",
         props=[
             dict(name="widths", type="float[]", doc="Diameter of each point."),
             dict(name="ids", type="int64[]", doc="Stable identifier of each point."),
         ]),
    dict(cpp="UsdGeomXform", file="xform", base="UsdGeomXformable", kind="concreteTyped", alias="Xform",
         doc="A transform in namespace; its children move with it.", props=[]),
    dict(cpp="UsdGeomPointInstancer", file="pointInstancer", base="UsdGeomBoundable", kind="concreteTyped",
         alias="PointInstancer", doc="Instances of prototype prims placed by per-instance arrays.",
         props=[
             dict(name="prototypes", rel=True, doc="The prototype prims, in the order protoIndices names them."),
             dict(name="protoIndices", type="int[]", doc="Prototype of each instance."),
             dict(name="ids", type="int64[]", doc="Stable identifier of each instance."),
             dict(name="positions", type="point3f[]", doc="Position of each instance."),
             dict(name="orientations", type="quath[]", doc="Orientation of each instance (half precision)."),
             dict(name="orientationsf", type="quatf[]", doc="Orientation of each instance (float precision)."),
             dict(name="scales", type="float3[]", doc="Scale of each instance, applied before rotation."),
             dict(name="velocities", type="vector3f[]", doc="Velocity of each instance, in units per second."),
             dict(name="accelerations", type="vector3f[]", doc="Acceleration of each instance."),
             dict(name="angularVelocities", type="vector3f[]", doc="Angular velocity, degrees per second."),
             dict(name="invisibleIds", type="int64[]", default=[], doc="Ids of instances hidden at the time."),
         ]),
    dict(cpp="UsdGeomCamera", file="camera", base="UsdGeomXformable", kind="concreteTyped", alias="Camera",
         doc="A transformable camera: frustum, depth of field, shutter and exposure.",
         props=[
             dict(name="projection", type="token", default="perspective",
                  allowedTokens=["perspective", "orthographic"], doc="Perspective or orthographic."),
             dict(name="horizontalAperture", type="float", default=20.955,
                  doc="Horizontal aperture in tenths of a scene unit."),
             dict(name="verticalAperture", type="float", default=15.2908,
                  doc="Vertical aperture in tenths of a scene unit."),
             dict(name="horizontalApertureOffset", type="float", default=0.0, doc="Horizontal aperture offset."),
             dict(name="verticalApertureOffset", type="float", default=0.0, doc="Vertical aperture offset."),
             dict(name="focalLength", type="float", default=50.0, doc="Focal length in tenths of a scene unit."),
             dict(name="clippingRange", type="float2", default=(1, 1000000), doc="Near and far clipping distances."),
             dict(name="clippingPlanes", type="float4[]", default=[], doc="Extra clipping planes (a, b, c, d)."),
             dict(name="fStop", type="float", default=0.0, doc="Lens aperture; 0 turns depth of field off."),
             dict(name="focusDistance", type="float", default=0.0, doc="Distance to the focus plane."),
             dict(name="stereoRole", type="token", uniform=True, default="mono", allowedTokens=["mono", "left", "right"],
                  doc="Mono, or the left or right camera of a stereo pair."),
             dict(name="shutter:open", type="double", default=0.0, doc="Frame-relative shutter open time."),
             dict(name="shutter:close", type="double", default=0.0, doc="Frame-relative shutter close time."),
             dict(name="exposure", type="float", default=0.0, doc="Exposure compensation, log base 2."),
         ],
         extra_includes=['"pxr/base/gf/camera.h"'],
         extra_h=CAMERA_H),
]
