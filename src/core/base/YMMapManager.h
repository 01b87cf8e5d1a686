#pragma once
// The process-wide table of memory-mapped blocks and the selector between blocks and the heap.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

class YMMap;

// Finds the block of an array from its start address; one instance per process.
class YMMapManager {
public:
    // The one table, created on first use and kept until the process ends.
    static YMMapManager* get();
    // Process-wide selector: 1 takes storage from mapped blocks, anything else from the heap.
    // Atomic, since render procedurals set it while others already allocate on other threads.
    static std::atomic<std::int32_t>& useWhichAllocator();

    // Maps a block and enters it under its start address; nullptr when the mapping failed.
    YMMap* add(std::uint64_t elementSize, std::uint64_t count, void* hint = nullptr);
    // Removes and unmaps the block starting at memory; false when no block starts there.
    bool remove(void* memory);
    // True when a block starts at memory.
    bool contains(const void* memory) const;
    // Number of blocks in the table.
    std::size_t size() const;
    // Calls visit on every block in ascending address order, with the table held.
    void forEachBlock(const std::function<void(YMMap&)>& visit);

    // Storage for count elements of elementSize bytes, following the selector; throws std::bad_alloc.
    static void* allocateStorage(std::uint64_t elementSize, std::uint64_t count, std::size_t alignment);
    // Gives storage back to whatever made it: its block when it is one, else the heap.
    static void releaseStorage(void* memory, std::size_t alignment) noexcept;

    // Frees only the table; the blocks in it stay mapped.
    ~YMMapManager();
    YMMapManager(const YMMapManager&) = delete;
    YMMapManager& operator=(const YMMapManager&) = delete;

private:
    YMMapManager() = default;

    mutable std::mutex m_mutex;
    std::map<void*, YMMap*> m_blocks;
    // Mirrors m_blocks.size() so that heap storage is released without taking the lock.
    std::atomic<std::size_t> m_count{0};
};
