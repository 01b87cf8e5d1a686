"""The braid module _TrelixUsd, seen from a script through pxr and _TrelixUsd names only."""
import subprocess
import sys
import unittest

import _TrelixUsd
from pxr import Sdf, Tf, Usd, UsdGeom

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


def public_names(module):
    return {n for n in dir(module) if not (n.startswith("__") and n.endswith("__"))}


class BraidModuleTest(unittest.TestCase):
    def test_the_module_offers_exactly_the_registered_classes(self):
        self.assertEqual(public_names(_TrelixUsd), {"BraidCurves", "BraidDebris"})
        for absent in ("Tokens", "BraidDeformer", "BraidWindMotion", "LegacyBraidCurves"):
            self.assertFalse(hasattr(_TrelixUsd, absent), absent)

    def test_the_file_imported_as_libTrelixUsd_gives_the_same_names(self):
        script = ("import libTrelixUsd\nprint(libTrelixUsd.__name__)\n"
                  "print(' '.join(sorted(n for n in dir(libTrelixUsd) if not (n.startswith('__') and n.endswith('__')))))\n")
        out = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, check=True).stdout
        name, names = out.splitlines()
        self.assertEqual(name, "libTrelixUsd")
        self.assertEqual(set(names.split()), {"BraidCurves", "BraidDebris"})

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
