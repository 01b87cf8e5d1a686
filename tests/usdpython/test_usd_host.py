"""The USD host's layer stack through pxr names only, so that the same cases run against USD 21.08's
own pxr: sublayers in their strength order, edit targets on them, variants authored and selected in
sublayers, children listed as USD composes them, DefinePrim's refusal of a prim that does not
compose, the children of an inactive prim left off the stage, a sublayer's time offset and
time-code rate applied where values are read and written through it, and a payload's where its
values are read, authoring to an instance proxy refused, and a stage's export: the composed stage
flattened into one layer."""
import os
import re
import tempfile
import unittest

from pxr import Sdf, Tf, Usd

# /x with the variant set "look" of the variants a (holding /x/fur) and b, and /x/keep beside them.
BASE = """#usda 1.0

def "x" (
    prepend variantSets = "look"
)
{
    def "keep"
    {
    }

    variantSet "look" = {
        "a" {
            def "fur"
            {
            }

        }
        "b" {

        }
    }
}
"""

# A selection of the look, alone.
SELECTS = """#usda 1.0

over "x" (
    variants = {
        string look = "%s"
    }
)
{
}
"""

ROOT = """#usda 1.0
(
    subLayers = [
%s
    ]
)
%s"""


def write(folder, name, text):
    path = os.path.join(folder, name)
    with open(path, "w") as f:
        f.write(text)
    return path


def root_over(folder, sublayers, body="", name="root.usda"):
    """The stage of a new root layer in folder over the named sublayers, strongest first (a layer
    stays open, with what it read, while a stage holds it: each stage has its own name)."""
    path = write(folder, name, ROOT % (",\n".join("        @%s@" % s for s in sublayers), body))
    return Usd.Stage.Open(path)


def names(layers):
    return [os.path.basename(layer.identifier) for layer in layers]


