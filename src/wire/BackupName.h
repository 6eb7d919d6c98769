#pragma once
// The description of a database backup: the server makes it part of the copy's
// file name (description, "_", a time stamp, ".db"), so it is held to a small
// set of characters that cannot lead out of the backup folder or hide the file.
// The client checks it before sending and the server checks it again.
#include <QString>

namespace BackupName {

inline constexpr int kMaxDescription = 100;

// 1 to 100 characters: letters, digits, blanks, "-", "_" and "."; neither a
// dot nor a blank first, no blank last.
inline bool IsSafeDescription(const QString& text)
{
    if (text.isEmpty() || text.size() > kMaxDescription)
        return false;
    if (text.front() == QLatin1Char('.') || text.front() == QLatin1Char(' ') || text.back() == QLatin1Char(' '))
        return false;
    for (const QChar c : text) {
        if (c.isHighSurrogate() || c.isLowSurrogate())
            return false;
        if (!c.isLetterOrNumber() && c != QLatin1Char(' ') && c != QLatin1Char('-') && c != QLatin1Char('_') &&
            c != QLatin1Char('.'))
            return false;
    }
    return true;
}

} // namespace BackupName
