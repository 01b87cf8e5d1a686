"""The braid module _TrelixUsd, seen from a script through pxr and _TrelixUsd names only."""
import math
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

import _TrelixUsd
from pxr import Gf, Sdf, Tf, Usd, UsdGeom
from script_support import LIMIT_IN_FORCE, author_commands, read_back_command, run_out_of_memory, stderr_of, usage_text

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
# What USD's module initialiser adds to every module besides Python's own attributes.
USD_ADDED = {"__MFB_FULL_PACKAGE_NAME"}


def public_names(module):
    return {n for n in dir(module) if not (n.startswith("__") and n.endswith("__"))}


class BraidModuleTest(unittest.TestCase):
    def test_the_module_offers_exactly_the_registered_classes(self):
        self.assertEqual(public_names(_TrelixUsd), EXPORTED_NAMES | USD_ADDED)
        self.assertEqual(getattr(_TrelixUsd, "__MFB_FULL_PACKAGE_NAME"), "TrelixUsd")
        for absent in ("Tokens", "BraidDeformer", "BraidWindMotion", "LegacyBraidCurves"):
            self.assertFalse(hasattr(_TrelixUsd, absent), absent)

    def test_the_file_imported_as_libTrelixUsd_gives_the_same_names(self):
        script = ("import libTrelixUsd\nprint(libTrelixUsd.__name__)\n"
                  "print(' '.join(sorted(n for n in dir(libTrelixUsd) if not (n.startswith('__') and n.endswith('__')))))\n")
        out = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, check=True).stdout
        name, names = out.splitlines()
        self.assertEqual(name, "libTrelixUsd")
        self.assertEqual(set(names.split()), EXPORTED_NAMES | USD_ADDED)

    def test_bases_are_usds_classes(self):
        self.assertTrue(issubclass(_TrelixUsd.BraidCurves, UsdGeom.NurbsCurves))
        self.assertTrue(issubclass(_TrelixUsd.BraidDebris, Usd.Typed))

    def test_importing_the_module_alone_loads_the_usd_modules_it_depends_on(self):
        # The library registers its script module with these predecessors; USD's module initialiser
        # imports them before it binds the classes.
        script = ("import sys\nimport _TrelixUsd\n"
                  "print(' '.join(sorted(n for n in sys.modules if n.startswith('pxr.'))))\n")
        out = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, check=True).stdout
        self.assertLessEqual({"pxr.Sdf", "pxr.Tf", "pxr.Usd", "pxr.UsdGeom", "pxr.UsdShade", "pxr.Vt"},
                             set(out.split()))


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


def braid_stage(render_mode="RenderModeFibers", path="/braids", debris=False, stretched_at=None):
    """A stage holding two small cubic braids at `path`, written as usda text and opened. With
    `debris`, a braid debris prim /Debris over the meshes /Rock and /Pebble scatters on them. With
    `stretched_at` (a time), the curves' points are time samples at that time less 1 and at that
    time, where every curve is 5% longer."""
    counts = [6, 7]
    knots = [k for c in counts for k in clamped_knots(c)]
    points = [(float(i), float(j), 0.5 * j) for i, c in enumerate(counts) for j in range(c)]
    mode = '        token RenderMode = "%s"\n' % render_mode if render_mode else ""
    scatter = '        rel Debris:Nodes = </Debris>\n' if debris else ""

    def point_list(scale):
        return "[%s]" % ", ".join("(%r, %r, %r)" % (x, y * scale, z * scale) for x, y, z in points)
    if stretched_at is None:
        point_text = "        point3f[] points = %s\n" % point_list(1.0)
    else:
        point_text = ("        point3f[] points.timeSamples = {\n            %r: %s,\n            %r: %s,\n        }\n"
                      % (stretched_at - 1, point_list(1.0), stretched_at, point_list(1.05)))
    text = ("#usda 1.0\n"
            'def OrvoTrelixCurves "%s"\n{\n' % path.strip("/")
            + "        int[] curveVertexCounts = %s\n" % counts
            + "        int[] order = [4, 4]\n"
            + "        double[] knots = [%s]\n" % ", ".join(str(k) for k in knots)
            + point_text
            + "        int BraidProperties:NumFibers = 12\n" + mode + scatter + "}\n")
    if debris:
        text += ('def Mesh "Rock"\n{\n}\ndef Mesh "Pebble"\n{\n}\n'
                 'def OrvoTrelixDebris "Debris"\n{\n        rel prototypes = [</Rock>, </Pebble>]\n'
                 "        double DebrisDensity = 4\n}\n")
    tmp = tempfile.TemporaryDirectory()
    file = os.path.join(tmp.name, "braids.usda")
    with open(file, "w") as out:
        out.write(text)
    stage = Usd.Stage.Open(file)
    return tmp, stage, stage.GetPrimAtPath(path)


