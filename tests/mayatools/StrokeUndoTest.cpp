// Per-stroke undo by recorded strand poses, on a small tool command built on the mix-in.
#include <gtest/gtest.h>

#include <maya/MFnDagNode.h>
#include <maya/MGlobal.h>
#include <maya/MObjectHandle.h>

#include "ToolSupport.h"
#include "YmMavoToolCommand.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <stdexcept>

namespace tooltest {
namespace {

class PoseCommand : public YmMavoToolCommand {
public:
    // One drag event: record, move the strands along x, record again.
    void step(const std::vector<YMavoStrand*>& strands, float dx) {
        storeUndoStrandPose(strands);
        for (YMavoStrand* s : strands)
            for (std::size_t i = 1; i < s->numVertices(); ++i) s->vertices()[i].x += dx;
        storeRedoStrandPose(strands);
    }
};

using StrokeUndoTest = BentFurTest;

TEST_F(StrokeUndoTest, AStrandTouchedByThreeEventsHasOneUndoAndOneRedoEntry) {
    PoseCommand command;
    command.furNodeObj(m_node);
    ASSERT_EQ(command.fur(), &groom());
    const std::vector<Yvec3<float>> before = positions();
    std::vector<YMavoStrand*> touched = {groom().strand(2), groom().strand(5)};
    command.step(touched, 0.1f);
    command.step(touched, 0.2f);
    command.step({groom().strand(5)}, 0.3f);
    const std::vector<Yvec3<float>> after = positions();
    ASSERT_EQ(command.undoPoses().size(), 2u);
    ASSERT_EQ(command.redoPoses().size(), 2u);
    const std::size_t n = groom().numVerticesPerStrand();
    EXPECT_EQ(command.undoPoses().at(5).positions[n - 1].x, before[5 * n + n - 1].x) << "the first pose wins";
    EXPECT_EQ(command.redoPoses().at(5).positions[n - 1].x, after[5 * n + n - 1].x) << "the last pose wins";

    // Colours changed during the stroke stay after undo: undo puts back positions only.
    groom().strand(2)->colours()[3].r = 7;
    command.applyUndoStrandPose();
    EXPECT_TRUE(bitEqual(positions(), before));
    EXPECT_EQ(groom().strand(2)->colours()[3].r, 7);
    command.applyRedoStrandPose();
    EXPECT_TRUE(bitEqual(positions(), after));
}

TEST_F(StrokeUndoTest, AStrokeThatTouchedNothingUndoesToNothing) {
    PoseCommand command;
    command.furNodeObj(m_node);
    const std::vector<Yvec3<float>> before = positions();
    command.step({}, 1.0f);
    command.applyUndoStrandPose();
    command.applyRedoStrandPose();
    EXPECT_TRUE(bitEqual(positions(), before));
    EXPECT_TRUE(command.undoPoses().empty());
}

TEST_F(StrokeUndoTest, RecordsAppliedToFewerVerticesCopyOnlyWhatBothHold) {
    // A record of fewer vertices than the strand has now (the groom was resampled) fills only its share.
    YmMavoToolCommand::PoseMap poses;
    const std::size_t n = groom().numVerticesPerStrand();
    poses[1].resize(3);
    poses[1].positions[0] = poses[1].positions[1] = poses[1].positions[2] = Yvec3<float>(9.0f, 9.0f, 9.0f);
    poses[groom().numStrands() + 4].resize(n);  // a strand that no longer exists is skipped
    const std::vector<Yvec3<float>> before = positions();
    YmMavoToolCommand::applyStrandPose(groom(), poses);
    const std::vector<Yvec3<float>> now = positions();
    for (std::size_t i = 0; i < now.size(); ++i) {
        const bool replaced = i >= n && i < n + 3;
        EXPECT_EQ(now[i].x, replaced ? 9.0f : before[i].x) << i;
    }
}

// The flat pose store against a strand-index map written here with the rules of a stroke's poses (the first
// pose kept, or the last): lists in and out of index order, with repeats and null entries, short ones and
// ones covering the groom, each followed by a move of every strand so that every record tells its step.
// Records made room for first and written after hold the same.
TEST_F(StrokeUndoTest, FlatPosesHoldWhatAnIndexMapOfPosesHolds) {
    YMavoFur& f = groom();
    const std::size_t n = f.numVerticesPerStrand(), count = f.numStrands();
    struct Model {
        std::vector<Yvec3<float>> positions;
        std::vector<YMavoVertexBuffer::ColourAndDist> colours;
    };
    std::map<std::uint64_t, Model> keepFirst, keepLast;
    // `placedFirst` and `placedLast` are made room for first and written after, as a step that records
    // each strand once it is final does.
    YmMavoStrandPoses first, last, placedFirst, placedLast;
    std::mt19937 random(7);
    std::vector<YMavoStrand*> all(f.strands().begin(), f.strands().end());
    auto list = [&](int kind) {
        std::vector<YMavoStrand*> out;
        if (kind == 0) {  // a few strands, shuffled, one repeated, one null
            for (int k = 0; k < 5; ++k) out.push_back(all[random() % count]);
            out.push_back(out.front());
            out.push_back(nullptr);
        } else if (kind == 1) {  // every strand, shuffled
            out = all;
            std::shuffle(out.begin(), out.end(), random);
        } else {  // the last strands in order
            out.assign(all.end() - 3, all.end());
        }
        return out;
    };
    for (int kind : {2, 0, 0, 1, 0, 2, 1}) {
        const std::vector<YMavoStrand*> strands = list(kind);
        first.store(f, strands, false);
        last.store(f, strands, true);
        for (const auto& [poses, overwrite] :
             {std::make_pair(&placedFirst, false), std::make_pair(&placedLast, true)}) {
            const std::vector<YmMavoStrandPoses::Place> places = poses->place(f, strands, overwrite);
            for (std::size_t k = 0; k < places.size(); ++k) {
                ASSERT_TRUE(places[k].strand);
                if (k) {
                    ASSERT_LT(places[k - 1].strand->index(), places[k].strand->index());
                }
                EXPECT_TRUE(overwrite || !keepFirst.count(places[k].strand->index()));
            }
            for (const YmMavoStrandPoses::Place& at : places) poses->write(at, n);
        }
        for (YMavoStrand* s : strands) {
            if (!s) continue;
            Model m{std::vector<Yvec3<float>>(s->vertices(), s->vertices() + n),
                    std::vector<YMavoVertexBuffer::ColourAndDist>(s->colours(), s->colours() + n)};
            keepFirst.emplace(s->index(), m);
            keepLast[s->index()] = m;
        }
        f.startUpdatingStrands();
        for (YMavoStrand* s : all)
            for (std::size_t i = 1; i < n; ++i) {
                s->vertices()[i].x += 0.01f * float(random() % 7);
                s->colours()[i].r = static_cast<unsigned char>(random());
            }
        f.stopUpdatingStrands(all, YMavoFur::PositionsChanged);
    }
    const std::pair<const YmMavoStrandPoses*, const std::map<std::uint64_t, Model>*> cases[] = {
        {&first, &keepFirst}, {&last, &keepLast}, {&placedFirst, &keepFirst}, {&placedLast, &keepLast}};
    for (const auto& [posesOf, modelOf] : cases) {
        const YmMavoStrandPoses& poses = *posesOf;
        const std::map<std::uint64_t, Model>& model = *modelOf;
        ASSERT_EQ(poses.size(), model.size());
        std::size_t k = 0;
        for (const auto& [index, m] : model) {
            ASSERT_EQ(poses.index(k), index) << k;
            const YmMavoStrandPoses::Record r = poses.record(k++);
            ASSERT_EQ(r.count, n);
            EXPECT_EQ(std::memcmp(r.positions, m.positions.data(), n * sizeof(Yvec3<float>)), 0) << index;
            EXPECT_EQ(std::memcmp(r.colours, m.colours.data(), n * sizeof(m.colours[0])), 0) << index;
            EXPECT_TRUE(poses.contains(index));
        }
        EXPECT_THROW(poses.at(count + 1), std::out_of_range);
        // Applied, the flat records and the same records as a map put back the same bits.
        poses.apply(f, true);
        const std::vector<Yvec3<float>> flat = positions();
        YmMavoToolCommand::PoseMap map;
        for (const auto& [index, m] : model) {
            map[index].resize(n);
            std::copy(m.positions.begin(), m.positions.end(), map[index].positions.begin());
            std::copy(m.colours.begin(), m.colours.end(), map[index].colours.begin());
        }
        f.startUpdatingStrands();
        for (YMavoStrand* s : all) s->vertices()[n - 1].y += 1.0f;
        f.stopUpdatingStrands(all, YMavoFur::PositionsChanged);
        YmMavoToolCommand::applyStrandPose(f, map, true);
        const std::vector<Yvec3<float>> mapped = positions();
        for (const auto& [index, m] : model)
            EXPECT_EQ(std::memcmp(&flat[index * n], m.positions.data(), n * sizeof(Yvec3<float>)), 0) << index;
        for (std::size_t i = 0; i < flat.size(); ++i) {
            if (model.count(i / n)) {
                EXPECT_EQ(std::memcmp(&flat[i], &mapped[i], sizeof(Yvec3<float>)), 0) << i;
            }
        }
    }
}

// A first store copies strands whose vertices lie back to back as one block: each record must still be its
// own strand's vertices and colours, whatever gaps, repeats and order the list has. Every strand is given
// distinct colours first, so a record taken from a neighbour would show.
TEST_F(StrokeUndoTest, AFirstStoreGivesEachStrandItsOwnRecordAcrossGapsAndRuns) {
    YMavoFur& f = groom();
    const std::size_t n = f.numVerticesPerStrand(), count = f.numStrands();
    std::vector<YMavoStrand*> all(f.strands().begin(), f.strands().end());
    f.startUpdatingStrands();
    for (YMavoStrand* s : all)
        for (std::size_t i = 0; i < n; ++i)
            s->colours()[i].r = static_cast<unsigned char>(s->index() * 7 + i);
    f.stopUpdatingStrands(all, YMavoFur::PositionsChanged);
    std::mt19937 random(11);
    const auto indices = [&](int kind) {
        std::vector<std::size_t> out;
        for (std::size_t k = 0; k < count; ++k) {
            const bool keep = kind == 0                     // every strand
                              || (kind == 1 && k % 2 == 0)  // every other strand
                              || (kind == 2 && k != 0 && k + 1 != count && k != count / 2)  // three gaps
                              || (kind == 3 && (k < 3 || k + 3 >= count))                   // two runs
                              || (kind == 4 && k == count / 3);                             // one strand
            if (keep) out.push_back(k);
        }
        if (kind == 2) std::shuffle(out.begin(), out.end(), random);
        if (kind == 3) std::reverse(out.begin(), out.end());
        return out;
    };
    for (int kind = 0; kind < 5; ++kind) {
        const std::vector<std::size_t> chosen = indices(kind);
        std::vector<YMavoStrand*> strands;
        for (std::size_t k : chosen) strands.push_back(all[k]);
        strands.push_back(nullptr);
        strands.push_back(strands.front());
        YmMavoStrandPoses poses;
        poses.store(f, strands, false);
        std::vector<std::size_t> sorted = chosen;
        std::sort(sorted.begin(), sorted.end());
        ASSERT_EQ(poses.size(), sorted.size()) << kind;
        for (std::size_t k = 0; k < sorted.size(); ++k) {
            ASSERT_EQ(poses.index(k), all[sorted[k]]->index()) << kind << " " << k;
            const YmMavoStrandPoses::Record r = poses.record(k);
            ASSERT_EQ(r.count, n);
            const YMavoStrand& s = *all[sorted[k]];
            EXPECT_EQ(std::memcmp(r.positions, s.vertices(), n * sizeof(Yvec3<float>)), 0)
                << kind << " " << k;
            EXPECT_EQ(std::memcmp(r.colours, s.colours(), n * sizeof(*r.colours)), 0) << kind << " " << k;
        }
    }
}

TEST_F(StrokeUndoTest, AFurNodeDeletedWhileTheStrokeWaitsMakesUndoDoNothingWithAMessage) {
    PoseCommand command;
    command.furNodeObj(m_node);
    command.step({groom().strand(0)}, 0.5f);
    MObjectHandle watch(m_node);
    ASSERT_TRUE(MGlobal::deleteNode(m_node));
    ASSERT_FALSE(watch.isValid());
    m_fur = nullptr;
    expectError("YmMavoToolCommand::applyUndoStrandPose() - the fur node of this stroke no longer exists");
    command.applyUndoStrandPose();
    EXPECT_EQ(command.furNode(), nullptr);
    EXPECT_TRUE(command.furNodeObj().isNull());
}

}  // namespace
}  // namespace tooltest