class SublayerTest(unittest.TestCase):
    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory()
        self.folder = self._tmp.name

    def tearDown(self):
        self._tmp.cleanup()

    def in_variant_a_of_the_weaker_sublayer(self, selection):
        """The stage of a root over the sublayer selecting `selection`, then the base layer, with
        the edit target in the base layer's variant a; and the base layer."""
        write(self.folder, "base.usda", BASE)
        write(self.folder, "sel.usda", SELECTS % selection)
        stage = root_over(self.folder, ["sel.usda", "base.usda"])
        base = stage.GetLayerStack()[-1]
        stage.SetEditTarget(Usd.EditTarget.ForLocalDirectVariant(base, Sdf.Path("/x{look=a}")))
        return stage, base

    def test_the_stack_holds_each_layer_before_its_sublayers_and_the_stronger_value_wins(self):
        write(self.folder, "weak.usda", '#usda 1.0\ndef "a"\n{\n    def "p"\n    {\n        float v = 1\n    }\n'
              '    def "q"\n    {\n    }\n}\n')
        write(self.folder, "mid.usda", "#usda 1.0\n(\n    subLayers = [\n        @weak.usda@\n    ]\n)\n")
        write(self.folder, "strong.usda", '#usda 1.0\ndef "a"\n{\n    def "r"\n    {\n    }\n    def "q"\n    {\n'
              '    }\n    over "p"\n    {\n        float v = 3\n    }\n}\n')
        stage = root_over(self.folder, ["strong.usda", "mid.usda"], 'def "a"\n{\n    def "z"\n    {\n    }\n}\n')
        self.assertEqual(names(stage.GetLayerStack(includeSessionLayers=False)),
                         ["root.usda", "strong.usda", "mid.usda", "weak.usda"])
        self.assertEqual(names(stage.GetLayerStack())[1:], ["root.usda", "strong.usda", "mid.usda", "weak.usda"])
        self.assertEqual(stage.GetPrimAtPath("/a/p").GetAttribute("v").Get(), 3)
        # The weakest layer's order, then each stronger layer's new names.
        self.assertEqual(stage.GetPrimAtPath("/a").GetAllChildrenNames(), ["p", "q", "r", "z"])

        # Authoring through the weakest layer's edit target.
        weak = stage.GetLayerStack()[-1]
        stage.SetEditTarget(Usd.EditTarget(weak))
        self.assertTrue(stage.DefinePrim("/a/w", "Xform"))
        self.assertIsNotNone(weak.GetPrimAtPath("/a/w"))
        self.assertIsNone(stage.GetRootLayer().GetPrimAtPath("/a/w"))
        self.assertEqual(stage.GetPrimAtPath("/a").GetAllChildrenNames(), ["p", "q", "w", "r", "z"])

        # A sublayer dropped from the list takes its prims with it.
        stage.GetRootLayer().subLayerPaths = ["mid.usda"]
        self.assertEqual(names(stage.GetLayerStack(False)), ["root.usda", "mid.usda", "weak.usda"])
        self.assertEqual(stage.GetPrimAtPath("/a").GetAllChildrenNames(), ["p", "q", "w", "z"])
        self.assertEqual(stage.GetPrimAtPath("/a/p").GetAttribute("v").Get(), 1)

    def test_a_layer_outside_the_stack_is_refused_as_an_edit_target(self):
        stage = root_over(self.folder, [])
        other = Usd.Stage.Open(write(self.folder, "other.usda", "#usda 1.0\n"))
        with self.assertRaises(Tf.ErrorException) as raised:
            stage.SetEditTarget(Usd.EditTarget(other.GetRootLayer()))
        self.assertIn("is not in the local LayerStack rooted at", str(raised.exception))
        self.assertEqual(stage.GetEditTarget().GetLayer(), stage.GetRootLayer())

    def test_a_selection_authored_in_a_sublayer_selects_and_the_roots_own_is_stronger(self):
        write(self.folder, "base.usda", BASE)
        write(self.folder, "sel.usda", SELECTS % "a")
        stage = root_over(self.folder, ["sel.usda", "base.usda"])
        look = stage.GetPrimAtPath("/x").GetVariantSet("look")
        self.assertEqual(look.GetVariantSelection(), "a")
        self.assertTrue(stage.GetPrimAtPath("/x/fur"))
        self.assertEqual(stage.GetPrimAtPath("/x").GetAllChildrenNames(), ["fur", "keep"])
        stage = root_over(self.folder, ["sel.usda", "base.usda"], SELECTS.replace("#usda 1.0\n", "") % "b",
                          "selects_b.usda")
        self.assertEqual(stage.GetPrimAtPath("/x").GetVariantSet("look").GetVariantSelection(), "b")
        self.assertFalse(stage.GetPrimAtPath("/x/fur"))

    def test_a_variant_authored_in_a_sublayer_composes_under_the_roots_selection(self):
        write(self.folder, "base.usda", BASE)
        stage = root_over(self.folder, ["base.usda"], SELECTS.replace("#usda 1.0\n", "") % "a")
        self.assertTrue(stage.GetPrimAtPath("/x/fur"))
        self.assertEqual(stage.GetPrimAtPath("/x").GetVariantSet("look").GetVariantNames(), ["a", "b"])

    def test_a_variants_edit_target_on_a_sublayer_authors_inside_that_variant(self):
        stage, base = self.in_variant_a_of_the_weaker_sublayer("a")
        self.assertEqual(stage.GetEditTarget().GetLayer(), base)
        mane = stage.DefinePrim("/x/mane", "Xform")
        self.assertTrue(mane)
        self.assertEqual(mane.GetTypeName(), "Xform")
        self.assertIsNotNone(base.GetPrimAtPath("/x{look=a}mane"))
        self.assertIsNone(base.GetPrimAtPath("/x/mane"))
        self.assertIsNone(stage.GetRootLayer().GetPrimAtPath("/x{look=a}mane"))
        self.assertEqual(stage.GetPrimAtPath("/x").GetAllChildrenNames(), ["fur", "mane", "keep"])

    def test_defining_a_prim_in_a_variant_that_does_not_compose_raises_usds_error(self):
        # Selection b in one sublayer, the edit target in variant a of another.
        stage, base = self.in_variant_a_of_the_weaker_sublayer("b")
        with self.assertRaises(Tf.ErrorException) as raised:
            stage.DefinePrim("/x/fur2", "Xform")
        self.assertIn("Failed to define UsdPrim </x/fur2>", str(raised.exception))
        # The spec is written all the same, as USD does; an over raises nothing.
        self.assertIsNotNone(base.GetPrimAtPath("/x{look=a}fur2"))
        self.assertFalse(stage.OverridePrim("/x/fur3"))
        # With variant a selected the same call defines the prim.
        stage.SetEditTarget(Usd.EditTarget(stage.GetRootLayer()))
        self.assertTrue(stage.GetPrimAtPath("/x").GetVariantSet("look").SetVariantSelection("a"))
        stage.SetEditTarget(Usd.EditTarget.ForLocalDirectVariant(base, Sdf.Path("/x{look=a}")))
        self.assertTrue(stage.DefinePrim("/x/fur2", "Xform"))