def exported(test, prim, params):
    """_TrelixUsd._Export(prim, params), and what it wrote read back from the stage it wrote into: the
    prims it returns are there, and no other prim is new there or below them."""
    stage = params.stage or prim.GetStage()
    return read_back_command(test, stage, lambda: _TrelixUsd._Export(prim, params),
                             lambda result: result[1] if result[0] == 0 else None)


def export_into(test, prim, stage, **fields):
    """The braid export of prim into stage with the given parameters, read back (exported): (code,
    prims)."""
    params = _TrelixUsd._ExportParams()
    params.stage = stage
    for name, value in fields.items():
        setattr(params, name, value)
    return exported(test, prim, params)


def procedural_arrays(file, path):
    """What the braid procedural makes of the prim, as the program prints it: name -> numbers."""
    arrays = {}
    for line in author_commands("fibers", file, path).splitlines():
        name, *values = line.split()
        # Points and widths are 32-bit floats printed with 9 digits, which give them back exactly.
        convert = {"points": lambda v: float32(float(v)), "widths": lambda v: float32(float(v)),
                   "debrisPositions": float}.get(name, int)
        arrays[name] = [convert(v) for v in values]
    return arrays


def float32(x):
    """The 32-bit float nearest x, as Python reads a float attribute."""
    return struct.unpack("f", struct.pack("f", x))[0]


