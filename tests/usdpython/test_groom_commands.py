"""The groom module's command bindings, through pxr and _MavoUsd names only."""
import math
import os
import re
import shutil
import subprocess
import tempfile
import unittest

import _MavoUsd
from pxr import Gf, Sdf, Tf, Usd, UsdGeom
from script_support import LIMIT_IN_FORCE, author_commands, read_back, read_back_command, run_out_of_memory, stderr_of, usage_text

CREATE_USAGE_FIRST = "Usage: Create( curvesPrim, meshPrim [,params] )\n"
EXPORT_USAGE_FIRST = "Usage: Export( furNodePrim [,params] )\n"
CREATE_USAGE = 'Usage: Create( curvesPrim, meshPrim [,params] )\n\nCreate a MavoFurNode from a set of curves (basis curves or NURBS) and a target\nskin surface (mesh).\nReturn value: the output MavoFurNode prim.\n\nParameters:\n    stage [pxr::UsdStagePtr]\n    The output stage, if different from the fur node stage.\n    default: pxr::UsdStagePtr()\n\n    numCVsPerStrand [int]\n    The output number of CVs per strand, or 0 to preserve the original CV count (average).\n    default: 0\n\n    outPrimPath [pxr::SdfPath]\n    The path to the output prim, if different from the original curves prim path.\n    default: pxr::SdfPath()\n\n'
EXPORT_USAGE = 'Usage: Export( furNodePrim [,params] )\n\nExport a MavoFurNode prim as a native BasisCurves prim.\nThis can be useful when shipping grooms to 3rd party vendors.\nReturn value: a list containing the exported prims.\n\nParameters:\n    stage [pxr::UsdStagePtr]\n    The output stage, if different from the fur node stage.\n    default: pxr::UsdStagePtr()\n\n    asCubic [bool]\n    Export cubic curves if set to true, linear curves otherwise.\n    default: true\n\n    exportRatio [float]\n    Sets the ratio of strands to be exported. A value of 0.1 means only 10% of the strands will be exported.\n    default: 1.0f\n\n    exportWidths [bool]\n    Export the strand widths, as a vertex attribute.\n    default: false\n\n    exportColors [bool]\n    Export the strand vertex colors.\n    default: false\n\n    exportDebris [bool]\n    Export any debris node as an additional point instancer.\n    default: true\n\n    interval [pxr::GfInterval]\n    Restrict the animation interval of the MavoFurNode. The exported prim will be considered to be static outside this interval.\n    default: pxr::GfInterval::GetFullInterval()\n\n    timeCodes [TimeCodes]\n    A list of time samples at which the MavoFurNode should be exported. An empty list means the fur node should be exported at any relevant time within its animation interval. Note that the output prims may contain less samples than given initially, since the strands can be static over a range of samples.\n    default: TimeCodes()\n\n    primvars [std::string]\n    A list of comma-separated primvar names to be generated.\n    default: ""\n\n    outPrimPath [pxr::SdfPath]\n    The path to the output prim, if different from the original prim path.\n    default: pxr::SdfPath()\n\n'
COMPUTE_CLUMPS_USAGE = 'Usage: ComputeClumps( furNodePrim [,params] )\n\nDetect clumps and/or extract guides from a MavoFurNode prim.\n\nWhen detecting clumps, the resulting clusters are stored on the\nMavoFurNode prim as a new ClumpRegion API schema.\n\nExtracting guide curves requires a valid ClumpRegion API to be\ndefined on the MavoFurNode prim. The resulting curves will be\ninitialised with binding attributes that are relevant for the\nMavoFurNode. The AttachDeformer command can then be used to make\nthe guide curves deform the fur.\n\nParameters:\n    stage [pxr::UsdStagePtr]\n    The output stage, if different from the fur node stage.\n    default: pxr::UsdStagePtr()\n\n    regionName [std::string]\n    The name of the ClumpRegion schema to be used.\n    default: "default"\n\n    detectClumps [bool]\n    Detect clumps and replace the attributes of the current ClumpRegion schema.\n    default: false\n\n    buildSurfaces [bool]\n    Reconstruct guide surfaces from the current ClumpRegion.\n    default: false\n\n    buildClumpCurves [int]\n    Reconstruct guide curves from the current ClumpRegion. Different reconstruction methods can be chosen according to the input value (1:average curve, 2:median strand, 3:skeleton of clump volume).\n    default: 0\n\n    strandLengthThreshold [float]\n    Consider only the strands that are longer than a ratio of the longest strand in each clump when extracting clump curves. A value of 0 means keep all strands, whereas 1 means keep only the longest strand of the clump.\n    default: 0.95f\n\n    interval [pxr::GfInterval]\n    Restrict the animation interval of the output guide prims. The exported prims will be considered to be static outside this interval.\n    default: pxr::GfInterval::GetFullInterval()\n\n    timeCodes [TimeCodes]\n    A list of time samples at which the guide prims should be exported. An empty list means the prims should be exported at any relevant time within their animation interval. Note that the output prims may contain less samples than given initially, since the strands can be static over a range of samples.\n    default: TimeCodes()\n\n    numClumps [int]\n    The number of clumps to be detected. Either numClumps or clumpsRatio must be set if detectClumps=True.\n    default: -1\n\n    clumpsRatio [float]\n    The number of clumps to be detected, as a ratio of the total number of strands. Either numClumps or clumpsRatio must be set if detectClumps=True.\n    default: -1.f\n\n    radius [float]\n    The radius to be used during clump detection. This is only relevant when clumps are recovered with the spectral method and not KMeans.\n    default: 1.f\n\n    numNgbs [int]\n    The number of neighbour strands to be used during clump detection. This is only relevant when clumps are recovered with the spectral method and not KMeans.\n    default: 8\n\n    rootTipBias [float]\n    Control how important the roots/tips are when computing the similarity between 2 strands, which is used to group the strands into clumps. A negative (resp. positive) value will cause strands to be grouped based on their shape at the root (resp. tip). 0 means the roots and tips of the strands are equally important. This is only relevant when clumps are recovered with the spectral method and not KMeans.\n    default: 0.f\n\n    clusteringMode [int]\n    Set the clustering algorithm to use when detecting clumps (0:KMeans, 1:Spectral[maxSplit], 2:Spectral[minCut]). KMeans is usually faster, but less robust with longer hairstyles. Spectral[maxSplit] gives more balanced clusters, whereas Spectral[minCut] is better at isolating singular strand shapes.\n    default: 0\n\n    numIterKMeans [int]\n    The number of iteration to be used in the KMeans algorithm. This is only relevant when useKMeans=True.\n    default: 20\n\n    strandModeKMeans [int]\n    Indicate which part(s) of the strands should be considered when detecting clumps using KMeans. The relevant sections of a strand are given a value and must be summed together according to: 1(root) + 2(midpoint) + 4(tip).\n    default: 7\n\n    outPrimPath [pxr::SdfPath]\n    The path to the resulting guide curves/surfaces. It can be either absolute or relative to the MavoFurNode prim.\n    default: pxr::SdfPath("deformer")\n\n'
ATTACH_DEFORMER_USAGE = 'Usage: AttachDeformer( furNodePrim, skinningNodePrim [,params] )\n\nAttach guide curves/surfaces to a MavoFurNode prim .\nThis allows the curves/surfaces to deform the strands.\n\nThe guide primitives must have a valid SkinningNode API schema applied.\nThe SkinningNode API schema contains relevant binding information that\nallows the Mavo procedural to compute the correct deformation.\n\nIt is advised to use the ComputeClumps command to extract the appropriate\nguide prims since this ensures the SkinningNode API schema will be present.\n\nParameters:\n    stage [pxr::UsdStagePtr]\n    The output stage, if different from the fur node stage.\n    default: pxr::UsdStagePtr()\n\n    detachExisting [bool]\n    Detach any skinning primitive that is currently attached to the fur node.\n    default: true\n\n    updateBindings [bool]\n    Recompute the bindings between the fur node and the guide prim.\n    default: true\n\n    bindPoseTime [double]\n    The time at which the bind poses should be extracted from the fur node\nand the skinning node prims.\n    default: pxr::UsdTimeCode::EarliestTime().GetValue()\n\n'


def open_looks_in_variant_a(folder):
    """A stage whose /x has the variant set "look" of the empty variants a (selected) and b, and
    the prim /x/keep, opened from a copy in folder (a layer opened once stays registered with its
    edits) with variant a as its edit target; and its layer."""
    looks = shutil.copy(os.path.join(os.environ["MAVO_SOURCE_DIR"], "fuzz/usdareader/seeds/looks.usda"), folder)
    stage = Usd.Stage.Open(looks)
    layer = stage.GetRootLayer()
    stage.SetEditTarget(Usd.EditTarget.ForLocalDirectVariant(layer, Sdf.Path("/x{look=a}")))
    return stage, layer


