#pragma once

#include <orvo/Yvec3.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "YRandomizer.h"

/// Successive vector() draws of a randomizer made a batch at a time ahead of use, so that threads
/// share the work: one thread steps the engine through the batch's words, keeping one state per
/// piece (the only serial part); any threads then make each piece's vectors from its state, and
/// any threads read vectors of the batch by their number in it, getting exactly what the
/// successive calls would have given.
/// The randomizer must not draw by itself while batches are being made from it.
class YRandomizerVectorBatches {
public:
    /// Slots a batch can be made in: one is read while the other is made.
    static constexpr std::size_t Slots = 2;

    /// Batches of vector(normalization, shape) draws from the randomizer's current position.
    /// A batch starts with `margin` standard deviations of triples beyond the expected number;
    /// when they fall short, completing it makes more, serially.
    YRandomizerVectorBatches(YRandomizer& randomizer, YRandomizer::Normalization normalization,
                             YRandomizer::Shape shape, double margin = 4.0);

    /// Starts in `slot` the batch of the `count` vectors following the batch made before (the
    /// randomizer's next ones for the first batch), whose pieces must all be made already.
    /// Serial; may run while vectors() reads the other slot.
    void prepare(std::size_t slot, std::size_t count);

    /// The number of pieces of the batch started in `slot`.
    std::size_t pieces(std::size_t slot) const { return m_batches[slot].pieceKept.size(); }

    /// Makes the vectors of piece `piece` of the batch in `slot`. Distinct pieces may be made at
    /// the same time, in any order; the call making the last one completes the batch, adding
    /// pieces if needed, and moves the randomizer past the batch's vectors.
    void makePiece(std::size_t slot, std::size_t piece);

    /// Vectors [first, first + n) of the completed batch in `slot`; they must lie within it.
    /// Safe to run beside other vectors() calls and beside work on the other slot.
    void vectors(std::size_t slot, std::size_t first, std::size_t n, Yvec3<float>* out) const;

private:
    struct Batch {
        // The batch's first triple starts at word `start` (below 624) of the state its first piece
        // starts in; every piece spans the same whole number of states from there.
        std::size_t start = 0;
        std::size_t count = 0;
        // The untempered state each piece starts in, one after the other, and the state the next
        // piece would start in.
        std::vector<std::uint32_t> pieceStates;
        std::vector<std::uint32_t> nextState;
        // Per piece, room for as many vectors as it has triples, the first pieceKept[p] in use;
        // once completed, the vectors before each piece (one more entry: the total).
        std::unique_ptr<Yvec3<float>[]> vectors;
        std::size_t room = 0;
        std::vector<std::size_t> pieceKept;
        std::vector<std::size_t> pieceBefore;
        std::atomic<std::size_t> piecesMade{0};
    };

    // Pieces that `count` more kept vectors most likely need.
    std::size_t piecesFor(std::size_t count) const;
    // Steps through `pieces` more pieces of the batch, keeping the state each starts in.
    void addPieces(Batch& batch, std::size_t pieces) const;
    // Makes the vectors of one piece.
    void make(Batch& batch, std::size_t piece) const;
    // Once every piece is made: adds pieces until enough vectors are kept, sums the pieces, and
    // moves the randomizer past the last vector.
    void complete(Batch& batch);

    YRandomizer& m_randomizer;
    bool m_normalize;
    bool m_cube;
    double m_margin;
    Batch m_batches[Slots];
};
