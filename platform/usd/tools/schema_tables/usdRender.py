# The usdRender schema classes this layer holds: names, types, variability and fallbacks as USD
# 21.08's published schema (usdRender/schema.usda) gives them; the doc strings are short notes of
# our own.
LIBRARY = "usdRender"
API = "USDRENDER_API"
TOKENS = "UsdRenderTokens"
GUARD = "USDRENDER"
PLUGIN_DIR = "plugin/usd/usdRender/resources"
EXTERNAL_BASES = {"UsdTyped": '"pxr/usd/usd/typed.h"'}
EXTRA_TOKENS = ["renderSettingsPrimPath"]

# The layer metadata naming a stage's render settings prim, registered by the library's plug-in
# as USD's usdRender does.
SDF_METADATA = {
    "renderSettingsPrimPath": {"appliesTo": ["layers"], "default": "", "displayGroup": "Rendering",
                               "type": "string"},
}

RENDER_SETTINGS_H = """    /// The render settings prim the stage's root layer names in its renderSettingsPrimPath
    /// metadata (the session layer's opinion first); an invalid schema object when there is none.
    USDRENDER_API static UsdRenderSettings GetStageRenderSettings(const UsdStageWeakPtr &stage);
"""

CLASSES = [
    dict(cpp="UsdRenderSettingsBase", file="settingsBase", base="UsdTyped", kind="abstractTyped",
         alias="RenderSettingsBase", doc="What the settings and products of a render share: camera and image.",
         props=[
             dict(name="resolution", type="int2", uniform=True, default=(2048, 1080), doc="Image size in pixels."),
             dict(name="pixelAspectRatio", type="float", uniform=True, default=1.0, doc="Width over height of a pixel."),
             dict(name="aspectRatioConformPolicy", type="token", uniform=True, default="expandAperture",
                  allowedTokens=["expandAperture", "cropAperture", "adjustApertureWidth", "adjustApertureHeight",
                                 "adjustPixelAspectRatio"],
                  doc="How an aperture of another aspect ratio than the image's is fitted."),
             dict(name="dataWindowNDC", type="float4", uniform=True, default=(0.0, 0.0, 1.0, 1.0),
                  doc="The rendered window in normalized device coordinates."),
             dict(name="instantaneousShutter", type="bool", uniform=True, default=False,
                  doc="Render at the shutter's open time only, without motion blur."),
             dict(name="camera", rel=True, doc="The camera rendered from."),
         ]),
    dict(cpp="UsdRenderSettings", file="settings", base="UsdRenderSettingsBase", kind="concreteTyped",
         alias="RenderSettings", doc="The settings of a render: products and what is rendered.",
         props=[
             dict(name="includedPurposes", type="token[]", uniform=True, default=["default", "render"],
                  doc="The purposes of the prims rendered."),
             dict(name="materialBindingPurposes", type="token[]", uniform=True, default=["full", ""],
                  allowedTokens=["full", "preview", ""], doc="Material binding purposes, in order of preference."),
             dict(name="products", rel=True, doc="The render products made."),
         ],
         extra_includes=['"pxr/usd/usd/common.h"'],
         extra_h=RENDER_SETTINGS_H),
    dict(cpp="UsdRenderProduct", file="product", base="UsdRenderSettingsBase", kind="concreteTyped",
         alias="RenderProduct", doc="One output of a render, such as an image file.",
         props=[
             dict(name="productType", type="token", uniform=True, default="raster", doc="The kind of product."),
             dict(name="productName", type="token", default="", doc="The product's name, such as its file name."),
             dict(name="orderedVars", rel=True, doc="The render vars written, in order."),
         ]),
]
