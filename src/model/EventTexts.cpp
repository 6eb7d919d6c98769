/*
 * Maps card states and controller online values to log texts and their levels, filled from
 * resource strings and the controller's fields.
 */
#include "model/EventTexts.h"
#include "platform/ResStrings.h"

#include "model/Controller.h"

TCardOutcome CardOutcome(quint8 cardState)
{
    // States 1, 2 and 33 pass at level 1. State 16 has an empty text at level 2, since its caller
    // writes its own line. The other listed states are refusals at level 2.
    switch (cardState) {
    case 1:
    case 2: return {ResStr(Rs::CardPassed), 1};
    case 16: return {QString(), 2};
    case 17: return {ResStr(Rs::CardStoppedTimeZone), 2};
    case 18: return {ResStr(Rs::CardNotAllowedReader), 2};
    case 32: return {ResStr(Rs::SubscriptionExpired), 2};
    case 33: return {ResStr(Rs::SubscriptionPassed), 1};
    case 253: return {ResStr(Rs::CardNotRegisteredReader), 2};
    case 254: return {ResStr(Rs::CardStoppedAntipassback), 2};
    default: return {QString(), 0};
    }
}

QList<TLogLine> ControllerStateLines(const TController& c, quint8 previous)
{
    QList<TLogLine> out;
    auto sync = [&] {
        if (c.LogsLately() != 0)
            out.append({ResStr(Rs::SyncDone)
                            .arg(c.IP(), c.Description(), QString::number(c.LogsLately())),
                        4});
    };
    const quint8 online = c.Online();
    // Offline is reported whatever the previous value was. A previous value of 2 gives only the
    // sync line, and a new value of 2 logs the link and then the sync. For example, previous 255,
    // online 2 and LogsLately 5 give the link line at level 1, then sync at level 4.
    if (online == 0) {
        out.append({ResStr(Rs::NoLinkController)
                        .arg(c.IP(), QString::number(c.Port()), c.Description()),
                    3});
    } else if (previous == 2) {
        sync();
    } else if (online == 2) {
        out.append({ResStr(Rs::LinkController).arg(c.IP(), c.Description()), 1});
        sync();
    } else {
        out.append({ResStr(Rs::BadControllerData).arg(c.IP(), c.Description()), 3});
    }
    return out;
}
