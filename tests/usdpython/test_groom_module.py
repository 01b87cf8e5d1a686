"""The groom module _MavoUsd, seen from a script: only pxr and _MavoUsd names are used, so the
same script runs against a USD build."""
import os
import subprocess
import sys
import tempfile
import unittest

import _MavoUsd
from pxr import Gf, Sdf, Tf, Usd, UsdGeom
from script_support import read_back

REGISTERED = {"ClumpRegion", "DebrisNode", "FurNode", "SkinningCurves", "SkinningNode", "_CanApplyResult"}
# The four authoring commands, three names each.
for _command in ("AttachDeformer", "ComputeClumps", "Create", "Export"):
    REGISTERED |= {"_%sParams" % _command, "_%s" % _command, "_%sResultToString" % _command}
UNREGISTERED = {"FurGeo", "SkinningCages", "SkinningSurfaces", "Tokens"}
# What USD's module initialiser adds to every module besides Python's own attributes.
USD_ADDED = {"__MFB_FULL_PACKAGE_NAME"}

FUR_NODE_NAMES = [
    "mavoFur:groomFilePath", "strands:width", "strands:tipScale", "strands:tipScaleOffset",
    "strands:rootExtension:length", "strands:rootExtension:minSurfaceAngle", "drawing:rootColor",
    "drawing:tipColor", "drawing:displayProperty", "animation:deformationMode", "visibility:densityScale",
    "visibility:zappedStrands", "render:localDensity:radius", "render:localDensity:fractionOfStrands",
    "render:localDensity:sourcePose", "render:localDeformation:radius", "reduction:vertexRatio",
    "reduction:widthCompensation", "reduction:backFaceCulling:densityScale",
    "reduction:backFaceCulling:minFaceAngle", "reduction:frustumCulling:densityScale",
    "reduction:frustumCulling:planeOffset"]
DEBRIS_NODE_NAMES = [
    "instancing:seed", "instancing:positionRange", "instancing:rotationRangeMin", "instancing:rotationRangeMax",
    "instancing:uniformScaleRange", "instancing:scaleRangeMin", "instancing:scaleRangeMax",
    "instancing:scaleProfile", "strandIDs"]
SKINNING_NAMES = [
    "mavoSkinning:bindings:bindPosePoints", "mavoSkinning:bindings:guidePrimClumpIds",
    "mavoSkinning:bindings:clumpRegion", "mavoSkinning:controls:envelope", "mavoSkinning:controls:profile",
    "mavoSkinning:controls:clingPower", "mavoSkinning:controls:wetnessBias",
    "mavoSkinning:controls:guidesRerootRatio"]


def public_names(module):
    return {n for n in dir(module) if not (n.startswith("__") and n.endswith("__"))}


