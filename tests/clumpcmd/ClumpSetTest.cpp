// ymMavoClump from MEL on the clump curve set node: locking, switching and adding to sets, set ids that
// name no set, each set's parameters kept across switches and scene reopening, ramp keys, set groups
// removed and curves moved between sets, and the clumps a set enables on the fur.
#include "ClumpCommandTestFixture.h"

namespace {

using clumpcmdtest::ClumpCommandTest;

// A clump network on one curve at strand 0's root, as the clumping tool makes it; the names of its
// tool node, set node and curve transform.
struct Network {
    std::string tool, set, curve;
};

class ClumpSetTest : public ClumpCommandTest {
protected:
    Network network() {
        const Yvec3<float> root = groom().strands()[0]->vertices()[0];
        Network n;
        n.curve = addCurve(MPoint(root.x, root.y, root.z));
        MCommandResult r;
        EXPECT_TRUE(clump(transformName() + " " + n.curve, "-cfw -frz", r)) << errors();
        MString name;
        EXPECT_TRUE(r.getResult(name));
        n.tool = name.asChar();
        const std::vector<std::string> sets = ls(YmMavoClumpCurveSet::typeName.asChar());
        EXPECT_FALSE(sets.empty());
        n.set = sets.empty() ? std::string() : sets.back();
        // The tool node binds the groom's strands when it evaluates and the fur node pulls it.
        bool changed = false;
        plugOf(n.tool, "clumpChanged").getValue(changed);
        pull();
        return n;
    }
    // The parameters the set node keeps for set `id`, once its evaluation stored the active set's;
    // the defaults where the node keeps none (which fails the test).
    YMavoClumpAttrData storedParameters(const Network& n, unsigned id) {
        MStatus evaluated;
        plugOf(n.set, "clumpAttributeChanged").asMObject(&evaluated);
        EXPECT_TRUE(evaluated);
        const MObject value = plugOf(n.set, "clumpAttributes").elementByLogicalIndex(id).asMObject();
        MStatus status;
        MFnPluginData fn(value, &status);
        const auto* data = status ? dynamic_cast<YmMavoClumpAttribute*>(fn.data()) : nullptr;
        EXPECT_NE(data, nullptr) << id;
        return data && data->data() ? *data->data() : YMavoClumpAttrData();
    }
    // The scene saved at `path` opened in place of this one, and the network's tool node evaluated, as
    // the scene's first redraw does.
    void reopenAndEvaluate(const Network& n, const std::string& path, const std::string& furName) {
        ASSERT_NO_FATAL_FAILURE(reopen(path, furName));
        bool changed = false;
        plugOf(n.tool, "clumpChanged").getValue(changed);
    }
    // A pelt mesh of one small square face about each root; the mesh's transform's name.
    std::string peltMesh(const std::vector<Yvec3<float>>& roots) {
        MPointArray points;
        MIntArray counts, connects;
        for (const Yvec3<float>& c : roots) {
            const int first = int(points.length());
            for (const auto& d : {std::pair{-1, -1}, std::pair{1, -1}, std::pair{1, 1}, std::pair{-1, 1}})
                points.append(MPoint(c.x + 0.002 * d.first, c.y + 0.002 * d.second, c.z));
            counts.append(4);
            for (int k = 0; k < 4; ++k) connects.append(first + k);
        }
        MFnMesh fn;
        return MFnDependencyNode(fn.create(points.length(), counts.length(), points, counts, connects))
            .name()
            .asChar();
    }
    // The set group of set `id` under the set node's transform.
    std::string setGroup(const std::string& setNode, int id) {
        MFnDagNode shape(node(setNode));
        MFnDagNode transform(shape.parent(0));
        for (unsigned i = 0; i < transform.childCount(); ++i) {
            MFnDependencyNode fn(transform.child(i));
            if (!fn.hasAttribute("setID")) continue;
            int v = -1;
            fn.findPlug("setID", true).getValue(v);
            if (v == id) return fn.name().asChar();
        }
        return std::string();
    }
};

TEST_F(ClumpSetTest, LockingAndUnlockingTheCurvesOfASetNode) {
    const Network n = network();
    ASSERT_TRUE(MFnDependencyNode(node(n.curve)).isLocked());
    ASSERT_TRUE(clump(n.set, "-unlockClumpCurves")) << errors();
    EXPECT_FALSE(MFnDependencyNode(node(n.curve)).isLocked());
    EXPECT_NE(
        warnings().find(" YmMavoClump: 1 number of clump curves under " + n.set + " have been unlocked"),
        std::string::npos);
    ASSERT_TRUE(clump(n.set, "-lockClumpCurves"));
    EXPECT_TRUE(MFnDependencyNode(node(n.curve)).isLocked());
    EXPECT_FALSE(clump(shapeName(), "-lockClumpCurves"));
    EXPECT_NE(errors().find("YmMavoClump: please select a YmMavoClumpCurveSet node"), std::string::npos);
}

TEST_F(ClumpSetTest, SwitchingSetsRefusesIdsNoSetHas) {
    const Network n = network();
    int active = -1;
    ASSERT_TRUE(plugOf(n.set, "activeIds").getValue(active));
    EXPECT_TRUE(clump(n.set, "-switchToClumpCurveSet " + std::to_string(active)));
    const unsigned sets = plugOf(n.set, "clumpAttributes").numElements();
    for (int bad : {-1, int(sets), int(sets) + 1}) {
        EXPECT_FALSE(clump(n.set, "-switchToClumpCurveSet " + std::to_string(bad))) << bad;
        EXPECT_NE(
            errors().find("YmMavoClump: -switchToClumpCurveSet " + std::to_string(bad) + " names no set"),
            std::string::npos);
    }
    EXPECT_FALSE(clump(shapeName(), "-switchToClumpCurveSet 0"));
    EXPECT_NE(errors().find("YmMavoClump: please select one YmMavoClumpCurveSet node"), std::string::npos);
    // A curve of no set.
    const std::string loose = addCurve(MPoint(0.5, 0.5, 0.0));
    EXPECT_FALSE(clump(loose, "-switchByClumpCurve"));
    EXPECT_NE(errors().find("YmMavoClump: please select a clump curve."), std::string::npos);
    // The clump curve of the active set: nothing to switch.
    EXPECT_TRUE(clump(n.curve, "-switchByClumpCurve")) << errors();
    ASSERT_TRUE(plugOf(n.set, "activeIds").getValue(active));
    EXPECT_EQ(active, 0);
}

TEST_F(ClumpSetTest, CurvesAndPeltMeshesAreAddedToASet) {
    const Network n = network();
    const std::string group = setGroup(n.set, 0);
    ASSERT_FALSE(group.empty());
    const Yvec3<float> other = groom().strands()[5]->vertices()[0];
    const std::string added = addCurve(MPoint(other.x, other.y, other.z));
    // No set group, then the set index -1: nothing added.
    EXPECT_FALSE(clump(added, "-addCurvesToClump 0"));
    EXPECT_NE(errors().find("YmMavoClump : please select a bunch of clump curves and a right set group"),
              std::string::npos);
    EXPECT_TRUE(clump(added + " " + group, "-addCurvesToClump -1"));
    EXPECT_EQ(plugOf(n.tool, "inputClumpCurve").numConnectedElements(), 1u);
    ASSERT_TRUE(clump(added + " " + group, "-addCurvesToClump 0")) << errors();
    EXPECT_EQ(plugOf(n.tool, "inputClumpCurve").numConnectedElements(), 2u);
    MFnDagNode addedFn(node(added));
    ASSERT_GT(addedFn.parentCount(), 0u);
    EXPECT_EQ(std::string(MFnDependencyNode(addedFn.parent(0)).name().asChar()), group);
    // A curve that already feeds the tool node is not added again.
    ASSERT_FALSE(clump(n.curve + " " + group, "-addCurvesToClump 0"));
    EXPECT_EQ(plugOf(n.tool, "inputClumpCurve").numConnectedElements(), 2u);

    // A pelt mesh of two faces on strands 7 and 9, and a third on 9 again: two curves more.
    std::vector<Yvec3<float>> roots = {groom().strands()[7]->vertices()[0],
                                       groom().strands()[9]->vertices()[0]};
    roots.push_back(roots[1]);
    const std::string pelt = peltMesh(roots);
    const std::size_t curves = ls("nurbsCurve").size();
    EXPECT_FALSE(clump(pelt + " " + group, "-addPeltToClump -1"));
    EXPECT_NE(errors().find("YmMavoClump: -addPeltToClump -1 names no set"), std::string::npos);
    EXPECT_FALSE(clump(group, "-addPeltToClump 0"));
    EXPECT_NE(errors().find("YmMavoClump: please select a pelt node or pelt mesh"), std::string::npos);
    EXPECT_EQ(ls("nurbsCurve").size(), curves);
    ASSERT_TRUE(clump(pelt + " " + group, "-addPeltToClump 0")) << errors();
    EXPECT_EQ(ls("nurbsCurve").size(), curves + 2) << "one curve per distinct root";
    EXPECT_EQ(plugOf(n.tool, "inputClumpCurve").numConnectedElements(), 4u);
}

// A set id typed with -switchToClumpCurveSet, -addCurvesToClump, -addPeltToClump or -setEnabledClumps that
// names no set of the node is refused by its flag, and nothing is made, moved or shown: before, a switch said
// only " in valid curve set id ! ", curves given to a set that is not there were made from the pelt and left
// outside every set, or not added, and the fur was masked to show no clump, while the command said success.
TEST_F(ClumpSetTest, ASetIdThatNamesNoSetIsRefusedByItsFlagAndNothingIsMade) {
    const Network n = network();
    const std::string group = setGroup(n.set, 0);
    ASSERT_FALSE(group.empty());
    const Yvec3<float> other = groom().strands()[5]->vertices()[0];
    const std::string loose = addCurve(MPoint(other.x, other.y, other.z));
    const std::string pelt = peltMesh({groom().strands()[7]->vertices()[0]});
    const unsigned sets = plugOf(n.set, "clumpAttributes").numElements();
    ASSERT_EQ(sets, 1u);
    int active = -1;
    ASSERT_TRUE(plugOf(n.set, "activeIds").getValue(active));
    const std::size_t curves = ls("nurbsCurve").size();
    const unsigned inputs = plugOf(n.tool, "inputClumpCurve").numConnectedElements();
    // Set 0's clump shown on the fur: a refused id leaves it shown.
    ASSERT_TRUE(clump(n.set, "-setEnabledClumps 0")) << errors();
    const std::vector<int> shown = ints(maskStrands());
    ASSERT_FALSE(shown.empty());
    struct Case {
        const char* flag;
        std::string selection;
    };
    const Case cases[] = {{"-switchToClumpCurveSet", n.set},
                          {"-addCurvesToClump", loose + " " + group},
                          {"-addPeltToClump", pelt + " " + group},
                          {"-setEnabledClumps", n.set}};
    const auto parentOf = [&](const std::string& name) {
        MFnDagNode fn(node(name));
        return fn.parentCount() > 0 ? std::string(MFnDependencyNode(fn.parent(0)).name().asChar())
                                    : std::string();
    };
    const std::string looseParent = parentOf(loose);
    for (const Case& k : cases)
        for (const int id : {-2, int(sets), 4, 2147483647}) {
            const std::string typed = std::string(k.flag) + " " + std::to_string(id);
            EXPECT_FALSE(clump(k.selection, typed)) << typed;
            EXPECT_NE(
                errors().find("YmMavoClump: " + typed + " names no set of the clump curve set node " + n.set),
                std::string::npos)
                << typed << ": " << errors();
            EXPECT_EQ(ls("nurbsCurve").size(), curves) << typed;
            EXPECT_EQ(plugOf(n.tool, "inputClumpCurve").numConnectedElements(), inputs) << typed;
            EXPECT_EQ(parentOf(loose), looseParent) << typed;
            int now = -1;
            ASSERT_TRUE(plugOf(n.set, "activeIds").getValue(now));
            EXPECT_EQ(now, active) << typed;
            bool useMask = false;
            ASSERT_TRUE(plug("useMaskStrands").getValue(useMask));
            EXPECT_TRUE(useMask) << typed;
            EXPECT_EQ(ints(maskStrands()), shown) << typed;
        }
    // -1 refuses a pelt by its flag too; for curves it stays "nothing added", which succeeds.
    EXPECT_FALSE(clump(pelt + " " + group, "-addPeltToClump -1"));
    EXPECT_NE(errors().find("YmMavoClump: -addPeltToClump -1 names no set"), std::string::npos) << errors();
    EXPECT_TRUE(clump(loose + " " + group, "-addCurvesToClump -1")) << errors();
    EXPECT_EQ(ls("nurbsCurve").size(), curves);
}

// A script switches back to the first set right after making a second, with no redraw between the commands
// (the clump network made, a set made from its curve, the switch): the switch evaluates the network as the
// viewport would and succeeds. It failed without a word, the first set's parameters not yet stored.
TEST_F(ClumpSetTest, ASwitchRightAfterTheCommandsThatMadeTheSetsTakesTheSet) {
    const Yvec3<float> root = groom().strands()[0]->vertices()[0];
    const std::string curve = addCurve(MPoint(root.x, root.y, root.z));
    MCommandResult r;
    ASSERT_TRUE(clump(transformName() + " " + curve, "-cfw -frz", r)) << errors();
    const std::vector<std::string> sets = ls(YmMavoClumpCurveSet::typeName.asChar());
    ASSERT_EQ(sets.size(), 1u);
    ASSERT_TRUE(clump(curve, "-createClumpCurveSet")) << errors();
    int active = -1;
    ASSERT_TRUE(plugOf(sets[0], "activeIds").getValue(active));
    ASSERT_EQ(active, 1);
    ASSERT_TRUE(clump(sets[0], "-switchToClumpCurveSet 0")) << errors();
    ASSERT_TRUE(plugOf(sets[0], "activeIds").getValue(active));
    EXPECT_EQ(active, 0);
    EXPECT_EQ(errors(), "");
}

TEST_F(ClumpSetTest, ANewSetFromSelectedClumpCurves) {
    const Network n = network();
    EXPECT_TRUE(setGroup(n.set, 1).empty());
    ASSERT_TRUE(clump(n.curve, "-createClumpCurveSet")) << errors();
    EXPECT_FALSE(setGroup(n.set, 1).empty());
    int active = -1;
    ASSERT_TRUE(plugOf(n.set, "activeIds").getValue(active));
    EXPECT_EQ(active, 1);
}

// The set node's own parameters, as its evaluation stores them for the active set: every scalar (kind, value
// for one set, value for the other; several are kept in single precision, so every value is exact in it) and
// every ramp.
struct SetScalar {
    const char* name;
    char kind;  // 'd' double, 'i' int, 'b' bool
    double a, b;
};
const SetScalar kSetScalars[] = {
    {"clumpWeightSeed", 'i', 3, 8},           {"clumpWeightScaler", 'd', 2.5, 7.25},
    {"clumpRandomThreshold", 'd', 0.3125, 0.625}, {"trim", 'b', 1, 0},
    {"trimPercentage", 'd', 0.1875, 0.8125},        {"twist", 'd', 45, -120},
    {"mirrorTwist", 'b', 1, 0},               {"mirrorPerStrand", 'b', 0, 1},
    {"randomizeTwist", 'b', 1, 0},            {"randomTwistSeed", 'i', 11, 23},
    {"twistScaleMin", 'd', 0.25, 0.75},       {"twistScaleMax", 'd', 2, 6},
    {"overShootThreshold", 'd', 0.4375, 0.875},   {"useEccentricity", 'b', 1, 0},
    {"randomSeed", 'i', 5, 17},               {"mirror", 'b', 0, 1},
    {"randomizeWaveLength", 'b', 1, 0},       {"randomizeAmplitude", 'b', 0, 1},
    {"waveLengthMin", 'd', 1.5, 12},          {"waveLengthMax", 'd', 20, 40},
    {"amplitudeMin", 'd', 0.5, 3},            {"amplitudeMax", 'd', 8, 16},
    {"effect", 'd', 35, 80},                  {"compensateVolume", 'b', 0, 1},
    {"compensationMagnitude", 'd', 0.375, 0.6875}, {"compensationLength", 'd', 0.125, 0.5625},
    {"packingMagnitude", 'd', 0.625, 0.1875},      {"packingLength", 'd', 0.375, 0.875},
    {"numOctaves", 'i', 3, 6},                {"octaveRatio", 'd', 0.5, 0.125},
    {"rootPeriod", 'd', 4, 17},               {"angularMagnitude", 'd', 0.75, 2.5},
    {"radialMagnitude", 'd', 1.25, 0.5},      {"tangentialMagnitude", 'd', 0.3125, 1.125},
    {"maxRadialOvershoot", 'd', 0.1875, 0.875},    {"deformedStrandsRatio", 'd', 0.375, 0.9375},
    {"volNumOctaves", 'i', 2, 9},             {"volOctaveRatio", 'd', 0.625, 0.3125},
    {"volRootPeriod", 'd', 6, 13},            {"volStretchMagnitude", 'd', 0.5, 1.5},
    {"volTwistMagnitude", 'd', 0.75, 0.125},     {"useMap", 'b', 1, 0},
    {"adjustStrandLength", 'b', 0, 1},
};
const char* const kSetRamps[] = {"clumpWeights1",       "clumpWeights2",           "twistWeights",
                                 "splineWeights",       "EccentricityOpacity",     "StochasticDeformOpacity",
                                 "VolumeDeformOpacity"};

// Clump curve sets keep every parameter of their own: two sets given different values in all 50 (43 scalars
// and 7 ramps), switched back and forth, each shows its own again, also after the scene is saved and opened.
TEST_F(ClumpSetTest, SwitchingSetsKeepsEveryParameterOfEachSet) {
    const Network n = network();
    ASSERT_TRUE(clump(n.curve, "-createClumpCurveSet")) << errors();
    int active = -1;
    ASSERT_TRUE(plugOf(n.set, "activeIds").getValue(active));
    ASSERT_EQ(active, 1);
    const auto give = [&](bool first) {
        std::string script;
        for (const SetScalar& p : kSetScalars)
            script += "setAttr " + n.set + "." + p.name + " " + std::to_string(first ? p.a : p.b) + "; ";
        for (const char* r : kSetRamps) {
            const std::string entry = n.set + "." + r + "[0]." + r;
            script += "setAttr " + entry + "_Position " + (first ? "0.2" : "0.45") + "; ";
            script += "setAttr " + entry + "_FloatValue " + (first ? "0.7" : "0.15") + "; ";
            script += "setAttr " + entry + "_Interp " + (first ? "1" : "3") + "; ";
        }
        ASSERT_TRUE(mel(script)) << errors();
    };
    // What the node shows, after its evaluation stored it for the active set.
    const auto shown = [&] {
        MStatus stored;
        plugOf(n.set, "clumpAttributeChanged").asMObject(&stored);
        EXPECT_TRUE(stored);
        std::vector<double> out;
        for (const SetScalar& p : kSetScalars) out.push_back(plugOf(n.set, p.name).asDouble());
        for (const char* r : kSetRamps) {
            MRampAttribute ramp(node(n.set), MFnDependencyNode(node(n.set)).attribute(r));
            MIntArray indexes, interps;
            MFloatArray positions, values;
            ramp.getEntries(indexes, positions, values, interps);
            std::vector<std::array<double, 3>> keys;
            for (unsigned i = 0; i < positions.length(); ++i) keys.push_back({positions[i], values[i], double(interps[i])});
            std::sort(keys.begin(), keys.end());
            out.push_back(double(keys.size()));
            for (const auto& k : keys) out.insert(out.end(), k.begin(), k.end());
        }
        return out;
    };
    const auto switchTo = [&](int id) { ASSERT_TRUE(clump(n.set, "-switchToClumpCurveSet " + std::to_string(id))) << errors(); };
    give(true);
    const std::vector<double> first = shown();
    for (std::size_t i = 0; i < std::size(kSetScalars); ++i) EXPECT_EQ(first[i], kSetScalars[i].a) << kSetScalars[i].name;
    switchTo(0);
    give(false);
    const std::vector<double> second = shown();
    for (std::size_t i = 0; i < std::size(kSetScalars); ++i) EXPECT_EQ(second[i], kSetScalars[i].b) << kSetScalars[i].name;
    ASSERT_NE(first, second);
    for (int round = 0; round < 2; ++round) {
        switchTo(1);
        EXPECT_EQ(shown(), first) << "round " << round;
        switchTo(0);
        EXPECT_EQ(shown(), second) << "round " << round;
    }

    mavotest::TempDir dir;
    const std::string path = dir.file("sets.ma");
    const std::string furName = shapeName();
    ASSERT_TRUE(MFileIO::saveAs(MString(path.c_str())));
    ASSERT_NO_FATAL_FAILURE(reopenAndEvaluate(n, path, furName));
    // The scene's first redraw evaluates the fur node, which pulls the clump tool node.
    pull();
    EXPECT_EQ(shown(), second);
    switchTo(1);
    EXPECT_EQ(shown(), first);
    switchTo(0);
    EXPECT_EQ(shown(), second);
}

// The parameters of a set that is not the active one come back from the scene as the session held them,
// to the last bit: a twist and a weight that need all of a double's digits and a ramp key that needs all of
// a float's.
TEST_F(ClumpSetTest, AnInactiveSetsParametersComeBackFromTheSceneToTheLastBit) {
    const Network n = network();
    ASSERT_TRUE(clump(n.curve, "-createClumpCurveSet")) << errors();
    const std::string key = n.set + ".clumpWeights1[0].clumpWeights1_";
    ASSERT_TRUE(mel("setAttr " + n.set + ".twist 33.333333333333336; setAttr " + n.set +
                    ".clumpWeightScaler 0.10000000000000002; setAttr " + key + "Position 0.123456789; setAttr " +
                    key + "FloatValue 0.987654321"))
        << errors();
    const auto stored = [&](int id) {
        const MObject value = plugOf(n.set, "clumpAttributes").elementByLogicalIndex(unsigned(id)).asMObject();
        MStatus status;
        MFnPluginData fn(value, &status);
        const auto* data = status ? dynamic_cast<YmMavoClumpAttribute*>(fn.data()) : nullptr;
        EXPECT_NE(data, nullptr) << id;
        return data && data->data() ? *data->data() : YMavoClumpAttrData();
    };
    MStatus evaluated;
    plugOf(n.set, "clumpAttributeChanged").asMObject(&evaluated);
    ASSERT_TRUE(evaluated);
    const YMavoClumpAttrData given = stored(1);
    ASSERT_EQ(given.twist, 33.333333333333336);
    ASSERT_EQ(given.clumpWeightScaler, 0.10000000000000002);
    ASSERT_EQ(given.clumpWeights1, (YMavoClumpAttrData::Ramp{{0.123456789f, {0.987654321f, YsplineAttr::Spline}}}));
    ASSERT_TRUE(clump(n.set, "-switchToClumpCurveSet 0")) << errors();
    plugOf(n.set, "clumpAttributeChanged").asMObject(&evaluated);

    mavotest::TempDir dir;
    const std::string path = dir.file("inactive.ma");
    const std::string furName = shapeName();
    ASSERT_TRUE(MFileIO::saveAs(MString(path.c_str())));
    ASSERT_NO_FATAL_FAILURE(reopen(path, furName));
    EXPECT_TRUE(stored(1) == given) << "as the scene keeps it";
    ASSERT_TRUE(clump(n.set, "-switchToClumpCurveSet 1")) << errors();
    EXPECT_EQ(plugOf(n.set, "twist").asDouble(), 33.333333333333336);
    EXPECT_EQ(plugOf(n.set, "clumpWeightScaler").asDouble(), 0.10000000000000002);
    plugOf(n.set, "clumpAttributeChanged").asMObject(&evaluated);
    EXPECT_TRUE(stored(1) == given) << "switched to";
}

// A set whose first weight ramp holds only the host's default entry (position 0, value 0, linear) keeps a
// ramp without entries: switched to from a set whose ramp has two entries, it shows that default entry alone
// and keeps its own empty ramp, and switched back the other set shows its two entries again.
TEST_F(ClumpSetTest, SwitchingToASetWhoseRampHasNoEntriesKeepsNoEntryOfTheSetShownBefore) {
    const Network n = network();
    ASSERT_TRUE(clump(n.curve, "-createClumpCurveSet")) << errors();
    const std::string ramp = n.set + ".clumpWeights1";
    const auto entry = [&](int i, const char* position, const char* value, const char* interp) {
        const std::string e = ramp + "[" + std::to_string(i) + "].clumpWeights1_";
        return "setAttr " + e + "Position " + position + "; setAttr " + e + "FloatValue " + value +
               "; setAttr " + e + "Interp " + interp + "; ";
    };
    // The ramp's entries on the node, by position, after the node's evaluation stored them for the active
    // set.
    using Keys = std::vector<std::array<float, 3>>;
    const auto shown = [&] {
        MStatus evaluated;
        plugOf(n.set, "clumpAttributeChanged").asMObject(&evaluated);
        EXPECT_TRUE(evaluated);
        MRampAttribute fn(node(n.set), YmMavoClumpCurveSet::ia_clumpWeight);
        MIntArray indexes, interps;
        MFloatArray positions, values;
        fn.getEntries(indexes, positions, values, interps);
        Keys keys;
        for (unsigned i = 0; i < positions.length(); ++i)
            keys.push_back({positions[i], values[i], float(interps[i])});
        std::sort(keys.begin(), keys.end());
        return keys;
    };
    const auto stored = [&](int id) { return storedParameters(n, unsigned(id)).clumpWeights1; };
    const auto switchTo = [&](int id) {
        ASSERT_TRUE(clump(n.set, "-switchToClumpCurveSet " + std::to_string(id))) << errors();
    };
    // Set 1 (active): two entries.
    ASSERT_TRUE(mel(entry(0, "0.2", "0.7", "1") + entry(1, "0.8", "0.3", "2"))) << errors();
    const Keys two = {{0.2f, 0.7f, float(MRampAttribute::kLinear)},
                      {0.8f, 0.3f, float(MRampAttribute::kSmooth)}};
    ASSERT_EQ(shown(), two);
    const YMavoClumpAttrData::Ramp twoStored = {{0.2f, {0.7f, YsplineAttr::interpType(0)}},
                                                {0.8f, {0.3f, YsplineAttr::interpType(3)}}};
    ASSERT_EQ(stored(1), twoStored);
    // Set 0: the host's default entry alone, a ramp without entries.
    switchTo(0);
    ASSERT_TRUE(mel(entry(0, "0", "0", "1"))) << errors();
    const Keys hostDefault = {{0.0f, 0.0f, float(MRampAttribute::kLinear)}};
    ASSERT_EQ(shown(), hostDefault);
    ASSERT_TRUE(stored(0).empty());
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        switchTo(1);
        EXPECT_EQ(shown(), two);
        EXPECT_EQ(stored(1), twoStored);
        EXPECT_TRUE(stored(0).empty());
        switchTo(0);
        EXPECT_EQ(shown(), hostDefault) << "no entry of set 1 stays";
        EXPECT_TRUE(stored(0).empty()) << "nothing of set 1 is stored into set 0";
        EXPECT_EQ(stored(1), twoStored);
    }
}

