# The usdShade schema classes this layer holds, as USD 21.08's published schema
# (usdShade/schema.usda) gives them: NodeGraph and Material carry only outputs (no accessors of
# their own, as in USD), Shader's info:implementationSource and info:id come from its built-in
# NodeDefAPI. The doc strings are short notes of our own; the token table is written by hand
# (tokens.h) as it holds the empty universal render context and purpose.
LIBRARY = "usdShade"
API = "USDSHADE_API"
TOKENS = "UsdShadeTokens"
GUARD = "USDSHADE"
PLUGIN_DIR = "plugin/usd/usdShade/resources"
EXTERNAL_BASES = {"UsdTyped": '"pxr/usd/usd/typed.h"'}
TOKENS_HAND_WRITTEN = True

# The binding strength of a material binding relationship, registered by the library's plug-in
# as USD's usdShade does.
SDF_METADATA = {
    "bindMaterialAs": {"appliesTo": ["relationships"], "default": "weakerThanDescendants",
                       "displayGroup": "Shading", "type": "token"},
}

# Written by hand (connectableAPI.h, materialBindingAPI.h); listed for the plug-in description.
HAND_WRITTEN_CLASSES = [
    dict(cpp="UsdShadeConnectableAPI", base="UsdAPISchemaBase", kind="nonAppliedAPI", alias="ConnectableAPI",
         doc="Inputs, outputs and connections of shaders, node graphs and materials.", props=[]),
    dict(cpp="UsdShadeMaterialBindingAPI", base="UsdAPISchemaBase", kind="singleApplyAPI",
         alias="MaterialBindingAPI", doc="Binding materials to prims.", props=[]),
]

CONNECTABLE_H = """    /// The prim as a connectable: its inputs, outputs and connections.
    USDSHADE_API UsdShadeConnectableAPI ConnectableAPI() const;

    /// Creates (or takes) the attribute "outputs:<name>".
    USDSHADE_API UsdShadeOutput CreateOutput(const TfToken &name, const SdfValueTypeName &typeName);
    USDSHADE_API UsdShadeOutput GetOutput(const TfToken &name) const;
    /// The outputs in property order; only authored ones by default.
    USDSHADE_API std::vector<UsdShadeOutput> GetOutputs(bool onlyAuthored = true) const;

    /// Creates (or takes) the attribute "inputs:<name>".
    USDSHADE_API UsdShadeInput CreateInput(const TfToken &name, const SdfValueTypeName &typeName);
    USDSHADE_API UsdShadeInput GetInput(const TfToken &name) const;
    /// The inputs in property order; only authored ones by default.
    USDSHADE_API std::vector<UsdShadeInput> GetInputs(bool onlyAuthored = true) const;
"""

NODE_GRAPH_H = """    USDSHADE_API UsdShadeNodeGraph(const UsdShadeConnectableAPI &connectable);
""" + CONNECTABLE_H + """
    /// The shader whose output the named output finally gets its value from, through connected
    /// node-graph outputs; an invalid shader when there is none.
    USDSHADE_API UsdShadeShader ComputeOutputSource(const TfToken &outputName, TfToken *sourceName = nullptr,
                                                    UsdShadeAttributeType *sourceType = nullptr) const;
    /// The inputs of a node graph are its interface.
    USDSHADE_API std::vector<UsdShadeInput> GetInterfaceInputs() const;
"""

def _terminal(name, cap):
    return """
    /// The output "outputs:[<renderContext>:]{n}".
    USDSHADE_API UsdShadeOutput Create{c}Output(const TfToken &renderContext = UsdShadeTokens->universalRenderContext) const;
    USDSHADE_API UsdShadeOutput Get{c}Output(const TfToken &renderContext = UsdShadeTokens->universalRenderContext) const;
    /// The {n} outputs of every render context the material has.
    USDSHADE_API std::vector<UsdShadeOutput> Get{c}Outputs() const;
    /// The shader the render context's {n} output is connected to (through node graphs); the
    /// universal output's when that one has none. An invalid shader when neither has one.
    USDSHADE_API UsdShadeShader Compute{c}Source(const TfToken &renderContext = UsdShadeTokens->universalRenderContext,
                                              TfToken *sourceName = nullptr,
                                              UsdShadeAttributeType *sourceType = nullptr) const;
""".format(n=name, c=cap)

