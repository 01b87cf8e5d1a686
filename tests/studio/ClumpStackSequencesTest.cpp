// Seeded random sequences of edits over the clump nodes stacked on one fur node, checked for the properties
// every run of edits must keep: undo of all gives the start and redo of all the end, bit for bit; an edit and
// its exact reverse give the groom back; edits of clumps that share no strand commute; a scene saved and
// opened again gives the same groom for the same next edit.
#include <maya/MRampAttribute.h>

#include <regex>

#include "ClumpStackSession.h"

namespace studio {

// Seeded random sequences of edits over the clump nodes on the fur: A, and the tool's clumps B at (0, 0.5)
// and C at (0, -0.5), which share no strand, and the nodes the sequences make over them. The edits are those
// a groomer makes to stacked clumps: a set's scalars, a trim, a key of a set's clump weight ramp, a paint
// stroke out of or into a set's clumps, the tool's edit or delete of a clump (the strands let go returned or
// left), a tool node deleted, a clump made, a node deleted and one made in its stead (which takes the element
// of `furChanged` the deleted one freed), a stroke or flood of a shaping tool (comb, length, cut, bend,
// smooth, clone stamp; a comb or cut after a set's edit left pending), a clump curve moved, a set hidden or
// shown, a set's edit made while it is hidden (the groom pulled or not) and the set shown after, the fur's
// density or its vertices per strand changed, and the clump command's edits, which are no undo steps: a node
// of one clump of every strand made by `ymMavoClump -cfw` after a tool create, and a jitter of a clump.
// Before each sequence takes its start, and before each reopen round's edits, a jitter of one clump, which
// stays under all that follows. After every sequence: undo of all of it, with nothing evaluated between the
// undos, gives the start bit for bit and redo of all the end; an edit and its exact reverse give the groom
// before within 1e-6; edits of B's and C's sets commute; undo of all again, the groom pulled after each undo,
// gives the start, and redo of all so the end. A shaping stroke undone and made again gives the same groom. A
// key placed on a position that keys of lower indices hold replaces them, whatever its values. A
// sequence with a clump command's edit has no start to come back to: there undo of all
// gives a groom that every node's edit and its exact reverse give back, which is what the nodes on the fur
// give. A change of the fur's density or of its vertices per strand is no exception: the fur keeps the groom
// from before the change, and its nodes their records, and takes them back when the change is undone. Each
// shard is one session; after some sequences, and at its end, the scene is saved and opened again or imported
// into a new scene, which gives the same groom, and the same edits give the same grooms as before saving; the
// sequences that follow go on from the scene read.
class ClumpStackSequences : public ClumpStack, public ::testing::WithParamInterface<int> {
public:
    // Some two hundred sequences in all, in shards a sanitizer build runs in about a minute each.
    static constexpr int kShards = 32;
    static constexpr int kSequencesPerShard = 4;
    // Scenes read between the sequences, the sequences after them going on from the scene read; off, the
    // scenes are read only after the last sequence.
    static constexpr bool kSequencesAfterAReading = true;

protected:
    static constexpr int kReopenRounds = 2;

    struct Node {
        std::string tool, set, transform;
        bool alive = true;
        // Made by the clump command in a sequence: no undo takes it away, the sequence's end deletes it.
        bool byCommand = false;
    };

    // One scalar of a set and the values drawn for it.
    struct Scalar {
        const char* name;
        std::vector<double> values;
    };
    static const std::vector<Scalar>& scalars() {
        static const std::vector<Scalar> table = {
            {"twist", {0.0, 30.0, 90.0, -45.0}},
            {"clumpWeightScaler", {0.5, 0.8, 1.0}},
            {"packingMagnitude", {0.25, 1.0}},
            {"trimPercentage", {0.3, 0.6}},
            {"trim", {0.0, 1.0}},
        };
        return table;
    }
    static double valueOf(const std::string& plug) {
        return MFnDependencyNode(nodeNamed(plug.substr(0, plug.find('.'))))
            .findPlug(MString(plug.substr(plug.find('.') + 1).c_str()), true)
            .asDouble();
    }

    void makeStack() {
        m_nodes.clear();
        // A pelt mesh inside the head, whose faces the clump command's pelt clumps sit on.
        MFnDependencyNode(makeCubeSphere(2)).setName("pelt");
        ASSERT_TRUE(mel("setAttr pelt.scale 0.9 0.9 0.9", false));
        for (const std::string& tool : {clumpEveryStrand(), toolCreateAt(0.5), toolCreateAt(-0.5)}) {
            ASSERT_FALSE(tool.empty());
            addNode(tool);
        }
    }

    // A scalar edit of a set drawn by the generator, as a setAttr.
    std::string drawScalar(std::mt19937& random, const Node& node) {
        const Scalar& s = scalars()[random() % scalars().size()];
        const double v = s.values[random() % s.values.size()];
        return "setAttr " + node.set + "." + s.name + " " + std::to_string(v);
    }

