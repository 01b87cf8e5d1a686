#include "YmMavoStrandPoses.h"

#include <algorithm>
#include <stdexcept>

namespace {

// Room for `more` entries without reallocating on every call of a long stroke.
template <class V>
void makeRoom(V& v, std::size_t more) {
    const std::size_t need = v.size() + more;
    if (need > v.capacity()) v.reserve(std::max(need, 2 * v.capacity()));
}

bool entryBefore(std::uint64_t a, std::uint64_t b) { return a < b; }

}  // namespace

// The strands in index order, once each, with their indices. A list covering a good share of the groom (a
// flood) is put in order by index in one pass over the groom's indices (cheaper than sorting from a
// thirty-second of the groom on): a list of the groom's own strands by one bit per index, read back through
// the groom's strand list; any other by a slot per index. A short one is sorted.
std::vector<YmMavoStrandPoses::Keyed> YmMavoStrandPoses::inIndexOrder(const std::vector<YMavoStrand*>& strands,
                                                                      const YMavoFur& fur) {
    const auto byIndex = [](const Keyed& a, const Keyed& b) { return a.index < b.index; };
    const std::size_t numStrands = fur.numStrands();
    std::vector<Keyed> out;
    out.reserve(strands.size());
    bool indexed = true;
    // A flood's list comes in spatial order, its strands scattered in memory: each is fetched some ahead.
    for (std::size_t k = 0; k < strands.size(); ++k) {
        if (k + 16 < strands.size() && strands[k + 16]) __builtin_prefetch(strands[k + 16]);
        const YMavoStrand* s = strands[k];
        if (!s) continue;
        const std::uint64_t index = s->index();
        out.push_back(Keyed{s, index});
        indexed = indexed && index < numStrands;
    }
    if (!std::is_sorted(out.begin(), out.end(), byIndex)) {
        if (indexed && out.size() * 32 >= numStrands) {
            const YMavoFur::StrandList& list = fur.strands();
            std::vector<std::uint64_t> bits((numStrands + 63) / 64, 0);
            bool own = true;
            for (const Keyed& k : out) {
                const std::size_t i = std::size_t(k.index);
                own = own && list[i] == k.strand;
                bits[i >> 6] |= std::uint64_t(1) << (i & 63);
            }
            if (own) {
                // Each strand set here is the list's strand of that index.
                out.clear();
                for (std::size_t w = 0; w < bits.size(); ++w)
                    for (std::uint64_t word = bits[w]; word != 0; word &= word - 1) {
                        const std::size_t i = w * 64 + std::size_t(__builtin_ctzll(word));
                        out.push_back(Keyed{list[i], i});
                    }
                return out;
            }
            std::vector<const YMavoStrand*> slots(numStrands, nullptr);
            for (const Keyed& k : out)
                if (!slots[std::size_t(k.index)]) slots[std::size_t(k.index)] = k.strand;
            out.clear();
            for (std::size_t i = 0; i < numStrands; ++i)
                if (slots[i]) out.push_back(Keyed{slots[i], i});
            return out;
        }
        std::sort(out.begin(), out.end(), byIndex);
    }
    out.erase(std::unique(out.begin(), out.end(), [](const Keyed& a, const Keyed& b) { return a.index == b.index; }),
              out.end());
    return out;
}

bool YmMavoStrandPoses::contains(std::uint64_t index) const {
    const auto at = std::lower_bound(m_entries.begin(), m_entries.end(), index,
                                     [](const Entry& e, std::uint64_t i) { return entryBefore(e.index, i); });
    return at != m_entries.end() && at->index == index;
}

YmMavoStrandPoses::Record YmMavoStrandPoses::at(std::uint64_t index) const {
    const auto at = std::lower_bound(m_entries.begin(), m_entries.end(), index,
                                     [](const Entry& e, std::uint64_t i) { return entryBefore(e.index, i); });
    if (at == m_entries.end() || at->index != index) throw std::out_of_range("YmMavoStrandPoses::at");
    return record(std::size_t(at - m_entries.begin()));
}

YmMavoStrandPoses::Record YmMavoStrandPoses::record(std::size_t k) const {
    const Entry& e = m_entries[k];
    return Record{m_positions.data() + e.offset, m_colours.data() + e.offset, std::size_t(e.count),
                  std::size_t(e.count)};
}

void YmMavoStrandPoses::copyIn(const YMavoStrand& strand, std::size_t n, std::uint64_t offset) {
    std::copy_n(strand.vertices(), n, m_positions.begin() + std::ptrdiff_t(offset));
    std::copy_n(strand.colours(), n, m_colours.begin() + std::ptrdiff_t(offset));
}

