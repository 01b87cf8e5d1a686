#pragma once
// The read-back check of a written file: the file is read again through the host library's own
// reader (the Alembic and USD layers here, the real Alembic and USD in the real-SDK build) and every
// sample of every geometry object it holds is checked for consistency: point counts that fit the
// topology, counts that are not negative, indices within the points, finite values, widths and
// primvars that fit their scope or interpolation. A file that does not open fails it too; an object
// the export reported that the file does not hold fails the tests' assertion
// (mavotest/ReadBackCheck.h). Built without the test framework, so that the real-SDK check runs it
// with the real readers (scripts/realsdk).
#include <cstddef>
#include <string>
#include <vector>

namespace mavotest {

struct ReadBack {
    /// Each fault names the object, the sample and what does not fit.
    std::vector<std::string> faults;
    /// The full names of the objects read: Alembic's transforms and curves objects
    /// ("/transform/braid0Shape"), a USD prim's path.
    std::vector<std::string> objects;
    /// The samples checked, over every object.
    std::size_t samples = 0;
};

/// Reads the Alembic archive at `path` back and checks every transform and curves object at every
/// sample, the curves' widths and arbitrary geometry parameters with them; an object of another
/// schema, or a parameter of a type the check does not read, is a fault.
ReadBack readBackAlembic(const std::string& path);

/// Reads the USD layer at `path` back as a stage and checks every curves, mesh, points and point
/// instancer prim at every time any of its checked attributes holds a sample at (the default value
/// where none is animated).
ReadBack readBackUsd(const std::string& path);

}  // namespace mavotest
