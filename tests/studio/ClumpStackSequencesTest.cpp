// Seeded random sequences of edits over the clump nodes stacked on one fur node, checked for the properties
// every run of edits must keep: undo of all gives the start and redo of all the end, bit for bit; an edit and
// its exact reverse give the groom back; edits of clumps that share no strand commute; a scene saved and
// opened again gives the same groom for the same next edit.
#include "ClumpStackSession.h"

namespace studio {

// Seeded random sequences of edits over three clump nodes on the fur: A, and the tool's clumps B at
// (0, 0.5) and C at (0, -0.5), which share no strand. The edits are those a groomer makes to stacked
// clumps: a set's scalars, a trim, a key of a set's clump weight ramp, a paint stroke out of or into a set's
// clumps, the tool's edit or delete of a clump (the strands let go returned or left), a tool node deleted,
// a clump made. Before each sequence takes its start, and before each reopen round's edits, a jitter of one
// clump, which is not an undo step and so stays under all that follows. After every sequence: undo of all of
// it gives the start bit for bit and redo of all the end; an edit and its exact reverse give the groom before
// within 1e-6; edits of B's and C's sets commute. Each shard is one session; at its end the scene is saved
// and opened again, which gives the same groom, and the same edit gives the same groom as before saving.
class ClumpStackSequences : public ClumpStack, public ::testing::WithParamInterface<int> {
public:
    // Some two hundred sequences in all, in shards a sanitizer build runs in about a minute each.
    static constexpr int kShards = 20;
    static constexpr int kSequencesPerShard = 11;

protected:
    static constexpr int kReopenRounds = 3;

