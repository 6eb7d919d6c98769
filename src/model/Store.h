#pragma once
// The store of what the windows show live: the card holders (UserList.h) and
// the controllers (Controller.h). Everything that changes them after an answer
// or a pushed event goes through the operations below, and each says what
// changed; the views are models that listen. One per process: Store().
#include "model/MessageQueue.h"

#include <QObject>
#include <QString>
#include <QtGlobal>

class TController;
class TUser;

class TStore : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // --- Card holders -------------------------------------------------------
    // An answer is about to replace the user list, and has replaced it (the
    // reader has refiltered it). Views reset between the two.
    void usersReplacing() { Q_EMIT usersAboutToChange(); }
    void usersReplaced() { Q_EMIT usersChanged(); }
    // A pushed change: adds, replaces (adds when unknown) or removes the user
    // and filters the view again. Returns the log line of the change (empty
    // for a removal of an unknown user or an unknown action).
    QString applyUserChange(TQueueAction action, const TUser& user);
    // A card read let its holder through: the holder's direction changes.
    void setDirectionByCard(quint8 direction, quint64 card);

    // --- Controllers ----------------------------------------------------------
    void controllersReplacing() { Q_EMIT controllersAboutToChange(); }
    void controllersReplaced() { Q_EMIT controllersChanged(); }
    // A pushed change of a controller's settings; the log line and its level
    // (level 3 for a controller that could not be configured).
    struct TChangeLine {
        QString text;
        int level = 1;
    };
    QList<TChangeLine> applyControllerChange(TQueueAction action, const TController& controller);
    // The new state of a controller (connection and inputs).
    void setControllerState(quint32 id, quint8 online) { Q_EMIT controllerStateChanged(id, online); }
    // Stores the state a controller reported and returns the one stored before
    // (255 when none yet, or when the controller is not in the list).
    quint8 takeLastOnline(quint32 id, quint8 online);

Q_SIGNALS:
    // The filtered user list is about to change and has changed (count, order
    // or content); nothing reads it between the two.
    void usersAboutToChange();
    void usersChanged();
    // One user of the filtered list changed in place (its row there).
    void userRowChanged(qsizetype row);
    void controllersAboutToChange();
    void controllersChanged();
    void controllerStateChanged(quint32 id, quint8 online);
};

TStore& Store();
