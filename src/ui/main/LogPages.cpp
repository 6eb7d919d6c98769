/*
 * Holds the log's level styles, the password masking applied to text, and the list models behind
 * the log pages and the details list. LogLevelStyle maps a level to its page, colour and boldness;
 * TLogPageModel uses it for the foreground and font of a coloured page and for the colour table of
 * its RTF export. Both models keep a bounded deque. The page model appends at the bottom and trims
 * from the top, while the details model inserts at the top and trims from the bottom. Each model
 * can gather rows in a batch that reaches its views as one insertion at endBatch. HidePrivateData
 * is a free function and shares no state with the models.
 */
#include "ui/main/LogPages.h"
#include "platform/ResStrings.h"

#include <QFont>
#include <QMap>

QColor WinColor(quint32 bgr)
{
    // The low byte is red, the next byte green and the third blue; the high byte is ignored.
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

TLogLevelStyle LogLevelStyle(int level, bool alternative)
{
    switch (level) {
    case 0: return {0, WinColor(0x000000), false};
    case 1: return {1, WinColor(0x008000), false};                        // green
    case 2: return {2, WinColor(0x000080), false};                        // maroon
    case 3: return {3, WinColor(0x0000FF), true};                         // red, bold
    case 4: return {4, WinColor(alternative ? 0x00FFFF : 0x008080), false}; // olive / yellow
    case 255: return {0, WinColor(0x2B95FF), false};                      // orange
    default: return {0, WinColor(0x000000), false};
    }
}

// --- Password masking ----------------------------------------------------------
//
// A JSON text may sit inside a string value of another JSON text (a query
// inside a request), where its quotes are written \" and its own escaped
// quotes \\\". A quote belongs to nesting level L when the run of backslashes
// before it, b, satisfies b mod 2^(L+1) = 2^L - 1: level 0 has an even run,
// level 1 has 1, 5, 9 ... (the last backslash and the quote form its token).
// Each level is scanned as a sequence of strings; a string followed by a colon
// is a key, and the value of a secret key is replaced up to its own closing
// quote, so commas and escaped quotes inside it are masked too.

namespace {

const QString kMask = QStringLiteral("******");

int backslashesBefore(const QString& s, qsizetype i)
{
    int b = 0;
    // Counts the unbroken run of backslashes just before i, stopping at the start of the string.
    while (i - 1 - b >= 0 && s.at(i - 1 - b) == QLatin1Char('\\'))
        ++b;
    return b;
}

bool isLevelQuote(const QString& s, qsizetype i, int level)
{
    if (s.at(i) != QLatin1Char('"'))
        return false;
    const int b = backslashesBefore(s, i);
    // 2 << level is 2^(L+1) and 1 << level is 2^L. Level 0 accepts b = 0 or 2; level 1 accepts b =
    // 1 or 5 (1 % 4 == 1); level 2 accepts b = 3 (3 % 8 == 3), while level 1 rejects it (3 % 4 !=
    // 1).
    return b % (2 << level) == (1 << level) - 1;
}

qsizetype nextLevelQuote(const QString& s, qsizetype from, int level)
{
    for (qsizetype i = from; i < s.size(); ++i) {
        // indexOf jumps to the next quote; after a rejected quote, the loop's ++i moves past it.
        i = s.indexOf(QLatin1Char('"'), i);
        if (i < 0)
            return -1;
        if (isLevelQuote(s, i, level))
            return i;
    }
    return -1;
}

bool isSecretKey(QStringView key)
{
    // "pass" and "password_" must match the whole key; any other key qualifies only by ending in
    // "password", such as "userPassword".
    return key.compare(u"pass", Qt::CaseInsensitive) == 0 ||
           key.compare(u"password_", Qt::CaseInsensitive) == 0 ||
           key.endsWith(u"password", Qt::CaseInsensitive);
}

bool isSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') ||
           c == QLatin1Char('\n');
}

// The token of a level-L quote starting at p: 2^L - 1 backslashes and a quote.
bool tokenAt(const QString& s, qsizetype p, int level)
{
    // A token is 2^L characters: a bare quote at level 0, backslash and quote at level 1, three
    // backslashes and a quote at level 2.
    const int tok = 1 << level;
    if (p + tok > s.size())
        return false;
    for (int k = 0; k < tok - 1; ++k)
        if (s.at(p + k) != QLatin1Char('\\'))
            return false;
    return s.at(p + tok - 1) == QLatin1Char('"');
}

QString maskLevel(const QString& s, int level)
{
    const int tok = 1 << level;
    const qsizetype n = s.size();
    QString out;
    qsizetype copied = 0;
    // Quotes are taken in pairs as strings; a string followed, after optional whitespace, by a
    // colon is a key.
    qsizetype open = nextLevelQuote(s, 0, level);
    while (open >= 0) {
        const qsizetype close = nextLevelQuote(s, open + 1, level);
        if (close < 0)
            break;
        const qsizetype keyStart = open + 1;
        // keyEnd stops before the backslashes of the closing token, so at level 1 the key of
        // \"pass\" is just pass.
        const qsizetype keyEnd = close - (tok - 1);
        qsizetype p = close + 1;
        while (p < n && isSpace(s.at(p)))
            ++p;
        const bool member = p < n && s.at(p) == QLatin1Char(':');
        if (member && keyEnd >= keyStart &&
            isSecretKey(QStringView(s).mid(keyStart, keyEnd - keyStart))) {
            ++p;
            while (p < n && isSpace(s.at(p)))
                ++p;
            qsizetype valueStart, valueEnd, resume;
            // Quoted value: the mask covers the text between the opening and closing tokens and
            // keeps both tokens. An unterminated value is masked to the end of the text.
            if (tokenAt(s, p, level)) {
                valueStart = p + tok;
                const qsizetype end = nextLevelQuote(s, p + tok, level);
                valueEnd = end < 0 ? n : end - (tok - 1);
                resume = end < 0 ? n : end + 1;
            } else {
                // Unquoted value, such as a number or literal: masked up to the first comma,
                // brace, bracket, backslash, quote or whitespace.
                qsizetype q = p;
                while (q < n && !QStringLiteral(",}]\\\"").contains(s.at(q)) && !isSpace(s.at(q)))
                    ++q;
                valueStart = p;
                valueEnd = q;
                resume = q;
            }
            // Copies the unchanged text up to the value, then the mask; copied then skips the
            // original value.
            out += QStringView(s).mid(copied, valueStart - copied);
            out += kMask;
            copied = valueEnd;
            // The scan resumes after the value, so quotes inside a masked value are never taken as
            // keys.
            open = resume < n ? nextLevelQuote(s, resume, level) : -1;
            continue;
        }
        // Not a secret key, or not a key at all: the next string starts after this closing quote.
        open = nextLevelQuote(s, close + 1, level);
    }
    // copied is still 0 only when nothing was masked, because every value starts after its key;
    // the input is then returned as it came.
    if (copied == 0)
        return s;
    out += QStringView(s).mid(copied);
    return out;
}

} // namespace

