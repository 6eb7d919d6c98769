/*
 * Reads an .xlsx workbook held in memory and turns its first worksheet into planned shifts.
 * TArchive feeds minizip through memory callbacks and part() inflates one entry under a size cap.
 * sharedStrings and readSheet parse the XML into a TSheet keyed by zero-based (row, column), and
 * firstSheetPath follows the workbook's relations to the sheet. Import reads the date row and
 * resolves employee and shift names against the database. It calls setPlan once, only after every
 * row has been checked, so a refused file stores nothing.
 */
#include "ScheduleImport.h"

#include "Database.h"
#include "WorkTimeStore.h"
#include "wire/JsonValue.h"

#include <QDate>
#include <QLoggingCategory>
#include <QSqlQuery>
#include <QSet>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <unzip.h>

Q_LOGGING_CATEGORY(lcScheduleImport, "quorvel.server.scheduleimport")

namespace ScheduleImport {

namespace {

// Limits: a month workbook is a few kilobytes; these only stop a hostile one.
constexpr qint64 kMaxPartSize = 32 * 1024 * 1024;
// Caps both the shared-string list and the cell map, bounding memory for a sheet that declares a
// huge number of cells.
constexpr int kMaxCells = 2'000'000;
// References beyond these row and column limits make parseRef and readSheet fail.
constexpr int kMaxRows = 1'048'576;
constexpr int kMaxColumns = 16'384;
// A 41st non-empty date cell in row 4 gives WrongDate rather than being ignored.
constexpr int kMaxDays = 40;
constexpr int kDateRow = 3;       // row 4
constexpr int kFirstEmployeeRow = 5; // row 6

// --- The archive, read from memory ---------------------------------------------------

struct TMemory {
    // Not owned: the QByteArray handed to TArchive must outlive it, since every read goes through
    // this pointer.
    const QByteArray* bytes = nullptr;
    qint64 pos = 0;
};

// The value returned here becomes the stream handle passed to the other callbacks, so returning
// opaque makes each of them receive the TMemory.
voidpf ZCALLBACK memOpen(voidpf opaque, const void*, int)
{
    return opaque;
}

uLong ZCALLBACK memRead(voidpf, voidpf stream, void* buf, uLong size)
{
    auto* m = static_cast<TMemory*>(stream);
    const qint64 left = m->bytes->size() - m->pos;
    // Clamps the copy to the bytes left, so a read at or past the end returns 0; e.g. 10 bytes
    // left and 16384 asked copies 10.
    const qint64 n = std::max<qint64>(0, std::min<qint64>(left, qint64(size)));
    if (n > 0)
        memcpy(buf, m->bytes->constData() + m->pos, size_t(n));
    m->pos += n;
    return uLong(n);
}

// The archive is only read: a write reports zero bytes written.
uLong ZCALLBACK memWrite(voidpf, voidpf, const void*, uLong)
{
    return 0;
}

ZPOS64_T ZCALLBACK memTell(voidpf, voidpf stream)
{
    return ZPOS64_T(static_cast<TMemory*>(stream)->pos);
}

long ZCALLBACK memSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    auto* m = static_cast<TMemory*>(stream);
    qint64 base = 0;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
    case ZLIB_FILEFUNC_SEEK_CUR: base = m->pos; break;
    case ZLIB_FILEFUNC_SEEK_END: base = m->bytes->size(); break;
    default: return -1;
    }
    // Refusing offsets above the array size first keeps the cast to qint64 from wrapping on huge
    // unsigned values; the next check keeps pos within 0..size.
    if (offset > ZPOS64_T(m->bytes->size()))
        return -1;
    const qint64 to = base + qint64(offset);
    if (to < 0 || to > m->bytes->size())
        return -1;
    m->pos = to;
    return 0;
}

int ZCALLBACK memClose(voidpf, voidpf)
{
    return 0;
}

int ZCALLBACK memError(voidpf, voidpf)
{
    return 0;
}

