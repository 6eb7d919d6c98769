#pragma once
// The result grids of the chronological query window as Qt models.
//
// TChronologicalModel holds the stays of the chronological report (mode 0)
// or the absences of the leave-reason report (mode 2), one compact row each,
// with the total and separator rows of mode 0. A row's kind (detail, total,
// separator) is its own field, answered with Report::RowKindRole on column 0:
// nothing tells rows apart by their text.
//
// Grouping (mode 0, fillStays): records are taken in order; a record whose
// entry and exit times are both "-", or whose name is "   ()" (a card holder
// the server no longer knows), is skipped. When the name changes, the group
// of the previous name is closed by a total row (the name, the total-time
// text in the exit-time column and the sum of the stays' minutes as h:mm)
// and a separator row; the last group is closed the same way. The number
// column counts every row, totals and separators included.
//
// Colours (Qt::BackgroundRole), unless a hand-entered pass colours the cell
// red with bold text: a separator row sky blue; the entry-time column light
// yellow; the exit-time and stay columns silver when the stay is "-" or
// empty, orange in a total row and green otherwise.
//
// Mode 2 (fillAbsences) has no grouping; its reason column is editable
// (setData with Qt::EditRole stores the text and emits reasonEdited).
#include "ui/reports/engine/ReportDefinition.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class TQueryChronological;
class TQueryLeaveReasons;

class TChronologicalModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Columns of both modes; mode 2 adds the reason and the hidden log ID.
    enum Column { ColNo, ColUser, ColRfidIn, ColTimeIn, ColRfidOut, ColTimeOut, ColStay, ColMarker, ColReason, ColLogId };

    struct Row {
        Report::RowKind kind = Report::RowKind::Detail;
        bool handIn = false, handOut = false;
        QString name, rfidIn, timeIn, rfidOut, timeOut, stay, reason;
        qint64 logId = 0;
    };

    // mode 0: stays with totals; mode 2: absences with reasons.
    explicit TChronologicalModel(int mode, QObject* parent = nullptr);
    int mode() const { return m_mode; }

    // Replaces the rows with the grouped stays; returns the number of card
    // holders (groups closed). totalTimeText is the exit-time text of a total row.
    int fillStays(const std::vector<const TQueryChronological*>& records, const QString& totalTimeText);
    // Replaces the rows with the absences that pass the filter (onlyInWorktime:
    // those that began in working time).
    void fillAbsences(const std::vector<const TQueryLeaveReasons*>& records, bool onlyInWorktime);
    void clear();

    const Row& row(int r) const { return m_rows[size_t(r)]; }
    int rows() const { return int(m_rows.size()); }
    // The sum of minutes as a total row shows it: whole hours, ":" and two-digit minutes.
    static QString TotalText(quint64 minutes);
    // True for a record the report never shows.
    static bool Skipped(const QString& name, const QString& timeIn, const QString& timeOut);

    // The column headers (texts fetched on every call, so they follow the language).
    void setHeaders(const QStringList& headers);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // Colours of the grid (Windows colour values 0x00BBGGRR turned into QColor).
    static QColor SkyBlue() { return QColor(0xA6, 0xCA, 0xF0); }
    static QColor LightYellow() { return QColor(0xFF, 0xFF, 0xB7); }
    static QColor Silver() { return QColor(0xC0, 0xC0, 0xC0); }
    static QColor Orange() { return QColor(0xFF, 0x80, 0x40); }
    static QColor MoneyGreen() { return QColor(0xC0, 0xDC, 0xC0); }
    static QColor HandRed() { return QColor(0xFF, 0x00, 0x00); }

signals:
    // The operator finished editing the reason of row r.
    void reasonEdited(int row, const QString& text);

private:
    QString text(const Row& r, int column, int rowIndex) const;
    bool handCell(const Row& r, int column) const;

    int m_mode;
    std::vector<Row> m_rows;
    QStringList m_headers;
};

// A plain grid of texts (the subscription grids): one QStringList per row.
class TTextTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TTextTableModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}
    void setHeaders(const QStringList& headers);
    void setRows(std::vector<QStringList> rows);
    void clear() { setRows({}); }
    // Columns shown right-aligned (numbers).
    void setNumberColumns(const QList<int>& columns) { m_numbers = columns; }
    QString cell(int row, int column) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<QStringList> m_rows;
    QStringList m_headers;
    QList<int> m_numbers;
};
