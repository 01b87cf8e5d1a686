"""The groom commands through an edit target into a payload's layer, which only USD's own pxr can
make (from the payload's node in the prim index): the groom, its mesh and its animated guides under
/asset of asset.usda, brought in at /shot by a payload with offset 10 and scale 2, so that stage
time 2t + 10 is the asset's frame t.
  - An export and ComputeClumps' guides below /shot, at stage times 12 and 14, answer 0 and land in
    the asset layer below /asset at its frames 1 and 2, reading on the stage as the same commands'
    output on the asset's own stage at 1 and 2; nothing goes to the root layer.
  - An output outside /shot has no place in the asset layer: code 2 (the export) and 4
    (ComputeClumps), a warning naming it, and both layers as they were.
usage: python3 payload_edit_target.py <out dir>; exits 1 on a difference."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "usdpython"))

import _MavoUsd  # noqa: E402
from pxr import Sdf, Usd  # noqa: E402
from test_groom_commands import build_curves_on_plane, stderr_of  # noqa: E402


def fail(text):
    sys.exit("payload_edit_target: " + text)


def animated_asset():
    """The asset's stage: the groom at /asset/groom with its guides, whose points move over frames 1
    to 4."""
    asset = Usd.Stage.CreateInMemory()
    points = [(0.3 + 0.6 * i + 0.1 * k * k / 9.0, 0.5, k / 3.0) for i in range(3) for k in range(4)]
    curves, mesh = build_curves_on_plane(asset, points, [4, 4, 4], mesh_path="/asset/Mesh",
                                         curves_path="/asset/groom")
    fur = _MavoUsd._Create(curves, mesh, _MavoUsd._CreateParams())[1]
    params = _MavoUsd._ComputeClumpsParams()
    params.detectClumps = True
    params.numClumps = 2
    params.buildClumpCurves = 1
    if _MavoUsd._ComputeClumps(fur, params) != 0:
        fail("the asset's guides were not built")
    guides = asset.GetPrimAtPath("/asset/groom/deformer")
    if _MavoUsd._AttachDeformer(fur, guides, _MavoUsd._AttachDeformerParams()) != 0:
        fail("the asset's guides were not attached")
    attr = guides.GetAttribute("points")
    rest = [tuple(p) for p in attr.Get()]
    for frame in (1, 2, 3, 4):
        attr.Set([(x + 0.05 * frame * z, y, z) for x, y, z in rest], frame)
    return asset, fur


def run(fur, out, times):
    """The export to <out>/exported and ComputeClumps' guides to <out>/guides at times: their codes
    and what the commands said."""
    export = _MavoUsd._ExportParams()
    export.timeCodes = times
    export.outPrimPath = out.AppendChild("exported")
    (code, _), said = stderr_of(lambda: _MavoUsd._Export(fur, export))
    clumps = _MavoUsd._ComputeClumpsParams()
    clumps.buildClumpCurves = 1
    clumps.timeCodes = times
    clumps.outPrimPath = out.AppendChild("guides")
    clumpsCode, clumpsSaid = stderr_of(lambda: _MavoUsd._ComputeClumps(fur, clumps))
    return (code, clumpsCode), said + clumpsSaid


def points_at(stage, out, times):
    return {name: [stage.GetAttributeAtPath(out.AppendChild(name).AppendProperty("points")).Get(t) for t in times]
            for name in ("exported", "guides")}


def main(folder):
    asset, fur = animated_asset()
    asset_path = os.path.join(folder, "asset.usda")
    asset.GetRootLayer().Export(asset_path)
    codes, said = run(fur, Sdf.Path("/asset"), [1, 2])
    if codes != (0, 0):
        fail("the commands on the asset's own stage answered %s: %s" % (codes, said))
    wanted = points_at(asset, Sdf.Path("/asset"), [1, 2])
    for name, frames in wanted.items():
        if frames[0] == frames[1]:
            fail("%s does not move between frames 1 and 2" % name)

    root = os.path.join(folder, "root.usda")
    with open(root, "w") as f:
        f.write('#usda 1.0\n\ndef "shot" (\n    prepend payload = @asset.usda@</asset> (offset = 10; scale = 2)\n)\n'
                "{\n}\n")
    stage = Usd.Stage.Open(root)
    layer = Sdf.Layer.Find(asset_path)
    node = stage.GetPrimAtPath("/shot").GetPrimIndex().rootNode.children[0]
    stage.SetEditTarget(Usd.EditTarget(layer, node))
    if stage.GetEditTarget().GetMapFunction().timeOffset != Sdf.LayerOffset(10, 2):
        fail("the payload's edit target maps times by %s" % stage.GetEditTarget().GetMapFunction().timeOffset)
    shot_fur = stage.GetPrimAtPath("/shot/groom")
    root_before, asset_before = stage.GetRootLayer().ExportToString(), layer.ExportToString()

    # Outside the payload: refused by name, nothing written.
    try:
        codes, said = run(shot_fur, Sdf.Path("/elsewhere"), [12, 14])
    except Exception as e:  # a USD error raised out of a command
        fail("the commands with outputs outside the payload raised: %s" % e)
    if codes != (2, 4):
        fail("the commands with outputs outside the payload answered %s, not (2, 4): %s" % (codes, said))
    for name in ("exported", "guides"):
        if "/elsewhere/%s cannot be written on the target stage: the edit target maps it to no place" % name not in said:
            fail("the refusal does not name /elsewhere/%s: %s" % (name, said))
    if (stage.GetRootLayer().ExportToString(), layer.ExportToString()) != (root_before, asset_before):
        fail("the refused commands wrote to a layer")

    # Inside the payload: the asset's frames 1 and 2 at stage times 12 and 14.
    try:
        codes, said = run(shot_fur, Sdf.Path("/shot"), [12, 14])
    except Exception as e:
        fail("the commands through the payload's edit target raised: %s" % e)
    if codes != (0, 0):
        fail("the commands through the payload's edit target answered %s: %s" % (codes, said))
    if points_at(stage, Sdf.Path("/shot"), [12, 14]) != wanted:
        fail("the outputs through the payload do not read at stage times 12 and 14 as the asset's at 1 and 2")
    for name in ("exported", "guides"):
        times = layer.ListTimeSamplesForPath(Sdf.Path("/asset/%s.points" % name))
        if list(times) != [1.0, 2.0]:
            fail("the asset layer holds /asset/%s.points at %s, not at its frames [1, 2]" % (name, list(times)))
    if stage.GetRootLayer().ExportToString() != root_before:
        fail("the commands through the payload's edit target wrote to the root layer")
    layer.Export(os.path.join(folder, "payload-edit-target.usda"))
    print("the export and ComputeClumps through a payload's edit target at offset (10, 2) land at the asset's "
          "times, and outputs outside it are refused")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
