#include "YRandomizerVectorBatches.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

using ybase::internal::kMtMiddle;
using ybase::internal::kMtWords;

// States per piece, the unit of parallel work; a piece's words are whole triples.
constexpr std::size_t kPieceStates = 64;
constexpr std::size_t kPieceWords = kPieceStates * kMtWords;
constexpr std::size_t kPieceTriples = kPieceWords / 3;
static_assert(kMtWords % 3 == 0, "a state holds whole triples");
// Triples converted at once.
constexpr std::size_t kGroup = 128;
static_assert(kPieceTriples % kGroup == 0, "a piece holds whole groups");
// Share of the unit cube's triples that fall in the unit ball: pi / 6.
constexpr double kBallShare = 0.52359877559829887;

// Fills `words` (room for `states` + 1 states) with the state `first` and the `states` after it.
void makeStates(const std::uint32_t* first, std::size_t states, std::uint32_t* words) {
    std::copy(first, first + kMtWords, words);
    for (std::size_t s = 1; s <= states; ++s) {
        // Word k follows from words k - 624, k - 623 and k - 227; the nearest is 227 back, so a
        // whole state is made in one loop that vectorises.
        std::uint32_t* w = words + s * kMtWords;
        const std::uint32_t* older = w - kMtWords;
        const std::uint32_t* middle = w - (kMtWords - kMtMiddle);
        for (std::size_t k = 0; k < kMtWords; ++k)
            w[k] = ybase::internal::mtNext(older[k], older[k + 1], middle[k]);
    }
}

// The words of a piece: the state it starts in and the piece's states after it, in storage of
// the calling thread's own that the next call reuses.
const std::uint32_t* pieceWords(const std::uint32_t* state) {
    thread_local std::vector<std::uint32_t> words((kPieceStates + 1) * kMtWords);
    makeStates(state, kPieceStates, words.data());
    return words.data();
}

// The Signed draws of `triples` triples of untempered words from `u`, in sequence order.
void signedDraws(const std::uint32_t* u, std::size_t triples, float* draws) {
    for (std::size_t k = 0; k < 3 * triples; ++k)
        draws[k] = ybase::internal::mtSigned(ybase::internal::mtTemper(u[k]));
}

// The candidate of triple i: drawn z first, then y, then x.
Yvec3<float> candidate(const float* draws, std::size_t i) {
    return Yvec3<float>(draws[3 * i + 2], draws[3 * i + 1], draws[3 * i]);
}

// Kept-triple bits of the four triples from triple i.
unsigned keptMask(const float* draws, std::size_t i, bool cube) {
    return cube ? 0xfu : ybase::internal::mtInBallMask4(draws + 3 * i);
}

// The kept candidates among `triples` (a multiple of 4) in columns, and their number. Every
// candidate is copied and the rejected ones overwritten: no branch depends on the draws.
std::size_t keptColumns(const float* draws, std::size_t triples, bool cube, float* x, float* y, float* z) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < triples; i += 4) {
        const unsigned mask = keptMask(draws, i, cube);
        for (std::size_t j = 0; j < 4; ++j) {
            const Yvec3<float> v = candidate(draws, i + j);
            x[kept] = v.x;
            y[kept] = v.y;
            z[kept] = v.z;
            kept += (mask >> j) & 1u;
        }
    }
    return kept;
}

// The state holding word `position`, at whose end a randomizer that has drawn up to there stays
// until its next draw twists it.
std::size_t stateOf(std::size_t position) {
    return position % kMtWords == 0 && position > 0 ? position / kMtWords - 1 : position / kMtWords;
}

}  // namespace

YRandomizerVectorBatches::YRandomizerVectorBatches(YRandomizer& randomizer,
                                                   YRandomizer::Normalization normalization,
                                                   YRandomizer::Shape shape, double margin)
    : m_randomizer(randomizer),
      m_normalize(normalization == YRandomizer::Normalize),
      m_cube(shape == YRandomizer::Cube),
      m_margin(margin) {}

std::size_t YRandomizerVectorBatches::piecesFor(std::size_t count) const {
    // The triples per kept vector are geometric with mean 1 / p and variance (1 - p) / p^2.
    const double n = static_cast<double>(count);
    const double triples =
        m_cube ? n : n / kBallShare + m_margin * std::sqrt(n * (1.0 - kBallShare)) / kBallShare;
    return triples > 0.0 ? static_cast<std::size_t>(triples) / kPieceTriples + 1 : 1;
}

void YRandomizerVectorBatches::prepare(std::size_t slot, std::size_t count) {
    Batch& batch = m_batches[slot];
    // The randomizer stands where the batch before ended.
    batch.nextState.assign(m_randomizer.m_state, m_randomizer.m_state + kMtWords);
    batch.start = m_randomizer.m_index;
    if (batch.start == kMtWords) {
        ybase::internal::mtTwist(batch.nextState.data());
        batch.start = 0;
    }
    batch.count = count;
    batch.pieceStates.clear();
    batch.pieceKept.clear();
    batch.pieceBefore.clear();
    batch.piecesMade.store(0, std::memory_order_relaxed);
    if (count == 0) {
        complete(batch);
        return;
    }
    addPieces(batch, piecesFor(count));
}