# A float v at /x sampled 1 at time 1 and 2 at time 2, in the sublayer's own times.
SAMPLED = """#usda 1.0

def "x"
{
    float v.timeSamples = {
        1: 1,
        2: 2,
    }
}
"""


class SublayerOffsetTest(unittest.TestCase):
    def test_a_sublayers_offset_maps_its_times_both_ways(self):
        # shot.usda under the root with offset 10 and under another with offset 10 and scale 2: the
        # stage reads shot's samples at its own times; an edit target for shot carries the offset,
        # and a value set through it at stage times goes to shot at the inverse's, reading back at
        # the times it was set at; the root's text keeps the offset.
        cases = [("offset = 10", lambda t: t + 10), ("offset = 10; scale = 2", lambda t: 2 * t + 10)]
        for n, (text, to_stage) in enumerate(cases):
            with tempfile.TemporaryDirectory() as folder:
                write(folder, "shot.usda", SAMPLED)
                path = write(folder, "root%d.usda" % n, ROOT % ("        @shot.usda@ (%s)" % text, ""))
                stage = Usd.Stage.Open(path)
                shot = stage.GetLayerStack()[-1]
                self.assertEqual(names([shot]), ["shot.usda"])
                v = stage.GetAttributeAtPath("/x.v")
                self.assertEqual(v.GetTimeSamples(), [to_stage(1), to_stage(2)], text)
                self.assertEqual(v.Get(to_stage(1)), 1.0, text)
                self.assertEqual(v.Get(to_stage(1.5)), 1.5, text)
                self.assertEqual(v.Get(to_stage(1) - 1), 1.0, text)
                self.assertEqual(v.GetBracketingTimeSamples(to_stage(1.5)), (to_stage(1), to_stage(2)), text)
                self.assertEqual(v.GetBracketingTimeSamples(to_stage(3)), (to_stage(2), to_stage(2)), text)
                plain = stage.GetPrimAtPath("/x").CreateAttribute("plain", Sdf.ValueTypeNames.Float)
                self.assertIsNone(plain.GetBracketingTimeSamples(1))
                plain.Set(4.0)
                self.assertEqual(plain.GetBracketingTimeSamples(1), ())

                stage.SetEditTarget(stage.GetEditTargetForLocalLayer(shot))
                self.assertEqual(stage.GetEditTarget().GetLayer(), shot)
                self.assertNotEqual(stage.GetEditTarget(), Usd.EditTarget(shot))
                v.Set(5.0, to_stage(3))
                self.assertEqual(v.GetTimeSamples(), [to_stage(1), to_stage(2), to_stage(3)], text)
                self.assertEqual(v.Get(to_stage(3)), 5.0, text)
                self.assertIn("3: 5", shot.ExportToString(), text)
                self.assertIn("@shot.usda@ (%s)" % text, stage.GetRootLayer().ExportToString())
                # The root layer's own edit target maps nothing.
                self.assertEqual(stage.GetEditTargetForLocalLayer(stage.GetRootLayer()),
                                 Usd.EditTarget(stage.GetRootLayer()))


# The asset a payload brings in: its default prim /m with samples at 1 and 2, and a child's at 1.
ASSET = """#usda 1.0
(
    defaultPrim = "m"
)

def Xform "m"
{
    float v.timeSamples = {
        1: 1,
        2: 2,
    }

    def "c"
    {
        float w.timeSamples = {
            1: 10,
        }
    }
}
"""


