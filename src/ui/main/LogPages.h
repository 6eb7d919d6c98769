#pragma once
// The live event log: the look of each level, password masking, and the list
// models behind the five log pages and the details list. Each page keeps a
// bounded number of lines and drops the oldest first, so a client left
// running for weeks does not grow without end.
#include <QAbstractListModel>
#include <QAbstractTableModel>
#include <QColor>
#include <QString>
#include <QtGlobal>
#include <deque>
#include <vector>

// A colour written as 0x00BBGGRR (blue in the high byte, red in the low byte).
QColor WinColor(quint32 bgr);

// How a line of one level looks: the page it goes to beside page 0 (1..4, or
// 0 for page 0 only), its colour on page 0 and whether it is bold there.
struct TLogLevelStyle {
    int page = 0;
    QColor colour;
    bool bold = false;
};
// alternative: the alternative colour scheme (level 4 in yellow). Levels
// outside the table are plain black.
TLogLevelStyle LogLevelStyle(int level, bool alternative = false);

// Masks every secret of a text before it is shown or saved: the whole value of
// any member whose key is PASS, PASSWORD_ or ends in PASSWORD (any letter
// case) becomes ******, also when the value holds commas or escaped quotes,
// and also inside a JSON text that is itself a string value (escaped quotes).
QString HidePrivateData(const QString& what);

// Default number of lines a log page keeps.
constexpr int kDefaultLogLines = 10000;

// One log page: lines with their level; page 0 shows the level's colour and bold.
class TLogPageModel : public QAbstractListModel {
    Q_OBJECT
public:
    TLogPageModel(bool coloured, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    void append(const QString& text, int level);
    void clear();
    // Between beginBatch() and endBatch() appended lines wait and reach the
    // views as one insertion, and the oldest lines are dropped once at the end.
    void beginBatch() { m_batching = true; }
    void endBatch();
    int maxLines() const { return m_max; }
    // At least 1; lines beyond it are dropped, oldest first.
    void setMaxLines(int n);
    void setAlternativeColours(bool on) { m_alternative = on; }

    // Lines shown (lines of an open batch are not counted yet).
    qsizetype size() const { return qsizetype(m_lines.size()); }
    // Lines of the open batch, waiting for endBatch().
    qsizetype pendingLines() const { return qsizetype(m_pending.size()); }
    QString text(qsizetype i) const { return m_lines.at(size_t(i)).text; }
    int level(qsizetype i) const { return m_lines.at(size_t(i)).level; }
    // Page 0 as rich text (RTF) with colours and bold; the other pages as plain text.
    QByteArray toRtf() const;
    QByteArray toPlainText() const;
    // Length in characters of the longest line shown since the page was last cleared.
    qsizetype longestLine() const { return m_longest; }

private:
    struct Line {
        QString text;
        int level;
    };
    void trim();
    void flushPending();
    std::deque<Line> m_lines;
    std::vector<Line> m_pending;
    bool m_batching = false;
    qsizetype m_longest = 0;
    int m_max = kDefaultLogLines;
    bool m_coloured;
    bool m_alternative = false;
};

// The details list of vehicle entry and exit: newest row at the top; the
// last two columns (card number, row colour) are kept but never shown.
class TDetailsLogModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { colTime, colDevice, colName, colPlate, colAction, colCard, colColour, colCount };
    struct Row {
        QString time;
        QString device;
        QString name;
        QString plate;
        QString action;
        quint64 card = 0;
        quint32 colour = 0; // 0x00BBGGRR; 0 = the list's own background
    };
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

    void insertTop(const Row& row);
    void clear();
    // The column captions in the current language.
    void retranslate() { Q_EMIT headerDataChanged(Qt::Horizontal, 0, colCount - 1); }
    void setMaxLines(int n);
    // Rows inserted between the two calls reach the view as one insertion.
    void beginBatch() { m_batching = true; }
    void endBatch();
    qsizetype size() const { return qsizetype(m_rows.size()); }
    const Row& row(qsizetype i) const { return m_rows.at(size_t(i)); }

private:
    void trim();
    std::deque<Row> m_rows;
    std::vector<Row> m_pending; // oldest first
    bool m_batching = false;
    int m_max = kDefaultLogLines;
};
