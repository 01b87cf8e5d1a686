"""The braid module _TrelixUsd, seen from a script through pxr and _TrelixUsd names only."""
import math
import os
import subprocess
import sys
import tempfile
import unittest

import _TrelixUsd
from pxr import Gf, Sdf, Tf, Usd, UsdGeom

BRAID_CURVES_NAMES = (
    ["BraidLayout:" + n for n in (
        "NumStrands", "KnotSize", "KnotOffset", "KnotHeterogeneity", "BraidRadius", "BraidThickness",
        "StrandsRadius", "StrandsThickness", "StrandsHeterogeneityFreq", "StrandsHeterogeneityRange")]
    + ["BraidProperties:" + n for n in (
        "SamplingRate", "MaxNumSamples", "NumRadialDiv", "RandomSeed", "Tapering", "FreqScaling",
        "StrandsSmoothness", "FlyAwayLoopOffset", "NumFibers", "FlyAwayLoopProbability", "FlyAwayLoopVariance",
        "FlyAwayTipProbability", "FlyAwayTipVariance", "FlyAwayTipLength", "FlyAwayTipClustering",
        "FlyAwayTipClusterSkipRatio", "FlyAwayTipNumClusters", "FiberTwisting", "FiberWidth", "FiberTipScale",
        "FiberTipScaleOffset", "FiberTipRetraction", "FiberTipRetractionRange", "FiberTipCapExtent",
        "FiberTipCapShape", "TuftTieStart", "TuftTieLen", "TuftTieRadius", "TuftTransitionLen", "TuftRadius",
        "TuftThickness", "ScalpConnectionLength")]
    + ["Samples:" + n for n in ("NormalValues", "NormalParams", "NormalCounts", "RadiusValues", "RadiusParams",
                                "RadiusCounts")]
    + ["Ref:" + n for n in ("CurveCVs", "CurveVertexCounts", "CurveKnots", "NormalValues", "NormalParams",
                            "NormalCounts", "RadiusValues", "RadiusParams", "RadiusCounts")]
    + ["RenderMode", "BraidSchemaVersion"])
BRAID_DEBRIS_NAMES = [
    "DebrisDensity", "DebrisTiltAngle", "DebrisSpinAngle", "DebrisMaxDepth", "DebrisScaleMin", "DebrisScaleMax",
    "DebrisScaleDistrBalance", "DebrisScaleDistrBias", "DebrisRandomSeed", "DebrisFrontUpVectors",
    "DebrisFrontUpFlip", "BraidCurvesPath"]


EXPORTED_NAMES = {"BraidCurves", "BraidDebris", "_ExportParams", "_Export", "_ExportResultToString"}


def public_names(module):
    return {n for n in dir(module) if not (n.startswith("__") and n.endswith("__"))}


class BraidModuleTest(unittest.TestCase):
    def test_the_module_offers_exactly_the_registered_classes(self):
        self.assertEqual(public_names(_TrelixUsd), EXPORTED_NAMES)
        for absent in ("Tokens", "BraidDeformer", "BraidWindMotion", "LegacyBraidCurves"):
            self.assertFalse(hasattr(_TrelixUsd, absent), absent)

    def test_the_file_imported_as_libTrelixUsd_gives_the_same_names(self):
        script = ("import libTrelixUsd\nprint(libTrelixUsd.__name__)\n"
                  "print(' '.join(sorted(n for n in dir(libTrelixUsd) if not (n.startswith('__') and n.endswith('__')))))\n")
        out = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, check=True).stdout
        name, names = out.splitlines()
        self.assertEqual(name, "libTrelixUsd")
        self.assertEqual(set(names.split()), EXPORTED_NAMES)

    def test_bases_are_usds_classes(self):
        self.assertTrue(issubclass(_TrelixUsd.BraidCurves, UsdGeom.NurbsCurves))
        self.assertTrue(issubclass(_TrelixUsd.BraidDebris, Usd.Typed))


