/*
 * Wraps two Linux and glibc memory calls behind functions that compile to nothing on other
 * platforms.
 */
#include "platform/Allocator.h"

#include <cstdint>

#ifdef __GLIBC__
#include <malloc.h>
#endif
#ifdef __linux__
#include <sys/mman.h>
#endif

void PreferHugePages(const void* data, qsizetype bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kHuge = std::uintptr_t(2) << 20;
    if (!data || bytes < qsizetype(kHuge))
        return;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    // first rounds the start up to a 2 MB boundary and last rounds the end down. Data at 1 MB with
    // 5 MB of bytes gives the range from 2 MB to 6 MB.
    const std::uintptr_t first = (begin + kHuge - 1) & ~(kHuge - 1);
    const std::uintptr_t last = (begin + std::uintptr_t(bytes)) & ~(kHuge - 1);
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE); // advice only: a failure changes nothing
#else
    Q_UNUSED(data);
    Q_UNUSED(bytes);
#endif
}

void GiveBackFreeMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}
