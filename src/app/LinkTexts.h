#pragma once
#include "platform/ResStrings.h"

#include <QString>

// The refusal text of a result code (4, 5, 6); empty for codes without a text.
inline QString ResultCodeText(int code)
{
    switch (code) {
    case 4: return ResStr(Rs::NotAvailable);
    case 5: return ResStr(Rs::InvalidOperation);
    case 6: return ResStr(Rs::CommandTimeout);
    default: return QString();
    }
}

// What went wrong, for any code: its refusal text, else "Грешка <code>".
inline QString ResultFailureText(int code)
{
    const QString text = ResultCodeText(code);
    return text.isEmpty() ? ResStr(Rs::ErrorCode).arg(code) : text;
}
