#ifndef PXR_BASE_TF_WEAK_BASE_H
#define PXR_BASE_TF_WEAK_BASE_H

#include "pxr/pxr.h"
#include "pxr/base/tf/api.h"

#include <atomic>
#include <memory>

PXR_NAMESPACE_OPEN_SCOPE

// What outlives an object so that weak pointers can tell it is gone.
struct Tf_Remnant {
    std::atomic<bool> alive{true};
};

/// Base of classes that TfWeakPtr can point to: weak pointers see when the object is deleted.
class TfWeakBase {
public:
    TfWeakBase() : _remnant(std::make_shared<Tf_Remnant>()) {}
    /// A copy is a different object with its own weak pointers.
    TfWeakBase(const TfWeakBase &) : _remnant(std::make_shared<Tf_Remnant>()) {}
    TfWeakBase &operator=(const TfWeakBase &) { return *this; }

    /// This object as a weak base (what TfWeakPtr holds on to).
    TfWeakBase const &__GetTfWeakBase__() const { return *this; }

protected:
    ~TfWeakBase() { _remnant->alive.store(false, std::memory_order_release); }

private:
    std::shared_ptr<Tf_Remnant> _remnant;
    friend struct Tf_WeakBaseAccess;
};

struct Tf_WeakBaseAccess {
    static const std::shared_ptr<Tf_Remnant> &Remnant(const TfWeakBase &b) { return b._remnant; }
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
