// TfNotice delivery (types, senders, weak listeners, registration changes during a send) and the
// UsdNotice::ObjectsChanged a stage sends for edits of its layers: resynced paths for specs added
// or removed and composition fields, changed-info-only paths for values, metadata, targets and
// connections.
#include <pxr/base/tf/notice.h>
#include <pxr/base/tf/weakBase.h>
#include <pxr/usd/sdf/layer.h>
#include <pxr/usd/sdf/payload.h>
#include <pxr/usd/sdf/schema.h>
#include <pxr/usd/usd/attribute.h>
#include <pxr/usd/usd/notice.h>
#include <pxr/usd/usd/payloads.h>
#include <pxr/usd/usd/prim.h>
#include <pxr/usd/usd/relationship.h>
#include <pxr/usd/usd/stage.h>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

// Sends notices to small recording listeners and compares what they recorded with what each send
// or stage edit should deliver. The TfNotice tests use plain notice types and rely on the count
// that Send returns, while the stage tests edit layers through the USD API and inspect the
// ObjectsChanged notice from inside the callback. Listeners live on the test's stack or in a smart
// pointer and are registered through weak pointers, with keys that the tests revoke before they
// end. Delivery happens within the call that sends or edits, so results are checked right after
// it.
PXR_NAMESPACE_USING_DIRECTIVE

