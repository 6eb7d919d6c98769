/*
 * Parses dotted version texts into four unsigned numbers and compares them, so a missing part
 * counts as zero.
 */
#include "platform/ProgramVersion.h"

#include <QStringList>

namespace ProgramVersion {

std::optional<QList<quint32>> Parse(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    const QStringList parts = t.split(QLatin1Char('.'));
    if (parts.size() > 4)
        return std::nullopt;
    QList<quint32> out;
    for (const QString& p : parts) {
        // At most nine digits keeps toUInt inside quint32: 999999999 fits, while ten digits could
        // overflow.
        if (p.isEmpty() || p.size() > 9)
            return std::nullopt;
        for (QChar c : p)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
        out.append(p.toUInt());
    }
    while (out.size() < 4)
        out.append(0);
    return out;
}

bool IsNewer(const QString& offered, const QString& running)
{
    const auto o = Parse(offered);
    const auto r = Parse(running);
    if (!o || !r)
        return false;
    // QList compares element by element, so 2.1 becomes 2,1,0,0 and is below 2.1.0.1.
    return *o > *r;
}

} // namespace ProgramVersion