// A setAttr that makes a ramp entry is one undo step whose undo gives the set its parameters back: the host
// leaves the entry it made at its defaults (position 0, value 0, linear) beside the entry at position 0, and
// an entry at those untouched defaults replaces none.
TEST_F(ClumpSetTest, UndoingTheSetAttrThatMadeARampEntryGivesTheSetsParametersBack) {
    const Network n = network();
    const auto stored = [&] { return storedParameters(n, 0); };
    const YMavoClumpAttrData before = stored();
    const YMavoClumpAttrData::Ramp one = {{0.0f, {1.0f, YsplineAttr::Spline}}};
    ASSERT_EQ(before.clumpWeights1, one);
    const std::size_t steps = mayasim::undoQueueLength();
    ASSERT_TRUE(mayasim::executeMel("setAttr " + n.set + ".clumpWeights1[1].clumpWeights1_Position 1"))
        << errors();
    EXPECT_EQ(mayasim::undoQueueLength(), steps + 1);
    const YMavoClumpAttrData made = stored();
    const YMavoClumpAttrData::Ramp two = {{0.0f, {1.0f, YsplineAttr::Spline}},
                                          {1.0f, {0.0f, YsplineAttr::Linear}}};
    EXPECT_EQ(made.clumpWeights1, two);
    ASSERT_TRUE(mayasim::undo());
    MRampAttribute ramp(node(n.set), YmMavoClumpCurveSet::ia_clumpWeight);
    EXPECT_EQ(ramp.getNumEntries(), 2u) << "the host keeps the entry the setAttr made";
    EXPECT_TRUE(stored() == before);
    ASSERT_TRUE(mayasim::redo());
    EXPECT_TRUE(stored() == made);
}

