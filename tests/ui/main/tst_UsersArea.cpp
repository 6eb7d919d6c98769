// The users area of the main window: the list over the filtered users, its
// cell texts, pushed changes that keep the selection, header sorting, the
// search, typing into the filter, the view pages and the workbook export.
#include "app/DM.h"
#include "link/Dispatch.h"
#include "model/Holders.h"
#include "model/MessageQueue.h"
#include "model/Store.h"
#include "model/User.h"
#include "model/UserList.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/ResStrings.h"
#include "ui/main/UsersArea.h"
#include "ui/main/UsersViewModel.h"
#include "ui/main/frmMain.h"
#include "wire/JsonValue.h"

#include <QAbstractItemModelTester>
#include <QCollator>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>
#include <map>
#include <memory>
#include <zlib.h>

namespace {

// Builds a reply as DispatchFrame takes it: a JSON array whose first element is a header with the
// UID, handle and COUNT, then the user objects of body. An empty body yields the header alone.
// load passes the window's handle so the frame is addressed to that window.
QByteArray answerFrame(quint32 hndl, const QByteArray& body, int count)
{
    return R"([{"VER":"3.2.1","UID":"userlist","HNDL":)" + QByteArray::number(hndl) + R"(,"COUNT":)" +
           QByteArray::number(count) + "}" + (body.isEmpty() ? "" : "," + body) + "]";
}

// Builds a TUser from the root of one parsed JSON object, for cell texts and for pushed changes.
std::unique_ptr<TUser> userOf(const QByteArray& json)
{
    const JsonDocument doc = JsonDocument::parse(json);
    return std::make_unique<TUser>(doc.root());
}

// Finds a descendant widget by object name. A missing one ends the whole run with qFatal, so
// callers never get null.
template <class T>
T* child(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QString::fromLatin1(name));
    if (!c)
        qFatal("no child %s", name);
    return c;
}

// The IDs of FilteredUserList in its current order, which the tests compare with the rows the view
// shows.
QList<quint64> shownIds()
{
    QList<quint64> ids;
    for (const TUser* u : FilteredUserList())
        ids << u->ID();
    return ids;
}

// The entries of a ZIP archive by name (stored or deflated), read through
// its central directory.
std::map<QString, QByteArray> unzip(const QByteArray& zip)
{
    std::map<QString, QByteArray> out;
    const auto u16 = [&](qsizetype at) { return quint16(uchar(zip[at]) | uchar(zip[at + 1]) << 8); };
    const auto u32 = [&](qsizetype at) { return quint32(u16(at) | quint32(u16(at + 2)) << 16); };
    // The end-of-central-directory record starts with this signature near the end of the archive,
    // so the last match is taken. Without one the result is empty.
    const qsizetype eocd = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (eocd < 0)
        return out;
    // The record's offset 16 holds where the central directory starts, and offset 10 how many
    // entries it lists. The loop also stops once a 46-byte fixed header no longer fits.
    qsizetype at = u32(eocd + 16);
    for (int n = u16(eocd + 10); n > 0 && at + 46 <= zip.size(); --n) {
        // Central header fields: method at 10, compressed size at 20 and uncompressed size at 24.
        // The name, extra and comment lengths sit at 28, 30 and 32, and the local header offset at
        // 42.
        const quint16 method = u16(at + 10);
        const quint32 packed = u32(at + 20), size = u32(at + 24);
        const quint16 nameLen = u16(at + 28), extraLen = u16(at + 30), commentLen = u16(at + 32);
        const quint32 local = u32(at + 42);
        const QString name = QString::fromUtf8(zip.mid(at + 46, nameLen));
        // Data follows the 30-byte local header plus that header's own name and extra field. Their
        // lengths are read from the local header at 26 and 28, since its extra field can differ
        // from the central one.
        const qsizetype data = local + 30 + u16(local + 26) + u16(local + 28);
        const QByteArray raw = zip.mid(data, packed);
        QByteArray bytes;
        // Method 0 is stored and 8 is deflate; any other method leaves the entry empty.
        if (method == 0) {
            bytes = raw;
        } else if (method == 8) {
            // ZIP entries are raw deflate without a zlib header, hence the negative window bits.
            // The output is sized to the uncompressed length so one Z_FINISH call can fill it.
            bytes.resize(size);
            z_stream z{};
            inflateInit2(&z, -MAX_WBITS);
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
            z.avail_in = uInt(raw.size());
            z.next_out = reinterpret_cast<Bytef*>(bytes.data());
            z.avail_out = uInt(bytes.size());
            inflate(&z, Z_FINISH);
            inflateEnd(&z);
        }
        out[name] = bytes;
        // Next central header: the fixed 46 bytes plus the three variable fields.
        at += 46 + nameLen + extraLen + commentLen;
    }
    return out;
}

