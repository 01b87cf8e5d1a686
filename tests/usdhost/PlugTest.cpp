// Plug-in discovery: plugInfo.json reading through Js, registration of plug-ins, their types,
// aliases and metadata, and the Sdf metadata fields plug-ins add.
#include <mavotest/TempDir.h>
#include <pxr/base/js/json.h>
#include <pxr/base/plug/plugin.h>
#include <pxr/base/plug/registry.h>
#include <pxr/base/tf/errorMark.h>
#include <pxr/base/vt/dictionary.h>
#include <pxr/base/vt/types.h>
#include <pxr/base/vt/value.h>
#include <pxr/usd/sdf/schema.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <memory>
#include <thread>
#include <cstdio>
#include <filesystem>
#include <usdsim/DiagnosticCapture.h>

// Writes small plugInfo.json files into temporary folders, registers them and looks up what they
// declared. The JSON reader is tested first, as plug-in discovery rests on it. A plugInfo text is
// then followed from file to plug-in, to types and aliases in the type system, and to metadata
// fields in the Sdf schema. The registry, the types and the schema are process-wide and keep what
// earlier tests added, so new tests need plug-in, type and field names of their own. Expected
// errors are collected with an error mark, checked and cleared. The last test registers on one
// thread while others read.
PXR_NAMESPACE_USING_DIRECTIVE

namespace {

// Runs a shell command (bounded by timeout) and returns its standard output.
std::string runCommand(const std::string &cmd) {
    // An empty result can mean that popen failed, that the command failed or that it printed
    // nothing, because the exit status is dropped. Callers have to treat empty output as a
    // failure.
    std::string out;
    // The timeout applies to the first command only, so cmd should be a single command. It passes
    // through the shell, and quoting is up to the caller.
    FILE *p = popen(("timeout 30 " + cmd).c_str(), "r");
    if (!p)
        return out;
    // Reads until end of file before pclose, so the command can write all its output. Appending by
    // length keeps zero bytes.
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0)
        out.append(buf.data(), n);
    pclose(p);
    return out;
}

TEST(JsTest, ParsedDocumentsMatchPythonsJsonModule) {
    // The two large numbers sit at the limits: 2^64 - 1 fits only an unsigned 64-bit integer, and
    // -2^63 is the lowest signed one. A reader that went through double would lose their last
    // digits.
    const std::string doc = R"({"b": [1, -2, 2.5, true, false, null, "x\"y"], "a": {"n": {}, "e": []},
        "big": 18446744073709551615, "neg": -9223372036854775808})";
    JsParseError err;
    const JsValue v = JsParseString(doc, &err);
    // Stops here if parsing failed, since the object accessors below need an object.
    ASSERT_TRUE(v.IsObject()) << err.reason;
    const JsObject &o = v.GetJsObject();
    EXPECT_EQ(o.at("b").GetJsArray().size(), 7u);
    EXPECT_EQ(o.at("b").GetJsArray()[1].GetInt(), -2);
    EXPECT_DOUBLE_EQ(o.at("b").GetJsArray()[2].GetReal(), 2.5);
    EXPECT_TRUE(o.at("b").GetJsArray()[5].IsNull());
    EXPECT_EQ(o.at("b").GetJsArray()[6].GetString(), "x\"y");
    EXPECT_TRUE(o.at("big").IsUInt64());
    EXPECT_EQ(o.at("big").GetUInt64(), 18446744073709551615ull);
    EXPECT_EQ(o.at("neg").GetInt64(), INT64_MIN);
    EXPECT_FALSE(o.at("neg").IsUInt64());

    // Python's json module is the independent reader: the canonical text of what it parsed must
    // equal what ours writes back (both sort keys; no reals here whose shortest forms differ).
    mavotest::TempDir dir;
    mavotest::writeFile(dir.file("doc.json"), doc);
    // The compact separators and the empty end remove the spaces and the final newline that Python
    // would add; either would break the exact string comparison below.
    const std::string python = runCommand(
        "/usr/bin/python3 -c \"import json,sys; print(json.dumps(json.load(open(sys.argv[1])), sort_keys=True, "
        "separators=(',', ':')), end='')\" " +
        dir.file("doc.json"));
    ASSERT_FALSE(python.empty());
    EXPECT_EQ(JsWriteToString(v), python);
    EXPECT_EQ(JsParseString(JsWriteToString(v)), v);
}

