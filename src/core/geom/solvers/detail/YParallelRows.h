#pragma once
// When the solvers' row loops share their rows among threads. Every such loop writes each value
// from its own row's inputs in a fixed order, so sharing changes the time, never the result.

#include <cstddef>

namespace YSolvers {
namespace internal {

// Rows below which a loop stays on the calling thread: waking the team and waiting for it would
// cost more than it saves. A shared loop takes the whole team: a team cut to a size of its own
// makes OpenMP end the threads it leaves out and start them again for the next larger one.
constexpr std::size_t ParallelRows = 32768;

}  // namespace internal
}  // namespace YSolvers
