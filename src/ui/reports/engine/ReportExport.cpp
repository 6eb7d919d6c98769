/*
 * Writes a report Definition to a file or a printer in one of six formats, in slices that can run
 * from the event loop or straight through. ExportJob picks one ExportWriter for the format. The
 * writer is opened once, then its work() is called with a row budget until it reports the end,
 * then it is committed; on an error or a cancel it is aborted instead. Each writer walks the
 * flattened rows by number, keeps its own cursor and reports done/total units for progress. The
 * plain-text and page writers count two passes, measuring or paginating first and writing second.
 * Text formats are buffered and written through QSaveFile, so the target file only appears on
 * commit.
 */
#include "ui/reports/engine/ReportExport.h"

#include "platform/DateTimeText.h"
#include "platform/ResStrings.h"
#include "platform/XlsxWorkbook.h"
#include "ui/reports/engine/ReportLayout.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <vector>

namespace Report {

// ------------------------------------------------------------ encodings

namespace {
// Code points for bytes 0x80 to 0xFF, indexed by byte minus 0x80; a 0 entry has no character.
// cp1251Byte searches only the first 64 entries, because it maps the upper half, the contiguous
// А..я block, by arithmetic.
const char16_t kCp1251High[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0000, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    // 0xC0-0xFF: А..я
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C,
    0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429,
    0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436,
    0x0437, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443,
    0x0444, 0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F};

// Maps one code point to its single byte. ASCII passes through, and U+0410 to U+044F map by offset
// (U+0416 gives 0xC6). Anything else is looked up in the first 64 table entries, giving 0x80 plus
// its index. A character with no byte becomes '?'.
char cp1251Byte(char32_t u)
{
    if (u < 0x80)
        return char(u);
    if (u >= 0x0410 && u <= 0x044F)
        return char(0xC0 + (u - 0x0410));
    // Linear search: at most 64 comparisons, and only for characters outside ASCII and the main
    // block.
    for (int i = 0; i < 64; ++i)
        if (kCp1251High[i] == u && u != 0)
            return char(0x80 + i);
    return '?';
}

// Every text export ends its lines with CR LF, whatever the encoding.
const QLatin1String kCrLf("\r\n");
} // namespace

// Turns text into bytes for a text file. The UTF-8 branch adds no byte order mark;
// TextFileWriter::open writes it. Otherwise each code point, not each UTF-16 unit, becomes exactly
// one byte, so a character outside the Basic Multilingual Plane yields one '?' rather than two.
QByteArray encode(const QString& text, Encoding e)
{
    if (e == Encoding::Utf8Bom)
        return text.toUtf8();
    QByteArray out;
    out.reserve(text.size());
    for (char32_t u : text.toUcs4())
        out.append(cp1251Byte(u));
    return out;
}

// The file suffix with its dot for a format; both CSV kinds share .csv. A value outside the switch
// gives an empty text.
QString extension(Format f)
{
    switch (f) {
    case Format::Pdf: return QStringLiteral(".pdf");
    case Format::Html: return QStringLiteral(".html");
    case Format::Xlsx: return QStringLiteral(".xlsx");
    case Format::Text: return QStringLiteral(".txt");
    case Format::CsvData:
    case Format::CsvAll: return QStringLiteral(".csv");
    }
    return QString();
}

// Line breaks and tabs become one blank; other control characters go.
static QString oneLine(const QString& text)
{
    QString out;
    out.reserve(text.size());
    // blank records that the last character written was a blank made from a break, so a run of
    // breaks collapses into one: "a\r\n\tb" gives "a b". A blank that is already in the text is
    // not merged.
    bool blank = false;
    for (const QChar ch : text) {
        if (ch == QLatin1Char('\r') || ch == QLatin1Char('\n') || ch == QLatin1Char('\t')) {
            if (!blank)
                out += QLatin1Char(' ');
            blank = true;
            continue;
        }
        blank = false;
        if (ch.category() == QChar::Other_Control)
            continue;
        out += ch;
    }
    return out;
}

// Quotes a CSV field only when it holds the separator ';' or a double quote, doubling each quote
// inside: a"b;c becomes "a""b;c". Line breaks are flattened by oneLine first, so a field never
// spans lines and needs no quoting for that.
QString csvCell(const QString& text)
{
    QString t = oneLine(text);
    if (t.contains(QLatin1Char(';')) || t.contains(QLatin1Char('"'))) {
        t.replace(QLatin1String("\""), QLatin1String("\"\""));
        return QLatin1Char('"') + t + QLatin1Char('"');
    }
    return t;
}

// The date in the title band of every export here: the definition's date, or today when that date
// is not valid, in the program's date format.
static QString printDate(const Definition& def)
{
    return DateTimeText::formatDate(def.printDate.isValid() ? def.printDate : QDate::currentDate());
}

// ------------------------------------------------------------ writers

class ExportWriter {
public:
    // Keeps a reference to def, so the Definition and its model must outlive the writer. m_rows,
    // built from the same definition, supplies the row count, kind, model index and cell text by
    // flat row number.
    explicit ExportWriter(const Definition& def) : m_def(def), m_rows(def) {}
    virtual ~ExportWriter() = default;
    // Call order: open once, then work repeatedly until it returns true, then commit; after a
    // failure or a cancel, abort discards the output. ExportJob::step checks error after every
    // work call, whatever work returned.
    virtual bool open() = 0;
    // Does about `rows` rows of work; true when everything is written.
    virtual bool work(int rows) = 0;
    virtual bool commit() = 0;
    virtual void abort() = 0;
    // Progress in writer-specific units: rows, or twice the rows for the two-pass writers.
    qint64 done = 0;
    qint64 total = 0;
    // Non-empty once anything has failed; ExportJob copies it into its own error.
    QString error;

protected:
    const Definition& m_def;
    Rows m_rows;
};

namespace {

// A text file written through QSaveFile in one encoding.
class TextFileWriter : public ExportWriter {
public:
    // bom asks for a byte order mark, which is written only when the encoding is UTF-8.
    TextFileWriter(const Definition& def, const QString& name, Encoding enc, bool bom)
        : ExportWriter(def), m_file(name), m_enc(enc), m_bom(bom)
    {
    }
    bool open() override
    {
        if (!m_file.open(QIODevice::WriteOnly)) {
            error = m_file.errorString();
            return false;
        }
        if (m_bom && m_enc == Encoding::Utf8Bom)
            m_file.write("\xEF\xBB\xBF");
        return true;
    }
    // Writes the buffered tail before committing. QSaveFile then replaces the target in one step,
    // so a failed or cancelled export leaves any earlier file untouched.
    bool commit() override
    {
        flush();
        if (!m_file.commit()) {
            error = m_file.errorString();
            return false;
        }
        return true;
    }
    void abort() override { m_file.cancelWriting(); }

protected:
    // Text collects in m_buffer and is encoded in chunks once it passes 64K UTF-16 units, so
    // encode runs on large pieces rather than once per line.
    void put(const QString& s)
    {
        m_buffer += s;
        if (m_buffer.size() > 64 * 1024)
            flush();
    }
    void flush()
    {
        if (m_buffer.isEmpty())
            return;
        // A write error is recorded but the buffer is still cleared; step sees the error after
        // this work call and stops.
        if (m_file.write(encode(m_buffer, m_enc)) < 0)
            error = m_file.errorString();
        m_buffer.clear();
    }
    QSaveFile m_file;
    Encoding m_enc;
    bool m_bom;
    QString m_buffer;
};

class CsvWriter : public TextFileWriter {
public:
    // allBands adds the title, period lines and captions before the rows, and the summary lines
    // and footer after them. Without it, only row lines are written and separator rows are left
    // out. total is the row count.
    CsvWriter(const Definition& def, const QString& name, Encoding enc, bool allBands)
        : TextFileWriter(def, name, enc, true), m_all(allBands)
    {
        total = m_rows.count();
    }
    bool work(int rows) override
    {
        const int ncol = int(m_def.columns.size());
        // Joins one line's cells with ';' after quoting each: {"a", "b;c"} gives a;"b;c".
        auto line = [&](const QStringList& cells) {
            QString l;
            for (int i = 0; i < cells.size(); ++i) {
                if (i)
                    l += QLatin1Char(';');
                l += csvCell(cells[i]);
            }
            put(l + kCrLf);
        };
        // The head is written once, on the first call, before any row.
        if (m_next == 0 && m_all && !m_headDone) {
            line({productName(), m_def.title, printDate(m_def)});
            for (const QString& p : m_def.periodLines)
                line({p});
            QStringList caps;
            for (const Column& c : m_def.columns)
                caps << c.caption;
            line(caps);
            m_headDone = true;
        }
        const int end = std::min(m_rows.count(), m_next + rows);
        for (; m_next < end; ++m_next) {
            const RowKind k = m_rows.kind(m_next);
            if (k == RowKind::Separator && !m_all)
                continue;
            QStringList cells;
            // A group header is a single field holding its caption from groupCaptionColumn, so
            // that line has fewer fields than a detail line.
            if (k == RowKind::GroupHeader) {
                cells << m_rows.index(m_next).siblingAtColumn(m_def.groupCaptionColumn).data().toString();
            } else {
                for (int c = 0; c < ncol; ++c)
                    cells << m_rows.text(m_next, c);
            }
            line(cells);
        }
        done = m_next;
        // Not finished: false keeps the job going; true only when a buffered write has already
        // failed.
        if (m_next < m_rows.count())
            return !error.isEmpty();
        if (m_all) {
            for (const QString& s : m_def.summaryLines)
                line({s});
            line({productName(), m_def.footerNote, webAddress()});
        }
        return true;
    }

private:
    bool m_all;
    bool m_headDone = false;
    int m_next = 0;
};

class PlainTextWriter : public TextFileWriter {
public:
    // Aligned columns need each column's widest text before the first line is written. work
    // therefore makes two passes, measuring every row and then writing, and total counts both as 2
    // × rows. Widths start at the caption length, and a column starts as used when its caption is
    // not empty.
    PlainTextWriter(const Definition& def, const QString& name, Encoding enc)
        : TextFileWriter(def, name, enc, true)
    {
        total = 2LL * m_rows.count();
        for (const Column& c : def.columns)
            m_width.push_back(int(oneLine(c.caption).size()));
        m_used.assign(m_width.size(), false);
        for (size_t c = 0; c < m_width.size(); ++c)
            m_used[c] = m_width[c] > 0;
    }
    bool work(int rows) override
    {
        const int n = m_rows.count();
        const int ncol = int(m_width.size());
        // Measuring pass. Group headers are skipped because they print on a line of their own and
        // never widen a column. The pass returns false even when it finishes, so writing begins on
        // the next call.
        if (m_measure < n) {
            const int end = std::min(n, m_measure + rows);
            for (; m_measure < end; ++m_measure) {
                if (m_rows.kind(m_measure) == RowKind::GroupHeader)
                    continue;
                for (int c = 0; c < ncol; ++c) {
                    const QString t = oneLine(m_rows.text(m_measure, c)).trimmed();
                    m_width[size_t(c)] = std::max(m_width[size_t(c)], int(t.size()));
                    // A column whose caption and cells are all empty stays unused and is left out
                    // of every line, captions included.
                    if (!t.isEmpty())
                        m_used[size_t(c)] = true;
                }
            }
            done = m_measure;
            return false;
        }
        if (!m_headDone) {
            out(QStringList{productName(), m_def.title, printDate(m_def)}.join(QLatin1String("  ")));
            for (const QString& p : m_def.periodLines)
                out(p);
            QStringList caps;
            for (const Column& c : m_def.columns)
                caps << c.caption;
            out(cells(caps));
            m_headDone = true;
        }
        const int end = std::min(n, m_next + rows);
        for (; m_next < end; ++m_next) {
            if (m_rows.kind(m_next) == RowKind::GroupHeader) {
                out(oneLine(m_rows.index(m_next).siblingAtColumn(m_def.groupCaptionColumn).data().toString()));
                continue;
            }
            QStringList texts;
            for (int c = 0; c < ncol; ++c)
                texts << m_rows.text(m_next, c);
            out(cells(texts));
        }
        // Writing progress continues after the n measured rows, up to 2n.
        done = n + m_next;
        if (m_next < n)
            return !error.isEmpty();
        for (const QString& s : m_def.summaryLines)
            out(s);
        QStringList foot;
        // Empty footer parts are skipped, so no double gap appears.
        for (const QString& s : {productName(), m_def.footerNote, webAddress()})
            if (!s.isEmpty())
                foot << s;
        out(foot.join(QLatin1String("  ")));
        return true;
    }

private:
    // Pads each used column to its measured width, with one blank between columns. Right-aligned
    // text goes to the right edge. Centred text gets half the spare width on the left: width 10
    // and "abc" give 3 blanks, abc, then 4 blanks. No trimmed text is wider than its measured
    // width, so nothing is cut.
    QString cells(const QStringList& texts) const
    {
        QString l;
        bool first = true;
        for (int c = 0; c < texts.size(); ++c) {
            if (!m_used[size_t(c)])
                continue;
            const QString t = oneLine(texts[c]).trimmed();
            const int w = m_width[size_t(c)];
            // Alignment is taken by position, so texts must hold one entry per report column, as
            // every caller here passes.
            const Qt::Alignment a = m_def.columns[c].alignment & Qt::AlignHorizontal_Mask;
            QString cell;
            if (a & Qt::AlignRight)
                cell = t.rightJustified(w);
            else if (a & Qt::AlignHCenter)
                cell = QString((w - t.size()) / 2, QLatin1Char(' ')) + t;
            else
                cell = t;
            if (!first)
                l += QLatin1Char(' ');
            first = false;
            l += cell.leftJustified(w);
        }
        return l;
    }
    // Trailing blanks from the padding are chopped, and a line with nothing left is not written at
    // all, as with an empty separator row or an empty footer.
    void out(const QString& line)
    {
        QString l = line;
        while (l.endsWith(QLatin1Char(' ')))
            l.chop(1);
        if (l.trimmed().isEmpty())
            return; // empty lines are dropped
        put(l + kCrLf);
    }
    std::vector<int> m_width;
    std::vector<bool> m_used;
    int m_measure = 0;
    int m_next = 0;
    bool m_headDone = false;
};

// A model colour as a CSS #rrggbb name, from a QBrush or a QColor. Any other value, or an invalid
// colour, gives an empty text and so no style.
QString cssColor(const QVariant& v)
{
    QColor c;
    if (v.typeId() == QMetaType::QBrush)
        c = v.value<QBrush>().color();
    else if (v.typeId() == QMetaType::QColor)
        c = v.value<QColor>();
    return c.isValid() ? c.name() : QString();
}

// Escapes HTML special characters and turns line breaks into <br>. CR LF is replaced first, so it
// gives one break, not two.
QString htmlText(const QString& s)
{
    QString t = s.toHtmlEscaped();
    t.replace(QLatin1String("\r\n"), QLatin1String("<br>"));
    t.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    return t;
}

class HtmlWriter : public TextFileWriter {
public:
    // UTF-8 without a byte order mark; the head's meta charset names the encoding.
    HtmlWriter(const Definition& def, const QString& name) : TextFileWriter(def, name, Encoding::Utf8Bom, false)
    {
        total = m_rows.count();
    }
    bool work(int rows) override
    {
        const int ncol = int(m_def.columns.size());
        // The whole head is written in the first call: the style sheet, title band, period lines
        // and column header row.
        if (!m_headDone) {
            put(QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>%1</title>\n")
                    .arg(htmlText(m_def.title)));
            put(QStringLiteral("<style>\nbody{font-family:sans-serif;font-size:9pt}\n"
                               "table{border-collapse:collapse}\n"
                               "table.grid{table-layout:fixed}\n"
                               "table.grid td,table.grid th{border:1px solid #000;padding:1px 3px}\n"
                               "table.grid th{background:#c0c0c0}\n"
                               "table.band{width:100%}\n"
                               "h1{font-size:14pt;text-align:center;margin:0}\n"
                               "p.period{text-align:center;margin:2px}\n</style>\n</head>\n<body>\n"));
            put(QStringLiteral("<table class=\"band\"><tr><td><b>%1</b></td><td><h1>%2</h1></td>"
                               "<td style=\"text-align:right\">%3</td></tr></table>\n")
                    .arg(htmlText(productName()), htmlText(m_def.title), htmlText(printDate(m_def))));
            for (const QString& p : m_def.periodLines)
                put(QStringLiteral("<p class=\"period\">%1</p>\n").arg(htmlText(p)));
            put(QStringLiteral("<table class=\"grid\">\n<colgroup>"));
            // Column widths go out as px unchanged, since a report unit of 1/96 inch is the CSS
            // pixel; table-layout:fixed keeps those widths.
            for (const Column& c : m_def.columns)
                put(QStringLiteral("<col style=\"width:%1px\">").arg(c.width));
            put(QStringLiteral("</colgroup>\n<tr>"));
            for (const Column& c : m_def.columns)
                put(QStringLiteral("<th>%1</th>").arg(htmlText(c.caption)));
            put(QStringLiteral("</tr>\n"));
            m_headDone = true;
        }
        const int end = std::min(m_rows.count(), m_next + rows);
        for (; m_next < end; ++m_next) {
            const RowKind k = m_rows.kind(m_next);
            const QModelIndex row0 = m_rows.index(m_next);
            // A group header spans every column, in bold, with the caption cell's background.
            if (k == RowKind::GroupHeader) {
                const QModelIndex ci = row0.siblingAtColumn(m_def.groupCaptionColumn);
                QString style = QStringLiteral("font-weight:bold");
                const QString back = cssColor(ci.data(Qt::BackgroundRole));
                if (!back.isEmpty())
                    style += QStringLiteral(";background:") + back;
                put(QStringLiteral("<tr><td colspan=\"%1\" style=\"%2\">%3</td></tr>\n")
                        .arg(ncol)
                        .arg(style, htmlText(ci.data().toString())));
                continue;
            }
            put(QStringLiteral("<tr>"));
            for (int c = 0; c < ncol; ++c) {
                const Column& col = m_def.columns[c];
                // The row-number column takes its look from column 0 of the row.
                const QModelIndex ci = col.source >= 0 ? row0.siblingAtColumn(col.source) : row0;
                QStringList style;
                const Qt::Alignment a = col.alignment & Qt::AlignHorizontal_Mask;
                if (a & Qt::AlignRight)
                    style << QStringLiteral("text-align:right");
                else if (a & Qt::AlignHCenter)
                    style << QStringLiteral("text-align:center");
                // Bold when the row is a Total, when the cell answers BoldRole true, or when its
                // FontRole font is bold.
                bool bold = k == RowKind::Total || ci.data(BoldRole).toBool();
                const QVariant f = ci.data(Qt::FontRole);
                if (f.typeId() == QMetaType::QFont && f.value<QFont>().bold())
                    bold = true;
                if (bold)
                    style << QStringLiteral("font-weight:bold");
                const QString back = cssColor(ci.data(Qt::BackgroundRole));
                if (!back.isEmpty())
                    style << QStringLiteral("background:") + back;
                const QString fore = cssColor(ci.data(Qt::ForegroundRole));
                if (!fore.isEmpty())
                    style << QStringLiteral("color:") + fore;
                // The row number passed is m_next + 1, counting every row of any kind.
                const QString text = htmlText(m_def.cellText(row0, m_next + 1, c));
                if (style.isEmpty())
                    put(QStringLiteral("<td>%1</td>").arg(text));
                else
                    put(QStringLiteral("<td style=\"%1\">%2</td>").arg(style.join(QLatin1Char(';')), text));
            }
            put(QStringLiteral("</tr>\n"));
        }
        done = m_next;
        if (m_next < m_rows.count())
            return !error.isEmpty();
        put(QStringLiteral("</table>\n"));
        for (const QString& s : m_def.summaryLines)
            put(QStringLiteral("<p><b>%1</b></p>\n").arg(htmlText(s)));
        put(QStringLiteral("<table class=\"band\"><tr><td><b>%1</b> %2</td><td style=\"text-align:right\">%3</td>"
                           "</tr></table>\n</body>\n</html>\n")
                .arg(htmlText(productName()), htmlText(m_def.footerNote), htmlText(webAddress())));
        return true;
    }

private:
    bool m_headDone = false;
    int m_next = 0;
};

// Writes typed cells to one worksheet: the title and period lines at the top, bold captions on the
// next row with everything above frozen, then one sheet row per report row, then the summary
// lines.
class XlsxWriter : public ExportWriter {
public:
    XlsxWriter(const Definition& def, const QString& name) : ExportWriter(def), m_book(name)
    {
        total = m_rows.count();
    }
    bool open() override
    {
        QString sheetName = oneLine(m_def.title);
        for (const QChar ch : QStringLiteral("[]:*?/\\"))
            sheetName.replace(ch, QLatin1Char('_'));
        sheetName = sheetName.trimmed().left(31);
        while (sheetName.startsWith(QLatin1Char('\'')))
            sheetName.remove(0, 1);
        while (sheetName.endsWith(QLatin1Char('\'')))
            sheetName.chop(1);
        m_sheet = &m_book.addSheet(sheetName);
        int r = 0;
        m_sheet->writeText(r++, 0, m_def.title, true);
        for (const QString& p : m_def.periodLines)
            m_sheet->writeText(r++, 0, p);
        for (int c = 0; c < int(m_def.columns.size()); ++c) {
            m_sheet->writeText(r, c, m_def.columns[c].caption, true);
            // Report units are divided by 7 for the sheet column width, never below 4: 150 units
            // give about 21.4, and 14 units give 4.
            m_sheet->setColumnWidth(c, std::max(4.0, m_def.columns[c].width / 7.0));
        }
        ++r;
        // Freezes every row above the first data row, so the captions stay in view while
        // scrolling.
        m_sheet->freezeRows(r);
        m_firstRow = r;
        if (!m_book.ok())
            error = m_book.errorString();
        return m_book.ok();
    }
    bool work(int rows) override
    {
        const int end = std::min(m_rows.count(), m_next + rows);
        for (; m_next < end; ++m_next) {
            // Sheet rows follow report rows one to one, so a group header or a separator still
            // takes its own row.
            const int r = m_firstRow + m_next;
            const RowKind k = m_rows.kind(m_next);
            const QModelIndex row0 = m_rows.index(m_next);
            if (k == RowKind::GroupHeader) {
                m_sheet->writeText(r, 0, row0.siblingAtColumn(m_def.groupCaptionColumn).data().toString(), true);
                continue;
            }
            // Only Total rows are bold here; BoldRole and FontRole are not read for the
            // spreadsheet.
            const bool bold = k == RowKind::Total;
            for (int c = 0; c < int(m_def.columns.size()); ++c)
                writeCell(r, c, row0, bold);
        }
        done = m_next;
        // Returns true on a workbook error, so the loop in step stops at once and step then
        // aborts.
        if (!m_book.ok()) {
            error = m_book.errorString();
            return true;
        }
        if (m_next < m_rows.count())
            return false;
        // The summary lines go directly below the last report row, in bold.
        int r = m_firstRow + m_rows.count();
        for (const QString& s : m_def.summaryLines)
            m_sheet->writeText(r++, 0, s, true);
        return true;
    }
    bool commit() override
    {
        if (m_book.commit())
            return true;
        error = m_book.errorString();
        return false;
    }
    void abort() override {} // the workbook's destructor discards what was not committed

private:
    // Chooses the cell type. A row-number column without a text function gets the row number as a
    // number. Without a text function, the typed value from ValueRole, or else EditRole, is
    // written as a number or a date-time, and a date is written as formatted text. Everything else
    // falls back to the printed text, including every column with a text function; an empty text
    // leaves the cell blank.
    void writeCell(int r, int c, const QModelIndex& row0, bool bold)
    {
        const Column& col = m_def.columns[c];
        if (col.source < 0 && !col.text) {
            m_sheet->writeNumber(r, c, m_next + 1, bold);
            return;
        }
        const QModelIndex ci = col.source >= 0 ? row0.siblingAtColumn(col.source) : row0;
        if (!col.text) {
            QVariant v = ci.data(ValueRole);
            if (!v.isValid())
                v = ci.data(Qt::EditRole);
            switch (v.typeId()) {
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Double:
            case QMetaType::Float:
                m_sheet->writeNumber(r, c, v.toDouble(), bold);
                return;
            case QMetaType::QDateTime:
                // writeDateTime takes no bold flag, so a date-time cell in a Total row is not
                // bold.
                m_sheet->writeDateTime(r, c, v.toDateTime());
                return;
            case QMetaType::QDate:
                m_sheet->writeText(r, c, DateTimeText::formatDate(v.toDate()), bold);
                return;
            default:
                break;
            }
        }
        const QString text = m_def.cellText(row0, m_next + 1, c);
        if (!text.isEmpty())
            m_sheet->writeText(r, c, text, bold);
    }