class ModuleEntryTest(unittest.TestCase):
    def test_the_module_offers_exactly_the_registered_names(self):
        self.assertEqual(public_names(_MavoUsd), REGISTERED | USD_ADDED)
        self.assertEqual(getattr(_MavoUsd, "__MFB_FULL_PACKAGE_NAME"), "MavoUsd")
        self.assertFalse(UNREGISTERED & set(dir(_MavoUsd)))

    def test_the_file_imported_as_libMavoUsd_gives_a_module_of_that_name_with_the_same_names(self):
        # A second import of the same classes in one interpreter re-registers them, so it runs alone.
        script = ("import libMavoUsd\n"
                  "print(libMavoUsd.__name__)\n"
                  "print(' '.join(sorted(n for n in dir(libMavoUsd) if not (n.startswith('__') and n.endswith('__')))))\n")
        out = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, check=True).stdout
        name, names = out.splitlines()
        self.assertEqual(name, "libMavoUsd")
        self.assertEqual(set(names.split()), REGISTERED | USD_ADDED)

    def test_the_module_result_class_is_the_last_registered_one(self):
        stage = Usd.Stage.CreateInMemory()
        prim = stage.DefinePrim("/Guides", "BasisCurves")
        self.assertIs(_MavoUsd._CanApplyResult, type(_MavoUsd.SkinningCurves.CanApply(prim)))
        clump = type(_MavoUsd.ClumpRegion.CanApply(prim, "hair"))
        node = type(_MavoUsd.SkinningNode.CanApply(prim))
        self.assertIsNot(clump, _MavoUsd._CanApplyResult)
        self.assertIsNot(node, _MavoUsd._CanApplyResult)
        self.assertIsNot(clump, node)
        self.assertEqual({clump.__name__, node.__name__}, {"_CanApplyResult"})

    def test_the_usd_bases_load_before_the_classes(self):
        self.assertTrue(issubclass(_MavoUsd.FurNode, UsdGeom.Imageable))
        self.assertTrue(issubclass(_MavoUsd.DebrisNode, Usd.Typed))
        for cls in (_MavoUsd.ClumpRegion, _MavoUsd.SkinningNode, _MavoUsd.SkinningCurves):
            self.assertTrue(issubclass(cls, Usd.APISchemaBase), cls)
        self.assertEqual(_MavoUsd.FurNode._GetStaticTfType(), Tf.Type.FindByName("jentra::MavoUsdFurNode"))
        self.assertIs(_MavoUsd.FurNode._GetStaticTfType().pythonClass, _MavoUsd.FurNode)

    def test_importing_the_module_alone_loads_the_usd_modules_it_depends_on(self):
        # The library registers its script module with these predecessors; USD's module initialiser
        # imports them before it binds the classes.
        script = ("import sys\nimport _MavoUsd\n"
                  "print(' '.join(sorted(n for n in sys.modules if n.startswith('pxr.'))))\n")
        out = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, check=True).stdout
        self.assertLessEqual({"pxr.Sdf", "pxr.Tf", "pxr.Usd", "pxr.UsdGeom", "pxr.UsdShade", "pxr.Vt"},
                             set(out.split()))

    def open_groom_file(self, first_import):
        """Opens a groom file in a fresh interpreter after `first_import` and returns, from there,
        which of the script modules and extension modules are loaded."""
        # The groom file of the file-format fuzzer's accepted seed, whose first byte picks the format.
        with open(os.path.join(os.environ["MAVO_SOURCE_DIR"], "fuzz/usdlayers/seeds/accept.groom24.mv"), "rb") as f:
            data = f.read()[1:]
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        groom = os.path.join(tmp.name, "groom.mv")
        with open(groom, "wb") as f:
            f.write(data)
        script = ("import sys\nfrom pxr import Usd, UsdGeom\n" + first_import + "\n"
                  "stage = Usd.Stage.Open(sys.argv[1])\n"
                  "print(bool(stage), *(n in sys.modules for n in ('MavoUsd', 'TrelixUsd', '_MavoUsd', '_TrelixUsd')))\n")
        result = subprocess.run([sys.executable, "-c", script, groom], capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertNotIn("Import failed", result.stderr)
        self.assertNotIn("Warning", result.stderr)
        self.assertNotIn("Error", result.stderr)
        return result.stdout.split()

    def test_opening_a_groom_file_imports_both_modules_without_a_warning(self):
        # USD imports the script modules the library registered when its plug-in loads (here for the
        # groom file format), so each registered name must be one that imports.
        self.assertEqual(self.open_groom_file("assert '_MavoUsd' not in sys.modules"), ["True"] * 5)

    def test_a_process_that_imported_the_second_name_does_not_bind_the_classes_again(self):
        # The script module leaves the extension module out when the file came in as libMavoUsd: a
        # second import would bind its classes again, which USD refuses with errors.
        self.assertEqual(self.open_groom_file("import libMavoUsd")[0::3], ["True", "False"])

class CanApplyResultTest(unittest.TestCase):
    def setUp(self):
        self.stage = Usd.Stage.CreateInMemory()
        self.prim = self.stage.DefinePrim("/Guides", "BasisCurves")

    def test_a_refusal_carries_its_reason_by_property_and_by_index(self):
        for result in (_MavoUsd.SkinningNode.CanApply(Usd.Prim()),
                       _MavoUsd.SkinningCurves.CanApply(Usd.Prim()),
                       _MavoUsd.ClumpRegion.CanApply(self.prim, "")):
            self.assertFalse(result)
            self.assertNotEqual(result.whyNot, "")
            self.assertIs(result[0], False)
            self.assertEqual(result[1], result.whyNot)
            self.assertEqual(repr(result), "(False, %r)" % result.whyNot)
            for wrong in (2, -1):
                with self.assertRaises(IndexError) as caught:
                    result[wrong]
                self.assertEqual(str(caught.exception), "Index must be 0 or 1.")

    def test_an_acceptance_is_true_with_an_empty_reason(self):
        for result in (_MavoUsd.SkinningNode.CanApply(self.prim), _MavoUsd.SkinningCurves.CanApply(prim=self.prim),
                       _MavoUsd.ClumpRegion.CanApply(prim=self.prim, name="hair")):
            self.assertTrue(result)
            self.assertEqual(result.whyNot, "")
            self.assertEqual((result[0], result[1]), (True, ""))
            self.assertEqual(repr(result), "True")

    def test_a_result_compares_with_a_bool_on_either_side(self):
        yes = _MavoUsd.SkinningNode.CanApply(self.prim)
        no = _MavoUsd.SkinningNode.CanApply(Usd.Prim())
        self.assertTrue(yes == True and True == yes and yes != False and False != yes)
        self.assertTrue(no == False and False == no and no != True and True != no)
        self.assertFalse(yes == False or False == yes or no == True or True == no)

    def test_the_result_class_cannot_be_made_from_python(self):
        with self.assertRaises(RuntimeError):
            _MavoUsd._CanApplyResult()

    def test_clump_region_names_are_refused_when_they_cannot_name_properties(self):
        for name in ("", "clumpIDs", "a:clumpIDs", "has space", "1st"):
            result = _MavoUsd.ClumpRegion.CanApply(self.prim, name)
            self.assertFalse(result, name)
            self.assertNotEqual(result.whyNot, "", name)
        for name in ("hair", "a:b"):
            self.assertTrue(_MavoUsd.ClumpRegion.CanApply(self.prim, name), name)


class SchemaPatternTest(unittest.TestCase):
    def setUp(self):
        self.stage = Usd.Stage.CreateInMemory()

    def test_objects_on_no_prim_are_false_and_show_an_invalid_prim(self):
        cases = [(_MavoUsd.FurNode(), "MavoUsd.FurNode(%s)"), (_MavoUsd.DebrisNode(), "MavoUsd.DebrisNode(%s)"),
                 (_MavoUsd.SkinningNode(), "MavoUsd.SkinningNode(%s)"),
                 (_MavoUsd.SkinningCurves(), "MavoUsd.SkinningCurves(%s)")]
        for obj, fmt in cases:
            self.assertFalse(obj)
            self.assertEqual(repr(obj), fmt % repr(Usd.Prim()))
            self.assertFalse(obj.GetPrim())
        self.assertFalse(_MavoUsd.ClumpRegion())
        self.assertEqual(repr(_MavoUsd.ClumpRegion()), "MavoUsd.ClumpRegion(%s, '')" % repr(Usd.Prim()))

    def test_constructors_take_a_prim_or_a_schema_object_by_keyword_and_refuse_two_arguments(self):
        prim = _MavoUsd.FurNode.Define(self.stage, "/Fur").GetPrim()
        self.assertEqual(_MavoUsd.FurNode(prim=prim).GetPrim(), prim)
        self.assertEqual(_MavoUsd.FurNode(schemaObj=UsdGeom.Imageable(prim)).GetPrim(), prim)
        self.assertEqual(_MavoUsd.SkinningNode(schemaObj=_MavoUsd.FurNode(prim)).GetPrim(), prim)
        for cls in (_MavoUsd.FurNode, _MavoUsd.DebrisNode, _MavoUsd.SkinningNode, _MavoUsd.SkinningCurves):
            with self.assertRaises(TypeError):
                cls(prim, prim)
        with self.assertRaises(TypeError):
            _MavoUsd.FurNode(3)

    def test_reprs_fill_the_format_with_the_prims_own_repr(self):
        fur = _MavoUsd.FurNode.Define(self.stage, "/Fur")
        debris = _MavoUsd.DebrisNode.Define(self.stage, "/Debris")
        guides = self.stage.DefinePrim("/Guides", "BasisCurves")
        self.assertEqual(repr(fur), "MavoUsd.FurNode(%s)" % repr(fur.GetPrim()))
        self.assertEqual(repr(debris), "MavoUsd.DebrisNode(%s)" % repr(debris.GetPrim()))
        self.assertEqual(repr(_MavoUsd.SkinningNode(guides)), "MavoUsd.SkinningNode(%s)" % repr(guides))
        self.assertEqual(repr(_MavoUsd.SkinningCurves(guides)), "MavoUsd.SkinningCurves(%s)" % repr(guides))
        self.assertEqual(repr(_MavoUsd.ClumpRegion(fur.GetPrim(), "hair")),
                         "MavoUsd.ClumpRegion(%s, 'hair')" % repr(fur.GetPrim()))

    def test_get_finds_any_prim_and_the_truth_value_tests_its_type(self):
        self.assertFalse(_MavoUsd.FurNode.Get(self.stage, "/Nothing"))
        self.assertFalse(_MavoUsd.DebrisNode.Get(self.stage, Sdf.Path("/Nothing")))
        mesh = UsdGeom.Mesh.Define(self.stage, "/Mesh")
        mesh.GetPrim().CreateAttribute("strands:width", Sdf.ValueTypeNames.Float, False).Set(0.5)
        other = _MavoUsd.FurNode.Get(self.stage, "/Mesh")
        self.assertFalse(other)
        self.assertEqual(other.GetPrim(), mesh.GetPrim())
        self.assertEqual(other.GetWidthAttr().Get(), 0.5, "accessors do not test the prim's type")
        self.assertFalse(_MavoUsd.FurNode(mesh.GetPrim()))

    def test_define_then_get_give_the_same_prim_of_the_schema_type(self):
        for cls, path, type_name in ((_MavoUsd.FurNode, "/Fur", "JentraMavoFurNode"),
                                     (_MavoUsd.DebrisNode, "/Debris", "JentraMavoDebrisNode")):
            defined = cls.Define(self.stage, path)
            self.assertTrue(defined)
            self.assertEqual(defined.GetPrim().GetTypeName(), type_name)
            found = cls.Get(stage=self.stage, path=path)
            self.assertTrue(found)
            self.assertEqual(found.GetPrim(), defined.GetPrim())

    def test_a_null_stage_reaches_the_script_as_usds_error(self):
        for call in (lambda: _MavoUsd.FurNode.Get(None, "/Fur"), lambda: _MavoUsd.FurNode.Define(None, "/Fur"),
                     lambda: _MavoUsd.DebrisNode.Get(None, "/Debris"), lambda: _MavoUsd.SkinningNode.Get(None, "/G"),
                     lambda: _MavoUsd.SkinningCurves.Get(None, "/G"), lambda: _MavoUsd.ClumpRegion.Get(None, "/F.clumps:a")):
            with self.assertRaises(Tf.ErrorException) as caught:
                call()
            self.assertIn("Invalid stage", str(caught.exception))
        # The error was delivered once: the next call starts clean.
        self.assertFalse(_MavoUsd.FurNode.Get(self.stage, "/Fur"))

    def test_prims_of_a_released_stage_give_false_objects(self):
        stage = Usd.Stage.CreateInMemory()
        prim = _MavoUsd.FurNode.Define(stage, "/Fur").GetPrim()
        del stage
        self.assertFalse(prim)
        fur = _MavoUsd.FurNode(prim)
        self.assertFalse(fur)
        # As in USD, a schema object on an invalid prim answers only its base's queries.
        with self.assertRaises(RuntimeError) as caught:
            fur.GetWidthAttr()
        self.assertEqual(str(caught.exception), "Accessed schema on invalid prim")
        self.assertEqual(fur.GetPrim(), prim)
        self.assertEqual(fur.GetSchemaAttributeNames(False), FUR_NODE_NAMES)
        self.assertTrue(repr(fur).startswith("MavoUsd.FurNode("))

    def test_attribute_names_are_lists_in_table_order_after_the_bases(self):
        cases = [(_MavoUsd.FurNode, FUR_NODE_NAMES, UsdGeom.Imageable.GetSchemaAttributeNames(True)),
                 (_MavoUsd.DebrisNode, DEBRIS_NODE_NAMES, Usd.Typed.GetSchemaAttributeNames(True)),
                 (_MavoUsd.SkinningNode, SKINNING_NAMES, Usd.APISchemaBase.GetSchemaAttributeNames(True)),
                 (_MavoUsd.SkinningCurves, ["mavoSkinning:bindings:degree"] + SKINNING_NAMES,
                  Usd.APISchemaBase.GetSchemaAttributeNames(True))]
        for cls, own, inherited in cases:
            self.assertIsInstance(cls.GetSchemaAttributeNames(), list)
            self.assertEqual(cls.GetSchemaAttributeNames(False), own, cls)
            self.assertEqual(cls.GetSchemaAttributeNames(includeInherited=False), own, cls)
            self.assertEqual(cls.GetSchemaAttributeNames(), cls.GetSchemaAttributeNames(True))
            self.assertEqual(cls.GetSchemaAttributeNames(), list(inherited) + own, cls)
        self.assertEqual(len(FUR_NODE_NAMES), 22)
        self.assertEqual(len(DEBRIS_NODE_NAMES), 9)
        self.assertEqual(len(SKINNING_NAMES), 8)
        self.assertIn("visibility", UsdGeom.Imageable.GetSchemaAttributeNames(True))
        fur = _MavoUsd.FurNode.GetSchemaAttributeNames(False)
        self.assertFalse(set(fur) & {"mavoFur:furGeo", "mavoFur:skinningNodes", "mavoFur:debrisNodes",
                                     "mavoFur:intersectors"}, "relationships are not attributes")


class AttributeConversionTest(unittest.TestCase):
    """Each Create<Stem>Attr converts its default value to its row's type."""

    def setUp(self):
        self.stage = Usd.Stage.CreateInMemory()
        self.fur = _MavoUsd.FurNode.Define(self.stage, "/Fur")
        self.debris = _MavoUsd.DebrisNode.Define(self.stage, "/Debris")
        guides = self.stage.DefinePrim("/Guides", "BasisCurves")
        self.node = _MavoUsd.SkinningNode.Apply(guides)
        self.curves = _MavoUsd.SkinningCurves.Apply(guides)
        self.region = _MavoUsd.ClumpRegion.Apply(self.fur.GetPrim(), "hair")

    def check(self, attr, name, type_name, uniform, expected):
        self.assertTrue(attr, name)
        self.assertEqual(attr.GetName(), name)
        self.assertEqual(attr.GetTypeName(), type_name, name)
        self.assertEqual(attr.GetVariability(),
                         Sdf.VariabilityUniform if uniform else Sdf.VariabilityVarying, name)
        self.assertFalse(attr.IsCustom(), name)
        value = attr.Get()
        if isinstance(expected, list):
            self.assertEqual([tuple(v) if hasattr(v, "__len__") and not isinstance(v, str) else v for v in value],
                             expected, name)
        elif isinstance(expected, tuple):
            self.assertEqual(tuple(value), expected, name)
        else:
            self.assertEqual(value, expected, name)

    def test_values_convert_to_each_rows_type(self):
        T = Sdf.ValueTypeNames
        f, d, n, c, r = self.fur, self.debris, self.node, self.curves, self.region
        cases = [
            (f.CreateZappedStrandsAttr([3, 1, 4]), "visibility:zappedStrands", T.IntArray, True, [3, 1, 4]),
            (f.CreateTipColorAttr((1, 0.5, 0)), "drawing:tipColor", T.Color3f, False, (1.0, 0.5, 0.0)),
            (f.CreateDisplayPropertyAttr("clumpId"), "drawing:displayProperty", T.Token, True, "clumpId"),
            (f.CreateDeformationModeAttr("wrap"), "animation:deformationMode", T.Token, True, "wrap"),
            (f.CreateGroomFilePathAttr("grooms/a.mv"), "mavoFur:groomFilePath", T.Asset, True,
             Sdf.AssetPath("grooms/a.mv")),
            (f.CreateDensityScaleAttr(2), "visibility:densityScale", T.Float, True, 2.0),
            (d.CreateSeedAttr(7), "instancing:seed", T.Int, True, 7),
            (d.CreatePositionRangeAttr((0.5, 1.0)), "instancing:positionRange", T.Float2, False, (0.5, 1.0)),
            (d.CreateRotationRangeMaxAttr((0, 90, 0)), "instancing:rotationRangeMax", T.Float3, False,
             (0.0, 90.0, 0.0)),
            (d.CreateScaleProfileAttr([(1, 1, 1), (0.5, 0.5, 0.5)]), "instancing:scaleProfile", T.Float3Array,
             False, [(1.0, 1.0, 1.0), (0.5, 0.5, 0.5)]),
            (d.CreateStrandIDsAttr([0, 3, 3]), "strandIDs", T.IntArray, True, [0, 3, 3]),
            (n.CreateBindPosePointsAttr([(0, 1, 2), (3, 4, 5)]), "mavoSkinning:bindings:bindPosePoints",
             T.Point3fArray, False, [(0.0, 1.0, 2.0), (3.0, 4.0, 5.0)]),
            (n.CreateProfileAttr([(0, 1, 2), (3, 4, 5)]), "mavoSkinning:controls:profile", T.Float3Array, False,
             [(0.0, 1.0, 2.0), (3.0, 4.0, 5.0)]),
            (n.CreateClumpRegionAttr("hair"), "mavoSkinning:bindings:clumpRegion", T.Token, True, "hair"),
            (n.CreateEnvelopeAttr(0.25), "mavoSkinning:controls:envelope", T.Float, False, 0.25),
            (c.CreateDegreeAttr(3), "mavoSkinning:bindings:degree", T.Int, True, 3),
            (r.CreateClumpIDsAttr([4, 7, 7]), "clumps:hair:clumpIDs", T.IntArray, True, [4, 7, 7]),
        ]
        for attr, name, type_name, uniform, expected in cases:
            self.check(attr, name, type_name, uniform, expected)

    def test_a_float_row_keeps_the_nearest_32_bit_float(self):
        self.assertEqual(self.fur.CreateWidthAttr(0.1).Get(), 0.10000000149011612)

    def test_a_value_that_does_not_convert_raises_usds_error_and_leaves_the_attribute_without_a_value(self):
        cases = [(self.fur.CreateZappedStrandsAttr, "abc", "visibility:zappedStrands"),
                 (self.fur.CreateTipColorAttr, (1, 2), "drawing:tipColor"),
                 (self.fur.CreateWidthAttr, "wide", "strands:width"),
                 (self.node.CreateBindPosePointsAttr, [(1, 2)], "mavoSkinning:bindings:bindPosePoints"),
                 (self.fur.CreateDisplayPropertyAttr, 3, "drawing:displayProperty")]
        for create, value, name in cases:
            with self.assertRaises(Tf.ErrorException) as caught:
                create(value)
            self.assertIn("Type mismatch", str(caught.exception), value)
            attr = create.__self__.GetPrim().GetAttribute(name)
            self.assertTrue(attr, value)
            self.assertFalse(attr.HasAuthoredValue(), value)

    def test_create_without_arguments_authors_the_attribute_without_a_value_and_returns_it_again(self):
        attr = self.fur.CreateWidthAttr()
        self.assertTrue(attr)
        self.assertFalse(attr.HasAuthoredValue())
        self.assertIn("strands:width", self.stage.ExportToString())
        self.assertEqual(self.fur.CreateWidthAttr(), attr)
        self.assertEqual(self.fur.GetWidthAttr(), attr)

    def test_write_sparsely_is_passed_on_by_keyword(self):
        attr = self.fur.CreateVertexRatioAttr(defaultValue=0.5, writeSparsely=True)
        self.assertEqual(attr.Get(), 0.5)
        with self.assertRaises(TypeError):
            self.fur.CreateVertexRatioAttr(0.5, False, 3)

    def test_relationships_take_no_arguments_and_are_created_once(self):
        fur = self.fur
        # A prim of another type has none; on a fur node the prim definition gives it.
        self.assertFalse(_MavoUsd.FurNode(self.stage.DefinePrim("/Plain")).GetFurGeoRel())
        self.assertFalse(_MavoUsd.DebrisNode(self.stage.DefinePrim("/Plain")).GetPrototypesRel())
        first = fur.CreateFurGeoRel()
        self.assertTrue(first)
        self.assertEqual(first.GetName(), "mavoFur:furGeo")
        self.assertFalse(first.IsCustom())
        self.assertEqual(fur.CreateFurGeoRel(), first)
        with self.assertRaises(TypeError):
            fur.CreateFurGeoRel(1)
        for create, name in ((fur.CreateSkinningNodesRel, "mavoFur:skinningNodes"),
                             (fur.CreateDebrisNodesRel, "mavoFur:debrisNodes"),
                             (fur.CreateIntersectorsRel, "mavoFur:intersectors"),
                             (self.debris.CreatePrototypesRel, "prototypes")):
            self.assertEqual(create().GetName(), name)
        self.assertEqual(self.debris.CreatePrototypesRel(), self.debris.GetPrototypesRel())


class ClumpRegionTest(unittest.TestCase):
    def setUp(self):
        self.stage = Usd.Stage.CreateInMemory()
        self.prim = _MavoUsd.FurNode.Define(self.stage, "/Fur").GetPrim()

    def test_an_object_holds_prim_and_name_whether_or_not_applied(self):
        region = _MavoUsd.ClumpRegion(self.prim, "hair")
        self.assertEqual(region.GetPrim(), self.prim)
        self.assertTrue(repr(region).endswith("'hair')"))
        self.assertFalse(_MavoUsd.ClumpRegion(self.prim, ""))
        with self.assertRaises(TypeError):
            _MavoUsd.ClumpRegion(self.prim)
        with self.assertRaises(TypeError):
            _MavoUsd.ClumpRegion(prim=self.prim, name="hair")

    def test_apply_then_find_by_name_and_by_property_path(self):
        applied = _MavoUsd.ClumpRegion.Apply(self.prim, "hair")
        self.assertTrue(applied)
        self.assertIn("JentraMavoClumpRegionAPI:hair", self.prim.GetAppliedSchemas())
        attr = _MavoUsd.ClumpRegion.Get(self.prim, "hair").CreateClumpIDsAttr([4, 7, 7])
        self.assertEqual(attr.GetName(), "clumps:hair:clumpIDs")
        self.assertEqual(list(attr.Get()), [4, 7, 7])
        found = _MavoUsd.ClumpRegion.Get(self.stage, "/Fur.clumps:hair")
        self.assertEqual(found.GetPrim(), self.prim)
        self.assertTrue(repr(found).endswith("'hair')"))
        self.assertEqual(found.GetClumpIDsAttr(), attr)
        self.assertEqual(_MavoUsd.ClumpRegion.Get(stage=self.stage, path=Sdf.Path("/Fur.clumps:hair")).GetPrim(),
                         self.prim)

    def test_apply_without_a_name_is_refused_and_leaves_the_prim(self):
        with self.assertRaises(Tf.ErrorException):
            _MavoUsd.ClumpRegion.Apply(self.prim, "")
        self.assertEqual(self.prim.GetAppliedSchemas(), [])

    def test_get_by_a_path_that_names_no_instance_posts_the_clumps_path_error(self):
        for path in ("/Fur.clumps:hair:clumpIDs", "/Fur"):
            with self.assertRaises(Tf.ErrorException) as caught:
                _MavoUsd.ClumpRegion.Get(self.stage, path)
            self.assertIn("Invalid clumps path <%s>." % path, str(caught.exception))

    def test_property_paths_of_instances(self):
        cases = [("/Fur.clumps:hair", True), ("/Fur.clumps:a:b", True), ("/Fur", False), ("/Fur.clumps", False),
                 ("/Fur.clumps:hair:clumpIDs", False), ("/Fur.other:hair", False)]
        for path, expected in cases:
            self.assertIs(_MavoUsd.ClumpRegion.IsJentraMavoClumpRegionAPIPath(Sdf.Path(path)), expected, path)
        with self.assertRaises(TypeError):
            _MavoUsd.ClumpRegion.IsJentraMavoClumpRegionAPIPath(path=Sdf.Path("/Fur.clumps:hair"))

    def test_attribute_names_join_the_instance_name(self):
        inherited = list(Usd.APISchemaBase.GetSchemaAttributeNames(True))
        self.assertEqual(_MavoUsd.ClumpRegion.GetSchemaAttributeNames(False), ["clumpIDs"])
        self.assertEqual(_MavoUsd.ClumpRegion.GetSchemaAttributeNames(), inherited + ["clumps:clumpIDs", "clumpIDs"])
        hair = inherited + ["clumps:hair:clumpIDs", "clumpIDs"]
        self.assertEqual(_MavoUsd.ClumpRegion.GetSchemaAttributeNames(True, "hair"), hair)
        self.assertEqual(_MavoUsd.ClumpRegion.GetSchemaAttributeNames(includeInherited=True, instanceName="hair"), hair)


class SkinningTest(unittest.TestCase):
    def test_apply_on_a_valid_prim_and_refusal_on_none(self):
        stage = Usd.Stage.CreateInMemory()
        guides = stage.DefinePrim("/Guides", "BasisCurves")
        for cls, api in ((_MavoUsd.SkinningNode, "JentraMavoSkinningNodeAPI"),
                         (_MavoUsd.SkinningCurves, "JentraMavoSkinningCurvesAPI")):
            self.assertFalse(cls())
            applied = cls.Apply(prim=guides)
            self.assertTrue(applied)
            self.assertIn(api, guides.GetAppliedSchemas())
            self.assertTrue(cls.Get(stage, "/Guides"))
            # No valid prim can take it: USD's apply posts its error, which reaches the script.
            with self.assertRaises(Tf.ErrorException):
                cls.Apply(Usd.Prim())


class UsdaTest(unittest.TestCase):
    def test_a_stage_authored_from_python_is_usda_tinyusdz_reads(self):
        stage = Usd.Stage.CreateInMemory()
        fur = _MavoUsd.FurNode.Define(stage, "/Fur")
        fur.CreateGroomFilePathAttr("grooms/a.mv")
        fur.CreateTipColorAttr((1, 0.5, 0))
        fur.CreateZappedStrandsAttr([1, 2])
        fur.CreateDebrisNodesRel().AddTarget(Sdf.Path("/Debris"))
        debris = _MavoUsd.DebrisNode.Define(stage, "/Debris")
        debris.CreateScaleProfileAttr([(1, 1, 1)])
        _MavoUsd.ClumpRegion.Apply(fur.GetPrim(), "hair").CreateClumpIDsAttr([0, 0, 1])
        guides = UsdGeom.BasisCurves.Define(stage, "/Guides")
        guides.CreateCurveVertexCountsAttr([2])
        guides.CreatePointsAttr([(0, 0, 0), (0, 1, 0)])
        _MavoUsd.SkinningCurves.Apply(guides.GetPrim()).CreateDegreeAttr(3)
        # What the script wrote reads back whole: its one geometry prim, the guides, and no other.
        read_back(self, stage, ["/Guides"])
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "groom.usda")
            stage.Export(path)
            checker = os.path.join(os.environ["MAVO_SOURCE_DIR"], "platform/usd/tools/tinyusdz/check_usda.mjs")
            result = subprocess.run(["node", checker, path], capture_output=True, text=True)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            reopened = Usd.Stage.Open(path)
            self.assertEqual(list(_MavoUsd.ClumpRegion.Get(reopened, "/Fur.clumps:hair").GetClumpIDsAttr().Get()),
                             [0, 0, 1])
            self.assertEqual(_MavoUsd.FurNode.Get(reopened, "/Fur").GetDebrisNodesRel().GetTargets(),
                             [Sdf.Path("/Debris")])


if __name__ == "__main__":
    unittest.main()