    // A tool edit of one of the node's clumps drawn by the generator: a clump's members given by the brush
    // about its root, or a clump deleted; each with the strands let go returned to their shapes before the
    // clump, or keeping the ones they have. A node with no clump left gets a scalar edit. Its description.
    std::string drawToolEdit(std::mt19937& random, const Node& node, double y) {
        const std::vector<std::string> curves = clumpCurvesOf(node.tool);
        if (curves.empty()) {
            const std::string what = drawScalar(random, node);
            EXPECT_TRUE(mel(what)) << what << messages(mayasim::MessageKind::Error);
            return what;
        }
        const bool edit = random() % 2 == 0;
        const bool back = random() % 2 == 0;
        const std::string returning = std::string(" -returnToOriginal ") + (back ? "true" : "false");
        const std::string& curve = curves[random() % curves.size()];
        if (edit) {
            const double radius = 0.1 + 0.1 * double(random() % 3);
            const std::string r = std::to_string(radius);
            manipulate(curve,
                       "-manipulateMode 1 -majorRadius " + r + " -minorRadius " + r +
                           " -clumpEffectRadius 0.2" + returning,
                       y);
            return "tool edit clump " + curve + " radius " + r + returning;
        }
        manipulate(curve, "-manipulateMode 2 -clumpEffectRadius 0.2" + returning, y);
        return "tool delete clump " + curve + returning;
    }

    // A key of a set's clump weight ramp moved or given a new value, as a setAttr.
    static std::string drawRampKey(std::mt19937& random, const Node& node) {
        const int key = int(random() % 3);
        const bool position = random() % 2 == 0;
        const double v = 0.25 * double(random() % 5);
        return "setAttr " + node.set + ".clumpWeights1[" + std::to_string(key) + "].clumpWeights1_" +
               (position ? "Position " : "FloatValue ") + std::to_string(v);
    }

    // A key a setAttr placed on a position that keys of lower indices hold replaces them, whatever its values
    // (the host's untouched defaults among them): the groom stays as it is when those keys are given its
    // values, and comes back when that is undone. Not judged where a key of a higher index shares the
    // position, which may be one an undo left.
    void expectThePlacedKeyReplacesThoseUnder(const Node& node, const std::string& what) {
        static const std::regex placed(R"(clumpWeights1\[(\d+)\])");
        std::smatch match;
        if (!std::regex_search(what, match, placed)) return;
        const int key = std::stoi(match[1]);
        MRampAttribute ramp(MFnDependencyNode(nodeNamed(node.set)).findPlug("clumpWeights1", true));
        MIntArray indexes, interps;
        MFloatArray positions, values;
        ramp.getEntries(indexes, positions, values, interps);
        unsigned at = indexes.length();
        for (unsigned i = 0; i < indexes.length(); ++i)
            if (indexes[i] == key) at = i;
        if (at == indexes.length()) return;
        std::vector<int> under;
        for (unsigned i = 0; i < indexes.length(); ++i) {
            if (i == at || positions[i] != positions[at]) continue;
            if (indexes[i] > key) return;
            under.push_back(indexes[i]);
        }
        if (under.empty()) return;
        const Groom before = groom();
        const std::size_t steps = mayasim::undoQueuePosition();
        for (const int index : under) {
            const std::string entry =
                node.set + ".clumpWeights1[" + std::to_string(index) + "].clumpWeights1_";
            EXPECT_TRUE(mel("setAttr " + entry + "FloatValue " + std::to_string(values[at]) + "; setAttr " +
                            entry + "Interp " + std::to_string(interps[at])))
                << what << messages(mayasim::MessageKind::Error);
        }
        EXPECT_LT(largestDifference(groom(), before), 1e-6f)
            << what << ": the keys under it at " << positions[at] << " given its values";
        while (mayasim::undoQueuePosition() > steps)
            if (!mayasim::undo()) break;
        EXPECT_EQ(mayasim::undoQueuePosition(), steps) << what;
        EXPECT_LT(largestDifference(groom(), before), 1e-6f) << what << ": that undone";
    }

    // A freezing of the node's, of all its sets or of its active set, turned the other way, as a setAttr.
    static std::string drawFreeze(std::mt19937& random, const Node& node) {
        const std::string plug = node.tool + (random() % 2 == 0 ? ".freezeAllSets" : ".freezeActiveSet");
        const bool on = MFnDependencyNode(nodeNamed(node.tool))
                            .findPlug(MString(plug.substr(plug.find('.') + 1).c_str()), true)
                            .asBool();
        return "setAttr " + plug + (on ? " 0" : " 1");
    }

    std::vector<std::size_t> aliveNodes() const {
        std::vector<std::size_t> alive;
        for (std::size_t i = 0; i < m_nodes.size(); ++i)
            if (m_nodes[i].alive) alive.push_back(i);
        return alive;
    }
    // Each node is alive while the scene holds it with its set; a node made after the first three that is
    // gone (its making undone, and the undo queue past it) is dropped. A scene read names a node made in a
    // deleted one's stead as the deleted one was: the set tells them apart.
    void findNodes() {
        for (Node& n : m_nodes)
            n.alive = !nodeNamed(n.tool).isNull() && !nodeNamed(n.set).isNull() && setOf(n.tool) == n.set;
        for (std::size_t i = m_nodes.size(); i-- > 3;)
            if (!m_nodes[i].alive) m_nodes.erase(m_nodes.begin() + std::ptrdiff_t(i));
    }
    // The node made last, over the partner node, stacks over it: a twist of the partner's set keeps the new
    // node's members on its curve. The twist and its reverse are no undo steps.
    void expectTheNewestOnTop(const Groom& before, const std::string& what) {
        const Node& made = m_nodes.back();
        const Groom withIt = groom();
        const std::vector<std::size_t> members = differing(before, withIt);
        if (members.size() < 10 || clumpCurvesOf(made.tool).size() != 1) return;
        const MPointArray curve = curveOf(made.tool);
        const double tips = meanTipDistance(withIt, members, curve);
        const std::string plug = m_nodes[std::size_t(m_partner)].set + ".twist";
        const double was = valueOf(plug);
        EXPECT_TRUE(mel("setAttr " + plug + " " + std::to_string(was + 90.0), false));
        EXPECT_LT(meanTipDistance(groom(), members, curve), 1.1 * tips)
            << what << ": the newest node's members stay on its curve under " << plug;
        EXPECT_TRUE(mel("setAttr " + plug + " " + std::to_string(was), false));
        EXPECT_LT(largestDifference(groom(), withIt), 1e-6f) << what << ": the twist and back";
    }