TEST(JsTest, MalformedTextGivesNullWithLineAndColumn) {
    struct Case {
        const char *text;
        unsigned line;
    };
    const Case cases[] = {
        {"{\"a\": 1,\n  \"b\": }", 2},
        {"[1, 2", 1},
        {"{\n\n\"a\" 1}", 3},
        {"", 1},
        {"{\"a\": 1}\n  ]}", 2},          // text after the value is not ignored
    };
    for (const Case &c : cases) {
        JsParseError err;
        EXPECT_TRUE(JsParseString(c.text, &err).IsNull()) << c.text;
        EXPECT_EQ(err.line, c.line) << c.text;
        EXPECT_GT(err.column, 0u) << c.text;
        EXPECT_FALSE(err.reason.empty());
    }
    // Bytes that are not UTF-8 read and write back unchanged.
    const std::string raw = std::string("[\"a") + char(0xff) + char(0x0f) + "b\"]";
    // 0x0f is a control character that strict JSON wants escaped. The reader is expected to accept
    // it raw, and the round trip must give an equal value.
    const JsValue odd = JsParseString(raw);
    ASSERT_TRUE(odd.IsArray());
    EXPECT_EQ(JsParseString(JsWriteToString(odd)), odd);
    // Nesting beyond the reader's bound is refused, not followed down the stack.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // The brackets balance, so the text is well formed and only its depth can make the result
    // null.
    EXPECT_TRUE(JsParseString(deep).IsNull());
    TfErrorMark mark;
    usdsim::DiagnosticCapture quiet;
    EXPECT_EQ(JsValue(3).GetString(), "") << "asking for the wrong kind is an error, not a crash";
    EXPECT_FALSE(mark.IsClean());
    mark.Clear();
}

// A plugInfo.json declaring a base type, a schema-like type with an alias, and metadata fields.
// The prefix keeps each test's types apart in the process-wide registry.
std::string schemaPlugInfo(const std::string &prefix, bool withAlias, bool withMetadata) {
    // With the prefix "PlugA" this yields the plug-in PlugASchemas, the types PlugABase and
    // PlugAFur, the alias PlugAFurAlias and fields such as PlugAWeight. The first line is not JSON
    // and has to be skipped by the plugInfo reader.
    std::string text = "# Comment lines are allowed in plugInfo files.\n{\n \"Plugins\": [{\n";
    text += "  \"Type\": \"resource\", \"Name\": \"" + prefix + "Schemas\", \"Root\": \".\",\n";
    text += "  \"ResourcePath\": \"res\",\n  \"Info\": {\n   \"Types\": {\n";
    text += "    \"" + prefix + "Base\": {\"bases\": []},\n";
    // The object of the Fur type is left open so that the alias can be added; the brace after the
    // condition closes it. The alias is keyed by the base type, under which it is later looked up.
    text += "    \"" + prefix + "Fur\": {\"bases\": [\"" + prefix + "Base\"], \"schemaKind\": \"concreteTyped\"";
    if (withAlias)
        text += ", \"alias\": {\"" + prefix + "Base\": \"" + prefix + "FurAlias\"}";
    text += "}\n   }";
    // The leading comma belongs to this optional part, so the JSON stays valid without it. The
    // four fields cover an array with a default, a double with an integer default, and a bool and
    // a dictionary without one. appliesTo appears as a string, as a list and not at all.
    if (withMetadata) {
        text += ",\n   \"SdfMetadata\": {\n";
        text += "    \"" + prefix + "Names\": {\"type\": \"token[]\", \"appliesTo\": \"prims\", \"default\": [\"a\", \"b\"]},\n";
        text += "    \"" + prefix + "Weight\": {\"type\": \"double\", \"appliesTo\": [\"attributes\"], \"default\": 2},\n";
        text += "    \"" + prefix + "Flag\": {\"type\": \"bool\"},\n";
        text += "    \"" + prefix + "Dict\": {\"type\": \"dictionary\"}\n   }";
    }
    text += "\n  }\n }]\n}\n";
    return text;
}

