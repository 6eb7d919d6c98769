#pragma once
// What is written to the event log for pushed card and controller events.
// Plain functions, so every state of the tables can be checked alone.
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

// The lines written when a controller reports its state: online is the new
// value, previous the value stored before it (255 when none yet). Each line
// with its level.
struct TLogLine {
    QString text;
    int level = 0;
    bool operator==(const TLogLine&) const = default;
};
QList<TLogLine> ControllerStateLines(const TController& event, quint8 previous);
