#pragma once
// The result names that name requests, in their fixed order. Every request
// the client sends carries one of them as its UID (followed by the caller's
// suffix where the request takes one).
#include <QString>
#include <array>
#include <string_view>

inline constexpr int kUidTableSize = 130;
extern const std::array<std::string_view, kUidTableSize> UID_TABLE;

// Position of name in UID_TABLE (0-based), -1 when it is not one of them.
int UidTableIndex(std::string_view name);