// A key given the host's default values (0, linear) and dragged onto the root, where another key lies,
// replaces that key as a key placed there with other values does: what set the entry last, the user and not
// an undo, tells it from the entry an undo leaves at those values. Its undo gives both keys back, its redo
// the dragged key, and the undo of the setAttr that made the entry the one key at the root.
TEST_F(ClumpSetTest, ARampKeyDraggedOntoTheRootAtTheHostsDefaultValuesReplacesTheKeyThere) {
    const Network n = network();
    const auto stored = [&] { return storedParameters(n, 0).clumpWeights1; };
    const std::string entry = n.set + ".clumpWeights1[1].clumpWeights1_";
    const YMavoClumpAttrData::Ramp one = {{0.0f, {1.0f, YsplineAttr::Spline}}};
    ASSERT_EQ(stored(), one);
    const YMavoClumpAttrData::Ramp two = {{0.0f, {1.0f, YsplineAttr::Spline}},
                                          {1.0f, {0.0f, YsplineAttr::Linear}}};
    ASSERT_TRUE(mel("setAttr " + entry + "Position 1")) << errors();
    ASSERT_TRUE(mel("setAttr " + entry + "FloatValue 0")) << errors();
    EXPECT_EQ(stored(), two);
    ASSERT_TRUE(mel("setAttr " + entry + "Position 0")) << errors();
    const YMavoClumpAttrData::Ramp dragged = {{0.0f, {0.0f, YsplineAttr::Linear}}};
    EXPECT_EQ(stored(), dragged) << "the dragged key replaces the one at the root";
    ASSERT_TRUE(mayasim::undo());
    EXPECT_EQ(stored(), two);
    ASSERT_TRUE(mayasim::redo());
    EXPECT_EQ(stored(), dragged);
    ASSERT_TRUE(mayasim::undo() && mayasim::undo() && mayasim::undo());
    EXPECT_EQ(stored(), one) << "the undo left the entry at the host's defaults, beside the one at the root";
    ASSERT_TRUE(mayasim::redo() && mayasim::redo() && mayasim::redo());
    EXPECT_EQ(stored(), dragged);
}

