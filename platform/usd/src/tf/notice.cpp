/*
 * Keeps one process-wide list of notice listeners and calls them when a notice is sent.
 * Registering adds an entry and returns a key that refers to it weakly; sending walks a copy of
 * the list in registration order. Revoking clears the entry's active flag before removing it, so a
 * send already under way skips the entry when it gets there.
 */
#include "pxr/base/tf/notice.h"

#include <atomic>
#include <mutex>

PXR_NAMESPACE_OPEN_SCOPE

struct TfNotice::_Entry {
    _Deliver deliver;
    // Null means the listener accepts notices from any sender.
    const void *sender;
    std::atomic<bool> active{true};
};

namespace {

struct Registry {
    std::mutex mutex;
    std::vector<std::shared_ptr<void>> entries;  // TfNotice::_Entry, kept type-erased here
};

Registry &registry() {
    static Registry *r = new Registry;
    return *r;
}

}  // namespace

TfNotice::~TfNotice() = default;

bool TfNotice::Key::IsValid() const {
    const std::shared_ptr<_Entry> e = _entry.lock();
    return e && e->active.load();
}

TfNotice::Key TfNotice::_Register(_Deliver deliver, const void *sender) {
    auto e = std::make_shared<_Entry>();
    e->deliver = std::move(deliver);
    e->sender = sender;
    Registry &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.entries.push_back(e);
    return Key(e);
}

bool TfNotice::Revoke(TfNotice::Key &key) {
    const std::shared_ptr<_Entry> e = key._entry.lock();
    key._entry.reset();
    // The exchange lets just one of several concurrent revokes succeed; the others see false and
    // return.
    if (!e || !e->active.exchange(false))
        return false;
    Registry &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    for (auto it = r.entries.begin(); it != r.entries.end(); ++it)
        if (it->get() == e.get()) {
            r.entries.erase(it);
            break;
        }
    return true;
}

void TfNotice::Revoke(TfNotice::Keys *keys) {
    if (!keys)
        return;
    // Each revoke takes the registry lock for itself, so it must not be held here.
    for (Key &k : *keys)
        Revoke(k);
    keys->clear();
}

size_t TfNotice::Send() const { return _Send(nullptr, nullptr); }

size_t TfNotice::_Send(const void *senderId, const void *senderPtr) const {
    // The listeners of this send are those registered now; the lock is not held while they run,
    // so a listener may register, revoke and send in turn.
    std::vector<std::shared_ptr<void>> snapshot;
    {
        Registry &r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        snapshot = r.entries;
    }
    size_t delivered = 0;
    for (const std::shared_ptr<void> &p : snapshot) {
        _Entry *e = static_cast<_Entry *>(p.get());
        if (!e->active.load())
            continue;
        // A plain Send passes a null sender, so it reaches only listeners registered without one.
        if (e->sender && e->sender != senderId)
            continue;
        // Only deliveries that return true are counted.
        if (e->deliver(*this, senderPtr))
            ++delivered;
    }
    return delivered;
}

PXR_NAMESPACE_CLOSE_SCOPE