void YmMavoStrandPoses::store(const YMavoFur& fur, const std::vector<YMavoStrand*>& strands, bool overwrite) {
    const std::size_t n = fur.numVerticesPerStrand();
    const std::vector<Keyed> sorted = inIndexOrder(strands, fur);
    if (sorted.empty()) return;
    const std::size_t old = m_entries.size();
    const bool allNew = old == 0 || m_entries.back().index < sorted.front().index;
    if (allNew) {
        // The new records follow each other at the arrays' end, in index order; the vertices are copied
        // there on the workers (so a large record's fresh pages are first touched there too).
        makeRoom(m_entries, sorted.size());
        const std::uint64_t base = m_positions.size();
        for (std::size_t j = 0; j < sorted.size(); ++j) m_entries.push_back(Entry{sorted[j].index, base + j * n, n});
        m_positions.resize(std::size_t(base) + sorted.size() * n);
        m_colours.resize(std::size_t(base) + sorted.size() * n);
        const long count = long(sorted.size());
#pragma omp parallel for schedule(static) if (count >= 2048)
        for (long k = 0; k < count; ++k) copyIn(*sorted[std::size_t(k)].strand, n, base + std::uint64_t(k) * n);
        return;
    }
    // Records rewritten in place (a stroke's step re-laying the strands it caught before) and new ones are
    // copied once the table is walked, on the workers: each goes to its own entry's vertices.
    const std::vector<Place> places = placeInOrder(sorted.data(), sorted.size(), n, overwrite);
    const long count = long(places.size());
#pragma omp parallel for schedule(static) if (count >= 2048)
    for (long k = 0; k < count; ++k) write(places[std::size_t(k)], n);
}

std::vector<YmMavoStrandPoses::Place> YmMavoStrandPoses::place(const YMavoFur& fur,
                                                               const std::vector<YMavoStrand*>& strands,
                                                               bool overwrite) {
    const std::vector<Keyed> sorted = inIndexOrder(strands, fur);
    if (sorted.empty()) return {};
    return placeInOrder(sorted.data(), sorted.size(), fur.numVerticesPerStrand(), overwrite);
}

std::vector<YmMavoStrandPoses::Place> YmMavoStrandPoses::placeInOrder(const Keyed* sorted, std::size_t numSorted,
                                                                      std::size_t n, bool overwrite) {
    std::vector<Place> places;
    places.reserve(numSorted);
    // A new record's vertices go at the end of the arrays, which grow once the table is walked; only the
    // table is kept in index order.
    std::uint64_t end = m_positions.size();
    auto append = [&](const YMavoStrand& s) {
        const std::uint64_t offset = end;
        end += n;
        places.push_back(Place{&s, offset});
        return offset;
    };
    const std::size_t old = m_entries.size();
    std::size_t j = 0;
    for (std::size_t k = 0; k < numSorted; ++k) {
        const YMavoStrand* s = sorted[k].strand;
        const std::uint64_t index = sorted[k].index;
        // Both lists are in index order: the next entry is most often the strand's or a few before it.
        for (int step = 0; step < 4 && j < old && entryBefore(m_entries[j].index, index); ++step) ++j;
        if (j < old && entryBefore(m_entries[j].index, index))
            j = std::size_t(std::lower_bound(m_entries.begin() + std::ptrdiff_t(j), m_entries.begin() + std::ptrdiff_t(old),
                                             index, [](const Entry& e, std::uint64_t i) { return entryBefore(e.index, i); }) -
                            m_entries.begin());
        if (j < old && m_entries[j].index == index) {
            if (!overwrite) continue;
            if (m_entries[j].count == n) {
                places.push_back(Place{s, m_entries[j].offset});
            } else {
                m_entries[j].offset = append(*s);
                m_entries[j].count = n;
            }
            continue;
        }
        m_entries.push_back(Entry{index, append(*s), n});
    }
    m_positions.resize(end);
    m_colours.resize(end);
    if (m_entries.size() > old)
        std::inplace_merge(m_entries.begin(), m_entries.begin() + std::ptrdiff_t(old), m_entries.end(),
                           [](const Entry& a, const Entry& b) { return a.index < b.index; });
    return places;
}

void YmMavoStrandPoses::apply(YMavoFur& fur, bool withColours) const {
    applyRecords(
        fur, m_entries.size(),
        [this](std::size_t k, std::uint64_t& index) {
            index = m_entries[k].index;
            return record(k);
        },
        withColours);
}

void YmMavoStrandPoses::clear() {
    m_entries.clear();
    m_positions.clear();
    m_colours.clear();
}

std::size_t YmMavoStrandPoses::bytes() const {
    return m_entries.size() * sizeof(Entry) + m_positions.size() * sizeof(Yvec3<float>) +
           m_colours.size() * sizeof(YMavoVertexBuffer::ColourAndDist);
}
