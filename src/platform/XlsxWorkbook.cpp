/*
 * Writes the workbook through libxlsxwriter into a reserved temporary file beside the target. Each
 * Sheet keeps a pointer back to its workbook and checks the workbook's error state before every
 * write, so the first failure turns all later writes into no-ops. Formats are made on first use,
 * commit() closes the library's workbook and renames the file over the target, and the destructor
 * closes a workbook that was never committed and deletes its file.
 */
#include "platform/XlsxWorkbook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <xlsxwriter.h>

namespace {
// The limits of the format.
constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;
constexpr int kMaxTextLength = 32767;
} // namespace

TXlsxWorkbook::TXlsxWorkbook(const QString& fileName) : m_fileName(fileName)
{
    // A name reserved in the target's folder, so the final move is a rename
    // within one file system.
    const QFileInfo target(fileName);
    // QTemporaryFile fills in the XXXXXX, so "/data/r.xlsx" reserves a hidden name like
    // "/data/.r.xlsx.<random>.part".
    QTemporaryFile reserve(target.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX.part").arg(target.fileName())));
    // The reserved file must outlive this local object; the destructor removes it unless commit()
    // renamed it.
    reserve.setAutoRemove(false);
    if (!reserve.open()) {
        m_error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(fileName), reserve.errorString());
        return;
    }
    m_tempName = reserve.fileName();
    // Closed so the library can open the same name itself.
    reserve.close();
    // On failure m_book stays null: sheets still get added but never write, and commit() reports
    // the error.
    m_book = workbook_new(QFile::encodeName(m_tempName).constData());
    if (!m_book)
        m_error = QStringLiteral("%1: cannot start a workbook").arg(QDir::toNativeSeparators(fileName));
}

TXlsxWorkbook::~TXlsxWorkbook()
{
    if (m_book) {
        // Closing is the only way to free it; what it wrote is removed below.
        workbook_close(m_book);
        m_book = nullptr;
    }
    if (!m_done && !m_tempName.isEmpty())
        QFile::remove(m_tempName);
}

void TXlsxWorkbook::fail(const QString& what, int code)
{
    // Only the first error is kept, since later failures usually follow from it.
    if (m_error.isEmpty())
        m_error = QStringLiteral("%1: %2").arg(what, QString::fromUtf8(lxw_strerror(lxw_error(code))));
}

lxw_format* TXlsxWorkbook::bold()
{
    // Made once and shared by every bold cell; when it cannot be made, the cells are written
    // without a format.
    if (!m_bold && m_book) {
        m_bold = workbook_add_format(m_book);
        if (m_bold)
            format_set_bold(m_bold);
    }
    return m_bold;
}

lxw_format* TXlsxWorkbook::dateTime()
{
    if (!m_dateTime && m_book) {
        m_dateTime = workbook_add_format(m_book);
        if (m_dateTime)
            format_set_num_format(m_dateTime, "dd.mm.yyyy hh:mm:ss");
    }
    return m_dateTime;
}

TXlsxWorkbook::Sheet& TXlsxWorkbook::addSheet(const QString& name)
{
    lxw_worksheet* s = nullptr;
    if (m_book && ok()) {
        // Names are cut to 31 characters, the format's limit for sheet names.
        const QByteArray n = name.left(31).toUtf8();
        s = workbook_add_worksheet(m_book, name.isEmpty() ? nullptr : n.constData());
        if (!s)
            m_error = QStringLiteral("cannot add the sheet \"%1\"").arg(name);
    }
    // A Sheet is returned even when no worksheet was made; cellOk() then refuses its writes.
    // unique_ptr keeps earlier references valid as the vector grows.
    m_sheets.push_back(std::unique_ptr<Sheet>(new Sheet(this, s)));
    return *m_sheets.back();
}