// Owns the minizip handle for one in-memory archive. ok() tells whether the archive could be
// opened, and each part() call locates and inflates one entry anew.
class TArchive {
public:
    explicit TArchive(const QByteArray& bytes)
    {
        m_memory.bytes = &bytes;
        zlib_filefunc64_def io{};
        io.zopen64_file = memOpen;
        io.zread_file = memRead;
        io.zwrite_file = memWrite;
        io.ztell64_file = memTell;
        io.zseek64_file = memSeek;
        io.zclose_file = memClose;
        io.zerror_file = memError;
        io.opaque = &m_memory;
        // The name is passed only to memOpen, which ignores it; the opaque pointer set above is
        // what ties the stream to m_memory.
        m_zip = unzOpen2_64("workbook", &io);
    }
    ~TArchive()
    {
        if (m_zip)
            unzClose(m_zip);
    }
    bool ok() const { return m_zip != nullptr; }

    // The inflated entry, nothing when absent, damaged or over the limit.
    std::optional<QByteArray> part(const QString& name)
    {
        // The third argument 1 asks minizip for a case-sensitive name match.
        if (!m_zip || unzLocateFile(m_zip, name.toUtf8().constData(), 1) != UNZ_OK)
            return std::nullopt;
        unz_file_info64 info{};
        // An entry whose declared size already exceeds the cap is refused before any byte is
        // inflated.
        if (unzGetCurrentFileInfo64(m_zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK
            || info.uncompressed_size > ZPOS64_T(kMaxPartSize))
            return std::nullopt;
        if (unzOpenCurrentFile(m_zip) != UNZ_OK)
            return std::nullopt;
        QByteArray out;
        char buf[16384];
        bool good = true;
        for (;;) {
            // Gives the number of bytes produced, 0 at the end of the entry, or a negative code
            // for damaged data.
            const int n = unzReadCurrentFile(m_zip, buf, sizeof buf);
            if (n < 0) {
                good = false;
                break;
            }
            if (n == 0)
                break;
            // The size in the header may lie: the limit holds for what comes out.
            if (out.size() + n > kMaxPartSize) {
                good = false;
                break;
            }
            out.append(buf, n);
        }
        // A CRC mismatch shows here.
        if (unzCloseCurrentFile(m_zip) != UNZ_OK)
            good = false;
        if (!good)
            return std::nullopt;
        return out;
    }

private:
    TMemory m_memory;
    unzFile m_zip = nullptr;
};

// --- The sheet XML ------------------------------------------------------------------

// "AB12" -> row 11, column 27; false for anything else.
bool parseRef(QStringView ref, int& row, int& column)
{
    qsizetype i = 0;
    int c = 0;
    while (i < ref.size() && ref[i] >= u'A' && ref[i] <= u'Z') {
        // Letters form a base-26 number without a zero digit: A=1, Z=26, AA=27, ZZ=26*26+26=702.
        // Checking inside the loop stops a long letter run before it can overflow.
        c = c * 26 + (ref[i].unicode() - u'A' + 1);
        if (c > kMaxColumns)
            return false;
        ++i;
    }
    // Refuses a reference with no letters or no digits, e.g. "12" or "AB".
    if (i == 0 || i == ref.size())
        return false;
    int r = 0;
    for (; i < ref.size(); ++i) {
        if (ref[i] < u'0' || ref[i] > u'9')
            return false;
        r = r * 10 + (ref[i].unicode() - u'0');
        if (r > kMaxRows)
            return false;
    }
    // A row number of 0, as in "A0", is refused because rows count from 1.
    if (r < 1)
        return false;
    row = r - 1;
    column = c - 1;
    return true;
}

// The text of the current element and its runs (<t> inside <si> or <is>),
// phonetic hints left out.
QString runText(QXmlStreamReader& x)
{
    QString out;
    const QStringView end = x.name();
    // Copied because the view from name() is only valid until the next readNext.
    const QString endName = end.toString();
    // Counts open rPh elements so that text inside phonetic hints, nested or not, is left out.
    int phonetic = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            if (x.name() == QLatin1String("rPh"))
                ++phonetic;
            else if (x.name() == QLatin1String("t") && phonetic == 0)
                out += x.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (x.isEndElement()) {
            if (x.name() == QLatin1String("rPh"))
                --phonetic;
            else if (x.name() == endName)
                break;
        }
    }
    return out;
}

std::optional<QStringList> sharedStrings(const QByteArray& xml)
{
    QStringList out;
    QXmlStreamReader x(xml);
    while (!x.atEnd()) {
        x.readNext();
        // Every si adds one entry even when its text is empty, so the indexes in s cells line up
        // with positions in this list.
        if (x.isStartElement() && x.name() == QLatin1String("si")) {
            out.append(runText(x));
            if (out.size() > kMaxCells)
                return std::nullopt;
        }
    }
    // Malformed XML refuses the whole workbook instead of keeping a partial list whose indexes
    // could point wrong.
    if (x.hasError())
        return std::nullopt;
    return out;
}

