#pragma once
#include <QString>

// The refusal text of a result code (4, 5, 6); empty for codes without a text.
inline QString ResultCodeText(int code)
{
    switch (code) {
    case 4: return QStringLiteral("Операцията не е налична в тази версия на сървъра");
    case 5: return QStringLiteral("Невалидна операция към сървъра");
    case 6: return QStringLiteral("Timeout на команда. Моля, опитайте отново");
    default: return QString();
    }
}
