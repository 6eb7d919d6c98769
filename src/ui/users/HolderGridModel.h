#pragma once
// A grid of numbered rows ("№", a name, a hidden ID): the card holders or the
// shifts the departments and job-positions windows list on either side.
//
// Rows can be dragged (the selected rows' IDs travel with the grid's number)
// and the grid accepts rows dragged from the other grid; it reports the drop
// and changes nothing itself.
#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QStringList>

class QMimeData;

class THolderGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr const char* RowsMime = "application/x-quorvel-rows";
    enum Column { ColNo, ColName, ColId, ColumnCount };

    struct Row {
        int no = 0;
        QString name;
        qint64 id = 0;
    };

    // source: the number the grid's drags carry (1 left, 2 right).
    explicit THolderGridModel(int source, QObject* parent = nullptr);

    int source() const { return m_source; }
    void setHeaders(const QStringList& headers);
    void setRows(QList<Row> rows);
    const QList<Row>& rows() const { return m_rows; }
    qint64 idAt(int row) const { return m_rows.value(row).id; }
    // The first row whose name contains text (ignoring case); -1 when none.
    int findName(const QString& text) const;
    void setDropsEnabled(bool on) { m_dropsEnabled = on; }

    // The source grid and the IDs a drag carries; false when it is not one.
    static bool decodeRows(const QMimeData* data, int& source, QList<qint64>& ids);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }
    Qt::DropActions supportedDropActions() const override { return Qt::CopyAction; }
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

Q_SIGNALS:
    // Rows of another grid were dropped here.
    void rowsDropped(int source, const QList<qint64>& ids);

private:
    int m_source;
    QStringList m_headers;
    QList<Row> m_rows;
    bool m_dropsEnabled = true;
};
