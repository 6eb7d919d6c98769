#pragma once
#include <QString>
#include <QtGlobal>

// The signed-in operator.
struct TLoggedUser {
    qint32 ID = 0;          // 0 before sign-in; sent as ADMIN with every request
    QString UserName;       // at most 30 characters
    QString Password;       // kept only for local re-confirmation; never logged or stored
    QString AccessLevel;    // rights text, at most 35 characters
};