namespace {

// The number tells the sends apart in a listener's record, so one string shows both the callback
// and the notice that reached it.
class BaseNotice : public TfNotice {
public:
    explicit BaseNotice(int v) : value(v) {}
    int value;
};
class DerivedNotice : public BaseNotice {
public:
    using BaseNotice::BaseNotice;
};

class Sender : public TfWeakBase {};

// Deriving from TfWeakBase is what allows a TfWeakPtr to it, and lets the notice system see that a
// listener has been deleted. The callbacks append to one shared list, so got also shows the order
// between them.
struct Listener : public TfWeakBase {
    std::vector<std::string> got;
    // Runs inside the delivery of a base notice, after it has been recorded, so a test can change
    // registrations in the middle of a send.
    std::function<void()> onBase;
    void Base(const BaseNotice &n) {
        got.push_back("base " + std::to_string(n.value));
        // Calling an empty std::function throws, and most listeners leave the hook unset.
        if (onBase)
            onBase();
    }
    void Derived(const DerivedNotice &n) { got.push_back("derived " + std::to_string(n.value)); }
    void FromSender(const BaseNotice &n, TfWeakPtr<Sender> const &s) {
        got.push_back("sender " + std::to_string(n.value) + (s ? "" : " null"));
    }
};

TEST(TfNoticeTest, NoticesReachListenersOfTheirTypeAndBasesAndOfTheirSender) {
    Listener l;
    Sender a, b;
    TfWeakPtr<Listener> lp(&l);
    // The first two registrations name no sender and hear notices from anywhere, even those sent
    // without one. The third hears only what is sent with a as sender.
    TfNotice::Keys keys{TfNotice::Register(lp, &Listener::Base), TfNotice::Register(lp, &Listener::Derived),
                        TfNotice::Register(lp, &Listener::FromSender, TfWeakPtr<Sender>(&a))};
    for (const TfNotice::Key &k : keys)
        EXPECT_TRUE(k);
    EXPECT_EQ(BaseNotice(1).Send(), 1u);
    // Both Base and Derived are called, each counted once. FromSender would accept the type too,
    // but this send names no sender.
    EXPECT_EQ(DerivedNotice(2).Send(), 2u) << "a derived notice reaches the base's listener too";
    EXPECT_EQ(BaseNotice(3).Send(TfWeakPtr<Sender>(&a)), 2u);
    EXPECT_EQ(BaseNotice(4).Send(TfWeakPtr<Sender>(&b)), 1u) << "another sender's listener is not called";
    // The order is checked as well: for notice 2 the base callback comes before the derived one,
    // and for notice 3 the general one before the sender's, as they were registered.
    EXPECT_EQ(l.got, (std::vector<std::string>{"base 1", "base 2", "derived 2", "base 3", "sender 3", "base 4"}));

    // Revoking through the pointer also empties the vector.
    TfNotice::Revoke(&keys);
    EXPECT_TRUE(keys.empty());
    EXPECT_EQ(BaseNotice(5).Send(), 0u);
    TfNotice::Key dead;
    // A default-constructed key stands for no registration, so there is nothing to revoke and the
    // call reports false.
    EXPECT_FALSE(TfNotice::Revoke(dead));
}

TEST(TfNoticeTest, ExpiredListenersAreSkippedAndChangesDuringASendDoNotDisturbIt) {
    // Held by pointer so that the listener can be destroyed while its registration is still in
    // place.
    auto gone = std::make_unique<Listener>();
    TfNotice::Key goneKey = TfNotice::Register(TfWeakPtr<Listener>(gone.get()), &Listener::Base);
    gone.reset();
    EXPECT_EQ(BaseNotice(1).Send(), 0u) << "a deleted listener receives nothing";
    TfNotice::Revoke(goneKey);

    Listener first, second, late;
    // Declared before the hook, which captures them by reference and reads them only when a notice
    // arrives; by then secondKey has been assigned.
    TfNotice::Key secondKey, lateKey;
    // The first listener revokes the second and registers a third while the notice is on its way.
    first.onBase = [&] {
        TfNotice::Revoke(secondKey);
        // The hook runs on both sends below. Without this test, send 8 would register late a
        // second time.
        if (!lateKey)
            lateKey = TfNotice::Register(TfWeakPtr<Listener>(&late), &Listener::Base);
    };
    TfNotice::Key firstKey = TfNotice::Register(TfWeakPtr<Listener>(&first), &Listener::Base);
    secondKey = TfNotice::Register(TfWeakPtr<Listener>(&second), &Listener::Base);
    // Only first is counted: second was revoked before its turn, and late joined after the send
    // had begun. Send 8 then reaches first and late, which makes 2.
    EXPECT_EQ(BaseNotice(7).Send(), 1u);
    EXPECT_EQ(first.got.size(), 1u);
    EXPECT_TRUE(second.got.empty()) << "revoked before it was reached";
    EXPECT_TRUE(late.got.empty()) << "registered during the send";
    EXPECT_EQ(BaseNotice(8).Send(), 2u) << "the late listener hears the next one";
    EXPECT_EQ(late.got, std::vector<std::string>{"base 8"});
    TfNotice::Revoke(firstKey);
    TfNotice::Revoke(lateKey);
}

// Each ObjectsChanged notice appends one entry to resynced, info and fields alike, so the same
// index in the three vectors describes the same notice.
struct StageListener : public TfWeakBase {
    std::vector<std::set<SdfPath>> resynced, info;
    std::vector<std::vector<TfToken>> fields;
    int contents = 0;
    UsdStageWeakPtr stage;
    void Changed(const UsdNotice::ObjectsChanged &n, UsdStageWeakPtr const &sender) {
        EXPECT_EQ(sender, n.GetStage());
        // Sets make the path comparison independent of the order in which the notice lists them.
        // Fields stay in a vector, so a field reported twice would be seen.
        std::set<SdfPath> r, i;
        std::vector<TfToken> f;
        // An explicit iterator is used because the changed fields of a path are read from the
        // iterator, not from the path it yields.
        for (auto it = n.GetResyncedPaths().begin(); it != n.GetResyncedPaths().end(); ++it) {
            r.insert(*it);
            f.insert(f.end(), it.GetChangedFields().begin(), it.GetChangedFields().end());
        }
        for (const SdfPath &p : n.GetChangedInfoOnlyPaths()) {
            i.insert(p);
            for (const TfToken &t : n.GetChangedFields(p))
                f.push_back(t);
        }
        resynced.push_back(r);
        info.push_back(i);
        fields.push_back(f);
    }
    void Contents(const UsdNotice::StageContentsChanged &) { ++contents; }
    // Leaves contents alone, which goes on counting over the whole test.
    void Clear() {
        resynced.clear();
        info.clear();
        fields.clear();
    }
};

TEST(UsdNoticeTest, StageEditsSendResyncedAndChangedInfoOnlyPathsAsUsdDoes) {
    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    UsdStageRefPtr other = UsdStage::CreateInMemory();
    StageListener l;
    // Both registrations are tied to stage, so edits of other must not reach the listener.
    TfNotice::Keys keys{
        TfNotice::Register(TfWeakPtr<StageListener>(&l), &StageListener::Changed, UsdStageWeakPtr(stage)),
        TfNotice::Register(TfWeakPtr<StageListener>(&l), &StageListener::Contents, UsdStageWeakPtr(stage))};
    using Paths = std::set<SdfPath>;

    UsdPrim fur = stage->DefinePrim(SdfPath("/World/Fur"), TfToken("Xform"));
    // ASSERT, because front() on an empty vector is undefined.
    ASSERT_FALSE(l.resynced.empty());
    EXPECT_EQ(l.resynced.front(), Paths{SdfPath("/World")}) << "the new ancestor first";
    bool sawFur = false;
    for (const Paths &r : l.resynced)
        sawFur = sawFur || r.count(SdfPath("/World/Fur"));
    EXPECT_TRUE(sawFur);
    EXPECT_GE(l.contents, 2);

    // An empty field token means that the fields are not compared, as for the cases that add or
    // remove a property.
    struct Case {
        const char *what;
        std::function<void()> edit;
        Paths resynced, info;
        TfToken field;
    };
    UsdAttribute width;
    // The cases run in order on the same prim and build on each other: the first creates width,
    // the next three edit it, and the removal needs it to exist still. The lambdas capture width
    // by reference, so they see the attribute that the first case assigns.
    const Case cases[] = {
        {"a new attribute resyncs its path",
         [&] { width = fur.CreateAttribute(TfToken("width"), SdfValueTypeNames->Float, false); },
         {SdfPath("/World/Fur.width")}, {}, TfToken()},
        {"a value changes the attribute's information",
         [&] { width.Set(2.0f); }, {}, {SdfPath("/World/Fur.width")}, SdfFieldKeys->Default},
        {"so does a time sample", [&] { width.Set(3.0f, UsdTimeCode(1)); }, {}, {SdfPath("/World/Fur.width")},
         SdfFieldKeys->TimeSamples},
        {"a connection", [&] { width.SetConnections({SdfPath("/World.w")}); }, {}, {SdfPath("/World/Fur.width")},
         SdfFieldKeys->ConnectionPaths},
        {"prim metadata that composes nothing", [&] { fur.SetMetadata(SdfFieldKeys->Kind, TfToken("component")); },
         {}, {SdfPath("/World/Fur")}, SdfFieldKeys->Kind},
        {"a type name resyncs the prim", [&] { fur.SetTypeName(TfToken("Scope")); }, {SdfPath("/World/Fur")}, {},
         SdfFieldKeys->TypeName},
        {"deactivation resyncs", [&] { fur.SetActive(false); }, {SdfPath("/World/Fur")}, {}, SdfFieldKeys->Active},
        {"a payload resyncs", [&] { fur.GetPayloads().AddPayload(SdfPayload("debris.usda")); },
         {SdfPath("/World/Fur")}, {}, SdfFieldKeys->Payload},
        {"removing a property resyncs it", [&] { fur.RemoveProperty(TfToken("width")); },
         {SdfPath("/World/Fur.width")}, {}, TfToken()},
        {"layer metadata is information of the root", [&] { stage->GetRootLayer()->SetDefaultPrim(TfToken("World")); },
         {}, {SdfPath("/")}, SdfFieldKeys->DefaultPrim},
    };
    for (const Case &c : cases) {
        l.Clear();
        c.edit();
        // Each edit must send exactly one notice. The check is fatal because the lines after it
        // read index 0.
        ASSERT_EQ(l.resynced.size(), 1u) << c.what;
        EXPECT_EQ(l.resynced[0], c.resynced) << c.what;
        EXPECT_EQ(l.info[0], c.info) << c.what;
        if (!c.field.IsEmpty()) {
            EXPECT_EQ(l.fields[0], std::vector<TfToken>{c.field}) << c.what;
        }
    }
    // Of the two edits that follow, only the session layer's belongs to stage, hence one notice
    // and not two.
    l.Clear();
    other->DefinePrim(SdfPath("/Elsewhere"));
    stage->GetSessionLayer()->SetDefaultPrim(TfToken("Session"));
    EXPECT_EQ(l.resynced.size(), 1u) << "the other stage's edit is not ours; the session layer's is";
    l.Clear();
    // Importing replaces the layer's content as a whole, so the notice names the root path instead
    // of listing /World and /A.
    ASSERT_TRUE(stage->GetRootLayer()->ImportFromString("#usda 1.0\ndef \"A\" {}\n"));
    ASSERT_EQ(l.resynced.size(), 1u);
    EXPECT_EQ(l.resynced[0], Paths{SdfPath("/")}) << "replaced content resyncs everything";
    TfNotice::Revoke(&keys);
}

TEST(UsdNoticeTest, ObjectsChangedAnswersForObjectsBelowItsPaths) {
    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    UsdPrim fur = stage->DefinePrim(SdfPath("/World/Fur"));
    // Created before the probe is registered, so that setting up the scene does not add to its
    // call count.
    UsdAttribute a = fur.CreateAttribute(TfToken("a"), SdfValueTypeNames->Int, false);
    UsdPrim world = stage->GetPrimAtPath(SdfPath("/World"));
    // The expectations run inside the callback, while the notice is being delivered. The calls
    // counter proves that they ran at all, since a check that is never called would pass
    // unnoticed.
    struct Probe : public TfWeakBase {
        std::function<void(const UsdNotice::ObjectsChanged &)> check;
        int calls = 0;
        void Changed(const UsdNotice::ObjectsChanged &n) {
            ++calls;
            check(n);
        }
    } probe;
    // Setting a value on /World/Fur.a is a change of information for that path alone: the
    // attribute is affected, the prim that owns it is not.
    probe.check = [&](const UsdNotice::ObjectsChanged &n) {
        EXPECT_TRUE(n.ChangedInfoOnly(a));
        EXPECT_FALSE(n.ResyncedObject(a));
        EXPECT_TRUE(n.AffectedObject(a));
        EXPECT_FALSE(n.AffectedObject(fur)) << "a property's change is not its prim's";
        EXPECT_TRUE(n.HasChangedFields(a));
        EXPECT_EQ(n.GetChangedFields(a), std::vector<TfToken>{SdfFieldKeys->Default});
        EXPECT_EQ(n.GetChangedInfoOnlyPaths().size(), 1u);
        EXPECT_TRUE(n.GetResyncedPaths().empty());
    };
    TfNotice::Key key = TfNotice::Register(TfWeakPtr<Probe>(&probe), &Probe::Changed);
    a.Set(4);
    EXPECT_EQ(probe.calls, 1);
    // Replaced before the next edit, as deactivation gives the opposite answers. The resynced path
    // /World/Fur covers the prim and its attribute a, but not the parent /World.
    probe.check = [&](const UsdNotice::ObjectsChanged &n) {
        EXPECT_TRUE(n.ResyncedObject(fur)) << "below a resynced path";
        EXPECT_TRUE(n.ResyncedObject(a));
        EXPECT_FALSE(n.ResyncedObject(world));
        EXPECT_FALSE(n.ChangedInfoOnly(fur));
    };
    fur.SetActive(false);
    // The count runs on from the first edit, so 2 means one notice for each of the two.
    EXPECT_EQ(probe.calls, 2);
    TfNotice::Revoke(key);
}

}  // namespace
