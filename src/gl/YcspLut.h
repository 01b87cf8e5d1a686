#pragma once
// Reader of CSP colour look-up tables ("CSPLUTV100": a 1-D or 3-D table behind a per-channel pre-LUT, with an
// optional metadata block). Nothing in the system writes this format.
#include <istream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Ycsplut {

/// A malformed file; the text names the logical line at fault.
class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class PreLutChannel {
public:
    PreLutChannel() = default;
    /// Piecewise-linear through the points (inputs ascending); outside them the end outputs; with fewer than
    /// two points the value clamped to [0, 1].
    float map(float x) const;

    std::vector<std::pair<float, float>> points;
};

class FileIn {
public:
    /// Largest table the reader accepts (a 256-cube), so a size line cannot demand unbounded memory.
    static constexpr long long kMaxEntries = 256LL * 256LL * 256LL;

    /// Reads the file; a file that cannot be opened gives an empty result. Throws FormatError on bad text.
    explicit FileIn(const char* path);
    /// Reads from a stream of the same text.
    explicit FileIn(std::istream& in);

    std::string version;
    int is3D = 0;
    std::string metadata;
    PreLutChannel red, green, blue;
    std::vector<float> table;

private:
    void read(std::istream& in);
};

}  // namespace Ycsplut