class PayloadOffsetTest(unittest.TestCase):
    def test_a_payloads_offset_maps_its_times_under_the_offset_of_the_layer_that_authored_it(self):
        # One asset by payload on four prims: /a from shot.usda (a sublayer at offset 10) with
        # (offset = 5; scale = 2), so its times go through 2t + 5 and then + 10; /b from the root
        # with offset 3; /c with none; and the instanceable /i1, /i2 (offset 3) and /i3 (none),
        # where only the two of the same offset share a prototype.
        with tempfile.TemporaryDirectory() as folder:
            write(folder, "asset.usda", ASSET)
            write(folder, "shot.usda", '#usda 1.0\n\ndef "a" (\n    prepend payload = @asset.usda@ '
                  "(offset = 5; scale = 2)\n)\n{\n}\n")
            body = "".join('\ndef "%s" (\n%s    prepend payload = @asset.usda@%s\n)\n{\n}\n' % (
                name, "    instanceable = true\n" if name.startswith("i") else "", offset)
                for name, offset in (("b", " (offset = 3)"), ("c", ""), ("i1", " (offset = 3)"),
                                     ("i2", " (offset = 3)"), ("i3", "")))
            stage = Usd.Stage.Open(write(folder, "root.usda", ROOT % ("        @shot.usda@ (offset = 10)", body)))
            cases = [("/a", lambda t: 2 * t + 15), ("/b", lambda t: t + 3), ("/c", lambda t: t),
                     ("/i1", lambda t: t + 3), ("/i3", lambda t: t)]
            for prim, to_stage in cases:
                v = stage.GetAttributeAtPath(prim + ".v")
                if not prim.startswith("/i"):
                    self.assertEqual(v.GetTimeSamples(), [to_stage(1), to_stage(2)], prim)
                    self.assertEqual(v.Get(to_stage(1)), 1.0, prim)
                    self.assertEqual(v.Get(to_stage(1.25)), 1.25, prim)
                    self.assertEqual(v.Get(to_stage(1) - 1), 1.0, prim)
                    self.assertEqual(v.GetBracketingTimeSamples(to_stage(1.5)), (to_stage(1), to_stage(2)), prim)
                w = stage.GetAttributeAtPath(prim + "/c.w")
                self.assertEqual(w.GetTimeSamples(), [to_stage(1)], prim)
                self.assertEqual(w.GetBracketingTimeSamples(to_stage(1) + 0.5), (to_stage(1), to_stage(1)), prim)
            instances = [stage.GetPrimAtPath(p) for p in ("/i1", "/i2", "/i3")]
            self.assertTrue(all(i.IsInstance() for i in instances))
            prototypes = [i.GetPrototype().GetPath() for i in instances]
            self.assertEqual(prototypes[0], prototypes[1])
            self.assertNotEqual(prototypes[0], prototypes[2])
            self.assertEqual(stage.GetAttributeAtPath("/i2/c.w").GetTimeSamples(), [4.0])
            # The root's text keeps the payloads' offsets as authored.
            text = stage.GetRootLayer().ExportToString()
            self.assertIn("@asset.usda@ (offset = 3)", text)


def rates(tcps=None, fps=None, *more):
    """A layer's header of the given authored rates (none: 24 by fallback) and further fields."""
    fields = ["timeCodesPerSecond = %s" % tcps] if tcps is not None else []
    fields += ["framesPerSecond = %s" % fps] if fps is not None else []
    fields += list(more)
    return "(\n%s)\n" % "".join("    %s\n" % f for f in fields) if fields else ""


