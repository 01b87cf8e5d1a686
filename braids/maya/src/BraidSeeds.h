#pragma once
// Random seeds that differ from call to call, drawn from a counter that tests can replace.
#include <cstdint>

/// The next count: the steady clock's ticks mixed with a call counter, or the installed source's.
std::uint64_t BraidSeedCounter();
/// Installs the counter source; null puts the clock back.
void SetBraidSeedCounterSource(std::uint64_t (*source)());
/// A seed from 0 to 2147483647 of a count: ((c | 1) x 0x5851F42D4C957F2D, modulo 2^64) >> 33, the
/// multiplier of Knuth's MMIX generator.
std::int32_t BraidSeedFromCounter(std::uint64_t count);
/// A debris seed from 0 to 67108863 (26 bits, what the packed debris word holds) of a count:
/// (c x 0x5851F42D4C957F2D, modulo 2^64) >> 38.
std::int32_t BraidDebrisSeedFromCounter(std::uint64_t count);