    void addNode(const std::string& tool, bool byCommand = false) {
        EXPECT_FALSE(tool.empty());
        if (!tool.empty()) m_nodes.push_back({tool, setOf(tool), transformOf(tool), true, byCommand});
    }

    // A clump curve of a node's moved up or down by a setAttr of its transform: the node clumps that clump
    // again to the moved curve. A node with no clump left gets a scalar edit.
    std::string drawCurveMove(std::mt19937& random, const Node& node) {
        const std::vector<std::string> curves = clumpCurvesOf(node.tool);
        const double by = 0.02 * double(int(random() % 5) - 2);
        const std::string what = curves.empty() ? drawScalar(random, node)
                                                : "setAttr " + curves[random() % curves.size()] +
                                                      ".translateY " + std::to_string(by == 0.0 ? 0.05 : by);
        EXPECT_TRUE(mel(what)) << what << messages(mayasim::MessageKind::Error);
        return what;
    }

    // A generator of the draws made beside the sequence's own, seeded from what the sequence's would draw
    // next and leaving it as it is: the sequences' edits stay those drawn without these draws.
    static std::mt19937 besides(const std::mt19937& random) {
        std::mt19937 copy = random;
        return std::mt19937(unsigned(copy()) ^ 0x41dde7u);
    }

    // An edit of the node's set (a scalar or a ramp key), now and then made with the set hidden (its shape or
    // its transform) or made just before the hide, with nothing evaluated between; now and then a clump
    // curve of the set's moved while it is hidden; the groom pulled or not while the set is hidden; now and
    // then a shaping step made while it is hidden where a sequence may draw one (`canShape`, which sets
    // `shaped`); then the set shown again (two undo steps more, one more for each of the move and the
    // shaping step, in `steps`). An edit made before the hide is clumped before it, one made while the set
    // is hidden once it is shown, over what the shaping step made, whenever the evaluations come: the whole
    // undone and made again with the groom pulled while hidden where it was not, or not where it was, gives
    // the same groom bit for bit (unless the shaping step is a bend, which draws its angles afresh), and
    // undo and redo of all, with and without the groom pulled between, show it too. With no shaping step
    // drawn before, the set's twist and its exact reverse (neither an undo step) give the groom back. Its
    // description.
    std::string editSet(const std::mt19937& random, const Node& node, const std::string& edit, bool canShape,
                        bool& shaped, std::size_t& steps) {
        std::mt19937 own = besides(random);
        const std::string set = own() % 2 ? node.set : transformOf(node.set);
        const bool hiding =
            own() % 3 == 0 && MFnDependencyNode(nodeNamed(node.set)).findPlug("visibility", true).asBool() &&
            MFnDependencyNode(nodeNamed(transformOf(node.set))).findPlug("visibility", true).asBool();
        if (!hiding) {
            EXPECT_TRUE(mel(edit)) << edit << messages(mayasim::MessageKind::Error);
            return edit;
        }
        const bool pulled = own() % 2 == 0, editFirst = own() % 2 == 0;
        const ShapingStep* step =
            canShape && own() % 2 == 0 ? &shapingSteps()[own() % shapingSteps().size()] : nullptr;
        const double at = own() % 2 ? 0.5 : -0.5;
        // Now and then one of the set's clump curves moved while it is hidden, too.
        const std::vector<std::string> curves = clumpCurvesOf(node.tool);
        const std::string move = own() % 3 == 0 && !curves.empty()
                                     ? "setAttr " + curves[own() % curves.size()] + ".translateY 0.03"
                                     : std::string();
        const std::string hide = "setAttr " + set + ".visibility 0",
                          show = "setAttr " + set + ".visibility 1";
        const std::string what = (editFirst ? edit + "; " + hide : hide + "; " + edit) +
                                 (move.empty() ? "" : "; " + move) + (pulled ? "; pulled" : "") +
                                 (step ? std::string("; ") + step->name + " at " + std::to_string(at) : "") +
                                 "; " + show;
        // The edit, the hide, the curve's move, the pull when `pull`, the shaping step and the show; their
        // undo steps.
        const auto make = [&](bool pull) {
            const std::size_t first = mayasim::undoQueuePosition();
            if (editFirst) {
                EXPECT_TRUE(mel(edit)) << what << messages(mayasim::MessageKind::Error);
            }
            EXPECT_TRUE(mel(hide)) << what << messages(mayasim::MessageKind::Error);
            if (!editFirst) {
                EXPECT_TRUE(mel(edit)) << what << messages(mayasim::MessageKind::Error);
            }
            if (!move.empty()) {
                EXPECT_TRUE(mel(move)) << what << messages(mayasim::MessageKind::Error);
            }
            if (pull) groom();
            if (step) shape(*step, at);
            EXPECT_TRUE(mel(show)) << what << messages(mayasim::MessageKind::Error);
            return mayasim::undoQueuePosition() - first;
        };
        const std::size_t made = make(pulled);
        steps += made - 1;
        shaped = shaped || step;
        if (!step || std::strcmp(step->name, "bend stroke") != 0) {
            const Groom once = groom();
            for (std::size_t i = 0; i < made; ++i) EXPECT_TRUE(mayasim::undo()) << what;
            EXPECT_EQ(make(!pulled), made) << what;
            EXPECT_TRUE(groom() == once)
                << what << " made again with the groom " << (pulled ? "not " : "")
                << "pulled while hidden, by up to " << largestDifference(groom(), once);
        }
        if (shaped) return what;
        const Groom shown = groom();
        const std::string plug = node.set + ".twist";
        const double was = valueOf(plug);
        EXPECT_TRUE(mel("setAttr " + plug + " " + std::to_string(was + 60.0), false));
        EXPECT_TRUE(mel("setAttr " + plug + " " + std::to_string(was), false));
        EXPECT_LT(largestDifference(groom(), shown), 1e-6f) << what << ": " << plug << " and back";
        return what;
    }