class BraidCurvesTest(unittest.TestCase):
    def setUp(self):
        self.stage = Usd.Stage.CreateInMemory()
        self.braids = _TrelixUsd.BraidCurves.Define(self.stage, "/braids")

    def test_define_get_and_repr(self):
        self.assertFalse(_TrelixUsd.BraidCurves())
        self.assertTrue(self.braids)
        self.assertEqual(self.braids.GetPrim().GetTypeName(), "OrvoTrelixCurves")
        self.assertEqual(_TrelixUsd.BraidCurves.Get(self.stage, "/braids").GetPrim(), self.braids.GetPrim())
        self.assertEqual(repr(self.braids), "TrelixUsd.BraidCurves(%s)" % repr(self.stage.GetPrimAtPath("/braids")))
        with self.assertRaises(Tf.ErrorException) as caught:
            _TrelixUsd.BraidCurves.Define(None, "/braids")
        self.assertIn("Invalid stage", str(caught.exception))

    def test_attribute_names_in_table_order_after_nurbs_curves(self):
        self.assertEqual(len(BRAID_CURVES_NAMES), 59)
        own = _TrelixUsd.BraidCurves.GetSchemaAttributeNames(False)
        self.assertEqual(own, BRAID_CURVES_NAMES)
        self.assertNotEqual(own, sorted(own))
        self.assertEqual(_TrelixUsd.BraidCurves.GetSchemaAttributeNames(),
                         list(UsdGeom.NurbsCurves.GetSchemaAttributeNames(True)) + BRAID_CURVES_NAMES)
        self.assertFalse(hasattr(self.braids, "GetNumSamplesAttr"))

    def test_types_and_variabilities_of_the_rows(self):
        T, b = Sdf.ValueTypeNames, self.braids
        attr = b.CreateNumStrandsAttr()
        self.assertEqual((attr.GetName(), attr.GetTypeName()), ("BraidLayout:NumStrands", T.Int))
        self.assertFalse(attr.HasAuthoredValue())
        self.assertEqual(b.CreateNumStrandsAttr(), attr)
        cases = [(b.CreateFlyAwayTipNumClustersAttr(4), T.Double, False, 4.0),
                 (b.CreateNumFibersAttr(4), T.Int, False, 4),
                 (b.CreateNormalValuesAttr([(0, 0, 1)]), T.Normal3dArray, False, [(0.0, 0.0, 1.0)]),
                 (b.CreateRefNormalValuesAttr([(0, 1, 0)]), T.Normal3dArray, True, [(0.0, 1.0, 0.0)]),
                 (b.CreateRefCurveCVsAttr([(0, 0, 0), (1, 2, 3)]), T.Point3fArray, True,
                  [(0.0, 0.0, 0.0), (1.0, 2.0, 3.0)]),
                 (b.CreateNormalCountsAttr([1]), T.IntArray, True, [1]),
                 (b.CreateRadiusCountsAttr([2]), T.IntArray, True, [2]),
                 (b.CreateRadiusValuesAttr([0.5, 0.25]), T.DoubleArray, False, [0.5, 0.25]),
                 (b.CreateRefCurveKnotsAttr([0, 0, 1, 1]), T.DoubleArray, True, [0.0, 0.0, 1.0, 1.0]),
                 (b.CreateRenderModeAttr("RenderModeFibers"), T.Token, True, "RenderModeFibers"),
                 (b.CreateBraidSchemaVersionAttr(2), T.Int, True, 2)]
        for attr, type_name, uniform, expected in cases:
            self.assertEqual(attr.GetTypeName(), type_name, attr.GetName())
            self.assertEqual(attr.GetVariability(), Sdf.VariabilityUniform if uniform else Sdf.VariabilityVarying,
                             attr.GetName())
            self.assertFalse(attr.IsCustom())
            value = attr.Get()
            if isinstance(expected, list):
                value = [tuple(v) if hasattr(v, "__len__") else v for v in value]
            self.assertEqual(value, expected, attr.GetName())
        for stem in ("NormalValues", "NormalParams", "RadiusValues", "RadiusParams"):
            self.assertEqual(getattr(b, "Create%sAttr" % stem)().GetVariability(), Sdf.VariabilityVarying, stem)
        for name in BRAID_CURVES_NAMES:
            if name.startswith("Ref:"):
                self.assertEqual(b.GetPrim().GetAttribute(name).GetVariability(), Sdf.VariabilityUniform, name)

    def test_relationships(self):
        # A prim of another type has none; on braid curves the prim definition gives it.
        plain = _TrelixUsd.BraidCurves(self.stage.DefinePrim("/plain"))
        self.assertFalse(plain.GetWindMotionNodeRel())
        self.assertTrue(plain.CreateWindMotionNodeRel())
        created = self.braids.CreateWindMotionNodeRel()
        self.assertEqual(created.GetName(), "WindMotion:Node")
        self.assertEqual(self.braids.GetWindMotionNodeRel(), created)
        self.assertEqual(self.braids.CreateDebrisNodesRel().GetName(), "Debris:Nodes")
        self.assertEqual(self.braids.CreateDeformerNodeRel().GetName(), "Deformer:Node")


