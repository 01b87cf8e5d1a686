#pragma once

// Weight tables of the subdivision surface: one stencil per output vertex, each a weight record
// (exact rational numerators over one denominator, or doubles scaled by SWScale where creases make
// weights irrational) and a list of source indices.
//
// A weight record is a block of 32-bit words on an 8-byte boundary: count, denominator, then count
// numerators, or, when the denominator is 0, count doubles from the next 8-byte boundary (the real
// weights times SWScale). A rational record is followed, from the next 8-byte boundary, by its
// numerators as doubles, which evaluation reads in place of converting them every time.

#include <ysubd/Ysubd.h>

#include <cstdint>
#include <vector>

/// One stencil: its weight record and its source indices, in the record's entry order.
struct Ysubd_wi {
    const uint32_t* record = nullptr;
    int32_t* indices = nullptr;

    uint32_t count() const { return record ? record[0] : 0; }
    uint32_t denominator() const { return record[1]; }
    bool isscaled() const { return record[1] == 0; }
    const uint32_t* numerators() const { return record + 2; }
    const double* scaled() const { return reinterpret_cast<const double*>(record + 2); }
    /// The numerators of a rational record as doubles.
    const double* numeratorsd() const {
        return reinterpret_cast<const double*>(record + 2 + record[0] + (record[0] & 1));
    }
    /// The real weight of entry i.
    double weight(uint32_t i) const;
};

/// One stencil as its evaluation reads it, in one array over the table: its index array, its
/// weights as doubles, the factor its sum is multiplied by (or divided by, where the denominator's
/// reciprocal is not exact) and its entry count. A count of 0 is written as zeros and a count of 1
/// copies its source.
struct Ysubd_wsum {
    const int32_t* indices = nullptr;
    const double* weights = nullptr;
    double factor = 0.0;
    int32_t count = 0;
    int32_t divide = 0;
};

/// Shared constant weight records, referenced by stencils without copying.
struct Ysubd_wt_sup {
    static const uint32_t* const identity;   ///< one source kept
    static const uint32_t* const midpoint;   ///< two sources, equal weights
    static const uint32_t* const centroid3;  ///< centroids of 3 to 6 sources
    static const uint32_t* const centroid4;
    static const uint32_t* const centroid5;
    static const uint32_t* const centroid6;
    static const uint32_t* const boundary;  ///< boundary and crease vertex rule 6, 1, 1 over 8
    static const uint32_t* const
        edge33;  ///< edge points between faces of 3/3, 3/4, 3/5, 4/4, 4/5, 5/5 corners
    static const uint32_t* const edge34;
    static const uint32_t* const edge35;
    static const uint32_t* const edge44;
    static const uint32_t* const edge45;
    static const uint32_t* const edge55;
    static const uint32_t* const vertex3;  ///< smooth vertices of valence 3 to 6 among quads
    static const uint32_t* const vertex4;
    static const uint32_t* const vertex5;
    static const uint32_t* const vertex6;

    /// The equal-weight record of n sources for n from 1 to 6, else null.
    static const uint32_t* average(int n);
};

/// A weight table: numout stencils over at least numsrc source vectors.
class Ysubd_wt {
public:
    /// Scale of stored double weights (bit pattern 0x3FE1315392CF8000).
    static constexpr double SWScale = 0x1.1315392cf8000p-1;

    Ysubd_wt();
    Ysubd_wt(int numout, int numsrc, const Ysubd_tvs& tvs);
    Ysubd_wt(const Ysubd_wt&) = delete;
    Ysubd_wt& operator=(const Ysubd_wt&) = delete;
    ~Ysubd_wt();

    /// Empties the table, then makes numout empty stencils (when both counts are at least 1).
    void alloc(int numout, int numsrc, const Ysubd_tvs& tvs);
    void zap();
    void replant(Ysubd_wt& other);
    void swap(Ysubd_wt& other);

    /// Stencil index uses a shared record (of Ysubd_wt_sup, or one a table stored, with its
    /// doubles); returns its index array to fill.
    int32_t* alloc_common(int index, const uint32_t* record);
    /// A rational record with a copy of the numerators (count below 2: the identity record).
    int32_t* alloc_copy(int index, int count, uint32_t denominator, const uint32_t* numerators);
    /// Equal weights over n entries.
    int32_t* alloc_average(int index, int n);
    /// A scaled record; weights receives where to write the count scaled weights.
    int32_t* alloc_scaled(double*& weights, int index, int count);
    /// A scaled record with a copy of the given weights.
    int32_t* alloc_scaled_copy(int index, int count, const double* weights);
    /// A copy of a whole stencil (record and indices).
    int32_t* alloc_duplicate(int index, const Ysubd_wi& stencil);