// The first sheet of an .xlsx: (row, column) -> text or number, and which
// cells are numbers.
struct Cell {
    QString text;
    bool number = false;
};
// Maps each cell of sheet1 to (zero-based row, zero-based column). A file that cannot be opened,
// or that lacks that sheet, gives an empty map.
std::map<std::pair<int, int>, Cell> readSheet(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const auto entries = unzip(f.readAll());
    QStringList shared;
    // Shared strings are kept in file order, so a list index equals the index that a cell of type
    // s stores. An item made of several <t> runs is joined into one text.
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
    std::map<std::pair<int, int>, Cell> cells;
    auto it = entries.find("xl/worksheets/sheet1.xml");
    if (it == entries.end())
        return cells;
    QXmlStreamReader x(it->second);
    QString ref, type;
    while (!x.atEnd()) {
        x.readNext();
        // The reference and type of the current cell are kept until its <v> or inline <t> arrives.
        if (x.isStartElement() && x.name() == u"c") {
            ref = x.attributes().value("r").toString();
            type = x.attributes().value("t").toString();
        } else if (x.isStartElement() && (x.name() == u"v" || x.name() == u"t")) {
            const QString v = x.readElementText();
            int col = 0, i = 0;
            // Column letters count in base 26 with A as 1, then become zero-based. B3 gives column
            // 2 and row 3, stored as (2, 1); AB gives 28, stored as 27.
            while (i < ref.size() && ref[i].isLetter())
                col = col * 26 + (ref[i++].unicode() - 'A' + 1);
            const int row = ref.mid(i).toInt() - 1;
            Cell c;
            // No type, or n, marks a number. Type s is looked up in the shared strings, where an
            // index out of range gives an empty text; any other type keeps the text as read.
            c.number = type.isEmpty() || type == u"n";
            c.text = type == u"s" ? shared.value(v.toInt()) : v;
            cells[{row, col - 1}] = c;
        }
    }
    return cells;
}

} // namespace

// Each test runs against its own temporary folder and a TDM installed as the global DM. Message
// history, queue, user lists and client variant are all reset, so no test sees another's data.
class tst_UsersArea : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TDM> m_dm;

    // Feeds a user list to the window as if the server had answered. A failed dispatch marks the
    // test failed and returns from this helper only, so the caller carries on.
    static void load(TfrmMain& w, const QByteArray& body, int count)
    {
        QVERIFY(DispatchFrame(answerFrame(w.handle(), body, count)));
    }

