"""Runs the Python modules' authoring commands on the inputs of the module tests and saves what
they write, for USD's own tools to read:
  <out dir>/groom-commands.usda  Create on curves over a mesh, ComputeClumps (two k-means clumps
                                 and their average guide curves), AttachDeformer of the guides and
                                 Export of the fur node, all on the input's stage;
  <out dir>/braid-export.usda    the braid export of two braids with debris (fibers and a point
                                 instancer) into a stage of its own.
usage: python3 python_commands.py <out dir>; exits 1 when a command answers other than 0."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "usdpython"))

import _MavoUsd  # noqa: E402
import _TrelixUsd  # noqa: E402
from pxr import Sdf, Usd  # noqa: E402
from test_braid_module import braid_stage  # noqa: E402
from test_groom_commands import build_input  # noqa: E402


def check(what, code, texts):
    if code != 0:
        sys.exit("python_commands: %s answered %d (%s)" % (what, code, texts(code)))


def main(out):
    stage = Usd.Stage.CreateInMemory()
    curves, mesh = build_input(stage)
    code, fur = _MavoUsd._Create(curves, mesh, _MavoUsd._CreateParams())
    check("_Create", code, _MavoUsd._CreateResultToString)
    clumps = _MavoUsd._ComputeClumpsParams()
    clumps.detectClumps = True
    clumps.numClumps = 2
    clumps.buildClumpCurves = 1
    check("_ComputeClumps", _MavoUsd._ComputeClumps(fur, clumps), _MavoUsd._ComputeClumpsResultToString)
    guides = stage.GetPrimAtPath(fur.GetPath().AppendChild("deformer"))
    check("_AttachDeformer", _MavoUsd._AttachDeformer(fur, guides, _MavoUsd._AttachDeformerParams()),
          _MavoUsd._AttachDeformerResultToString)
    params = _MavoUsd._ExportParams()
    params.outPrimPath = Sdf.Path("Exported")
    code, prims = _MavoUsd._Export(fur, params)
    check("_Export", code, _MavoUsd._ExportResultToString)
    stage.GetRootLayer().Export(os.path.join(out, "groom-commands.usda"))

    tmp, braids, prim = braid_stage(debris=True)
    with tmp:
        exported = Usd.Stage.CreateInMemory()
        params = _TrelixUsd._ExportParams()
        params.stage = exported
        code, prims = _TrelixUsd._Export(prim, params)
        check("braid _Export", code, _TrelixUsd._ExportResultToString)
        exported.GetRootLayer().Export(os.path.join(out, "braid-export.usda"))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