QString numberText(double v)
{
    // Whole numbers below 1e15 print without a fraction, e.g. 42.0 gives "42"; others use 15
    // significant digits, e.g. 0.1 gives "0.1".
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15)
        return QString::number(qint64(v));
    return QString::number(v, 'g', 15);
}

std::optional<TSheet> readSheet(const QByteArray& xml, const QStringList& shared)
{
    TSheet sheet;
    QXmlStreamReader x(xml);
    // Starts at -1 so a first row without an r attribute becomes row 0.
    int row = -1;
    int nextColumn = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement())
            continue;
        if (x.name() == QLatin1String("row")) {
            bool ok = false;
            const int r = x.attributes().value(QLatin1String("r")).toInt(&ok);
            // A valid 1-based r sets the row; otherwise the row after the previous one is taken,
            // e.g. r=3 then a row without r gives indexes 2 and 3.
            row = ok && r >= 1 && r <= kMaxRows ? r - 1 : row + 1;
            // Counting up without r can reach the limit, which refuses the sheet.
            if (row >= kMaxRows)
                return std::nullopt;
            nextColumn = 0;
            continue;
        }
        if (x.name() != QLatin1String("c"))
            continue;
        const QXmlStreamAttributes a = x.attributes();
        // A cell without r goes to the current row (0 when no row came first) and to the column
        // after the previous cell; e.g. after C5 an unreferenced cell becomes D5.
        int r = std::max(row, 0), c = nextColumn;
        if (a.hasAttribute(QLatin1String("r")) && !parseRef(a.value(QLatin1String("r")), r, c))
            return std::nullopt;
        nextColumn = c + 1;
        if (nextColumn > kMaxColumns)
            return std::nullopt;
        const QString type = a.value(QLatin1String("t")).toString();
        QString raw;
        bool haveValue = false;
        QString inlineText;
        // Reads up to the cell's end tag, keeping the v value or the inline-string text; other
        // children such as a formula are passed over.
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("v")) {
                raw = x.readElementText();
                haveValue = true;
            } else if (x.isStartElement() && x.name() == QLatin1String("is")) {
                inlineText = runText(x);
                haveValue = true;
            } else if (x.isEndElement() && x.name() == QLatin1String("c")) {
                break;
            }
        }
        // A cell with neither v nor is is left out of the map, so lookups see it as empty text.
        if (!haveValue)
            continue;
        TCell cell;
        if (type == QLatin1String("s")) {
            bool ok = false;
            const int i = raw.trimmed().toInt(&ok);
            // An index outside the shared-string list refuses the sheet rather than guessing a
            // text.
            if (!ok || i < 0 || i >= shared.size())
                return std::nullopt;
            cell.text = shared.at(i);
        } else if (type == QLatin1String("inlineStr")) {
            cell.text = inlineText;
        } else if (type == QLatin1String("str") || type == QLatin1String("e") || type == QLatin1String("b")) {
            cell.text = raw;
        } else {
            bool ok = false;
            const double v = raw.trimmed().toDouble(&ok);
            if (!ok)
                return std::nullopt;
            cell.number = true;
            cell.value = v;
            cell.text = numberText(v);
        }
        // A later cell with the same reference replaces the earlier one.
        sheet.insert({r, c}, cell);
        if (sheet.size() > kMaxCells)
            return std::nullopt;
    }
    if (x.hasError())
        return std::nullopt;
    return sheet;
}