class TimeCodesPerSecondTest(unittest.TestCase):
    # (root's rates, the other layer's rates, its offset, stage time of its time t): a layer's rate
    # is its timeCodesPerSecond, else its framesPerSecond, else 24, and its times are scaled by the
    # authoring layer's rate over its own before the offset (in the authoring layer's times).
    CASES = [
        ((24, None), (48, None), "", lambda t: 0.5 * t),
        ((24, None), (48, None), "offset = 10", lambda t: 10 + 0.5 * t),
        ((24, None), (48, None), "offset = 10; scale = 2", lambda t: 10 + t),
        ((None, None), (48, None), "", lambda t: 0.5 * t),
        ((48, None), (None, None), "offset = -3", lambda t: 2 * t - 3),
        ((None, 30), (None, 60), "", lambda t: 0.5 * t),
        ((24, 30), (None, 60), "", lambda t: 0.4 * t),
        ((None, 30), (60, 12), "", lambda t: 0.5 * t),
        ((None, None), (None, 12), "", lambda t: 2 * t),
    ]

    def check_samples(self, attr, to_stage, label):
        self.assertEqual(attr.GetTimeSamples(), [to_stage(1), to_stage(2)], label)
        self.assertEqual(attr.Get(to_stage(1)), 1.0, label)
        self.assertAlmostEqual(attr.Get(to_stage(1.25)), 1.25, 6, label)
        self.assertEqual(attr.GetBracketingTimeSamples(to_stage(1.5)), (to_stage(1), to_stage(2)), label)

    def test_a_sublayers_times_are_scaled_by_the_ratio_of_the_layers_rates_both_ways(self):
        # Each case's layer as the root's sublayer: read at the stage's times, and an edit target for
        # it writes a value set at stage time 20 at the layer time that maps there.
        for n, (root, sub, offset, to_stage) in enumerate(self.CASES):
            label = "root %s, sublayer %s, (%s)" % (root, sub, offset)
            with tempfile.TemporaryDirectory() as folder:
                write(folder, "sub.usda", SAMPLED.replace("#usda 1.0\n", "#usda 1.0\n" + rates(*sub)))
                sublayer = "@sub.usda@" + (" (%s)" % offset if offset else "")
                stage = Usd.Stage.Open(write(folder, "root%d.usda" % n,
                                             "#usda 1.0\n" + rates(*root, "subLayers = [%s]" % sublayer)))
                v = stage.GetAttributeAtPath("/x.v")
                self.check_samples(v, to_stage, label)
                layer = stage.GetLayerStack()[-1]
                self.assertEqual(names([layer]), ["sub.usda"])
                stage.SetEditTarget(stage.GetEditTargetForLocalLayer(layer))
                v.Set(7.0, 20)
                self.assertEqual(v.Get(20), 7.0, label)
                written = (20 - to_stage(0)) / (to_stage(1) - to_stage(0))
                self.assertIn("%g: 7" % written, layer.ExportToString(), label)

    def test_a_sublayer_whose_rate_maps_its_times_to_no_time_lists_no_sample(self):
        # A rate of 0, infinite or NaN gives a scale that is infinite, 0 or NaN: no sample has a
        # stage time, and a read takes the first sample's value.
        for rate in ("0", "inf", "nan"):
            with tempfile.TemporaryDirectory() as folder:
                write(folder, "sub.usda", SAMPLED.replace("#usda 1.0\n", "#usda 1.0\n" + rates(rate)))
                stage = Usd.Stage.Open(write(folder, "root.usda", "#usda 1.0\n" + rates(None, None, "subLayers = [@sub.usda@]")))
                v = stage.GetAttributeAtPath("/x.v")
                self.assertEqual(v.GetTimeSamples(), [], rate)
                self.assertEqual(v.Get(1), 1.0, rate)

    def test_a_payloads_times_are_scaled_by_its_authoring_layers_rate_over_its_own(self):
        # The same cases as payloads of the root, and a payload authored in a sublayer at 48 (offset
        # 10 in a root at 24) of an asset at 48, at 24 and at 48 with offset 4: scaled to the
        # sublayer's rate, offset in its times, then mapped to the stage's.
        for n, (root, asset, offset, to_stage) in enumerate(self.CASES):
            label = "root %s, payload %s, (%s)" % (root, asset, offset)
            with tempfile.TemporaryDirectory() as folder:
                write(folder, "asset.usda", SAMPLED.replace("#usda 1.0\n", "#usda 1.0\n" + rates(*asset)))
                stage = Usd.Stage.Open(write(folder, "root%d.usda" % n, '#usda 1.0\n%s\ndef "x" (\n    prepend '
                                             "payload = @asset.usda@</x>%s\n)\n{\n}\n" % (
                                                 rates(*root), " (%s)" % offset if offset else "")))
                self.check_samples(stage.GetAttributeAtPath("/x.v"), to_stage, label)
        with tempfile.TemporaryDirectory() as folder:
            for name, rate in (("asset48.usda", 48), ("asset24.usda", None)):
                write(folder, name, SAMPLED.replace("#usda 1.0\n", "#usda 1.0\n" + rates(rate)))
            write(folder, "shot.usda", "#usda 1.0\n" + rates(48) + "".join(
                '\ndef "%s" (\n    prepend payload = @%s@</x>%s\n)\n{\n}\n' % arc for arc in (
                    ("a", "asset48.usda", ""), ("b", "asset24.usda", ""), ("c", "asset48.usda", " (offset = 4)"))))
            stage = Usd.Stage.Open(write(folder, "root.usda", "#usda 1.0\n" + rates(
                24, None, "subLayers = [@shot.usda@ (offset = 10)]")))
            for prim, to_stage in (("/a", lambda t: 10 + 0.5 * t), ("/b", lambda t: 10 + t),
                                   ("/c", lambda t: 12 + 0.5 * t)):
                self.check_samples(stage.GetAttributeAtPath(prim + ".v"), to_stage, prim)


class DefinePrimPathTest(unittest.TestCase):
    def test_the_pseudo_root_is_answered_as_it_is_and_other_paths_that_name_no_prim_raise(self):
        stage = Usd.Stage.CreateInMemory()
        before = stage.GetRootLayer().ExportToString()
        for define in (lambda: stage.DefinePrim("/", "Xform"), lambda: stage.OverridePrim("/")):
            root = define()
            self.assertTrue(root)
            self.assertEqual(root.GetPath(), Sdf.Path("/"))
            self.assertEqual(root.GetTypeName(), "")
        self.assertEqual(stage.GetRootLayer().ExportToString(), before)
        for path in ("rel", "/a.b", "/x{v=a}"):
            for define in (lambda: stage.DefinePrim(path, "Xform"), lambda: stage.OverridePrim(path)):
                with self.assertRaises(Tf.ErrorException, msg=path):
                    define()
        self.assertEqual(stage.GetRootLayer().ExportToString(), before)


