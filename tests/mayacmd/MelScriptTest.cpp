// The script interpreter: the forms the system runs, variables and procedures, errors with positions.
#include <mavotest/TempDir.h>
#include <maya/MDagPath.h>
#include <maya/MSelectionList.h>

#include <random>
#include <sstream>

#include "CommandTestSupport.h"

namespace {

using mayacmdtest::SessionTest;

MDagPath pathOf(const std::string& name) {
    MSelectionList list;
    MDagPath path;
    list.add(name.c_str());
    list.getDagPath(0, path);
    return path;
}

// Every statement form the system's code runs, as it writes them (names filled in).
const char* const kSystemForms[] = {
    "select -r pCube1 pCube2;",
    "select pCube1",
    "select -add pCube1",
    "select -clear",
    "setAttr ymMavoSettings.multiSampleMode 2;",
    " setAttr |group1|curve1.scalePivot 1.5 -2 0.25",
    "setAttr \"|fur|furShape.LockTopology\" 1;",
    "setAttr \"braid1.inWindRandomSeed\" 12",
    "getAttr ymsTimeWarp.enableTimeWarp",
    "connectAttr -f time1.outTime |fur|furShape.time",
    "connectAttr time1.outTime braid1.inMayaTime",
    "disconnectAttr a.output b.input",
    "addAttr -ln offset -at double3;",
    "addAttr -ln offsetX -at double -parent offset;",
    "sets -e -forceElement initialShadingGroup furShape1",
    "rename curve1 tempBrushingCurve",
    "rename BASE_A",
    "delete furNode1 ;",
    "delete -ch pCube1",
    "select -r a b; parent",
    "select -r a; group ",
    "group -n furGroup",
    "duplicate pCube1",
    "rebuildCurve -ch 1 -rpo 0 -rt 0 -end 1 -kr 0 -kcp 0 -kep 1 -kt 0 -s 8 -d 3 -tol 0.01 \"|curve1\";",
    " extendCurve -cos 0 -ch 0 -em 0 -et 2 -d 0.5 -s 0 -jn true -rmk true -rpo on curve1",
    "polyTriangulate -ch 1 pCube1",
    "curve -r -d 3 -p 0 0 0 -p 1 0 0 -p 2 1 0 -p 3 1 1 -k 0 -k 0 -k 0 -k 1 -k 1 -k 1 \"|curve1\"",
    "makeIdentity -a 1 -t 1 -r 1 -s 0 |group1|curve1",
    "exists ymMavoStartup",
    "ls furShape1",
    "string $a[] = `ls -assemblies`;",
    "currentCtx",
    "ymMavoBrushContextValues(`currentCtx`);",
    "makePaintable -attrType \"doubleArray\" -ui \"Clip Mask\" \"mesh\" \"VertexClipMask\";",
    "makePaintable -attrType \"doubleArray\" \"mesh\" \"VertexClipMask\";",
    "makePaintable -rm  mesh \"ymVertCopyMask\";",
    "{\n  int $ns[1] = makePaintable(\"-q\",\"nurbsSurface\",\"ymVertCopySrc\");\n"
    "  if (!$ns[0]) makePaintable(\"-at\",\"doubleArray\",\"nurbsSurface\",\"ymVertCopySrc\");\n}",
    "loadPlugin -qt ymMavo",
    "loadPlugin ymPelt",
    "source ymMavo.mel",
    "condition -state false ymMavoConditionDebug",
    "condition -delete ymMavoConditionDebug",
    "intSliderGrp -ex ymMavoBrushRadius",
    "intSliderGrp -edit -value 4 ymMavoBrushRadius",
    "floatSliderGrp -ex ymMavoBrushStrength",
    " radioButtonGrp -q -ex  ymMavoMode",
    "radioButtonGrp -edit -select 2 ymMavoMode",
    " radioButtonGrp -e -sl 2 ymMavoMode",
    "updateAE furNode1",
    "confirmDialog -title \"Mavo\" -message \"Delete?\" -button \"Yes\" -button \"No\" -defaultButton "
    "\"Yes\"",
    "showHelp -a \"https://example.com/mavo\";",
    "changeToolIcon;",
    "ymMavoCreate -cp 1.0",
    "ymMavoCreate -createOnMeshFromCurves 1 2",
    "ymMavoStrands -mil \" 4 17 2\"",
    "ymMavoCurves -ccd 0.5 -msl 2 -ncv 5 curve1;",
    "select -r furNode1; ymMavoClump -cfw -wcr 0.250000",
    "MavoUsdToMavo -q -usdFilePath \"/tmp/a.usd\" \"|fur|furShape\" ;",
    "ymMavoSerializeBraidAttr \"|braid|curve1\"",
    "ymMavoEccentricityContext -q -mirror ymMavoEccentricityContext1",
    "AEymMavoFurNodeUpdateValues(\"furNode1\")",
    "setCurveLengthLock 1",
    "ymAttrPaintSelectAttr( \"VertexClipMask\" );",
    "ymMavoWirePinContextEnableCreationControls()",
    "ymsTimeWarp_GetRenderFrame( 12.5 )",
};

TEST(MelSyntaxTest, EveryFormTheSystemRunsParses) {
    for (const char* form : kSystemForms) {
        mayasim::MelSyntaxError e;
        EXPECT_TRUE(mayasim::checkMelSyntax(form, &e)) << form << "\n"
                                                       << e.line << "." << e.column << ": " << e.message;
    }
}

TEST(MelSyntaxTest, MalformedTextGivesItsPosition) {
    struct Case {
        const char* text;
        int line, column;
        const char* message;
    };
    const Case cases[] = {
        {"print \"abc", 1, 7, "Syntax error: unterminated string"},
        {"if ($a > 1 print 1;", 1, 12, "Syntax error: expected \")\""},
        {"{ select a;\n select b;", 2, 11, "Syntax error: missing \"}\""},
        {"int $x = ;", 1, 10, "Syntax error: unexpected \";\""},
        {"foo(1, 2", 1, 9, "Syntax error: expected \")\""},
        {"x = 3;", 1, 3, "Syntax error: unexpected \"=\""},
        {"$a = `ls -sl;", 1, 14, "Syntax error: missing closing backquote"},
        {"for ($i = 0; $i < 3; $i++) print $i;", 1, 1, "Syntax error: \"for\" is not supported"},
        {"}", 1, 1, "Syntax error: unexpected \"}\""},
        {"a;\n/* open", 2, 1, "Syntax error: unterminated comment"},
        {"global proc int[] f( { }", 1, 22, "Syntax error: expected a parameter type"},
        {"$v[0 = 1;", 1, 6, "Syntax error: expected \"]\""},
        {"else print 1;", 1, 1, "Syntax error: \"else\" without \"if\""},
    };
    for (const Case& c : cases) {
        mayasim::MelSyntaxError e;
        EXPECT_FALSE(mayasim::checkMelSyntax(c.text, &e)) << c.text;
        EXPECT_EQ(e.line, c.line) << c.text;
        EXPECT_EQ(e.column, c.column) << c.text;
        EXPECT_EQ(e.message, c.message) << c.text;
    }
}

TEST(MelSyntaxTest, DeepNestingAndNoiseAreRefusedNotCrashed) {
    mayasim::MelSyntaxError e;
    EXPECT_FALSE(mayasim::checkMelSyntax(std::string(100000, '('), &e));
    EXPECT_EQ(e.message, "Syntax error: nested too deeply");
    EXPECT_FALSE(mayasim::checkMelSyntax(std::string(5000, '{'), &e));
    EXPECT_FALSE(mayasim::checkMelSyntax("print (" + std::string(5000, '!') + "1);", &e));
    std::mt19937 random(7);
    const std::string alphabet = "ab$-_;{}()[]`\"'\\ \n\t.,<>=!&|+*/%0123456789eE";
    for (int k = 0; k < 2000; ++k) {
        std::string text;
        for (int n = static_cast<int>(random() % 60); n > 0; --n)
            text += alphabet[random() % alphabet.size()];
        mayasim::checkMelSyntax(text, &e);
    }
}

class MelRunTest : public SessionTest {};

TEST_F(MelRunTest, TheBuiltInFormsTheSystemRunsRunInAPreparedScene) {
    mayasim::setPluginPath({MAYACMD_PLUGIN_DIR});
    run("curve -d 3 -p 0 0 0 -p 1 0 0 -p 2 1 0 -p 3 1 1 -n curve1; createNode transform -n group1; "
        "parent curve1 group1; createNode transform -n ymMavoSettings; "
        "addAttr -ln multiSampleMode -at long ymMavoSettings; createNode transform -n ymsTimeWarp; "
        "addAttr -ln enableTimeWarp -at bool ymsTimeWarp; createNode transform -n fur; "
        "addAttr -ln LockTopology -at bool fur; addAttr -ln time -at time fur; addAttr -ln inMayaTime -at "
        "time fur; "
        "addAttr -ln inWindRandomSeed -at long fur");
    const char* const forms[] = {
        "select -r group1 fur;",
        "select fur",
        "select -add group1",
        "select -clear",
        "setAttr ymMavoSettings.multiSampleMode 2;",
        " setAttr |group1|curve1.scalePivot 1.5 -2 0.25",
        "setAttr \"fur.LockTopology\" 1;",
        "setAttr \"fur.inWindRandomSeed\" 12",
        "getAttr ymsTimeWarp.enableTimeWarp",
        "connectAttr -f time1.outTime fur.time",
        "connectAttr time1.outTime fur.inMayaTime",
        "disconnectAttr time1.outTime fur.inMayaTime",
        "select -r fur; addAttr -ln offset -at double3;",
        "addAttr -ln offsetX -at double -parent offset;",
        "addAttr -ln offsetY -at double -parent offset;",
        "addAttr -ln offsetZ -at double -parent offset;",
        "sets -e -forceElement initialShadingGroup fur",
        "rename curve1 tempBrushingCurve",
        "select -r tempBrushingCurve; rename BASE_A",
        "duplicate BASE_A",
        "delete -ch BASE_A",
        "rebuildCurve -ch 1 -rpo 0 -rt 0 -end 1 -kr 0 -kcp 0 -kep 1 -kt 0 -s 6 -d 3 -tol 0.01 "
        "\"|group1|BASE_A\";",
        "select -r BASE_A; extendCurve -cos 0 -ch 0 -em 0 -et 2 -d 0.5 -s 0 -jn true -rmk true -rpo on ",
        "curve -r -d 1 -p 0 0 0 -p 1 1 1 -k 0 -k 1 \"|group1|BASE_A\"",
        "makeIdentity -a 1 -t 1 -r 1 -s 0 |group1|BASE_A",
        "select -r BASE_A1 group1; parent",
        "select -r fur; group ",
        "group -n furGroup",
        "delete BASE_A ;",
        "exists ymMavoStartup",
        "ls fur",
        "string $top[] = `ls -assemblies`;",
        "currentCtx",
        "makePaintable -attrType \"doubleArray\" -ui \"Clip Mask\" \"mesh\" \"VertexClipMask\";",
        "makePaintable -attrType \"doubleArray\" \"mesh\" \"VertexClipMask\";",
        "makePaintable -rm  mesh \"VertexClipMask\";",
        "{\n  int $ns[1] = makePaintable(\"-q\",\"nurbsSurface\",\"ymVertCopySrc\");\n"
        "  if (!$ns[0]) makePaintable(\"-at\",\"doubleArray\",\"nurbsSurface\",\"ymVertCopySrc\");\n}",
        "loadPlugin -qt mayaTestPlugin",
        "condition -state false ymMavoConditionDebug",
        "condition -delete ymMavoConditionDebug",
        "intSliderGrp -ex ymMavoBrushRadius",
        " radioButtonGrp -q -ex  ymMavoMode",
        "confirmDialog -title \"Mavo\" -message \"Delete?\" -button \"Yes\" -button \"No\"",
        "showHelp -a \"https://example.com/mavo\";",
    };
    for (const char* form : forms) run(form);
    EXPECT_EQ(pathOf("BASE_A1").fullPathName(), MString("|group1|BASE_A1"));
    EXPECT_EQ(runStrings("ls -type transform \"furGroup\""), std::vector<std::string>{"furGroup"});
    EXPECT_EQ(runInt("getAttr fur.inWindRandomSeed"), 12);
}

TEST_F(MelRunTest, ScrambledFormsFailAsScriptErrorsNotCrashes) {
    // Words of the system's forms, cut and recombined: every run must end in success or a script error.
    std::vector<std::string> words;
    for (const char* form : kSystemForms) {
        std::istringstream in(form);
        std::string w;
        while (in >> w) words.push_back(w);
    }
    run("createNode transform -n pCube1; createNode transform -n curve1");
    std::mt19937 random(11);
    for (int k = 0; k < 400; ++k) {
        std::string text;
        for (int n = 1 + static_cast<int>(random() % 8); n > 0; --n)
            text += words[random() % words.size()] + " ";
        MCommandResult ignored;
        mayasim::executeMel(text, ignored, random() % 2 == 0);
    }
    mayasim::flushUndo();
}

TEST_F(MelRunTest, ParseErrorsAreHostErrorsWithLineAndColumn) {
    EXPECT_EQ(runFailing("print 1;\nprint (2;"),
              std::vector<std::string>{"Line 2.9: Syntax error: expected \")\""});
}

TEST_F(MelRunTest, ValuesVariablesAndExpressions) {
    EXPECT_EQ(runInt("int $a = 7; int $b = 2; $a / $b"), 3);
    EXPECT_DOUBLE_EQ(runDouble("float $f = 7; $f / 2"), 3.5);
    EXPECT_EQ(runInt("7 % 3 + 2 * 3 - -1"), 8);
    EXPECT_EQ(runString("string $s = \"v\" + 1.5 + \"/\" + 2; $s"), "v1.5/2");
    EXPECT_EQ(runString("string $t = 1.0 / 3; $t"), "0.3333333333");
    EXPECT_EQ(runInt("\"abc\" == \"abc\" && 2 >= 2 && !(1 > 2) || 0"), 1);
    EXPECT_EQ(runInt("int $v[] = {3, 4, 5}; $v[2]"), 5);
    EXPECT_EQ(runString("string $w[2]; $w[3] = \"x\"; $w[3] + size($w)"), "x4");
    EXPECT_EQ(runInt("int $n = \"12abc\"; $n"), 12);
    EXPECT_EQ(runInt("$implicit = 4; $implicit + 1"), 5);
    EXPECT_EQ(runInt("true + on + yes + false"), 3);
    EXPECT_EQ(runFailing("int $z = 1 / 0;"), std::vector<std::string>{"line 1: Divide by zero."});
    EXPECT_EQ(runFailing("print $undeclared;"),
              std::vector<std::string>{"line 1: \"$undeclared\" is an undeclared variable."});
}

TEST_F(MelRunTest, BlocksScopeTheirVariablesAndIfChoosesABranch) {
    run("global int $g = 1; { int $local = 5; if ($local > 3) $g = 2; else $g = 3; }");
    EXPECT_EQ(runInt("global int $g; $g"), 2);
    EXPECT_EQ(runFailing("print $local;"),
              std::vector<std::string>{"line 1: \"$local\" is an undeclared variable."});
    EXPECT_EQ(runInt("global int $g; if ($g == 1) $g = 10; else if ($g == 2) $g = 20; $g"), 20);
}

TEST_F(MelRunTest, ProceduresFromSourcedFilesAndTheAutoSourcedOnes) {
    mavotest::TempDir dir;
    mavotest::writeFile(
        dir.file("tools.mel"),
        "// helpers\n"
        "global proc float half(float $x) { return $x / 2; }\n"
        "global proc string[] pair(string $a, string $b) { string $r[] = {$a, $b}; return $r; }\n"
        "global proc setFlag(int $on) { optionVar -iv testFlag $on; }\n");
    mavotest::writeFile(dir.file("autoProc.mel"), "global proc int autoProc() { return 41 + 1; }\n");
    mavotest::writeFile(dir.file("broken.mel"), "global proc broken() {\n  print (1;\n}\n");
    mayasim::setScriptPath({dir.path()});
    run("source tools.mel");
    EXPECT_DOUBLE_EQ(runDouble("half(5)"), 2.5);
    EXPECT_DOUBLE_EQ(runDouble("half 5"), 2.5) << "command syntax converts words to the parameter types";
    EXPECT_EQ(runStrings("pair(\"a\", `currentCtx`)"), (std::vector<std::string>{"a", "selectSuperContext"}));
    run("setFlag 1");
    EXPECT_EQ(MGlobal::optionVarIntValue("testFlag"), 1);
    EXPECT_EQ(runInt("exists half"), 1);
    EXPECT_EQ(runInt("exists autoProc"), 1) << "a script of its name on the path counts before it is sourced";
    EXPECT_EQ(runInt("exists noSuchProc"), 0);
    EXPECT_EQ(runInt("exists \"\""), 0);
    EXPECT_EQ(runInt("autoProc()"), 42) << "an unknown procedure is looked for in a script of its name";
    EXPECT_EQ(runFailing("half(1, 2)"),
              std::vector<std::string>{"line 1: Wrong number of arguments on call to half."});
    EXPECT_EQ(runFailing("source broken.mel"),
              std::vector<std::string>{"file: " + dir.file("broken.mel") +
                                       " Line 2.11: Syntax error: expected \")\""});
    EXPECT_EQ(runFailing("source missing.mel"),
              std::vector<std::string>{"Cannot find file \"missing.mel\" for source statement."});
}

TEST_F(MelRunTest, MissingProceduresTheSystemCallsFailCleanly) {
    const char* calls[] = {"ymAttrPaint_init",
                           "ymMavoStartup",
                           "ymMavoPrefsTab",
                           "updateAE furNode1",
                           "ymMavoBrushContextValues(`currentCtx`)",
                           "setCurveLengthLock 0",
                           "changeToolIcon;",
                           "ymAttrPaintSelectAttr( \"VertexClipMask\" );"};
    for (const char* call : calls) {
        const auto errors = runFailing(call);
        ASSERT_EQ(errors.size(), 1u) << call;
        EXPECT_EQ(errors[0].rfind("line 1: Cannot find procedure \"", 0), 0u) << errors[0];
    }
}

// `warning "text"` gives the host's warning of the text, as a command's displayWarning does, and the script
// goes on; -showLineNumber true puts the statement's line (and script file) before it, -noContext leaves it
// out, and a warning without one message fails as a script error.
TEST_F(MelRunTest, AScriptsWarningIsTheHostsWarningAndTheScriptGoesOn) {
    const auto warnings = [&](const std::string& text) {
        mayasim::clearMessages();
        run(text);
        EXPECT_TRUE(mayasim::messageTexts(mayasim::MessageKind::Error).empty()) << text;
        return mayasim::messageTexts(mayasim::MessageKind::Warning);
    };
    using Lines = std::vector<std::string>;
    EXPECT_EQ(warnings("warning \"No Lights\"; optionVar -iv afterWarning 7"), Lines{"No Lights"});
    EXPECT_EQ(MGlobal::optionVarIntValue("afterWarning"), 7) << "the script goes on after its warning";
    EXPECT_EQ(warnings("warning(\"called \" + 2)"), Lines{"called 2"});
    EXPECT_EQ(warnings("global proc lightWarning() {\n  warning \"No Lights\";\n}\nlightWarning()"),
              Lines{"No Lights"});
    EXPECT_EQ(warnings("select -cl;\nwarning -showLineNumber true \"No Lights\""),
              Lines{"line 2: No Lights"});
    EXPECT_EQ(
        warnings("warning -sl on \"a\"; warning -sl false \"b\"; warning -n -sl 1 \"c\"; warning -n \"d\""),
        (Lines{"line 1: a", "b", "c", "d"}));
    mavotest::TempDir dir;
    mavotest::writeFile(dir.file("warns.mel"), "// checks\nwarning -sl true \"No Lights\";\n");
    mayasim::setScriptPath({dir.path()});
    EXPECT_EQ(warnings("source warns.mel"), Lines{"file: " + dir.file("warns.mel") + " line 2: No Lights"});
    for (const char* bad :
         {"warning", "warning \"a\" \"b\"", "warning -sl \"a\"", "warning -sl maybe \"a\""}) {
        const Lines errors = runFailing(bad);
        ASSERT_EQ(errors.size(), 1u) << bad;
        EXPECT_EQ(errors[0].rfind("line 1: ", 0), 0u) << bad << ": " << errors[0];
        EXPECT_TRUE(mayasim::messageTexts(mayasim::MessageKind::Warning).empty()) << bad;
    }
}

TEST_F(MelRunTest, RecursionIsBounded) {
    run("global proc int deep(int $n) { return deep($n + 1); }");
    EXPECT_EQ(runFailing("deep(0)"),
              std::vector<std::string>{"line 1: Procedure calls nested too deeply in deep."});
}

}  // namespace