// The path of the workbook's first sheet, from the workbook and its relations.
QString firstSheetPath(TArchive& zip)
{
    // Used when the workbook or its relations cannot be read or no matching relation is found.
    const QString fallback = QStringLiteral("xl/worksheets/sheet1.xml");
    const std::optional<QByteArray> book = zip.part(QStringLiteral("xl/workbook.xml"));
    const std::optional<QByteArray> rels = zip.part(QStringLiteral("xl/_rels/workbook.xml.rels"));
    if (!book || !rels)
        return fallback;
    QString id;
    QXmlStreamReader x(*book);
    // Stops at the first sheet element with an id; the attribute is matched by local name, so a
    // prefixed id attribute matches too.
    while (!x.atEnd() && id.isEmpty()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("sheet"))
            for (const QXmlStreamAttribute& a : x.attributes())
                if (a.name() == QLatin1String("id"))
                    id = a.value().toString();
    }
    QXmlStreamReader y(*rels);
    while (!y.atEnd() && !id.isEmpty()) {
        y.readNext();
        if (y.isStartElement() && y.name() == QLatin1String("Relationship")
            && y.attributes().value(QLatin1String("Id")) == id) {
            QString target = y.attributes().value(QLatin1String("Target")).toString();
            // A target is relative to xl/ unless it starts with a slash, meaning the archive root;
            // e.g. "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml" and
            // "/xl/worksheets/a.xml" becomes "xl/worksheets/a.xml".
            if (target.startsWith(QLatin1Char('/')))
                return target.mid(1);
            return QStringLiteral("xl/") + target;
        }
    }
    return fallback;
}

// --- Reading the schedule ----------------------------------------------------------

std::optional<QDate> dateOf(const TCell& cell)
{
    if (cell.number) {
        // Spreadsheet day numbers count from 30 December 1899.
        if (!std::isfinite(cell.value) || cell.value < 1 || cell.value > 2958465)
            return std::nullopt;
        // The fraction, which holds the time of day, is dropped, so 45000.75 counts 45000 days
        // from the base.
        return QDate(1899, 12, 30).addDays(qint64(std::floor(cell.value)));
    }
    const QString t = cell.text.trimmed();
    // Formats are tried in this order and the first valid date wins; the last one takes day and
    // month without leading zeros.
    for (const char* format : {"yyyy-MM-dd", "dd.MM.yyyy", "d.M.yyyy"}) {
        const QDate d = QDate::fromString(t, QLatin1String(format));
        if (d.isValid())
            return d;
    }
    return std::nullopt;
}

QString textOf(const TSheet& sheet, int row, int column)
{
    // A missing cell gives a default TCell, so absent and blank cells both read as empty text.
    return sheet.value({row, column}).text.trimmed();
}

} // namespace

std::optional<TSheet> ReadFirstSheet(const QByteArray& xlsx)
{
    if (xlsx.size() < 22) // not even an end-of-archive record
        return std::nullopt;
    TArchive zip(xlsx);
    if (!zip.ok())
        return std::nullopt;
    QStringList shared;
    // A workbook without a shared-string part is allowed; one present but malformed refuses the
    // file.
    if (const std::optional<QByteArray> sst = zip.part(QStringLiteral("xl/sharedStrings.xml"))) {
        const std::optional<QStringList> list = sharedStrings(*sst);
        if (!list)
            return std::nullopt;
        shared = *list;
    }
    // firstSheetPath inflates the workbook and relations parts from the same archive before the
    // sheet is read.
    const std::optional<QByteArray> xml = zip.part(firstSheetPath(zip));
    if (!xml)
        return std::nullopt;
    return readSheet(*xml, shared);
}

std::optional<QByteArray> ReadPart(const QByteArray& xlsx, const QString& name)
{
    // Opens a fresh archive for each call, with the same minimum size as ReadFirstSheet.
    if (xlsx.size() < 22)
        return std::nullopt;
    TArchive zip(xlsx);
    return zip.ok() ? zip.part(name) : std::nullopt;
}