class InstanceProxyTest(unittest.TestCase):
    def test_authoring_at_or_below_an_instance_proxy_is_refused_and_writes_nothing(self):
        # /i1 and /i2 instance one asset by payload: /i1/Mesh is an instance proxy, which reads as the
        # asset's prim, and every edit there or below it raises USD's error and leaves the root layer
        # as it was; the instance itself takes edits.
        with tempfile.TemporaryDirectory() as folder:
            write(folder, "asset.usda", '#usda 1.0\n(\n    defaultPrim = "m"\n)\n\ndef Xform "m"\n{\n    def Mesh '
                  '"Mesh"\n    {\n        point3f[] points = [(0, 0, 0), (1, 0, 0)]\n        rel r\n    }\n}\n')
            stage = Usd.Stage.Open(write(folder, "root.usda", "#usda 1.0\n" + "".join(
                '\ndef Xform "%s" (\n    instanceable = true\n    prepend payload = @asset.usda@\n)\n{\n}\n' % name
                for name in ("i1", "i2"))))
            mesh = stage.GetPrimAtPath("/i1/Mesh")
            self.assertTrue(mesh)
            self.assertEqual(len(mesh.GetAttribute("points").Get()), 2)
            before = stage.GetRootLayer().ExportToString()
            edits = [
                ("prim", "/i1/Mesh/child", lambda: stage.DefinePrim("/i1/Mesh/child", "Xform")),
                ("prim", "/i1/Mesh", lambda: stage.DefinePrim("/i1/Mesh", "Mesh")),
                ("prim", "/i1/Mesh", lambda: stage.OverridePrim("/i1/Mesh")),
                ("prim", "/i1/Mesh/c", lambda: stage.OverridePrim("/i1/Mesh/c")),
                ("property spec", "/i1/Mesh", lambda: mesh.CreateAttribute("foo", Sdf.ValueTypeNames.Float)),
                ("property spec", "/i1/Mesh", lambda: mesh.CreateRelationship("rr")),
                ("property spec", "/i1/Mesh", lambda: mesh.GetAttribute("points").Set([(0, 0, 0)])),
                ("property spec", "/i1/Mesh", lambda: mesh.GetAttribute("points").Set([(0, 0, 0)], 1)),
                ("property spec", "/i1/Mesh", lambda: mesh.GetRelationship("r").SetTargets([Sdf.Path("/i2")])),
                ("prim spec", "/i1/Mesh", lambda: mesh.SetActive(False)),
            ]
            for what, path, edit in edits:
                with self.assertRaises(Tf.ErrorException, msg="%s at %s" % (what, path)) as raised:
                    edit()
                self.assertIn("Cannot create %s at path <%s>; authoring to an instance proxy is not allowed."
                              % (what, path), str(raised.exception))
                self.assertEqual(stage.GetRootLayer().ExportToString(), before, "%s at %s" % (what, path))
            self.assertTrue(stage.GetPrimAtPath("/i1").CreateAttribute("foo", Sdf.ValueTypeNames.Float))
            self.assertTrue(stage.DefinePrim("/i1", "Xform"))
            self.assertIn("custom float foo", stage.GetRootLayer().ExportToString())


class InactiveTest(unittest.TestCase):
    def test_the_children_of_an_inactive_prim_are_not_on_the_stage(self):
        # /geo/Mesh under "over geo (active = false)" in the stronger layer: /geo stays, inactive;
        # /geo/Mesh answers an invalid prim; defining below /geo writes the spec and raises, an over
        # writes it and answers an invalid prim; made active again, all of them compose.
        with tempfile.TemporaryDirectory() as folder:
            write(folder, "geo.usda", '#usda 1.0\n\ndef Xform "geo"\n{\n    def Mesh "Mesh"\n    {\n    }\n}\n')
            stage = root_over(folder, ["geo.usda"], 'over "geo" (\n    active = false\n)\n{\n}\n')
            geo = stage.GetPrimAtPath("/geo")
            self.assertTrue(geo)
            self.assertFalse(geo.IsActive())
            self.assertFalse(stage.GetPrimAtPath("/geo/Mesh"))
            self.assertFalse(stage.GetAttributeAtPath("/geo/Mesh.points"))
            with self.assertRaises(Tf.ErrorException) as raised:
                stage.DefinePrim("/geo/Other", "Mesh")
            self.assertIn("Failed to define UsdPrim </geo/Other>", str(raised.exception))
            self.assertIsNotNone(stage.GetRootLayer().GetPrimAtPath("/geo/Other"))
            self.assertFalse(stage.OverridePrim("/geo/Over"))
            self.assertIsNotNone(stage.GetRootLayer().GetPrimAtPath("/geo/Over"))
            geo.SetActive(True)
            for path in ("/geo/Mesh", "/geo/Other", "/geo/Over"):
                self.assertTrue(stage.GetPrimAtPath(path), path)
            self.assertEqual(stage.GetPrimAtPath("/geo/Mesh").GetTypeName(), "Mesh")


