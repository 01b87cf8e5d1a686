#include "YMavoBulkResize.h"

#include <atomic>
#include <cstdint>
#include <thread>

namespace YMavoStrandInternal {

void BulkResize::run() {
    if (m_jobs.empty()) return;
    for (const std::unique_ptr<AnyJob>& job : m_jobs) job->allocate();
    // Largest first, so that the longest memset starts at once.
    std::stable_sort(m_jobs.begin(), m_jobs.end(),
                     [](const std::unique_ptr<AnyJob>& a, const std::unique_ptr<AnyJob>& b) {
                         return a->bytes() > b->bytes();
                     });
    // 4 KiB is the smallest page size of the platforms served; larger pages are touched more
    // than once, which is harmless.
    constexpr std::uintptr_t kPage = 4096;
    std::vector<std::pair<std::uintptr_t, std::uintptr_t>> ranges;
    std::vector<std::size_t> pageStarts(1, 0), pieceStarts(1, 0);
    std::size_t total = 0;
    for (const std::unique_ptr<AnyJob>& job : m_jobs) {
        const std::pair<void*, std::size_t> bytes = job->newBytes();
        const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(bytes.first);
        ranges.emplace_back(begin, begin + bytes.second);
        pageStarts.push_back(
            pageStarts.back() +
            (bytes.second == 0 ? 0 : (begin + bytes.second - 1) / kPage - begin / kPage + 1));
        pieceStarts.push_back(pieceStarts.back() + job->pieces());
        total += job->bytes();
    }
    const long jobs = static_cast<long>(m_jobs.size());
    const long pages = static_cast<long>(pageStarts.back()), pieces = static_cast<long>(pieceStarts.back());
    // The job of a page or piece number.
    auto jobOf = [&](const std::vector<std::size_t>& starts, long i) {
        return static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), std::size_t(i)) -
                                        starts.begin() - 1);
    };
    auto touch = [&](long p) {
        const std::size_t j = jobOf(pageStarts, p);
        const std::uintptr_t page = (ranges[j].first / kPage + (std::size_t(p) - pageStarts[j])) * kPage;
        *reinterpret_cast<volatile unsigned char*>(page < ranges[j].first ? ranges[j].first : page) = 0;
    };
    // The largest array's pages are touched first; its memset then runs on one thread while the
    // others touch the rest and clear the other arrays, with no team barrier in between.
    const long largestPages = static_cast<long>(pageStarts[1]);
    constexpr long kPagesPerGrab = 256;
    std::atomic<long> nextPage{largestPages}, restTouched{0}, nextJob{1};
#pragma omp parallel if (total >= ParallelBytes)
    {
        // A zero byte into every new page of raw storage spreads the page faults over the threads.
#pragma omp for schedule(static)
        for (long p = 0; p < largestPages; ++p) touch(p);
#pragma omp single nowait
        m_jobs[0]->construct();
        for (long p = nextPage.fetch_add(kPagesPerGrab); p < pages; p = nextPage.fetch_add(kPagesPerGrab)) {
            const long end = std::min(p + kPagesPerGrab, pages);
            for (long q = p; q < end; ++q) touch(q);
            restTouched.fetch_add(end - p, std::memory_order_release);
        }
        // A memset may start only when every page of its array is touched.
        while (restTouched.load(std::memory_order_acquire) < pages - largestPages) std::this_thread::yield();
        for (long j = nextJob.fetch_add(1); j < jobs; j = nextJob.fetch_add(1))
            m_jobs[static_cast<std::size_t>(j)]->construct();
#pragma omp barrier
#pragma omp for schedule(dynamic, 16)
        for (long p = 0; p < pieces; ++p) {
            const std::size_t j = jobOf(pieceStarts, p);
            m_jobs[j]->piece(std::size_t(p) - pieceStarts[j]);
        }
        // Moved arrays give back their old storage on several threads at once.
#pragma omp for schedule(dynamic, 1)
        for (long j = 0; j < jobs; ++j) m_jobs[static_cast<std::size_t>(j)]->finish();
    }
    m_jobs.clear();
}

void AddAttribute(BulkResize& resize, YMavoStrandAttributes::AttributeInterface& attribute, std::size_t n,
                  std::size_t writtenFrom) {
    using Attributes = YMavoStrandAttributes;
    auto add = [&](auto& typed) { resize.add(typed.values(), n, typed.defaultValue(), writtenFrom); };
    if (attribute.dim() != 1) {
        attribute.updateNumStrands(n);
    } else if (attribute.typeId() == Attributes::TypeAffineMatrix) {
        // The root frame's type has a class but is not visited.
        add(static_cast<Attributes::Attribute<YMavoAffineMatrix<float>>&>(attribute));
    } else if (!Attributes::visit(attribute, add)) {
        attribute.updateNumStrands(n);
    }
}

}  // namespace YMavoStrandInternal