// A key dragged onto the root replaces the key there whatever its values: an undo that sets its value back to
// the host's defaults leaves it a key of the ramp, which the scene saved then keeps. Only the undo of the
// setAttr that made the entry leaves one that replaces nothing.
TEST_F(ClumpSetTest, AKeyOnTheRootThatAnUndoSetsBackToTheHostsDefaultsStillReplacesTheKeyThere) {
    const Network n = network();
    const auto stored = [&] { return storedParameters(n, 0).clumpWeights1; };
    const std::string entry = n.set + ".clumpWeights1[1].clumpWeights1_";
    ASSERT_TRUE(mel("setAttr " + entry + "Position 1")) << errors();
    ASSERT_TRUE(mel("setAttr " + entry + "FloatValue 0")) << errors();
    ASSERT_TRUE(mel("setAttr " + entry + "Position 0")) << errors();
    const YMavoClumpAttrData::Ramp dragged = {{0.0f, {0.0f, YsplineAttr::Linear}}};
    ASSERT_EQ(stored(), dragged);
    for (const char* value : {"0.5", "0"}) {
        ASSERT_TRUE(mel("setAttr " + entry + "FloatValue " + value)) << errors();
        const YMavoClumpAttrData::Ramp set = {{0.0f, {std::stof(value), YsplineAttr::Linear}}};
        EXPECT_EQ(stored(), set) << value;
        ASSERT_TRUE(mayasim::undo());
        EXPECT_EQ(stored(), dragged) << "the undo of the value " << value;
        ASSERT_TRUE(mayasim::redo() && mayasim::undo());
        EXPECT_EQ(stored(), dragged) << "its redo and undo again";
    }
    ASSERT_TRUE(mel("setAttr " + entry + "FloatValue 0.25")) << errors();
    ASSERT_TRUE(mayasim::undo());
    mavotest::TempDir dir;
    const std::string path = dir.file("dragged.ma");
    const std::string furName = shapeName();
    ASSERT_TRUE(MFileIO::saveAs(MString(path.c_str())));
    ASSERT_NO_FATAL_FAILURE(reopenAndEvaluate(n, path, furName));
    EXPECT_EQ(stored(), dragged) << "reopened";
    ASSERT_TRUE(mel("setAttr " + entry + "FloatValue 0.5")) << errors();
    ASSERT_TRUE(mayasim::undo());
    EXPECT_EQ(stored(), dragged) << "an edit after reopening, undone";
}