private slots:
    // The record readers are reset and registered once, before any frame of any test is parsed.
    void initTestCase()
    {
        ResetReaders();
        RegisterRecordReaders();
    }
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_dm = std::make_unique<TDM>(m_dir->path());
        // Log and export paths point into the temporary folder, so every file the window writes
        // vanishes with it.
        m_dm->LPath = m_dir->path() + "/";
        m_dm->ExportPath = m_dm->LPath;
        DM = m_dm.get();
        MessageBox::clearHistory();
        MessageQueueList().clear();
        ResetUserLists();
        // exportsTheFilteredList sets 11, so each test starts again from 0.
        ClientVariant = 0;
    }
    void cleanup()
    {
        // Undoes init in reverse. The lists go while DM is still set, the global is cleared before
        // its object is destroyed, and the folder its paths point into is removed last.
        ResetUserLists();
        DM = nullptr;
        m_dm.reset();
        m_dir.reset();
    }

    // Each row appends its members to {"ID":1, and names one column. Subscription columns show
    // values only with ABONAMENT_ENABLED 1, and blanks otherwise. A count or validity of 0 reads
    // as ∞. Validity type 0 means hours, 1 days and 2 months, with singular and plural forms; any
    // other unit shows the bare number. ABONAMENT_DOW is a bitmask: 65 sets bits 0 and 6, shown as
    // the first and last day, and 127 sets all seven. Unset days show as x.
    void cellTexts_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        const QByteArray sub = R"("ABONAMENT_ENABLED":1,)";
        QTest::newRow("count 0 is endless") << sub + R"("ABONAMENT_COUNT":0})" << 17 << "∞";
        QTest::newRow("count") << sub + R"("ABONAMENT_COUNT":12})" << 17 << "12";
        QTest::newRow("validity endless") << sub + R"("ABONAMENT_VALIDITYCOUNT":0})" << 16 << "∞";
        QTest::newRow("one day") << sub + R"("ABONAMENT_VALIDITYTYPE":1,"ABONAMENT_VALIDITYCOUNT":1})" << 16 << "1 ден";
        QTest::newRow("three days") << sub + R"("ABONAMENT_VALIDITYTYPE":1,"ABONAMENT_VALIDITYCOUNT":3})" << 16 << "3 дена";
        QTest::newRow("one hour") << sub + R"("ABONAMENT_VALIDITYTYPE":0,"ABONAMENT_VALIDITYCOUNT":1})" << 16 << "1 час";
        QTest::newRow("months") << sub + R"("ABONAMENT_VALIDITYTYPE":2,"ABONAMENT_VALIDITYCOUNT":2})" << 16 << "2 месеца";
        QTest::newRow("other unit") << sub + R"("ABONAMENT_VALIDITYTYPE":7,"ABONAMENT_VALIDITYCOUNT":4})" << 16 << "4";
        QTest::newRow("Monday and Sunday") << sub + R"("ABONAMENT_DOW":65})" << 18 << "П-x-x-x-x-x-Н";
        QTest::newRow("every day") << sub + R"("ABONAMENT_DOW":127})" << 18 << "П-В-С-Ч-П-С-Н";
        QTest::newRow("no day") << sub + R"("ABONAMENT_DOW":0})" << 18 << "x-x-x-x-x-x-x";
        QTest::newRow("subscription") << sub + R"("ABONAMENT_REPEAT":1})" << 14 << "   ✓  ";
        QTest::newRow("repeating") << sub + R"("ABONAMENT_REPEAT":1})" << 19 << "   ✓  ";
        QTest::newRow("not repeating") << sub + R"("ABONAMENT_REPEAT":0})" << 19 << " ";
        QTest::newRow("no subscription") << QByteArray(R"("ABONAMENT_COUNT":0})") << 14 << "      ";
        QTest::newRow("no subscription: count") << QByteArray(R"("ABONAMENT_COUNT":0})") << 17 << " ";
        QTest::newRow("no subscription: days") << QByteArray(R"("ABONAMENT_DOW":65})") << 18 << " ";
        QTest::newRow("department trimmed") << QByteArray(R"("DEPT_NAME":"  Склад "})") << 12 << "Склад";
        // 4294967301 is 2^32 + 5, so the card must be shown in full rather than cut to 32 bits.
        QTest::newRow("card in decimal") << QByteArray(R"("CARD":4294967301})") << 10 << "4294967301";
    }
    void cellTexts()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, column);
        QFETCH(QString, text);
        const auto u = userOf(R"({"ID":1,)" + json);
        QCOMPARE(TUsersViewModel::cellText(*u, column), text);
    }

    // QAbstractItemModelTester fails the test on any inconsistent model signal below. Four users
    // sort by MANDATORY_INFO as b, d, f, h. Users 2 and 4 are selected with 4 current, and each
    // pushed add, edit, delete and reload must keep the selection by user, not by row.
    void pushedChangesKeepTheSelection()
    {
        TfrmMain w;
        TUsersArea* area = w.usersArea();
        QAbstractItemModelTester tester(area->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        load(w,
             R"({"ID":1,"MANDATORY_INFO":"b"},{"ID":2,"MANDATORY_INFO":"d"},{"ID":3,"MANDATORY_INFO":"f"},)"
             R"({"ID":4,"MANDATORY_INFO":"h"})",
             4);
        QCOMPARE(area->model()->rowCount(), 4);
        auto* sel = child<QTableView>(&w, "LV")->selectionModel();
        QCOMPARE(sel, child<QListView>(&w, "LVIcons")->selectionModel()); // one selection for both views
        // Rows follow the sort order, not the IDs, so a user's row is found through the shown
        // list.
        const auto rowOf = [](quint64 id) { return int(shownIds().indexOf(id)); };
        sel->select(area->model()->index(rowOf(2), 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // setCurrentIndex with Select adds user 4 to the selection and makes it current.
        sel->setCurrentIndex(area->model()->index(rowOf(4), 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QCOMPARE(area->selectedUserIds(), (QList<quint64>{2, 4}));

        // Another operator adds a user that sorts first, edits and removes others.
        Store().applyUserChange(qaAdd, *userOf(R"({"ID":9,"MANDATORY_INFO":"a"})"));
        // User 9 sorts first and pushes every row down by one, yet the selection still names users
        // 2 and 4.
        QCOMPARE(shownIds(), (QList<quint64>{9, 1, 2, 3, 4}));
        QCOMPARE(area->selectedUserIds(), (QList<quint64>{2, 4}));
        QCOMPARE(area->currentUser()->ID(), quint64(4));
        Store().applyUserChange(qaEdit, *userOf(R"({"ID":4,"MANDATORY_INFO":"c"})"));
        // Editing user 4 to c moves it above user 2, and selectedUserIds follows the new row
        // order.
        QCOMPARE(shownIds(), (QList<quint64>{9, 1, 4, 2, 3}));
        QCOMPARE(area->selectedUserIds(), (QList<quint64>{4, 2}));
        QCOMPARE(area->currentUser()->MANDATORY_INFO(), QString("c"));
        Store().applyUserChange(qaDelete, *userOf(R"({"ID":2})"));
        QCOMPARE(area->selectedUserIds(), (QList<quint64>{4}));
        QCOMPARE(area->currentUser()->ID(), quint64(4));
        // The label counts shown users over all users: four of four after the add and the delete.
        QCOMPARE(child<QLabel>(&w, "lblFilter")->text(), QString("Филтър (4/4)"));
        // A whole new list keeps the selection too.
        load(w, R"({"ID":4,"MANDATORY_INFO":"c"},{"ID":5,"MANDATORY_INFO":"a"})", 2);
        QCOMPARE(area->selectedUserIds(), (QList<quint64>{4}));
        Store().applyUserChange(qaDelete, *userOf(R"({"ID":4})"));
        // Deleting the current user leaves neither a selection nor a current user.
        QVERIFY(area->selectedUserIds().isEmpty());
        QVERIFY(!area->currentUser());
    }

    void headersSortByTheFieldTheyShow()
    {
        TfrmMain w;
        TUsersArea* area = w.usersArea();
        // Every field in an order of its own (rotations), the card numbers
        // differently as numbers and as text.
        const QStringList v = {"Ана", "Борис", "Велин", "Галя"};
        const int cards[] = {9, 100, 20, 3};
        const QString row = QStringLiteral(
            "{'ID':%1,'MANDATORY_INFO':'%2','EXT_ID':'%3','FIRST_NAME':'%4','SUR_NAME':'%5','LAST_NAME':'%3x',"
            "'LICENSE_PLATE':'%4y','ADDITIONAL_INFO':'%5z','CARD':%6,'CARD_DESCRIPTION':'%3','DEPT_NAME':'%2q',"
            "'JOB_POSITION_NAME':'%4'}");
        QStringList rows;
        for (int i = 0; i < 4; ++i)
            rows << row.arg(i + 1).arg(v[i], v[(i + 1) % 4], v[(i + 2) % 4], v[(i + 3) % 4]).arg(cards[i]);
        // The template uses single quotes, which become JSON double quotes here.
        const QByteArray body = rows.join(',').replace('\'', '"').toUtf8();
        load(w, body, 4);
        // A text column's expected order is its shown texts sorted by a case-insensitive Bulgarian
        // collator.
        QCollator bg(QLocale(QLocale::Bulgarian, QLocale::Bulgaria));
        bg.setCaseSensitivity(Qt::CaseInsensitive);
        // Only these columns sort; a click on any other must leave the order exactly as it was.
        const QList<int> sortable = {0, 2, 3, 4, 5, 6, 10, 12};
        area->sortBy(10); // away from the screen name the window starts sorted by
        for (int column = 0; column < TUsersViewModel::kColumns; ++column) {
            const QList<quint64> before = shownIds();
            area->sortBy(column);
            if (!sortable.contains(column)) {
                QVERIFY2(shownIds() == before, qPrintable(QString::number(column)));
                continue;
            }
            QStringList shown;
            for (int row = 0; row < 4; ++row)
                shown << area->model()->data(area->model()->index(row, column), Qt::DisplayRole).toString();
            QStringList expected = shown;
            if (column == 10)
                std::sort(expected.begin(), expected.end(), [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
            else
                std::sort(expected.begin(), expected.end(), bg);
            QVERIFY2(shown == expected, qPrintable(QString::number(column) + ": " + shown.join(',')));
            // Again: the other way round.
            area->sortBy(column);
            std::reverse(expected.begin(), expected.end());
            shown.clear();
            for (int row = 0; row < 4; ++row)
                shown << area->model()->data(area->model()->index(row, column), Qt::DisplayRole).toString();
            QCOMPARE(shown, expected);
        }
    }

    // There are seven search fields. A click moves to the next match after the current user and
    // wraps around. Card search matches digits anywhere in the number, so 123 finds user 1, then
    // user 3 (41235), then user 1 again.
    void searchStepsThroughMatches()
    {
        TfrmMain w;
        TUsersArea* area = w.usersArea();
        load(w,
             R"({"ID":1,"MANDATORY_INFO":"a","CARD":123,"DEPT_NAME":"Склад"},{"ID":2,"MANDATORY_INFO":"b","CARD":777},)"
             R"({"ID":3,"MANDATORY_INFO":"c","CARD":41235,"DEPT_NAME":"СКЛАДОВЕ"})",
             3);
        auto* box = child<QComboBox>(&w, "cbSearch");
        QCOMPARE(box->count(), 7);
        auto* text = child<QLineEdit>(&w, "eSearch");
        auto* button = child<QPushButton>(&w, "btnSearch");
        // -1 when there is no current user.
        const auto found = [&] { return area->currentUser() ? qint64(area->currentUser()->ID()) : -1; };
        box->setCurrentIndex(4); // "Карта ID"
        text->setText("123");
        QList<qint64> seen;
        for (int i = 0; i < 3; ++i) {
            button->click();
            seen << found();
        }
        QCOMPARE(seen, (QList<qint64>{1, 3, 1}));
        text->setText("0777"); // read as a number
        button->click();
        QCOMPARE(found(), 2);
        box->setCurrentIndex(6); // "Отдел", ignoring case
        text->setText("склад");
        // User 2 is current after the card search, so the next department match is 3, then the
        // search wraps to 1.
        button->click();
        QCOMPARE(found(), 3);
        button->click();
        QCOMPARE(found(), 1);
        // With no match, the current user and the selection are cleared, and the button stays
        // enabled.
        text->setText("няма");
        button->click();
        QCOMPARE(found(), -1);
        QVERIFY(area->selectedUserIds().isEmpty());
        QVERIFY(button->isEnabled());
    }

    void typingFiltersAndPagesSwitchViews()
    {
        // A last session with user operator and users page 0 is written before the window is
        // built. The window is shown and exposed because the focus checks need a visible window.
        QFile last(DM->LastSessionFileName());
        QVERIFY(last.open(QIODevice::WriteOnly));
        last.write("operator\n0\n");
        last.close();
        TfrmMain w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        TUsersArea* area = w.usersArea();
        load(w,
             R"({"ID":1,"FIRST_NAME":"Иван","MANDATORY_INFO":"ivan","DIRECTION":1},{"ID":2,"FIRST_NAME":"Мария","MANDATORY_INFO":"maria"})",
             2);
        auto* tabs = child<QTabWidget>(&w, "pcUsers");
        auto* stack = child<QStackedWidget>(&w, "stUsersViews");
        auto* list = child<QTableView>(&w, "LV");
        // Tab 1 shows the table inside tsUsersList. The choice is saved both in the last session
        // and in Users/View of the config file.
        tabs->setCurrentIndex(1);
        QCOMPARE(stack->currentWidget(), list);
        QVERIFY(child<QWidget>(&w, "tsUsersList")->isAncestorOf(list));
        QCOMPARE(DM->ReadLastSession().userName, QString("operator"));
        QCOMPARE(DM->ReadLastSession().usersPage, 1);
        QCOMPARE(TIniFile(DM->ConfigFileName()).ReadInteger("Users", "View", -1), 1);
        // The icon view switches to tab 0 and the icon list, and both stores are rewritten with 0.
        area->setIconView(true);
        QCOMPARE(tabs->currentIndex(), 0);
        QCOMPARE(stack->currentWidget(), child<QListView>(&w, "LVIcons"));
        QCOMPARE(TIniFile(DM->ConfigFileName()).ReadInteger("Users", "View", -1), 0);
        QCOMPARE(DM->ReadLastSession().usersPage, 0);
        area->setIconView(false);

        // A printable character typed in the list goes to the filter, which filters at once.
        list->setFocus();
        auto* filter = child<QLineEdit>(&w, "EditFilterUsers");
        // With Key_unknown only the text matters. Typed in the list, the character moves focus to
        // the filter and lands in it, and the next character is typed into the filter directly.
        QTest::sendKeyEvent(QTest::Click, list, Qt::Key_unknown, QString("и"), Qt::NoModifier);
        QVERIFY(filter->hasFocus());
        QTest::sendKeyEvent(QTest::Click, filter, Qt::Key_unknown, QString("в"), Qt::NoModifier);
        QCOMPARE(filter->text(), QString("ив"));
        // ив matches only Иван, and the label shows 1 of 2.
        QCOMPARE(shownIds(), (QList<quint64>{1}));
        QCOMPARE(child<QLabel>(&w, "lblFilter")->text(), QString("Филтър (1/2)"));
        // Escape hands the focus back to the list.
        QTest::keyClick(filter, Qt::Key_Escape);
        QVERIFY(list->hasFocus());
        QVERIFY(area->listHasFocus());
        filter->clear();
        // With the filter cleared, the out-presence button keeps only user 2; user 1 carries
        // DIRECTION 1.
        child<QAbstractButton>(&w, "rbPresenceOut")->click();
        QCOMPARE(shownIds(), (QList<quint64>{2}));
    }

    void exportsTheFilteredList()
    {
        ClientVariant = 11; // the licence plate shows
        TfrmMain w;
        TUsersArea* area = w.usersArea();
        load(w,
             R"({"ID":1,"FIRST_NAME":"Иван","LAST_NAME":"Петров","MANDATORY_INFO":"ivan","CARD":123,"LICENSE_PLATE":"CA1234AB",)"
             R"("ABONAMENT_ENABLED":1,"ABONAMENT_COUNT":5,"ABONAMENT_START":"02.03.2024 08:30:00"},)"
             R"({"ID":2,"FIRST_NAME":"Мария","MANDATORY_INFO":"maria","CARD":41235},{"ID":3,"MANDATORY_INFO":"x","ENABLED":0})",
             3);
        area->refresh();
        const QString file = m_dir->filePath("users");
        // The dialog's answer is set beforehand; the name has no extension, and the export adds
        // .xlsx.
        FileDialog::setNextFileName(file);
        area->exportToWorkbook();
        QCOMPARE(MessageBox::history().size(), 1);
        QCOMPARE(MessageBox::history().first().text, QString("Файлът генериран успешно."));
        const auto cells = readSheet(file + ".xlsx"); // the default extension
        // Row 0 holds the title and row 1 the headers: sixteen with the licence plate column, and
        // nothing after them.
        QCOMPARE(cells.at({0, 0}).text, QString("Varnholt - списък служители"));
        const QStringList headers = {"Екранно име", "Външно ID", "Име", "Презиме", "Фамилия", "Рег. Номер",
                                     "Допълнителна информация", "Карта ID", "Отдел", "Длъжност", "Абонамент",
                                     "Старт", "Валидност", "Бр.", "Дни", "Повторяемост"};
        for (int c = 0; c < headers.size(); ++c)
            QCOMPARE(cells.at({1, c}).text, headers[c]);
        QVERIFY(!cells.count({1, int(headers.size())}));
        // One row per shown user; numbers as numbers.
        QCOMPARE(cells.at({2, 0}).text, QString("ivan"));
        QCOMPARE(cells.at({2, 2}).text, QString("Иван"));
        QCOMPARE(cells.at({2, 5}).text, QString("CA1234AB"));
        QVERIFY(cells.at({2, 7}).number);
        QCOMPARE(cells.at({2, 7}).text, QString("123"));
        QVERIFY(cells.at({2, 13}).number);
        QCOMPARE(cells.at({2, 13}).text, QString("5"));
        QVERIFY(cells.at({2, 11}).number); // a date-time cell
        QCOMPARE(cells.at({3, 0}).text, QString("maria"));
        QCOMPARE(cells.at({3, 7}).text, QString("41235"));
        QVERIFY(!cells.count({4, 0})); // the disabled user is not shown

        // A file that cannot be written: an error, and nothing under the name.
        MessageBox::clearHistory();
        // This folder does not exist, so writing fails. The result must be one error whose text
        // starts with the fixed prefix, and no file under that name.
        const QString bad = m_dir->filePath("missing/folder/users.xlsx");
        FileDialog::setNextFileName(bad);
        area->exportToWorkbook();
        QCOMPARE(MessageBox::history().size(), 1);
        QCOMPARE(MessageBox::history().first().kind, MessageBox::Kind::Error);
        QVERIFY(MessageBox::history().first().text.startsWith("Error exporting data\n"));
        QVERIFY(!QFile::exists(bad));
        // Cancelled: nothing written, nothing said.
        MessageBox::clearHistory();
        // An empty name is what a cancelled dialog returns, so nothing is shown.
        FileDialog::setNextFileName(QString());
        area->exportToWorkbook();
        QVERIFY(MessageBox::history().isEmpty());
        // No .part file, hidden or not, is left in the folder by any of the three exports.
        QCOMPARE(QDir(m_dir->path()).entryList({"*.part"}, QDir::Files | QDir::Hidden), QStringList());
    }
};

QTEST_MAIN(tst_UsersArea)
#include "tst_UsersArea.moc"