// JSON objects are read in name order, so a type often comes before a base the same file declares
// ("PlugOrderAdapter" before "PlugOrderBase"): the base still gets its own bases, without error.
TEST(PlugRegistryTest, ABaseTheSameFileDeclaresKeepsItsOwnBasesWhateverTheOrder) {
    mavotest::TempDir dir;
    mavotest::writeFile(dir.file("plugInfo.json"), R"({"Plugins": [{"Type": "resource", "Name": "PlugOrder",
        "Info": {"Types": {
            "PlugOrderAdapter": {"bases": ["PlugOrderMiddle"]},
            "PlugOrderMiddle": {"bases": ["PlugOrderRoot"]},
            "PlugOrderRoot": {},
            "PlugOrderCycleA": {"bases": ["PlugOrderCycleB"]},
            "PlugOrderCycleB": {"bases": ["PlugOrderCycleA"]}}}}]})");
    // Set before registration so that errors posted while the types are declared are caught.
    TfErrorMark mark;
    usdsim::DiagnosticCapture quiet;
    ASSERT_EQ(PlugRegistry::GetInstance().RegisterPlugins(dir.path()).size(), 1u);
    const TfType adapter = TfType::FindByName("PlugOrderAdapter"), middle = TfType::FindByName("PlugOrderMiddle"),
                 root = TfType::FindByName("PlugOrderRoot");
    ASSERT_TRUE(adapter && middle && root);
    EXPECT_TRUE(adapter.IsA(middle));
    EXPECT_TRUE(middle.IsA(root));
    EXPECT_TRUE(adapter.IsA(root));
    // Only the middle type derives directly from the root. The adapter gets there through it and
    // must not be listed.
    EXPECT_EQ(PlugRegistry::GetDirectlyDerivedTypes(root), std::vector<TfType>{middle});
    // A cycle of bases ends; each type of it is declared once.
    EXPECT_TRUE(TfType::FindByName("PlugOrderCycleA") && TfType::FindByName("PlugOrderCycleB"));
    // The cycle may post errors of its own, so the mark is not required to be clean. Only errors
    // naming the middle or root type count, as those would mean a base was declared twice.
    std::size_t redeclared = 0;
    for (const TfError& e : mark)
        redeclared += e.GetCommentary().find("PlugOrderMiddle") != std::string::npos ||
                      e.GetCommentary().find("PlugOrderRoot") != std::string::npos;
    EXPECT_EQ(redeclared, 0u);
    mark.Clear();
}