// A key placed on a position another key holds replaces it, by setAttr as a user places it; the undo of each
// setAttr gives the set its parameters and the groom its shapes back. A scene saved with the two entries at
// one position reads them the same way after it is opened: its first edit clumps as it did before saving.
TEST_F(ClumpSetTest, ARampKeyPlacedOnAnOccupiedPositionReplacesTheKeyThere) {
    const Network n = network();
    const auto stored = [&] { return storedParameters(n, 0).clumpWeights1; };
    const auto groomNow = [&] {
        pull();
        return positions();
    };
    const std::string entry = n.set + ".clumpWeights1";
    // A weight falling from 1 at the root to 0 at the tip.
    ASSERT_TRUE(mel("setAttr " + entry + "[0].clumpWeights1_FloatValue 1; setAttr " + entry +
                    "[1].clumpWeights1_Position 1; setAttr " + entry + "[1].clumpWeights1_FloatValue 0"))
        << errors();
    const YMavoClumpAttrData::Ramp falling = {{0.0f, {1.0f, YsplineAttr::Spline}},
                                              {1.0f, {0.0f, YsplineAttr::Linear}}};
    ASSERT_EQ(stored(), falling);
    const std::vector<Yvec3<float>> fallingGroom = groomNow();
    const std::size_t steps = mayasim::undoQueuePosition();
    ASSERT_TRUE(mel("setAttr " + entry + "[2].clumpWeights1_Position 1")) << errors();
    ASSERT_TRUE(mel("setAttr " + entry + "[2].clumpWeights1_FloatValue 1")) << errors();
    ASSERT_EQ(mayasim::undoQueuePosition(), steps + 2);
    const YMavoClumpAttrData::Ramp flat = {{0.0f, {1.0f, YsplineAttr::Spline}}, {1.0f, {1.0f, YsplineAttr::Linear}}};
    EXPECT_EQ(stored(), flat) << "the later entry at position 1 is read";
    const std::vector<Yvec3<float>> flatGroom = groomNow();
    EXPECT_FALSE(flatGroom == fallingGroom) << "the new key clumps the groom";
    ASSERT_TRUE(mayasim::undo());
    EXPECT_EQ(stored(), (YMavoClumpAttrData::Ramp{{0.0f, {1.0f, YsplineAttr::Spline}},
                                                  {1.0f, {0.0f, YsplineAttr::Linear}}}))
        << "the entry placed at 1 with its value at the default";
    ASSERT_TRUE(mayasim::undo());
    EXPECT_EQ(stored(), falling) << "the undo left the entry at the host's defaults, beside the one at 0";
    EXPECT_TRUE(groomNow() == fallingGroom);
    ASSERT_TRUE(mayasim::redo());
    ASSERT_TRUE(mayasim::redo());
    EXPECT_EQ(stored(), flat);
    EXPECT_TRUE(groomNow() == flatGroom);

    // The same edits before saving and after opening read the keys the same way and clump the groom the same.
    const std::vector<std::string> edits = {"setAttr " + entry + "[0].clumpWeights1_FloatValue 0.5",
                                            "setAttr " + n.set + ".twist 90"};
    const auto edit = [&](const std::string& command) {
        EXPECT_TRUE(mel(command)) << errors();
        return std::make_pair(stored(), groomNow());
    };
    mavotest::TempDir dir;
    const std::string path = dir.file("keys.ma");
    const std::string furName = shapeName();
    ASSERT_TRUE(MFileIO::saveAs(MString(path.c_str())));
    std::vector<std::pair<YMavoClumpAttrData::Ramp, std::vector<Yvec3<float>>>> before;
    for (const std::string& e : edits) before.push_back(edit(e));
    EXPECT_EQ(before[0].first, (YMavoClumpAttrData::Ramp{{0.0f, {0.5f, YsplineAttr::Spline}},
                                                         {1.0f, {1.0f, YsplineAttr::Linear}}}));
    EXPECT_FALSE(before[1].second == before[0].second) << "the twist moves the clump";
    ASSERT_NO_FATAL_FAILURE(reopenAndEvaluate(n, path, furName));
    EXPECT_EQ(MRampAttribute(node(n.set), YmMavoClumpCurveSet::ia_clumpWeight).getNumEntries(), 3u);
    EXPECT_EQ(stored(), flat);
    EXPECT_TRUE(groomNow() == flatGroom) << "as saved";
    for (std::size_t i = 0; i < edits.size(); ++i) {
        const auto opened = edit(edits[i]);
        EXPECT_EQ(opened.first, before[i].first) << edits[i];
        ASSERT_EQ(opened.second.size(), before[i].second.size());
        float largest = 0;
        for (std::size_t v = 0; v < opened.second.size(); ++v)
            largest = std::max(largest, (opened.second[v] - before[i].second[v]).length());
        EXPECT_TRUE(opened.second == before[i].second) << edits[i] << " after opening, by up to " << largest;
    }
}