    TXlsxWorkbook m_book;
    TXlsxWorkbook::Sheet* m_sheet = nullptr;
    int m_firstRow = 0;
    int m_next = 0;
};

// The printed pages, to a PDF file or a printer.
class PagesWriter : public ExportWriter {
public:
    // pdfName is used only when there is no printer. total is twice the row count: the first half
    // is pagination, and the second is painting, where done becomes the row count plus the end row
    // of the last painted page.
    PagesWriter(const Definition& def, const QString& pdfName, QPrinter* printer)
        : ExportWriter(def), m_layout(def), m_printer(printer)
    {
        if (!printer)
            m_file = std::make_unique<QSaveFile>(pdfName);
        total = 2LL * m_rows.count();
    }
    bool open() override
    {
        QPagedPaintDevice* device = nullptr;
        double resolution = 96;
        if (m_printer) {
            // With a full-page printer, the paper size in points times 96/72 gives report units:
            // A4 portrait, about 595 × 842 points, becomes about 794 × 1123 units.
            m_printer->setFullPage(true);
            m_printer->setPageOrientation(m_layout.orientation());
            const QRectF paper = m_printer->pageLayout().fullRectPoints();
            m_layout.setPaper(paper.size() * (96.0 / 72.0));
            device = m_printer;
            resolution = m_printer->resolution();
        } else {
            if (!m_file->open(QIODevice::WriteOnly)) {
                error = m_file->errorString();
                return false;
            }
            // The PDF writer draws into the open QSaveFile at 600 dots per inch, on an A4 page
            // with zero page margins, in the layout's orientation.
            m_pdf = std::make_unique<QPdfWriter>(m_file.get());
            m_pdf->setResolution(600);
            m_pdf->setCreator(productName());
            m_pdf->setTitle(m_def.title);
            m_pdf->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), m_layout.orientation(), QMarginsF(0, 0, 0, 0)));
            device = m_pdf.get();
            resolution = m_pdf->resolution();
        }
        m_device = device;
        m_resolution = resolution;
        return true;
    }
    bool work(int rows) override
    {
        // Pagination comes first, in slices of about rows rows, until the layout knows every page.
        // Painting starts on the call after that.
        if (!m_layout.done()) {
            m_layout.paginate(rows);
            done = m_layout.rowsPlaced();
            if (!m_layout.done())
                return false;
            m_pageCount = m_layout.pagesKnown();
            m_firstPage = 0;
            m_lastPage = m_pageCount - 1;
            // A printer page range is 1-based, with 0 meaning unset, and it is clamped to the
            // pages that exist. With 10 pages, from 3 and to 0 give 0-based pages 2 to 9; from 12
            // gives page 9 only.
            if (m_printer && m_printer->fromPage() > 0) {
                m_firstPage = std::clamp(m_printer->fromPage() - 1, 0, m_pageCount - 1);
                m_lastPage = std::clamp(m_printer->toPage() > 0 ? m_printer->toPage() - 1 : m_lastPage, m_firstPage,
                                        m_pageCount - 1);
            }
            m_page = m_firstPage;
            return false;
        }
        // The painter starts on the first painting call and is scaled by device dots per report
        // unit, 600/96 = 6.25 for the PDF, so the layout paints in report units.
        if (!m_painter.isActive()) {
            if (!m_painter.begin(m_device)) {
                error = ResStr(Rs::ExportWriteFailed);
                return true;
            }
            m_painter.setRenderHint(QPainter::Antialiasing);
            m_painter.setRenderHint(QPainter::TextAntialiasing);
            m_painter.scale(m_resolution / 96.0, m_resolution / 96.0);
        }
        int painted = 0;
        while (m_page <= m_lastPage && painted < rows) {
            // The first page of the range needs no newPage; every later one does.
            if (m_page > m_firstPage && !m_device->newPage()) {
                error = ResStr(Rs::ExportWriteFailed);
                return true;
            }
            m_layout.paintPage(m_painter, m_page, m_pageCount);
            // Each page counts its rows against the budget, at least one, so pages without rows
            // still let the slice end.
            painted += std::max(1, m_layout.endRow(m_page) - m_layout.firstRow(m_page));
            done = m_rows.count() + m_layout.endRow(m_page);
            ++m_page;
        }
        return m_page > m_lastPage;
    }
    // Ends the painter before committing. For a printer that is all; for PDF, the PDF writer is
    // released before QSaveFile commits the file.
    bool commit() override
    {
        if (m_painter.isActive())
            m_painter.end();
        if (m_printer)
            return true;
        m_pdf.reset();
        if (!m_file->commit()) {
            error = m_file->errorString();
            return false;
        }
        return true;
    }
    void abort() override
    {
        // Aborting a printer cancels its job; a partial PDF file is discarded.
        if (m_printer)
            m_printer->abort();
        if (m_painter.isActive())
            m_painter.end();
        m_pdf.reset();
        if (m_file)
            m_file->cancelWriting();
    }