# A shot layer (a sublayer of FLAT_ROOT at offset 10, scale 2): samples, a default under the root's
# stronger one, a relationship, an inactive prim with a child, and a prim only an over speaks of.
FLAT_SHOT = """#usda 1.0

def Xform "geo" (
    kind = "component"
)
{
    float a = 3
    float a.timeSamples = {
        0: 1,
        5: 2,
    }
    float s.timeSamples = {
        1: 10,
        2: 20,
    }
    float d = 6
    rel r = </geo/m>

    def Mesh "m"
    {
        float b = 1
    }

    def Scope "dead" (
        active = false
    )
    {
        def Scope "child"
        {
        }
    }
}

over "onlyover"
{
    float x = 2
}
"""

# What FLAT_ROOT's /withPay brings in by payload, at offset 3.
FLAT_PAYLOAD = """#usda 1.0

def Xform "P"
{
    float p.timeSamples = {
        0: 1,
        10: 2,
    }

    def Scope "kid"
    {
        int k = 4
    }
}
"""

FLAT_ROOT = """#usda 1.0
(
    defaultPrim = "geo"
    doc = "rootdoc"
    endTimeCode = 40
    startTimeCode = 5
    subLayers = [
        @shot.usda@ (offset = 10; scale = 2)
    ]
    timeCodesPerSecond = 24
)

over "geo"
{
    float a = 7
    float c.connect = </geo.a>
    float d.timeSamples = {
        0: 9,
    }
}

def Xform "withPay" (
    prepend payload = @payload.usda@</P> (offset = 3)
)
{
}

def Scope "vs" (
    variants = {
        string look = "red"
    }
    prepend variantSets = "look"
)
{
    variantSet "look" = {
        "blue" {
            float v = 2

        }
        "red" {
            float v = 1

            def Scope "redkid"
            {
            }

        }
    }
}

class "cls"
{
    float z = 1
}
"""


def prim_tree(prim):
    """Every prim below prim, depth first, in the order the stage lists children."""
    out = []
    for name in prim.GetAllChildrenNames():
        child = prim.GetChild(name)
        out.append(str(child.GetPath()))
        out.extend(prim_tree(child))
    return out


