/*
 * Maps card-read states to the words and colours the main window shows, maps a customer variant to
 * its feature bits, and adds percentages from a file to the caption. The functions hold no state.
 * Each switch yields a value for every input, falling back to an empty word or zero for states it
 * does not list.
 */
#include "ui/main/MainTexts.h"
#include "platform/ResStrings.h"

#include "model/Controller.h"
#include "ui/worktime/PercentFile.h"

#include <QFile>
#include <QFileInfo>


TCardWord CardPopupWord(quint8 cardState, quint8 direction)
{
    // States 1 and 2 read as entry or exit by direction: direction 1 is entry and any other value
    // is exit. Blue marks the states 1, 2 and 33, and red marks the rest, including the default
    // case, whose empty word hides the pop-up.
    const QColor blue(Qt::blue);
    const QColor red(Qt::red);
    switch (cardState) {
    case 1:
    case 2: return {direction == 1 ? ResStr(Rs::WordEntry) : ResStr(Rs::WordExit), blue};
    case 16: return {ResStr(Rs::WordUnknown), red};
    case 17: return {ResStr(Rs::WordTimeZone), red};
    case 18: return {ResStr(Rs::WordForbidden), red};
    case 32: return {ResStr(Rs::WordSubscriptionExpired), red};
    case 33: return {ResStr(Rs::WordSubscription), blue};
    case 253: return {ResStr(Rs::WordNotRegistered), red};
    case 254: return {QStringLiteral("ANTIPASSBACK"), red};
    default: return {QString(), red};
    }
}

TDetailsAction DetailsAction(quint8 cardState, quint8 direction, qint32 timezone)
{
    // Uses the same states as CardPopupWord, but states 1 and 2 take the confirmed wording when
    // timezone is 2. State 16 is the only case that returns a non-zero row colour.
    switch (cardState) {
    case 1:
    case 2:
        if (timezone == 2)
            return {direction == 1 ? ResStr(Rs::ConfirmedEntry) : ResStr(Rs::ConfirmedExit), 0};
        return {direction == 1 ? ResStr(Rs::Entry) : ResStr(Rs::Exit), 0};
    case 16: return {ResStr(Rs::WordUnknown), 255};
    case 17: return {ResStr(Rs::WordTimeZone), 0};
    case 18: return {ResStr(Rs::WordForbidden), 0};
    case 32: return {ResStr(Rs::WordSubscriptionExpired), 0};
    case 33: return {ResStr(Rs::WordSubscription), 0};
    case 253: return {ResStr(Rs::WordNotRegistered), 0};
    case 254: return {QStringLiteral("ANTIPASSBACK"), 0};
    default: return {QString(), 0};
    }
}

bool DetailsSound(quint8 cardState)
{
    // Every state other than 1, 2 and 33 sounds, including states that neither table names.
    return cardState != 1 && cardState != 2 && cardState != 33;
}


quint16 ClientVariantFlagsOf(qint32 v)
{
    // Several variants share one set: 5, 7, 12, 13, 15 and 99 all give 0x0030. The values are
    // returned as they stand.
    switch (v) {
    case 1: return 0x0081;
    case 2: return 0x0002;
    case 3: return 0x0004;
    case 4: return 0x0010;
    case 5:
    case 7:
    case 12:
    case 13:
    case 15:
    case 99: return 0x0030;
    case 6: return 0x0040;
    case 9: return 0x0100;
    case 10: return 0x0230;
    case 16: return 0x0420;
    default: return 0;
    }
}

QString CaptionWithPercentages(const QString& original, const QString& fileName)
{
    // The same reading as the work-time report's, so the caption never shows
    // a percentage the report does not use.
    const WorkTime::TPercentages p = WorkTime::ReadPercentFile(fileName);
    if (p.overtime == 100 && p.restDay == 100)
        return original;
    return original + ResStr(Rs::CaptionPercentages).arg(p.overtime).arg(p.restDay);
}