private:
    Layout m_layout;
    QPrinter* m_printer;
    std::unique_ptr<QSaveFile> m_file;
    std::unique_ptr<QPdfWriter> m_pdf;
    QPagedPaintDevice* m_device = nullptr;
    double m_resolution = 96;
    QPainter m_painter;
    int m_pageCount = 0, m_page = 0, m_firstPage = 0, m_lastPage = -1;
};

} // namespace

// ------------------------------------------------------------ job

ExportJob::ExportJob(const Definition& def, const QString& fileName, ExportOptions options, QObject* parent)
    : QObject(parent), m_def(def), m_fileName(fileName), m_options(options)
{
    // One writer per format. PDF uses the page writer without a printer, and the text formats take
    // the chosen encoding.
    switch (options.format) {
    case Format::Pdf: m_writer = std::make_unique<PagesWriter>(def, fileName, nullptr); break;
    case Format::Html: m_writer = std::make_unique<HtmlWriter>(def, fileName); break;
    case Format::Xlsx: m_writer = std::make_unique<XlsxWriter>(def, fileName); break;
    case Format::Text: m_writer = std::make_unique<PlainTextWriter>(def, fileName, options.encoding); break;
    case Format::CsvData: m_writer = std::make_unique<CsvWriter>(def, fileName, options.encoding, false); break;
    case Format::CsvAll: m_writer = std::make_unique<CsvWriter>(def, fileName, options.encoding, true); break;
    }
}