class BraidDebrisTest(unittest.TestCase):
    def setUp(self):
        self.stage = Usd.Stage.CreateInMemory()
        self.debris = _TrelixUsd.BraidDebris.Define(self.stage, "/debris")

    def test_define_names_and_repr(self):
        self.assertEqual(self.debris.GetPrim().GetTypeName(), "OrvoTrelixDebris")
        self.assertEqual(_TrelixUsd.BraidDebris.GetSchemaAttributeNames(False), BRAID_DEBRIS_NAMES)
        self.assertEqual(_TrelixUsd.BraidDebris.GetSchemaAttributeNames(), BRAID_DEBRIS_NAMES)
        self.assertEqual(repr(self.debris), "TrelixUsd.BraidDebris(%s)" % repr(self.stage.GetPrimAtPath("/debris")))

    def test_types_of_the_rows(self):
        T, d = Sdf.ValueTypeNames, self.debris
        seed = d.CreateDebrisRandomSeedAttr(7)
        self.assertEqual((seed.GetTypeName(), seed.GetVariability(), seed.Get()), (T.Int, Sdf.VariabilityUniform, 7))
        density = d.CreateDebrisDensityAttr(7)
        self.assertEqual((density.GetTypeName(), density.GetVariability()), (T.Double, Sdf.VariabilityVarying))
        self.assertIsInstance(density.Get(), float)
        self.assertEqual(density.Get(), 7.0)
        path = d.CreateBraidCurvesPathAttr("/braids")
        self.assertEqual((path.GetTypeName(), path.Get()), (T.String, "/braids"))
        flip = d.CreateDebrisFrontUpFlipAttr("FlipUp")
        self.assertEqual((flip.GetTypeName(), flip.Get()), (T.Token, "FlipUp"))
        empty = d.CreateDebrisTiltAngleAttr()
        self.assertFalse(empty.HasAuthoredValue())
        self.assertEqual(d.CreateDebrisTiltAngleAttr(), empty)

    def test_prototypes_relationship(self):
        plain = _TrelixUsd.BraidDebris(self.stage.DefinePrim("/plain"))
        self.assertFalse(plain.GetPrototypesRel())
        created = plain.CreatePrototypesRel()
        self.assertEqual(created.GetName(), "prototypes")
        self.assertEqual(plain.GetPrototypesRel(), created)
        self.assertEqual(self.debris.CreatePrototypesRel(), self.debris.CreatePrototypesRel())


if __name__ == "__main__":
    unittest.main()


EXPORT_USAGE = (
    'Usage: Export( braidCurvesPrim [,params] )\n\n'
    'Export a TrelixCurves prim as a native BasisCurves prim.\n'
    'This can be useful when shipping grooms to 3rd party vendors.\n\n'
    'Parameters:\n'
    '    stage [pxr::UsdStagePtr]\n    The output stage, if different from the braid curves stage.\n'
    '    default: pxr::UsdStagePtr()\n\n'
    '    exportDebris [bool]\n    Export any debris node as an additional point instancer.\n    default: true\n\n'
    '    interval [pxr::GfInterval]\n    Restrict the animation interval of the TrelixCurves. The exported prim will '
    'be considered to be static outside this interval.\n    default: pxr::GfInterval::GetFullInterval()\n\n'
    '    timeCodes [TimeCodes]\n    A list of time samples at which the TrelixCurves should be exported. Note that '
    'the output prims may contain less samples than given initially, since the braids can be static over a range '
    'of samples.\n    default: TimeCodes()\n\n'
    '    renderMode [std::string]\n    Override the render mode of the braid prim. Must be one of '
    '{"RenderModeStrands","RenderModeFibers"} \n    default: ""\n\n'
    '    primvars [std::string]\n    A list of comma-separated primvar names to be generated.\n    default: ""\n\n'
    '    outPrimPath [std::string]\n    The path to the output prim, if different from the original prim path.\n'
    '    default: ""\n\n')