TEST(PlugRegistryTest, RegistersPluginsTypesAliasesAndMetadata) {
    mavotest::TempDir dir;
    std::filesystem::create_directories(dir.file("fur/res"));
    mavotest::writeFile(dir.file("fur/res/shader.glslfx"), "x");
    // Writes the real declarations one level down, next to the res folder that ResourcePath names.
    mavotest::writeFile(dir.file("fur/plugInfo.json"), schemaPlugInfo("PlugA", true, true));
    // The top-level file only includes the folder, as installed plug-in trees do.
    mavotest::writeFile(dir.file("plugInfo.json"), "{ \"Includes\": [ \"*/\" ] }");

    PlugRegistry &reg = PlugRegistry::GetInstance();
    const PlugPluginPtrVector added = reg.RegisterPlugins(dir.path() + "/");
    ASSERT_EQ(added.size(), 1u);
    const PlugPluginPtr plugin = added[0];
    EXPECT_EQ(plugin->GetName(), "PlugASchemas");
    EXPECT_TRUE(plugin->IsResource());
    // A resource plug-in has no library, so it counts as loaded once registered and Load has
    // nothing left to do.
    EXPECT_TRUE(plugin->IsLoaded());
    EXPECT_TRUE(plugin->Load());
    // Root "." is taken relative to the folder of the plugInfo.json that declares it, not the one
    // that includes it. ResourcePath "res" is then taken relative to that root.
    EXPECT_EQ(plugin->GetPath(), dir.file("fur"));
    EXPECT_EQ(plugin->GetResourcePath(), dir.file("fur/res"));
    EXPECT_EQ(plugin->FindPluginResource("shader.glslfx"), dir.file("fur/res/shader.glslfx"));
    EXPECT_EQ(plugin->FindPluginResource("missing.glslfx"), "");
    // Passing false skips the check that the file exists, so the path comes back even though
    // nothing is there.
    EXPECT_EQ(plugin->FindPluginResource("missing.glslfx", false), dir.file("fur/res/missing.glslfx"));
    EXPECT_EQ(plugin->MakeResourcePath("/abs/x"), "/abs/x");
    EXPECT_EQ(reg.GetPluginWithName("PlugASchemas"), plugin);
    EXPECT_TRUE(reg.RegisterPlugins(dir.path() + "/").empty()) << "a file already read adds nothing";

    const TfType base = PlugRegistry::FindTypeByName("PlugABase");
    const TfType fur = PlugRegistry::FindTypeByName("PlugAFur");
    ASSERT_TRUE(base && fur);
    EXPECT_TRUE(fur.IsA(base));
    // The alias is found by way of the base it was declared under and resolves to the type itself.
    EXPECT_EQ(PlugRegistry::FindDerivedTypeByName(base, "PlugAFurAlias"), fur);
    EXPECT_EQ(PlugRegistry::GetDirectlyDerivedTypes(base), std::vector<TfType>{fur});
    std::set<TfType> derived;
    PlugRegistry::GetAllDerivedTypes(base, &derived);
    // The set holds the derived types only; the base is not part of it.
    EXPECT_EQ(derived, std::set<TfType>{fur});
    EXPECT_EQ(reg.GetPluginForType(fur), plugin);
    EXPECT_TRUE(plugin->DeclaresType(fur));
    EXPECT_TRUE(plugin->DeclaresType(base, true));
    EXPECT_EQ(reg.GetStringFromPluginMetaData(fur, "schemaKind"), "concreteTyped");
    EXPECT_EQ(reg.GetStringFromPluginMetaData(fur, "missing"), "");
    EXPECT_TRUE(reg.GetDataFromPluginMetaData(fur, "alias").IsObject());
    // The plug-in did not declare int, so it has no metadata for it and returns an empty object.
    EXPECT_TRUE(plugin->GetMetadataForType(TfType::Find<int>()).empty());

    const SdfSchema &schema = SdfSchema::GetInstance();
    VtValue fallback;
    ASSERT_TRUE(schema.IsRegistered(TfToken("PlugANames"), &fallback));
    EXPECT_EQ(fallback, VtValue(VtTokenArray{TfToken("a"), TfToken("b")}));
    // The file says 2, an integer, but the field is a double. VtValue equality includes the held
    // type, so an int 2 would not match.
    EXPECT_EQ(schema.GetFallback(TfToken("PlugAWeight")), VtValue(2.0));
    EXPECT_EQ(schema.GetFallback(TfToken("PlugAFlag")), VtValue(false)) << "no default: the type's own";
    EXPECT_EQ(schema.GetFallback(TfToken("PlugADict")), VtValue(VtDictionary()));
    // A built-in field must still be found with its own fallback after plug-ins have added theirs.
    // The variable is reused, so this also shows that it gets overwritten.
    EXPECT_TRUE(schema.IsRegistered(SdfFieldKeys->Active, &fallback));
    EXPECT_EQ(fallback, VtValue(true));
    EXPECT_FALSE(schema.IsRegistered(TfToken("PlugANothing")));
    EXPECT_TRUE(schema.GetFallback(TfToken("PlugANothing")).IsEmpty());
}

// Each entry drops one declaration; what hung on it must then be unknown, as in USD, where
// ApplyAPI and schema lookups go through these same aliases and fields.
TEST(PlugRegistryTest, RemovingAnAliasOrMetadataFieldMakesLookupsFail) {
    // The flags choose what goes into the file and are also the expected results of the lookups.
    struct Case {
        const char *prefix;
        bool alias, metadata;
    };
    // PlugB declares everything and shows that the lookups can succeed, so the failures for PlugC
    // and PlugD come from what they leave out. The prefixes must differ, or an entry would find
    // the types and fields of an earlier one.
    for (const Case &c : {Case{"PlugB", true, true}, Case{"PlugC", false, true}, Case{"PlugD", true, false}}) {
        SCOPED_TRACE(c.prefix);
        mavotest::TempDir dir;
        mavotest::writeFile(dir.file("plugInfo.json"), schemaPlugInfo(c.prefix, c.alias, c.metadata));
        // Names the file itself, where other tests pass its folder; both forms are accepted.
        ASSERT_EQ(PlugRegistry::GetInstance().RegisterPlugins(dir.file("plugInfo.json")).size(), 1u);
        const std::string p = c.prefix;
        const TfType base = PlugRegistry::FindTypeByName(p + "Base");
        ASSERT_TRUE(base);
        EXPECT_EQ(bool(PlugRegistry::FindDerivedTypeByName(base, p + "FurAlias")), c.alias);
        EXPECT_TRUE(PlugRegistry::FindDerivedTypeByName(base, p + "Fur")) << "the type name itself always works";
        EXPECT_EQ(SdfSchema::GetInstance().IsRegistered(TfToken(p + "Names")), c.metadata);
        EXPECT_EQ(SdfSchema::GetInstance().IsRegistered(TfToken(p + "Weight")), c.metadata);
    }
}