    // The set's visibility turned the other way, the fur's density or its vertices per strand changed; now
    // and then (drawn beside the sequence's own draws) a change of the other of the two set right after it,
    // with nothing evaluated between (one undo step more, in `steps`), which must give the groom the two give
    // with the groom pulled between them.
    std::string drawStrandChange(std::mt19937& random, const Node& node, std::size_t& steps) {
        std::string what;
        const int kind = int(random() % 3);
        switch (kind) {
            case 0: {
                const std::string set = transformOf(node.set);
                const bool shown = MFnDependencyNode(nodeNamed(set)).findPlug("visibility", true).asBool();
                what = "setAttr " + set + ".visibility " + (shown ? "0" : "1");
                break;
            }
            case 1:
                what = "setAttr " + m_furShape + ".masterDensity " + (random() % 2 ? "100" : "150");
                break;
            default:
                what = "setAttr " + m_furShape + ".cvsPerStrand " + (random() % 2 ? "8" : "12");
                break;
        }
        EXPECT_TRUE(mel(what)) << what << messages(mayasim::MessageKind::Error);
        std::mt19937 own = besides(random);
        if (kind == 0 || own() % 2 != 0) return what;
        // The other setting, to a value other than the one it has.
        const MFnDependencyNode fur(nodeNamed(m_furShape));
        const std::string second =
            kind == 1 ? "setAttr " + m_furShape + ".cvsPerStrand " +
                            (fur.findPlug("cvsPerStrand", true).asInt() == 8 ? "12" : "8")
                      : "setAttr " + m_furShape + ".masterDensity " +
                            (fur.findPlug("masterDensity", true).asDouble() == 100.0 ? "150" : "100");
        EXPECT_TRUE(mel(second)) << second << messages(mayasim::MessageKind::Error);
        ++steps;
        what += "; " + second + " with nothing evaluated between";
        // Both undone with nothing evaluated between, then redone with the groom pulled between them.
        const Groom together = groom();
        EXPECT_TRUE(mayasim::undo() && mayasim::undo()) << what;
        EXPECT_TRUE(mayasim::redo()) << what;
        groom();
        EXPECT_TRUE(mayasim::redo()) << what;
        EXPECT_TRUE(groom() == together) << what << ", redone with the groom pulled between, by up to "
                                         << largestDifference(groom(), together);
        return what;
    }

    // The clump command's node of one clump of every strand (or of those within a radius of its curve's root;
    // its sets frozen or not), made by `ymMavoClump -cfw` (no undo step) over a clump the tool makes first
    // (the tool's create is an undo step); now and then (drawn beside the sequence's own draws) the node of
    // clumps about a share of the fur's strands, made by `ymMavoClump -cfs` from curves it makes of those
    // strands, the node of the clumps a detection found (`-dc`, written as the fur's clump attributes by
    // `-ctl` and made a clump network by `-cdd`), or the node of a clump about each face of a pelt mesh
    // (`-clp`), instead.
    std::string drawClumpCommand(std::mt19937& random) {
        std::mt19937 own = besides(random);
        const double y = random() % 2 ? 0.6 : -0.4;
        addNode(toolCreateAt(y));
        static const char* const sides[] = {"-p -0.8 0 0.6 -p -0.9 0.1 0.7 -p -1.0 0.2 0.8",
                                            "-p 0.2 0.9 0.6 -p 0.25 1.0 0.7 -p 0.3 1.1 0.8"};
        const std::string side = sides[random() % 2];
        // The selections the command is given are not undo steps either.
        const std::vector<std::string> before = nodesOfType("ymMavoClumpToolNode");
        const std::string created = "tool create at " + std::to_string(y) + ", then ";
        const unsigned kind = own() % 5;
        if (kind < 3) {
            const std::string fur = "select -r " + m_furTransform + "; ymMavoClump ";
            const std::string what = kind == 0   ? fur + "-cfs " + (own() % 2 ? "0.03" : "0.06") + " -ncv 5"
                                     : kind == 1 ? fur + "-dc 12; " + fur + "-ctl \"\" -blc; " + fur + "-cdd"
                                                 : "select -r " + m_furTransform + " pelt; ymMavoClump -clp" +
                                                       (own() % 2 ? " -clr 0.3" : "");
            EXPECT_TRUE(mel(what, false)) << what << messages(mayasim::MessageKind::Error);
            addNode(newNode(before), true);
            return created + what + " (no undo step)";
        }
        // Its clump of every strand, or of those within a radius of its root; its sets frozen or not.
        static const char* const flags[] = {"", " -frz", " -wcr 0.4"};
        const std::string flag = flags[own() % 3];
        MCommandResult made;
        EXPECT_TRUE(mayasim::executeMel(
            "curve -d 1 " + side + " -n commandCurve" + std::to_string(++m_commandCurves), made, false));
        MString curve;
        made.getResult(curve);
        EXPECT_TRUE(mel(
            "select -r " + m_furTransform + "; select -add " + curve.asChar() + "; ymMavoClump -cfw" + flag,
            false))
            << messages(mayasim::MessageKind::Error);
        addNode(newNode(before), true);
        return created + "ymMavoClump -cfw" + flag + " " + side + " (no undo step)";
    }