def clamped_knots(cvs):
    spans = cvs - 3
    return [0] * 4 + list(range(1, spans)) + [spans] * 4


def braid_stage(render_mode="RenderModeFibers", path="/braids"):
    """A stage holding two small cubic braids at `path`, written as usda text and opened."""
    counts = [6, 7]
    knots = [k for c in counts for k in clamped_knots(c)]
    points = [(float(i), float(j), 0.5 * j) for i, c in enumerate(counts) for j in range(c)]
    mode = '        token RenderMode = "%s"\n' % render_mode if render_mode else ""
    text = ("#usda 1.0\n"
            'def OrvoTrelixCurves "%s"\n{\n' % path.strip("/")
            + "        int[] curveVertexCounts = %s\n" % counts
            + "        int[] order = [4, 4]\n"
            + "        double[] knots = [%s]\n" % ", ".join(str(k) for k in knots)
            + "        point3f[] points = [%s]\n" % ", ".join("(%r, %r, %r)" % p for p in points)
            + "        int BraidProperties:NumFibers = 12\n" + mode + "}\n")
    tmp = tempfile.TemporaryDirectory()
    file = os.path.join(tmp.name, "braids.usda")
    with open(file, "w") as out:
        out.write(text)
    stage = Usd.Stage.Open(file)
    return tmp, stage, stage.GetPrimAtPath(path)


