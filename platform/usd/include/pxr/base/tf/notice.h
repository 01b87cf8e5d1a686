#ifndef PXR_BASE_TF_NOTICE_H
#define PXR_BASE_TF_NOTICE_H

#include "pxr/pxr.h"
#include "pxr/base/tf/api.h"
#include "pxr/base/tf/weakPtr.h"

#include <functional>
#include <memory>
#include <vector>

PXR_NAMESPACE_OPEN_SCOPE

/// Base of notices: a listener registers a method taking a notice type (and optionally the
/// sender) and receives every notice of that type or a derived one that is sent, or only those a
/// given sender sends. Listeners are held weakly; an expired one receives nothing.
///
/// A send delivers to the listeners registered when it starts, in registration order; one
/// registered during the send does not receive it, one revoked during the send and not yet
/// reached does not either.
class TfNotice {
private:
    struct _Entry;

public:
    /// A registration; revoking it stops deliveries.
    class Key {
    public:
        Key() = default;
        bool IsValid() const;
        explicit operator bool() const { return IsValid(); }

    private:
        friend class TfNotice;
        explicit Key(const std::shared_ptr<_Entry> &e) : _entry(e) {}
        std::weak_ptr<_Entry> _entry;
    };
    typedef std::vector<Key> Keys;

    TF_API virtual ~TfNotice();

    /// listener: a TfWeakPtr to an object derived from TfWeakBase; method: void (L::*)(const N &).
    template <class LPtr, class MethodPtr>
    static Key Register(LPtr const &listener, MethodPtr method) {
        return _Register(_Deliverer(listener, method), nullptr);
    }
    /// As above for notices sent by sender only; method may also take the sender:
    /// void (L::*)(const N &, SenderPtr const &).
    template <class LPtr, class MethodPtr, class SenderPtr>
    static Key Register(LPtr const &listener, MethodPtr method, SenderPtr const &sender) {
        return _Register(_Deliverer(listener, method, sender), sender ? sender.GetUniqueIdentifier() : nullptr);
    }

    TF_API static bool Revoke(TfNotice::Key &key);
    TF_API static void Revoke(TfNotice::Keys *keys);

    /// Delivers to every listener of the notice's type that registered without a sender; the
    /// number of listeners it reached.
    TF_API size_t Send() const;
    /// Delivers to the listeners without a sender and to those of this sender.
    template <typename SenderPtr>
    size_t Send(SenderPtr const &s) const {
        const SenderPtr copy = s;
        return _Send(s ? s.GetUniqueIdentifier() : nullptr, &copy);
    }

private:
    // Calls the listener when the notice is of its type; false when it was not delivered.
    using _Deliver = std::function<bool(const TfNotice &, const void *senderPtr)>;

    template <class L, class N>
    static _Deliver _Deliverer(TfWeakPtr<L> const &listener, void (L::*method)(const N &)) {
        return [listener, method](const TfNotice &n, const void *) {
            const N *typed = dynamic_cast<const N *>(&n);
            if (!typed || !listener)
                return false;
            (get_pointer(listener)->*method)(*typed);
            return true;
        };
    }
    template <class L, class N, class SenderPtr>
    static _Deliver _Deliverer(TfWeakPtr<L> const &listener, void (L::*method)(const N &), SenderPtr const &) {
        return _Deliverer(listener, method);
    }
    template <class L, class N, class SenderPtr>
    static _Deliver _Deliverer(TfWeakPtr<L> const &listener, void (L::*method)(const N &, SenderPtr const &),
                               SenderPtr const &) {
        return [listener, method](const TfNotice &n, const void *senderPtr) {
            const N *typed = dynamic_cast<const N *>(&n);
            if (!typed || !listener)
                return false;
            const SenderPtr *sender = static_cast<const SenderPtr *>(senderPtr);
            (get_pointer(listener)->*method)(*typed, sender ? *sender : SenderPtr());
            return true;
        };
    }

    TF_API static Key _Register(_Deliver deliver, const void *sender);
    TF_API size_t _Send(const void *senderId, const void *senderPtr) const;
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