    // One edit drawn by the generator: one undo step, two for a delete and a node made in its stead, none
    // for a clump command's edit (which sets `unrecorded`); a shaping tool's step (which sets `shaped`: the
    // clump nodes do not keep it, and a re-clump of the strands it shaped puts their clumped shapes back),
    // a clump command's edit only with `shaping`, and a shaping step and a clump command's node or jitter
    // not in one sequence. The tool's strokes and edits go to any node, those the clump command made and
    // those with no clump left among them. Its description.
    std::string drawEdit(std::mt19937& random, bool& unrecorded, bool& shaped, bool shaping = true) {
        const std::vector<std::size_t> alive = aliveNodes();
        const std::size_t index = alive[random() % alive.size()];
        const int kind = int(random() % 24);
        const double y = (int(random() % 5) - 2) * 0.25;
        const std::size_t steps = mayasim::undoQueuePosition();
        std::size_t expected = 1;
        std::string what;
        Node& node = m_nodes[index];
        if (kind < 4) {
            what = drawScalar(random, node);
            what = editSet(random, node, what, shaping && !unrecorded, shaped, expected);
        } else if (kind < 6) {
            what = "paint out of " + node.set + " at " + std::to_string(y);
            paintOut(node.set, y);
        } else if (kind == 6) {
            const int addMode = int(random() % 3);
            what = "paint into " + node.set + " at " + std::to_string(y) + " add mode " +
                   std::to_string(addMode);
            paint(node.set, y, false, addMode);
        } else if ((kind == 7 || kind == 16 || (kind == 13 && random() % 2 == 0)) && alive.size() > 1 &&
                   !m_jittered) {
            m_deleted = true;
            // A node made in a deleted one's stead goes in the lowest element the delete frees: A's when A
            // can go.
            Node& gone = kind != 7 && m_nodes[0].alive ? m_nodes[0] : node;
            what = "delete " + gone.transform;
            EXPECT_TRUE(mel(what)) << messages(mayasim::MessageKind::Error);
            gone.alive = false;
            if (kind != 7) {
                // The node made next takes the element of furChanged the deleted one freed, and stacks over
                // the nodes on the fur all the same; it clumps strands of B's or of C's, whose edit and its
                // reverse are then the ones checked.
                const bool overB = random() % 2 == 0;
                what += ", then tool create at " + std::string(overB ? "0.6" : "-0.4");
                const Groom before = groom();
                addNode(toolCreateAt(overB ? 0.6 : -0.4));
                m_partner = overB ? 1 : 2;
                expected = 2;
                if (m_nodes[std::size_t(m_partner)].alive) expectTheNewestOnTop(before, what);
            }
        } else if (kind < 11) {
            what = drawToolEdit(random, node, y);
        } else if (kind < 13) {
            what = drawRampKey(random, node);
            what = editSet(random, node, what, shaping && !unrecorded, shaped, expected);
            expectThePlacedKeyReplacesThoseUnder(node, what);
        } else if (kind == 13 || kind == 16) {
            what = "tool create at " + std::to_string(y + 0.1);
            addNode(toolCreateAt(y + 0.1));
        } else if (kind < 16) {
            what = drawFreeze(random, node);
            EXPECT_TRUE(mel(what)) << what << messages(mayasim::MessageKind::Error);
        } else if (kind < 19 && (!shaping || unrecorded)) {
            what = drawScalar(random, node);
            EXPECT_TRUE(mel(what)) << what << messages(mayasim::MessageKind::Error);
        } else if (kind < 19) {
            shaped = true;
            const ShapingStep& step = shapingSteps()[random() % shapingSteps().size()];
            const double at = random() % 2 ? 0.5 : -0.5;
            what = std::string(step.name) + " at " + std::to_string(at);
            // Before a comb or a cut, an edit of a set by script, left pending: the stroke's press settles
            // the fur, so that the edit lands before the stroke and not over the strands it shapes.
            if (std::strcmp(step.name, "comb stroke") == 0 || std::strcmp(step.name, "cut stroke") == 0) {
                std::mt19937 own = besides(random);
                const std::string edit = own() % 2 ? drawScalar(own, node) : drawRampKey(own, node);
                EXPECT_TRUE(mel(edit)) << edit << messages(mayasim::MessageKind::Error);
                what = edit + ", then " + what;
                expected = 2;
            }
            // Nothing is evaluated before the stroke: a set's edit drawn just before is still pending.
            shape(step, at);
            // A stroke at (0, 0.5) undone and made again gives the same strands, bit for bit; one at (0,
            // -0.5) is left unevaluated for the edit after it. The bend draws its strands' angles afresh for
            // each stroke.
            if (at > 0.0 && std::strcmp(step.name, "bend stroke") != 0) {
                const Groom stroked = groom();
                EXPECT_TRUE(mayasim::undo()) << what;
                shape(step, at);
                EXPECT_TRUE(groom() == stroked)
                    << what << " made again after its undo, by up to " << largestDifference(groom(), stroked);
            }
        } else if (kind == 19) {
            what = drawCurveMove(random, node);
        } else if (kind < 22 && (!shaping || shaped)) {
            what = drawScalar(random, node);
            EXPECT_TRUE(mel(what)) << what << messages(mayasim::MessageKind::Error);
        } else if (kind < 22) {
            what = drawClumpCommand(random);
            unrecorded = true;
            // The tool create before the clump command's node.
            expected = 1;
        } else {
            what = drawStrandChange(random, node, expected);
        }
        // A jitter of a clump after a step of the clump tool, which the step's undo and redo keep; as a
        // clump command's node, not in a sequence with a shaping step, whose redo puts back its poses.
        const bool toolStep = ((kind >= 4 && kind < 11 && kind != 7) || (kind == 13 && expected == 1)) &&
                              what.rfind("setAttr", 0) != 0;
        // Nor in a sequence with a node deleted by `delete`, whose undo puts back the shapes it took off.
        if (toolStep && shaping && !shaped && !m_deleted && random() % 3 == 0) {
            const std::string jitter = drawJitter(unsigned(random()));
            what += ", then " + jitter;
            m_jittered = !jitter.empty();
            unrecorded = unrecorded || m_jittered;
        }
        // Now and then another of the clump command's edits after a tool step, in the same sequences as a
        // jitter, and in a round saved and read again, where its edit must go with the scene.
        if (toolStep && (!shaping || (!shaped && !m_deleted))) {
            std::mt19937 own = besides(random);
            const std::string edit = own() % 3 == 0 ? drawCommandEdit(own) : std::string();
            if (!edit.empty()) what += ", then " + edit;
            unrecorded = unrecorded || !edit.empty();
        }
        EXPECT_EQ(mayasim::undoQueuePosition(), steps + expected) << what;
        return what;
    }

