// The report engine: a small fixture model through every exporter, read back
// (text formats byte for byte, the workbook's cells and types, the PDF's pages
// and text), pagination (rows per page, totals kept with their group, the
// 17-column employee-access report on landscape), a cancelled export that
// leaves the old file, safe export names, and the preview's export path.
#include "app/DM.h"
#include "platform/Dialogs.h"
#include "platform/ResStrings.h"
#include "support/RecordingShell.h"
#include "ui/reports/engine/ReportExport.h"
#include "ui/reports/engine/ReportLayout.h"
#include "ui/reports/engine/ReportPreviewDialog.h"
#include "ui/reports/engine/ReportWindowState.h"

#include <QAction>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>
#include <map>
#include <memory>
#include <zlib.h>
#ifdef QUORVEL_HAVE_QTPDF
#include <QPdfDocument>
#endif

using namespace Report;

namespace {

// Reads a ZIP archive held in memory into a map from entry name to bytes. It finds the
// end-of-central-directory record and takes the entry count at offset 10 and the central directory
// start at offset 16. It then walks the 46-byte central headers, and each one points to a local
// header where the data begins. Only stored (method 0) and deflated (method 8) entries are
// unpacked; any other method yields empty bytes under its name.
std::map<QString, QByteArray> unzip(const QByteArray& zip)
{
    std::map<QString, QByteArray> out;
    // ZIP integers are little-endian, so u16 puts the second byte high, and u32 joins two u16
    // halves with the low half first.
    const auto u16 = [&](qsizetype at) { return quint16(uchar(zip[at]) | uchar(zip[at + 1]) << 8); };
    const auto u32 = [&](qsizetype at) { return quint32(u16(at) | quint32(u16(at + 2)) << 16); };
    // The search runs from the end, so the last signature in the buffer is taken; without one the
    // result is an empty map.
    const qsizetype eocd = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (eocd < 0)
        return out;
    qsizetype at = u32(eocd + 16);
    // The walk stops when the declared count runs out or when a whole 46-byte central header would
    // no longer fit in the buffer.
    for (int n = u16(eocd + 10); n > 0 && at + 46 <= zip.size(); --n) {
        const quint16 method = u16(at + 10);
        const quint32 packed = u32(at + 20), size = u32(at + 24);
        const quint16 nameLen = u16(at + 28), extraLen = u16(at + 30), commentLen = u16(at + 32);
        const quint32 local = u32(at + 42);
        const QString name = QString::fromUtf8(zip.mid(at + 46, nameLen));
        // The local header has its own name and extra lengths, which can differ from the central
        // ones, so they are read there. Example: local header at 0, name 19, extra 0 gives data at
        // 0 + 30 + 19 + 0 = 49.
        const qsizetype data = local + 30 + u16(local + 26) + u16(local + 28);
        const QByteArray raw = zip.mid(data, packed);
        QByteArray bytes;
        if (method == 0) {
            bytes = raw;
        } else if (method == 8) {
            // The buffer is sized from the central header's uncompressed size, so inflate writes
            // straight into it and the result has exactly that length.
            bytes.resize(size);
            z_stream z{};
            // A negative window size selects raw deflate with no zlib header, which is how ZIP
            // stores a deflated entry.
            inflateInit2(&z, -MAX_WBITS);
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
            z.avail_in = uInt(raw.size());
            z.next_out = reinterpret_cast<Bytef*>(bytes.data());
            z.avail_out = uInt(bytes.size());
            // All input and a full-size output buffer are handed over at once, so one Z_FINISH
            // call is enough for an entry that inflates completely.
            inflate(&z, Z_FINISH);
            inflateEnd(&z);
        }
        // If two entries share a name, the later one replaces the earlier.
        out[name] = bytes;
        // The next central header follows this header's fixed 46 bytes plus its name, extra field
        // and comment.
        at += 46 + nameLen + extraLen + commentLen;
    }
    return out;
}

// One cell read back from the workbook, with its text already resolved through the shared-string
// table when its type is "s".
struct Cell {
    QString text;
    QString type; // "s" shared text, "n" number, "inlineStr", ...
    // Cell style index from the "s" attribute; 0 when the attribute is absent.
    int style = 0;
};
// Cells are keyed by zero-based (row, column). frozenSplit is the ySplit of a frozen pane and
// stays empty when no pane is frozen.
struct Sheet {
    std::map<std::pair<int, int>, Cell> cells;
    QString frozenSplit;
};
// Unpacks an .xlsx file and reads its first worksheet. Shared strings are read first because sheet
// cells refer to them by index. A file that cannot be opened, or that has no sheet1, gives an
// empty Sheet.
Sheet readSheet(const QString& file)
{
    Sheet sheet;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return sheet;
    const auto entries = unzip(f.readAll());
    QStringList shared;
    // One si item can hold several t runs (rich text); they are joined into a single string, which
    // is stored when si closes.
    if (auto it = entries.find("xl/sharedStrings.xml"); it != entries.end()) {
        QXmlStreamReader x(it->second);
        QString current;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == u"t")
                current += x.readElementText();
            else if (x.isEndElement() && x.name() == u"si") {
                shared << current;
                current.clear();
            }
        }
    }
    auto it = entries.find("xl/worksheets/sheet1.xml");
    if (it == entries.end())
        return sheet;
    QXmlStreamReader x(it->second);
    QString ref, type;
    int style = 0;
    while (!x.atEnd()) {
        x.readNext();
        // Only a frozen pane records a split, and the value is kept as text, e.g. "3".
        if (x.isStartElement() && x.name() == u"pane" && x.attributes().value("state") == u"frozen") {
            sheet.frozenSplit = x.attributes().value("ySplit").toString();
        } else if (x.isStartElement() && x.name() == u"c") {
            ref = x.attributes().value("r").toString();
            type = x.attributes().value("t").toString();
            style = x.attributes().value("s").toInt();
        } else if (x.isStartElement() && (x.name() == u"v" || x.name() == u"t")) {
            const QString v = x.readElementText();
            int col = 0, i = 0;
            // Column letters are read in base 26 with A=1. Example: "AB12" gives 1*26 + 2 = 28, so
            // column index 27 and row index 11.
            while (i < ref.size() && ref[i].isLetter())
                col = col * 26 + (ref[i++].unicode() - 'A' + 1);
            const int row = ref.mid(i).toInt() - 1;
            Cell c;
            // A cell without a t attribute counts as a number, the SpreadsheetML default.
            c.type = type.isEmpty() ? QStringLiteral("n") : type;
            // Shared text is looked up by the index held in v; an index out of range gives an
            // empty string through value().
            c.text = type == u"s" ? shared.value(v.toInt()) : v;
            c.style = style;
            sheet.cells[{row, col - 1}] = c;
        }
    }
    return sheet;
}