std::multiset<std::string> sortedLines(const std::string& text) {
    std::multiset<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.insert(line);
    return lines;
}

TEST_F(ClumpSetTest, EmptySetGroupsAreRemovedUndoablyAndGroupsInUseStay) {
    const Network n = network();
    // One clump curve in set 0: the group is in use.
    const std::size_t steps = mayasim::undoQueuePosition();
    ASSERT_TRUE(clump(n.set, "-pruneClumpCurveSet"));
    EXPECT_FALSE(setGroup(n.set, 0).empty());
    EXPECT_EQ(mayasim::undoQueuePosition(), steps) << "nothing removed, nothing to undo";
    // The curve moves into a new set 1: group 0 is empty and goes, until undone.
    ASSERT_TRUE(clump(n.curve, "-createClumpCurveSet"));
    const std::string group0 = setGroup(n.set, 0);
    ASSERT_FALSE(group0.empty());
    const std::string before = sceneText();
    ASSERT_TRUE(clump(n.set, "-pruneClumpCurveSet"));
    EXPECT_NE(warnings().find(" YmMavoClump: remove empty clump set group: " + group0), std::string::npos);
    EXPECT_TRUE(setGroup(n.set, 0).empty());
    EXPECT_FALSE(setGroup(n.set, 1).empty());
    const std::string after = sceneText();
    // The same statements; the host lists restored connections last.
    ASSERT_TRUE(mayasim::undo());
    EXPECT_EQ(sortedLines(sceneText()), sortedLines(before));
    ASSERT_TRUE(mayasim::redo());
    EXPECT_EQ(sortedLines(sceneText()), sortedLines(after));
    EXPECT_FALSE(clump(shapeName(), "-pruneClumpCurveSet"));
    EXPECT_NE(errors().find("YmMavoClump: please select a ymMavoClumpCurveSet node"), std::string::npos);
}