QString HidePrivateData(const QString& what)
{
    // Every secret key contains "pass" in some letter case, so text without it needs no scan.
    if (!what.contains(QLatin1String("pass"), Qt::CaseInsensitive))
        return what;
    QString s = what;
    // Masks levels 0 to 2 in turn, each pass working on the previous pass's output. The mask
    // contains no quotes, so it cannot disturb the later passes.
    for (int level = 0; level <= 2; ++level)
        s = maskLevel(s, level);
    return s;
}

// --- Log page ------------------------------------------------------------------

TLogPageModel::TLogPageModel(bool coloured, QObject* parent)
    : QAbstractListModel(parent), m_coloured(coloured)
{
}

int TLogPageModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: child indexes have no rows.
    return parent.isValid() ? 0 : int(m_lines.size());
}

QVariant TLogPageModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_lines.size()))
        return {};
    const Line& l = m_lines[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return l.text;
    case Qt::ForegroundRole:
        if (m_coloured)
            return LogLevelStyle(l.level, m_alternative).colour;
        return {};
    case Qt::FontRole:
        // Boldness is read with the default scheme; only level 3 is bold in either scheme.
        if (m_coloured && LogLevelStyle(l.level).bold) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    default:
        return {};
    }
}

void TLogPageModel::append(const QString& text, int level)
{
    if (m_batching) {
        m_pending.push_back({text, level});
        // A batch never holds more than the page keeps.
        if (int(m_pending.size()) > 2 * m_max)
            m_pending.erase(m_pending.begin(), m_pending.end() - m_max);
        return;
    }
    const int at = int(m_lines.size());
    // The longest length grows with each line and falls back only in clear(), not when trim drops
    // lines.
    m_longest = qMax(m_longest, text.size());
    beginInsertRows(QModelIndex(), at, at);
    m_lines.push_back({text, level});
    endInsertRows();
    trim();
}

