#include "YMMapManager.h"

#include <memory>
#include <new>

#include "YMMap.h"

YMMapManager* YMMapManager::get() {
    // Never destroyed: containers in static objects may give their storage back after exit begins. It
    // lives in the library's own static storage, not on the heap, so that a library unloaded with its
    // own copy of it (a plug-in carrying a private copy of the core libraries) takes it along instead
    // of leaving it behind.
    alignas(YMMapManager) static unsigned char storage[sizeof(YMMapManager)];
    static YMMapManager* const manager = new (storage) YMMapManager();
    return manager;
}

std::atomic<std::int32_t>& YMMapManager::useWhichAllocator() {
    static std::atomic<std::int32_t> selector{1};
    return selector;
}

YMMapManager::~YMMapManager() = default;

YMMap* YMMapManager::add(std::uint64_t elementSize, std::uint64_t count, void* hint) {
    auto block = std::make_unique<YMMap>(elementSize, count, hint);
    if (!block->memory()) return nullptr;
    std::lock_guard<std::mutex> hold(m_mutex);
    // A live mapping's address cannot already be in the table: the system never hands it out twice.
    YMMap*& slot = m_blocks[block->memory()];
    slot = block.release();
    m_count.store(m_blocks.size(), std::memory_order_release);
    return slot;
}

bool YMMapManager::remove(void* memory) {
    YMMap* block = nullptr;
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        auto it = m_blocks.find(memory);
        if (it == m_blocks.end()) return false;
        block = it->second;
        m_blocks.erase(it);
        m_count.store(m_blocks.size(), std::memory_order_release);
    }
    // Unmapped outside the lock: munmap of a large block should not stall other threads' lookups.
    delete block;
    return true;
}

bool YMMapManager::contains(const void* memory) const {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_blocks.count(const_cast<void*>(memory)) != 0;
}

std::size_t YMMapManager::size() const {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_blocks.size();
}

void YMMapManager::forEachBlock(const std::function<void(YMMap&)>& visit) {
    std::lock_guard<std::mutex> hold(m_mutex);
    for (auto& entry : m_blocks) visit(*entry.second);
}

void* YMMapManager::allocateStorage(std::uint64_t elementSize, std::uint64_t count, std::size_t alignment) {
    if (useWhichAllocator() == 1) {
        YMMap* block = get()->add(elementSize, count, nullptr);
        if (!block) throw std::bad_alloc();
        return block->memory();
    }
    const std::size_t bytes = static_cast<std::size_t>(elementSize * count);
    if (alignment > __STDCPP_DEFAULT_NEW_ALIGNMENT__)
        return ::operator new(bytes, std::align_val_t(alignment));
    return ::operator new(bytes);
}

void YMMapManager::releaseStorage(void* memory, std::size_t alignment) noexcept {
    if (!memory) return;
    // Looked up whatever the selector says now, so storage goes back to what made it even when the
    // selector changed while it was out; heap storage never has a block at its address.
    YMMapManager* manager = get();
    if (manager->m_count.load(std::memory_order_acquire) != 0 && manager->remove(memory)) return;
    if (alignment > __STDCPP_DEFAULT_NEW_ALIGNMENT__) {
        ::operator delete(memory, std::align_val_t(alignment));
    } else {
        ::operator delete(memory);
    }
}
