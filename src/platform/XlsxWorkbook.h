#pragma once
// A small writer of .xlsx workbooks: sheets with typed cells (text, number,
// date and time), column widths, a bold style and frozen top rows.
//
// The workbook is written to a temporary file beside the target and moved
// over it only by commit(), so a failed or abandoned export never leaves a
// half-written file under the chosen name (nor replaces an older one). The
// destructor discards whatever was not committed. Every error is kept: after
// the first one the writes do nothing and commit() fails with its text.
#include <QDateTime>
#include <QString>
#include <memory>
#include <vector>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

class TXlsxWorkbook {
public:
    explicit TXlsxWorkbook(const QString& fileName);
    ~TXlsxWorkbook();
    TXlsxWorkbook(const TXlsxWorkbook&) = delete;
    TXlsxWorkbook& operator=(const TXlsxWorkbook&) = delete;

    class Sheet {
    public:
        // Widths in characters, as spreadsheet programs count them.
        void setColumnWidth(int column, double width);
        void writeText(int row, int column, const QString& text, bool bold = false);
        void writeNumber(int row, int column, double value, bool bold = false);
        // A date and time cell shown as "dd.mm.yyyy hh:mm:ss"; an invalid
        // date-time leaves the cell empty.
        void writeDateTime(int row, int column, const QDateTime& value);
        // The first rows stay in view while the rest scrolls.
        void freezeRows(int rows);

    private:
        friend class TXlsxWorkbook;
        Sheet(TXlsxWorkbook* book, lxw_worksheet* sheet) : m_book(book), m_sheet(sheet) {}
        bool cellOk(int row, int column);
        TXlsxWorkbook* m_book;
        lxw_worksheet* m_sheet;
    };

    // A new sheet (an empty name gives "Sheet1", "Sheet2", ...). The sheet
    // lives as long as the workbook.
    Sheet& addSheet(const QString& name = QString());

    bool ok() const { return m_error.isEmpty(); }
    QString errorString() const { return m_error; }
    // Closes the workbook and puts it under the file name. False (with
    // errorString()) when anything failed; the target is then unchanged.
    bool commit();

private:
    void fail(const QString& what, int code);
    lxw_format* bold();
    lxw_format* dateTime();

    QString m_fileName;
    QString m_tempName;
    lxw_workbook* m_book = nullptr;
    lxw_format* m_bold = nullptr;
    lxw_format* m_dateTime = nullptr;
    std::vector<std::unique_ptr<Sheet>> m_sheets;
    QString m_error;
    bool m_done = false;
};