def triples(values):
    return [tuple(values[i:i + 3]) for i in range(0, len(values), 3)]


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
        self.assertEqual(usage_text(self, _TrelixUsd._Export)[:len(EXPORT_USAGE)], EXPORT_USAGE)
        self.assertNotIn("Return value:", usage_text(self, _TrelixUsd._Export))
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
            code, prims = read_back_command(
                self, stage, lambda: _TrelixUsd._Export(braidCurves=prim, params=_TrelixUsd._ExportParams()),
                lambda result: result[1])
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
            code, prims = exported(self, prim, params)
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
            code, prims = exported(self, prim, params)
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
            self.assertEqual(exported(self, prim, params)[0], 0)

    def test_export_to_a_separate_stage_and_the_written_usda_passes_tinyusdz(self):
        tmp, stage, prim = braid_stage()
        with tmp:
            out = Usd.Stage.CreateInMemory()
            params = _TrelixUsd._ExportParams()
            params.stage = out
            code, prims = exported(self, prim, params)
            self.assertEqual(code, 0, _TrelixUsd._ExportResultToString(code))
            self.assertEqual(prims[0].GetStage(), out)
            self.assertEqual(prims[0].GetPath(), Sdf.Path("/braids"))
            self.assertEqual(stage.GetPrimAtPath("/braids").GetTypeName(), "OrvoTrelixCurves")
            path = os.path.join(tmp.name, "exported.usda")
            out.Export(path)
            checker = os.path.join(os.environ["MAVO_SOURCE_DIR"], "platform/usd/tools/tinyusdz/check_usda.mjs")
            result = subprocess.run(["node", checker, path], capture_output=True, text=True)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)


    def test_a_re_export_as_hulls_holds_what_a_fresh_hull_export_holds(self):
        # Fibers with ids into /out, then the strand hulls into the same prim: nothing of the
        # fibers' curves stays on the mesh, which holds what the same export into an empty stage
        # writes.
        tmp, stage, prim = braid_stage()
        with tmp:
            out, fresh = Usd.Stage.CreateInMemory(), Usd.Stage.CreateInMemory()
            self.assertEqual(export_into(self, prim, out, outPrimPath="/out", primvars="id")[0], 0)
            self.assertIsNotNone(out.GetPrimAtPath("/out").GetAttribute("primvars:id").Get())
            for target in (out, fresh):
                self.assertEqual(export_into(self, prim, target, outPrimPath="/out", renderMode="RenderModeStrands")[0], 0)

            def values(prim):
                return {name: prim.GetAttribute(name).Get() for name in prim.GetAuthoredPropertyNames()
                        if prim.GetAttribute(name)}
            again, written = values(out.GetPrimAtPath("/out")), values(fresh.GetPrimAtPath("/out"))
            self.assertEqual(out.GetPrimAtPath("/out").GetTypeName(), "Mesh")
            self.assertEqual(sorted(again), sorted(written))
            self.assertEqual(again, written)

    def test_a_braid_whose_curves_change_length_gets_topology_that_fits_its_points_at_every_time(self):
        # The curves 5% longer at t = 2 give the braid more samples and so more fiber vertices and
        # more hull rings: the counts, indices, widths and per-vertex and per-curve primvars follow
        # the points to each time, in both render modes, into another stage (twice: a re-export
        # over the first holds the same) and onto the braid's own stage, and between and after the
        # samples every value holds the one of the same time as the points.
        def check_fibers(curves):
            sizes = set()
            for t in (1.0, 1.5, 2.0, 3.0):
                counts = list(curves.GetAttribute("curveVertexCounts").Get(t))
                points = curves.GetAttribute("points").Get(t)
                self.assertEqual(sum(counts), len(points), t)
                self.assertEqual(len(curves.GetAttribute("widths").Get(t)), len(points), t)
                self.assertEqual(len(curves.GetAttribute("primvars:id").Get(t)), len(counts), t)
                self.assertEqual(len(curves.GetAttribute("primvars:length").Get(t)), len(counts), t)
                self.assertTrue(all(math.isfinite(c) for p in points for c in p), t)
                sizes.add(len(points))
            self.assertEqual(len(sizes), 2, "the points change size: %s" % sizes)
            self.assertEqual(curves.GetAttribute("curveVertexCounts").GetTimeSamples(), [1.0, 2.0])
            # The braid has no reference pose: its reference-pose primvar, which would hold no
            # value for any point, is left out.
            self.assertFalse(curves.GetAttribute("primvars:pref"))

        def check_hulls(mesh):
            sizes = set()
            for t in (1.0, 1.5, 2.0, 3.0):
                counts = list(mesh.GetAttribute("faceVertexCounts").Get(t))
                indices = list(mesh.GetAttribute("faceVertexIndices").Get(t))
                points = mesh.GetAttribute("points").Get(t)
                self.assertEqual(sum(counts), len(indices), t)
                # The hulls' faces use every point and no other.
                self.assertEqual((min(indices), max(indices)), (0, len(points) - 1), t)
                sizes.add(len(points))
            self.assertEqual(len(sizes), 2, "the points change size: %s" % sizes)

        tmp, stage, prim = braid_stage(stretched_at=2.0)
        with tmp:
            self.assertFalse(prim.GetAttribute("Ref:CurveCVs").HasAuthoredValue())
            for mode, check in (("RenderModeFibers", check_fibers), ("RenderModeStrands", check_hulls)):
                out = Usd.Stage.CreateInMemory()
                for target in (out, out, None):
                    code, prims = export_into(self, prim, target, renderMode=mode, timeCodes=[1, 2], outPrimPath="Exported",
                                              primvars="pref,id,length", exportDebris=False)
                    self.assertEqual(code, 0, _TrelixUsd._ExportResultToString(code))
                    self.assertEqual([p.GetPath() for p in prims], [Sdf.Path("/braids/Exported")])
                    check(prims[0])

    def test_a_static_braids_topology_stays_one_default(self):
        tmp, stage, prim = braid_stage()
        with tmp:
            for mode, names in (("RenderModeFibers", ("curveVertexCounts", "widths")),
                                ("RenderModeStrands", ("faceVertexCounts", "faceVertexIndices"))):
                out = Usd.Stage.CreateInMemory()
                code, prims = export_into(self, prim, out, renderMode=mode, timeCodes=[1, 2], exportDebris=False)
                self.assertEqual(code, 0, _TrelixUsd._ExportResultToString(code))
                for name in names:
                    attr = prims[0].GetAttribute(name)
                    self.assertEqual(attr.GetTimeSamples(), [], name)
                    self.assertGreater(len(attr.Get()), 0, name)

    def test_a_re_export_without_debris_takes_the_instancer_of_the_export_before(self):
        # With debris into /out, then without: the stage holds what a fresh export without debris
        # writes, in both render modes. An instancer someone else added an opinion to keeps that
        # opinion and nothing the export wrote.
        tmp, stage, prim = braid_stage(debris=True)
        with tmp:
            for mode in ("RenderModeFibers", "RenderModeStrands"):
                out, fresh = Usd.Stage.CreateInMemory(), Usd.Stage.CreateInMemory()
                code, prims = export_into(self, prim, out, outPrimPath="/out", renderMode=mode)
                self.assertEqual([p.GetPath() for p in prims], [Sdf.Path("/out"), Sdf.Path("/out/debris")])
                self.assertGreater(len(out.GetPrimAtPath("/out/debris").GetAttribute("positions").Get(
                    Usd.TimeCode.EarliestTime())), 0)
                for target in (out, fresh):
                    code, prims = export_into(self, prim, target, outPrimPath="/out", renderMode=mode, exportDebris=False)
                    self.assertEqual(code, 0, _TrelixUsd._ExportResultToString(code))
                    self.assertEqual([p.GetPath() for p in prims], [Sdf.Path("/out")])
                self.assertFalse(out.GetPrimAtPath("/out/debris"), mode)
                self.assertEqual(out.GetRootLayer().ExportToString(), fresh.GetRootLayer().ExportToString())

                self.assertEqual(export_into(self, prim, out, outPrimPath="/out", renderMode=mode)[0], 0)
                out.GetPrimAtPath("/out/debris").CreateAttribute("userNote", Sdf.ValueTypeNames.String).Set("kept")
                self.assertEqual(export_into(self, prim, out, outPrimPath="/out", renderMode=mode, exportDebris=False)[0], 0)
                kept = out.GetPrimAtPath("/out/debris")
                self.assertEqual(kept.GetAuthoredPropertyNames(), ["userNote"])
                # Nor the instancer's type: the opinion stays as an over, which defines no prim.
                self.assertEqual((kept.GetTypeName(), kept.IsDefined()), ("", False))
                self.assertFalse(kept.GetRelationship("prototypes"))

    def test_an_export_through_an_edit_target_with_a_time_offset_writes_at_the_layers_times(self):
        # A root layer over shot.usda (offset 10) and the braids' file, shot the edit target: the
        # fibers of the braid whose curves stretch at t = 2 compose at 1 and 2 as an export into a
        # stage without an offset writes them, and shot holds them at -9 and -8, or at -18 and -16
        # where shot has 48 time codes per second to the root's 24.
        tmp, stage, prim = braid_stage(stretched_at=2.0)
        with tmp:
            fresh = Usd.Stage.CreateInMemory()
            self.assertEqual(export_into(self, prim, fresh, timeCodes=[1, 2], outPrimPath="/out", exportDebris=False)[0], 0)
            for n, (header, times) in enumerate((("", {"-9", "-8"}),
                                                 ("(\n    timeCodesPerSecond = 48\n)\n", {"-18", "-16"}))):
                with open(os.path.join(tmp.name, "shot%d.usda" % n), "w") as f:
                    f.write("#usda 1.0\n" + header)
                root = os.path.join(tmp.name, "root%d.usda" % n)
                with open(root, "w") as f:
                    f.write("#usda 1.0\n(\n    subLayers = [\n        @shot%d.usda@ (offset = 10),\n"
                            "        @braids.usda@\n    ]\n)\n" % n)
                shotted = Usd.Stage.Open(root)
                shot = shotted.GetLayerStack()[-2]
                shotted.SetEditTarget(shotted.GetEditTargetForLocalLayer(shot))
                code, prims = export_into(self, shotted.GetPrimAtPath("/braids"), None, timeCodes=[1, 2],
                                          outPrimPath="/out", exportDebris=False)
                self.assertEqual(code, 0, _TrelixUsd._ExportResultToString(code))
                for name in ("points", "curveVertexCounts"):
                    got, wanted = shotted.GetAttributeAtPath("/out." + name), fresh.GetAttributeAtPath("/out." + name)
                    self.assertEqual(got.GetTimeSamples(), [1.0, 2.0], name)
                    self.assertEqual([got.Get(t) for t in (1, 2)], [wanted.Get(t) for t in (1, 2)], name)
                self.assertEqual(set(re.findall(r"^\s*(-?[0-9.]+): ", shot.ExportToString(), re.M)), times, header)
                # The static transform, written once at the earliest time, composes at every time as
                # the fresh export's: a scale above 1 does not take its time past the lowest double.
                matrix = "/out.xformOp:transform"
                self.assertEqual([shotted.GetAttributeAtPath(matrix).Get(t) for t in (-1e300, 1, 2)],
                                 [fresh.GetAttributeAtPath(matrix).Get(t) for t in (-1e300, 1, 2)], header)

    def test_an_output_path_that_names_no_prim_gives_code_3_and_writes_nothing(self):
        # The pseudo-root, a property and a variant selection: refused by name, not left to USD's
        # error, which the caller would meet as an exception.
        tmp, stage, prim = braid_stage()
        with tmp:
            out = Usd.Stage.CreateInMemory()
            before = out.GetRootLayer().ExportToString()
            for path in ("/", "/out.points", "/x{v=a}"):
                (code, prims), text = stderr_of(lambda: export_into(self, prim, out, outPrimPath=path))
                self.assertEqual(code, 3, (path, text))
                self.assertFalse(any(prims))
                self.assertIn("Export - /braids: outPrimPath <%s> names no prim that can be defined" % path, text)
                self.assertEqual(out.GetRootLayer().ExportToString(), before, path)

    def test_an_export_into_a_variant_that_is_not_selected_gives_code_3_and_writes_nothing(self):
        tmp, stage, prim = braid_stage()
        with tmp:
            looks = shutil.copy(os.path.join(os.environ["MAVO_SOURCE_DIR"], "fuzz/usdareader/seeds/looks.usda"),
                                tmp.name)
            out = Usd.Stage.Open(looks)
            layer = out.GetRootLayer()
            out.GetPrimAtPath("/x").GetVariantSet("look").SetVariantSelection("b")
            out.SetEditTarget(Usd.EditTarget.ForLocalDirectVariant(layer, Sdf.Path("/x{look=a}")))
            before = layer.ExportToString()
            code, prims = export_into(self, prim, out, outPrimPath="/x/braid")
            self.assertEqual(code, 3)
            self.assertEqual(_TrelixUsd._ExportResultToString(code), "Could not create output prim")
            self.assertFalse(any(prims))
            self.assertEqual(layer.ExportToString(), before)

    def test_fibers_and_debris_carry_the_procedurals_values_and_match_the_same_call_from_cpp(self):
        tmp, stage, prim = braid_stage(debris=True)
        with tmp:
            file = os.path.join(tmp.name, "braids.usda")
            expected = procedural_arrays(file, "/braids")
            cpp = author_commands("braid", file, "/braids")
            code, prims = exported(self, prim, _TrelixUsd._ExportParams())
            self.assertEqual(code, 0, _TrelixUsd._ExportResultToString(code))
            self.assertEqual([p.GetPath() for p in prims], [Sdf.Path("/braids"), Sdf.Path("/braids/debris")])
            curves, instancer = prims
            self.assertEqual((curves.GetTypeName(), instancer.GetTypeName()), ("BasisCurves", "PointInstancer"))
            self.assertTrue(UsdGeom.BasisCurves(curves))
            self.assertEqual([curves.GetAttribute(n).Get() for n in ("type", "basis", "wrap")],
                             ["cubic", "bspline", "nonperiodic"])

            # The fibers: the procedural's curves with their extrapolated ends, written once at the
            # earliest time since nothing moves.
            counts = list(curves.GetAttribute("curveVertexCounts").Get())
            self.assertEqual(counts, expected["vertexCounts"])
            self.assertGreater(len(counts), 2)
            self.assertTrue(all(n >= 6 for n in counts))
            earliest = Usd.TimeCode.EarliestTime()
            points_attr = curves.GetAttribute("points")
            self.assertEqual(points_attr.GetTimeSamples(), [earliest.GetValue()])
            points = [tuple(p) for p in points_attr.Get(earliest)]
            self.assertEqual(len(points), sum(counts))
            self.assertEqual(points, triples(expected["points"]))
            self.assertEqual(list(curves.GetAttribute("widths").Get()), expected["widths"])
            # Each curve's ends are extrapolated from its first two and last two fiber vertices.
            first = 0
            for n in counts:
                run = points[first:first + n]
                for k in range(3):
                    self.assertAlmostEqual(run[0][k], 2 * run[1][k] - run[2][k], places=4)
                    self.assertAlmostEqual(run[-1][k], 2 * run[-2][k] - run[-3][k], places=4)
                first += n

            # The debris instancer: the baked instances on those fibers, each with its prototype.
            targets = instancer.GetRelationship("prototypes").GetTargets()
            self.assertEqual(targets, [Sdf.Path("/Rock"), Sdf.Path("/Pebble")])
            indices = list(instancer.GetAttribute("protoIndices").Get())
            self.assertEqual(indices, expected["debrisPrototypes"])
            self.assertGreater(len(indices), 2)
            self.assertEqual(set(indices), {0, 1}, "both prototypes are used")
            positions = [tuple(p) for p in instancer.GetAttribute("positions").Get(earliest)]
            wanted = triples(expected["debrisPositions"])
            self.assertEqual(len(positions), len(wanted))
            for got, want in zip(positions, wanted):
                for g, w in zip(got, want):
                    self.assertAlmostEqual(g, w, delta=1e-6 * (1 + abs(w)))
            self.assertEqual(len(instancer.GetAttribute("scales").Get(earliest)), len(positions))
            self.assertEqual(instancer.GetAttribute("orientations").GetTypeName(), Sdf.ValueTypeNames.QuathArray)
            self.assertEqual(instancer.GetAttribute("orientations").GetTimeSamples(), [earliest.GetValue()])
            # Every instance sits within the fibers' reach.
            low = [min(p[k] for p in points) - 1 for k in range(3)]
            high = [max(p[k] for p in points) + 1 for k in range(3)]
            for p in positions:
                self.assertTrue(all(low[k] <= p[k] <= high[k] for k in range(3)), p)

            # The same export from C++ on the same file writes the same text.
            self.assertEqual("0 /braids /braids/debris\n" + stage.GetRootLayer().ExportToString(), cpp)


    def test_fibers_past_what_the_interpreter_may_take_are_left_out_before_anything_is_made(self):
        # A million fibers: within the braid library's fixed bound, but hundreds of megabytes, more
        # than this interpreter's address-space limit leaves. The library weighs them against what the
        # process may still take before it allocates, so the braid's fibers are left out with a warning
        # instead of the export running out of memory half-way; the export itself completes.
        script = LIMIT_IN_FORCE + """
import _TrelixUsd
stage = Usd.Stage.Open(sys.argv[1])
prim = stage.GetPrimAtPath("/braids")
params = _TrelixUsd._ExportParams()
elsewhere = Usd.Stage.CreateInMemory()
params.stage = elsewhere
before = _TrelixUsd._Export(prim, params)[0]
params.stage = None
braids = _TrelixUsd.BraidCurves(prim)
braids.CreateNumFibersAttr(1000000)
code, prims = _TrelixUsd._Export(prim, params)
print(before, code, _TrelixUsd._ExportResultToString(code))
print(len(prims), [bool(p) for p in prims], [bool(_TrelixUsd.BraidCurves(p)) for p in prims])
try:
    _TrelixUsd.BraidCurves(prims[0]).GetRenderModeAttr()
    invalid = "no error"
except RuntimeError as e:
    invalid = str(e)
print(_TrelixUsd._Export(prims[0], params) == (1, []), invalid)
print(stage.GetPrimAtPath("/braids").GetTypeName(), bool(stage.GetPrimAtPath("/braids/debris")))
out = Usd.Stage.CreateInMemory()
params.stage = out
code, prims = _TrelixUsd._Export(prim, params)
print(code, [bool(p) for p in prims], bool(out.GetPrimAtPath("/braids")), bool(out.GetPrimAtPath("/braids/debris")))
print(stage.GetPrimAtPath("/braids").GetTypeName())
"""
        tmp, stage, prim = braid_stage()
        with tmp:
            lines = run_out_of_memory(self, script, [os.path.join(tmp.name, "braids.usda")]).splitlines()
        self.assertEqual(lines, [
            "0 0 ",
            "2 [True, True] [False, False]",
            "True no error",
            "BasisCurves True",
            "1 [] False False",
            "BasisCurves"])


if __name__ == "__main__":
    unittest.main()
