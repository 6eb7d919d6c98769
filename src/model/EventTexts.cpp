#include "model/EventTexts.h"

#include "model/Controller.h"

TCardOutcome CardOutcome(quint8 cardState)
{
    switch (cardState) {
    case 1:
    case 2: return {QStringLiteral("картата пропусната"), 1};
    case 16: return {QString(), 2};
    case 17: return {QStringLiteral("картата спряна по Time зона"), 2};
    case 18: return {QStringLiteral("картата не е разрешена за този RFID четец"), 2};
    case 32: return {QStringLiteral("изтекъл абонамент!"), 2};
    case 33: return {QStringLiteral("пропусната абонаментна карта!"), 1};
    case 253: return {QStringLiteral("картата не е регистрирана за този RFID четец"), 2};
    case 254: return {QStringLiteral("картата спряна по Antipass-back!"), 2};
    default: return {QString(), 0};
    }
}

QList<TLogLine> ControllerStateLines(const TController& c, quint8 previous)
{
    QList<TLogLine> out;
    auto sync = [&] {
        if (c.LogsLately() != 0)
            out.append({QStringLiteral("Синхронизация с контролер %1 (%2) - завършена, добавени %3 нови събития")
                            .arg(c.IP(), c.Description(), QString::number(c.LogsLately())),
                        4});
    };
    const quint8 online = c.Online();
    if (online == 0) {
        out.append({QStringLiteral("Няма връзка с контролер %1:%2 (%3)")
                        .arg(c.IP(), QString::number(c.Port()), c.Description()),
                    3});
    } else if (previous == 2) {
        sync();
    } else if (online == 2) {
        out.append({QStringLiteral("Връзка с контролер: %1 (%2) осъществена").arg(c.IP(), c.Description()), 1});
        sync();
    } else {
        out.append({QStringLiteral("Грешни данни за контролер %1 (%2)").arg(c.IP(), c.Description()), 3});
    }
    return out;
}