TResult Import(TServerDatabase& db, const QByteArray& xlsx)
{
    TResult result;
    const std::optional<TSheet> sheet = ReadFirstSheet(xlsx);
    if (!sheet) {
        result.status = Unreadable;
        return result;
    }

    // The days: row 4 from column B, consecutive.
    QList<QDate> days;
    // Scans row 4 from column B until the first empty cell; going up to index 41 lets an extra
    // date be seen and refused instead of cut off.
    for (int c = 1; c <= kMaxDays + 1; ++c) {
        const auto it = sheet->constFind({kDateRow, c});
        if (it == sheet->constEnd() || it->text.trimmed().isEmpty())
            break;
        const std::optional<QDate> d = dateOf(*it);
        // Each date must be exactly one day after the previous one, so a gap or a repeated day
        // gives WrongDate.
        if (!d || c > kMaxDays || (!days.isEmpty() && *d != days.last().addDays(1))) {
            result.status = WrongDate;
            return result;
        }
        days.append(*d);
    }
    // An empty B4 leaves no days at all, which is also a date error.
    if (days.isEmpty()) {
        result.status = WrongDate;
        return result;
    }

    // Employees by screen name (a name two users share identifies nobody),
    // shifts by name (the lowest ID for a name used twice).
    QHash<QString, qint64> users;
    QSet<QString> ambiguous;
    QHash<QString, qint64> shifts;
    {
        QSqlQuery q(db.db());
        if (!q.exec(QStringLiteral("SELECT ID, MANDATORY_INFO FROM USERS"))) {
            result.status = DatabaseError;
            return result;
        }
        while (q.next()) {
            const QString name = q.value(1).toString().trimmed();
            if (name.isEmpty())
                continue;
            // A second user with the same trimmed name marks it ambiguous; the hash keeps the last
            // ID, but Import refuses that name anyway.
            if (users.contains(name))
                ambiguous.insert(name);
            users.insert(name, q.value(0).toLongLong());
        }
        // Ordering by ID and inserting only when absent keeps the lowest ID for a repeated shift
        // name.
        if (!q.exec(QStringLiteral("SELECT ID, NAME FROM SCHEDULES ORDER BY ID"))) {
            result.status = DatabaseError;
            return result;
        }
        while (q.next()) {
            const QString name = q.value(1).toString().trimmed();
            if (!shifts.contains(name))
                shifts.insert(name, q.value(0).toLongLong());
        }
    }

    QList<TWorkTimeStore::TPlanEntry> plan;
    // Reads employee rows until two consecutive rows have an empty column A.
    for (int row = kFirstEmployeeRow;; ++row) {
        const QString name = textOf(*sheet, row, 0);
        if (name.isEmpty()) {
            // Two empty rows end the table (the shift legend follows them).
            if (textOf(*sheet, row + 1, 0).isEmpty())
                break;
            // A row without a name in the middle: skipped when it plans
            // nothing, refused when it does (nobody to give the shifts to).
            for (int i = 0; i < days.size(); ++i) {
                if (!textOf(*sheet, row, 1 + i).isEmpty()) {
                    qCInfo(lcScheduleImport).noquote() << "row" << row + 1 << "has shifts but no employee";
                    result.status = UnknownUser;
                    return result;
                }
            }
            continue;
        }
        // An unknown or ambiguous name ends the import before anything is stored.
        if (!users.contains(name) || ambiguous.contains(name)) {
            qCInfo(lcScheduleImport).noquote() << "row" << row + 1 << "unknown employee" << name;
            result.status = UnknownUser;
            return result;
        }
        const qint64 user = users.value(name);
        for (int i = 0; i < days.size(); ++i) {
            const QString shift = textOf(*sheet, row, 1 + i);
            // A blank day cell is planned with shift ID 0, so each listed employee gets one entry
            // for every day.
            qint64 id = 0;
            if (!shift.isEmpty()) {
                const auto it = shifts.constFind(shift);
                if (it == shifts.constEnd()) {
                    qCInfo(lcScheduleImport).noquote() << "row" << row + 1 << "unknown shift" << shift;
                    result.status = UnknownShift;
                    return result;
                }
                id = *it;
            }
            plan.append({user, days.at(i), id});
        }
        ++result.employees;
    }

    TWorkTimeStore store(db);
    // setPlan runs once with the whole plan after every row passed; with no employee rows nothing
    // is written, yet the status is still Loaded.
    if (!plan.isEmpty() && !store.setPlan(plan)) {
        result.status = DatabaseError;
        // Reset so a failed store never reports employees as stored.
        result.employees = 0;
        return result;
    }
    result.days = int(days.size());
    result.status = Loaded;
    return result;
}

std::optional<QByteArray> BytesOf(const JsonValue& data)
{
    if (!data.isArray())
        return std::nullopt;
    QByteArray out;
    out.reserve(data.size());
    for (qsizetype i = 0; i < data.size(); ++i) {
        // Any element out of range, e.g. 256 or -1, refuses the whole array.
        const qint64 b = data[i].toInt64(-1, -1);
        if (b < 0 || b > 255)
            return std::nullopt;
        out.append(char(b));
    }
    return out;
}

} // namespace ScheduleImport
