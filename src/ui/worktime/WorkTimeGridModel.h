#pragma once
// The result grids of the work-time report: rows of texts with a background
// and text colour per cell (WorkTimeFigures.h builds them), an employee's
// total row marked for the report engine, and a sort value per cell so
// that a click on a header sorts minutes and hours as numbers.
#include "ui/worktime/WorkTimeFigures.h"

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

class TWorkTimeGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int SortRole = Qt::UserRole + 1;

    explicit TWorkTimeGridModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    // Replaces headers and rows at once.
    void reset(const QStringList& headers, WorkTime::Rows rows);
    void setRows(WorkTime::Rows rows);
    void setHeaders(const QStringList& headers);
    void setAlignment(int column, Qt::Alignment alignment);
    // Columns that sort by their minutes (the rows' sort values).
    void setNumericColumns(const QList<int>& columns) { m_numeric = columns; }

    const WorkTime::Rows& rows() const { return m_rows; }
    const WorkTime::Row& row(int r) const { return m_rows.at(size_t(r)); }
    QStringList headers() const { return m_headers; }
    QString cell(int row, int column) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    WorkTime::Rows m_rows;
    QStringList m_headers;
    QList<Qt::Alignment> m_alignment;
    QList<int> m_numeric;
};
