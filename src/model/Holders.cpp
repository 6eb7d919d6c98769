#include "model/Holders.h"

QString SanitizeFileName(const QString& name)
{
    QString s = name;
    // Only the last path component, for either separator.
    const qsizetype cut = qMax(s.lastIndexOf(QLatin1Char('/')), s.lastIndexOf(QLatin1Char('\\')));
    if (cut >= 0)
        s = s.mid(cut + 1);
    QString out;
    out.reserve(s.size());
    for (QChar c : s) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            continue;
        if (QStringLiteral("<>:\"|?*").contains(c))
            out.append(QLatin1Char('_'));
        else
            out.append(c);
    }
    // No leading dots (hidden files, "." and ".."), no trailing dots or blanks.
    while (!out.isEmpty() && (out.front() == QLatin1Char('.') || out.front().isSpace()))
        out.remove(0, 1);
    while (!out.isEmpty() && (out.back() == QLatin1Char('.') || out.back().isSpace()))
        out.chop(1);
    if (out.size() > 200)
        out.truncate(200);
    if (out.isEmpty())
        out = QStringLiteral("download");
    return out;
}
