# The usdGeom schema classes this layer holds: names, types, variability and fallbacks as USD's
# published schema (usdGeom/schema.usda) gives them; the doc strings are short notes of our own.
LIBRARY = "usdGeom"
API = "USDGEOM_API"
TOKENS = "UsdGeomTokens"
GUARD = "USDGEOM"
PLUGIN_DIR = "plugin/usd/usdGeom/resources"
EXTERNAL_BASES = {"UsdTyped": '"pxr/usd/usd/typed.h"'}
EXTRA_TOKENS = []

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
    USDGEOM_API bool TransformMightBeTimeVarying() const;
    /// The prim's local transform at the time: for ops [A, B, C] the row-vector product C * B * A.
    USDGEOM_API bool GetLocalTransformation(GfMatrix4d *transform, bool *resetsXformStack,
                                            const UsdTimeCode time = UsdTimeCode::Default()) const;
    USDGEOM_API static bool GetLocalTransformation(GfMatrix4d *transform, std::vector<UsdGeomXformOp> const &ops,
                                                   const UsdTimeCode time);
    /// Whether the attribute name can change a local transform (xformOpOrder or an op).
    USDGEOM_API static bool IsTransformationAffectedByAttrNamed(const TfToken &attrName);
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
         ]),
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
]