TEST_F(ClumpSetTest, CurvesMoveToAnotherSet) {
    const Network n = network();
    ASSERT_TRUE(clump(n.curve, "-createClumpCurveSet"));
    const std::string group0 = setGroup(n.set, 0);
    ASSERT_FALSE(group0.empty());
    ASSERT_TRUE(clump(n.curve + " " + group0, "-moveCurveToSet")) << errors();
    EXPECT_NE(
        warnings().find("YmMavoClump : move curves to Non-Active set 0, you won't see immediate results"),
        std::string::npos);
    MFnDagNode curve(node(n.curve));
    EXPECT_EQ(std::string(MFnDependencyNode(curve.parent(0)).name().asChar()), group0);
    EXPECT_TRUE(curve.isLocked());
    MSelectionList list;
    MDagPath shape;
    ASSERT_TRUE(list.add(n.curve.c_str()) && list.getDagPath(0, shape) && shape.extendToShape());
    int id = -1;
    ASSERT_TRUE(MFnDependencyNode(shape.node()).findPlug("setID", true).getValue(id));
    EXPECT_EQ(id, 0);
    EXPECT_FALSE(clump(n.curve, "-moveCurveToSet"));
    EXPECT_NE(errors().find("YmMavoClump : please select a bunch of clump curves and a right set group"),
              std::string::npos);
}