TEST(PlugRegistryTest, MalformedPlugInfoIsRefusedWithAnError) {
    // In order: text cut short, a top level that is no object, Plugins that is no list, an entry
    // that is no object, a missing name, an unknown type, a library without a path, Info that is
    // no object and Includes that is no list.
    const char *const cases[] = {
        "{ \"Plugins\": [ { \"Type\": \"resource\", ",
        "[1, 2]",
        "{ \"Plugins\": {} }",
        "{ \"Plugins\": [ 3 ] }",
        "{ \"Plugins\": [ { \"Type\": \"resource\" } ] }",
        "{ \"Plugins\": [ { \"Type\": \"magic\", \"Name\": \"PlugBadType\" } ] }",
        "{ \"Plugins\": [ { \"Type\": \"library\", \"Name\": \"PlugBadLib\" } ] }",
        "{ \"Plugins\": [ { \"Type\": \"resource\", \"Name\": \"PlugBadInfo\", \"Info\": 4 } ] }",
        "{ \"Includes\": 5 }",
    };
    for (const char *text : cases) {
        SCOPED_TRACE(text);
        // A new folder and a new mark per text: a path already read would add nothing, and an
        // older error would hide a missing one.
        mavotest::TempDir dir;
        mavotest::writeFile(dir.file("plugInfo.json"), text);
        TfErrorMark mark;
        usdsim::DiagnosticCapture quiet;
        EXPECT_TRUE(PlugRegistry::GetInstance().RegisterPlugins(dir.path()).empty());
        EXPECT_FALSE(mark.IsClean());
        mark.Clear();
    }

    // Field declarations that cannot be used are refused one by one; the good one still counts.
    mavotest::TempDir dir;
    mavotest::writeFile(dir.file("plugInfo.json"), R"({ "Plugins": [ { "Type": "resource", "Name": "PlugBadFields",
        "Info": { "SdfMetadata": {
            "plugBadNoType": { "appliesTo": "prims" },
            "plugBadType": { "type": "quaternion9" },
            "plugBadDefault": { "type": "int", "default": "seven" },
            "plugBadArray": { "type": "float[]", "default": [1, "x"] },
            "plugGoodArray": { "type": "float[]", "default": [1, 0.5] } } } } ] })");
    TfErrorMark mark;
    usdsim::DiagnosticCapture quiet;
    // The plug-in itself registers; a field that cannot be used does not take the rest down with
    // it.
    ASSERT_EQ(PlugRegistry::GetInstance().RegisterPlugins(dir.path()).size(), 1u);
    const SdfSchema &schema = SdfSchema::GetInstance();
    for (const char *bad : {"plugBadNoType", "plugBadType", "plugBadDefault", "plugBadArray"})
        EXPECT_FALSE(schema.IsRegistered(TfToken(bad))) << bad;
    // An integer and a real in one JSON list both become floats, as the declared type asks.
    EXPECT_EQ(schema.GetFallback(TfToken("plugGoodArray")), VtValue(VtFloatArray{1.0f, 0.5f}));
    size_t n = 0;
    // GetBegin stores the number of errors since the mark in n: one for each of the four bad
    // fields, none for the good one.
    mark.GetBegin(&n);
    EXPECT_EQ(n, 4u);
    mark.Clear();
}