// A file that cannot be opened reads as empty bytes, so comparisons against it fail.
QByteArray readAll(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An invalid QVariant leaves the item with no data, which is how the fixtures make blank cells.
QStandardItem* item(const QVariant& v)
{
    auto* i = new QStandardItem;
    if (v.isValid())
        i->setData(v, Qt::EditRole);
    return i;
}

// Four rows: two details (Cyrillic, commas, semicolons, quotes, a line break),
// a total and a separator.
std::unique_ptr<QStandardItemModel> fixtureModel()
{
    // Three model columns: name, note and amount.
    auto m = std::make_unique<QStandardItemModel>(0, 3);
    m->appendRow({item(QStringLiteral("Иван Петров")), item(QStringLiteral("a, b; c")), item(12)});
    m->appendRow({item(QStringLiteral("Мария \"Мими\"")), item(QStringLiteral("ред1\nред2")), item(7)});
    // Only the first cell carries RowKindRole; that is enough to mark the whole row as a total.
    QList<QStandardItem*> total{item(QStringLiteral("Всичко")), item({}), item(19)};
    total[0]->setData(int(RowKind::Total), RowKindRole);
    m->appendRow(total);
    QList<QStandardItem*> sep{item({}), item({}), item({})};
    sep[0]->setData(int(RowKind::Separator), RowKindRole);
    // Each cell of the separator row gets the colour, matching the background on all four cells in
    // the expected HTML.
    for (QStandardItem* i : sep)
        i->setBackground(QColor(0xA6, 0xCA, 0xF0));
    m->appendRow(sep);
    return m;
}

// Four report columns: a generated row number, then model columns 0, 1 and 2. The print date is
// fixed so that exported bytes can be compared exactly.
Definition fixtureDefinition(const QAbstractItemModel* model)
{
    Definition d;
    d.model = model;
    d.title = QStringLiteral("Тест");
    d.periodLines = {QStringLiteral("За период 01.12.2026 - 09.12.2026")};
    // Each column is caption, width, alignment, then the model column, or RowNumber for generated
    // numbering.
    d.columns = {{QStringLiteral("№"), 40, Qt::AlignRight, RowNumber},
                 {QStringLiteral("Име"), 150, Qt::AlignLeft, 0},
                 {QStringLiteral("Бележка"), 200, Qt::AlignLeft, 1},
                 {QStringLiteral("Сума"), 60, Qt::AlignRight, 2}};
    d.summaryLines = {QStringLiteral("Общо: 2")};
    d.footerNote = QStringLiteral("бележка");
    d.printDate = QDate(2026, 12, 14);
    return d;
}

// A long flat model: groups of `groupSize` details, each closed by a total.
std::unique_ptr<QStandardItemModel> groupsModel(int groups, int groupSize)
{
    // Each group adds groupSize details and one total. Example: groupsModel(6, 20) gives 6 * 21 =
    // 126 rows, with details numbered "Ред 1" to "Ред 120".
    auto m = std::make_unique<QStandardItemModel>(0, 2);
    int n = 0;
    for (int g = 0; g < groups; ++g) {
        for (int i = 0; i < groupSize; ++i)
            m->appendRow({item(QStringLiteral("Ред %1").arg(++n)), item(QStringLiteral("група %1").arg(g + 1))});
        QList<QStandardItem*> total{item(QStringLiteral("Общо %1").arg(g + 1)), item({})};
        total[0]->setData(int(RowKind::Total), RowKindRole);
        m->appendRow(total);
    }
    return m;
}

// The visible characters of a text: PDF text extraction gives glyph runs
// with breaks and markers between them, and no blanks.
QString visible(const QString& s)
{
    // Blanks and control characters are dropped from both sides of a comparison, so "1 / 3" and
    // extracted "1/3" match.
    QString out;
    for (const QChar ch : s)
        if (ch.isLetterOrNumber() || ch.isPunct() || ch.isSymbol())
            out += ch;
    return out;
}

QString utf8(const QByteArray& b)
{
    // Used only to print bytes readably when a comparison fails.
    return QString::fromUtf8(b);
}

} // namespace

