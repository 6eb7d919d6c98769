#pragma once
// Equality of two short byte runs of the same length without a library call
// (keys and short texts of an answer): overlapping 8- and 4-byte loads, all
// within both runs.
#include <QtGlobal>
#include <cstring>

inline bool SameBytes(const char* a, const char* b, size_t n)
{
    const auto load8 = [](const char* p) {
        quint64 v;
        std::memcpy(&v, p, 8);
        return v;
    };
    const auto load4 = [](const char* p) {
        quint32 v;
        std::memcpy(&v, p, 4);
        return v;
    };
    if (n >= 8) {
        size_t i = 0;
        for (; i + 8 <= n; i += 8)
            if (load8(a + i) != load8(b + i))
                return false;
        return i == n || load8(a + n - 8) == load8(b + n - 8);
    }
    if (n >= 4)
        return load4(a) == load4(b) && load4(a + n - 4) == load4(b + n - 4);
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}