TEST(PlugRegistryTest, LibraryPluginsLoadTheirLibraryOrReportWhy) {
    mavotest::TempDir dir;
    mavotest::writeFile(dir.file("plugInfo.json"), R"({ "Plugins": [
        { "Type": "library", "Name": "PlugMissingLib", "LibraryPath": "libnothere.so", "Root": "sub" },
        { "Type": "library", "Name": "PlugLibDep", "LibraryPath": "libnothere.so",
          "Info": { "PluginDependencies": { "PlugNoSuchPlugin": [] } } } ] })");
    // Both plug-ins register although the library file does not exist; it matters only once Load
    // is called.
    const PlugPluginPtrVector added = PlugRegistry::GetInstance().RegisterPlugins(dir.path());
    ASSERT_EQ(added.size(), 2u);
    const PlugPluginPtr missing = PlugRegistry::GetInstance().GetPluginWithName("PlugMissingLib");
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->IsResource());
    EXPECT_FALSE(missing->IsLoaded());
    // The library path is joined to the root, here "sub" below the plugInfo.json folder.
    EXPECT_EQ(missing->GetPath(), dir.file("sub/libnothere.so"));
    TfErrorMark mark;
    usdsim::DiagnosticCapture quiet;
    EXPECT_FALSE(missing->Load());
    EXPECT_FALSE(PlugRegistry::GetInstance().GetPluginWithName("PlugLibDep")->Load());
    size_t n = 0;
    mark.GetBegin(&n);
    // Each failed Load posts one error. The search below then shows that one of them names the
    // missing dependency, so PlugLibDep does not just blame its library.
    EXPECT_EQ(n, 2u);
    bool sawDependency = false;
    for (const TfError &e : mark)
        sawDependency |= e.GetCommentary().find("PlugNoSuchPlugin") != std::string::npos;
    EXPECT_TRUE(sawDependency);
    mark.Clear();
    // A failed Load must not leave the plug-in marked as loaded.
    EXPECT_FALSE(missing->IsLoaded());
}

}  // namespace

namespace {

// Plug-ins registered on one thread while others look up plug-ins, types and metadata fields:
// every lookup sees either nothing or the whole plug-in.
TEST(PlugRegistryTest, ConcurrentRegistrationAndLookups) {
    constexpr int kPlugins = 8;
    // The folders stay alive until the end of the test, and the files are all written before the
    // readers start, so only registration runs alongside the lookups.
    std::vector<std::unique_ptr<mavotest::TempDir>> dirs;
    for (int i = 0; i < kPlugins; ++i) {
        dirs.push_back(std::make_unique<mavotest::TempDir>());
        mavotest::writeFile(dirs.back()->file("plugInfo.json"),
                            schemaPlugInfo("PlugConc" + std::to_string(i) + "_", true, true));
    }
    std::atomic<bool> done{false};
    // Counts the times a reader saw part of a plug-in. Readers only add to it, and the main thread
    // checks it after joining them.
    std::atomic<int> torn{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r)
        readers.emplace_back([&] {
            while (!done.load()) {
                for (int i = 0; i < kPlugins; ++i) {
                    const std::string p = "PlugConc" + std::to_string(i) + "_";
                    // The field is read first: once it is known, the plug-in must be too.
                    const bool field = SdfSchema::GetInstance().IsRegistered(TfToken(p + "Weight"));
                    const PlugPluginPtr plugin = PlugRegistry::GetInstance().GetPluginWithName(p + "Schemas");
                    // Once the plug-in is found, its types are declared.
                    if (plugin && !PlugRegistry::FindTypeByName(p + "Fur"))
                        ++torn;
                    // The order of the two reads matters. If the plug-in were looked up first,
                    // registration could finish in between, and a missing plug-in with a known
                    // field would be counted although nothing was torn.
                    if (field && !plugin)
                        ++torn;
                }
            }
        });
    // A check that returned early on failure would destroy threads still running, which ends the
    // process; EXPECT carries on to the join.
    for (int i = 0; i < kPlugins; ++i)
        EXPECT_EQ(PlugRegistry::GetInstance().RegisterPlugins(dirs[i]->path()).size(), 1u);
    // Must come before the joins, because the readers loop until they see it.
    done.store(true);
    for (std::thread &t : readers)
        t.join();
    EXPECT_EQ(torn.load(), 0);
    // The readers may have finished without seeing a single field, so this confirms that
    // registration really took effect.
    for (int i = 0; i < kPlugins; ++i)
        EXPECT_TRUE(SdfSchema::GetInstance().IsRegistered(TfToken("PlugConc" + std::to_string(i) + "_Weight")));
}

}  // namespace
