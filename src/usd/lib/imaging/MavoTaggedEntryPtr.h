#ifndef MAVOUSD_MAVOTAGGEDENTRYPTR_H
#define MAVOUSD_MAVOTAGGEDENTRYPTR_H

#include <cstdint>

/// One slot of a prim adapter's path map: an entry address and the role the slot's path plays, in
/// one word. The word is the address shifted left by 4 with the tag in the low 8 bits, so entries
/// are 16-byte aligned and their address must leave the top 4 bits free: an address that does not
/// fit is refused (the slot stays empty), never truncated. The slot whose tag is `OwnerTag` owns
/// its entry; every other slot only refers to it. A word of 255 or less holds no entry.
template <class Entry, unsigned OwnerTag>
class MavoTaggedEntryPtr {
public:
    MavoTaggedEntryPtr() = default;
    MavoTaggedEntryPtr(Entry* entry, unsigned tag) { reset(entry, tag); }
    MavoTaggedEntryPtr(MavoTaggedEntryPtr&& o) noexcept : m_word(o.m_word) { o.m_word = 0; }
    MavoTaggedEntryPtr& operator=(MavoTaggedEntryPtr&& o) noexcept {
        if (this != &o) {
            release();
            m_word = o.m_word;
            o.m_word = 0;
        }
        return *this;
    }
    MavoTaggedEntryPtr(const MavoTaggedEntryPtr&) = delete;
    MavoTaggedEntryPtr& operator=(const MavoTaggedEntryPtr&) = delete;
    ~MavoTaggedEntryPtr() { release(); }

    /// Whether an address can be stored: the shift must not lose its top bits.
    static bool fits(const void* entry) { return (reinterpret_cast<std::uint64_t>(entry) >> 60) == 0; }

    /// Frees the entry pointed at when this slot owns it, then points at `entry` under `tag`.
    /// False, with the slot left empty, when the address does not fit.
    bool reset(Entry* entry, unsigned tag) {
        // The entry pointed at may be the new one under another role; it stays alive then.
        if (*this && this->tag() == OwnerTag && get() != entry) delete get();
        if (!fits(entry)) {
            m_word = 0;
            return false;
        }
        m_word = (reinterpret_cast<std::uint64_t>(entry) << 4) | (tag & 0xFF);
        return true;
    }
    Entry* get() const { return reinterpret_cast<Entry*>((m_word >> 4) & ~std::uint64_t(0xF)); }
    unsigned tag() const { return unsigned(m_word & 0xFF); }
    explicit operator bool() const { return m_word > 255; }
    std::uint64_t word() const { return m_word; }

private:
    void release() {
        if (*this && tag() == OwnerTag) delete get();
        m_word = 0;
    }
    std::uint64_t m_word = 0;
};

#endif
