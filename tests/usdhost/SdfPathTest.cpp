// SdfPath: the path grammar, queries and the path algebra.
#include <pxr/base/tf/diagnosticMgr.h>
#include <pxr/base/tf/errorMark.h>
#include <pxr/usd/sdf/path.h>

#include <gtest/gtest.h>
#include <usdsim/DiagnosticCapture.h>

#include <algorithm>
#include <string>
#include <vector>

// Checks paths mostly by writing them as text, running one operation and comparing with the
// expected path. Parsing and printing are tested first, since the later tests build both their
// inputs and their expected values from strings. Bad text gives the empty path with a warning,
// while a refused operation on good paths gives the empty path with an error, so the tests watch
// two different channels. The last test compares the ordering with a slow model built from
// prefixes.
PXR_NAMESPACE_USING_DIRECTIVE

namespace {


// The kind of the last element of a path, which decides which of the queries below must answer
// true.
enum Kind { Root, Prim, Variant, PrimProp, Target, RelAttr, Mapper, MapperArg, Expr };

// One valid text with the answers expected for it. Both name and parent are plain text, and an
// empty string there means that the path has none.
struct ValidCase {
    const char *text;
    Kind kind;
    bool absolute;
    size_t elements;
    const char *name;
    const char *parent;
};

TEST(SdfPathTest, EveryFormOfTheGrammarParsesAndPrintsBack) {
    // Each selection, property, target and leading ".." counts as one element, however long its
    // text. So /A{s=x}{t=y}B.attr has five, and /A.rel[/B.r2[/C]].w has four because the nested
    // target is a single element.
    const ValidCase cases[] = {
        {"/", Root, true, 0, "", ""},
        {"/A", Prim, true, 1, "A", "/"},
        {"/A/B_2/_c", Prim, true, 3, "_c", "/A/B_2"},
        {"A/B", Prim, false, 2, "B", "A"},
        {"../A", Prim, false, 2, "A", ".."},
        {"../../A/B", Prim, false, 4, "B", "../../A"},
        {"/A{shape=round}", Variant, true, 2, "", "/A"},
        {"/A{shape=}", Variant, true, 2, "", "/A"},
        {"/A{shape=round}B", Prim, true, 3, "B", "/A{shape=round}"},
        {"/A{s=x}{t=y}B.attr", PrimProp, true, 5, "attr", "/A{s=x}{t=y}B"},
        {"/A.points", PrimProp, true, 2, "points", "/A"},
        {"/A.primvars:displayColor", PrimProp, true, 2, "primvars:displayColor", "/A"},
        {".attr", PrimProp, false, 1, "attr", "."},
        {"/A.rel[/B/C]", Target, true, 3, "", "/A.rel"},
        {"/A.rel[/B.r2[/C]].w", RelAttr, true, 4, "w", "/A.rel[/B.r2[/C]]"},
        {"/A.rel[/B].attr[/C]", Target, true, 5, "", "/A.rel[/B].attr"},
        {"/A.attr.mapper[/B.x]", Mapper, true, 3, "", "/A.attr"},
        {"/A.attr.mapper[/B.x].arg", MapperArg, true, 4, "arg", "/A.attr.mapper[/B.x]"},
        {"/A.attr.expression", Expr, true, 3, "", "/A.attr"},
        {"/A.rel[../B]", Target, true, 3, "", "/A.rel"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        std::string err;
        EXPECT_TRUE(SdfPath::IsValidPathString(c.text, &err)) << err;
        const SdfPath p(c.text);
        ASSERT_FALSE(p.IsEmpty());
        EXPECT_EQ(p.GetString(), c.text);
        EXPECT_EQ(p.IsAbsolutePath(), c.absolute);
        EXPECT_EQ(p.GetPathElementCount(), c.elements);
        EXPECT_EQ(p.GetName(), c.name);
        EXPECT_EQ(p.GetParentPath().GetString(), c.parent);
        // Comparing every query with the kind also proves the negatives: the root is not a prim
        // path, and a path ending in a variant selection is not one either.
        EXPECT_EQ(p.IsAbsoluteRootPath(), c.kind == Root);
        EXPECT_EQ(p.IsPrimPath(), c.kind == Prim);
        EXPECT_EQ(p.IsPrimVariantSelectionPath(), c.kind == Variant);
        EXPECT_EQ(p.IsPrimPropertyPath(), c.kind == PrimProp);
        // The one query here that covers two kinds: a property on a prim and an attribute on a
        // relationship target.
        EXPECT_EQ(p.IsPropertyPath(), c.kind == PrimProp || c.kind == RelAttr);
        EXPECT_EQ(p.IsTargetPath(), c.kind == Target);
        EXPECT_EQ(p.IsRelationalAttributePath(), c.kind == RelAttr);
        EXPECT_EQ(p.IsMapperPath(), c.kind == Mapper);
        EXPECT_EQ(p.IsMapperArgPath(), c.kind == MapperArg);
        EXPECT_EQ(p.IsExpressionPath(), c.kind == Expr);
        EXPECT_EQ(SdfPath(p.GetString()), p);
    }
    // The path "." is a real path to the anchor itself and must not be confused with the empty
    // path, which comes from empty text.
    EXPECT_TRUE(SdfPath(".") == SdfPath::ReflexiveRelativePath());
    EXPECT_TRUE(SdfPath("").IsEmpty());
    EXPECT_EQ(SdfPath("/A.rel[/B.r2[/C]].w").GetTargetPath(), SdfPath("/B.r2[/C]"));
    EXPECT_EQ(SdfPath("/A{shape=round}").GetVariantSelection(), std::make_pair(std::string("shape"), std::string("round")));
    EXPECT_TRUE(SdfPath("/A.primvars:displayColor").IsNamespacedPropertyPath());
    EXPECT_TRUE(SdfPath("/A").IsRootPrimPath());
    EXPECT_FALSE(SdfPath("/A/B").IsRootPrimPath());
}

TEST(SdfPathTest, MalformedTextGivesTheEmptyPathAndAWarningWithThePlace) {
    // Several of these are close to valid forms. A ".." may only lead a path, a child follows a
    // variant selection without a slash, the root holds no properties, and a second property needs
    // a target before it.
    const char *bad[] = {"//A",  "/A/",    "/A//B",  "/1A",      "A/../B", "/A.",     "/A.b.c",  "/A.rel[/B",
                         "/A]",  "/A{x}",  "/A{=y}", "/A{x=y",   "/A.b[]", "/.a",     "/A.b[/C].", "/A b",
                         "/A.b.mapper[/C].d.e", "/A.b.expression.c", "/A{x=y}/B", "/A/B{x=y}.c[/D]{e=f}"};
    for (const char *text : bad) {
        SCOPED_TRACE(text);
        std::string err;
        EXPECT_FALSE(SdfPath::IsValidPathString(text, &err));
        EXPECT_FALSE(err.empty());
        // Made afresh for each text and only after the validity check, so the single warning
        // counted below is the one from the constructor.
        usdsim::DiagnosticCapture quiet;
        EXPECT_TRUE(SdfPath(text).IsEmpty());
        ASSERT_EQ(quiet.Warnings().size(), 1u);
        EXPECT_NE(quiet.Warnings()[0].find("Ill-formed SdfPath <"), std::string::npos) << quiet.Warnings()[0];
    }
    std::string err;
    SdfPath::IsValidPathString("/A/B/$C", &err);
    // The place is counted from 1: the $ has index 5 in /A/B/$C and is reported as character 6.
    EXPECT_NE(err.find("character 6"), std::string::npos) << err;
    // Deeply nested targets are refused rather than recursed into without bound.
    std::string deep = "/A.r";
    for (int i = 0; i < 200; ++i)
        deep += "[/A.r";
    for (int i = 0; i < 200; ++i)
        deep += "]";
    // The brackets balance and each piece is valid alone, so only the depth can be the reason for
    // the refusal.
    EXPECT_FALSE(SdfPath::IsValidPathString(deep));
}

TEST(SdfPathTest, AppendsCheckWhatMayFollowWhat) {
    const SdfPath root = SdfPath::AbsoluteRootPath();
    const SdfPath prim = root.AppendChild(TfToken("A"));
    EXPECT_EQ(prim, SdfPath("/A"));
    EXPECT_EQ(prim.AppendProperty(TfToken("ns:x")), SdfPath("/A.ns:x"));
    // After a variant selection the child name follows directly, with no slash.
    EXPECT_EQ(prim.AppendVariantSelection("v", "s").AppendChild(TfToken("B")), SdfPath("/A{v=s}B"));
    const SdfPath rel = prim.AppendProperty(TfToken("rel"));
    EXPECT_EQ(rel.AppendTarget(SdfPath("/T")).AppendRelationalAttribute(TfToken("w")), SdfPath("/A.rel[/T].w"));
    EXPECT_EQ(rel.AppendMapper(SdfPath("/T.x")).AppendMapperArg(TfToken("k")), SdfPath("/A.rel.mapper[/T.x].k"));
    EXPECT_EQ(rel.AppendExpression(), SdfPath("/A.rel.expression"));
    // AppendElementString tells the kind of element from its first character: a dot for a
    // property, a brace for a selection, otherwise a child.
    EXPECT_EQ(prim.AppendElementString("B"), SdfPath("/A/B"));
    EXPECT_EQ(prim.AppendElementString(".x"), SdfPath("/A.x"));
    EXPECT_EQ(prim.AppendElementString("{v=s}"), SdfPath("/A{v=s}"));
    EXPECT_EQ(SdfPath("A").AppendPath(SdfPath("B.c")), SdfPath("A/B.c"));
    // A leading ".." in the appended path is resolved at once and takes B away, so the result
    // holds no dots.
    EXPECT_EQ(SdfPath("/A/B").AppendPath(SdfPath("../C")), SdfPath("/A/C"));

    // Six refusals follow, each with an empty result and one error: a property on the root, a
    // child of a property, a name starting with a digit, a target on a prim, a relational
    // attribute without a target, and an absolute path appended to another.
    TfErrorMark mark;
    EXPECT_TRUE(root.AppendProperty(TfToken("x")).IsEmpty());
    EXPECT_TRUE(rel.AppendChild(TfToken("B")).IsEmpty());
    EXPECT_TRUE(prim.AppendChild(TfToken("1bad")).IsEmpty());
    EXPECT_TRUE(prim.AppendTarget(SdfPath("/T")).IsEmpty());
    EXPECT_TRUE(rel.AppendRelationalAttribute(TfToken("w")).IsEmpty());
    EXPECT_TRUE(prim.AppendPath(SdfPath("/B")).IsEmpty());
    size_t n = 0;
    mark.GetBegin(&n);
    EXPECT_EQ(n, 6u);
    mark.Clear();
}

TEST(SdfPathTest, PrefixesAndTheirReplacement) {
    const SdfPath p("/A/B{v=s}C.rel[/A/B/D].attr");
    EXPECT_TRUE(p.HasPrefix(SdfPath("/A/B")));
    EXPECT_TRUE(p.HasPrefix(SdfPath("/")));
    EXPECT_TRUE(p.HasPrefix(p));
    EXPECT_FALSE(p.HasPrefix(SdfPath("/A/Bx")));
    // Prefixes match whole elements. As text /A/Bx starts with /A/B, but Bx and B are different
    // names.
    EXPECT_FALSE(SdfPath("/A/Bx").HasPrefix(SdfPath("/A/B")));
    EXPECT_FALSE(SdfPath("A/B").HasPrefix(SdfPath("/A")));
    // The prim path drops the property and all that follows it but keeps a selection further up.
    // Only a selection at the very end is dropped, as the next line shows.
    EXPECT_EQ(p.GetPrimPath(), SdfPath("/A/B{v=s}C"));
    EXPECT_EQ(SdfPath("/A/B{v=s}").GetPrimPath(), SdfPath("/A/B"));
    EXPECT_EQ(SdfPath("/A/B{v=s}.x").GetPrimOrPrimVariantSelectionPath(), SdfPath("/A/B{v=s}"));
    EXPECT_EQ(SdfPath("/").GetAbsoluteRootOrPrimPath(), SdfPath("/"));
    EXPECT_EQ(p.StripAllVariantSelections(), SdfPath("/A/B/C.rel[/A/B/D].attr"));
    // Targets inside the path are rewritten as well, so /A/B/D becomes /X/D. The false in the next
    // call limits the change to the outer path.
    EXPECT_EQ(p.ReplacePrefix(SdfPath("/A/B"), SdfPath("/X")), SdfPath("/X{v=s}C.rel[/X/D].attr"));
    EXPECT_EQ(p.ReplacePrefix(SdfPath("/A/B"), SdfPath("/X"), false), SdfPath("/X{v=s}C.rel[/A/B/D].attr"));
    EXPECT_EQ(SdfPath("/Q.rel[/A/B]").ReplacePrefix(SdfPath("/A"), SdfPath("/Z")), SdfPath("/Q.rel[/Z/B]"))
        << "a target is fixed even when the path itself lacks the prefix";
    EXPECT_EQ(SdfPath("/Q").ReplacePrefix(SdfPath("/A"), SdfPath("/Z")), SdfPath("/Q"));
    // The root is not listed among the prefixes of an absolute path; the first is /A.
    const SdfPathVector prefixes = SdfPath("/A/B.c").GetPrefixes();
    EXPECT_EQ(prefixes, (SdfPathVector{SdfPath("/A"), SdfPath("/A/B"), SdfPath("/A/B.c")}));
    EXPECT_EQ(SdfPath("/A/B/C").GetCommonPrefix(SdfPath("/A/B/D.x")), SdfPath("/A/B"));
    EXPECT_EQ(SdfPath("/A").GetCommonPrefix(SdfPath("/B")), SdfPath("/"));
    // Equal trailing elements are removed in pairs, here C and then B, until A and X differ.
    EXPECT_EQ(SdfPath("/A/B/C").RemoveCommonSuffix(SdfPath("/X/B/C")), std::make_pair(SdfPath("/A"), SdfPath("/X")));
    // These paths are equal, so stripping could run up to the root; the true makes it stop at the
    // root prim.
    EXPECT_EQ(SdfPath("/A/B").RemoveCommonSuffix(SdfPath("/A/B"), true), std::make_pair(SdfPath("/A"), SdfPath("/A")));
    SdfPathVector targets;
    // Outer targets come before the ones nested in them, and the path itself is not included.
    SdfPath("/A.r[/B.s[/C]].w").GetAllTargetPathsRecursively(&targets);
    EXPECT_EQ(targets, (SdfPathVector{SdfPath("/B.s[/C]"), SdfPath("/C")}));
}

TEST(SdfPathTest, RelativeAndAbsoluteFormsConvert) {
    struct Case {
        const char *absolute, *anchor, *relative;
    };
    // Each row is checked in both directions. For /A/X.y from /A/B/C the shared part is /A, two
    // levels up, which gives ../../X.y.
    const Case cases[] = {
        {"/A/B/C", "/A/B", "C"},
        {"/A/B", "/A/B", "."},
        {"/A/X.y", "/A/B/C", "../../X.y"},
        {"/Z", "/A/B", "../../Z"},
        {"/A/B", "/", "A/B"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.absolute);
        EXPECT_EQ(SdfPath(c.absolute).MakeRelativePath(SdfPath(c.anchor)).GetString(), c.relative);
        EXPECT_EQ(SdfPath(c.relative).MakeAbsolutePath(SdfPath(c.anchor)), SdfPath(c.absolute));
    }
    // A relative target is anchored at the prim that owns the property, not at the property: ../T
    // from /A/B is /A/T.
    EXPECT_EQ(SdfPath(".rel[../T]").MakeAbsolutePath(SdfPath("/A/B")), SdfPath("/A/B.rel[/A/T]"));
    TfErrorMark mark;
    // /A lies one level below the root, so three steps up would leave the tree. That is an error,
    // not a clamp to the root.
    EXPECT_TRUE(SdfPath("../../..").MakeAbsolutePath(SdfPath("/A")).IsEmpty());
    EXPECT_FALSE(mark.IsClean());
    mark.Clear();
    // A relative path can go up without end by gaining another "..", whereas the parent of the
    // root is the empty path.
    EXPECT_EQ(SdfPath(".").GetParentPath(), SdfPath(".."));
    EXPECT_EQ(SdfPath("..").GetParentPath(), SdfPath("../.."));
    EXPECT_TRUE(SdfPath("/").GetParentPath().IsEmpty());
}

TEST(SdfPathTest, OrderNamesAndIdentifiers) {
    std::vector<SdfPath> paths = {SdfPath("/B"), SdfPath("/A/B"), SdfPath("/A"), SdfPath("/A.x"), SdfPath("/")};
    std::sort(paths.begin(), paths.end());
    // Properties of a prim sort before its children here because ".x" is less than "B" as text.
    EXPECT_EQ(paths, (std::vector<SdfPath>{SdfPath("/"), SdfPath("/A"), SdfPath("/A.x"), SdfPath("/A/B"), SdfPath("/B")}));
    EXPECT_EQ(SdfPath("/A/B").ReplaceName(TfToken("C")), SdfPath("/A/C"));
    EXPECT_EQ(SdfPath("/A.b").ReplaceName(TfToken("c:d")), SdfPath("/A.c:d"));
    EXPECT_EQ(SdfPath("/A.r[/T]").GetElementString(), "[/T]");
    EXPECT_EQ(SdfPath("/A.r").GetElementString(), ".r");
    EXPECT_TRUE(SdfPath::IsValidNamespacedIdentifier("a:b_c:d1"));
    EXPECT_FALSE(SdfPath::IsValidNamespacedIdentifier("a::b"));
    EXPECT_FALSE(SdfPath::IsValidNamespacedIdentifier(":a"));
    EXPECT_EQ(SdfPath::TokenizeIdentifier("a:b:c"), (std::vector<std::string>{"a", "b", "c"}));
    // An empty part adds no separator, so the result is not "a:".
    EXPECT_EQ(SdfPath::JoinIdentifier("a", ""), "a");
    EXPECT_EQ(SdfPath::JoinIdentifier("a:b", "c"), "a:b:c");
    EXPECT_EQ(SdfPath::StripNamespace("a:b:c"), "c");
    // The bool tells whether the prefix was there; without it the name comes back unchanged.
    EXPECT_EQ(SdfPath::StripPrefixNamespace("primvars:st", "primvars"), std::make_pair(std::string("st"), true));
    EXPECT_EQ(SdfPath::StripPrefixNamespace("st", "primvars"), std::make_pair(std::string("st"), false));
    // Equal paths must hash alike however they were built, or hashed containers would hold them
    // twice.
    EXPECT_EQ(SdfPath("/A").GetHash(), SdfPath(std::string("/A")).GetHash());
}

// The order compared against its definition, element texts from the root, over paths that share
// long prefixes, differ in depth, kind or only deep down, and equal paths built apart.
TEST(SdfPathTest, OrderIsElementByElementFromTheRootAtAnyDepth) {
    // The model for the order: absolute before relative, then the text of the first element that
    // differs, and a path before its own extensions. It is slow but uses no comparison of SdfPath
    // itself.
    const auto byElements = [](const SdfPath &a, const SdfPath &b) {
        if (a.IsAbsolutePath() != b.IsAbsolutePath())
            return a.IsAbsolutePath();
        const SdfPathVector pa = a.GetPrefixes(), pb = b.GetPrefixes();
        for (size_t i = 0; i < pa.size() && i < pb.size(); ++i)
            if (pa[i].GetElementString() != pb[i].GetElementString())
                return pa[i].GetElementString() < pb[i].GetElementString();
        return pa.size() < pb.size();
    };
    // D and g0 to g299 make a chain of 301 elements.
    std::string deep = "/D";
    for (int i = 0; i < 300; ++i)
        deep += "/g" + std::to_string(i);
    std::vector<SdfPath> paths;
    // The entry ending in "8" turns g299 into g298, so it parts from the other deep paths only at
    // the last of those elements.
    for (const std::string &text :
         {std::string("/"), std::string("/A"), std::string("/A/B"), std::string("/A/B/C"), std::string("/A/BB"),
          std::string("/A/b"), std::string("/A{v=x}"), std::string("/A{v=x}B"), std::string("/A{v=y}"),
          std::string("/A.x"), std::string("/A.x[/T]"), std::string("/A.x[/T].y"), std::string("/A.x[/U]"),
          std::string("/A.x.mapper[/T]"), std::string("/A.x.expression"), std::string("/A.x:y"),
          std::string("/AB"), std::string("/B"), std::string("."), std::string("A"), std::string("A/B"),
          std::string(".."), std::string("../A"), std::string("../../A"), std::string(".x"), deep, deep + "/m",
          deep + "/n", deep + ".x", deep.substr(0, deep.size() - 1) + "8", deep + "/m/k"})
        paths.push_back(SdfPath(text));
    // Equal paths built apart share no nodes, only their text.
    paths.push_back(SdfPath(deep).AppendChild(TfToken("m")));
    paths.push_back(SdfPath("/A").AppendChild(TfToken("B")));
    // All pairs are tried both ways round and each path against itself, so equal paths must be
    // less in neither direction.
    for (const SdfPath &a : paths) {
        ASSERT_FALSE(a.IsEmpty());
        for (const SdfPath &b : paths)
            EXPECT_EQ(a < b, byElements(a, b)) << a << " < " << b;
    }
    EXPECT_FALSE(SdfPath(deep + "/m") < SdfPath(deep).AppendChild(TfToken("m")));
    // The empty path has no elements to compare and was kept out of the list above; it sorts
    // before everything tried here, the root included.
    EXPECT_TRUE(SdfPath() < SdfPath("/"));
    EXPECT_FALSE(SdfPath("/") < SdfPath());
}

}  // namespace
