// ymMavoCreate -createOnMesh from MEL: a fur node on each selected mesh, wired to grow there, its
// density matching the strands it grew on surfaces of known area, selected; undo takes away the nodes
// and the tile attribute it added.
#include <gtest/gtest.h>

#include <maya/MFloatArray.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MGlobal.h>
#include <maya/MPlugArray.h>
#include <maya/MPointArray.h>
#include <maya/MStringArray.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MDoubleArray.h>
#include <maya/MArgList.h>
#include <maya/MPxCommand.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "YmMavoText.h"

#include "CommandTestSupport.h"

namespace {

class CreateCommandTest : public commandtest::CommandTest {
protected:
    // A box of side 2 (area 24) with its own UVs per face, under a transform named `name`.
    static MObject makeCube(const char* name) {
        MPointArray points;
        for (int i = 0; i < 8; ++i) points.append(MPoint(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1));
        const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        MIntArray counts, connects, uvIds;
        MFloatArray u, v;
        for (int f = 0; f < 6; ++f) {
            counts.append(4);
            for (int k = 0; k < 4; ++k) {
                connects.append(faces[f][k]);
                uvIds.append(f * 4 + k);
                u.append(float(f) / 6.0f + (k == 1 || k == 2 ? 1.0f / 6.0f : 0.0f));
                v.append(k >= 2 ? 1.0f : 0.0f);
            }
        }
        MFnMesh fn;
        const MObject transform = fn.create(8, 6, points, counts, connects, u, v);
        fn.assignUVs(counts, uvIds);
        MFnDependencyNode(transform).setName(name);
        return transform;
    }
    static std::vector<std::string> strings(const MCommandResult& r) {
        MStringArray a;
        EXPECT_TRUE(r.getResult(a));
        std::vector<std::string> out;
        for (unsigned i = 0; i < a.length(); ++i) out.push_back(a[i].asChar());
        return out;
    }
    static MObject nodeNamed(const std::string& name) {
        MSelectionList list;
        MObject node;
        if (list.add(MString(name.c_str())) && list.getDependNode(0, node)) return node;
        return MObject();
    }
    static MObject shapeOf(const std::string& transform) { return MFnDagNode(nodeNamed(transform)).child(0); }
    // A quad whose four corners are one point: a mesh of no area, under a transform named `name`.
    static void makeFlatMesh(const char* name) {
        MPointArray points;
        for (int i = 0; i < 4; ++i) points.append(MPoint(0.5, 0.5, 0.0));
        MIntArray counts, connects;
        counts.append(4);
        for (int k = 0; k < 4; ++k) connects.append(k);
        MFnMesh fn;
        MFnDependencyNode(fn.create(4, 1, points, counts, connects)).setName(name);
    }
};

TEST_F(CreateCommandTest, AFurNodeOnEachMeshGrowsWhatItsDensityAndAreaSay) {
    makeCube("pCube1");
    const MObject plane = makeGrid(4);
    MFnDependencyNode(plane).setName("pPlane1");
    const MObject planeShape = MFnDagNode(plane).child(0);
    // The plane already has a tile row count of its own, which stays.
    MFnNumericAttribute numeric;
    MFnDependencyNode(planeShape).addAttribute(numeric.create("rmanF__mapUDim", "rmanF__mapUDim", MFnNumericData::kFloat, 3.0));
    sceneText();  // the first export names the groom file of the fixture's fur node
    const std::string before = sceneText();

    const std::size_t steps = mayasim::undoQueuePosition();
    MCommandResult r;
    ASSERT_TRUE(mel("select -cl; ymMavoCreate -cm -dns 30 pCube1 pPlane1", r));
    EXPECT_EQ(mayasim::undoQueuePosition(), steps + 1);
    const std::vector<std::string> made = strings(r);
    ASSERT_EQ(made.size(), 2u);
    // The plane's limit surface is the unit square; the cube's lies inside the box of area 24.
    const char* meshes[2] = {"pCube1", "pPlane1"};
    MSelectionList active;
    MGlobal::getActiveSelectionList(active);
    ASSERT_EQ(active.length(), 2u);
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(made[std::size_t(k)]);
        const MObject transform = nodeNamed(made[std::size_t(k)]);
        const MObject shape = shapeOf(made[std::size_t(k)]);
        ASSERT_FALSE(shape.isNull());
        MFnDependencyNode fur(shape), xform(transform);
        EXPECT_EQ(fur.typeName(), MString("ymMavoFurNode"));
        MPlugArray from;
        fur.findPlug("inputMesh", true).connectedTo(from, true, false);
        ASSERT_EQ(from.length(), 1u);
        EXPECT_EQ(from[0].node(), shapeOf(meshes[k]));
        EXPECT_EQ(std::string(from[0].partialName(false, true, false, false, false, true).asChar()), "worldMesh[0]");
        fur.findPlug("time", true).connectedTo(from, true, false);
        ASSERT_EQ(from.length(), 1u);
        EXPECT_EQ(MFnDependencyNode(from[0].node()).name(), MString("time1"));
        EXPECT_TRUE(xform.findPlug("translate", true).isLocked());
        EXPECT_TRUE(fur.findPlug("localScale", true).isLocked());
        EXPECT_FALSE(xform.findPlug("inheritsTransform", true).asBool());
        // masterDensity x groomDensityScale x area is the strand count the node grew.
        const YMavoFur* groom = userNode(shape)->fur(true);
        ASSERT_GT(groom->numStrands(), 10u);
        const double md = fur.findPlug("masterDensity", true).asDouble();
        const double gds = fur.findPlug("groomDensityScale", true).asDouble();
        const double area = double(groom->calculateTotalArea());
        if (k == 1) {
            EXPECT_NEAR(area, 1.0, 1e-5);
        } else {
            EXPECT_GT(area, 4.0 * M_PI * 0.9 * 0.9);
            EXPECT_LT(area, 24.0);
        }
        EXPECT_NEAR(md * gds * area, double(groom->numStrands()), 1e-9 * double(groom->numStrands()));
        EXPECT_TRUE(active.hasItem(transform));
    }
    EXPECT_EQ(MFnDependencyNode(shapeOf("pCube1")).findPlug("rmanF__mapUDim", true).asFloat(), 10.0f);
    EXPECT_EQ(MFnDependencyNode(planeShape).findPlug("rmanF__mapUDim", true).asFloat(), 3.0f);

