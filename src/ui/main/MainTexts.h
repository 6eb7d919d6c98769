#pragma once
// How the main window shows card reads (pop-up word, details row), the
// customer-variant feature set and the caption. Plain functions, so every
// state of the tables can be checked without a window. The log lines of
// pushed events are in model/EventTexts.h.
#include "model/EventTexts.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QtGlobal>

class TController;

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

// The 16-bit feature set of a customer variant; 0 for a variant without one.
quint16 ClientVariantFlagsOf(qint32 clientVariant);

// The caption completed from the percentages file (two lines: overtime and
// rest-day percentage, each 100 when missing or not a number). A missing file
// is created empty. Always built from original, so the suffix is added once.
QString CaptionWithPercentages(const QString& original, const QString& fileName);