class StageExportTest(unittest.TestCase):
    def test_an_export_writes_the_composed_stage_flattened_into_one_layer(self):
        # The stage of FLAT_ROOT exported and opened again: one layer with no sublayer, payload or
        # variant set; the prims the stage composes in its order (the inactive prim and its child
        # left out, the over and the class kept as they are); each value where its strongest
        # opinion puts it, samples at the stage's times (shot's through 2t + 10, the payload's
        # through t + 3); targets, connections and the root layer's metadata kept.
        with tempfile.TemporaryDirectory() as folder:
            write(folder, "shot.usda", FLAT_SHOT)
            write(folder, "payload.usda", FLAT_PAYLOAD)
            root = write(folder, "root.usda", FLAT_ROOT)
            stage = Usd.Stage.Open(root)
            exported = os.path.join(folder, "out", "flat.usda")
            os.mkdir(os.path.dirname(exported))
            self.assertTrue(stage.Export(exported))
            with open(exported) as f:
                text = f.read()
            flat = Usd.Stage.Open(exported)
            self.assertEqual(len(flat.GetLayerStack(includeSessionLayers=False)), 1)
            for composed_away in ("subLayers", "payload", "variantSet", "active = false", "dead"):
                self.assertNotIn(composed_away, text)
            self.assertEqual(prim_tree(flat.GetPrimAtPath("/")),
                             ["/geo", "/geo/m", "/onlyover", "/withPay", "/withPay/kid", "/vs", "/vs/redkid", "/cls"])
            self.assertEqual(flat.GetPrimAtPath("/geo").GetTypeName(), "Xform")
            self.assertTrue(flat.GetPrimAtPath("/geo/m").IsDefined())
            self.assertFalse(flat.GetPrimAtPath("/onlyover").IsDefined())
            self.assertIn('class "cls"', text)
            self.assertEqual(flat.GetDefaultPrim().GetPath(), Sdf.Path("/geo"))
            for metadata in ("timeCodesPerSecond = 24", "startTimeCode = 5", "endTimeCode = 40"):
                self.assertIn(metadata, text)
            # (path, samples at the stage's times, value at the default time)
            cases = [("/geo.a", [], 7.0), ("/geo.s", [12.0, 14.0], None), ("/geo.d", [0.0], 6.0),
                     ("/geo/m.b", [], 1.0), ("/onlyover.x", [], 2.0), ("/withPay.p", [3.0, 13.0], None),
                     ("/withPay/kid.k", [], 4), ("/vs.v", [], 1.0), ("/cls.z", [], 1.0)]
            for path, times, default in cases:
                attr = flat.GetAttributeAtPath(path)
                self.assertTrue(attr, path)
                self.assertEqual(attr.GetTimeSamples(), times, path)
                self.assertEqual(attr.Get(), default, path)
                for t in times:
                    self.assertEqual(attr.Get(t), stage.GetAttributeAtPath(path).Get(t), (path, t))
            self.assertEqual(flat.GetAttributeAtPath("/geo.s").Get(12), 10.0)
            self.assertEqual(flat.GetAttributeAtPath("/withPay.p").Get(13), 2.0)
            self.assertEqual(flat.GetPrimAtPath("/geo").GetRelationship("r").GetTargets(), [Sdf.Path("/geo/m")])
            self.assertIn("c.connect = </geo.a>", text)
            # The documentation names the root layer unless asked not to; Flatten gives the layer
            # Export writes, ExportToString its text.
            # (A string with line breaks may be written quoted with escapes or triple-quoted.)
            self.assertRegex(text, r'rootdoc(\n|\\n){2}Generated from Composed Stage of root layer %s(\n|\\n)'
                             % re.escape(root))
            bare = os.path.join(folder, "out", "bare.usda")
            self.assertTrue(stage.Export(bare, addSourceFileComment=False, args={}))
            with open(bare) as f:
                bare_text = f.read()
            self.assertNotIn("Generated from", bare_text)
            self.assertIn('"rootdoc"', bare_text)
            self.assertEqual(stage.Flatten(False).ExportToString(), bare_text)
            self.assertEqual(stage.ExportToString(addSourceFileComment=False), bare_text)
            self.assertIn("Generated from Composed Stage", stage.Flatten().ExportToString())

    def test_an_export_holds_what_an_edit_target_with_an_offset_wrote_into_a_sublayer(self):
        # Values set through the edit target of a sublayer at offset -1 go to the sublayer at
        # t + 1; the stage's export holds them at the times they were set at, as the stage reads
        # them, with the sublayer's own prims.
        with tempfile.TemporaryDirectory() as folder:
            write(folder, "sub.usda", '#usda 1.0\n\ndef Scope "A"\n{\n    float f = 3\n}\n')
            stage = Usd.Stage.Open(write(folder, "root.usda", ROOT % ("        @sub.usda@ (offset = -1)", "")))
            sub = stage.GetLayerStack()[-1]
            stage.SetEditTarget(stage.GetEditTargetForLocalLayer(sub))
            attr = stage.DefinePrim("/N", "Xform").CreateAttribute("t", Sdf.ValueTypeNames.Float)
            attr.Set(1.0, 1)
            attr.Set(2.0, 2.5)
            self.assertIn("3.5: 2", sub.ExportToString())
            # Written elsewhere, as the tests' read-back writes it: the file must hold it all.
            exported = os.path.join(folder, "out", "flat.usda")
            os.mkdir(os.path.dirname(exported))
            self.assertTrue(stage.Export(exported))
            flat = Usd.Stage.Open(exported)
            self.assertEqual(len(flat.GetLayerStack(includeSessionLayers=False)), 1)
            self.assertEqual(prim_tree(flat.GetPrimAtPath("/")), ["/A", "/N"])
            self.assertEqual(flat.GetPrimAtPath("/N").GetTypeName(), "Xform")
            t = flat.GetAttributeAtPath("/N.t")
            self.assertEqual(t.GetTimeSamples(), [1.0, 2.5])
            self.assertEqual([t.Get(1), t.Get(2.5)], [1.0, 2.0])
            self.assertEqual(flat.GetAttributeAtPath("/A.f").Get(), 3.0)


if __name__ == "__main__":
    unittest.main()
