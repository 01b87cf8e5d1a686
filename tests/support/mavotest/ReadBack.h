#pragma once
// The read-back check of a written file: the file is read again through the host library's own
// reader (the Alembic layer here, the real Alembic in the real-SDK build) and every sample of every
// geometry object it holds is checked for consistency: point counts that fit the topology, counts
// that are not negative, finite points and widths, widths that fit their scope. A file that does not
// open fails it too; an object the export reported that the file does not hold fails the
// tests' assertion (mavotest/ReadBackCheck.h). Built without the test framework, so that the
// real-SDK check runs it with the real reader (scripts/realsdk).
#include <cstddef>
#include <string>
#include <vector>

namespace mavotest {

struct ReadBack {
    /// Each fault names the object, the sample and what does not fit.
    std::vector<std::string> faults;
    /// The full names of the geometry objects read ("/transform/braid0Shape").
    std::vector<std::string> objects;
    /// The samples checked, over every object.
    std::size_t samples = 0;
};

/// Reads the Alembic archive at `path` back and checks every curves object at every sample.
ReadBack readBackAlembic(const std::string& path);

}  // namespace mavotest
