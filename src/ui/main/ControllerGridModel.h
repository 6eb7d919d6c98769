#pragma once
// The controller grid KC: one row per controller of ControllerList, in list
// order, with its address, readers, state and the "events" check box. The
// grid keeps its own rows: a list answer rebuilds them, a pushed change of
// one controller patches its row, and a pushed state writes the state
// columns. The "events" boxes that are off are kept in the events file (one
// controller address per line).
#include "model/MessageQueue.h"

#include <QAbstractTableModel>
#include <QSet>
#include <QString>
#include <vector>

class TController;

class TControllerGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        colNo,
        colIP,
        colPort,
        colDescription,
        colReader1,
        colReader2,
        colReader3,
        colReader4,
        colID,
        colStatus,
        colOnline,
        colEvents,
        colCount
    };

    // eventsFile: where the addresses of the controllers whose events are
    // hidden are kept (empty: nowhere).
    explicit TControllerGridModel(const QString& eventsFile, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

    // Rebuilds the rows from ControllerList: every row shows "OK" and its box
    // on, then the boxes of the addresses in the events file go off (the
    // first row of each address).
    void load();
    // A pushed change of one controller, after the store applied it: adds,
    // rewrites or removes its row. An added or edited row shows the state
    // the record carries.
    void applyChange(TQueueAction action, const TController& controller);
    // Shows a new state for the first row of this controller; true when the row changed.
    bool UpdateControllerOnline(quint32 id, quint8 value);
    // False when the box of the first row with this address is off (an
    // address that is not in the grid shows its events).
    bool isEventVisible(const QString& address) const;
    // Turns the box of a row on or off and rewrites the events file.
    bool setEventsShown(int row, bool shown);
    quint32 idAt(int row) const;
    // -1 when no row has this ID.
    int rowOf(quint32 id) const;
    // The texts of the grid in the current language.
    void retranslate();

    // The addresses of the events file (empty lines skipped); an unreadable
    // or missing file gives none (a missing one is created empty).
    static QStringList readEventsFile(const QString& fileName, QString* error = nullptr);
    // Replaces the file with these addresses, one per line, or leaves it as
    // it was when it cannot be written.
    static bool writeEventsFile(const QString& fileName, const QStringList& addresses, QString* error = nullptr);

Q_SIGNALS:
    // The events file could not be read or written (the grid goes on).
    void eventsFileProblem(const QString& message);

private:
    struct Row {
        int no = 0; // the number shown in the first column
        quint32 id = 0;
        QString ip;
        quint16 port = 0;
        QString description;
        QString readers[4];
        quint8 online = 2;
        // The state word: "OK" after a load until a state arrives (-1),
        // then the word of the last state 0..2.
        int shown = -1;
        bool events = true;
    };
    static Row rowFrom(const TController& c);
    QString statusText(const Row& r) const;
    void saveEventsFile();

    QString m_eventsFile;
    // Addresses of the file that matched no row: kept when the file is
    // rewritten (the program folder may serve more than one installation).
    QStringList m_otherAddresses;
    // The file exists but could not be read: it is not overwritten.
    bool m_fileUnreadable = false;
    std::vector<Row> m_rows;
};