void TLogPageModel::endBatch()
{
    m_batching = false;
    flushPending();
}

void TLogPageModel::flushPending()
{
    if (m_pending.empty())
        return;
    // Lines that would be dropped at once are not shown at all.
    if (int(m_pending.size()) > m_max)
        m_pending.erase(m_pending.begin(), m_pending.end() - m_max);
    const int at = int(m_lines.size());
    // All waiting lines go in as one insertion, then trim drops the oldest shown lines. With a
    // limit of 10000, 9000 shown and 2000 flushed, trim removes the first 1000.
    beginInsertRows(QModelIndex(), at, at + int(m_pending.size()) - 1);
    for (Line& l : m_pending) {
        m_longest = qMax(m_longest, l.text.size());
        m_lines.push_back(std::move(l));
    }
    endInsertRows();
    m_pending.clear();
    trim();
}

void TLogPageModel::clear()
{
    m_pending.clear();
    m_longest = 0;
    beginResetModel();
    m_lines.clear();
    endResetModel();
}

void TLogPageModel::setMaxLines(int n)
{
    // n of 0 or less becomes 1, and trim applies the new limit at once.
    m_max = qMax(1, n);
    trim();
}

void TLogPageModel::trim()
{
    if (int(m_lines.size()) <= m_max)
        return;
    const int drop = int(m_lines.size()) - m_max;
    // Rows 0..drop-1 are the oldest lines.
    beginRemoveRows(QModelIndex(), 0, drop - 1);
    m_lines.erase(m_lines.begin(), m_lines.begin() + drop);
    endRemoveRows();
}

namespace {
void appendRtfText(QByteArray& out, const QString& text)
{
    for (QChar c : text) {
        const ushort u = c.unicode();
        // Backslash and braces are RTF syntax, so each is escaped with a backslash.
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u >= 32 && u < 128) {
            out += char(u);
        } else if (u < 32) {
            out += ' ';
        } else {
            out += "\\u" + QByteArray::number(qint16(u)) + '?';
        }
    }
}
} // namespace

QByteArray TLogPageModel::toRtf() const
{
    // Colour table: one entry per level style in use.
    QList<QColor> colours;
    // Levels that share a colour share one entry. Entry 0 is the automatic colour created by the
    // leading ';' in colortbl, so the indexes start at 1.
    QMap<int, int> colourIndex; // level -> 1-based entry
    for (const Line& l : m_lines) {
        if (colourIndex.contains(l.level))
            continue;
        const QColor c = LogLevelStyle(l.level, m_alternative).colour;
        qsizetype at = colours.indexOf(c);
        if (at < 0) {
            colours << c;
            at = colours.size() - 1;
        }
        colourIndex.insert(l.level, int(at) + 1);
    }
    QByteArray out = "{\\rtf1\\ansi\\deff0\\uc1{\\fonttbl{\\f0\\fnil Tahoma;}}{\\colortbl ;";
    for (const QColor& c : colours)
        out += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) +
               "\\blue" + QByteArray::number(c.blue()) + ';';
    // \fs counts half-points, so 17 is 8.5 pt.
    out += "}\n\\f0\\fs17 ";
    for (const Line& l : m_lines) {
        // Both the colour and \b or \b0 are written on every line, because RTF carries formatting
        // over to the next paragraph.
        out += "\\cf" + QByteArray::number(colourIndex.value(l.level));
        out += LogLevelStyle(l.level).bold ? "\\b " : "\\b0 ";
        appendRtfText(out, l.text);
        out += "\\par\n";
    }
    out += "}\n";
    return out;
}

