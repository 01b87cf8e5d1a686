"""Writes a stage that holds a prim of each schema type the MavoUsd plug-in declares, as USD's own
schema registry sees them: a prim defined as each concrete typed schema, one prim carrying every
single-apply API schema, and one carrying every multiple-apply API schema under the instance name
"inst1". Abstract schemas are counted but have no prim of their own.

usage: python3 schema_stage.py <out.usda>
Prints one line per schema ("<kind> <schema name>"); exits 1 when the plug-in is not found, declares
no schema, or a prim cannot be defined or a schema not applied."""
import sys

from pxr import Plug, Sdf, Tf, Usd


def main(out):
    plugin = Plug.Registry().GetPluginWithName("MavoUsd")
    if not plugin:
        sys.exit("schema_stage: the MavoUsd plug-in is not found (PXR_PLUGINPATH_NAME)")
    schema_base = Tf.Type.FindByName("UsdSchemaBase")
    types = [Tf.Type.FindByName(name) for name in sorted(plugin.metadata.get("Types", {}))]
    types = [t for t in types if t and t.IsA(schema_base)]
    if not types:
        sys.exit("schema_stage: the MavoUsd plug-in declares no schema type")
    stage = Usd.Stage.CreateInMemory()
    single = stage.DefinePrim("/SingleApply", "Xform")
    multiple = stage.DefinePrim("/MultipleApply", "Xform")
    failed = []
    for t in types:
        name = Usd.SchemaRegistry.GetSchemaTypeName(t)
        if Usd.SchemaRegistry.IsConcrete(t):
            kind = "concrete"
            ok = bool(stage.DefinePrim("/" + name, name)) and stage.GetPrimAtPath("/" + name).IsA(t)
        elif Usd.SchemaRegistry.IsMultipleApplyAPISchema(t):
            kind = "multipleApply"
            ok = multiple.ApplyAPI(t, "inst1") and multiple.HasAPI(t, "inst1")
        elif Usd.SchemaRegistry.IsAppliedAPISchema(t):
            kind = "singleApply"
            ok = single.ApplyAPI(t) and single.HasAPI(t)
        else:
            kind, ok = "abstract", True
        print(kind, name)
        if not ok:
            failed.append(name)
    if failed:
        sys.exit("schema_stage: could not define or apply " + ", ".join(failed))
    stage.GetRootLayer().Export(out)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