    // A jitter of one clump of a node's, drawn from its own generator so that the draws of the sequence or
    // round it goes before stay as they are; its description.
    std::string drawJitter(unsigned seed) {
        std::mt19937 random(seed ^ 0x6a177e5u);
        const std::vector<std::size_t> alive = aliveNodes();
        const std::vector<std::string> curves = clumpCurvesOf(m_nodes[alive[random() % alive.size()]].tool);
        if (curves.empty()) return std::string();
        static const double ranges[][2] = {{0.5, 0.6}, {0.8, 1.2}, {1.1, 1.3}};
        const double* range = ranges[random() % 3];
        const std::string what = "select -r " + curves[random() % curves.size()] + "; ymMavoClump -jtr " +
                                 std::to_string(range[0]) + " " + std::to_string(range[1]);
        const std::size_t steps = mayasim::undoQueuePosition();
        EXPECT_TRUE(mel(what, false)) << what << messages(mayasim::MessageKind::Error);
        EXPECT_EQ(mayasim::undoQueuePosition(), steps) << what;
        return what;
    }

    // One of the clump command's edits of a clump of an alive node's, drawn by `random`, none an undo step:
    // the clump's strands reset to its curve's length, their shapes taken as those it clumps from, its
    // members chosen again within a radius of its root or by its set's rule, every clump of the node's
    // given its members again, its curve fitted to the strands about its root (scaled, or grown or trimmed,
    // its length kept as the clump's or not), a new set of the curve made (and the node switched back to
    // its first set, or to the set of the curve, or the curve moved back to the first set), the fur masked
    // to the clump's strands and the mask cleared, or a curve of its own, or the clumps of the pelt mesh's
    // faces, added to the node's first set. Its description; empty when the node drawn has no clump left.
    std::string drawCommandEdit(std::mt19937& random) {
        const std::vector<std::size_t> alive = aliveNodes();
        const Node& node = m_nodes[alive[random() % alive.size()]];
        const std::vector<std::string> curves = clumpCurvesOf(node.tool);
        if (curves.empty()) return std::string();
        const std::string& curve = curves[random() % curves.size()];
        const std::string onCurve = "select -r " + curve + "; ymMavoClump ",
                          onSet = "select -r " + node.set + "; ymMavoClump ";
        std::string what;
        switch (random() % 12) {
            case 0:
                what = onCurve + "-rst";
                break;
            case 1:
                what = onCurve + "-uos";
                break;
            case 2:
                what = onCurve + "-edc " + (random() % 2 ? "0.2" : "0.3") + " -cer 0.2";
                break;
            case 3:
                what = onCurve + "-ram";
                break;
            case 4:
                what = onSet + "-rcm";
                break;
            case 5:
                what = "select -r " + m_furTransform + " " + curve + "; ymMavoClump -rcs 0.3" +
                       (random() % 2 ? " -ns" : "") + (random() % 2 ? " -grw" : "");
                break;
            case 6:
                what = onCurve + "-ccm" + (random() % 2 ? "; " + onSet + "-swc 0" : "");
                break;
            case 7:
                what = onCurve + "-ccm; " + onSet + "-swc 0; " + onCurve + "-sbc";
                break;
            case 8:
                what = onCurve + "-sec 0; " + onSet + "-cec";
                break;
            case 9: {
                // A curve of its own, rooted on the head's front where no clump curve is, added to the
                // node's first set.
                MCommandResult made;
                EXPECT_TRUE(
                    mayasim::executeMel("curve -d 1 -p -0.3 -0.3 0.85 -p -0.33 -0.33 0.95 -p -0.36 -0.36 "
                                        "1.05 -p -0.39 -0.39 1.15 -n addedCurve" +
                                            std::to_string(++m_commandCurves),
                                        made, false));
                MString added;
                made.getResult(added);
                what = "select -r " + std::string(added.asChar()) + " " + transformOf(node.set) +
                       "_clumpSet0; ymMavoClump -acc 0";
                break;
            }
            case 10:
                what = "select -r pelt " + transformOf(node.set) + "_clumpSet0; ymMavoClump -apc 0";
                break;
            default:
                what = onCurve + "-ccm; select -r " + curve + " " + transformOf(node.set) +
                       "_clumpSet0; ymMavoClump -mcs";
                break;
        }
        const std::size_t steps = mayasim::undoQueuePosition();
        mayasim::clearMessages();
        EXPECT_TRUE(mel(what, false)) << what << messages(mayasim::MessageKind::Error);
        EXPECT_EQ(messages(mayasim::MessageKind::Error), "") << what;
        EXPECT_EQ(mayasim::undoQueuePosition(), steps) << what;
        return what;
    }