QByteArray TLogPageModel::toPlainText() const
{
    QByteArray out;
    for (const Line& l : m_lines) {
        out += l.text.toUtf8();
        // UTF-8 text with CRLF line ends.
        out += "\r\n";
    }
    return out;
}

// --- Details list --------------------------------------------------------------

int TDetailsLogModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TDetailsLogModel::columnCount(const QModelIndex& parent) const
{
    // The count includes the card and colour columns; the model still serves them.
    return parent.isValid() ? 0 : colCount;
}

QVariant TDetailsLogModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const Row& r = m_rows[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case colTime: return r.time;
        case colDevice: return r.device;
        case colName: return r.name;
        case colPlate: return r.plate;
        case colAction: return r.action;
        case colCard: return QString::number(r.card);
        case colColour: return QString::number(r.colour);
        default: return {};
        }
    case Qt::BackgroundRole:
        // A colour of 0 keeps the view's background; any other colour becomes the row's background
        // and makes the row bold.
        if (r.colour != 0)
            return WinColor(r.colour);
        return {};
    case Qt::ForegroundRole:
        // The foreground is black on every row, coloured or not.
        return QColor(Qt::black);
    case Qt::FontRole:
        if (r.colour != 0) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    default:
        return {};
    }
}

QVariant TDetailsLogModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case colTime: return ResStr(Rs::ColDateTime);
    case colDevice: return ResStr(Rs::ColDevice);
    case colName: return ResStr(Rs::ColName);
    case colPlate: return ResStr(Rs::ColPlate);
    case colAction: return ResStr(Rs::ColAction);
    case colCard: return ResStr(Rs::ColCard);
    case colColour: return ResStr(Rs::ColColour);
    default: return {};
    }
}

void TDetailsLogModel::insertTop(const Row& row)
{
    if (m_batching) {
        m_pending.push_back(row);
        // The same cap as the page model: past twice the limit, only the newest m_max waiting rows
        // remain.
        if (int(m_pending.size()) > 2 * m_max)
            m_pending.erase(m_pending.begin(), m_pending.end() - m_max);
        return;
    }
    beginInsertRows(QModelIndex(), 0, 0);
    // Row 0 is always the newest.
    m_rows.push_front(row);
    endInsertRows();
    trim();
}

void TDetailsLogModel::endBatch()
{
    m_batching = false;
    if (m_pending.empty())
        return;
    if (int(m_pending.size()) > m_max)
        m_pending.erase(m_pending.begin(), m_pending.end() - m_max);
    // Pending rows are oldest first, and each goes to the front in turn, so pending A, B, C end as
    // rows C, B, A.
    beginInsertRows(QModelIndex(), 0, int(m_pending.size()) - 1);
    for (Row& r : m_pending)
        m_rows.push_front(std::move(r)); // the newest ends at the top
    endInsertRows();
    m_pending.clear();
    trim();
}

void TDetailsLogModel::trim()
{
    if (int(m_rows.size()) <= m_max)
        return;
    // The rows from m_max on are the oldest, so trimming removes them from the bottom.
    beginRemoveRows(QModelIndex(), m_max, int(m_rows.size()) - 1);
    m_rows.erase(m_rows.begin() + m_max, m_rows.end());
    endRemoveRows();
}

void TDetailsLogModel::clear()
{
    m_pending.clear();
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

void TDetailsLogModel::setMaxLines(int n)
{
    m_max = qMax(1, n);
    trim();
}
