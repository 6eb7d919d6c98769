#pragma once
// Interim views of the main window's central area: the users (screen names of
// the filtered list) and the controller grid with its state columns. They
// read the lists of the store and follow its change signals; they are
// replaced by the full user views and controller panel.
#include <QAbstractListModel>
#include <QAbstractTableModel>
#include <vector>

class TUsersViewModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit TUsersViewModel(QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // The filtered list changed (count or order). Between beginChange() and
    // refresh() the view does not read it.
    void beginChange();
    void refresh();
    // One user of the filtered list changed in place.
    void refreshRow(qsizetype row);

private:
    bool m_resetting = false;
};

class TControllerGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { colNo, colIP, colPort, colDescription, colID, colStatus, colOnline, colCount };
    explicit TControllerGridModel(QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

    // Rebuilds the rows from ControllerList; every row shows "OK" until its state changes.
    void load();
    // Shows a new state for the first row of this controller; true when the row changed.
    bool UpdateControllerOnline(quint32 id, quint8 value);
    // The texts of the grid in the current language.
    void retranslate();

private:
    struct Row {
        quint32 id;
        QString ip;
        quint16 port;
        QString description;
        quint8 online;
        bool reported;    // a state arrived since loading ("OK" until then)
        quint8 shown = 2; // the last state 0..2 shown in the status column
    };
    static QString statusText(const Row& r);
    std::vector<Row> m_rows;
};