def guides_into(stage):
    """ComputeClumps' parameters for two clumps detected and their median guides built at /x/guides
    of stage."""
    params = _MavoUsd._ComputeClumpsParams()
    params.detectClumps = True
    params.numClumps = 2
    params.buildClumpCurves = 1
    params.outPrimPath = Sdf.Path("/x/guides")
    params.stage = stage
    return params


def exported(test, fur, params):
    """_MavoUsd._Export(fur, params), and what it wrote read back from the stage it wrote into: the
    prims it returns are there, and no other prim is new there or below them."""
    stage = params.stage or fur.GetStage()
    return read_back_command(test, stage, lambda: _MavoUsd._Export(fur, params),
                             lambda result: result[1] if result[0] == 0 else None)


def clumps_built(test, fur, params):
    """_MavoUsd._ComputeClumps(fur, params), and what it wrote read back from the stage it wrote into:
    the guides at its output path, where it builds guides, and no other new prim."""
    stage = params.stage or fur.GetStage()
    guides = [params.outPrimPath.MakeAbsolutePath(fur.GetPath())] if params.buildClumpCurves else []
    return read_back_command(test, stage, lambda: _MavoUsd._ComputeClumps(fur, params),
                             lambda code: guides if code == 0 else None)


def attach_clump_guides(test, fur):
    """Two clumps detected on fur, their average guide curves built at its child "deformer" and
    attached to it: the guides prim."""
    params = _MavoUsd._ComputeClumpsParams()
    params.detectClumps = True
    params.numClumps = 2
    params.buildClumpCurves = 1
    test.assertEqual(clumps_built(test, fur, params), 0)
    guides = fur.GetStage().GetPrimAtPath(fur.GetPath().AppendChild("deformer"))
    test.assertEqual(_MavoUsd._AttachDeformer(fur, guides, _MavoUsd._AttachDeformerParams()), 0)
    return guides


def build_curves_on_plane(stage, points, counts, mesh_path="/Mesh", curves_path="/groom"):
    """A 2 x 2 plane in z = 0 (at mesh_path) and cubic curves (at curves_path) of the given points
    and point counts rising from it."""
    mesh = UsdGeom.Mesh.Define(stage, mesh_path)
    mesh.CreatePointsAttr([(x, y, 0) for y in range(3) for x in range(3)])
    mesh.CreateFaceVertexCountsAttr([4] * 4)
    mesh.CreateFaceVertexIndicesAttr([c for y in range(2) for x in range(2)
                                      for c in (y * 3 + x, y * 3 + x + 1, (y + 1) * 3 + x + 1, (y + 1) * 3 + x)])
    curves = UsdGeom.BasisCurves.Define(stage, curves_path)
    curves.CreatePointsAttr(points)
    curves.CreateCurveVertexCountsAttr(counts)
    curves.CreateTypeAttr("cubic")
    curves.CreateBasisAttr("bspline")
    curves.CreateWrapAttr("nonperiodic")
    return curves.GetPrim(), mesh.GetPrim()


def build_input(stage):
    """A 2 x 2 plane in z = 0 and three cubic curves rising from it."""
    points = []
    for i in range(3):
        for k in range(4):
            t = k / 3.0
            points.append((0.3 + 0.6 * i + 0.1 * t * t, 0.5 + 0.05 * t, t))
    return build_curves_on_plane(stage, points, [4, 4, 4])


