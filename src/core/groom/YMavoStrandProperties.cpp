/*
 * Makes, fills, copies, ranks and derives per-strand values held in a fur's attribute table.
 * Copying between attributes goes through exchange numbers: exchangeForm picks int or double
 * buffers, exportValues and importValues move them, and cloneValues and transfer are built on that
 * pair. The derived properties are instead written straight into typed attributes by strand index,
 * once updateNumStrands has sized them. The results live in the table, so order matters between
 * calls: bakeSimpleLighting reads what computeLocalDensities left there and returns false without
 * it.
 */
#include "YMavoStrandProperties.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

#include "YMavoBVH.h"

#include "YMavoFur.h"
#include "YMavoStrand.h"
#include "YMavoStrandSegmentBVH.h"
#include "YMavoStrandVertexBVH.h"
#include "solvers/YMavoTriplet.h"

#include <orvo/Yhmat3.h>
#include <cstdio>

namespace YMavoStrandProperties {

namespace {

// Both low flag bits must be set: a strand whose flags hold 1 or 2 alone counts as disabled.
bool isEnabled(const YMavoFur& fur, std::size_t s) {
    const unsigned char f = fur.attributes().flagsAttr()->value(s);
    return (f & 0x3) == 0x3;
}

// The exchange numbers of every value, as doubles whatever the form (32-bit integers are exact).
bool exportNumbers(const Attribute& a, std::vector<double>& out) {
    // exportValues fills just the vector that matches the form, so integer values land in `ints`
    // and are widened into `out` here; the other forms are already in `out`.
    std::vector<int> ints;
    if (!exportValues(a, ints, out)) return false;
    if (exchangeForm(a.typeId()) == Form::Integer) out.assign(ints.begin(), ints.end());
    return true;
}

}  // namespace

// The form decides the element type of the buffers handed to exportPaintValues and
// importPaintValues: int for Integer, double for Real and Triple. A type id given the wrong form
// here would have its buffer read with the wrong element size.
Form exchangeForm(unsigned int typeId) {
    switch (typeId) {
    case 0: case 1: case 2: case 3: case 4: case 5: case 13:
        return Form::Integer;
    case 6: case 7: case 12:
        return Form::Real;
    case 8: case 9: case 10: case 11: case 14:
        return Form::Triple;
    default:
        return Form::None;
    }
}

// A Triple takes three consecutive doubles per value, so a buffer holds strands x dim x this many
// numbers. 0 marks a type that has no exchange form.
unsigned int numbersPerValue(unsigned int typeId) {
    const Form f = exchangeForm(typeId);
    return f == Form::None ? 0u : f == Form::Triple ? 3u : 1u;
}

// The match is exact and case-sensitive; `typeId` is left untouched when the name is unknown.
bool typeIdFromName(const std::string& name, unsigned int& typeId) {
    if (name == "int") typeId = YMavoStrandAttributes::TypeInt;
    else if (name == "float") typeId = YMavoStrandAttributes::TypeFloat;
    else if (name == "double") typeId = YMavoStrandAttributes::TypeDouble;
    else if (name == "vector") typeId = YMavoStrandAttributes::TypeVec3f;
    else return false;
    return true;
}

Attribute* addProperty(YMavoStrandAttributes& table, const std::string& name, unsigned int typeId, unsigned int dim,
                       std::size_t numStrands) {
    // Null when the table makes no attribute for this name, type and dimension; the flags and size
    // below are set on success alone.
    Attribute* a = table.createAttributeFromTypeId(name.c_str(), dim, typeId);
    if (!a) return nullptr;
    a->setFlags(YMavoStrandAttributes::GroomFile | YMavoStrandAttributes::Paintable);
    a->assignDefaultWeightedSumFun();
    a->updateNumStrands(numStrands);
    return a;
}

bool exportValues(const Attribute& attribute, std::vector<int>& ints, std::vector<double>& reals) {
    const Form form = exchangeForm(attribute.typeId());
    if (form == Form::None) return false;
    // Counts values, not numbers: 10 strands of dim 2 give 20 here, and a Triple type then needs
    // 60 doubles. The cast widens before multiplying.
    const std::size_t count = std::size_t(attribute.numStrands()) * attribute.dim();
    // Both vectors are emptied, so after a successful call the one that does not match the form is
    // empty. A type without a form returns earlier and leaves both as they were.
    ints.clear();
    reals.clear();
    if (form == Form::Integer) {
        ints.assign(count, 0);
        return attribute.exportPaintValues(ints.data(), attribute.numStrands(), nullptr);
    }
    reals.assign(count * numbersPerValue(attribute.typeId()), 0.0);
    return attribute.exportPaintValues(reals.data(), attribute.numStrands(), nullptr);
}

bool parseNumbers(const std::string& text, std::size_t count, bool integer, std::vector<double>& out) {
    out.clear();
    // Checked before the reserve, so an absurd count fails here instead of asking for a huge
    // allocation.
    if (count > text.size()) return false;  // every number takes at least one character
    out.reserve(count);
    const char* p = text.c_str();
    for (std::size_t i = 0; i < count; ++i) {
        char* end = nullptr;
        errno = 0;
        // strtod skips leading blanks and stops at the first character it can't use, so blanks
        // separate numbers while a comma makes the next read fail. Text after the last wanted
        // number is ignored.
        const double x = std::strtod(p, &end);
        bool ok = end != p;
        // The range is tested on the truncated value, so 2147483647.5 passes and becomes
        // 2147483647, while 2147483648 fails. Infinities and NaN are refused for integers but pass
        // as reals.
        if (ok && integer) ok = std::isfinite(x) && std::trunc(x) >= double(INT_MIN) && std::trunc(x) <= double(INT_MAX);
        if (!ok) {
            out.clear();
            return false;
        }
        out.push_back(integer ? std::trunc(x) : x);
        p = end;
    }
    return true;
}

bool importValues(Attribute& attribute, const std::vector<double>& numbers) {
    const Form form = exchangeForm(attribute.typeId());
    if (form == Form::None) return false;
    const std::size_t count = std::size_t(attribute.numStrands()) * attribute.dim();
    // Too few numbers change nothing; surplus numbers are ignored.
    if (numbers.size() < count * numbersPerValue(attribute.typeId())) return false;
    if (form == Form::Integer) {
        std::vector<int> ints(count);
        // The cast is defined only for numbers whose truncated value fits an int. parseNumbers
        // with `integer` set and exportNumbers both deliver such numbers; any other caller must
        // ensure it.
        for (std::size_t i = 0; i < count; ++i) ints[i] = static_cast<int>(numbers[i]);
        return attribute.importPaintValues(ints.data(), nullptr);
    }
    return attribute.importPaintValues(numbers.data(), nullptr);
}

CloneResult cloneValues(const Attribute& source, Attribute& destination) {
    // Both checks come before the resize, so a mismatch leaves the destination as it was. The
    // types themselves may differ as long as they share a form, such as float and double.
    if (source.dim() != destination.dim()) return CloneResult::DimensionMismatch;
    const Form form = exchangeForm(source.typeId());
    if (form == Form::None || form != exchangeForm(destination.typeId())) return CloneResult::TypeMismatch;
    // importValues derives the count it expects from the destination, so the destination must take
    // the source's strand count first. A CopyFailed result therefore comes after this resize.
    destination.updateNumStrands(source.numStrands());
    std::vector<double> numbers;
    if (!exportNumbers(source, numbers) || !importValues(destination, numbers)) return CloneResult::CopyFailed;
    return CloneResult::Done;
}

bool flood(const YMavoFur& fur, Attribute& attribute, const std::string& text) {
    const char* p = text.c_str();
    char* end = nullptr;
    // When no number can be read, strtod returns 0 and leaves `end` at its start, so missing
    // components become 0: "1 2" reads as (1, 2, 0) and an empty text floods zeros.
    const double x = std::strtod(p, &end);
    p = end;
    const double y = std::strtod(p, &end);
    p = end;
    const double z = std::strtod(p, &end);
    const unsigned long dim = attribute.dim();
    // The attribute may hold fewer strands than the fur, so the smaller count bounds the writes.
    const std::size_t n = std::min<std::size_t>(fur.numStrands(), attribute.numStrands());
    // Every value of an enabled strand's own slot (strand s owns s x dim .. s x dim + dim - 1).
    const auto fill = [&](auto& values, const auto& value) {
        for (std::size_t s = 0; s < n; ++s)
            if (isEnabled(fur, s))
                for (unsigned long c = 0; c < dim; ++c) values[s * dim + c] = value;
    };
    switch (attribute.typeId()) {
    case YMavoStrandAttributes::TypeInt: {
        const double t = std::trunc(x);
        // Clamping before the cast keeps it defined: 3e9 becomes 2147483647, while NaN and
        // infinities become 0.
        const int v = std::isfinite(t) ? int(std::max(double(INT_MIN), std::min(double(INT_MAX), t))) : 0;
        fill(static_cast<YMavoStrandAttributes::Attribute<int>&>(attribute).values(), v);
        return true;
    }
    case YMavoStrandAttributes::TypeFloat:
        fill(static_cast<YMavoStrandAttributes::Attribute<float>&>(attribute).values(), float(x));
        return true;
    case YMavoStrandAttributes::TypeVec3f:
        fill(static_cast<YMavoStrandAttributes::Attribute<Yvec3<float>>&>(attribute).values(),
             Yvec3<float>(float(x), float(y), float(z)));
        return true;
    // Other types are refused before anything is written, including the double type that
    // typeIdFromName accepts.
    default:
        return false;
    }
}

bool computeLength(YMavoFur& fur) {
    YMavoStrandAttributes& table = fur.attributes();
    Attribute* existing = table.findAttribute("Length");
    // A "Length" of another type is left alone, since the cast below relies on the attribute
    // really holding floats.
    if (existing && existing->typeId() != YMavoStrandAttributes::TypeFloat) return false;
    auto* length = existing ? static_cast<YMavoStrandAttributes::Attribute<float>*>(existing)
                            : table.createAttribute<float>("Length", 1, 0.0f);
    length->setFlags(length->flags() | YMavoStrandAttributes::GroomFile | YMavoStrandAttributes::Displayable);
    length->assignDefaultWeightedSumFun();
    // Sizing has to come before the parallel loop: the threads write through a reference to the
    // vector and must not meet a resize.
    length->updateNumStrands(fur.numStrands());
    std::vector<float>& values = length->values();
    const unsigned long dim = length->dim();
    const long n = long(fur.numStrands());
#pragma omp parallel for schedule(static)
    // Each iteration writes just its own strand's first value, so the threads share no element.
    // With a dim above 1, the further values of the strand keep what they held.
    for (long s = 0; s < n; ++s) values[std::size_t(s) * dim] = fur.strand(std::size_t(s))->length();
    return true;
}

bool rankByProperty(const YMavoFur& fur, const std::string& name, double ratio, bool low,
                    std::vector<unsigned int>& strands) {
    strands.clear();
    const auto* a = fur.attributes().findAttributeAs<float>(name.c_str());
    if (!a) return false;
    std::vector<std::pair<float, unsigned int>> pairs;
    const std::size_t n = std::min<std::size_t>(fur.numStrands(), a->numStrands());
    for (std::size_t s = 0; s < n; ++s)
        if (isEnabled(fur, s)) {
            const float v = a->value(s);
            // Negating the value lets one ascending sort serve both directions. Equal values fall
            // back to the strand index, so ties go to the lower index whether low or high values
            // are wanted.
            pairs.emplace_back(low ? v : -v, static_cast<unsigned int>(s));
        }
    std::sort(pairs.begin(), pairs.end());
    // A negative ratio has no strands to give; a ratio past 1 gives them all.
    const double product = std::trunc(double(pairs.size()) * std::max(0.0, ratio));
    // Truncation rounds down: 10 enabled strands at ratio 0.25 give 2.5, so 2 strands. The limit
    // is applied while still a double, before the cast to an unsigned type. A NaN ratio counts as
    // 0, because std::max keeps its first argument when the comparison fails.
    const std::size_t count = std::size_t(std::min(double(pairs.size()), product));
    for (std::size_t i = 0; i < count; ++i) strands.push_back(pairs[i].second);
    return true;
}

// Runs of separators yield no empty names: "a,, b;" gives "a" and "b".
std::vector<std::string> splitNames(const std::string& text) {
    std::vector<std::string> out;
    std::string current;
    for (char c : text) {
        if (c == ',' || c == ';' || c == ' ' || c == '\t' || c == '\n') {
            if (!current.empty()) out.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) out.push_back(current);
    return out;
}

// Fills each named property on the grooms that lack it from the nearest strands of the grooms that
// hold it. The holders' numbers are read up front and `holdings` is never updated, so a groom
// filled in one round does not become a source for a later one and the order of the grooms does
// not feed back into the values.
TransferResult transfer(const std::vector<YMavoFur*>& furs, const std::vector<std::string>& names) {
    if (furs.size() < 2) return TransferResult::TooFewFurs;
    // Each name takes one bit of a 64-bit mask, so the limit must not exceed 64.
    if (names.size() > kMaxTransferNames) return TransferResult::TooManyNames;
    const std::size_t N = furs.size(), P = names.size();
    std::vector<std::uint64_t> holdings(N, 0);
    std::vector<int> typeOf(P, -1);
    std::vector<unsigned int> flagsOf(P, 0);
    std::vector<std::unique_ptr<YMavoStrandSegmentBVH>> trees(N);
    for (std::size_t k = 0; k < N; ++k) {
        for (std::size_t i = 0; i < P; ++i) {
            const Attribute* a = furs[k]->attributes().findAttribute(names[i].c_str());
            if (!a) continue;
            holdings[k] |= std::uint64_t(1) << i;
            // The first groom in the list that holds the name settles the type and flags used to
            // create it elsewhere.
            if (typeOf[i] < 0) typeOf[i] = int(a->typeId()), flagsOf[i] = a->flags();
        }
        // A groom that holds none of the names can't be a source, so no tree is built for it.
        if (holdings[k]) {
            trees[k] = std::make_unique<YMavoStrandSegmentBVH>();
            trees[k]->build(furs[k]->strands(), true, -1.0f);
        }
    }
    // The attribute of each name on each groom: a holder's own when of the property's type, a new
    // one for a groom without it. Holders' exchange numbers, read once.
    std::vector<std::vector<Attribute*>> attrs(P, std::vector<Attribute*>(N, nullptr));
    std::vector<std::vector<std::vector<double>>> numbers(P, std::vector<std::vector<double>>(N));
    for (std::size_t i = 0; i < P; ++i) {
        // Skips a name that no groom holds, as well as type ids beyond those exchangeForm knows.
        if (typeOf[i] < 0 || typeOf[i] > 14) continue;
        for (std::size_t k = 0; k < N; ++k) {
            YMavoStrandAttributes& table = furs[k]->attributes();
            if (holdings[k] >> i & 1) {
                Attribute* a = table.findAttribute(names[i].c_str());
                // A holder whose type differs from the settled one keeps a null entry here. Its
                // own values stay untouched, and votes that point to it are dropped later.
                if (a->typeId() == unsigned(typeOf[i]) && exportNumbers(*a, numbers[i][k])) attrs[i][k] = a;
                continue;
            }
            // Looked up again because a name listed twice was already created at its first
            // occurrence, which the second then reuses.
            Attribute* a = table.findAttribute(names[i].c_str());
            if (!a) {
                a = table.createAttributeFromTypeId(names[i].c_str(), 1, unsigned(typeOf[i]));
                if (!a) continue;
                a->setFlags(flagsOf[i]);
                a->updateNumStrands(furs[k]->numStrands());
            }
            attrs[i][k] = a;
        }
    }
    std::uint64_t all = 0;
    // Built bit by bit because a shift by 64, which (1 << P) - 1 would need for 64 names, is
    // undefined.
    for (std::size_t i = 0; i < P; ++i) all |= std::uint64_t(1) << i;
    constexpr std::uint64_t kNone = ~std::uint64_t(0);

    for (std::size_t k = 0; k < N; ++k) {
        const std::uint64_t missing = all & ~holdings[k];
        if (!missing) continue;
        std::vector<std::size_t> sources;
        // Only grooms that hold at least one of the missing names, and whose tree has something to
        // search, are worth querying.
        for (std::size_t j = 0; j < N; ++j)
            if (j != k && (holdings[j] & missing) && trees[j] && !trees[j]->empty()) sources.push_back(j);
        YMavoFur& target = *furs[k];
        const std::size_t numStrands = target.numStrands(), n = target.numVerticesPerStrand();
        // The winning (source groom, source strand) of each missing name on each target strand.
        std::vector<std::vector<std::uint64_t>> winner(P);
        for (std::size_t i = 0; i < P; ++i)
            if (missing >> i & 1) winner[i].assign(numStrands, kNone);
        const long count = long(numStrands);
#pragma omp parallel
        {
            // Scratch space per thread, one slot per name and vertex at i * n + v, reset for each
            // strand.
            std::vector<float> distance(P * n);
            std::vector<std::uint64_t> key(P * n);
#pragma omp for schedule(static)
            for (long si = 0; si < count; ++si) {
                const std::size_t s = std::size_t(si);
                // A disabled target strand keeps no winner, so its value stays as it was created.
                if (!isEnabled(target, s)) continue;
                std::fill(distance.begin(), distance.end(), std::numeric_limits<float>::max());
                std::fill(key.begin(), key.end(), kNone);
                const Yvec3<float>* p = target.strand(s)->vertices();
                for (std::size_t v = 0; v < n; ++v)
                    for (std::size_t j : sources) {
                        YMavoStrandSegmentBVH::SegmentInfo info{};
                        float d = 0.0f;
                        if (!trees[j]->nearestSegment(info, d, p[v])) continue;
                        // info.strand is a position in the tree's own list, so index() turns it
                        // into the fur's strand index. Groom and strand share one key: groom 2,
                        // strand 5 is (2 << 32) | 5.
                        const std::uint64_t kk = (std::uint64_t(j) << 32) | trees[j]->strands()[info.strand]->index();
                        const std::uint64_t shared = missing & holdings[j];
                        // One search serves all the missing names that this source holds, since
                        // the nearest segment does not depend on the name.
                        for (std::size_t i = 0; i < P; ++i) {
                            if (!(shared >> i & 1)) continue;
                            const std::size_t r = i * n + v;
                            // At equal distance the smaller key wins, meaning the earlier groom
                            // and then the lower strand index, so the result does not depend on
                            // search order.
                            if (d < distance[r] || (d == distance[r] && kk < key[r])) distance[r] = d, key[r] = kk;
                        }
                    }
                for (std::size_t i = 0; i < P; ++i) {
                    if (!(missing >> i & 1) || !attrs[i][k]) continue;
                    const unsigned int width = numbersPerValue(unsigned(typeOf[i]));
                    // The numbers of vertex v's vote, or null when it has none.
                    const auto vote = [&](std::size_t v) -> const double* {
                        const std::uint64_t kk = key[i * n + v];
                        if (kk == kNone) return nullptr;
                        const std::size_t j = std::size_t(kk >> 32), src = std::size_t(kk & 0xFFFFFFFFu);
                        const Attribute* a = attrs[i][j];
                        if (!a || src >= a->numStrands()) return nullptr;
                        // Points at the strand's first value. Further values of a source with a
                        // dim above 1 are not transferred.
                        return numbers[i][j].data() + src * a->dim() * width;
                    };
                    // Picks the value that the most vertices agree on, counting equal votes at
                    // earlier vertices. Starting from 0 with a strict comparison means at least
                    // two vertices must agree; otherwise there is no winner. For votes A, B, A, B
                    // the third vertex sets best to 1 with A, and the fourth only equals it, so A
                    // stays.
                    std::size_t best = 0;
                    std::uint64_t chosen = kNone;
                    for (std::size_t v = 1; v < n; ++v) {
                        const double* value = vote(v);
                        if (!value) continue;
                        std::size_t same = 0;
                        for (std::size_t u = 0; u < v; ++u) {
                            const double* other = vote(u);
                            // Compares bit patterns, so 0.0 and -0.0 count as different values
                            // while identical NaNs count as equal.
                            same += other && std::memcmp(other, value, width * sizeof(double)) == 0;
                        }
                        if (same > best) best = same, chosen = key[i * n + v];
                    }
                    winner[i][s] = chosen;
                }
            }
        }
        // Each winning value crosses in its exchange form, so a target made with another width
        // (a 32-bit attribute for a byte property) takes it whole.
        for (std::size_t i = 0; i < P; ++i) {
            if (!(missing >> i & 1) || !attrs[i][k]) continue;
            Attribute& out = *attrs[i][k];
            std::vector<double> buffer;
            // The current values are read first because importValues writes the whole attribute;
            // strands without a winner then get their own numbers back.
            if (!exportNumbers(out, buffer)) continue;
            const unsigned int width = numbersPerValue(out.typeId());
            bool changed = false;
            for (std::size_t s = 0; s < numStrands && s < out.numStrands(); ++s) {
                const std::uint64_t kk = winner[i][s];
                if (kk == kNone) continue;
                const std::size_t j = std::size_t(kk >> 32), src = std::size_t(kk & 0xFFFFFFFFu);
                const double* value = numbers[i][j].data() + src * attrs[i][j]->dim() * width;
                std::copy(value, value + width, buffer.begin() + std::ptrdiff_t(s * out.dim() * width));
                changed = true;
            }
            if (changed) importValues(out, buffer);
        }
    }
    return TransferResult::Done;
}

namespace {

// The float property of the name, made with `flags` or given them; null when the name has another type.
YMavoStrandAttributes::Attribute<float>* floatProperty(YMavoFur& fur, const char* name, unsigned int flags) {
    YMavoStrandAttributes& table = fur.attributes();
    Attribute* existing = table.findAttribute(name);
    if (existing && existing->typeId() != YMavoStrandAttributes::TypeFloat) return nullptr;
    auto* a = existing ? static_cast<YMavoStrandAttributes::Attribute<float>*>(existing)
                       : table.createAttribute<float>(name, 1, 0.0f);
    // Flags are added to those already set, so a property the user already has keeps its other
    // flags.
    a->setFlags(a->flags() | flags);
    a->assignDefaultWeightedSumFun();
    a->updateNumStrands(fur.numStrands());
    return a;
}

// Points are row vectors here, so the translation sits in row 3 of the matrix: with no rotation
// and a row 3 of (5, 0, 0, 1), the root (1, 0, 0) goes to (6, 0, 0).
Yvec3<float> worldRoot(const YMavoStrand& s) {
    const Yvec3<float>& p = s.vertices()[0];
    const Yhmat3<double>& m = s.fur().surfaceMatrix();
    return Yvec3<float>(float(p.x * m(0, 0) + p.y * m(1, 0) + p.z * m(2, 0) + m(3, 0) / m(3, 3)),
                        float(p.x * m(0, 1) + p.y * m(1, 1) + p.z * m(2, 1) + m(3, 1) / m(3, 3)),
                        float(p.x * m(0, 2) + p.y * m(1, 2) + p.z * m(2, 2) + m(3, 2) / m(3, 3)));
}

}  // namespace

bool findFlyAways(YMavoFur& fur, float radius) {
    std::printf("Building similarity graph (%f)\n", double(radius));
    YMavoStrandSegmentBVH tree;
    tree.build(fur.strands(), true, -1.0f);
    std::vector<YMavoTriplet> links;
    if (!tree.empty()) tree.buildSimilarityGraph(links, 16, radius, 0.0f, true, 4294967295ul);
    const std::size_t nodes = tree.strands().size();
    std::vector<double> sum(nodes, 0.0);
    std::vector<unsigned int> count(nodes, 0);
    for (const YMavoTriplet& t : links) {
        // The sums are sized by the tree's strands, so a link naming a node beyond them would
        // write past the end.
        if (t.row >= nodes || t.column >= nodes) continue;
        sum[t.row] += t.weight, sum[t.column] += t.weight;
        ++count[t.row], ++count[t.column];
    }
    auto* a = floatProperty(fur, "FlyAwayness", YMavoStrandAttributes::GroomFile | YMavoStrandAttributes::Displayable);
    if (!a) return false;
    // Graph nodes are positions in the tree's list, not strand indices, hence the mapping through
    // index().
    for (std::size_t p = 0; p < nodes; ++p) a->value(tree.strands()[p]->index()) = count[p] ? float(sum[p] / count[p]) : 0.0f;
    return true;
}

void computeLocalDensities(YMavoFur& fur, float radius) {
    YMavoStrandAttributes& table = fur.attributes();
    // Deleted rather than reused because the dimension is the vertex count; attributes made for a
    // different count would have the wrong number of values per strand.
    table.deleteAttribute("LocalDensity");
    table.deleteAttribute("LocalDensityGradient");
    const unsigned int n = unsigned(fur.numVerticesPerStrand());
    auto* density = table.createAttribute<float>("LocalDensity", n, 0.0f);
    auto* gradient = table.createAttribute<Yvec3<float>>("LocalDensityGradient", n, Yvec3<float>(0.0f, 0.0f, 0.0f));
    for (Attribute* a : {static_cast<Attribute*>(density), static_cast<Attribute*>(gradient)}) {
        a->setFlags(YMavoStrandAttributes::Displayable);
        a->assignDefaultWeightedSumFun();
        a->updateNumStrands(fur.numStrands());
    }
    YMavoStrandVertexBVH tree;
    tree.build(fur.strands(), true, -1.0f);
    // With nothing to measure, both properties remain present and zero, which is enough for
    // bakeSimpleLighting to run.
    if (tree.strands().empty()) return;
    std::vector<float> densities;
    std::vector<Yvec3<float>> gradients;
    tree.computeLocalDensities(densities, gradients, radius, true, nullptr);
    for (std::size_t k = 0; k < tree.strands().size(); ++k) {
        const std::size_t s = tree.strands()[k]->index();
        // Results are laid out by tree position, k * n + v, while the attributes are addressed by
        // strand index. The size checks stop the copy if fewer results came back than expected.
        for (unsigned int v = 0; v < n && k * n + v < densities.size(); ++v) {
            density->value(s, v) = densities[k * n + v];
            if (k * n + v < gradients.size()) gradient->value(s, v) = gradients[k * n + v];
        }
    }
}

Yvec3<float> simpleLightingDirection() {
    // This is the length of (0.30, 0.96, 0.48), the root of 1.242, so the result is the unit
    // vector of about (0.269, 0.861, 0.431).
    const float length = 1.1144506f;
    return Yvec3<float>(0.30f, 0.96f, 0.48f) / (length + std::numeric_limits<float>::min());
}

bool bakeSimpleLighting(YMavoFur& fur, const Yvec3<float>& eye, float exponent) {
    YMavoStrandAttributes& table = fur.attributes();
    // Checked before "Lighting" is deleted, so a call without densities leaves an earlier bake in
    // place.
    if (!table.findAttributeAs<float>("LocalDensity")) return false;
    const auto* gradient = table.findAttributeAs<Yvec3<float>>("LocalDensityGradient");
    if (!gradient) return false;
    const unsigned int n = unsigned(fur.numVerticesPerStrand());
    table.deleteAttribute("Lighting");
    auto* lighting = table.createAttribute<Yvec3<float>>("Lighting", n, Yvec3<float>(0.0f, 0.0f, 0.0f));
    lighting->setFlags(YMavoStrandAttributes::Displayable);
    lighting->assignDefaultWeightedSumFun();
    lighting->updateNumStrands(fur.numStrands());
    // The table may have moved its entries when "Lighting" went in.
    gradient = table.findAttributeAs<Yvec3<float>>("LocalDensityGradient");
    if (n == 0 || !gradient) return true;

    const float eps = std::numeric_limits<float>::min();
    const auto normalise = [eps](const Yvec3<float>& x) { return x / (x.length() + eps); };
    const Yvec3<float> L = simpleLightingDirection();
    const Yhmat3<double>& m = fur.surfaceMatrix();
    const auto toWorld = [&m](const Yvec3<float>& p) {
        const Yvec3<double> w = Yvec3<double>(p.x, p.y, p.z) * m;
        return Yvec3<float>(float(w.x), float(w.y), float(w.z));
    };
    std::vector<Yvec3<float>> world(n);
    for (YMavoStrand* s : fur.strands()) {
        // Skipped strands keep the zero colour the attribute was just created with.
        if (!s->isEnabled() || s->numVertices() < n) continue;
        const Yvec3<float>* p = s->vertices();
        for (unsigned int v = 0; v < n; ++v) world[v] = toWorld(p[v]);
        for (unsigned int v = 0; v < n; ++v) {
            const Yvec3<float> V = normalise(eye - world[v]);
            // Central difference, clamped to a one-sided one at the root and tip. A strand of one
            // vertex gives a zero tangent and hence full diffuse light.
            const Yvec3<float> T = normalise(world[std::min(v + 1, n - 1)] - world[v > 0 ? v - 1 : 0]);
            const float tl = y_dot(T, L);
            // The sine of the angle between strand and light: a strand along the light gets 0, one
            // across it gets 1. The max guards the root against a negative argument when rounding
            // takes tl past 1.
            const float d = std::sqrt(std::max(0.0f, 1.0f - tl * tl));
            // The gradient is a direction of the groom's own space; it keeps its length in the world.
            const Yvec3<float>& g = gradient->value(s->index(), v);
            Yvec3<double> gw = y_xformdir(Yvec3<double>(g.x, g.y, g.z), m);
            const double gl = gw.length();
            // Undoes the matrix's scaling: under a uniform scale of 10 a gradient of length 2
            // becomes 20 long and is multiplied by 2 / 20. The test avoids dividing by zero for a
            // zero gradient.
            if (gl > 0.0) gw *= double(g.length()) / gl;
            const Yvec3<float> N(-float(gw.x), -float(gw.y), -float(gw.z));
            // The light mirrored about N, which points down the density gradient and keeps that
            // gradient's length rather than unit length. A zero gradient leaves R = -L.
            const Yvec3<float> R = N * (2.0f * y_dot(L, N)) - L;
            const float sp = std::pow(std::max(y_dot(R, V), 0.0f), exponent);
            lighting->value(s->index(), v) = Yvec3<float>(0.33f * d + sp, 0.33f * d + sp, 0.25f * d + sp);
        }
    }
    return true;
}

// Rates how long a strand is among its neighbours, as the share of nearby weight that belongs to
// shorter ones. The roots of all the furs go into one search structure in world space, so grooms
// with different surface matrices can be compared.
void computeSaliencies(const std::vector<YMavoFur*>& furs, float radius) {
    YMavoBVH::PointsPartition roots;
    std::vector<float> lengths;
    for (YMavoFur* fur : furs)
        for (const YMavoStrand* s : fur->strands())
            if (s->isEnabled()) {
                // The point carries its index into `lengths`, so a search hit still finds its
                // length whatever order the points end up in.
                roots.points.emplace_back(worldRoot(*s), static_cast<std::uint32_t>(lengths.size()));
                lengths.push_back(s->length());
            }
    roots.build(16);
    const float inv = float(1.0 / (double(radius) * double(radius)));
    for (YMavoFur* fur : furs) {
        auto* a = floatProperty(*fur, "Saliency",
                                YMavoStrandAttributes::GroomFile | YMavoStrandAttributes::Displayable |
                                    YMavoStrandAttributes::Renderable);
        // A fur whose "Saliency" has another type gets no values, but its strands still count as
        // neighbours of the others.
        if (!a) continue;
        const long count = long(fur->numStrands());
#pragma omp parallel
        {
            std::vector<YMavoBVH::SearchRecord> found;
            std::vector<std::pair<float, float>> pairs;
#pragma omp for schedule(static)
            for (long si = 0; si < count; ++si) {
                const YMavoStrand& s = *fur->strand(std::size_t(si));
                if (!s.isEnabled()) continue;
                const Yvec3<float> q = worldRoot(s);
                // A radius of 0 or less bounds nothing; every weight is then 0.
                if (roots.bvh.empty() ||
                    !YMavoBVH::FindNearest(found, roots, roots.bvh, &q.x, radius > 0.0f ? radius : 0.0f,
                                           kMaxSaliencyNeighbours, true)) {
                    a->value(std::size_t(si)) = 1.0f;
                    continue;
                }
                // The first record stands for the strand itself, and its length is looked up in
                // the list so that the equality test below compares identical floats.
                const float L0 = lengths[roots.points[std::size_t(found[0].index)].second];
                pairs.clear();
                for (const YMavoBVH::SearchRecord& r : found) {
                    const float t = 1.0f - r.distSq * inv;
                    // The weight falls from 1 at the root to 0 at the radius: at half the radius t
                    // is 0.75 and the weight 0.5625. Writing the test as t > 0 also turns a NaN,
                    // from a radius of 0, into weight 0.
                    pairs.emplace_back(lengths[roots.points[std::size_t(r.index)].second], t > 0.0f ? t * t : 0.0f);
                }
                std::sort(pairs.begin(), pairs.end());
                double S = 0.0, H = 0.0, J = 0.0;
                for (const auto& [length, weight] : pairs) {
                    S += weight;
                    // After the sort, J ends as the weight up to and including the last strand of
                    // length L0, and H as that strand's own weight.
                    if (length == L0) H = weight, J = S;
                }
                // Lengths 1, 2, 3 with weights 0.5, 1, 0.25 and L0 = 2 give S = 1.75, J = 1.5, H =
                // 1, so about 0.5 / 0.75 = 0.67. The small terms make a strand without neighbours
                // come out as 1 instead of 0 / 0.
                a->value(std::size_t(si)) = float((J - H + 1e-6) / (S - H + 1e-6));
            }
        }
    }
}

// The order matters: addIntrinsicProperties creates the first five as floats, with defaults taken
// by the same index, and the last three as vectors.
const char* const kIntrinsicPropertyNames[8] = {"naturalCurvature", "naturalTwisting",   "bendingStiffness",
                                                 "twistingStiffness", "rootFrame_m1_angle", "rootFrame_t",
                                                 "rootFrame_m1",      "rootFrame_m2"};

namespace {

// x / (|x| + FLT_MIN): a zero vector stays zero.
Yvec3<float> normalised(const Yvec3<float>& x) {
    return x / (x.length() + std::numeric_limits<float>::min());
}

// x reflected in the plane normal to e; a zero e (coincident vertices) reflects nothing.
Yvec3<float> reflected(const Yvec3<float>& x, const Yvec3<float>& e) {
    const float ee = y_dot(e, e);
    if (!(ee > 0.0f)) return x;
    return x - e * (2.0f * y_dot(x, e) / ee);
}

Yvec3<float> rootTangent(const Yvec3<float>* p, std::size_t n) {
    // With three or more points this is the one-sided second-order difference, which is exact on a
    // parabola: (0,0), (1,1), (2,4) give (2, 0), the true direction at the root, where p[1] - p[0]
    // would lean to (1, 1). Needs at least two points.
    return normalised(n > 2 ? p[1] * 4.0f - p[0] * 3.0f - p[2] : p[1] - p[0]);
}

}  // namespace

// Finds the direction about which the strand mainly bends and returns it as an angle in the m1, m2
// frame. `angle` is written only on success; a strand that is straight or has fewer than three
// points returns false.
bool rootCurvatureAngle(const Yvec3<float>* p, std::size_t n, const Yvec3<float>& m1, const Yvec3<float>& m2,
                        float& angle) {
    if (n < 3) return false;
    const Yvec3<float> t0 = rootTangent(p, n);
    // The y axis crossed with the tangent. A root tangent exactly along y makes this zero, so all
    // the samples vanish and the function returns false.
    const Yvec3<float> r0 = normalised(Yvec3<float>(t0.z, 0.0f, -t0.x));
    Yvec3<float> t = t0, r = r0;
    float s1 = 0.0f, s2 = 0.0f;
    double mrr = 0.0, mrb = 0.0, mbb = 0.0;
    for (std::size_t i = 0; i + 2 < n; ++i) {
        // Rotation-minimising transport by double reflection, then the curvature sample.
        const Yvec3<float> e = p[i + 1] - p[i];
        const Yvec3<float> tL = reflected(t, e), rL = reflected(r, e);
        const Yvec3<float> tn = normalised(p[i + 2] - p[i]);
        r = reflected(rL, tn - tL);
        t = tn;
        const Yvec3<float> b = y_cross(t, r);
        // The cross product of the neighbouring segment directions has the sine of the turn as its
        // length, so straight stretches contribute nothing.
        const Yvec3<float> k = y_cross(normalised(p[i + 2] - p[i + 1]), normalised(p[i + 1] - p[i]));
        const float ar = y_dot(k, r), ab = y_dot(k, b);
        s1 += ar;
        s2 += ab;
        const float c = std::sqrt(ar * ar + ab * ab);
        if (c > 0.0f) {
            // Adds the sample's outer product divided by its length, so that a sample weighs as
            // much as its bend and opposite signs reinforce rather than cancel. A sample of (0.3,
            // 0.4) has c = 0.5 and adds 0.18, 0.24 and 0.32.
            mrr += double(ar * ar / c);
            mrb += double(ar * ab / c);
            mbb += double(ab * ab / c);
        }
    }
    // The dominant axis of M: M^256 by eight squarings, each scaled back to a largest entry of 1.
    double a = mrr, bb = mrb, d = mbb;
    for (int k = 0; k < 8; ++k) {
        // Scaling before each squaring keeps the entries from overflowing or fading to zero. High
        // powers suppress the weaker axis: an eigenvalue ratio of 0.9 shrinks to about 2e-12. A
        // zero matrix has no axis and ends here.
        const double scale = std::max({std::fabs(a), std::fabs(bb), std::fabs(d)});
        if (!(scale > 0.0) || !std::isfinite(scale)) return false;
        a /= scale, bb /= scale, d /= scale;
        const double na = a * a + bb * bb, nb = a * bb + bb * d, nd = bb * bb + d * d;
        a = na, bb = nb, d = nd;
    }
    // The matrix is now close to a multiple of the axis times its transpose, so either column
    // points along the axis. The one with the larger diagonal entry is used because the other may
    // be nearly zero.
    double c1 = a >= d ? a : bb, c2 = a >= d ? bb : d;
    const double len = std::sqrt(c1 * c1 + c2 * c2);
    if (!(len > 0.0) || !std::isfinite(len)) return false;
    c1 /= len, c2 /= len;
    // An axis has no sign of its own, so the plain sum of the samples decides which way it points.
    if (double(s1) * c1 + double(s2) * c2 < 0.0) c1 = -c1, c2 = -c2;
    const Yvec3<float> dir = r0 * float(c1) + y_cross(t0, r0) * float(c2);
    // The inverse of the turn in addIntrinsicProperties, where the new m1 is m2 cos a - m1 sin a.
    // A direction equal to m1 gives atan2(-1, 0), about -1.5708.
    angle = std::atan2(-y_dot(dir, m1), y_dot(dir, m2));
    return true;
}

void addIntrinsicProperties(YMavoFur& fur, bool updateRootCurvature) {
    YMavoStrandAttributes& table = fur.attributes();
    const float scalarDefaults[5] = {0.2f, 0.0f, 8e-5f, 4e-5f, -1.5707964f};
    for (int k = 0; k < 8; ++k) {
        // Existing properties keep their values and type, so calling this again does not reset
        // painted ones.
        if (table.findAttribute(kIntrinsicPropertyNames[k])) continue;
        Attribute* a = k < 5 ? static_cast<Attribute*>(table.createAttribute<float>(kIntrinsicPropertyNames[k], 1,
                                                                                    scalarDefaults[k]))
                             : static_cast<Attribute*>(table.createAttribute<Yvec3<float>>(
                                   kIntrinsicPropertyNames[k], 1, Yvec3<float>(0.0f, 0.0f, 0.0f)));
        if (!a) continue;
        a->assignDefaultWeightedSumFun();
        a->setFlags(a->flags() | YMavoStrandAttributes::GroomFile | YMavoStrandAttributes::Paintable |
                    YMavoStrandAttributes::Displayable);
    }
    // Newly created attributes must have room for all the strands before the loop below writes by
    // strand index.
    table.updateNumStrands(fur.numStrands(), false);
    auto* angles = table.findAttributeAs<float>("rootFrame_m1_angle");
    auto* tangents = table.findAttributeAs<Yvec3<float>>("rootFrame_t");
    auto* normals1 = table.findAttributeAs<Yvec3<float>>("rootFrame_m1");
    auto* normals2 = table.findAttributeAs<Yvec3<float>>("rootFrame_m2");
    const std::size_t n = fur.numVerticesPerStrand();
    for (const YMavoStrand* strand : fur.strands()) {
        if (n < 2) break;
        const std::size_t i = strand->index();
        const Yvec3<float>* p = strand->vertices();
        const Yvec3<float> t = rootTangent(p, n);
        const Yvec3<float> N = strand->rootSubdMatrix().yAxis;
        // Builds the root frame from the tangent and the root matrix's y axis: m1 is perpendicular
        // to both, and m2 completes it.
        Yvec3<float> m1 = normalised(y_cross(N, t));
        Yvec3<float> m2 = y_cross(t, m1);
        if (angles) {
            float a = angles->value(i);
            // A failed fit leaves `a` at the stored angle, which is then applied as usual. The
            // default angle of -pi / 2 turns m1 onto itself.
            if (updateRootCurvature && rootCurvatureAngle(p, n, m1, m2, a)) angles->value(i) = a;
            const Yvec3<float> turned = m2 * std::cos(a) - m1 * std::sin(a);
            m1 = turned;
            m2 = y_cross(t, m1);
        }
        // A name that exists with another type came back null above and is skipped, while the
        // remaining frame properties are still refreshed on each call.
        if (tangents) tangents->value(i) = t;
        if (normals1) normals1->value(i) = m1;
        if (normals2) normals2->value(i) = m2;
    }
}

void removeIntrinsicProperties(YMavoFur& fur) {
    // Removes by name alone, so properties that existed before addIntrinsicProperties ran go too,
    // along with any painted values.
    for (const char* name : kIntrinsicPropertyNames) fur.attributes().deleteAttribute(name);
}

}  // namespace YMavoStrandProperties
