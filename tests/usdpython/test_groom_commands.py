"""The groom module's Create and Export bindings, through pxr and _MavoUsd names only."""
import math
import os
import subprocess
import tempfile
import unittest

import _MavoUsd
from pxr import Gf, Sdf, Tf, Usd, UsdGeom

CREATE_USAGE_FIRST = "Usage: Create( curvesPrim, meshPrim [,params] )\n"
EXPORT_USAGE_FIRST = "Usage: Export( furNodePrim [,params] )\n"


def build_input(stage):
    """A 2 x 2 plane in z = 0 and three cubic curves rising from it."""
    mesh = UsdGeom.Mesh.Define(stage, "/Mesh")
    mesh.CreatePointsAttr([(x, y, 0) for y in range(3) for x in range(3)])
    mesh.CreateFaceVertexCountsAttr([4] * 4)
    mesh.CreateFaceVertexIndicesAttr([c for y in range(2) for x in range(2)
                                      for c in (y * 3 + x, y * 3 + x + 1, (y + 1) * 3 + x + 1, (y + 1) * 3 + x)])
    curves = UsdGeom.BasisCurves.Define(stage, "/groom")
    points = []
    for i in range(3):
        for k in range(4):
            t = k / 3.0
            points.append((0.3 + 0.6 * i + 0.1 * t * t, 0.5 + 0.05 * t, t))
    curves.CreatePointsAttr(points)
    curves.CreateCurveVertexCountsAttr([4, 4, 4])
    curves.CreateTypeAttr("cubic")
    curves.CreateBasisAttr("bspline")
    curves.CreateWrapAttr("nonperiodic")
    return curves.GetPrim(), mesh.GetPrim()


class ParamsTest(unittest.TestCase):
    def test_create_params_defaults_and_assignment(self):
        p = _MavoUsd._CreateParams()
        self.assertIsNone(p.stage)
        self.assertEqual(p.numCVsPerStrand, 0)
        self.assertEqual(p.outPrimPath, Sdf.Path())
        self.assertTrue(p.outPrimPath.isEmpty)
        with self.assertRaises(TypeError):
            p.numCVsPerStrand = "eight"
        self.assertEqual(p.numCVsPerStrand, 0)
        stage = Usd.Stage.CreateInMemory()
        p.stage = stage
        self.assertEqual(p.stage, stage)
        p.stage = None
        self.assertIsNone(p.stage)
        with self.assertRaises(TypeError):
            _MavoUsd._CreateParams(numCVsPerStrand=3)

    def test_export_params_defaults_read_back_as_the_struct_has_them(self):
        p = _MavoUsd._ExportParams()
        self.assertIsNone(p.stage)
        self.assertIs(p.asCubic, True)
        self.assertEqual(p.exportRatio, 1.0)
        self.assertIs(p.exportWidths, False)
        self.assertIs(p.exportColors, False)
        self.assertIs(p.exportDebris, True)
        full = p.interval
        self.assertTrue(math.isinf(full.min) and full.min < 0 and math.isinf(full.max) and full.max > 0)
        self.assertTrue(full.minOpen and full.maxOpen)
        self.assertEqual(full, Gf.Interval.GetFullInterval())
        self.assertEqual(p.timeCodes, [])
        self.assertIsInstance(p.timeCodes, list)
        self.assertEqual(p.primvars, "")
        self.assertEqual(p.outPrimPath, Sdf.Path())
        p.exportRatio = 0.1
        self.assertEqual(p.exportRatio, 0.10000000149011612)

    def test_reading_a_field_hands_out_a_copy(self):
        p = _MavoUsd._ExportParams()
        p.timeCodes.append(3.0)
        self.assertEqual(p.timeCodes, [])
        p.interval.min = 0.0
        self.assertEqual(p.interval, Gf.Interval.GetFullInterval())
        p.timeCodes = (1, 2.5, 4)
        self.assertEqual(p.timeCodes, [1.0, 2.5, 4.0])
        p.interval = Gf.Interval(1, 4)
        self.assertEqual((p.interval.min, p.interval.max), (1.0, 4.0))
        with self.assertRaises(TypeError):
            p.timeCodes = ["a"]
        self.assertEqual(p.timeCodes, [1.0, 2.5, 4.0])

    def test_params_are_required_and_keywords_work(self):
        stage = Usd.Stage.CreateInMemory()
        curves, mesh = build_input(stage)
        with self.assertRaises(TypeError):
            _MavoUsd._Create(curves, mesh)
        with self.assertRaises(TypeError):
            _MavoUsd._Export(curves)
        with self.assertRaises(TypeError):
            _MavoUsd._Create(curves, mesh, _MavoUsd._ExportParams())
        code, prim = _MavoUsd._Create(params=_MavoUsd._CreateParams(), mesh=mesh, curves=curves)
        self.assertEqual(code, 0)
        code, prims = _MavoUsd._Export(furNode=prim, params=_MavoUsd._ExportParams())
        self.assertEqual(code, 0)

    def test_usage_texts(self):
        create = _MavoUsd._Create.__doc__
        self.assertTrue(create.startswith(CREATE_USAGE_FIRST), create)
        self.assertTrue(create.endswith("    default: pxr::SdfPath()\n\n"), create)
        export = _MavoUsd._Export.__doc__
        self.assertTrue(export.startswith(EXPORT_USAGE_FIRST), export)
        self.assertIn("    default: \"\"\n", export)
        self.assertIn("Return value: a list containing the exported prims.\n", export)
        self.assertTrue(export.endswith("    default: pxr::SdfPath()\n\n"), export)
        self.assertFalse(_MavoUsd._CreateResultToString.__doc__)