    static uint32_t gcd(uint32_t a, uint32_t b);
    /// Sets the first numerator to total minus the sum of the others.
    static void adjust_numerators(uint32_t* numerators, int count, uint32_t total);
    /// Divides the numerators and the denominator by their common divisor; returns the new denominator.
    static uint32_t reduce_numerators(uint32_t* numerators, int count, uint32_t denominator);

    /// Lays every stencil out as its evaluation reads it, once the table is complete: calc reads that
    /// array over three components until a stencil is allocated again (it builds one per call
    /// otherwise).
    void pack();

    /// Applies the first min(limit, numout) stencils to in; false without work when out is current.
    /// Throws Ysubd_xc XC_DATA when in has fewer than numsrc vectors.
    bool calc(Ysvec<double>& out, Ysubd_tdvs& outstamps, const Ysvec<double>& in, const Ysubd_tdvs& instamps,
              int limit) const;

    Ysubd_wi* stencils = nullptr;
    int32_t numout = 0;
    int32_t numsrc = 0;
    Ysubd_tvs tvs;

private:
    friend class Ysubd_wt_compose;

    /// Slots of 32 bits for a record of count entries (header included, doubles aligned).
    static int _recordslots(int count, bool scaled);
    /// Storage of n slots on an 8-byte boundary, from the pool or (for big blocks) on its own.
    uint32_t* _take(int nslots, bool single);
    /// A stored rational record equal to the given one, or a new one.
    const uint32_t* _storerational(int count, uint32_t denominator, const uint32_t* numerators);
    int32_t* _indices(int index, int count);
    void _growshared();

    struct Block;
    Block* _pool = nullptr;                ///< pool blocks, newest first
    std::vector<void*> _singles;           ///< separately allocated records and index arrays
    int32_t _poolused = 0;                 ///< used slots of the newest block
    std::vector<const uint32_t*> _shared;  ///< open hash set of stored rational records (2 to 16 entries)
    int32_t _sharedcount = 0;
    std::vector<Ysubd_wsum> _sums;  ///< what pack() laid out; empty once a stencil changes
};

/// Builder of stencils composed with an inner table: a limit mask over level-1 vertices becomes
/// a stencil over level-0 vertices, exact while the numbers fit 32 or 64 bits.
class Ysubd_wt_compose {
public:
    enum MODE { MODE_EXACT32 = 0, MODE_EXACT64 = 1, MODE_FLOAT = 2 };

    Ysubd_wt_compose(Ysubd_wt& out, const Ysubd_wt& inner);
    Ysubd_wt_compose(const Ysubd_wt_compose&) = delete;
    Ysubd_wt_compose& operator=(const Ysubd_wt_compose&) = delete;
    ~Ysubd_wt_compose();

    /// Bytes of the source map.
    int64_t prepalloca() const;
    /// Uses caller memory of prepalloca() bytes for the source map, or allocates it (null).
    void usealloca(void* block);
    /// Marks every source unused.
    void init();

    /// Starts stencil index with output denominator B (0: scaled mask weights).
    void beginmap(int index, uint32_t denominator);
    /// Adds the sources of an inner row.
    void extendmap(int row);
    /// Bytes of the accumulators of the current stencil.
    int64_t preptempalloca() const;
    /// Uses caller memory of preptempalloca() bytes for the accumulators, or allocates them (null).
    void usetempalloca(void* block);
    /// Adds numerator / B times inner row row.
    void applyweight(int row, uint32_t numerator);
    /// Adds scaledweight / SWScale times inner row row.
    void applyscaledweight(int row, double scaledweight);
    /// Stores the stencil and resets the map entries it used.
    void build(int index);

    static uint64_t gcd64(uint64_t a, uint64_t b);
    static uint64_t reduce_numerators64(uint64_t* numerators, int count, uint64_t denominator);

    int mode() const { return _mode; }

private:
    void _addsources(const Ysubd_wi& row);
    void _setmode();

    Ysubd_wt& _out;
    const Ysubd_wt& _inner;
    int32_t* _map = nullptr;  ///< per inner source: local slot, -1 when unused
    bool _ownmap = false;
    std::vector<int32_t> _sources;  ///< sources in slot order
    std::vector<uint32_t> _narrow;  ///< 64-bit numerators narrowed to 32 bits
    uint32_t _outden = 0;           ///< B
    uint64_t _common = 1;           ///< D, lcm of the inner denominators
    bool _scaledrow = false;        ///< a row or the mask is scaled
    int _mode = MODE_EXACT32;
    void* _acc = nullptr;  ///< accumulators: uint32, uint64 or double per slot
    bool _ownacc = false;
    int64_t _acccap = 0;  ///< bytes of owned accumulators
};