// Each test gets its own data module in a fresh temporary folder, installed as the global DM for
// the code under test.
class tst_ReportEngine : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TDM> m_dm;

    QString path(const QString& name) const { return m_dir->filePath(name); }

    // Runs the export synchronously through runToEnd. The job's error string is copied out only
    // when a pointer is given.
    bool exportTo(const Definition& def, const QString& file, Format f, Encoding e = Encoding::Utf8Bom,
                  QString* error = nullptr)
    {
        ExportJob job(def, file, {f, e});
        const bool ok = job.runToEnd();
        if (error)
            *error = job.errorString();
        return ok;
    }

private slots:
    // LPath and ExportPath end in '/' because later paths are built by appending names to them.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_dm = std::make_unique<TDM>(m_dir->path());
        m_dm->LPath = m_dir->path() + "/";
        m_dm->ExportPath = m_dm->LPath + "Export/";
        DM = m_dm.get();
        MessageBox::clearHistory();
    }
    // The global is cleared before the module it points at is destroyed, so no test sees a stale
    // pointer.
    void cleanup()
    {
        DM = nullptr;
        m_dm.reset();
        m_dir.reset();
    }

    // Format and encoding travel as ints through QFETCH. In the CSV rows the separator is ';' and
    // lines end in CRLF. A cell containing ';', ',' or '"' is quoted with its quotes doubled, and
    // a line break inside a cell becomes a blank. The data-only CSV leaves out the separator row.
    void textFormats_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("encoding");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray bom("\xEF\xBB\xBF");
        QTest::newRow("csv data, utf-8")
            << int(Format::CsvData) << int(Encoding::Utf8Bom)
            << bom + QString::fromUtf8("1;Иван Петров;\"a, b; c\";12\r\n"
                                       "2;\"Мария \"\"Мими\"\"\";ред1 ред2;7\r\n"
                                       "3;Всичко;;19\r\n")
                         .toUtf8();
        // The same three rows in the code page, without a BOM.
        QTest::newRow("csv data, windows-1251")
            << int(Format::CsvData) << int(Encoding::Cp1251)
            << QByteArray::fromHex("313bc8e2e0ed20cfe5f2f0eee23b22612c20623b2063223b31320d0a323b22cce0f0e8ff202222cce8"
                                   "ece82222223bf0e5e43120f0e5e4323b370d0a333bc2f1e8f7eaee3b3b31390d0a");
        // CSV of all bands: header band, period, captions, data including the separator row as
        // "4;;;", summary and footer.
        QTest::newRow("csv all bands")
            << int(Format::CsvAll) << int(Encoding::Utf8Bom)
            << bom + QString::fromUtf8("Varnholt;Тест;14.12.2026\r\n"
                                       "За период 01.12.2026 - 09.12.2026\r\n"
                                       "№;Име;Бележка;Сума\r\n"
                                       "1;Иван Петров;\"a, b; c\";12\r\n"
                                       "2;\"Мария \"\"Мими\"\"\";ред1 ред2;7\r\n"
                                       "3;Всичко;;19\r\n"
                                       "4;;;\r\n"
                                       "Общо: 2\r\n"
                                       "Varnholt;бележка;\r\n")
                         .toUtf8();
        // Each column is as wide as its longest text, caption included, with one blank between
        // columns, and trailing blanks are trimmed. Example: "Мария \"Мими\"" has 12 characters,
        // so "Име" is padded to 12 plus one blank before "Бележка". The total row "Всичко" gets 6
        // + 1 + 9 + 1 + 2 blanks before "19".
        QTest::newRow("plain text")
            << int(Format::Text) << int(Encoding::Utf8Bom)
            << bom + QString::fromUtf8("Varnholt  Тест  14.12.2026\r\n"
                                       "За период 01.12.2026 - 09.12.2026\r\n"
                                       "№ Име          Бележка   Сума\r\n"
                                       "1 Иван Петров  a, b; c     12\r\n"
                                       "2 Мария \"Мими\" ред1 ред2    7\r\n"
                                       "3 Всичко                   19\r\n"
                                       "4\r\n"
                                       "Общо: 2\r\n"
                                       "Varnholt  бележка\r\n")
                         .toUtf8();
        // The HTML escapes quotes as &quot; and a line break as <br>. The total row is bold and
        // the separator row carries its background colour on every cell.
        QTest::newRow("html")
            << int(Format::Html) << int(Encoding::Utf8Bom)
            << QString::fromUtf8(
                   "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>Тест</title>\n"
                   "<style>\nbody{font-family:sans-serif;font-size:9pt}\ntable{border-collapse:collapse}\n"
                   "table.grid{table-layout:fixed}\ntable.grid td,table.grid th{border:1px solid #000;padding:1px 3px}\n"
                   "table.grid th{background:#c0c0c0}\ntable.band{width:100%}\n"
                   "h1{font-size:14pt;text-align:center;margin:0}\np.period{text-align:center;margin:2px}\n</style>\n"
                   "</head>\n<body>\n"
                   "<table class=\"band\"><tr><td><b>Varnholt</b></td><td><h1>Тест</h1></td>"
                   "<td style=\"text-align:right\">14.12.2026</td></tr></table>\n"
                   "<p class=\"period\">За период 01.12.2026 - 09.12.2026</p>\n"
                   "<table class=\"grid\">\n<colgroup><col style=\"width:40px\"><col style=\"width:150px\">"
                   "<col style=\"width:200px\"><col style=\"width:60px\"></colgroup>\n"
                   "<tr><th>№</th><th>Име</th><th>Бележка</th><th>Сума</th></tr>\n"
                   "<tr><td style=\"text-align:right\">1</td><td>Иван Петров</td><td>a, b; c</td>"
                   "<td style=\"text-align:right\">12</td></tr>\n"
                   "<tr><td style=\"text-align:right\">2</td><td>Мария &quot;Мими&quot;</td><td>ред1<br>ред2</td>"
                   "<td style=\"text-align:right\">7</td></tr>\n"
                   "<tr><td style=\"text-align:right;font-weight:bold\">3</td><td style=\"font-weight:bold\">Всичко</td>"
                   "<td style=\"font-weight:bold\"></td><td style=\"text-align:right;font-weight:bold\">19</td></tr>\n"
                   "<tr><td style=\"text-align:right;background:#a6caf0\">4</td><td style=\"background:#a6caf0\"></td>"
                   "<td style=\"background:#a6caf0\"></td><td style=\"text-align:right;background:#a6caf0\"></td></tr>\n"
                   "</table>\n<p><b>Общо: 2</b></p>\n"
                   "<table class=\"band\"><tr><td><b>Varnholt</b> бележка</td><td style=\"text-align:right\"></td>"
                   "</tr></table>\n</body>\n</html>\n")
                   .toUtf8();
    }
    // On a mismatch both texts are printed, and the hex comparison then points at the first byte
    // that differs.
    void textFormats()
    {
        QFETCH(int, format);
        QFETCH(int, encoding);
        QFETCH(QByteArray, expected);
        const auto model = fixtureModel();
        const Definition def = fixtureDefinition(model.get());
        const QString file = path("out" + extension(Format(format)));
        QVERIFY(exportTo(def, file, Format(format), Encoding(encoding)));
        const QByteArray got = readAll(file);
        if (got != expected) {
            qWarning().noquote() << "got:\n" << utf8(got) << "\nexpected:\n" << utf8(expected);
            QCOMPARE(got.toHex(' '), expected.toHex(' '));
        }
    }

    void encodings()
    {
        // The code page's own letters, its punctuation, and a character it lacks.
        QCOMPARE(encode(QStringLiteral("Ёё№€—✓"), Encoding::Cp1251), QByteArray("\xA8\xB8\xB9\x88\x97?"));
        // Tabs, line breaks and control characters must not break a CSV line; they end up as
        // single blanks in a cell that stays on one line.
        QCOMPARE(csvCell(QStringLiteral("a\tb\r\nc\x01")), QStringLiteral("a b c"));
        QCOMPARE(csvCell(QStringLiteral("x;\"y\"")), QStringLiteral("\"x;\"\"y\"\"\""));
        // A comma alone needs no quoting because the separator is ';'.
        QCOMPARE(csvCell(QStringLiteral("1,5")), QStringLiteral("1,5"));
    }

    // Workbook layout: row 0 holds the title, row 1 the period, row 2 the captions, and data
    // starts at row 3, which is why the frozen split is 3.
    void workbook()
    {
        const auto model = fixtureModel();
        const Definition def = fixtureDefinition(model.get());
        const QString file = path("out.xlsx");
        QVERIFY(exportTo(def, file, Format::Xlsx));
        const Sheet s = readSheet(file);
        QCOMPARE(s.frozenSplit, QStringLiteral("3")); // title, period, captions stay in view
        // A missing cell reads as a default Cell instead of making at() throw.
        auto cell = [&](int r, int c) { return s.cells.count({r, c}) ? s.cells.at({r, c}) : Cell{}; };
        QCOMPARE(cell(0, 0).text, QStringLiteral("Тест"));
        QCOMPARE(cell(1, 0).text, QStringLiteral("За период 01.12.2026 - 09.12.2026"));
        QCOMPARE(cell(2, 2).text, QStringLiteral("Бележка"));
        // Row numbers and sums are numbers, names and notes text.
        QCOMPARE(cell(3, 0).type, QStringLiteral("n"));
        QCOMPARE(cell(3, 0).text, QStringLiteral("1"));
        QCOMPARE(cell(3, 1).type, QStringLiteral("s"));
        QCOMPARE(cell(3, 1).text, QStringLiteral("Иван Петров"));
        QCOMPARE(cell(3, 2).text, QStringLiteral("a, b; c"));
        QCOMPARE(cell(3, 3).type, QStringLiteral("n"));
        QCOMPARE(cell(3, 3).text, QStringLiteral("12"));
        // Unlike the CSV, the workbook keeps the line break inside the cell.
        QCOMPARE(cell(4, 2).text, QStringLiteral("ред1\nред2"));
        QCOMPARE(cell(5, 3).text, QStringLiteral("19"));
        QVERIFY(cell(5, 3).style != cell(3, 3).style); // the total row is bold
        // Rows 3 to 6 hold the four model rows, so the summary line lands on row 7.
        QCOMPARE(cell(7, 0).text, QStringLiteral("Общо: 2"));
        // A date and time value is a date cell (a serial number with a format).
        QStandardItemModel dates(1, 1);
        // The value goes in ValueRole, so the exporter gets a QDateTime rather than display text.
        dates.setData(dates.index(0, 0), QDateTime(QDate(2026, 12, 14), QTime(8, 30)), ValueRole);
        Definition d;
        d.model = &dates;
        d.columns = {{QStringLiteral("Дата"), 100, Qt::AlignLeft, 0}};
        QVERIFY(exportTo(d, path("dates.xlsx"), Format::Xlsx));
        // operator[] inserts a default Cell when none exists, so a missing cell fails the type
        // check.
        const Cell dc = readSheet(path("dates.xlsx")).cells[{2, 0}];
        QCOMPARE(dc.type, QStringLiteral("n"));
        QVERIFY(dc.style > 0);
        // Only five characters are compared, so the 8:30 time-of-day fraction after the whole day
        // number is not checked.
        QCOMPARE(dc.text.left(5), QStringLiteral("46370")); // 14.12.2026, serial date
    }

    void pdf()
    {
#ifndef QUORVEL_HAVE_QTPDF
        // Without the Qt PDF module the file cannot be read back, so the test is skipped.
        QSKIP("Qt PDF is not installed");
#else
        const auto model = groupsModel(6, 20); // 126 rows: three pages
        Definition def = fixtureDefinition(model.get());
        def.columns = {{QStringLiteral("№"), 40, Qt::AlignRight, RowNumber},
                       {QStringLiteral("Име"), 200, Qt::AlignLeft, 0},
                       {QStringLiteral("Група"), 200, Qt::AlignLeft, 1}};
        // A separate layout works out the page count that the exported PDF must match.
        Layout layout(def);
        layout.paginateAll();
        const int pages = layout.pagesKnown();
        QVERIFY(pages >= 3);
        const QString file = path("out.pdf");
        QVERIFY(exportTo(def, file, Format::Pdf));
        QPdfDocument doc;
        QCOMPARE(doc.load(file), QPdfDocument::Error::None);
        QCOMPARE(doc.pageCount(), pages);
        const QString first = visible(doc.getAllText(0).text());
        const QString last = visible(doc.getAllText(pages - 1).text());
        for (const QString& t : {QStringLiteral("Тест"), QStringLiteral("Varnholt"), QStringLiteral("14.12.2026"),
                                 QStringLiteral("Ред 1"), QStringLiteral("1 / %1").arg(pages)})
            QVERIFY2(first.contains(visible(t)), qPrintable(t + " not on the first page: " + first));
        for (const QString& t : {QStringLiteral("Ред 120"), QStringLiteral("Общо 6"), QStringLiteral("Общо: 2"),
                                 QStringLiteral("%1 / %1").arg(pages)})
            QVERIFY2(last.contains(visible(t)), qPrintable(t + " not on the last page: " + last));
        QVERIFY(!last.contains(QStringLiteral("14.12.2026"))); // the title band is on page 1 only

        // Printing paints the same pages, within the page range asked for.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path("printed.pdf"));
        printer.setPageSize(QPageSize(QPageSize::A4));
        // Only pages 2 and 3 are printed, giving a two-page file whose first page still numbers
        // itself against the full count, "2 / N".
        printer.setFromTo(2, 3);
        ExportJob print(def, &printer);
        QVERIFY(print.runToEnd());
        QPdfDocument printed;
        QCOMPARE(printed.load(path("printed.pdf")), QPdfDocument::Error::None);
        QCOMPARE(printed.pageCount(), 2);
        QVERIFY(visible(printed.getAllText(0).text()).contains(visible(QStringLiteral("2 / %1").arg(pages))));
#endif
    }

    // groupsModel(40, 9) gives 40 * (9 + 1) = 400 rows.
    void pagination()
    {
        const auto model = groupsModel(40, 9); // 400 rows
        Definition def = fixtureDefinition(model.get());
        def.columns = {{QStringLiteral("№"), 40, Qt::AlignRight, RowNumber},
                       {QStringLiteral("Име"), 300, Qt::AlignLeft, 0}};
        Layout layout(def);
        // Two narrow columns fit portrait width.
        QCOMPARE(layout.orientation(), QPageLayout::Portrait);
        // On demand: the first page needs only its own rows.
        QVERIFY(!layout.paginate(80));
        QVERIFY(layout.pagesKnown() >= 1);
        layout.paginateAll();
        QVERIFY(layout.done());
        const int pages = layout.pagesKnown();
        int placed = 0;
        // Page 1 is taken as the measure of a full page because page 0 also carries the title
        // band.
        const int full = layout.endRow(1) - layout.firstRow(1);
        QVERIFY(full > 30);
        for (int p = 0; p < pages; ++p) {
            QCOMPARE(layout.firstRow(p), placed); // no row lost or repeated
            placed = layout.endRow(p);
            QVERIFY(layout.endRow(p) > layout.firstRow(p));
            // A total row never opens a page: it comes with the row before it.
            QVERIFY(layout.rows().kind(layout.firstRow(p)) != RowKind::Total);
            // A middle page may end one row early so that a total moves over with the detail
            // before it, hence full - 1.
            if (p > 0 && p + 1 < pages)
                QVERIFY(layout.endRow(p) - layout.firstRow(p) >= full - 1);
        }
        QCOMPARE(placed, 400);
        QVERIFY(layout.hasSummary(pages - 1));

        // A row whose text is longer than its column wraps: it is taller, not cut.
        QStandardItemModel longText(2, 1);
        longText.setData(longText.index(0, 0), QStringLiteral("кратко"));
        // Several hundred characters in a column 120 wide must wrap onto many lines.
        longText.setData(longText.index(1, 0), QString(QStringLiteral("много дълъг текст ")).repeated(12));
        Definition d2;
        d2.model = &longText;
        d2.columns = {{QStringLiteral("Текст"), 120, Qt::AlignLeft, 0}};
        Layout l2(d2);
        QVERIFY(l2.rowHeight(1) > 3 * l2.rowHeight(0));

        // A tree model prints flat: a parent row heads its group.
        QStandardItemModel tree;
        auto* zone = new QStandardItem(QStringLiteral("Зона 1"));
        zone->appendRow({new QStandardItem(QStringLiteral("Иван"))});
        zone->appendRow({new QStandardItem(QStringLiteral("Мария"))});
        tree.appendRow(zone);
        Definition d3;
        d3.model = &tree;
        d3.columns = {{QStringLiteral("Име"), 120, Qt::AlignLeft, 0}};
        Layout l3(d3);
        QCOMPARE(l3.rows().count(), 3);
        QCOMPARE(l3.rows().kind(0), RowKind::GroupHeader);
        QCOMPARE(l3.rows().text(2, 0), QStringLiteral("Мария"));
    }

    // A figure (the temperature chart) is painted once, under the last row,
    // at its height; when the last page has no room for it, on a page of its own.
    void figureAfterTheLastRow_data()
    {
        // A negative row count means: fill exactly the first page, measured without the figure.
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("ownPage");
        QTest::newRow("room on the page") << 5 << false;
        QTest::newRow("page full") << -1 << true; // as many rows as the first page holds
    }
    void figureAfterTheLastRow()
    {
        QFETCH(int, rows);
        QFETCH(bool, ownPage);
        QStandardItemModel model(200, 1);
        for (int r = 0; r < 200; ++r)
            model.setData(model.index(r, 0), QString::number(r));
        Definition def;
        def.model = &model;
        def.columns = {{QStringLiteral("N"), 120, Qt::AlignLeft, 0}};
        // A probe layout without the figure finds how many rows page 0 holds, and the model is
        // then cut to that count so no room is left.
        if (rows < 0) {
            Layout probe(def);
            probe.paginateAll();
            rows = probe.endRow(0);
        }
        model.setRowCount(rows);
        QList<std::pair<int, QRectF>> painted;
        int currentPage = -1;
        // The callback records the page being painted through currentPage, which the loop below
        // updates by reference.
        def.figure = [&](QPainter&, const QRectF& r) { painted.append({currentPage, r}); };
        def.figureHeight = 330;
        Layout layout(def);
        layout.paginateAll();
        const int pages = layout.pagesKnown();
        // Every page is painted onto a paper-sized image; each QPainter ends at the close of its
        // loop pass.
        QImage img(layout.paperSize().toSize(), QImage::Format_RGB32);
        for (currentPage = 0; currentPage < pages; ++currentPage) {
            QPainter p(&img);
            layout.paintPage(p, currentPage, pages);
        }
        QCOMPARE(painted.size(), 1);
        QCOMPARE(painted[0].first, pages - 1);
        QCOMPARE(painted[0].second.height(), 330.0);
        QVERIFY(painted[0].second.bottom() < layout.paperSize().height());
        QCOMPARE(pages, ownPage ? 2 : 1);
        // When the figure has a page of its own, that last page places no rows, so its first and
        // end rows are equal.
        QCOMPARE(layout.endRow(pages - 1) == layout.firstRow(pages - 1), ownPage);
    }

    void employeeAccessColumns()
    {
        // Five name columns and twelve reader columns: 50, 150, 150, 150, then
        // thirteen columns 50 wide; readers print "*" or a blank.
        QStandardItemModel grid(2, 17);
        QStringList captions = {QStringLiteral("№"), QStringLiteral("Екранно име"), QStringLiteral("Име"),
                                QStringLiteral("Презиме"), QStringLiteral("Фамилия")};
        for (int r = 1; r <= 12; ++r)
            captions << QStringLiteral("Главен вход четец %1").arg(r);
        grid.setHorizontalHeaderLabels(captions);
        for (int c = 0; c < 5; ++c)
            grid.setData(grid.index(0, c), QStringLiteral("т%1").arg(c));
        for (int c = 5; c < 17; ++c) {
            // Odd columns are checked, so reader column 5 prints "*" and column 6 a blank. Row 1
            // gives the same through the text "True"/"False" instead of a check state.
            grid.setData(grid.index(0, c), c % 2 ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
            grid.setData(grid.index(1, c), c % 2 ? QStringLiteral("True") : QStringLiteral("False"));
        }
        Definition def;
        def.model = &grid;
        def.columns = columnsFromModel(grid, 5);
        QCOMPARE(def.columns.size(), 17);
        QList<int> widths;
        for (const Column& c : def.columns)
            widths << c.width;
        QCOMPARE(widths, (QList<int>{50, 150, 150, 150, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50}));
        QCOMPARE(def.columns[0].alignment, Qt::AlignRight);
        QCOMPARE(def.columns[3].alignment, Qt::AlignLeft);
        QCOMPARE(def.columns[9].alignment, Qt::AlignHCenter);
        QCOMPARE(def.columns[4].caption, QStringLiteral("Фамилия"));
        QCOMPARE(def.cellText(grid.index(0, 0), 1, 4), QStringLiteral("т4"));
        QCOMPARE(def.cellText(grid.index(0, 0), 1, 5), QStringLiteral("*"));
        QCOMPARE(def.cellText(grid.index(0, 0), 1, 6), QStringLiteral(" "));
        QCOMPARE(def.cellText(grid.index(1, 0), 2, 5), QStringLiteral("*"));
        QCOMPARE(def.cellText(grid.index(1, 0), 2, 6), QStringLiteral(" "));

        // Wider than a portrait page: landscape, and still wider than that:
        // the columns shrink to the page, nothing is cut off.
        Layout layout(def);
        QCOMPARE(layout.orientation(), QPageLayout::Landscape);
        // After switching to landscape the columns are still too wide, so they are scaled below 1.
        QVERIFY(layout.columnScale() < 1.0);
        const double right = layout.columnLeft(16) + layout.columnWidth(16);
        // A 38-unit margin is kept on both sides, with 0.01 tolerance for floating-point rounding.
        QVERIFY(right <= layout.paperSize().width() - 38 + 0.01);
        QVERIFY(layout.columnLeft(0) >= 38 - 0.01);

        // An event-log report: three columns, right-aligned then two left.
        QStandardItemModel logs(0, 3);
        // With the default second argument an empty three-column model gives 50 then 150 widths,
        // right then left alignment.
        const QList<Column> three = columnsFromModel(logs);
        QCOMPARE(three.size(), 3);
        QCOMPARE(three[0].width, 50);
        QCOMPARE(three[0].alignment, Qt::AlignRight);
        QCOMPARE(three[2].width, 150);
        QCOMPARE(three[2].alignment, Qt::AlignLeft);
        Definition logReport;
        logReport.model = &logs;
        logReport.columns = three;
        // Orientation can be decided from the definition alone, without building a Layout.
        QCOMPARE(Layout::resolveOrientation(logReport), QPageLayout::Portrait);
    }

    void failedAndCancelledExportsKeepTheTarget_data()
    {
        QTest::addColumn<int>("format");
        QTest::newRow("pdf") << int(Format::Pdf);
        QTest::newRow("xlsx") << int(Format::Xlsx);
        QTest::newRow("csv") << int(Format::CsvData);
        QTest::newRow("text") << int(Format::Text);
        QTest::newRow("html") << int(Format::Html);
    }
    void failedAndCancelledExportsKeepTheTarget()
    {
        QFETCH(int, format);
        // 400 * (23 + 1) = 9,600 detail rows plus 400 totals make 10,000 rows, enough for progress
        // to be reported before the end.
        const auto model = groupsModel(400, 24); // 10,000 rows
        const Definition def = fixtureDefinition(model.get());
        const QString file = path("old" + extension(Format(format)));
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("old contents");
        }
        ExportJob job(def, file, {Format(format), Encoding::Utf8Bom});
        QSignalSpy finished(&job, &ExportJob::finished);
        bool once = false;
        // Every progress report must come before completion (done < total). The first report
        // cancels, and once keeps cancel from being called again.
        connect(&job, &ExportJob::progress, &job, [&](qint64 done, qint64 total) {
            QVERIFY(done < total);
            if (!once)
                job.cancel();
            once = true;
        });
        // Unlike runToEnd, start runs the job asynchronously, so QTRY_COMPARE below keeps the
        // event loop turning until finished is emitted.
        job.start();
        QTRY_COMPARE(finished.size(), 1);
        // The finished signal's first argument is false for a cancelled job.
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        QVERIFY(job.cancelled());
        QCOMPARE(readAll(file), QByteArray("old contents"));
        // Only the old file remains in the folder, so whatever the job wrote while running is
        // gone.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files).size(), 1); // no temporary left behind

        // A folder that does not exist: an error, no crash, nothing written.
        QString error;
        // The subfolder "missing" is never created, so the export must fail and report why.
        QVERIFY(!exportTo(def, path("missing/x" + extension(Format(format))), Format(format), Encoding::Utf8Bom, &error));
        QVERIFY(!error.isEmpty());
    }

    void safeNames_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "ReportChronological" << "ReportChronological.csv";
        QTest::newRow("path") << "../../etc/passwd" << "_.._etc_passwd.csv";
        QTest::newRow("refused characters") << "a:b*c?\"d<e>f|g\\h" << "a_b_c__d_e_f_g_h.csv";
        QTest::newRow("control characters and blanks") << QString::fromUtf8(" Справка\x01\n за май. ")
                                                       << QString::fromUtf8("Справка за май.csv");
        QTest::newRow("empty") << "" << "Report.csv";
        QTest::newRow("only dots") << "..." << "Report.csv";
        QTest::newRow("long") << QString(300, QLatin1Char('x')) << QString(120, QLatin1Char('x')) + ".csv";
    }
    void safeNames()
    {
        QFETCH(QString, text);
        QFETCH(QString, name);
        QCOMPARE(ExportFolder::safeFileName(text, QStringLiteral(".csv")), name);
    }

    // The configured folder is returned and exists after the call.
    void exportFolder()
    {
        QCOMPARE(ExportFolder::path(), m_dm->ExportPath);
        QVERIFY(QDir(m_dm->ExportPath).exists());
        // A program folder that cannot be written: the documents folder.
        QFile blocker(m_dir->filePath("blocked"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        m_dm->ExportPath = m_dir->filePath("blocked/Export/");
        const QString fallback = ExportFolder::path();
        QVERIFY(fallback != m_dm->ExportPath);
        QVERIFY(fallback.endsWith('/'));
    }

    void variables()
    {
        QCOMPARE(variable(QStringLiteral("ZEMBRIK")), productName());
        QCOMPARE(productName(), QStringLiteral("Varnholt"));
        QCOMPARE(variable(QStringLiteral("wwwZembrik")), webAddress());
        // A name that variable does not know is passed to the optional resolver, whose result is
        // returned.
        QCOMPARE(variable(QStringLiteral("strX"), [](const QString& n) { return n + "!"; }), QStringLiteral("strX!"));
        QCOMPARE(periodLine(QDate(2026, 3, 1), QDate(2026, 3, 31)), QStringLiteral("За период 01.03.2026 - 31.03.2026"));
        // With false as the third argument, the line starts in lower case.
        QCOMPARE(periodLine(QDate(2026, 3, 1), QDate(2026, 3, 31), false),
                 QStringLiteral("за период 01.03.2026 - 31.03.2026"));
    }

    void previewExports()
    {
        RecordingShell shell;
        // groupsModel(2000, 49) gives 2000 * 50 = 100,000 rows, so pagination is still running
        // when the preview opens.
        const auto model = groupsModel(2000, 49); // 100,000 rows
        Definition def = fixtureDefinition(model.get());
        def.columns = {{QStringLiteral("№"), 40, Qt::AlignRight, RowNumber},
                       {QStringLiteral("Име"), 200, Qt::AlignLeft, 0}};
        ExportSettings ex;
        // The window key selects this window's export options. The base name's slash later becomes
        // '_', giving "Card_Tracking".
        ex.windowKey = Setting::Window::CardTracking;
        ex.baseName = QStringLiteral("Card/Tracking");
        // Only the listed formats get export actions in the preview.
        ex.formats = Format::CsvData | Format::Html;
        QWidget owner;
        auto* preview = static_cast<TfrmReportPreview*>(openPreview(&owner, def, ex));
        // The first page is there before the rest is laid out.
        QVERIFY(preview->pagesKnown() >= 1);
        QVERIFY(!preview->paginated());
        QVERIFY(preview->findChild<QAction*>("acExportCsvData"));
        QVERIFY(!preview->findChild<QAction*>("acExportPdf")); // not offered by this window
        QCOMPARE(preview->findChild<QAction*>("acExportCsvData")->text(), QStringLiteral("CSV file (data only)..."));

        // The save dialog offers the safe base name in the export folder.
        QString offered;
        FileDialog::setPresenter([&](bool, const QString&, const QString& dir, const QString&) {
            offered = dir;
            return m_dir->filePath("chosen");
        });
        // With open-after-export on, the written file is handed to the shell, which the recording
        // shell captures.
        m_dm->option_CardTracking.OpenAfterExport = 1;
        preview->findChild<QAction*>("acExportCsvData")->trigger();
        QTRY_VERIFY(QFile::exists(m_dir->filePath("chosen.csv")));
        QCOMPARE(offered, m_dm->ExportPath + "Card_Tracking.csv");
        QTRY_COMPARE(shell.opened, QStringList{m_dir->filePath("chosen.csv")});
        QVERIFY(MessageBox::history().last().text.contains(QDir::toNativeSeparators(m_dir->filePath("chosen.csv"))));
        // The data-only CSV ends every row, totals included, with a line break, so the count
        // equals the model's row count.
        QCOMPARE(readAll(m_dir->filePath("chosen.csv")).count('\n'), 100000); // every row, totals too

        // Open after export off (written to the configuration at once): nothing opened.
        auto* openAfter = preview->findChild<QAction*>("acOpenAfterExport");
        // Unchecking the action must change the option and the configuration file at once, not
        // when the preview closes.
        openAfter->setChecked(false);
        QCOMPARE(m_dm->option_CardTracking.OpenAfterExport, 0);
        QVERIFY(readAll(m_dm->ConfigFileName()).contains("OpenAfterExport=0"));
        preview->findChild<QAction*>("acExportHtml")->trigger();
        QTRY_VERIFY(QFile::exists(m_dir->filePath("chosen.html")));
        // The HTML export still reports its file, making a second message, but opens nothing.
        QTRY_COMPARE(MessageBox::history().size(), 2);
        QCOMPARE(shell.opened.size(), 1);

        // The preview goes with its model.
        QSignalSpy gone(preview, &QObject::destroyed);
        // The model is deleted by hand, then released so the const unique_ptr does not delete it
        // again; the const_cast is needed only for release.
        delete model.get();
        const_cast<std::unique_ptr<QStandardItemModel>&>(model).release();
        // Destroying the model must close the preview that shows it.
        QTRY_COMPARE(gone.size(), 1);
        FileDialog::setPresenter({});
    }
};

QTEST_MAIN(tst_ReportEngine)
#include "tst_ReportEngine.moc"