bool TXlsxWorkbook::Sheet::cellOk(int row, int column)
{
    if (!m_sheet || !m_book->ok())
        return false;
    // Rows run 0 to 1048575 and columns 0 to 16383, so row 1048576 records an error and stops all
    // later writes.
    if (row < 0 || row >= kMaxRows || column < 0 || column >= kMaxColumns) {
        m_book->fail(QStringLiteral("cell %1,%2").arg(row).arg(column), LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE);
        return false;
    }
    return true;
}

void TXlsxWorkbook::Sheet::setColumnWidth(int column, double width)
{
    // Row 0 is passed only so the column bound is checked.
    if (!cellOk(0, column))
        return;
    if (const lxw_error e = worksheet_set_column(m_sheet, lxw_col_t(column), lxw_col_t(column), width, nullptr))
        m_book->fail(QStringLiteral("column %1").arg(column), e);
}

void TXlsxWorkbook::Sheet::writeText(int row, int column, const QString& text, bool bold)
{
    if (!cellOk(row, column))
        return;
    // A longer text would refuse the whole cell: it is cut at the limit.
    const QByteArray bytes = (text.size() > kMaxTextLength ? text.left(kMaxTextLength) : text).toUtf8();
    if (const lxw_error e = worksheet_write_string(m_sheet, lxw_row_t(row), lxw_col_t(column), bytes.constData(),
                                                   bold ? m_book->bold() : nullptr))
        m_book->fail(QStringLiteral("cell %1,%2").arg(row).arg(column), e);
}

void TXlsxWorkbook::Sheet::writeNumber(int row, int column, double value, bool bold)
{
    if (!cellOk(row, column))
        return;
    if (const lxw_error e = worksheet_write_number(m_sheet, lxw_row_t(row), lxw_col_t(column), value,
                                                   bold ? m_book->bold() : nullptr))
        m_book->fail(QStringLiteral("cell %1,%2").arg(row).arg(column), e);
}

void TXlsxWorkbook::Sheet::writeDateTime(int row, int column, const QDateTime& value)
{
    // An invalid date-time skips the cell without recording an error.
    if (!cellOk(row, column) || !value.isValid())
        return;
    const QDate d = value.date();
    const QTime t = value.time();
    // The format's calendar starts in 1900.
    if (d.year() < 1900 || d.year() > 9999)
        return;
    // Milliseconds become fractional seconds: 12:30:45.250 gives 45.25.
    lxw_datetime dt{d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second() + t.msec() / 1000.0};
    if (const lxw_error e = worksheet_write_datetime(m_sheet, lxw_row_t(row), lxw_col_t(column), &dt,
                                                     m_book->dateTime()))
        m_book->fail(QStringLiteral("cell %1,%2").arg(row).arg(column), e);
}

void TXlsxWorkbook::Sheet::freezeRows(int rows)
{
    // Out-of-range counts are ignored without an error; freezeRows(1) keeps row 0 in view.
    if (m_sheet && m_book->ok() && rows > 0 && rows < kMaxRows)
        worksheet_freeze_panes(m_sheet, lxw_row_t(rows), 0);
}

bool TXlsxWorkbook::commit()
{
    // A repeated commit() returns the same result without writing again.
    if (m_done)
        return ok();
    if (!m_book) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("the workbook was already closed");
        return false;
    }
    const lxw_error e = workbook_close(m_book);
    // Cleared first, so the destructor never closes the workbook a second time.
    m_book = nullptr;
    if (e != LXW_NO_ERROR)
        fail(QDir::toNativeSeparators(m_fileName), e);
    // An earlier write error also stops here; the target stays untouched and the destructor
    // deletes the temporary file.
    if (!ok())
        return false;
    // rename() replaces an existing file in one step.
    if (std::rename(QFile::encodeName(m_tempName).constData(), QFile::encodeName(m_fileName).constData()) != 0) {
        m_error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(m_fileName), QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // Marks the temporary name as used, so the destructor does not remove it.
    m_done = true;
    return true;
}