class BraidExportTest(unittest.TestCase):
    def test_params_defaults_read_back_as_the_struct_has_them(self):
        p = _TrelixUsd._ExportParams()
        self.assertIsNone(p.stage)
        self.assertIs(p.exportDebris, True)
        full = p.interval
        self.assertTrue(math.isinf(full.min) and full.min < 0 and math.isinf(full.max) and full.max > 0)
        self.assertTrue(full.minOpen and full.maxOpen)
        self.assertEqual(full, Gf.Interval.GetFullInterval())
        self.assertEqual(p.timeCodes, [])
        self.assertIsInstance(p.timeCodes, list)
        for name in ("renderMode", "primvars", "outPrimPath"):
            self.assertEqual(getattr(p, name), "", name)
        # Properties in the struct's order, and values that do not convert leave a field as it was.
        p.outPrimPath = "Exported"
        with self.assertRaises(TypeError):
            p.outPrimPath = Sdf.Path("/x")
        with self.assertRaises(TypeError):
            p.renderMode = 3
        self.assertEqual(p.outPrimPath, "Exported")
        self.assertEqual(p.renderMode, "")

    def test_usage_text_and_result_texts(self):
        self.assertTrue(_TrelixUsd._Export.__doc__.startswith(EXPORT_USAGE), _TrelixUsd._Export.__doc__)
        self.assertNotIn("Return value:", _TrelixUsd._Export.__doc__)
        texts = {0: "", 1: "Invalid input prim", 2: "Invalid output prim type", 3: "Could not create output prim",
                 4: "Failed to execute procedural"}
        for code, text in texts.items():
            self.assertEqual(_TrelixUsd._ExportResultToString(code), text, code)
        for code in (-1, 5, 2**31 - 1, -2**31):
            self.assertEqual(_TrelixUsd._ExportResultToString(code), "", code)
        self.assertEqual(_TrelixUsd._ExportResultToString(resultCode=1), "Invalid input prim")

    def test_params_are_required_and_keywords_work(self):
        tmp, stage, prim = braid_stage()
        with tmp:
            with self.assertRaises(TypeError):
                _TrelixUsd._Export(prim)
            with self.assertRaises(TypeError):
                _TrelixUsd._Export(prim, "params")
            code, prims = _TrelixUsd._Export(braidCurves=prim, params=_TrelixUsd._ExportParams())
            self.assertEqual(code, 0, _TrelixUsd._ExportResultToString(code))
            self.assertEqual([p.GetPath() for p in prims], [Sdf.Path("/braids"), Sdf.Path("/braids/debris")])

    def test_a_prim_that_is_no_braid_gives_code_1(self):
        stage = Usd.Stage.CreateInMemory()
        mesh = UsdGeom.Mesh.Define(stage, "/mesh").GetPrim()
        self.assertEqual(_TrelixUsd._Export(mesh, _TrelixUsd._ExportParams()), (1, []))
        self.assertEqual(_TrelixUsd._Export(Usd.Prim(), _TrelixUsd._ExportParams()), (1, []))

    def test_fibers_without_debris_give_one_basis_curves_prim(self):
        tmp, stage, prim = braid_stage(render_mode="RenderModeStrands")
        with tmp:
            params = _TrelixUsd._ExportParams()
            params.renderMode = "RenderModeFibers"
            params.exportDebris = False
            params.timeCodes = [3, 1, 1, 2]
            code, prims = _TrelixUsd._Export(prim, params)
            self.assertEqual(code, 0, _TrelixUsd._ExportResultToString(code))
            self.assertEqual(len(prims), 1)
            self.assertEqual(prims[0].GetTypeName(), "BasisCurves")
            self.assertTrue(UsdGeom.BasisCurves(stage.GetPrimAtPath("/braids")))
            self.assertEqual(params.timeCodes, [3.0, 1.0, 1.0, 2.0], "the call leaves its parameters")
            counts = prims[0].GetAttribute("curveVertexCounts").Get()
            self.assertGreater(len(counts), 0)
            points = prims[0].GetAttribute("points").Get(1.0)
            self.assertEqual(len(points), sum(counts))

    def test_strands_go_to_a_mesh_and_the_output_path_is_relative_to_the_braid(self):
        tmp, stage, prim = braid_stage(render_mode="RenderModeStrands")
        with tmp:
            params = _TrelixUsd._ExportParams()
            params.outPrimPath = "Exported"
            code, prims = _TrelixUsd._Export(prim, params)
            self.assertEqual(code, 0, _TrelixUsd._ExportResultToString(code))
            self.assertEqual([p.GetPath() for p in prims],
                             [Sdf.Path("/braids/Exported"), Sdf.Path("/braids/Exported/debris")])
            self.assertEqual(prims[0].GetTypeName(), "Mesh")
            self.assertEqual(prims[1].GetTypeName(), "PointInstancer")

    def test_a_disabled_render_mode_is_decided_by_the_prim(self):
        tmp, stage, prim = braid_stage(render_mode="RenderModeDisabled")
        with tmp:
            params = _TrelixUsd._ExportParams()
            params.renderMode = "RenderModeDisabled"
            self.assertEqual(_TrelixUsd._Export(prim, params), (2, []))
            self.assertEqual(_TrelixUsd._Export(prim, _TrelixUsd._ExportParams()), (2, []))
            params.renderMode = "RenderModeFibers"
            self.assertEqual(_TrelixUsd._Export(prim, params)[0], 0)

    def test_export_to_a_separate_stage_and_the_written_usda_passes_tinyusdz(self):
        tmp, stage, prim = braid_stage()
        with tmp:
            out = Usd.Stage.CreateInMemory()
            params = _TrelixUsd._ExportParams()
            params.stage = out
            code, prims = _TrelixUsd._Export(prim, params)
            self.assertEqual(code, 0, _TrelixUsd._ExportResultToString(code))
            self.assertEqual(prims[0].GetStage(), out)
            self.assertEqual(prims[0].GetPath(), Sdf.Path("/braids"))
            self.assertEqual(stage.GetPrimAtPath("/braids").GetTypeName(), "OrvoTrelixCurves")
            path = os.path.join(tmp.name, "exported.usda")
            out.Export(path)
            checker = os.path.join(os.environ["MAVO_SOURCE_DIR"], "platform/usd/tools/tinyusdz/check_usda.mjs")
            result = subprocess.run(["node", checker, path], capture_output=True, text=True)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
