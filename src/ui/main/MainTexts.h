#pragma once
// What the main window writes for pushed card and controller events, the
// customer-variant feature set and the caption. Plain functions, so every
// state of the tables can be checked without a window.
#include <QColor>
#include <QList>
#include <QString>
#include <QtGlobal>

class TController;

// The outcome of a card read by its card state: the text of the log line and
// the level it is written at. State 16 (unknown card) has a line of its own;
// states without an outcome give an empty text at level 0.
struct TCardOutcome {
    QString text;
    int level = 0;
};
TCardOutcome CardOutcome(quint8 cardState);
// States 1 and 2: the controller let the card through.
inline bool CardLetThrough(quint8 cardState)
{
    return cardState == 1 || cardState == 2;
}

// The word of the card pop-up and its colour; an empty word hides it.
struct TCardWord {
    QString word;
    QColor colour;
};
TCardWord CardPopupWord(quint8 cardState, quint8 direction);

// The action word of a details row and its row colour (0x00BBGGRR, 0 = none).
// timezone 2 marks an entry or exit the operator confirmed.
struct TDetailsAction {
    QString word;
    quint32 colour = 0;
};
TDetailsAction DetailsAction(quint8 cardState, quint8 direction, qint32 timezone);
// True when a card of this state sounds the alarm in the details list.
bool DetailsSound(quint8 cardState);

// The lines written when a controller reports its state: online is the new
// value, previous the value stored before it (255 when none yet). Each line
// with its level.
struct TLogLine {
    QString text;
    int level = 0;
    bool operator==(const TLogLine&) const = default;
};
QList<TLogLine> ControllerStateLines(const TController& event, quint8 previous);

// The 16-bit feature set of a customer variant; 0 for a variant without one.
quint16 ClientVariantFlagsOf(qint32 clientVariant);

// The caption completed from the percentages file (two lines: overtime and
// rest-day percentage, each 100 when missing or not a number). A missing file
// is created empty. Always built from original, so the suffix is added once.
QString CaptionWithPercentages(const QString& original, const QString& fileName);