    ASSERT_TRUE(mayasim::undo());
    EXPECT_TRUE(nodeNamed(made[0]).isNull());
    EXPECT_TRUE(nodeNamed(made[1]).isNull());
    EXPECT_FALSE(MFnDependencyNode(shapeOf("pCube1")).hasAttribute("rmanF__mapUDim"));
    EXPECT_TRUE(MFnDependencyNode(planeShape).hasAttribute("rmanF__mapUDim"));
    EXPECT_EQ(sceneText(), before);
    ASSERT_TRUE(mayasim::redo());
    EXPECT_FALSE(nodeNamed(made[0]).isNull());
    EXPECT_TRUE(MFnDependencyNode(shapeOf("pCube1")).hasAttribute("rmanF__mapUDim"));
}

TEST_F(CreateCommandTest, NamesNoModeAndNoMesh) {
    makeCube("pCube1");
    makeCube("pCube2");
    MCommandResult r;
    ASSERT_TRUE(mel("select -r pCube1 pCube2; ymMavoCreate -cm -n furA12", r));
    const std::vector<std::string> made = strings(r);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0], "furA12");
    EXPECT_NE(made[1], "furA12") << "the host makes the second name unique";
    EXPECT_EQ(MFnDependencyNode(shapeOf("furA12")).name(), MString("furAShape12"));
    // No mode flag: nothing is made.
    const auto nodes = [] {
        MCommandResult all;
        EXPECT_TRUE(mayasim::executeMel("ls", all));
        return strings(all);
    };
    const std::vector<std::string> before = nodes();
    ASSERT_TRUE(mel("select -r pCube1; ymMavoCreate -dns 3"));
    EXPECT_EQ(nodes(), before);
    // Nothing to grow on.
    EXPECT_FALSE(mel("select -cl; ymMavoCreate -cm"));
    EXPECT_EQ(errors(), "ymMavoCreate -- Please select at least one mesh node.\n");
    EXPECT_EQ(nodes(), before);
}

}  // namespace

