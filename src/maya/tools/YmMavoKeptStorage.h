#pragma once

// Large arrays a tool command's step fills, kept warm from one command to the next: a command takes the
// kept array when it starts and gives its own back, emptied but with its storage, when it is done. A fresh
// array's pages are faulted in again on every step (on the calling thread, or on the workers that first
// write them), and freeing one lets the heap hand its pages back to the system; arrays above kKeptBytes are
// freed all the same. One array is kept per element type (and allocator), one pose set per slot.

#include <cstddef>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "YmMavoStrandPoses.h"

namespace YmMavoKeptStorage {

constexpr std::size_t kKeptBytes = std::size_t(16) << 20;

/// The lock every kept array and pose set is taken and given under.
inline std::mutex& keptMutex() {
    static std::mutex m;
    return m;
}

template <class T, class A>
std::vector<T, A>& keptArray() {
    static std::vector<T, A> kept;
    return kept;
}

/// The kept array of this type, empty (with no storage when none was kept).
template <class T, class A = std::allocator<T>>
std::vector<T, A> take() {
    const std::lock_guard<std::mutex> lock(keptMutex());
    std::vector<T, A> taken = std::move(keptArray<T, A>());
    keptArray<T, A>().clear();
    return taken;
}

/// Empties `array` and keeps its storage for the next taker, unless it is too large or smaller than the
/// storage already kept.
template <class T, class A>
void give(std::vector<T, A>& array) {
    array.clear();
    if (array.capacity() * sizeof(T) > kKeptBytes) return;
    const std::lock_guard<std::mutex> lock(keptMutex());
    if (array.capacity() > keptArray<T, A>().capacity()) keptArray<T, A>() = std::move(array);
}

/// The undo (0) and redo (1) poses' kept storage.
inline YmMavoStrandPoses& keptPoses(int which) {
    static YmMavoStrandPoses kept[2];
    return kept[which];
}

/// The kept poses of slot `which`, empty.
inline YmMavoStrandPoses takePoses(int which) {
    const std::lock_guard<std::mutex> lock(keptMutex());
    YmMavoStrandPoses taken = std::move(keptPoses(which));
    keptPoses(which).clear();
    return taken;
}

/// Empties `poses` and keeps their storage in slot `which`, unless they are too large.
inline void givePoses(int which, YmMavoStrandPoses& poses) {
    const bool keep = poses.bytes() <= kKeptBytes;
    poses.clear();
    if (!keep) return;
    const std::lock_guard<std::mutex> lock(keptMutex());
    keptPoses(which) = std::move(poses);
}

}  // namespace YmMavoKeptStorage