void YRandomizerVectorBatches::addPieces(Batch& batch, std::size_t pieces) const {
    const std::size_t from = batch.pieceKept.size();
    batch.pieceStates.resize((from + pieces) * kMtWords);
    batch.pieceKept.resize(from + pieces);
    const std::size_t room = (from + pieces) * kPieceTriples;
    if (batch.room < room) {
        // Left uninitialised: the pieces write their vectors where they are made, in parallel.
        std::unique_ptr<Yvec3<float>[]> more(new Yvec3<float>[std::max(room, batch.room + batch.room / 2)]);
        for (std::size_t p = 0; p < from; ++p) {
            const Yvec3<float>* piece = batch.vectors.get() + p * kPieceTriples;
            std::copy(piece, piece + batch.pieceKept[p], more.get() + p * kPieceTriples);
        }
        batch.room = std::max(room, batch.room + batch.room / 2);
        batch.vectors = std::move(more);
    }
    // Only the engine's recurrence is stepped here, in one state's room.
    for (std::size_t p = from; p < from + pieces; ++p) {
        std::copy(batch.nextState.begin(), batch.nextState.end(), batch.pieceStates.begin() + p * kMtWords);
        for (std::size_t s = 0; s < kPieceStates; ++s) ybase::internal::mtTwist(batch.nextState.data());
    }
}

void YRandomizerVectorBatches::make(Batch& batch, std::size_t piece) const {
    const std::uint32_t* words = pieceWords(batch.pieceStates.data() + piece * kMtWords);
    Yvec3<float>* out = batch.vectors.get() + piece * kPieceTriples;
    float draws[3 * kGroup];
    float x[kGroup], y[kGroup], z[kGroup];
    std::size_t kept = 0;
    for (std::size_t t = 0; t < kPieceTriples; t += kGroup) {
        signedDraws(words + batch.start + 3 * t, kGroup, draws);
        const std::size_t n = keptColumns(draws, kGroup, m_cube, x, y, z);
        if (m_normalize) ybase::internal::mtNormalizeColumns(x, y, z, n);
        for (std::size_t i = 0; i < n; ++i) out[kept + i] = Yvec3<float>(x[i], y[i], z[i]);
        kept += n;
    }
    batch.pieceKept[piece] = kept;
}

void YRandomizerVectorBatches::makePiece(std::size_t slot, std::size_t piece) {
    Batch& batch = m_batches[slot];
    // Read before announcing this piece: once the last piece is announced the batch may grow.
    const std::size_t pieces = batch.pieceKept.size();
    make(batch, piece);
    if (batch.piecesMade.fetch_add(1, std::memory_order_acq_rel) + 1 == pieces) complete(batch);
}

void YRandomizerVectorBatches::complete(Batch& batch) {
    std::size_t total = 0;
    for (std::size_t kept : batch.pieceKept) total += kept;
    // Rarely the margin falls short: more pieces, made here.
    while (total < batch.count) {
        const std::size_t from = batch.pieceKept.size();
        addPieces(batch, piecesFor(batch.count - total));
        for (std::size_t p = from; p < batch.pieceKept.size(); ++p) {
            make(batch, p);
            total += batch.pieceKept[p];
        }
    }
    batch.pieceBefore.assign(1, 0);
    for (std::size_t kept : batch.pieceKept) batch.pieceBefore.push_back(batch.pieceBefore.back() + kept);

    // No vectors, no draws: the randomizer stays.
    if (batch.count == 0) return;
    // The piece holding the last vector, then that vector's triple in it.
    const std::size_t p = static_cast<std::size_t>(
        std::lower_bound(batch.pieceBefore.begin(), batch.pieceBefore.end(), batch.count) -
        batch.pieceBefore.begin() - 1);
    const std::uint32_t* words = pieceWords(batch.pieceStates.data() + p * kMtWords);
    float draws[3 * kGroup];
    std::size_t missing = batch.count - batch.pieceBefore[p];
    std::size_t t = 0;
    for (;; t += kGroup) {
        signedDraws(words + batch.start + 3 * t, kGroup, draws);
        std::size_t i = 0;
        for (; i < kGroup; ++i)
            if ((m_cube || ybase::internal::mtInBall(candidate(draws, i))) && --missing == 0) break;
        if (i < kGroup) {
            t += i;
            break;
        }
    }
    const std::size_t end = batch.start + 3 * (t + 1);
    const std::size_t last = stateOf(end);
    std::copy(words + last * kMtWords, words + (last + 1) * kMtWords, m_randomizer.m_state);
    m_randomizer.m_index = end - last * kMtWords;
}

void YRandomizerVectorBatches::vectors(std::size_t slot, std::size_t first, std::size_t n,
                                       Yvec3<float>* out) const {
    const Batch& batch = m_batches[slot];
    while (n > 0) {
        // The piece holding vector `first`.
        const std::size_t p = static_cast<std::size_t>(
            std::upper_bound(batch.pieceBefore.begin(), batch.pieceBefore.end(), first) -
            batch.pieceBefore.begin() - 1);
        const std::size_t local = first - batch.pieceBefore[p];
        const std::size_t take = std::min(n, batch.pieceKept[p] - local);
        const Yvec3<float>* in = batch.vectors.get() + p * kPieceTriples + local;
        std::copy(in, in + take, out);
        out += take;
        first += take;
        n -= take;
    }
}