    struct Node {
        std::string tool, set, transform;
        bool alive = true;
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
        for (const std::string& tool : {clumpEveryStrand(), toolCreateAt(0.5), toolCreateAt(-0.5)}) {
            ASSERT_FALSE(tool.empty());
            m_nodes.push_back({tool, setOf(tool), transformOf(tool)});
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

    // A freezing of the node's, of all its sets or of its active set, turned the other way, as a setAttr.
    static std::string drawFreeze(std::mt19937& random, const Node& node) {
        const std::string plug = node.tool + (random() % 2 == 0 ? ".freezeAllSets" : ".freezeActiveSet");
        const bool on = MFnDependencyNode(nodeNamed(node.tool))
                            .findPlug(MString(plug.substr(plug.find('.') + 1).c_str()), true)
                            .asBool();
        return "setAttr " + plug + (on ? " 0" : " 1");
    }

    // One edit drawn by the generator, one undo step; its description.
    std::string drawEdit(std::mt19937& random) {
        std::vector<std::size_t> alive;
        for (std::size_t i = 0; i < m_nodes.size(); ++i)
            if (m_nodes[i].alive) alive.push_back(i);
        Node& node = m_nodes[alive[random() % alive.size()]];
        const int kind = int(random() % 16);
        const double y = (int(random() % 5) - 2) * 0.25;
        const std::size_t steps = mayasim::undoQueuePosition();
        std::string what;
        if (kind < 4) {
            what = drawScalar(random, node);
            EXPECT_TRUE(mel(what)) << what << messages(mayasim::MessageKind::Error);
        } else if (kind < 6) {
            what = "paint out of " + node.set + " at " + std::to_string(y);
            paintOut(node.set, y);
        } else if (kind == 6) {
            const int addMode = int(random() % 3);
            what = "paint into " + node.set + " at " + std::to_string(y) + " add mode " +
                   std::to_string(addMode);
            paint(node.set, y, false, addMode);
        } else if (kind == 7 && alive.size() > 1) {
            what = "delete " + node.transform;
            EXPECT_TRUE(mel(what)) << messages(mayasim::MessageKind::Error);
            node.alive = false;
        } else if (kind < 11) {
            what = drawToolEdit(random, node, y);
        } else if (kind < 13) {
            what = drawRampKey(random, node);
            EXPECT_TRUE(mel(what)) << what << messages(mayasim::MessageKind::Error);
        } else if (kind > 13) {
            what = drawFreeze(random, node);
            EXPECT_TRUE(mel(what)) << what << messages(mayasim::MessageKind::Error);
        } else {
            what = "tool create at " + std::to_string(y + 0.1);
            m_made.push_back(toolCreateAt(y + 0.1));
        }
        EXPECT_EQ(mayasim::undoQueuePosition(), steps + 1) << what;
        return what;
    }

    // A jitter of one clump of a node's, drawn from its own generator so that the draws of the sequence or
    // round it goes before stay as they are; its description.
    std::string drawJitter(unsigned seed) {
        std::mt19937 random(seed ^ 0x6a177e5u);
        std::vector<const Node*> alive;
        for (const Node& n : m_nodes)
            if (n.alive) alive.push_back(&n);
        const std::vector<std::string> curves = clumpCurvesOf(alive[random() % alive.size()]->tool);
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

    void undoSteps(std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) ASSERT_TRUE(mayasim::undo()) << i;
    }

    void runSequence(unsigned seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        SCOPED_TRACE(drawJitter(seed));
        std::mt19937 random(seed);
        const Groom start = groom();
        const std::size_t first = mayasim::undoQueuePosition();
        std::string done;
        const std::size_t count = 2 + random() % 4;
        for (std::size_t i = 0; i < count; ++i) done += drawEdit(random) + "; ";
        SCOPED_TRACE(done);
        const std::size_t steps = mayasim::undoQueuePosition() - first;
        const Groom end = groom();
        undoSteps(steps);
        EXPECT_TRUE(groom() == start) << "undo of all";
        for (Node& n : m_nodes) n.alive = true;
        for (std::size_t i = 0; i < steps; ++i) ASSERT_TRUE(mayasim::redo());
        EXPECT_TRUE(groom() == end) << "redo of all";
        for (Node& n : m_nodes) n.alive = !nodeNamed(n.tool).isNull();

        // An edit and its exact reverse.
        std::vector<Node*> alive;
        for (Node& n : m_nodes)
            if (n.alive) alive.push_back(&n);
        const Node& node = *alive[random() % alive.size()];
        const Scalar& s = scalars()[random() % scalars().size()];
        const std::string plug = node.set + "." + s.name;
        const double was = valueOf(plug);
        const double to = s.values[random() % s.values.size()];
        EXPECT_TRUE(mel("setAttr " + plug + " " + std::to_string(to)));
        EXPECT_TRUE(mel("setAttr " + plug + " " + std::to_string(was)));
        EXPECT_LT(largestDifference(groom(), end), 1e-6f) << plug << " to " << to << " and back to " << was;
        undoSteps(2);
        EXPECT_TRUE(groom() == end) << "undo of " << plug << " to " << to << " and back";

        // Edits of B's and C's sets, which share no strand, in either order.
        if (m_nodes[1].alive && m_nodes[2].alive) {
            const std::string eb = drawScalar(random, m_nodes[1]), ec = drawScalar(random, m_nodes[2]);
            EXPECT_TRUE(mel(eb) && mel(ec));
            const Groom bc = groom();
            undoSteps(2);
            EXPECT_TRUE(mel(ec) && mel(eb));
            EXPECT_LT(largestDifference(groom(), bc), 1e-6f) << eb << " and " << ec << " commute";
            undoSteps(2);
            EXPECT_TRUE(groom() == end) << "undo of " << ec << " and " << eb;
        }
        undoSteps(steps);
        for (Node& n : m_nodes) n.alive = true;
        EXPECT_TRUE(groom() == start) << "undo of all again";
    }

    // Three more edits drawn, the scene saved, a scalar edit of each set that is left; the scene opened
    // again, as saved, and the same edits give the same grooms, bit for bit.
    void reopenRound(unsigned seed, bool pullFirst) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        SCOPED_TRACE(drawJitter(seed));
        std::mt19937 random(seed);
        std::string done;
        for (int i = 0; i < 3; ++i) done += drawEdit(random) + "; ";
        SCOPED_TRACE(done);
        std::vector<std::string> edits;
        for (const Node& n : m_nodes)
            if (n.alive) edits.push_back(drawScalar(random, n));
        const Groom saved = groom();
        ASSERT_TRUE(MFileIO::saveAs(MString(m_files.file("stack.ma").c_str())));
        EXPECT_TRUE(groom() == saved);
        std::vector<Groom> after;
        for (const std::string& e : edits) {
            ASSERT_TRUE(mel(e)) << e;
            after.push_back(groom());
        }
        ASSERT_TRUE(mel("file -f -o \"" + m_files.file("stack.ma") + "\"", false))
            << messages(mayasim::MessageKind::Error);
        ASSERT_NO_FATAL_FAILURE(makeWideView());
        if (pullFirst) {
            EXPECT_TRUE(groom() == saved) << "reopened";
        }
        for (std::size_t i = 0; i < edits.size(); ++i) {
            ASSERT_TRUE(mel(edits[i])) << edits[i];
            EXPECT_TRUE(groom() == after[i])
                << edits[i] << " after reopening, by up to " << largestDifference(groom(), after[i]);
        }
    }

    std::vector<Node> m_nodes;
    std::vector<std::string> m_made;
};

TEST_P(ClumpStackSequences, UndoRedoReverseCommuteAndReopen) {
    ASSERT_NO_FATAL_FAILURE(makeStack());
    for (int i = 0; i < kSequencesPerShard; ++i) {
        runSequence(unsigned(GetParam() * 1000 + i));
        if (HasFailure()) return;
    }
    // Saved and opened again, after one more sequence's edits, a few times over; the undo queue ends with
    // each opening, so these rounds follow the sequences above rather than each of them. Every other round
    // edits the scene as soon as it is open, before anything pulls the groom.
    for (int round = 0; round < kReopenRounds; ++round) {
        reopenRound(unsigned(GetParam() * 1000 + 999 - round), round % 2 == 0);
        if (HasFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, ClumpStackSequences, ::testing::Range(0, ClumpStackSequences::kShards));

}  // namespace studio