TEST_F(ClumpSetTest, EnablingAndClearingClumpsMasksTheFur) {
    const Network n = network();
    bool changed = false;
    ASSERT_TRUE(plugOf(n.tool, "clumpChanged").getValue(changed));
    bool edited = false;
    ASSERT_TRUE(plugOf(n.tool, "clumpEdited").getValue(edited));
    ASSERT_TRUE(clump(n.curve, "-setEnabledByClumpCurves 7")) << errors();
    bool useMask = false;
    ASSERT_TRUE(plug("useMaskStrands").getValue(useMask));
    EXPECT_TRUE(useMask);
    const MIntArray members = maskStrands();
    EXPECT_GT(members.length(), 0u);
    bool after = edited;
    ASSERT_TRUE(plugOf(n.tool, "clumpEdited").getValue(after));
    EXPECT_NE(after, edited) << "the tool node evaluates again";
    // No set: no clump's members are shown, the mask stays on (the clump tool's mask keeps the
    // unclumped strands); set 0 shows its clump again.
    ASSERT_TRUE(clump(n.set, "-setEnabledClumps -1")) << errors();
    ASSERT_TRUE(plug("useMaskStrands").getValue(useMask));
    EXPECT_TRUE(useMask);
    const std::vector<int> none = ints(maskStrands());
    ASSERT_TRUE(clump(n.set, "-setEnabledClumps 0"));
    EXPECT_EQ(ints(maskStrands()), ints(members));
    const std::vector<int> all = ints(members);
    for (int strand : none) EXPECT_NE(std::find(all.begin(), all.end(), strand), all.end()) << strand;
    // Cleared through the set node's tool node.
    ASSERT_TRUE(clump(n.set, "-clearEnabledClumps")) << errors();
    ASSERT_TRUE(plug("useMaskStrands").getValue(useMask));
    EXPECT_FALSE(useMask);
    EXPECT_EQ(maskStrands().length(), 0u);
    EXPECT_FALSE(clump(shapeName(), "-clearEnabledClumps"));
    EXPECT_NE(
        errors().find("YmMavoClump: please select a ymMavoClumpToolNode or a ymMavoClumpCurveSet node."),
        std::string::npos);
    EXPECT_FALSE(clump(shapeName(), "-setEnabledClumps 0"));
    EXPECT_NE(errors().find("YmMavoClump: please select a YmMavoClumpCurveSet node"), std::string::npos);
    EXPECT_FALSE(clump(shapeName(), "-recalculateClumpMeshMembership"));
    EXPECT_NE(errors().find("YmMavoClump: please select a YmMavoClumpCurveSet node."), std::string::npos);
    ASSERT_TRUE(plugOf(n.tool, "clumpEdited").getValue(edited));
    ASSERT_TRUE(clump(n.set, "-recalculateClumpMeshMembership")) << errors();
    ASSERT_TRUE(plugOf(n.tool, "clumpEdited").getValue(after));
    EXPECT_NE(after, edited);
    // The clump curve operations run and make the node evaluate again.
    for (const char* op : {"-rebindMembershipForActiveSet", "-resetClumpStrandLength",
                           "-jitterClumpStrands 0.5 1.5", "-editClumpsWithinRadius 0.3"}) {
        ASSERT_TRUE(plugOf(n.tool, "clumpEdited").getValue(edited));
        EXPECT_TRUE(clump(n.curve, op)) << op << errors();
        ASSERT_TRUE(plugOf(n.tool, "clumpEdited").getValue(after));
        EXPECT_NE(after, edited) << op;
    }
}

}  // namespace