// Prints through the page writer; the printer's page range is read once pagination has ended.
ExportJob::ExportJob(const Definition& def, QPrinter* printer, QObject* parent)
    : QObject(parent), m_def(def), m_writer(std::make_unique<PagesWriter>(def, QString(), printer))
{
}

// A job destroyed before it ended aborts its writer, so no half-written output is committed.
ExportJob::~ExportJob()
{
    if (!m_ended && m_writer)
        m_writer->abort();
}

qint64 ExportJob::total() const
{
    return m_writer ? m_writer->total : 0;
}

// Opens the writer. On failure the error is kept and finished(false) is emitted before this
// returns false.
bool ExportJob::begin()
{
    m_running = true;
    if (!m_writer->open()) {
        m_error = m_writer->error;
        end(false);
        return false;
    }
    return true;
}

// Asynchronous run. It does nothing when the job is already running or has ended. Otherwise it
// opens the writer at once, then works in slices from the event loop, each followed by a progress
// signal, until finished is emitted.
void ExportJob::start()
{
    if (m_running || m_ended)
        return;
    if (!begin())
        return;
    // The first slice is one unit of rows, so progress (and a cancel) comes at once.
    m_firstSlice = true;
    QTimer::singleShot(0, this, &ExportJob::nextSlice);
}