    // Undo of `n` steps, the groom pulled after each when `pulled`; the nodes alive after it.
    void undoSteps(std::size_t n, bool pulled = false) {
        for (std::size_t i = 0; i < n; ++i) {
            ASSERT_TRUE(mayasim::undo()) << i;
            if (pulled) groom();
        }
        findNodes();
    }
    void redoSteps(std::size_t n, bool pulled = false) {
        for (std::size_t i = 0; i < n; ++i) {
            ASSERT_TRUE(mayasim::redo()) << i;
            if (pulled) groom();
        }
        findNodes();
    }

    // Each alive node's twist and its exact reverse, neither an undo step, give the groom back: it is what
    // the nodes on the fur give.
    void expectTheStackGives(const Groom& groomed, const std::string& when) {
        for (const std::size_t i : aliveNodes()) {
            const std::string plug = m_nodes[i].set + ".twist";
            const double was = valueOf(plug);
            EXPECT_TRUE(mel("setAttr " + plug + " " + std::to_string(was + 60.0), false));
            EXPECT_TRUE(mel("setAttr " + plug + " " + std::to_string(was), false));
            EXPECT_LT(largestDifference(groom(), groomed), 1e-6f) << when << ": " << plug << " and back";
        }
    }

    void runSequence(unsigned seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        SCOPED_TRACE(drawJitter(seed));
        std::mt19937 random(seed);
        const Groom start = groom();
        const std::size_t first = mayasim::undoQueuePosition();
        std::string done;
        bool unrecorded = false, shaped = false;
        m_partner = -1;
        m_jittered = m_deleted = false;
        const std::size_t count = 2 + random() % 4;
        for (std::size_t i = 0; i < count; ++i) done += drawEdit(random, unrecorded, shaped) + "; ";
        SCOPED_TRACE(done);
        const std::size_t steps = mayasim::undoQueuePosition() - first;
        const Groom end = groom();
        undoSteps(steps);
        const Groom undone = groom();
        if (!unrecorded) {
            EXPECT_TRUE(undone == start) << "undo of all, by up to " << largestDifference(undone, start);
        }
        redoSteps(steps);
        const Groom redone = groom();
        EXPECT_TRUE(redone == end) << "redo of all, by up to " << largestDifference(redone, end);

        // An edit and its exact reverse, and edits that commute, unless a shaping step's strands or a moved
        // curve's clumps would be clumped again; edits of B's and C's sets commute, and undo bit for bit,
        // with a node over every strand on them too.
        if (!shaped) expectReverseAndCommute(random, redone);
        // Undo of all again, now with the groom pulled after every undo; then redo of all, the groom pulled
        // after every redo, gives the end, and undo of all with nothing evaluated between takes it back.
        undoSteps(steps, true);
        const Groom undoneAgain = groom();
        redoSteps(steps, true);
        EXPECT_TRUE(groom() == end) << "redo of all again, by up to " << largestDifference(groom(), end);
        undoSteps(steps);
        EXPECT_TRUE(groom() == undoneAgain)
            << "undo of all a third time, by up to " << largestDifference(groom(), undoneAgain);
        if (!unrecorded) {
            EXPECT_TRUE(groom() == start)
                << "undo of all again, by up to " << largestDifference(groom(), start);
            return;
        }
        expectTheStackGives(groom(), "undo of all");
        // The clump command's nodes go, so that the next sequence starts from the stack it knows.
        for (std::size_t i = m_nodes.size(); i-- > 3;)
            if (m_nodes[i].byCommand && m_nodes[i].alive) {
                EXPECT_TRUE(mel("delete " + m_nodes[i].transform, false))
                    << messages(mayasim::MessageKind::Error);
            }
        findNodes();
    }

