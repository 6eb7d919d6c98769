/*
 * Applies answers and pushed changes to the shared card-holder and controller lists, and tells the
 * views through signals. Each change is bracketed: an about-to-change signal before the lists are
 * touched and a changed signal after. Both are sent even when the action ends up doing nothing, so
 * listening models always get a matched pair. Controller changes return log lines with a level,
 * and user changes return one line. Store() gives the one instance that every caller uses.
 */
#include "model/Store.h"
#include "platform/ResStrings.h"

#include "model/Controller.h"
#include "model/ControllerDigitalInputs.h"
#include "model/User.h"
#include "model/UserList.h"

QString TStore::applyUserChange(TQueueAction action, const TUser& u)
{
    QString line;
    // Sent before any list is touched, so views reset before the rows they show move or go away.
    Q_EMIT usersAboutToChange();
    switch (action) {
    case qaAdd:
        AddUserToLists(u);
        PlaceUserInFilteredList(u.ID());
        line = ResStr(Rs::UserAdded).arg(u.FullName());
        break;
    case qaEdit:
        // A user this client never had is added rather than lost.
        if (FindUserIndex(u.ID()) < 0)
            AddUserToLists(u);
        else
            ReplaceUserInLists(u);
        PlaceUserInFilteredList(u.ID());
        line = ResStr(Rs::UserEdited).arg(u.FullName());
        break;
    case qaDelete: {
        QString message;
        // The removal gives the user's former index, or a value below zero for an unknown user.
        // The message it filled is kept only in the first case, so an unknown user yields an empty
        // line.
        if (RemoveUserFromLists(u, message) >= 0)
            line = message;
        break;
    }
    default:
        break;
    }
    // Only the changed user is placed again (a pushed change among 100,000
    // holders must not filter and sort them all); the view is shown once.
    Q_EMIT usersChanged();
    return line;
}

void TStore::setDirectionByCard(quint8 direction, quint64 card)
{
    const qsizetype row = SetUserDirectionByCard(direction, card);
    // Only a holder found by card gives a row (0 or above), and only that row is refreshed. An
    // unknown card emits nothing.
    if (row >= 0)
        Q_EMIT userRowChanged(row);
}

QList<TStore::TChangeLine> TStore::applyControllerChange(TQueueAction action, const TController& c)
{
    QList<TChangeLine> lines;
    // Built from the incoming controller. A deletion instead logs the address of the stored
    // controller, which may differ.
    const QString address = c.IP() + QLatin1Char(':') + QString::number(c.Port());
    auto& list = ControllerList();
    const qsizetype at = FindControllerIndex(c.ID());
    Q_EMIT controllersAboutToChange();
    switch (action) {
    case qaAdd:
        lines.append({ResStr(Rs::ControllerAdded).arg(address)});
        // The list keeps its own clone, never the caller's object.
        list.append(c.Clone());
        break;
    case qaEdit:
        if (at >= 0)
            list.replace(at, c.Clone());
        else
            list.append(c.Clone());
        lines.append({ResStr(Rs::ControllerEdited).arg(address)});
        break;
    case qaDelete:
        if (at >= 0) {
            const TController* old = list.at(at);
            lines.append({ResStr(Rs::ControllerRemoved)
                              .arg(old->IP() + QLatin1Char(':') + QString::number(old->Port()))});
            list.removeAt(at);
        }
        // Runs even when the controller was not in the list. Only the first input entry with the
        // same ID is removed.
        for (qsizetype i = 0; i < DigitalInputList().size(); ++i) {
            if (qint64(DigitalInputList().at(i)->ID) == qint64(c.ID())) {
                DigitalInputList().removeAt(i);
                break;
            }
        }
        break;
    case qaError:
        // Level 3 marks a controller that could not be configured. Every other line keeps the
        // default level 1.
        lines.append({ResStr(Rs::ControllerSaveError)
                          .arg(c.IP(), c.Description()),
                      3});
        break;
    default:
        break;
    }
    Q_EMIT controllersChanged();
    return lines;
}

quint8 TStore::takeLastOnline(quint32 id, quint8 online)
{
    const qsizetype at = FindControllerIndex(id);
    // An unknown ID stores nothing.
    if (at < 0)
        return 255;
    TController* c = ControllerList().at(at);
    const quint8 previous = c->LastOnline();
    c->setLastOnline(online);
    return previous;
}

TStore& Store()
{
    // Created on the first call and kept until the process ends.
    static TStore store;
    return store;
}
