#pragma once

// The recorded poses of one stroke's strands, flat: a table of (strand index, where its vertices lie,
// how many) kept in index order, over two growing arrays of positions and colour-and-distance records.
// A flood records every strand of a groom twice, so a record costs no allocation of its own, finding
// one is a binary search, and the arrays are written and read front to back (strands whose vertices lie
// back to back in the groom are copied as one block).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "YAlignedAllocator.h"
#include "YMavoVertexBuffer.h"

class YMavoFur;
class YMavoStrand;

class YmMavoStrandPoses {
public:
    /// One strand's vertices at recording time.
    struct Record {
        const Yvec3<float>* positions = nullptr;
        const YMavoVertexBuffer::ColourAndDist* colours = nullptr;
        std::size_t count = 0;
        std::size_t colourCount = 0;
    };

    std::size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    bool contains(std::uint64_t index) const;
    /// The record of a strand index; throws std::out_of_range when there is none.
    Record at(std::uint64_t index) const;
    /// The k-th record in index order, and its strand index.
    std::uint64_t index(std::size_t k) const { return m_entries[k].index; }
    Record record(std::size_t k) const;

    /// Records the strands' current vertices (null entries and repeats are skipped); `overwrite` false
    /// keeps a record already there.
    void store(const YMavoFur& fur, const std::vector<YMavoStrand*>& strands, bool overwrite);
    /// Where a strand's record goes: its vertices are copied to `offset` of the arrays.
    struct Place {
        const YMavoStrand* strand;
        std::uint64_t offset;
    };
    /// What `store` does, but the records are only made room for: the strands (in index order, once each,
    /// those whose record `overwrite` false keeps left out) and where each one's vertices go, for `write`
    /// to copy them there once they are final. The table is not to change in between.
    std::vector<Place> place(const YMavoFur& fur, const std::vector<YMavoStrand*>& strands, bool overwrite);
    void write(const Place& at, std::size_t numVerticesPerStrand) {
        copyIn(*at.strand, numVerticesPerStrand, at.offset);
    }
    /// Puts the recorded positions back in one edit batch closed with the positions flag. Records whose
    /// strand is gone are skipped; a record and a strand of different vertex counts share only the
    /// vertices both hold. Colours are put back only `withColours`.
    void apply(YMavoFur& fur, bool withColours) const;
    void clear();

    /// Puts back `count` records, `recordAt(k)` giving the k-th strand index and record, in one edit batch
    /// (what `apply` does, for any keeping of records).
    template <class RecordAt>
    static void applyRecords(YMavoFur& fur, std::size_t count, const RecordAt& recordAt, bool withColours);
    /// Bytes the records hold.
    std::size_t bytes() const;

private:
    struct Entry {
        std::uint64_t index;
        std::uint64_t offset;
        std::uint64_t count;
    };
    void copyIn(const YMavoStrand& strand, std::size_t n, std::uint64_t offset);
    // A strand and its index, read once.
    struct Keyed {
        const YMavoStrand* strand;
        std::uint64_t index;
    };
    static std::vector<Keyed> inIndexOrder(const std::vector<YMavoStrand*>& strands, const YMavoFur& fur);
    std::vector<Place> placeInOrder(const Keyed* sorted, std::size_t numSorted, std::size_t n, bool overwrite);

    std::vector<Entry> m_entries;
    // Elements made by growing the arrays are left as they are until their record is copied in.
    std::vector<Yvec3<float>, YDefaultInitAllocator<Yvec3<float>>> m_positions;
    std::vector<YMavoVertexBuffer::ColourAndDist, YDefaultInitAllocator<YMavoVertexBuffer::ColourAndDist>> m_colours;
};

#include <algorithm>

#include "YMavoFur.h"
#include "YMavoStrand.h"

template <class RecordAt>
void YmMavoStrandPoses::applyRecords(YMavoFur& fur, std::size_t count, const RecordAt& recordAt, bool withColours) {
    std::vector<YMavoStrand*> applied;
    applied.reserve(count);
    fur.startUpdatingStrands();
    const std::size_t n = fur.numVerticesPerStrand();
    for (std::size_t k = 0; k < count; ++k) {
        std::uint64_t index = 0;
        const Record record = recordAt(k, index);
        if (index >= fur.numStrands()) continue;
        YMavoStrand* strand = fur.strand(std::size_t(index));
        if (!strand) continue;
        applied.push_back(strand);
        std::copy_n(record.positions, std::min(n, record.count), strand->vertices());
        if (withColours) std::copy_n(record.colours, std::min(n, record.colourCount), strand->colours());
    }
    fur.stopUpdatingStrands(applied, YMavoFur::PositionsChanged);
}