    void expectReverseAndCommute(std::mt19937& random, const Groom& end) {
        const std::vector<std::size_t> alive = aliveNodes();
        const std::size_t drawn = alive[random() % alive.size()];
        // The node under one made after a delete is twisted, which clumps it again whatever its values.
        const bool partner = m_partner >= 0 && m_nodes[std::size_t(m_partner)].alive;
        const Node& node = m_nodes[partner ? std::size_t(m_partner) : drawn];
        const Scalar& s = scalars()[partner ? 0 : random() % scalars().size()];
        const std::string plug = node.set + "." + s.name;
        const double was = valueOf(plug);
        const double to = partner ? was + 60.0 : s.values[random() % s.values.size()];
        EXPECT_TRUE(mel("setAttr " + plug + " " + std::to_string(to)));
        EXPECT_TRUE(mel("setAttr " + plug + " " + std::to_string(was)));
        EXPECT_LT(largestDifference(groom(), end), 1e-6f) << plug << " to " << to << " and back to " << was;
        undoSteps(2);
        EXPECT_TRUE(groom() == end) << "undo of " << plug << " to " << to << " and back, by up to "
                                    << largestDifference(groom(), end);

        // Edits of B's and C's sets, which share no strand, in either order.
        if (m_nodes[1].alive && m_nodes[2].alive) {
            const std::string eb = drawScalar(random, m_nodes[1]), ec = drawScalar(random, m_nodes[2]);
            EXPECT_TRUE(mel(eb) && mel(ec));
            const Groom bc = groom();
            undoSteps(2);
            EXPECT_TRUE(mel(ec) && mel(eb));
            EXPECT_LT(largestDifference(groom(), bc), 1e-6f) << eb << " and " << ec << " commute";
            undoSteps(2);
            EXPECT_TRUE(groom() == end)
                << "undo of " << ec << " and " << eb << ", by up to " << largestDifference(groom(), end);
        }
    }

    // Three more edits drawn, the scene saved, a scalar edit of each set that is left; the scene opened
    // again as saved, or imported into a new scene, and the same edits give the same grooms, bit for bit.
    void reopenRound(unsigned seed, bool pullFirst, bool import) {
        SCOPED_TRACE("seed " + std::to_string(seed) + (import ? ", imported" : ", opened"));
        SCOPED_TRACE(drawJitter(seed));
        std::mt19937 random(seed);
        std::string done;
        bool unrecorded = false, shaped = false;
        m_jittered = m_deleted = false;
        // No shaping step, which later clump edits would clump again, and no clump command's node: the scene
        // keeps what the round did for the sequences after it. A curve moved stays where it was moved.
        for (int i = 0; i < 3; ++i) done += drawEdit(random, unrecorded, shaped, false) + "; ";
        SCOPED_TRACE(done);
        std::vector<std::string> edits;
        for (const std::size_t i : aliveNodes()) edits.push_back(drawScalar(random, m_nodes[i]));
        const Groom saved = groom();
        const std::string scene = m_files.file("stack.ma");
        ASSERT_TRUE(MFileIO::saveAs(MString(scene.c_str())));
        EXPECT_TRUE(groom() == saved);
        std::vector<Groom> after;
        for (const std::string& e : edits) {
            ASSERT_TRUE(mel(e)) << e;
            after.push_back(groom());
        }
        if (import) {
            ASSERT_TRUE(mel("file -f -new; file -i \"" + scene + "\"", false))
                << messages(mayasim::MessageKind::Error);
        } else {
            ASSERT_TRUE(mel("file -f -o \"" + scene + "\"", false)) << messages(mayasim::MessageKind::Error);
        }
        ASSERT_NO_FATAL_FAILURE(makeWideView());
        findNodes();
        if (pullFirst) {
            EXPECT_TRUE(groom() == saved) << "read, by up to " << largestDifference(groom(), saved);
        }
        for (std::size_t i = 0; i < edits.size(); ++i) {
            ASSERT_TRUE(mel(edits[i])) << edits[i];
            EXPECT_TRUE(groom() == after[i])
                << edits[i] << " after reading, by up to " << largestDifference(groom(), after[i]);
        }
        // The scene stays as the edits left it; the sequences after it go on from there.
    }

    std::vector<Node> m_nodes;
    int m_commandCurves = 0;
    // The node a node made after a delete clumps over, in this sequence; -1 for none.
    int m_partner = -1;
    // A clump jittered after a tool step, a node deleted by `delete`, in this sequence.
    bool m_jittered = false, m_deleted = false;
};

TEST_P(ClumpStackSequences, UndoRedoReverseCommuteAndReopen) {
    ASSERT_NO_FATAL_FAILURE(makeStack());
    // The scene is saved and read again after one sequence drawn in four, and at the end; the undo queue
    // ends with each reading, so the sequences after it start from the scene read. Every other round edits
    // the scene as soon as it is read, before anything pulls the groom; every third imports it.
    std::mt19937 rounds(unsigned(GetParam()) ^ 0x5eedu);
    int round = 0;
    for (int i = 0; i < kSequencesPerShard; ++i) {
        runSequence(unsigned(GetParam() * 1000 + i));
        if (HasFailure()) return;
        if (i + 1 < kSequencesPerShard && (!kSequencesAfterAReading || rounds() % 4 != 0)) continue;
        reopenRound(unsigned(GetParam() * 1000 + 999 - round), round % 2 == 0, round % 3 == 2);
        ++round;
        if (HasFailure()) return;
    }
    for (; round < kReopenRounds; ++round) {
        reopenRound(unsigned(GetParam() * 1000 + 999 - round), round % 2 == 0, round % 3 == 2);
        if (HasFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, ClumpStackSequences, ::testing::Range(0, ClumpStackSequences::kShards));

}  // namespace studio