MATERIAL_H = _terminal("surface", "Surface") + _terminal("displacement", "Displacement") + _terminal("volume", "Volume")

SHADER_H = """    USDSHADE_API UsdShadeShader(const UsdShadeConnectableAPI &connectable);
""" + CONNECTABLE_H + """
    /// info:implementationSource and info:id, of the built-in node definition.
    USDSHADE_API UsdAttribute GetImplementationSourceAttr() const;
    USDSHADE_API UsdAttribute CreateImplementationSourceAttr(VtValue const &defaultValue = VtValue(),
                                                             bool writeSparsely = false) const;
    USDSHADE_API UsdAttribute GetIdAttr() const;
    USDSHADE_API UsdAttribute CreateIdAttr(VtValue const &defaultValue = VtValue(), bool writeSparsely = false) const;

    /// The implementation source ("id", "sourceAsset" or "sourceCode"); "id" for any other value.
    USDSHADE_API TfToken GetImplementationSource() const;
    /// Sets info:id, and the implementation source to "id".
    USDSHADE_API bool SetShaderId(const TfToken &id) const;
    /// The shader's identifier; false when the implementation source is not "id" or none is authored.
    USDSHADE_API bool GetShaderId(TfToken *id) const;
    /// The Sdr node of the shader's identifier for the source type; null when the registry has
    /// none or the shader is implemented by an asset or by code (not read here).
    USDSHADE_API SdrShaderNodeConstPtr GetShaderNodeForSourceType(const TfToken &sourceType) const;
"""

SHADE_INCLUDES = ['"pxr/usd/sdf/valueTypeName.h"', '"pxr/usd/usdShade/input.h"', '"pxr/usd/usdShade/output.h"',
                  '"pxr/usd/usdShade/types.h"']

CLASSES = [
    dict(cpp="UsdShadeNodeGraph", file="nodeGraph", base="UsdTyped", kind="concreteTyped", alias="NodeGraph",
         doc="A container of shaders whose inputs and outputs form its interface.", props=[],
         extra_includes=SHADE_INCLUDES + ['"pxr/usd/usdShade/shader.h"'],
         extra_h=NODE_GRAPH_H),
    dict(cpp="UsdShadeMaterial", file="material", base="UsdShadeNodeGraph", kind="concreteTyped", alias="Material",
         doc="A node graph whose terminal outputs give the shading of the prims bound to it.",
         props=[
             dict(name="outputs:surface", type="token", noAccessor=True, doc="The surface terminal."),
             dict(name="outputs:displacement", type="token", noAccessor=True, doc="The displacement terminal."),
             dict(name="outputs:volume", type="token", noAccessor=True, doc="The volume terminal."),
         ],
         extra_includes=SHADE_INCLUDES + ['"pxr/usd/usdShade/shader.h"'],
         extra_h=MATERIAL_H),
    dict(cpp="UsdShadeShader", file="shader", base="UsdTyped", kind="concreteTyped", alias="Shader",
         doc="One node of a shading network, identified by its Sdr node.", props=[],
         builtin_props=[
             dict(name="info:implementationSource", type="token", uniform=True, default="id",
                  allowedTokens=["id", "sourceAsset", "sourceCode"], doc="Where the implementation comes from."),
             dict(name="info:id", type="token", uniform=True, doc="The Sdr identifier of the node."),
         ],
         extra_includes=SHADE_INCLUDES + ['"pxr/usd/sdr/shaderNode.h"'],
         extra_h=SHADER_H),
]