def build_dense_input(stage, side):
    """The plane of build_input under side x side straight cubic curves rising from it."""
    points = []
    for i in range(side * side):
        x, y = 0.05 + 1.9 * (i % side) / side, 0.05 + 1.9 * (i // side) / side
        points.extend((x, y, k / 3.0) for k in range(4))
    return build_curves_on_plane(stage, points, [4] * (side * side))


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

    def test_compute_clumps_params_defaults_read_back_as_the_struct_has_them(self):
        p = _MavoUsd._ComputeClumpsParams()
        names = ["stage", "regionName", "detectClumps", "buildSurfaces", "buildClumpCurves",
                 "strandLengthThreshold", "interval", "timeCodes", "numClumps", "clumpsRatio", "radius",
                 "numNgbs", "rootTipBias", "clusteringMode", "numIterKMeans", "strandModeKMeans", "outPrimPath"]
        self.assertEqual({n for n in dir(p) if not n.startswith("_")}, set(names))
        self.assertIsNone(p.stage)
        self.assertEqual(p.regionName, "default")
        self.assertIs(p.detectClumps, False)
        self.assertIs(p.buildSurfaces, False)
        self.assertEqual(p.buildClumpCurves, 0)
        self.assertEqual(p.strandLengthThreshold, 0.949999988079071)
        self.assertEqual(p.interval, Gf.Interval.GetFullInterval())
        self.assertEqual(p.timeCodes, [])
        self.assertEqual((p.numClumps, p.clumpsRatio, p.radius, p.numNgbs, p.rootTipBias),
                         (-1, -1.0, 1.0, 8, 0.0))
        self.assertEqual((p.clusteringMode, p.numIterKMeans, p.strandModeKMeans), (0, 20, 7))
        self.assertEqual(p.outPrimPath, Sdf.Path("deformer"))
        p.clumpsRatio = 0.1
        self.assertEqual(p.clumpsRatio, 0.10000000149011612, "a 32-bit float field")
        with self.assertRaises(TypeError):
            _MavoUsd._ComputeClumpsParams(numClumps=3)

    def test_attach_deformer_params_defaults_and_assignment(self):
        p = _MavoUsd._AttachDeformerParams()
        self.assertEqual({n for n in dir(p) if not n.startswith("_")},
                         {"stage", "detachExisting", "updateBindings", "bindPoseTime"})
        self.assertIsNone(p.stage)
        self.assertIs(p.detachExisting, True)
        self.assertIs(p.updateBindings, True)
        self.assertEqual(p.bindPoseTime, -1.7976931348623157e+308)
        p.bindPoseTime = 1
        self.assertIsInstance(p.bindPoseTime, float)
        self.assertEqual(p.bindPoseTime, 1.0)
        with self.assertRaises(TypeError):
            _MavoUsd._AttachDeformerParams(detachExisting=False)

    def test_reading_a_field_hands_out_a_copy(self):
        p = _MavoUsd._ExportParams()
        p.timeCodes.append(3.0)
        self.assertEqual(p.timeCodes, [])
        # The bounds are read-only, as in USD; the copy changes through SetMin.
        with self.assertRaises(AttributeError):
            p.interval.min = 0.0
        p.interval.SetMin(0.0)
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
        code, prims = read_back_command(self, stage, lambda: _MavoUsd._Export(furNode=prim, params=_MavoUsd._ExportParams()),
                                        lambda result: result[1])
        self.assertEqual(code, 0)

    def test_usage_texts(self):
        create = usage_text(self, _MavoUsd._Create)
        self.assertTrue(create.startswith(CREATE_USAGE_FIRST), create)
        self.assertTrue(create.endswith("    default: pxr::SdfPath()\n\n"), create)
        export = usage_text(self, _MavoUsd._Export)
        self.assertTrue(export.startswith(EXPORT_USAGE_FIRST), export)
        self.assertIn("    default: \"\"\n", export)
        self.assertIn("Return value: a list containing the exported prims.\n", export)
        self.assertTrue(export.endswith("    default: pxr::SdfPath()\n\n"), export)
        self.assertFalse(_MavoUsd._CreateResultToString.__doc__)

    def test_usage_texts_whole(self):
        # Boost.Python may append the signature after the text it was given.
        self.assertEqual(usage_text(self, _MavoUsd._Create)[:len(CREATE_USAGE)], CREATE_USAGE)
        self.assertEqual(usage_text(self, _MavoUsd._Export)[:len(EXPORT_USAGE)], EXPORT_USAGE)


    def test_usage_texts_of_compute_clumps_and_attach_deformer(self):
        # Boost.Python may append the signature after the text it was given.
        self.assertEqual(usage_text(self, _MavoUsd._ComputeClumps)[:len(COMPUTE_CLUMPS_USAGE)], COMPUTE_CLUMPS_USAGE)
        self.assertEqual(usage_text(self, _MavoUsd._AttachDeformer)[:len(ATTACH_DEFORMER_USAGE)], ATTACH_DEFORMER_USAGE)

class ResultTextTest(unittest.TestCase):
    def test_texts_of_the_tables_and_empty_outside_them(self):
        create = ["", "Invalid input curves prim", "Invalid input mesh prim", "Could not create output prim",
                  "Unable to convert curves to strands"]
        export = ["", "Invalid input prim", "Could not create output prim", "Failed to execute procedural",
                  "Invalid parameter"]
        for code, text in enumerate(create):
            self.assertEqual(_MavoUsd._CreateResultToString(code), text)
        for code, text in enumerate(export):
            self.assertEqual(_MavoUsd._ExportResultToString(resultCode=code), text)
        for code in (-1, 5, 1 << 20):
            self.assertEqual(_MavoUsd._CreateResultToString(code), "")
        for code in (-1, 6, 1 << 20):
            self.assertEqual(_MavoUsd._ExportResultToString(code), "")
        clumps = ["", "Invalid fur node", "Could not find clump region", "Invalid clumping data",
                  "Could not create output prim", "Failed to execute procedural", "Invalid parameter"]
        attach = ["", "Invalid fur node", "Invalid skinning node", "Failed to execute procedural",
                  "Could not create output prim", "Invalid parameter"]
        for code, text in enumerate(clumps):
            self.assertEqual(_MavoUsd._ComputeClumpsResultToString(code), text)
        for code, text in enumerate(attach):
            self.assertEqual(_MavoUsd._AttachDeformerResultToString(resultCode=code), text)
        for code in (-1, 7, 1 << 20):
            self.assertEqual(_MavoUsd._ComputeClumpsResultToString(code), "")
        for code in (-1, 6, 1 << 20):
            self.assertEqual(_MavoUsd._AttachDeformerResultToString(code), "")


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
        with self.assertRaisesRegex(RuntimeError, "Accessed schema on invalid prim"):
            _MavoUsd.FurNode(prim).GetWidthAttr()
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
        code, prims = exported(self, fur, params)
        self.assertEqual(code, 0, _MavoUsd._ExportResultToString(code))
        self.assertIsInstance(prims, list)
        self.assertEqual(prims[0].GetPath(), Sdf.Path("/groom/Exported"))
        self.assertEqual(prims[0].GetTypeName(), "BasisCurves")
        self.assertEqual(params.timeCodes, [3.0, 1.0, 1.0, 2.0], "the call leaves its parameters")
        self.assertEqual(len(UsdGeom.BasisCurves(prims[0]).GetCurveVertexCountsAttr().Get()), 3)

    def test_clumps_are_detected_guides_built_and_attached(self):
        code, fur = _MavoUsd._Create(self.curves, self.mesh, _MavoUsd._CreateParams())
        self.assertEqual(code, 0)
        # Not a fur node: code 1 whatever else is given.
        self.assertEqual(_MavoUsd._ComputeClumps(self.mesh, _MavoUsd._ComputeClumpsParams()), 1)
        self.assertEqual(_MavoUsd._AttachDeformer(self.mesh, fur, _MavoUsd._AttachDeformerParams()), 1)
        with self.assertRaises(TypeError):
            _MavoUsd._ComputeClumps(fur)
        with self.assertRaises(TypeError):
            _MavoUsd._AttachDeformer(fur, fur)
        # Guides from a region that does not exist yet.
        params = _MavoUsd._ComputeClumpsParams()
        params.buildClumpCurves = 1
        self.assertEqual(_MavoUsd._ComputeClumps(fur, params), 2)
        params.detectClumps = True
        params.numClumps = 2
        code = read_back_command(self, self.stage, lambda: _MavoUsd._ComputeClumps(params=params, furNode=fur),
                                 lambda code: [Sdf.Path("/groom/deformer")] if code == 0 else None)
        self.assertEqual(code, 0, _MavoUsd._ComputeClumpsResultToString(code))
        guides = self.stage.GetPrimAtPath("/groom/deformer")
        self.assertTrue(guides, "the guides are the fur node's child by default")
        self.assertTrue(_MavoUsd.SkinningCurves(guides))
        self.assertTrue(_MavoUsd.ClumpRegion(fur, "default"))
        code = _MavoUsd._AttachDeformer(skinningNode=guides, params=_MavoUsd._AttachDeformerParams(), furNode=fur)
        self.assertEqual(code, 0, _MavoUsd._AttachDeformerResultToString(code))
        self.assertEqual(_MavoUsd._AttachDeformer(fur, self.mesh.GetParent(), _MavoUsd._AttachDeformerParams()), 2)

    def test_a_value_a_parameter_cannot_take_is_refused_by_name_and_nothing_is_written(self):
        # Each command on the groom of three strands, with one parameter typed past what it means: the
        # call fails with its code for a parameter, a warning names the command, the prim, the
        # parameter and the value, and the layer is as it was; the same call at an ordinary value of
        # that parameter works (the refusal is the value's).
        fur = _MavoUsd._Create(self.curves, self.mesh, _MavoUsd._CreateParams())[1]
        self.assertEqual(clumps_built(self, fur, guides_into(self.stage)), 0)
        guides = self.stage.GetPrimAtPath("/x/guides")
        self.assertTrue(guides)

        other = Usd.Stage.CreateInMemory()
        curves, mesh = build_input(other)

        def create(p):
            # On curves of their own: the groom's curves prim is the fur node now.
            params = _MavoUsd._CreateParams()
            params.numCVsPerStrand = p
            params.outPrimPath = Sdf.Path("/made")
            return _MavoUsd._Create(curves, mesh, params)[0]

        def export(name):
            def call(p):
                params = _MavoUsd._ExportParams()
                setattr(params, name, p)
                params.outPrimPath = Sdf.Path("/out")
                return exported(self, fur, params)[0]
            return call

        def clumps(name):
            def call(p):
                params = guides_into(self.stage)
                params.outPrimPath = Sdf.Path("/x/again")
                setattr(params, name, p)
                return clumps_built(self, fur, params)
            return call

        def attach(p):
            params = _MavoUsd._AttachDeformerParams()
            params.bindPoseTime = p
            return _MavoUsd._AttachDeformer(fur, guides, params)

        nan, inf = float("nan"), float("inf")
        fits = "is not a value it can take (%s); nothing is done"
        invalid = "Invalid parameter"
        # (command, parameter, its call, an ordinary value, the refused values, code and its text, what
        # the warning says after the value)
        cases = [
            ("Export", "exportRatio", export("exportRatio"), 0.5, [nan, -1.0, -inf], 4, invalid,
             fits % "a share of the strands, 0 or more"),
            ("ComputeClumps", "clumpsRatio", clumps("clumpsRatio"), 0.5, [nan], 6, invalid, fits % "a number"),
            ("ComputeClumps", "radius", clumps("radius"), 0.5, [nan, -1.0], 6, invalid,
             fits % "a distance of 0 or more"),
            ("ComputeClumps", "rootTipBias", clumps("rootTipBias"), -0.5, [nan, inf, -inf], 6, invalid,
             fits % "a finite number"),
            ("ComputeClumps", "strandLengthThreshold", clumps("strandLengthThreshold"), 0.5, [nan, -0.5, 1.5], 6,
             invalid, fits % "a ratio from 0 to 1"),
            ("AttachDeformer", "bindPoseTime", attach, 1.0, [nan, inf, -inf], 5, invalid, fits % "a finite time"),
            ("Create", "numCVsPerStrand", create, 8, [2**31 - 1], 4, "Unable to convert curves to strands",
             "gives strands of 2147483647 vertices, of which a groom holds at most 2; the curves are 3; "
             "nothing is made"),
            ("ComputeClumps", "numClumps", clumps("numClumps"), 2, [0, -1], 2, "Could not find clump region",
             "and clumpsRatio -1 ask for no clumps; none are detected"),
        ]
        texts = {"Export": _MavoUsd._ExportResultToString, "ComputeClumps": _MavoUsd._ComputeClumpsResultToString,
                 "AttachDeformer": _MavoUsd._AttachDeformerResultToString, "Create": _MavoUsd._CreateResultToString}
        for command, name, call, ordinary, refused, wanted, meaning, said in cases:
            for value in refused:
                with self.subTest(parameter=name, value=value):
                    before = [s.GetRootLayer().ExportToString() for s in (self.stage, other)]
                    code, text = stderr_of(lambda: call(value))
                    self.assertEqual(code, wanted, text)
                    self.assertEqual(texts[command](code), meaning)
                    typed = "%d" % value if isinstance(value, int) else "%g" % value
                    self.assertIn("%s - /groom: %s %s %s" % (command, name, typed, said), text)
                    self.assertEqual([s.GetRootLayer().ExportToString() for s in (self.stage, other)], before,
                                     "nothing is written")
            with self.subTest(parameter=name, value=ordinary):
                code, text = stderr_of(lambda: call(ordinary))
                self.assertEqual(code, 0, text)
                self.assertNotIn(name, text)

    def test_kmeans_iterations_past_the_bound_are_said_and_run_as_the_bound(self):
        # K-means stops once no strand changes clump, and runs at most 1000 iterations: the largest
        # count is said on stderr and gives the clumps of 1000.
        curves, mesh = build_dense_input(self.stage, 12)
        code, fur = _MavoUsd._Create(curves, mesh, _MavoUsd._CreateParams())
        self.assertEqual(code, 0, _MavoUsd._CreateResultToString(code))
        ids = {}
        for count in (1000, 2**31 - 1):
            params = _MavoUsd._ComputeClumpsParams()
            params.detectClumps = True
            params.numClumps = 7
            params.numIterKMeans = count
            code, text = stderr_of(lambda: clumps_built(self, fur, params))
            self.assertEqual(code, 0, _MavoUsd._ComputeClumpsResultToString(code))
            ids[count] = list(fur.GetAttribute("clumps:default:clumpIDs").Get())
            said = "numIterKMeans %d is more than the 1000 k-means iterations run; 1000 are run" % count
            self.assertEqual(said in text, count > 1000, text)
        self.assertEqual(len(ids[1000]), 144)
        self.assertEqual(len(set(ids[1000])), 7)
        self.assertEqual(ids[2**31 - 1], ids[1000])

    def test_a_groom_that_cannot_be_evaluated_gives_no_clumps_as_it_gives_no_export(self):
        # Guides bound to the fur node, whose bind pose then loses all but one point: the skinning
        # cannot be applied at any time, so the export fails and clumps of the undeformed strands
        # would be of a groom the fur node never shows.
        code, fur = _MavoUsd._Create(self.curves, self.mesh, _MavoUsd._CreateParams())
        self.assertEqual(code, 0)
        def clumps(count, out):
            p = _MavoUsd._ComputeClumpsParams()
            p.detectClumps = True
            p.numClumps = count
            p.buildClumpCurves = 1
            p.outPrimPath = Sdf.Path(out)
            return p
        self.assertEqual(clumps_built(self, fur, clumps(2, "deformer")), 0)
        guides = self.stage.GetPrimAtPath("/groom/deformer")
        self.assertEqual(_MavoUsd._AttachDeformer(fur, guides, _MavoUsd._AttachDeformerParams()), 0)
        bind = guides.GetAttribute("mavoSkinning:bindings:bindPosePoints")
        self.assertGreater(len(bind.Get()), 1)
        first = bind.Get()[0]
        bind.Set([(first[0], first[1], first[2])])
        self.assertEqual(_MavoUsd._Export(fur, _MavoUsd._ExportParams())[0], 3)
        region = fur.GetAttribute("clumps:default:clumpIDs").Get()
        before = self.stage.ExportToString()
        # Nor can a bind pose be fitted to it.
        code = _MavoUsd._AttachDeformer(fur, guides, _MavoUsd._AttachDeformerParams())
        self.assertEqual(code, 3)
        self.assertEqual(_MavoUsd._AttachDeformerResultToString(code), "Failed to execute procedural")
        self.assertEqual(self.stage.ExportToString(), before, "nothing is written")
        for target in (None, Usd.Stage.CreateInMemory()):
            params = clumps(3, "/clumpGuides")
            if target is not None:
                params.stage = target
            code = _MavoUsd._ComputeClumps(fur, params)
            self.assertEqual(code, 5)
            self.assertEqual(_MavoUsd._ComputeClumpsResultToString(code), "Failed to execute procedural")
            self.assertEqual(self.stage.ExportToString(), before, "nothing is written")
            self.assertEqual(list(fur.GetAttribute("clumps:default:clumpIDs").Get()), list(region))
            if target is not None:
                self.assertFalse(target.GetPrimAtPath("/clumpGuides"))
                self.assertFalse(target.GetPrimAtPath("/groom"))

    def test_an_export_over_times_the_guides_cannot_pose_the_groom_at_fails_and_names_the_time(self):
        # The groom deformed by its clump guides, whose points are time samples over frames 1 to 4:
        # every frame exports while the guides hold; guides cut to one point at frame 2 or 3, or
        # with a point that is not a number at frame 3, fail the export there with code 3, a warning
        # that names the deformer, the time and why, and nothing written; the guides ComputeClumps
        # builds over the same frames fail alike with code 5. What is written reads back whole at
        # every frame.
        code, fur = _MavoUsd._Create(self.curves, self.mesh, _MavoUsd._CreateParams())
        self.assertEqual(code, 0)
        guides = attach_clump_guides(self, fur)
        points = guides.GetAttribute("points")
        rest = [tuple(p) for p in points.Get()]
        nan = float("nan")
        one_point = "the guides hold 1 points where their binding has %d" % len(rest)
        cases = [({}, None), ({2: rest[:1]}, ("2", one_point)), ({3: rest[:1]}, ("3", one_point)),
                 ({3: [(nan, p[1], p[2]) if i == 1 else p for i, p in enumerate(rest)]},
                  ("3", "the guides' point 1 is not finite"))]
        for broken, said in cases:
            for frame in (1, 2, 3, 4):
                lifted = [(x, y, z + 0.1 * frame * (z > 0.5)) for x, y, z in rest]
                points.Set(broken.get(frame, lifted), frame)
            # Into a stage of their own, so that what they write is read back apart from the input,
            # which is broken on purpose.
            target = Usd.Stage.CreateInMemory()
            export = _MavoUsd._ExportParams()
            export.timeCodes = [1, 2, 3, 4]
            export.outPrimPath = Sdf.Path("/out")
            export.stage = target
            clumps = _MavoUsd._ComputeClumpsParams()
            clumps.buildClumpCurves = 1
            clumps.timeCodes = [1, 2, 3, 4]
            clumps.outPrimPath = Sdf.Path("/laterGuides")
            clumps.stage = target
            before = self.stage.GetRootLayer().ExportToString()
            (code, prims), text = stderr_of(lambda: _MavoUsd._Export(fur, export))
            clumps_code, clumps_text = stderr_of(lambda: _MavoUsd._ComputeClumps(fur, clumps))
            # Whatever was written is consistent at each of its frames, and is what the commands say.
            reported = list(prims) + ([Sdf.Path("/laterGuides")] if clumps_code == 0 else [])
            curves, samples = read_back(self, target.GetRootLayer(), reported)
            self.assertEqual(self.stage.GetRootLayer().ExportToString(), before, "the input stage is left alone")
            if said is None:
                self.assertEqual(code, 0, text)
                self.assertEqual(clumps_code, 0, clumps_text)
                for path in ("/out.points", "/laterGuides.points"):
                    written = target.GetAttributeAtPath(path)
                    self.assertEqual(written.GetTimeSamples(), [1.0, 2.0, 3.0, 4.0], path)
                    frames = [written.Get(t) for t in (1, 2, 3, 4)]
                    self.assertTrue(all(a != b for a, b in zip(frames, frames[1:])), "each frame its own pose")
                    self.assertTrue(all(math.isfinite(c) for f in frames for p in f for c in p))
                self.assertNotIn("cannot pose", text + clumps_text)
                # The export and the guides, each at the 4 frames.
                self.assertEqual(sorted(curves), ["/laterGuides", "/out"])
                self.assertEqual(samples, 8)
                continue
            self.assertEqual(code, 3, text)
            self.assertEqual(_MavoUsd._ExportResultToString(code), "Failed to execute procedural")
            self.assertIn("/groom: the deformer /groom/deformer cannot pose the groom at time %s: %s" % said, text)
            self.assertIn("/groom cannot be evaluated at time %s; nothing is exported" % said[0], text)
            self.assertEqual(clumps_code, 5, clumps_text)
            self.assertIn("/groom: the deformer /groom/deformer cannot pose the groom at time %s: %s" % said,
                          clumps_text)
            for path in ("/out", "/laterGuides", "/groom"):
                self.assertFalse(target.GetPrimAtPath(path), "nothing is written: %s" % path)

    def test_a_groom_whose_growth_mesh_is_below_an_inactive_prim_does_not_export(self):
        # The growth mesh /geo/Mesh: the export works while /geo is active; once /geo is inactive the
        # mesh is not on the stage (as in USD 21.08), so the groom cannot be evaluated: code 3 and
        # nothing written.
        stage = Usd.Stage.CreateInMemory()
        points = [(0.5 + 0.5 * i, 0.5, k / 3.0) for i in range(3) for k in range(4)]
        curves, mesh = build_curves_on_plane(stage, points, [4, 4, 4], mesh_path="/geo/Mesh")
        code, fur = _MavoUsd._Create(curves, mesh, _MavoUsd._CreateParams())
        self.assertEqual(code, 0, _MavoUsd._CreateResultToString(code))
        export = _MavoUsd._ExportParams()
        export.outPrimPath = Sdf.Path("/out")
        self.assertEqual(exported(self, fur, export)[0], 0)
        stage.GetPrimAtPath("/geo").SetActive(False)
        self.assertFalse(stage.GetPrimAtPath("/geo/Mesh"))
        export.outPrimPath = Sdf.Path("/again")
        self.assertEqual(_MavoUsd._Export(fur, export), (3, []))
        self.assertFalse(stage.GetPrimAtPath("/again"))

    def test_an_output_path_that_names_no_prim_fails_with_the_commands_code_and_writes_nothing(self):
        # The pseudo-root, a property and a variant selection name no prim USD can define (it raises
        # for them): each command refuses the path by name with its code, rather than leaving USD's
        # error to its caller as an exception, and the layer is as it was.
        inputs_stage = Usd.Stage.CreateInMemory()
        inputs = build_input(inputs_stage)
        fur = _MavoUsd._Create(self.curves, self.mesh, _MavoUsd._CreateParams())[1]
        before = self.stage.GetRootLayer().ExportToString()

        def create(path):
            p = _MavoUsd._CreateParams()
            p.outPrimPath, p.stage = Sdf.Path(path), self.stage
            return _MavoUsd._Create(*inputs, p)[0]

        def export(path):
            p = _MavoUsd._ExportParams()
            p.outPrimPath = Sdf.Path(path)
            return _MavoUsd._Export(fur, p)[0]

        def clumps(path):
            p = _MavoUsd._ComputeClumpsParams()
            p.detectClumps, p.numClumps, p.buildClumpCurves, p.outPrimPath = True, 2, 1, Sdf.Path(path)
            return _MavoUsd._ComputeClumps(fur, p)

        for path in ("/", "/out.points", "/out.a:b", "/x{v=a}"):
            for name, call, wanted in (("Create", create, 3), ("Export", export, 2), ("ComputeClumps", clumps, 4)):
                code, text = stderr_of(lambda: call(path))
                self.assertEqual(code, wanted, (name, path, text))
                self.assertIn("%s - " % name, text)
                self.assertIn("outPrimPath <%s> names no prim that can be defined" % path, text)
                self.assertEqual(self.stage.GetRootLayer().ExportToString(), before, (name, path))

    def test_an_output_below_an_inactive_prim_is_refused_by_name_and_nothing_is_written(self):
        # /off is inactive: an output below it would not be on the stage once written. Each command
        # refuses it, naming the prim, and leaves the layer as it was.
        fur = _MavoUsd._Create(self.curves, self.mesh, _MavoUsd._CreateParams())[1]
        self.stage.DefinePrim("/off").SetActive(False)
        before = self.stage.GetRootLayer().ExportToString()
        export = _MavoUsd._ExportParams()
        export.outPrimPath = Sdf.Path("/off/out")
        clumps = _MavoUsd._ComputeClumpsParams()
        clumps.detectClumps = True
        clumps.numClumps = 2
        clumps.buildClumpCurves = 1
        clumps.outPrimPath = Sdf.Path("/off/guides")
        cases = [(lambda: _MavoUsd._Export(fur, export)[0], 2, "/off/out"),
                 (lambda: _MavoUsd._ComputeClumps(fur, clumps), 4, "/off/guides")]
        for call, wanted, path in cases:
            code, text = stderr_of(call)
            self.assertEqual(code, wanted, text)
            self.assertIn("cannot be written on the target stage: /off is inactive; nothing is written", text)
            self.assertFalse(self.stage.GetPrimAtPath(path))
            self.assertEqual(self.stage.GetRootLayer().ExportToString(), before, path)

    def test_commands_through_an_edit_target_with_a_time_offset_write_at_the_layers_times(self):
        # The root layer over shot.usda with offset 10, the groom and its guides (animated over frames
        # 1 to 4) in the root, and shot the edit target: the export, and the guides ComputeClumps
        # builds over frames 1 and 2, compose at the frames they were made for, as the same commands
        # write into a stage without an offset, and shot holds them at its own times: 10 before, and
        # scaled by the root's 24 time codes per second over shot's own rate.
        def animated_groom(stage):
            curves, mesh = build_input(stage)
            fur = _MavoUsd._Create(curves, mesh, _MavoUsd._CreateParams())[1]
            points = attach_clump_guides(self, fur).GetAttribute("points")
            rest = [tuple(p) for p in points.Get()]
            for frame in (1, 2, 3, 4):
                points.Set([(x + 0.05 * frame * z, y, z) for x, y, z in rest], frame)
            return fur

        def run(stage, fur):
            export = _MavoUsd._ExportParams()
            export.timeCodes = [1, 2]
            export.outPrimPath = Sdf.Path("/out")
            code, prims = exported(self, fur, export)
            self.assertEqual(code, 0, _MavoUsd._ExportResultToString(code))
            clumps = _MavoUsd._ComputeClumpsParams()
            clumps.buildClumpCurves = 1
            clumps.timeCodes = [1, 2]
            clumps.outPrimPath = Sdf.Path("/moreGuides")
            code = clumps_built(self, fur, clumps)
            self.assertEqual(code, 0, _MavoUsd._ComputeClumpsResultToString(code))
            return {path: [stage.GetAttributeAtPath(path).Get(t) for t in (1, 2)]
                    for path in ("/out.points", "/moreGuides.points")}

        fresh = Usd.Stage.CreateInMemory()
        wanted = run(fresh, animated_groom(fresh))
        # shot's header, and the times of its samples.
        for header, times in (("", {"-9", "-8"}), ("(\n    timeCodesPerSecond = 48\n)\n", {"-18", "-16"}),
                              ("(\n    framesPerSecond = 12\n)\n", {"-4.5", "-4"})):
            with self.subTest(shot=header), tempfile.TemporaryDirectory() as folder:
                with open(os.path.join(folder, "shot.usda"), "w") as f:
                    f.write("#usda 1.0\n" + header)
                root = os.path.join(folder, "root.usda")
                with open(root, "w") as f:
                    f.write("#usda 1.0\n(\n    subLayers = [\n        @shot.usda@ (offset = 10)\n    ]\n)\n")
                stage = Usd.Stage.Open(root)
                fur = animated_groom(stage)
                shot = stage.GetLayerStack()[-1]
                stage.SetEditTarget(stage.GetEditTargetForLocalLayer(shot))
                got = run(stage, fur)
                for path in wanted:
                    self.assertNotEqual(wanted[path][0], wanted[path][1], "%s moves between the frames" % path)
                    self.assertEqual(got[path], wanted[path], path)
                # Every sample shot holds, the export's and the guides', at the layer times of 1 and 2.
                text = shot.ExportToString()
                self.assertIn("def BasisCurves \"out\"", text)
                self.assertEqual(set(re.findall(r"^\s*(-?[0-9.]+): ", text, re.M)), times, text[:2000])
                self.assertEqual(stage.GetAttributeAtPath("/out.points").GetTimeSamples(), [1.0, 2.0])

    def test_commands_reading_a_groom_through_a_payload_with_a_time_offset_read_its_layers_times(self):
        # The groom, its growth mesh and its guides (either animated over frames 1 to 4) under /asset
        # of asset.usda, brought in at /shot by a payload with offset 10 and scale 2 from a sublayer at
        # offset -4: stage time 2t + 6 is the asset's frame t. The export and the guides ComputeClumps
        # builds at stage times 8 and 10 are the asset's frames 1 and 2, as the same commands give on
        # the asset's own stage at 1 and 2. With shot at 12 time codes per second (the asset and the
        # root at 24), the asset's times are halved into shot's and shot's doubled into the root's:
        # stage time 2t + 16.
        def run(fur, times):
            target = Usd.Stage.CreateInMemory()
            export = _MavoUsd._ExportParams()
            export.timeCodes = times
            export.outPrimPath = Sdf.Path("/out")
            export.stage = target
            code, prims = exported(self, fur, export)
            self.assertEqual(code, 0, _MavoUsd._ExportResultToString(code))
            clumps = _MavoUsd._ComputeClumpsParams()
            clumps.buildClumpCurves = 1
            clumps.timeCodes = times
            clumps.outPrimPath = Sdf.Path("/moreGuides")
            clumps.stage = target
            code = clumps_built(self, fur, clumps)
            self.assertEqual(code, 0, _MavoUsd._ComputeClumpsResultToString(code))
            got = {}
            for path in ("/out.points", "/moreGuides.points"):
                attr = target.GetAttributeAtPath(path)
                self.assertEqual(attr.GetTimeSamples(), list(times), path)
                got[path] = [attr.Get(t) for t in times]
            return got

        for moving in ("guides", "mesh"):
            with self.subTest(moving=moving), tempfile.TemporaryDirectory() as folder:
                asset = Usd.Stage.CreateInMemory()
                points = [(0.3 + 0.6 * i + 0.1 * k * k / 9.0, 0.5, k / 3.0) for i in range(3) for k in range(4)]
                curves, mesh = build_curves_on_plane(asset, points, [4, 4, 4], mesh_path="/asset/Mesh",
                                                     curves_path="/asset/groom")
                fur = _MavoUsd._Create(curves, mesh, _MavoUsd._CreateParams())[1]
                guides = attach_clump_guides(self, fur)
                # Either the guides bend or the growth mesh rises, frame by frame.
                attr = (guides if moving == "guides" else mesh).GetAttribute("points")
                rest = [tuple(p) for p in attr.Get()]
                for frame in (1, 2, 3, 4):
                    attr.Set([(x + 0.05 * frame * z, y, z) if moving == "guides" else (x, y, z + 0.1 * frame)
                              for x, y, z in rest], frame)
                asset.GetRootLayer().Export(os.path.join(folder, "asset.usda"))
                wanted = run(fur, [1, 2])
                for n, (header, to_stage) in enumerate((("", lambda t: 2 * t + 6),
                                                        ("(\n    timeCodesPerSecond = 12\n)\n", lambda t: 2 * t + 16))):
                    with open(os.path.join(folder, "shot%d.usda" % n), "w") as f:
                        f.write('#usda 1.0\n%s\ndef "shot" (\n    prepend payload = @asset.usda@</asset> '
                                "(offset = 10; scale = 2)\n)\n{\n}\n" % header)
                    root = os.path.join(folder, "root%d.usda" % n)
                    with open(root, "w") as f:
                        f.write("#usda 1.0\n(\n    subLayers = [\n        @shot%d.usda@ (offset = -4)\n    ]\n)\n" % n)
                    stage = Usd.Stage.Open(root)
                    shot_fur = stage.GetPrimAtPath("/shot/groom")
                    self.assertTrue(shot_fur)
                    moved = "/shot/groom/deformer.points" if moving == "guides" else "/shot/Mesh.points"
                    self.assertEqual(stage.GetAttributeAtPath(moved).GetTimeSamples(), [to_stage(t) for t in (1, 2, 3, 4)])
                    got = run(shot_fur, [to_stage(1), to_stage(2)])
                    for path in wanted:
                        self.assertNotEqual(wanted[path][0], wanted[path][1], "%s moves between the frames" % path)
                        self.assertEqual(got[path], wanted[path], (path, header))

    def test_an_output_a_stronger_layer_holds_as_another_type_fails_and_leaves_the_layer_as_it_was(self):
        # The target's root layer holds each command's output path as a Mesh over its sublayer, the
        # edit target: what the command writes there composes as that Mesh, which only the merge
        # shows. The command fails and the sublayer is as before it, the clump region the detection
        # wrote on the fur node included; written through the root layer instead, the same call
        # gives its output.
        # The curves a fur node is made of become that node: the creates start from their own.
        inputs_stage = Usd.Stage.CreateInMemory()
        inputs = build_input(inputs_stage)
        code, fur = _MavoUsd._Create(self.curves, self.mesh, _MavoUsd._CreateParams())
        self.assertEqual(code, 0)

        def create(path, stage):
            p = _MavoUsd._CreateParams()
            p.outPrimPath, p.stage = Sdf.Path(path), stage
            return _MavoUsd._Create(*inputs, p)[0]

        def export(path, stage):
            p = _MavoUsd._ExportParams()
            p.outPrimPath, p.stage = Sdf.Path(path), stage
            return exported(self, fur, p)[0]

        def clumps(path, stage):
            p = guides_into(stage)
            p.outPrimPath = Sdf.Path(path)
            return clumps_built(self, fur, p)

        curves = lambda prim: prim.GetTypeName() == "BasisCurves"
        cases = [
            (create, 3, _MavoUsd._CreateResultToString, lambda prim: bool(_MavoUsd.FurNode(prim))),
            (export, 2, _MavoUsd._ExportResultToString, curves),
            (clumps, 4, _MavoUsd._ComputeClumpsResultToString, curves),
        ]
        source = self.stage.GetRootLayer().ExportToString()
        with tempfile.TemporaryDirectory() as d:
            with open(os.path.join(d, "weak.usda"), "w") as f:
                f.write("#usda 1.0\n")
            meshes = "".join('    over Mesh "%s"\n    {\n    }\n' % run.__name__ for run, *_ in cases)
            with open(os.path.join(d, "root.usda"), "w") as f:
                f.write('#usda 1.0\n(\n    subLayers = [\n        @weak.usda@\n    ]\n)\n\nover "held"\n{\n%s}\n'
                        % meshes)
            target = Usd.Stage.Open(os.path.join(d, "root.usda"))
            root, weak = target.GetRootLayer(), target.GetLayerStack()[-1]
            self.assertTrue(weak.identifier.endswith("weak.usda"))
            for run, failed, text, written in cases:
                name = run.__name__
                path = "/held/" + name
                target.SetEditTarget(Usd.EditTarget(weak))
                self.assertEqual(target.GetPrimAtPath(path).GetTypeName(), "Mesh", name)
                before, stronger = weak.ExportToString(), root.ExportToString()
                code = run(path, target)
                self.assertEqual(code, failed, name)
                self.assertEqual(text(code), "Could not create output prim", name)
                self.assertEqual(weak.ExportToString(), before, name)
                self.assertEqual(root.ExportToString(), stronger, name)
                self.assertEqual(target.GetPrimAtPath(path).GetTypeName(), "Mesh", name)
                self.assertFalse(target.GetPrimAtPath("/groom"), name)
                self.assertEqual(self.stage.GetRootLayer().ExportToString(), source, name)
                target.SetEditTarget(Usd.EditTarget(root))
                code = run(path, target)
                self.assertEqual(code, 0, "%s: %s" % (name, text(code)))
                self.assertTrue(written(target.GetPrimAtPath(path)), name)
                self.assertEqual(weak.ExportToString(), before, name)
            self.assertTrue(target.GetPrimAtPath("/groom").GetAttribute("clumps:default:clumpIDs"))

    def test_export_to_a_separate_stage_keeps_the_fur_nodes_path(self):
        fur = _MavoUsd._Create(self.curves, self.mesh, _MavoUsd._CreateParams())[1]
        out = Usd.Stage.CreateInMemory()
        params = _MavoUsd._ExportParams()
        params.stage = out
        code, prims = exported(self, fur, params)
        self.assertEqual(code, 0)
        self.assertEqual(prims[0].GetStage(), out)
        self.assertEqual(prims[0].GetPath(), Sdf.Path("/groom"))

    def test_an_export_through_a_variants_edit_target_lands_inside_the_variant(self):
        # A stage whose /x has the variant set "look" (a selected), exported into through the
        # edit target of variant a: the prim is written inside the variant, composes while a is
        # selected and not with b, and a second export replaces the first. The prim has no spec
        # outside the variant: the second export is flattened with what the variant holds of it,
        # so the variant set the user gave it in between stays, selected.
        fur = _MavoUsd._Create(self.curves, self.mesh, _MavoUsd._CreateParams())[1]
        with tempfile.TemporaryDirectory() as d:
            out, layer = open_looks_in_variant_a(d)
            params = _MavoUsd._ExportParams()
            params.stage = out
            params.outPrimPath = Sdf.Path("/x/fur")
            for cubic in (True, False):
                params.asCubic = cubic
                code, prims = exported(self, fur, params)
                self.assertEqual(code, 0, _MavoUsd._ExportResultToString(code))
                self.assertEqual(prims[0].GetPath(), Sdf.Path("/x/fur"))
                self.assertEqual(prims[0].GetTypeName(), "BasisCurves")
                spec = layer.GetPrimAtPath("/x{look=a}fur")
                self.assertIsNotNone(spec, layer.ExportToString())
                self.assertEqual(spec.typeName, "BasisCurves")
                self.assertEqual(list(spec.attributes["curveVertexCounts"].default),
                                 list(UsdGeom.BasisCurves(prims[0]).GetCurveVertexCountsAttr().Get()))
                self.assertEqual(spec.attributes["type"].default, "cubic" if cubic else "linear")
                self.assertIsNone(layer.GetPrimAtPath("/x/fur"), layer.ExportToString())
                self.assertIsNone(layer.GetPrimAtPath("/x{look=b}fur"))
                self.assertEqual(UsdGeom.BasisCurves(prims[0]).GetTypeAttr().Get(), "cubic" if cubic else "linear")
                if cubic:
                    density = prims[0].GetVariantSets().AddVariantSet("density")
                    density.AddVariant("thin")
                    self.assertTrue(density.SetVariantSelection("thin"))
            text = layer.ExportToString()
            self.assertIn('prepend variantSets = "density"', text)
            self.assertIn('string density = "thin"', text)
            self.assertEqual(text.count('variantSet "look"'), 1, text)
            self.assertEqual(text.count('"fur"'), 1, text)
            self.assertTrue(out.GetPrimAtPath("/x/keep"), "the target's own prims stay")
            # Selected on the stage itself, outside the variant.
            out.SetEditTarget(Usd.EditTarget(layer))
            look = out.GetPrimAtPath("/x").GetVariantSet("look")
            self.assertEqual(look.GetVariantNames(), ["a", "b"])
            for selection, composes in (("b", False), ("a", True)):
                self.assertTrue(look.SetVariantSelection(selection))
                self.assertEqual(bool(out.GetPrimAtPath("/x/fur")), composes, selection)
            # The written file, opened again with each selection.
            for look, composes in (("a", True), ("b", False)):
                path = os.path.join(d, "look_%s.usda" % look)
                with open(path, "w") as f:
                    f.write(text.replace('string look = "a"', 'string look = "%s"' % look))
                again = Usd.Stage.Open(path)
                self.assertEqual(bool(again.GetPrimAtPath("/x/fur")), composes, look)
                self.assertTrue(again.GetPrimAtPath("/x/keep"))

    def test_attaching_through_a_variant_that_is_not_selected_gives_code_4_and_writes_nothing(self):
        # The fur node and its guides compose outside the variant set the edit target writes into;
        # with b selected, the binding written into variant a would bind nothing.
        fur = _MavoUsd._Create(self.curves, self.mesh, _MavoUsd._CreateParams())[1]
        clumps = guides_into(self.stage)
        clumps.outPrimPath = Sdf.Path("deformer")
        self.assertEqual(clumps_built(self, fur, clumps), 0)
        guides = self.stage.GetPrimAtPath("/groom/deformer")
        look = fur.GetVariantSets().AddVariantSet("look")
        look.AddVariant("a")
        look.AddVariant("b")
        self.assertTrue(look.SetVariantSelection("b"))
        layer = self.stage.GetRootLayer()
        variant_a = Usd.EditTarget.ForLocalDirectVariant(layer, Sdf.Path("/groom{look=a}"))
        self.stage.SetEditTarget(variant_a)
        before = self.stage.ExportToString()
        code = _MavoUsd._AttachDeformer(fur, guides, _MavoUsd._AttachDeformerParams())
        self.assertEqual(code, 4)
        self.assertEqual(_MavoUsd._AttachDeformerResultToString(code), "Could not create output prim")
        self.assertEqual(self.stage.ExportToString(), before)
        # Selected, the same edit target takes the binding.
        self.stage.SetEditTarget(Usd.EditTarget(layer))
        self.assertTrue(look.SetVariantSelection("a"))
        self.stage.SetEditTarget(variant_a)
        self.assertEqual(_MavoUsd._AttachDeformer(fur, guides, _MavoUsd._AttachDeformerParams()), 0)

    def test_a_re_export_holds_what_a_fresh_export_with_its_options_holds(self):
        # Colours and ids, then half the strands with neither: the second export leaves no colour or
        # id of the first behind, and the prim holds what the same export into an empty stage
        # writes, besides the property the user added to it, which stays.
        fur = _MavoUsd._Create(self.curves, self.mesh, _MavoUsd._CreateParams())[1]
        first = _MavoUsd._ExportParams()
        first.outPrimPath = Sdf.Path("/out")
        first.exportColors = True
        first.primvars = "id"
        self.assertEqual(exported(self, fur, first)[0], 0)
        out = self.stage.GetPrimAtPath("/out")
        self.assertEqual(len(out.GetAttribute("primvars:displayColor").Get()), 18)
        self.assertEqual(len(out.GetAttribute("primvars:id").Get()), 3)
        out.CreateAttribute("userNote", Sdf.ValueTypeNames.String).Set("kept")
        second = _MavoUsd._ExportParams()
        second.outPrimPath = Sdf.Path("/out")
        second.exportRatio = 0.5
        self.assertEqual(exported(self, fur, second)[0], 0)
        fresh = Usd.Stage.CreateInMemory()
        second.stage = fresh
        self.assertEqual(exported(self, fur, second)[0], 0)
        written = fresh.GetPrimAtPath("/out")

        def values(prim):
            return {name: prim.GetAttribute(name).Get() for name in prim.GetAuthoredPropertyNames()
                    if prim.GetAttribute(name)}
        again = values(out)
        self.assertEqual(again.pop("userNote"), "kept")
        self.assertEqual(sorted(again), sorted(values(written)))
        self.assertEqual(again, values(written))
        self.assertEqual(len(again["curveVertexCounts"]), 2)
        self.assertEqual(len(again["points"]), 12)

    def test_a_re_export_without_debris_takes_the_instancer_of_the_export_before(self):
        # A groom scattering /Rock through the debris node /Debris, exported into /out with its
        # instancer /out/debris, then without debris: the stage holds what a fresh export without
        # debris writes beside the inputs (the layer text alike), and the instancer is gone.
        def with_debris(stage):
            curves, mesh = build_input(stage)
            fur = _MavoUsd._Create(curves, mesh, _MavoUsd._CreateParams())[1]
            UsdGeom.Mesh.Define(stage, "/Rock")
            _MavoUsd.DebrisNode.Define(stage, "/Debris").CreatePrototypesRel().SetTargets([Sdf.Path("/Rock")])
            _MavoUsd.FurNode(fur).CreateDebrisNodesRel().SetTargets([Sdf.Path("/Debris")])
            return fur

        params = _MavoUsd._ExportParams()
        params.outPrimPath = Sdf.Path("/out")
        fur = with_debris(self.stage)
        code, prims = exported(self, fur, params)
        self.assertEqual([p.GetPath() for p in prims], [Sdf.Path("/out"), Sdf.Path("/out/debris")])
        self.assertEqual(self.stage.GetPrimAtPath("/out/debris").GetRelationship("prototypes").GetTargets(),
                         [Sdf.Path("/Rock")])
        params.exportDebris = False
        fresh = Usd.Stage.CreateInMemory()
        for stage, node in ((self.stage, fur), (fresh, with_debris(fresh))):
            code, prims = exported(self, node, params)
            self.assertEqual(code, 0, _MavoUsd._ExportResultToString(code))
            self.assertEqual([p.GetPath() for p in prims], [Sdf.Path("/out")])
        self.assertFalse(self.stage.GetPrimAtPath("/out/debris"))
        self.assertEqual(self.stage.GetRootLayer().ExportToString(), fresh.GetRootLayer().ExportToString())

    def test_an_export_into_a_variant_of_its_own_output_prim_defines_it_there(self):
        # The output prim /asset/fur holds the variant set the edit target writes into: the prim's
        # type and definition go on its own spec (a variant of a prim can hold neither, as USD
        # saves it), the strands inside the variant; in memory and saved alike. Create the same way.
        beside = _MavoUsd._CreateParams()
        beside.outPrimPath = Sdf.Path("/furNode")
        fur = _MavoUsd._Create(self.curves, self.mesh, beside)[1]
        text = ('#usda 1.0\ndef Xform "asset"\n{\n'
                '    def "fur" (\n        variants = {\n            string lod = "hi"\n        }\n'
                '        prepend variantSets = "lod"\n    )\n    {\n'
                '        variantSet "lod" = {\n            "hi" {\n            }\n            "lo" {\n            }\n        }\n'
                '    }\n}\n')
        with tempfile.TemporaryDirectory() as d:
            for command in ("export", "create"):
                path = os.path.join(d, command + ".usda")
                with open(path, "w") as f:
                    f.write(text)
                out = Usd.Stage.Open(path)
                layer = out.GetRootLayer()
                out.SetEditTarget(Usd.EditTarget.ForLocalDirectVariant(layer, Sdf.Path("/asset/fur{lod=hi}")))
                if command == "export":
                    params = _MavoUsd._ExportParams()
                    params.stage = out
                    params.outPrimPath = Sdf.Path("/asset/fur")
                    code, prims = exported(self, fur, params)
                    self.assertEqual(code, 0, _MavoUsd._ExportResultToString(code))
                    prim = prims[0]
                    type_name, counts = "BasisCurves", "curveVertexCounts"
                else:
                    params = _MavoUsd._CreateParams()
                    params.stage = out
                    params.outPrimPath = Sdf.Path("/asset/fur")
                    code, prim = _MavoUsd._Create(self.curves, self.mesh, params)
                    self.assertEqual(code, 0, _MavoUsd._CreateResultToString(code))
                    type_name, counts = fur.GetTypeName(), "mavoFur:groomPose:points"
                self.assertEqual(prim.GetPath(), Sdf.Path("/asset/fur"))
                out.Save()
                saved = os.path.join(d, command + "-saved.usda")
                shutil.copy(path, saved)
                again = Usd.Stage.Open(saved)
                for stage in (out, again):
                    written = stage.GetPrimAtPath("/asset/fur")
                    self.assertEqual(written.GetTypeName(), type_name, layer.ExportToString())
                    self.assertTrue(written.IsDefined())
                    self.assertIsNotNone(written.GetAttribute(counts).Get(), layer.ExportToString())
                # The strands belong to the variant: with "lo" the prim keeps its type and no strands.
                again.GetPrimAtPath("/asset/fur").GetVariantSet("lod").SetVariantSelection("lo")
                self.assertEqual(again.GetPrimAtPath("/asset/fur").GetTypeName(), type_name)
                lo = again.GetPrimAtPath("/asset/fur").GetAttribute(counts)
                self.assertTrue(not lo or lo.Get() is None)

    def test_the_commands_refuse_a_variant_edit_target_that_does_not_compose(self):
        # Variant a is the edit target while b is selected, or in a stage without /x: what the
        # commands would write there composes into nothing, so each answers its failure code and
        # writes nothing.
        beside = _MavoUsd._CreateParams()
        beside.outPrimPath = Sdf.Path("/furNode")
        fur = _MavoUsd._Create(self.curves, self.mesh, beside)[1]
        with tempfile.TemporaryDirectory() as d:
            for undo in ("select b", "no /x"):
                if undo == "select b":
                    out, layer = open_looks_in_variant_a(d)
                    variant_a = out.GetEditTarget()
                    out.SetEditTarget(Usd.EditTarget(layer))
                    out.GetPrimAtPath("/x").GetVariantSet("look").SetVariantSelection("b")
                    out.SetEditTarget(variant_a)
                else:
                    path = os.path.join(d, "other.usda")
                    with open(path, "w") as f:
                        f.write('#usda 1.0\ndef "other"\n{\n}\n')
                    out = Usd.Stage.Open(path)
                    layer = out.GetRootLayer()
                    out.SetEditTarget(Usd.EditTarget.ForLocalDirectVariant(layer, Sdf.Path("/x{look=a}")))
                before = layer.ExportToString()
                export = _MavoUsd._ExportParams()
                export.stage = out
                export.outPrimPath = Sdf.Path("/x/fur")
                code, prims = _MavoUsd._Export(fur, export)
                self.assertEqual((code, prims), (2, []), undo)
                self.assertEqual(_MavoUsd._ExportResultToString(code), "Could not create output prim")
                create = _MavoUsd._CreateParams()
                create.stage = out
                create.outPrimPath = Sdf.Path("/x/fur")
                code, prim = _MavoUsd._Create(self.curves, self.mesh, create)
                self.assertEqual(code, 3, undo)
                self.assertFalse(prim)
                code = _MavoUsd._ComputeClumps(fur, guides_into(out))
                self.assertEqual(code, 4, undo)
                self.assertEqual(_MavoUsd._ComputeClumpsResultToString(code), "Could not create output prim")
                self.assertEqual(layer.ExportToString(), before, undo)

    def test_guides_built_into_another_stage_go_through_its_variants_edit_target(self):
        # ComputeClumps authors into the other stage through the stage's own calls: the guides
        # land inside variant a as the export does.
        fur = _MavoUsd._Create(self.curves, self.mesh, _MavoUsd._CreateParams())[1]
        with tempfile.TemporaryDirectory() as d:
            out, layer = open_looks_in_variant_a(d)
            code = clumps_built(self, fur, guides_into(out))
            self.assertEqual(code, 0, _MavoUsd._ComputeClumpsResultToString(code))
            spec = layer.GetPrimAtPath("/x{look=a}guides")
            self.assertIsNotNone(spec, layer.ExportToString())
            self.assertIsNone(layer.GetPrimAtPath("/x/guides"), layer.ExportToString())
            guides = out.GetPrimAtPath("/x/guides")
            self.assertTrue(guides)
            self.assertEqual(guides.GetTypeName(), spec.typeName)
            self.assertEqual(len(UsdGeom.Curves(guides).GetCurveVertexCountsAttr().Get()), 2)

    def test_the_four_commands_author_usda_tinyusdz_reads_and_cpp_writes_alike(self):
        # The whole authoring path on one input stage, saved as a file: a fur node from the curves
        # and the mesh, two clumps and their average guide curves, the guides attached, and the
        # evaluated strands exported beside them. The program runs the same library calls in C++.
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "input.usda")
            self.stage.Export(path)
            cpp = author_commands("groom", path, "/groom", "/Mesh")
            stage = Usd.Stage.Open(path)
            code, fur = _MavoUsd._Create(stage.GetPrimAtPath("/groom"), stage.GetPrimAtPath("/Mesh"),
                                         _MavoUsd._CreateParams())
            clumps = _MavoUsd._ComputeClumpsParams()
            clumps.detectClumps = True
            clumps.numClumps = 2
            clumps.buildClumpCurves = 1
            clumped = clumps_built(self, fur, clumps)
            guides = stage.GetPrimAtPath("/groom/deformer")
            attached = _MavoUsd._AttachDeformer(fur, guides, _MavoUsd._AttachDeformerParams())
            params = _MavoUsd._ExportParams()
            params.outPrimPath = Sdf.Path("Exported")
            written, prims = exported(self, fur, params)
            self.assertEqual((code, clumped, attached, written), (0, 0, 0, 0))
            self.assertEqual([p.GetPath() for p in prims][:1], [Sdf.Path("/groom/Exported")])
            # What each step left on the stage.
            self.assertTrue(_MavoUsd.ClumpRegion(fur, "default"))
            self.assertTrue(_MavoUsd.SkinningCurves(guides))
            self.assertEqual(len(UsdGeom.BasisCurves(guides).GetCurveVertexCountsAttr().Get()), 2)
            self.assertEqual(len(UsdGeom.BasisCurves(prims[0]).GetCurveVertexCountsAttr().Get()), 3)
            # The root layer's text, as the program prints it (USD's stage export flattens the stage
            # and adds a comment naming it).
            text = stage.GetRootLayer().ExportToString()
            self.assertEqual("%d %d %d %d\n%s" % (code, clumped, attached, written, text), cpp)
            saved = os.path.join(tmp, "authored.usda")
            stage.GetRootLayer().Export(saved)
            with open(saved) as f:
                self.assertEqual(f.read(), text)
            checker = os.path.join(os.environ["MAVO_SOURCE_DIR"], "platform/usd/tools/tinyusdz/check_usda.mjs")
            result = subprocess.run(["node", checker, saved], capture_output=True, text=True)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)


    def test_exceptions_inside_the_commands_end_as_their_codes_and_the_interpreter_goes_on(self):
        # In an interpreter out of memory (past 64 MB per allocation): a conversion that needs more
        # raises MemoryError in the script (checked first); spectral detection with 2^31 - 1
        # neighbours per strand on 2116 strands, each of which may then pair with every other
        # (some 72 MB of pairs), raises inside the library, which answers 3 and keeps nothing of
        # the call, where 8 neighbours work; curves resampled to 2^30 CVs each cannot become a
        # groom: code 4, the prim of the released scratch stage tests false and the input is as it
        # was.
        script = LIMIT_IN_FORCE + """
import _MavoUsd
from test_groom_commands import build_dense_input, build_input
stage = Usd.Stage.CreateInMemory()
curves, mesh = build_dense_input(stage, 46)
code, fur = _MavoUsd._Create(curves, mesh, _MavoUsd._CreateParams())
params = _MavoUsd._ComputeClumpsParams()
params.detectClumps = True
params.numClumps = 2
params.clusteringMode = 1
params.numNgbs = 2**31 - 1
failed = _MavoUsd._ComputeClumps(fur, params)
kept = bool(_MavoUsd.ClumpRegion(fur, "default"))
params.numNgbs = 8
print(code, failed, _MavoUsd._ComputeClumpsResultToString(failed), kept, _MavoUsd._ComputeClumps(fur, params),
      bool(_MavoUsd.ClumpRegion(fur, "default")))
other = Usd.Stage.CreateInMemory()
curves, mesh = build_input(other)
huge = _MavoUsd._CreateParams()
huge.numCVsPerStrand = 2**30
code, prim = _MavoUsd._Create(curves, mesh, huge)
print(code, bool(prim), bool(_MavoUsd.FurNode(prim)), other.GetPrimAtPath("/groom").GetTypeName())
"""
        lines = run_out_of_memory(self, script).splitlines()
        self.assertEqual(lines, ["0 3 Invalid clumping data False 0 True",
                                 "4 False False BasisCurves"])

if __name__ == "__main__":
    unittest.main()