void ExportJob::nextSlice()
{
    if (m_ended)
        return;
    // A zero budget still makes one work call of 500 rows, because the loop in step runs at least
    // once; later slices run for up to 30 ms.
    const int budget = m_firstSlice ? 0 : 30;
    m_firstSlice = false;
    if (!step(budget))
        QTimer::singleShot(0, this, &ExportJob::nextSlice);
}

// Synchronous run on the caller's thread, in slices of up to one second with no return to the
// event loop between them; it can also finish a job that start began. Returns true only when the
// job ended without an error and was not cancelled.
bool ExportJob::runToEnd()
{
    if (m_ended)
        return !m_cancelled && m_error.isEmpty();
    if (!m_running && !begin())
        return false;
    while (!step(1000)) {
    }
    return !m_cancelled && m_error.isEmpty();
}

// One slice of work (at least one unit of rows, then until budgetMs has
// passed); true when the job has ended.
bool ExportJob::step(int budgetMs)
{
    QElapsedTimer t;
    t.start();
    bool finishedWork = false;
    // Each work call asks for 500 rows. The loop stops when the writer finishes, reports an error,
    // or the budget has passed.
    do {
        finishedWork = m_writer->work(500);
    } while (!finishedWork && m_writer->error.isEmpty() && t.elapsed() < budgetMs);
    Q_EMIT progress(m_writer->done, m_writer->total);
    // A slot connected to progress may cancel the job, which ends it; nothing more is done then.
    if (m_ended)
        return true; // cancelled from a progress slot
    if (!m_writer->error.isEmpty()) {
        m_error = m_writer->error;
        m_writer->abort();
        end(false);
        return true;
    }
    if (!finishedWork)
        return false;
    // Commits only after work has reported the end. A failed commit ends the job with the writer's
    // error and no abort.
    if (!m_writer->commit()) {
        m_error = m_writer->error;
        end(false);
        return true;
    }
    end(true);
    return true;
}

// Aborts the writer and emits finished(false); a later runToEnd then reports failure. A second
// cancel, or one after the end, does nothing.
void ExportJob::cancel()
{
    if (m_ended)
        return;
    m_cancelled = true;
    m_writer->abort();
    end(false);
}

// Ends the job once and ignores later calls, so finished is emitted at most once per job.
void ExportJob::end(bool ok)
{
    if (m_ended)
        return;
    m_ended = true;
    m_running = false;
    Q_EMIT finished(ok);
}

} // namespace Report