namespace {

class CreateFromElsewhereTest : public CreateCommandTest {
protected:
    void SetUp() override {
        CreateCommandTest::SetUp();
        plane = makeGrid(4);
        MFnDependencyNode(plane).setName("pPlane1");
    }
    // A cubic curve of `n` CVs rising from (x, 0, z).
    static std::string curve(int n, double x, double z) {
        MPointArray cvs;
        MDoubleArray knots;
        for (int i = 0; i < n; ++i) cvs.append(MPoint(x, 0.0, z + 0.1 * i));
        for (int i = 0; i < n + 2; ++i) knots.append(std::min(std::max(double(i - 2), 0.0), double(n - 3)));
        MFnNurbsCurve fn;
        MStatus status;
        const MObject t = fn.create(cvs, knots, 3, MFnNurbsCurve::kOpen, false, false, MObject::kNullObj, &status);
        EXPECT_TRUE(status);
        return MFnDependencyNode(t).name().asChar();
    }
    MObject plane;
};

TEST_F(CreateFromElsewhereTest, CurvesOfOtherCVCountsAreRebuiltToTheFirstsAndTheCopiesDeleted) {
    const std::string five = curve(5, 0.25, 0.25), eight = curve(8, 0.75, 0.5);
    const auto cvsOf = [](const std::string& name) {
        MPointArray p;
        MFnNurbsCurve(shapeOf(name)).getCVs(p);
        return p.length();
    };
    MCommandResult r;
    ASSERT_TRUE(mel("select -r pPlane1 " + five + " " + eight + "; ymMavoCreate -cmc", r));
    const std::vector<std::string> made = strings(r);
    ASSERT_EQ(made.size(), 1u);
    const MObject shape = shapeOf(made[0]);
    const YMavoFur& fur = *userNode(shape)->fur(false);
    ASSERT_EQ(fur.numStrands(), 2u);
    EXPECT_EQ(fur.numVerticesPerStrand(), 5u);
    MFnDependencyNode fn(shape);
    EXPECT_EQ(fn.findPlug("cvsPerStrand", true).asInt(), 5);
    EXPECT_FLOAT_EQ(float(fn.findPlug("masterDensity", true).asDouble()), 2.0f / fur.calculateTotalArea());
    // The strand of the five-CV curve has its CVs; the originals stay, the rebuilt copy is gone.
    EXPECT_NEAR(fur.strand(0)->vertices()[4].z, 0.25f + 0.4f, 1e-5f);
    EXPECT_EQ(cvsOf(five), 5u);
    EXPECT_EQ(cvsOf(eight), 8u);
    MCommandResult curves;
    ASSERT_TRUE(mayasim::executeMel("ls -type nurbsCurve", curves));
    EXPECT_EQ(strings(curves).size(), 2u);
    EXPECT_NE(warnings().find("ymMavoCreate -- You have just created a new Fur node, with the strands placed by "
                              "other software. "),
              std::string::npos);
}

// A stand-in for the USD plug-in's command: its query answer and whether its import succeeds are the test's.
struct UsdStandIn : MPxCommand {
    static std::string answer;
    static bool imports;
    static int imported;
    static void* creator() { return new UsdStandIn; }
    MStatus doIt(const MArgList& args) override {
        if (args.length() > 0 && args.asString(0) == "-q") {
            setResult(MString(answer.c_str()));
            return MS::kSuccess;
        }
        ++imported;
        return imports ? MS::kSuccess : MS::kFailure;
    }
};
std::string UsdStandIn::answer;
bool UsdStandIn::imports = true;
int UsdStandIn::imported = 0;

// The USD mode sizes the groom from another plug-in's query answer: an answer that is not two whole numbers
// of at least 1, or one asking for more strands than a groom of that vertex count indexes, fails with a message
// before the groom is touched, and a failed import fails the command.
TEST_F(CreateFromElsewhereTest, TheUsdModeChecksItsQueryAnswerAndFailsAFailedImport) {
    ASSERT_TRUE(mayasim::registerCommand("MavoUsdToMavo", UsdStandIn::creator));
    const std::string usd = sceneFile("curves.usda");
    std::ofstream(usd) << "#usda 1.0\n";
    const std::string create = "select -r pPlane1; ymMavoCreate -cmu -usd \"" + usd + "\"";
    struct Case {
        const char* answer;
        const char* message;  // empty for an answer that is taken
    };
    const Case cases[] = {
        {"12, 500", ""},
        {" 6 ,7 ", ""},
        {"twelve, 500", "The usd file's groom information \"twelve, 500\" is not a vertex count and a strand count."},
        {"12, 5e2", "is not a vertex count and a strand count."},
        {"12, ", "is not a vertex count and a strand count."},
        {"12, 99999999999999999999", "is not a vertex count and a strand count."},
        {"0, 500", "gives 0 vertices per strand and 500 strands; both must be at least 1."},
        {"12, -3", "gives 12 vertices per strand and -3 strands; both must be at least 1."},
        {"12, 400000000", "The usd file asks for 400000000 strands of 12 vertices; a groom of that vertex count holds "
                          "at most 357913941 strands."},
        {"4294967296, 1", "strands of 4294967296 vertices; a groom of that vertex count holds at most 0 strands."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        UsdStandIn::answer = c.answer;
        UsdStandIn::imported = 0;
        const std::size_t said = errors().size();
        MCommandResult r;
        const bool ok = bool(mayasim::executeMel(create, r, false));
        const std::string error = errors().substr(said);
        if (*c.message == '\0') {
            ASSERT_TRUE(ok) << error;
            EXPECT_EQ(error, "");
            const MObject shape = shapeOf(strings(r).at(0));
            const YMavoFur& fur = *userNode(shape)->fur(false);
            const long long vertices = std::atoll(c.answer), count = std::atoll(std::strchr(c.answer, ',') + 1);
            EXPECT_EQ(fur.numVerticesPerStrand(), std::size_t(vertices));
            MFnDependencyNode fn(shape);
            EXPECT_EQ(fn.findPlug("cvsPerStrand", true).asInt(), vertices);
            EXPECT_FLOAT_EQ(float(fn.findPlug("masterDensity", true).asDouble()),
                            float(double(count) / double(fur.calculateTotalArea())));
            EXPECT_EQ(UsdStandIn::imported, 1);
            continue;
        }
        EXPECT_FALSE(ok);
        EXPECT_EQ(error.rfind("ymMavoCreate -- ", 0), 0u) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_EQ(UsdStandIn::imported, 0) << "nothing imported on a refused answer";
    }
    // A failed import fails the command, as a failed Alembic import does.
    UsdStandIn::answer = "12, 500";
    UsdStandIn::imports = false;
    const std::size_t said = errors().size();
    EXPECT_FALSE(mayasim::executeMel(create, false));
    UsdStandIn::imports = true;
    EXPECT_EQ(errors().substr(said), "ymMavoCreate -- Failed to import fur from usd file '" + usd + "'.\n");
}

// A mesh of no area gives no density for the strands the file holds.
TEST_F(CreateCommandTest, TheUsdModeRefusesAMeshOfNoArea) {
    ASSERT_TRUE(mayasim::registerCommand("MavoUsdToMavo", UsdStandIn::creator));
    makeFlatMesh("flat");
    const std::string usd = sceneFile("curves.usda");
    std::ofstream(usd) << "#usda 1.0\n";
    UsdStandIn::answer = "12, 500";
    UsdStandIn::imported = 0;
    EXPECT_FALSE(mayasim::executeMel("select -r flat; ymMavoCreate -cmu -usd \"" + usd + "\"", false));
    EXPECT_NE(errors().find("ymMavoCreate -- The mesh's surface area is 0.000000: no density gives its 500 strands.\n"),
              std::string::npos)
        << errors();
    EXPECT_EQ(UsdStandIn::imported, 0);
}

// Every refusal that comes after the fur node was made and connected (the USD answer refused, a mesh of no
// area, a failed USD or Alembic import, no curves, no source fur node) takes the node away again: the scene,
// the selection and the undo queue are as they were before the command, and the error is the refusal's.
TEST_F(CreateFromElsewhereTest, ARefusalAfterTheFurNodeWasMadeLeavesTheSceneAsItWas) {
    ASSERT_TRUE(mayasim::registerCommand("MavoUsdToMavo", UsdStandIn::creator));
    makeFlatMesh("flat");
    const std::string usd = sceneFile("curves.usda");
    std::ofstream(usd) << "#usda 1.0\n";
    const std::string notAlembic = sceneFile("not-alembic.abc");
    std::ofstream(notAlembic) << "not an archive";
    const std::string fromUsd = "ymMavoCreate -cmu -usd \"" + usd + "\"";
    const std::string guides = "pPlane1 " + curve(5, 0.25, 0.25) + " " + curve(8, 0.75, 0.5);
    struct Row {
        const char* name;
        std::string selection;
        std::string command;
        const char* answer;  // the USD stand-in's query answer
        bool imports;        // whether the USD stand-in's import succeeds
        const char* message;
    };
    const Row rows[] = {
        {"refused usd answer", "pPlane1", fromUsd, "twelve, 500", true,
         "is not a vertex count and a strand count."},
        {"usd answer of no strands", "pPlane1", fromUsd, "12, 0", true, "both must be at least 1."},
        {"mesh of no area", "flat", fromUsd, "12, 500", true, "no density gives its 500 strands."},
        {"failed usd import", "pPlane1", fromUsd, "12, 500", false, "Failed to import fur from usd file"},
        {"no archive", "pPlane1", "ymMavoCreate -cma -abc \"" + notAlembic + "\"", "", true,
         "Failed to import fur from alembic file"},
        {"no archive named", "pPlane1", "ymMavoCreate -cma", "", true,
         "Failed to import fur from alembic file ''."},
        {"no curves", "pPlane1", "ymMavoCreate -cmc", "", true, "Please select one or more curves."},
        {"no source fur node", "pPlane1", "ymMavoCreate -cp 1.0", "", true,
         "Please select an input fur node."},
        // Typed counts and numbers no fur can take: each refused by its flag, before or after the node was
        // made, and the node made taken away again.
        {"a vertex count past memory", guides, "ymMavoCreate -cmc -cvs 2000000000", "", true,
         "ymMavoCreate -- -cvsPerStrand 2000000000: 2 strands of 2000000000 vertices need at least "},
        {"a vertex count below a strand's", guides, "ymMavoCreate -cmc -cvs 2", "", true,
         "ymMavoCreate -- -cvsPerStrand 2: a strand takes at least 3 CVs."},
        {"a negative density", "pPlane1", "ymMavoCreate -cm -dns -1", "", true,
         "ymMavoCreate -- -density -1: the value must be a finite number of at least 0."},
        {"a density of no number", "pPlane1", "ymMavoCreate -cm -dns nan", "", true,
         "ymMavoCreate -- -density nan: the value must be a finite number of at least 0."},
        {"a proxy share of no number", "pPlane1", "ymMavoCreate -cp nan", "", true,
         "ymMavoCreate -- -createProxy nan: the value must be a finite number of at least 0."},
        {"a negative proxy share", "pPlane1", "ymMavoCreate -cp -1", "", true,
         "ymMavoCreate -- -createProxy -1: the value must be a finite number of at least 0."},
        {"a reroot distance of no number", "pPlane1", "ymMavoCreate -cp 1 -mrd nan", "", true,
         "ymMavoCreate -- -maxRerootDistance nan: the value must be a finite number of at least 0."},
    };
    const auto nodes = [] {
        MCommandResult all;
        EXPECT_TRUE(mayasim::executeMel("ls", all));
        return strings(all);
    };
    const auto selected = [] {
        MCommandResult all;
        EXPECT_TRUE(mayasim::executeMel("ls -sl", all));
        return strings(all);
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        UsdStandIn::answer = row.answer;
        UsdStandIn::imports = row.imports;
        ASSERT_TRUE(mayasim::executeMel("select -r " + row.selection, false));
        const std::string scene = sceneText();
        const std::vector<std::string> named = nodes(), active = selected();
        const std::size_t steps = mayasim::undoQueueLength();
        const std::size_t said = errors().size();
        EXPECT_FALSE(mayasim::executeMel(row.command));
        EXPECT_NE(errors().substr(said).find(row.message), std::string::npos) << errors().substr(said);
        EXPECT_EQ(nodes(), named);
        EXPECT_EQ(selected(), active);
        EXPECT_EQ(mayasim::undoQueueLength(), steps);
        EXPECT_EQ(sceneText(), scene);
    }
    UsdStandIn::imports = true;
    // The same mesh then takes a fur node as before, and its undo takes it away.
    const std::vector<std::string> named = nodes();
    UsdStandIn::answer = "12, 500";
    ASSERT_TRUE(mayasim::executeMel("select -r pPlane1", false));
    ASSERT_TRUE(mayasim::executeMel(fromUsd));
    EXPECT_EQ(nodes().size(), named.size() + 2);
    ASSERT_TRUE(mayasim::undo());
    EXPECT_EQ(nodes(), named);
}

TEST_F(CreateFromElsewhereTest, FlagsOutsideTheirModeAndAFailedAlembicImportFail) {
    const std::string bad = sceneFile("not-alembic.abc");
    std::ofstream(bad) << "not an archive";
    mayasim::clearMessages();
    EXPECT_FALSE(mel("select -r pPlane1; ymMavoCreate -cm -cvs 4"));
    EXPECT_EQ(mayasim::messageTexts(mayasim::MessageKind::Error),
              std::vector<std::string>{"The -cvsPerStrand/-cvs option can only be used with -createOnMeshFromCurves."});
    mayasim::clearMessages();
    EXPECT_FALSE(mel("select -r pPlane1; ymMavoCreate -cma -abc \"" + sceneFile("missing.abc") + "\""));
    EXPECT_EQ(mayasim::messageTexts(mayasim::MessageKind::Error),
              std::vector<std::string>{"The -abcFilePath/-abc needs to reference a valid alembic file path"});
    // A file that is no archive, and no file given at all: the import fails, and the error names
    // the file.
    for (const std::string& path : {bad, std::string()}) {
        const std::string flag = path.empty() ? "" : " -abc \"" + path + "\"";
        const std::size_t said = errors().size();
        EXPECT_FALSE(mel("select -r pPlane1; ymMavoCreate -cma" + flag)) << flag;
        EXPECT_EQ(errors().substr(said), "ymMavoCreate -- Failed to import fur from alembic file '" + path + "'.\n")
            << flag;
    }
}

}  // namespace
