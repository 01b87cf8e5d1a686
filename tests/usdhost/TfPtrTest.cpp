// TfRefPtr and TfWeakPtr: shared ownership, expiry seen by weak pointers, casts, and counts
// under concurrent copying.
#include <pxr/base/tf/declarePtrs.h>
#include <pxr/base/tf/refBase.h>
#include <pxr/base/tf/refPtr.h>
#include <pxr/base/tf/weakBase.h>
#include <pxr/base/tf/weakPtr.h>

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

// Checks the Tf smart pointers by creating small reference-counted shapes and watching a shared
// counter rise in their constructor and fall in their destructor. The tests pass ownership between
// strong pointers, observe it through weak ones, and read the counter to see when the object dies.
// A derived shape serves the casts, and eight threads copying one pointer serve the count. The
// counter is a plain global, so each test that reads it first sets it to zero.
PXR_NAMESPACE_USING_DIRECTIVE

namespace {

int liveCount = 0;

TF_DECLARE_WEAK_AND_REF_PTRS(PtrShape);

class PtrShape : public TfRefBase, public TfWeakBase {
public:
    static PtrShapeRefPtr New() { return TfCreateRefPtr(new PtrShape); }
    ~PtrShape() override { --liveCount; }
    virtual int Sides() const { return 0; }

protected:
    PtrShape() { ++liveCount; }
};

TF_DECLARE_WEAK_AND_REF_PTRS(PtrSquare);

class PtrSquare : public PtrShape {
public:
    static PtrSquareRefPtr New() { return TfCreateRefPtr(new PtrSquare); }
    int Sides() const override { return 4; }
};

TEST(TfPtrTest, LastRefPtrDeletesAndWeakPointersSeeIt) {
    liveCount = 0;
    PtrShapePtr weak;
    {
        PtrShapeRefPtr a = PtrShape::New();
        EXPECT_EQ(liveCount, 1);
        // The object is born with one reference and TfCreateRefPtr adopts it, so the count reads 1
        // here and not 2.
        EXPECT_EQ(a->GetCurrentCount(), 1u);
        PtrShapeRefPtr b = a;
        EXPECT_EQ(a->GetCurrentCount(), 2u);
        EXPECT_FALSE(a->IsUnique());
        weak = a;
        EXPECT_TRUE(weak);
        EXPECT_EQ(weak->Sides(), 0);
        EXPECT_EQ(a->GetCurrentCount(), 2u) << "weak pointers do not count";
        b.Reset();
        EXPECT_TRUE(a->IsUnique());
        // A strong pointer can be made from a weak one while the object lives. It shares the
        // existing count, so the object outlives neither a nor this one at the closing brace.
        PtrShapeRefPtr fromWeak(weak);
        EXPECT_EQ(fromWeak, a);
    }
    EXPECT_EQ(liveCount, 0);
    EXPECT_TRUE(weak.IsExpired());
    EXPECT_FALSE(weak);
    EXPECT_EQ(get_pointer(weak), nullptr);
    EXPECT_FALSE(PtrShapeRefPtr(weak)) << "an expired weak pointer gives a null ref pointer";
    // Expired means that an object was once there. A default-built weak pointer pointed at
    // nothing, so it is invalid without being expired.
    EXPECT_FALSE(PtrShapePtr().IsExpired());
    EXPECT_TRUE(PtrShapePtr().IsInvalid());
}

TEST(TfPtrTest, CastsAndComparisons) {
    liveCount = 0;
    PtrSquareRefPtr sq = PtrSquare::New();
    PtrShapeRefPtr shape = sq;
    EXPECT_EQ(shape->Sides(), 4);
    EXPECT_EQ(TfDynamic_cast<PtrSquareRefPtr>(shape), sq);
    // The temporary shape is no square, so the cast gives null. It dies at the end of this
    // statement, which is why the next check finds just the square alive.
    EXPECT_FALSE(TfDynamic_cast<PtrSquareRefPtr>(PtrShape::New()));
    EXPECT_EQ(liveCount, 1);
    PtrSquarePtr weakSq = sq;
    PtrShapePtr weakShape = weakSq;
    EXPECT_EQ(weakShape, weakSq);
    EXPECT_EQ(TfDynamic_cast<PtrSquarePtr>(weakShape), weakSq);
    PtrShapeConstRefPtr constRef = shape;
    EXPECT_EQ(TfConst_cast<PtrShapeRefPtr>(constRef), shape);
    std::set<PtrShapeRefPtr> set{shape, shape};
    EXPECT_EQ(set.size(), 1u);
    EXPECT_EQ(hash_value(shape), hash_value(PtrShapeRefPtr(sq)));
    shape = nullptr;
    EXPECT_TRUE(shape == nullptr);
    sq.Reset();
    constRef.Reset();
    EXPECT_EQ(liveCount, 1) << "the set still holds it";
    set.clear();
    EXPECT_EQ(liveCount, 0);
    EXPECT_TRUE(weakShape.IsExpired());
}

TEST(TfPtrTest, ConcurrentCopiesKeepTheCountExact) {
    liveCount = 0;
    PtrShapeRefPtr shared = PtrShape::New();
    std::vector<std::thread> threads;
    // Each lambda captures the pointer by value, so every thread owns a reference of its own. The
    // count returns to 1 below once the threads and their captures are gone.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([shared] {
            for (int i = 0; i < 2000; ++i) {
                PtrShapeRefPtr copy = shared;
                PtrShapePtr weak = copy;
                (void)weak->Sides();
            }
        });
    for (auto &th : threads)
        th.join();
    EXPECT_EQ(shared->GetCurrentCount(), 1u);
    shared.Reset();
    EXPECT_EQ(liveCount, 0);
}

TEST(TfPtrDeathTest, DereferencingAnExpiredWeakPointerIsFatal) {
    PtrShapePtr weak;
    {
        PtrShapeRefPtr a = PtrShape::New();
        weak = a;
    }
    EXPECT_DEATH((void)weak->Sides(), "Dereferenced an invalid TfWeakPtr");
}

}  // namespace