class ResultTextTest(unittest.TestCase):
    def test_texts_of_the_tables_and_empty_outside_them(self):
        create = ["", "Invalid input curves prim", "Invalid input mesh prim", "Could not create output prim",
                  "Unable to convert curves to strands"]
        export = ["", "Invalid input prim", "Could not create output prim", "Failed to execute procedural"]
        for code, text in enumerate(create):
            self.assertEqual(_MavoUsd._CreateResultToString(code), text)
        for code, text in enumerate(export):
            self.assertEqual(_MavoUsd._ExportResultToString(resultCode=code), text)
        for code in (-1, 5, 1 << 20):
            self.assertEqual(_MavoUsd._CreateResultToString(code), "")
            self.assertEqual(_MavoUsd._ExportResultToString(code), "")


class CommandTest(unittest.TestCase):
    def setUp(self):
        self.stage = Usd.Stage.CreateInMemory()
        self.curves, self.mesh = build_input(self.stage)

    def test_invalid_inputs_give_their_codes_and_an_invalid_prim(self):
        p = _MavoUsd._CreateParams()
        self.assertEqual(_MavoUsd._Create(Usd.Prim(), self.mesh, p)[0], 1)
        code, prim = _MavoUsd._Create(self.curves, self.curves, p)
        self.assertEqual(code, 2)
        self.assertFalse(prim)
        self.assertEqual(_MavoUsd._Export(self.mesh, _MavoUsd._ExportParams()), (1, []))

    def test_curves_that_do_not_convert_give_code_4_and_a_prim_that_tests_false(self):
        # Five vertices counted, two given: the strands cannot be made. The fur node was defined on
        # the command's scratch stage, released when it returned; the prim handed back is invalid
        # and answers as invalid prims do.
        broken = UsdGeom.BasisCurves.Define(self.stage, "/broken")
        broken.CreatePointsAttr([(0.5, 0.5, 0), (0.5, 0.5, 1)])
        broken.CreateCurveVertexCountsAttr([5])
        broken.CreateTypeAttr("linear")
        code, prim = _MavoUsd._Create(broken.GetPrim(), self.mesh, _MavoUsd._CreateParams())
        self.assertEqual(code, 4)
        self.assertEqual(_MavoUsd._CreateResultToString(code), "Unable to convert curves to strands")
        self.assertFalse(prim)
        self.assertFalse(_MavoUsd.FurNode(prim))
        self.assertFalse(_MavoUsd.FurNode(prim).GetWidthAttr())
        self.assertEqual(_MavoUsd._Export(prim, _MavoUsd._ExportParams()), (1, []))
        self.assertFalse(self.stage.GetPrimAtPath("/broken").GetAttribute("mavoFur:groomFilePath"),
                         "a failed create leaves the input stage as it was")

    def test_create_then_export_with_a_relative_output_path(self):
        code, fur = _MavoUsd._Create(self.curves, self.mesh, _MavoUsd._CreateParams())
        self.assertEqual(code, 0, _MavoUsd._CreateResultToString(code))
        self.assertTrue(_MavoUsd.FurNode(fur))
        self.assertEqual(fur.GetPath(), Sdf.Path("/groom"))
        params = _MavoUsd._ExportParams()
        params.outPrimPath = Sdf.Path("Exported")
        params.timeCodes = [3, 1, 1, 2]
        code, prims = _MavoUsd._Export(fur, params)
        self.assertEqual(code, 0, _MavoUsd._ExportResultToString(code))
        self.assertIsInstance(prims, list)
        self.assertEqual(prims[0].GetPath(), Sdf.Path("/groom/Exported"))
        self.assertEqual(prims[0].GetTypeName(), "BasisCurves")
        self.assertEqual(params.timeCodes, [3.0, 1.0, 1.0, 2.0], "the call leaves its parameters")
        self.assertEqual(len(UsdGeom.BasisCurves(prims[0]).GetCurveVertexCountsAttr().Get()), 3)

    def test_export_to_a_separate_stage_keeps_the_fur_nodes_path(self):
        fur = _MavoUsd._Create(self.curves, self.mesh, _MavoUsd._CreateParams())[1]
        out = Usd.Stage.CreateInMemory()
        params = _MavoUsd._ExportParams()
        params.stage = out
        code, prims = _MavoUsd._Export(fur, params)
        self.assertEqual(code, 0)
        self.assertEqual(prims[0].GetStage(), out)
        self.assertEqual(prims[0].GetPath(), Sdf.Path("/groom"))

    def test_the_authored_stage_is_usda_tinyusdz_reads(self):
        fur = _MavoUsd._Create(self.curves, self.mesh, _MavoUsd._CreateParams())[1]
        params = _MavoUsd._ExportParams()
        params.outPrimPath = Sdf.Path("Exported")
        self.assertEqual(_MavoUsd._Export(fur, params)[0], 0)
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "authored.usda")
            self.stage.Export(path)
            checker = os.path.join(os.environ["MAVO_SOURCE_DIR"], "platform/usd/tools/tinyusdz/check_usda.mjs")
            result = subprocess.run(["node", checker, path], capture_output=True, text=True)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)


    def test_the_same_calls_from_cpp_give_the_same_usda(self):
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "input.usda")
            self.stage.Export(path)
            cpp = subprocess.run([os.environ["MAVO_AUTHOR_COMMANDS"], path, "/groom", "/Mesh"],
                                 capture_output=True, text=True, check=True).stdout
            stage = Usd.Stage.Open(path)
            code, fur = _MavoUsd._Create(stage.GetPrimAtPath("/groom"), stage.GetPrimAtPath("/Mesh"),
                                         _MavoUsd._CreateParams())
            params = _MavoUsd._ExportParams()
            params.outPrimPath = Sdf.Path("Exported")
            exported = _MavoUsd._Export(fur, params)[0]
            self.assertEqual("%d %d\n%s" % (code, exported, stage.ExportToString()), cpp)
            self.assertEqual((code, exported), (0, 0))


if __name__ == "__main__":
    unittest.main()
