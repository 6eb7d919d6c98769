// User, operator and card records, the user lists and their operations.
#include "link/LinkStatus.h"
#include "model/Card.h"
#include "model/DepartmentLookup.h"
#include "model/LoginUser.h"
#include "model/ModelFixture.h"
#include "model/Picture.h"
#include "link/Dispatch.h"
#include "model/User.h"
#include "model/UserList.h"
#include "model/Store.h"
#include "model/UserSimpleList.h"

#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtTest>
#include <map>
#include <thread>

// Exercises the user, login and card readers and the shared user lists built from userlist
// answers. UserList owns the records. FilteredUserList holds pointers into it, chosen by
// ApplyUserFilter's text and mode and ordered by SortFilteredUsers, and FindUserIndex and the card
// lookup keep indexes beside both lists. Adding, replacing, removing, card-direction changes,
// pushed store changes and answers prepared on another thread must each leave the view as a full
// refilter and resort would. init and cleanup reset the readers, the lists and the department-name
// lookup, so no test sees another's state.
class tst_UserRecords : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void userWithOnlyId();
    void userFields_data();
    void userFields();
    void sharedStorageStaysPerHolder();
    void departmentNameFallsBackOnList();
    void loginUser();
    void picture();
    void picturesThroughABoundedCache();
    void userListAnswerKeepsFilteredListValid();
    void filter_data();
    void filter();
    void plainWordsFindWhatThePatternFinds();
    void sortToggles();
    void bulgarianCollation();
    void narrowingGivesWhatARebuildGives();
    void pushedChangesPlaceUsersAsARebuildWould();
    void listReadElsewhereKeepsTheSortOrder();
    void listOperations();
    void duplicateIdsNeverLeaveDanglingEntries();
    void lookupsStayInStepWithTheLists();
    void simpleUserList();
};

namespace {

QByteArray jpegBase64(int w, int h)
{
    // A solid red JPEG of the given size, base64-encoded; tests vary the width to tell decoded
    // pictures apart.
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "JPG");
    return bytes.toBase64();
}

// Users for the filter and sort tables.
void loadUsers()
{
    // Users 1 and 10 have DIRECTION 1, user 2 has 0 and user 3 is disabled, so each filter mode
    // gives a different set. User 2's empty SUR_NAME and ADDITIONAL_INFO, and user 1's EXT_ID,
    // plate and department, feed the text filter rows.
    const QByteArray body =
        R"({"ID":1,"FIRST_NAME":"Иван","SUR_NAME":"Петров","LAST_NAME":"Иванов","MANDATORY_INFO":"ivan","CARD":1001,"DIRECTION":1,"EXT_ID":"77","LICENSE_PLATE":"CA1234AB","DEPT_NAME":"Склад"},)"
        R"({"ID":2,"FIRST_NAME":"Мария","SUR_NAME":"","LAST_NAME":"Петрова","MANDATORY_INFO":"maria","CARD":1002,"DIRECTION":0,"ADDITIONAL_INFO":"нощна смяна"},)"
        R"({"ID":3,"FIRST_NAME":"anna","LAST_NAME":"Berg","MANDATORY_INFO":"Anna B","CARD":1003,"ENABLED":"0"},)"
        R"({"ID":10,"FIRST_NAME":"Anna","LAST_NAME":"Adams","MANDATORY_INFO":"ann","CARD":99,"DIRECTION":1})";
    // answer is given the number of records in the body, here 4.
    QVERIFY(dispatchAnswer(answer("userlist", body, 4)));
}

// The same users in the same order. (QList's own == hands memcmp the null
// data pointer of an empty list.)
bool sameUsers(const QList<TUser*>& a, const QList<TUser*>& b)
{
    // Compares pointers, so the same users means the same records, not equal copies.
    return a.size() == b.size() && std::equal(a.cbegin(), a.cend(), b.cbegin());
}

// IDs of the view in its current order, the form in which every filter and sort check is made.
QStringList filteredIds()
{
    QStringList ids;
    for (TUser* u : FilteredUserList())
        ids << QString::number(u->ID());
    return ids;
}

} // namespace

void tst_UserRecords::init()
{
    SetDispatchLinkCalls([](const QString&) {}, [](const QString&) {});
    ResetReaders();
    RegisterRecordReaders();
    // Starts each test with empty user lists after re-registering the readers.
    ResetUserLists();
}

void tst_UserRecords::cleanup()
{
    // Also clears the department-name lookup, because departmentNameFallsBackOnList installs one
    // that would otherwise answer for later tests.
    SetDispatchLinkCalls({}, {});
    ResetReaders();
    ResetUserLists();
    SetDepartmentNameLookup({});
}

void tst_UserRecords::userWithOnlyId()
{
    FixedNow now;
    const auto u = recordOf<TUser>(R"({"ID":5})");
    QCOMPARE(u->ID(), 5u);
    QVERIFY(u->FIRST_NAME().isEmpty() && u->LAST_NAME().isEmpty() && u->DEPT_NAME().isEmpty());
    QCOMPARE(u->CARD(), 0u);
    QCOMPARE(u->DIRECTION(), 0);
    // Missing dates default differently: PERSONAL_CARD_ID_DATE to 01.01.2000, DDog and DRetired to
    // the current time.
    QCOMPARE(ReadRules::FormatDate(u->PERSONAL_CARD_ID_DATE()), "01.01.2000");
    QVERIFY(u->Enabled());
    // Number-like texts default to "0" and the access template to "---".
    QCOMPARE(u->ExtId(), "0");
    QCOMPARE(u->Tab(), "0");
    QCOMPARE(u->NDog(), "0");
    QCOMPARE(u->AccessTemplate(), "---");
    QCOMPARE(u->PictureTimestamp(), "0");
    QCOMPARE(u->DDog(), FixedNow::value());
    QCOMPARE(u->DRetired(), FixedNow::value());
    QCOMPARE(u->abonament_start(), 0.0);
    QCOMPARE(u->abonament_dow(), 0);
    // FullName joins FIRST, SUR and LAST with single blanks and appends MANDATORY_INFO in brackets
    // after a blank. With all four empty, that gives three blanks and "()".
    QCOMPARE(u->FullName(), "   ()");
    QVERIFY(!u->HasPicture());
}

void tst_UserRecords::userFields_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");
    // DIRECTION reads 257 as 1, while 2 given as text and -1 read as 0.
    QTest::newRow("direction 1") << QByteArray(R"({"DIRECTION":1})") << "DIRECTION" << "1";
    QTest::newRow("direction 2") << QByteArray(R"({"DIRECTION":"2"})") << "DIRECTION" << "0";
    QTest::newRow("direction -1") << QByteArray(R"({"DIRECTION":"-1"})") << "DIRECTION" << "0";
    QTest::newRow("direction 257") << QByteArray(R"({"DIRECTION":257})") << "DIRECTION" << "1";
    // ENABLED is false for "0" and the empty text, and true for "1" and 2.
    QTest::newRow("enabled 0") << QByteArray(R"({"ENABLED":"0"})") << "Enabled" << "0";
    QTest::newRow("enabled empty") << QByteArray(R"({"ENABLED":""})") << "Enabled" << "0";
    QTest::newRow("enabled 1") << QByteArray(R"({"ENABLED":"1"})") << "Enabled" << "1";
    QTest::newRow("enabled 2") << QByteArray(R"({"ENABLED":2})") << "Enabled" << "1";
    // ID_DEPARTMENT past 32 bits reads 0, while -1 is stored as 2^64-1; CARD keeps values past 32
    // bits in full.
    QTest::newRow("department beyond 32 bits") << QByteArray(R"({"ID_DEPARTMENT":4294967296})")
                                               << "ID_DEPARTMENT" << "0";
    QTest::newRow("department -1 sign-extended") << QByteArray(R"({"ID_DEPARTMENT":-1})")
                                                 << "ID_DEPARTMENT" << "18446744073709551615";
    QTest::newRow("card beyond 32 bits") << QByteArray(R"({"CARD":4294967296})") << "CARD"
                                         << "4294967296";
    // ExtId, Tab and NDog are digit strings written back without leading zeros. Any letter gives
    // "0", and ten-digit values past the 32-bit range are kept.
    QTest::newRow("ext id 007") << QByteArray(R"({"EXT_ID":"007"})") << "ExtId" << "7";
    QTest::newRow("ext id letters") << QByteArray(R"({"EXT_ID":"7a"})") << "ExtId" << "0";
    QTest::newRow("ext id ten digits") << QByteArray(R"({"EXT_ID":"9999999999"})") << "ExtId"
                                       << "9999999999";
    QTest::newRow("tab ten digits") << QByteArray(R"({"TAB":3000000000})") << "Tab" << "3000000000";
    QTest::newRow("ndog ten digits") << QByteArray(R"({"NDOG":"2147483648"})") << "NDog"
                                     << "2147483648";
    // Unreadable subscription numbers take their own defaults: 127 for ABONAMENT_DOW, and 1 for
    // the validity type and the validity count.
    QTest::newRow("dow not a number") << QByteArray(R"({"ABONAMENT_DOW":"x"})") << "dow" << "127";
    QTest::newRow("dow 5") << QByteArray(R"({"ABONAMENT_DOW":5})") << "dow" << "5";
    QTest::newRow("validity type not a number") << QByteArray(R"({"ABONAMENT_VALIDITYTYPE":"?"})")
                                                << "validitytype" << "1";
    QTest::newRow("validity count not a number")
        << QByteArray(R"({"ABONAMENT_VALIDITYCOUNT":""})") << "validitycount" << "1";
    // Unreadable or impossible dates fall back: ABONAMENT_START and DDOG to the current time,
    // PERSONAL_CARD_ID_DATE to 01.01.2000. So 31.02.2020 is rejected, not rolled over.
    QTest::newRow("subscription start unreadable")
        << QByteArray(R"({"ABONAMENT_START":"soon"})") << "abonament_start" << "15.06.2024 10:30:00";
    QTest::newRow("personal card date 31 February")
        << QByteArray(R"({"PERSONAL_CARD_ID_DATE":"31.02.2020"})") << "PERSONAL_CARD_ID_DATE"
        << "01.01.2000 00:00:00";
    QTest::newRow("personal card date") << QByteArray(R"({"PERSONAL_CARD_ID_DATE":"05.11.2021"})")
                                        << "PERSONAL_CARD_ID_DATE" << "05.11.2021 00:00:00";
    QTest::newRow("contract date unreadable") << QByteArray(R"({"DDOG":"-"})") << "DDog"
                                              << "15.06.2024 10:30:00";
    QTest::newRow("full name") << QByteArray(R"({"FIRST_NAME":"A","SUR_NAME":"B","LAST_NAME":"C","MANDATORY_INFO":"d"})")
                               << "FullName" << "A B C (d)";
    // ID_STATUS sets at most one leave kind: 1 regular, 2 sick, 7 other, 8 unpaid, anything else
    // none. Text digits count and only the low 32 bits are used, so 4294967298 = 2^32 + 2 reads as
    // sick.
    QTest::newRow("status 2 sick") << QByteArray(R"({"ID_STATUS":2})") << "status" << "sick";
    QTest::newRow("status 7 other") << QByteArray(R"({"ID_STATUS":"7"})") << "status" << "other";
    QTest::newRow("status 8 unpaid") << QByteArray(R"({"ID_STATUS":8})") << "status" << "unpaid";
    QTest::newRow("status 1 regular") << QByteArray(R"({"ID_STATUS":1})") << "status" << "regular";
    QTest::newRow("status 9 none") << QByteArray(R"({"ID_STATUS":9})") << "status" << "";
    QTest::newRow("status low 32 bits") << QByteArray(R"({"ID_STATUS":4294967298})") << "status"
                                        << "sick";
    // Texts as received, whatever their length, script or escapes; an empty
    // one reads as a null text, a missing one as its default.
    const QByteArray longText = "Временен пропуск до края на месеца (отдел Склад)";
    QTest::newRow("e-mail") << QByteArray(R"({"EMAIL":"a.b@example.com"})") << "EMail" << "a.b@example.com";
    QTest::newRow("personal number escaped") << QByteArray(R"({"EGN":"70\u00e901"})") << "EGN" << "70é01";
    // A leading byte-order mark in a text value is dropped.
    QTest::newRow("phone with BOM") << QByteArray("{\"PHONE\":\"\xEF\xBB\xBF+359\"}") << "Phone" << "+359";
    QTest::newRow("long department") << "{\"DEPT_NAME\":\"" + longText + "\"}" << "DEPT_NAME"
                                     << QString::fromUtf8(longText);
    QTest::newRow("long card description") << "{\"CARD_DESCRIPTION\":\"" + longText + "\"}"
                                           << "CARD_DESCRIPTION" << QString::fromUtf8(longText);
    QTest::newRow("screen name of an event") << QByteArray(R"({"USER":"Пропуск 7"})") << "Name" << "Пропуск 7";
    QTest::newRow("plate") << QByteArray(R"({"LICENSE_PLATE":"СА1234ВК"})") << "LICENSE_PLATE" << "СА1234ВК";
    // Empty texts read as null strings, shown here as <null>; a missing ACCESS_TEMPLATE instead
    // reads "---".
    QTest::newRow("picture time empty") << QByteArray(R"({"IMG_TS":""})") << "PictureTimestamp" << "<null>";
    QTest::newRow("picture time") << QByteArray(R"({"IMG_TS":"1690000001"})") << "PictureTimestamp" << "1690000001";
    QTest::newRow("template") << QByteArray(R"({"ACCESS_TEMPLATE":"Нощна"})") << "AccessTemplate" << "Нощна";
    QTest::newRow("template empty") << QByteArray(R"({"ACCESS_TEMPLATE":""})") << "AccessTemplate" << "<null>";
    // -2 is sign-extended into the unsigned 64-bit job position, as ID_DEPARTMENT -1 is.
    QTest::newRow("job position") << QByteArray(R"({"ID_JOB_POSITION":-2,"JOB_POSITION_NAME":"Шофьор"})")
                                  << "job" << "18446744073709551614 Шофьор";
    QTest::newRow("contract") << QByteArray(R"({"NDOG":12,"TDOG":"Безсрочен","DDOG":"12.03.2018"})")
                              << "contract" << "12 Безсрочен 12.03.2018 00:00:00";
    // TAB "0012" is written back as 12.
    QTest::newRow("contact") << QByteArray(R"({"PHONE":"0887","LOCATION":"София","TAB":"0012"})")
                             << "contact" << "0887 София 12";
    // Long, escaped and quoted parts go into FullName as received, and the missing SUR_NAME leaves
    // two blanks between first and last name.
    QTest::newRow("full name of long and escaped parts")
        << "{\"FIRST_NAME\":\"" + longText + "\",\"LAST_NAME\":\"C\\\"D\",\"MANDATORY_INFO\":\"x7\"}"
        << "FullName" << QString::fromUtf8(longText) + "  C\"D (x7)";
    QTest::newRow("numbers of the rare fields")
        << QByteArray(R"({"KOEF":"1.25","TIMEZONE":3,"RFID_READER":2,"ACCESS_TEMPLATE_ID":9,"LPR":1,"ABONAMENT_COUNT":5,"ABONAMENT_REPEAT":1,"ABONAMENT_ENABLED":1})")
        << "numbers" << "1.25 3 2 9 1 5 1 1";
    // Keys: the first of a repeated key counts, a near miss is no key, and a
    // value that is not an object gives every default.
    QTest::newRow("repeated key") << QByteArray(R"({"EGN":"1111","EGN":"2222"})") << "EGN" << "1111";
    // Keys match only exactly, with the same case.
    QTest::newRow("near-miss keys") << QByteArray(R"({"EMAI":"x","EMAILX":"y","email":"z"})") << "EMail"
                                    << "";
    // A JSON array instead of an object gives every default, so the template stays "---".
    QTest::newRow("not an object") << QByteArray(R"(["ACCESS_TEMPLATE","x"])") << "AccessTemplate"
                                   << "---";
}

void tst_UserRecords::userFields()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    FixedNow now;
    const auto u = recordOf<TUser>(json);
    const auto dt = [](TDateTime v) { return ReadRules::FormatDateTime(v); };
    QString got;
    // Each field name selects one accessor. Numbers go through QString::number and dates through
    // FormatDateTime, so every row compares as text.
    if (field == "DIRECTION") got = QString::number(u->DIRECTION());
    else if (field == "Enabled") got = QString::number(u->Enabled());
    else if (field == "ID_DEPARTMENT") got = QString::number(u->ID_DEPARTMENT());
    else if (field == "CARD") got = QString::number(u->CARD());
    else if (field == "ExtId") got = u->ExtId();
    else if (field == "Tab") got = u->Tab();
    else if (field == "NDog") got = u->NDog();
    else if (field == "dow") got = QString::number(u->abonament_dow());
    else if (field == "validitytype") got = QString::number(u->abonament_validitytype());
    else if (field == "validitycount") got = QString::number(u->abonament_validitycount());
    else if (field == "abonament_start") got = dt(u->abonament_start());
    else if (field == "PERSONAL_CARD_ID_DATE") got = dt(u->PERSONAL_CARD_ID_DATE());
    else if (field == "DDog") got = dt(u->DDog());
    else if (field == "FullName") got = u->FullName();
    else if (field == "EMail") got = u->EMail();
    else if (field == "EGN") got = u->EGN();
    else if (field == "Phone") got = u->Phone();
    else if (field == "DEPT_NAME") got = u->DEPT_NAME();
    else if (field == "CARD_DESCRIPTION") got = u->CARD_DESCRIPTION();
    else if (field == "Name") got = u->Name();
    else if (field == "LICENSE_PLATE") got = u->LICENSE_PLATE();
    else if (field == "PictureTimestamp") got = u->PictureTimestamp().isNull() ? "<null>" : u->PictureTimestamp();
    else if (field == "AccessTemplate") got = u->AccessTemplate().isNull() ? "<null>" : u->AccessTemplate();
    else if (field == "job") got = QString::number(u->ID_JOB_POSITION()) + ' ' + u->JOB_POSITION_NAME();
    else if (field == "contract") got = u->NDog() + ' ' + u->TDog() + ' ' + dt(u->DDog());
    else if (field == "contact") got = u->Phone() + ' ' + u->Location() + ' ' + u->Tab();
    else if (field == "numbers")
        got = QStringList{QString::number(u->Koef()), QString::number(u->timezone()),
                          QString::number(u->RFID_Reader()), QString::number(u->AccessTemplateId()),
                          QString::number(u->LPR()), QString::number(u->abonament_count()),
                          QString::number(u->abonament_repeat()), QString::number(u->abonament_enabled())}
                  .join(' ');
    else if (field == "status") {
        // The four leave flags are summed as booleans to check that no status sets more than one.
        const int kinds = u->IsRegularLeave() + u->IsSickLeave() + u->IsAnotherReasonForAbsence() +
                          u->IsUnpaidLeave();
        QVERIFY(kinds <= 1);
        got = u->IsRegularLeave() ? "regular" : u->IsSickLeave() ? "sick"
            : u->IsAnotherReasonForAbsence() ? "other" : u->IsUnpaidLeave() ? "unpaid" : "";
    } else QFAIL("unknown field");
    QCOMPARE(got, expected);
}

// Holders read with the same rarely set values share storage; changing one
// holder, its clone, or a text taken from it changes nothing else, and a text
// taken from a holder outlives the holder.
void tst_UserRecords::sharedStorageStaysPerHolder()
{
    FixedNow now;
    const QByteArray rare = R"("KOEF":"1.5","ACCESS_TEMPLATE":"Нощна","TDOG":"Безсрочен")";
    auto a = recordOf<TUser>(R"({"ID":1,)" + rare + R"(,"EGN":"7001010000","EMAIL":"a@b.bg"})");
    auto b = recordOf<TUser>(R"({"ID":2,)" + rare + "}");
    auto c = recordOf<TUser>(R"({"ID":3,)" + rare + "}");
    // Equal blocks mean b and c share the storage read from the same rare values.
    QCOMPARE(b->extrasBlock(), c->extrasBlock()); // one block for both
    QCOMPARE(b->ownTextsBlock(), c->ownTextsBlock());
    // A holder with texts of its own still shares the rest.
    QCOMPARE(a->extrasBlock(), b->extrasBlock());
    // EGN and EMAIL are texts of a's own, so a gets its own texts block while its extras still
    // match b's.
    QVERIFY(a->ownTextsBlock() != b->ownTextsBlock());
    QCOMPARE(a->EGN(), "7001010000");
    QCOMPARE(b->EGN(), QString());

    // Setting a value on c must leave b's 1.5, and c keeps the template and date it shared before.
    c->setKoef(2.5);
    QCOMPARE(c->Koef(), 2.5);
    QCOMPARE(b->Koef(), 1.5);
    QCOMPARE(c->AccessTemplate(), "Нощна"); // the rest copied along
    QCOMPARE(c->DDog(), FixedNow::value());

    // A clone starts out like b. Each setter on d, including department, direction and picture,
    // must leave b's values as they were.
    auto d = b->Clone();
    d->setKoef(3);
    d->setEnabled(false);
    d->SetDepartment(-1, "Охрана");
    d->SetDirection(1);
    d->CopyImageFrom(QImage(4, 3, QImage::Format_RGB32));
    QCOMPARE(b->Koef(), 1.5);
    QVERIFY(b->Enabled() && !d->Enabled());
    QCOMPARE(b->ID_DEPARTMENT(), 0u);
    // SetDepartment with -1 stores all ones in the 64-bit department ID.
    QCOMPARE(d->ID_DEPARTMENT(), ~quint64(0));
    QCOMPARE(b->DEPT_NAME(), QString());
    QCOMPARE(b->DIRECTION(), 0);
    QVERIFY(!b->HasPicture() && d->HasPicture());

    // Texts of one holder kept together: changing a copy of one leaves the
    // others, and a copy stays readable after the holder is gone.
    QString egn = a->EGN();
    egn.append("9");
    QCOMPARE(a->EGN(), "7001010000");
    QCOMPARE(a->EMail(), "a@b.bg");
    QString mail = a->EMail();
    QString full = a->FullName();
    // Releasing a frees the holder; the texts copied from it earlier stay valid and writable.
    a.reset();
    QCOMPARE(mail, "a@b.bg");
    QCOMPARE(full, "   ()");
    mail += QStringLiteral(".x");
    QCOMPARE(mail, "a@b.bg.x");

    // Holders whose keys come in another order than the one before.
    const auto e = recordOf<TUser>(R"({"ID":5,"EGN":"1","PHONE":"2","USER":"u"})");
    const auto f = recordOf<TUser>(R"({"USER":"v","PHONE":"3","ID":6,"EGN":"4"})");
    QCOMPARE(QStringList({e->EGN(), e->Phone(), e->Name(), f->EGN(), f->Phone(), f->Name()}),
             QStringList({"1", "2", "u", "4", "3", "v"}));
    QCOMPARE(f->ID(), 6u);
}

void tst_UserRecords::departmentNameFallsBackOnList()
{
    // Without a lookup, a missing DEPT_NAME reads empty.
    QCOMPARE(recordOf<TUser>(R"({"ID_DEPARTMENT":4})")->DEPT_NAME(), QString());
    SetDepartmentNameLookup([](quint64 id) -> std::optional<QString> {
        if (id == 4)
            return QStringLiteral("Охрана");
        return std::nullopt;
    });
    // The lookup is asked only when DEPT_NAME is missing. An explicit empty name stays empty, and
    // an ID the lookup does not know gives an empty name.
    QCOMPARE(recordOf<TUser>(R"({"ID_DEPARTMENT":4})")->DEPT_NAME(), "Охрана");
    QCOMPARE(recordOf<TUser>(R"({"ID_DEPARTMENT":4,"DEPT_NAME":""})")->DEPT_NAME(), "");
    QCOMPARE(recordOf<TUser>(R"({"ID_DEPARTMENT":5})")->DEPT_NAME(), "");
}

void tst_UserRecords::loginUser()
{
    // USERNAME wins over ACCOUNTNAME, and ID 4294967297 keeps its low 32 bits, 1. Without
    // CONTROLLERS, the controllers pointer is null.
    auto a = recordOf<TLoginUser>(R"({"USERNAME":"new","ACCOUNTNAME":"old","ID":4294967297,"ACCESS_LEVEL":"1101"})");
    QCOMPARE(a->UserName(), "new"); // USERNAME replaces ACCOUNTNAME whatever the order
    QCOMPARE(a->ID(), 1u);
    QVERIFY(a->Controllers() == nullptr);
    auto b = recordOf<TLoginUser>(R"({"ACCOUNTNAME":"old","CONTROLLERS":[{"ID":3,"ALLOW_OPEN_RELAY_2":1},{"ID":4}]})");
    QCOMPARE(b->UserName(), "old");
    QVERIFY(b->Controllers());
    QCOMPARE(b->Controllers()->size(), 2);
    // ALLOW_OPEN_RELAY takes the relay number, so the _2 key answers only for relay 2.
    QVERIFY(b->Controllers()->at(0)->ALLOW_OPEN_RELAY(2));
    QVERIFY(!b->Controllers()->at(0)->ALLOW_OPEN_RELAY(1));

    // Unlike TUser, a card record reads CARD past 32 bits as 0. TIMEZONE 258 keeps its low byte,
    // 2, and a reader number with no key reads 0.
    const auto card = recordOf<TCard>(R"({"CARD":4294967296,"RFID_READER_2":1,"TIMEZONE":258,"ABONAMENT2":1})");
    QCOMPARE(card->CARD(), 0u);
    QCOMPARE(card->RFID_READER(2), 1);
    QCOMPARE(card->RFID_READER(5), 0);
    QCOMPARE(card->TimeZone(), 2);
    QCOMPARE(card->Abonament2(), 1);
}

// A list of many holders with pictures is read without decoding any, and
// looking at all of them keeps no more decoded images than the cache holds;
// a picture pushed out of the cache is decoded again when looked at.
void tst_UserRecords::picturesThroughABoundedCache()
{
    PictureCache::clear();
    // There are 44 more users than the cache holds, each picture one pixel wider than the last, so
    // widths 1 to n tell them apart.
    const int n = PictureCache::kMaxImages + 44;
    std::vector<std::unique_ptr<TUser>> users;
    for (int i = 0; i < n; ++i)
        users.push_back(recordOf<TUser>("{\"ID\":" + QByteArray::number(i) + ",\"PICTURE\":\"" +
                                        jpegBase64(1 + i, 2) + "\"}"));
    // Reading keeps the encoded text only; decoding waits for the first look.
    QCOMPARE(PictureCache::size(), 0); // reading decoded nothing
    for (const auto& u : users)
        QVERIFY(u->HasPicture());
    // Looking at every picture decodes each one, but the cache holds no more than kMaxImages.
    QCOMPARE(PictureCache::size(), PictureCache::kMaxImages);
    // User 0's picture, width 1 + 0 = 1, was pushed out and is decoded again; the last user's
    // width is 1 + (n - 1) = n.
    QCOMPARE(users.front()->Picture().size(), QSize(1, 2)); // long gone from the cache
    QCOMPARE(users.back()->Picture().size(), QSize(n, 2));
    QCOMPARE(PictureCache::size(), PictureCache::kMaxImages);
}

void tst_UserRecords::picture()
{
    // Any decode warning about the good picture fails the test; warnings for the bad ones below
    // are expected explicitly.
    QTest::failOnWarning(QRegularExpression("picture does not decode"));
    const QByteArray jpeg = jpegBase64(8, 6);
    auto u = recordOf<TUser>("{\"ID\":1,\"PICTURE\":\"" + jpeg + "\"}");
    QVERIFY(u->HasPicture());
    QCOMPARE(u->Picture().size(), QSize(8, 6));
    // BMP out, and back in.
    const QString b64 = BitmapToBase64(u->Picture());
    // The BMP is written as base64 in lines of 76 characters separated by CRLF.
    QVERIFY(b64.split("\r\n").first().size() == 76);
    const QImage back = Base64ToBitmap(b64);
    QCOMPARE(back.size(), QSize(8, 6));
    // A null image writes as an empty text.
    QVERIFY(BitmapToBase64(QImage()).isEmpty());
    // A clone has its own picture; freeing it leaves the original.
    auto c = u->Clone();
    c->FreeImage();
    QVERIFY(!c->HasPicture() && u->HasPicture());

    // An empty picture, text that is not base64, and base64 that is not an image each leave the
    // user without a picture.
    for (const QByteArray& bad : {QByteArray(""), QByteArray("!!notbase64"), QByteArray("AAAA")}) {
        auto v = recordOf<TUser>("{\"ID\":2,\"PICTURE\":\"" + bad + "\",\"LPR\":1}");
        // Found when first looked at: one line logged, then no picture.
        if (!bad.isEmpty())
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression("user 2 picture does not decode"));
        // HasPicture is asked twice but only one warning is expected, and a second would fail
        // through failOnWarning; so a failed decode is remembered rather than retried.
        QVERIFY(!v->HasPicture());
        QVERIFY(!v->HasPicture());
        QVERIFY(v->Picture().isNull());
        QCOMPARE(v->LPR(), 1); // the keys after the picture are read all the same
    }
}

void tst_UserRecords::userListAnswerKeepsFilteredListValid()
{
    loadUsers();
    QCOMPARE(UserList().size(), 4);
    // Mode 0 leaves out user 3, the disabled one.
    QCOMPARE(filteredIds(), QStringList({"1", "2", "10"})); // mode 0: enabled only
    ApplyUserFilter("Anna", 0);
    QCOMPARE(filteredIds(), QStringList({"10"}));

    // An undecodable picture costs only the picture, not the answer.
    QVERIFY(dispatchAnswer(answer("userlist12",
        R"({"ID":20,"FIRST_NAME":"Anna","PICTURE":"@@@"},{"ID":21,"FIRST_NAME":"Annabel"})", 2)));
    QCOMPARE(UserList().size(), 2);
    QCOMPARE(filteredIds(), QStringList({"20", "21"})); // the stored filter applies again

    // A broken answer keeps what was read, and the filtered list only points at it.
    QVERIFY(!dispatchAnswer(answer("userlist", R"({"ID":30,"FIRST_NAME":"Anna"},7,{"ID":31})", 3)));
    QCOMPARE(UserList().size(), 1);
    QCOMPARE(filteredIds(), QStringList({"30"}));
    QCOMPARE(FilteredUserList().first(), UserList().at(0));
}

void tst_UserRecords::filter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("ids");
    // An empty text matches everyone. Mode 1 gives the users with DIRECTION 1, mode 2 the enabled
    // user with DIRECTION 0, and mode 3 the disabled one.
    QTest::newRow("empty, all enabled") << "" << 0 << QStringList{"1", "2", "10"};
    QTest::newRow("in") << "" << 1 << QStringList{"1", "10"};
    QTest::newRow("out") << "" << 2 << QStringList{"2"};
    QTest::newRow("left") << "" << 3 << QStringList{"3"};
    // Plain text matches without regard to case in names, card digits, additional info, department
    // and ext ID. "100" finds cards 1001 and 1002, while card 1003 belongs to the disabled user.
    QTest::newRow("contains ignoring case") << "ПЕТРОВ" << 0 << QStringList{"1", "2"};
    QTest::newRow("card digits") << "100" << 0 << QStringList{"1", "2"};
    QTest::newRow("additional info") << "нощна" << 0 << QStringList{"2"};
    QTest::newRow("department") << "склад" << 0 << QStringList{"1"};
    QTest::newRow("ext id") << "77" << 0 << QStringList{"1"};
    // Text in double quotes must equal a card or the screen name exactly, case included. Blanks
    // around the quotes are dropped, and "100" in quotes matches no card.
    QTest::newRow("exact card") << "\"1001\"" << 0 << QStringList{"1"};
    QTest::newRow("exact is case-sensitive") << "\"anna\"" << 0 << QStringList{};
    QTest::newRow("exact left") << "\"anna\"" << 3 << QStringList{"3"};
    QTest::newRow("exact screen name") << " \"ann\" " << 0 << QStringList{"10"};
    QTest::newRow("exact not partial") << "\"100\"" << 0 << QStringList{};
    // Several words must appear in the given order with anything between them, across an empty
    // middle name too; repeated blanks count as one.
    QTest::newRow("words in order") << "иван иванов" << 0 << QStringList{"1"};
    QTest::newRow("words out of order") << "иванов иван" << 0 << QStringList{};
    QTest::newRow("words across empty middle name") << "мария петрова" << 0 << QStringList{"2"};
    QTest::newRow("many blanks") << "иван    иванов" << 0 << QStringList{"1"};
    // Pattern characters such as a bracket or a dot are matched literally.
    QTest::newRow("unbalanced bracket is a plain character") << "(иван" << 0 << QStringList{};
    QTest::newRow("no match") << "zzz" << 0 << QStringList{};
    QTest::newRow("one word in the screen name only") << "MARI" << 0 << QStringList{"2"};
    QTest::newRow("a dot is a plain character") << "ив.н" << 0 << QStringList{};
    QTest::newRow("adjacent words") << "иван петров" << 0 << QStringList{"1"};
    QTest::newRow("adjacent words, other case") << "ИВАН ПЕТРОВ" << 0 << QStringList{"1"};
    QTest::newRow("words around the middle name") << "иван иванов" << 1 << QStringList{"1"};
    QTest::newRow("one word, trailing blank") << "ivan " << 0 << QStringList{"1"};
}

void tst_UserRecords::filter()
{
    QFETCH(QString, text);
    QFETCH(int, mode);
    QFETCH(QStringList, ids);
    loadUsers();
    ApplyUserFilter(text, mode);
    QCOMPARE(filteredIds(), ids);
    // The stored text and mode are exactly what was passed, blanks and quotes included.
    QCOMPARE(UserFilterText, text);
    QCOMPARE(UserFilterMode, mode);
}

void tst_UserRecords::plainWordsFindWhatThePatternFinds()
{
    // The words are found in order, each literally, with anything or nothing
    // between them: what the pattern of the escaped words joined by ".* " finds.
    const QStringList texts = {"Иван Петров Иванов", "ab", "a b", "a  b c", "x\nab cd", "ab\n cd",
                               "AB CD", "abcd", "a bc d", "ПЕТ РОВ", "  lead trail  ", "a.b (c) d",
                               "x+y [z]", "a*b", "a\\b c"};
    QString body;
    for (int i = 0; i < texts.size(); ++i) {
        // Backslashes and line breaks are escaped so the text survives inside a JSON string.
        QString t = QString(texts[i]).replace("\\", "\\\\").replace("\n", "\\n");
        // Each user carries the whole text as first name and screen name, and its last
        // blank-separated word as last name and plate.
        body += QString(R"(%1{"ID":%2,"FIRST_NAME":"%3","LAST_NAME":"%4","MANDATORY_INFO":"%3","LICENSE_PLATE":"%4"})")
                    .arg(i ? "," : "").arg(i + 1).arg(t, t.section(' ', -1));
    }
    QVERIFY(dispatchAnswer(answer("userlist", body.toUtf8(), int(texts.size()))));
    QCOMPARE(UserList().size(), texts.size());
    const QStringList filters = {"a b", "ab cd", "a cd", "b c", "ab  cd", "иван иванов", "пет ров",
                                 "ab cd ", " a b", "a b c d", "d", "ead tra", "lead trail", "a.b (c)",
                                 "(c) d", "x+y", "[z]", "a*b", "a.b", "a\\b c", "b (", ")"};
    for (const QString& f : filters) {
        QStringList words = f.trimmed().split(' ', Qt::SkipEmptyParts);
        for (QString& w : words)
            w = QRegularExpression::escape(w);
        // The reference escapes each word and joins them with ".* ", so each later word must
        // follow a blank somewhere after the earlier one: "a b" finds "a  b c" but not "ab".
        const QRegularExpression re(words.join(".* "), QRegularExpression::CaseInsensitiveOption |
                                                           QRegularExpression::UseUnicodePropertiesOption);
        QVERIFY(re.isValid());
        QStringList expected;
        for (const auto& u : UserList()) {
            const QString names = u->FIRST_NAME() + ' ' + u->SUR_NAME() + ' ' + u->LAST_NAME();
            const auto has = [&](const QString& s) { return s.contains(f, Qt::CaseInsensitive); };
            // A user is expected when the whole filter text occurs in the first name, last name or
            // plate, or when the pattern matches the joined names, the screen name or the plate.
            if (has(u->FIRST_NAME()) || has(u->LAST_NAME()) || has(u->LICENSE_PLATE()) ||
                re.match(names).hasMatch() || re.match(u->MANDATORY_INFO()).hasMatch() ||
                re.match(u->LICENSE_PLATE()).hasMatch())
                expected << QString::number(u->ID());
        }
        ApplyUserFilter(f, 0);
        QVERIFY2(filteredIds() == expected, qPrintable(f + ": " + filteredIds().join(',') + " / " + expected.join(',')));
    }
}

void tst_UserRecords::sortToggles()
{
    loadUsers();
    ApplyUserFilter("", 0); // 1 Иван, 2 Мария, 10 Anna
    // The first sort of a column is ascending.
    QVERIFY(SortFilteredUsers(uscFirstName, true)); // Bulgarian order: Cyrillic before Latin
    QCOMPARE(filteredIds(), QStringList({"1", "2", "10"}));
    // Sorting the same column again with the toggle reverses the order.
    QVERIFY(SortFilteredUsers(uscFirstName, true));
    QCOMPARE(filteredIds(), QStringList({"10", "2", "1"}));
    QVERIFY(UserSortDescending);
    // Cards compare as numbers: 99 before 1001 and 1002.
    QVERIFY(SortFilteredUsers(uscCard, true)); // another column: ascending, as numbers
    QCOMPARE(filteredIds(), QStringList({"10", "1", "2"}));
    QVERIFY(!UserSortDescending);
    // A new filter keeps the order; a re-sort without toggle keeps column and direction.
    ApplyUserFilter("", 1);
    QCOMPARE(filteredIds(), QStringList({"10", "1"}));
    // Without the toggle, the stored column and direction are applied again and the column -5 is
    // not taken.
    QVERIFY(SortFilteredUsers(-5, false));
    QCOMPARE(filteredIds(), QStringList({"10", "1"}));
    // A column without a sort order changes nothing.
    for (int column : {1, 7, 8, 9, 11, 13, 14, 19, 20, -1}) {
        QVERIFY(!SortFilteredUsers(column, true));
        QCOMPARE(UserSortColumn, int(uscCard));
    }

    // Equal texts (ignoring case) order by ID.
    ResetUserLists();
    QVERIFY(dispatchAnswer(answer("userlist",
        R"({"ID":12,"LAST_NAME":"smith"},{"ID":3,"LAST_NAME":"Smith"},{"ID":2,"LAST_NAME":"SMITH"})", 3)));
    QVERIFY(SortFilteredUsers(uscLastName, true));
    QCOMPARE(filteredIds(), QStringList({"2", "3", "12"}));
    QVERIFY(SortFilteredUsers(uscLastName, true));
    QCOMPARE(filteredIds(), QStringList({"12", "3", "2"}));
}

void tst_UserRecords::bulgarianCollation()
{
    // The Bulgarian alphabet's order, ignoring case, Cyrillic before Latin;
    // the same name in other case by ID.
    QVERIFY(dispatchAnswer(answer("userlist",
        R"({"ID":1,"LAST_NAME":"Юлия"},{"ID":2,"LAST_NAME":"ана"},{"ID":3,"LAST_NAME":"Щерю"},)"
        R"({"ID":4,"LAST_NAME":"Zoe"},{"ID":5,"LAST_NAME":"Ана"},{"ID":6,"LAST_NAME":"anna"},)"
        R"({"ID":7,"LAST_NAME":"Цветан"},{"ID":8,"LAST_NAME":"Ъгъл"},{"ID":9,"LAST_NAME":"борис"},)"
        R"({"ID":10,"LAST_NAME":"Ясен"},{"ID":11,"LAST_NAME":"Ь"})", 11)));
    QVERIFY(SortFilteredUsers(uscLastName, true));
    // The Cyrillic names come first, then Latin anna (6) and Zoe (4).
    QCOMPARE(filteredIds(), QStringList({"2", "5", "9", "7", "3", "8", "11", "1", "10", "6", "4"}));
}

void tst_UserRecords::narrowingGivesWhatARebuildGives()
{
    // Tricky texts: Cyrillic in both cases, quotation marks, pattern
    // characters, blanks, a line break; half present, some left.
    QVERIFY(dispatchAnswer(answer("userlist",
        R"({"ID":1,"FIRST_NAME":"Иван","SUR_NAME":"Петров","LAST_NAME":"Иванов","MANDATORY_INFO":"ivan","CARD":123,"DIRECTION":1},)"
        R"({"ID":2,"FIRST_NAME":"ИВАН","LAST_NAME":"Иванова","MANDATORY_INFO":"\u0022Ivan\u0022","CARD":41235},)"
        R"({"ID":3,"FIRST_NAME":"иван","LAST_NAME":"(Петров) мл.","MANDATORY_INFO":"a.b*c","CARD":7,"DIRECTION":1,"ENABLED":"0"},)"
        R"({"ID":4,"FIRST_NAME":"Ivan","LAST_NAME":"Ivanov","MANDATORY_INFO":"Ivan  Ivanov","ADDITIONAL_INFO":"[x] y\nz","DIRECTION":1},)"
        R"({"ID":5,"FIRST_NAME":"Мария","SUR_NAME":"Иван","LAST_NAME":"Петрова","MANDATORY_INFO":"m p","LICENSE_PLATE":"CA 12 AB","CARD":1234},)"
        R"({"ID":6,"FIRST_NAME":"Ivan","MANDATORY_INFO":"Ivan","CARD":12,"DIRECTION":0})", 6)));
    // Each text is typed one character at a time from an empty filter, so every prefix narrows the
    // one before.
    const QStringList typed = {"иван петров", "ИВАН ПЕТРОВА", "\"Ivan\"", "\"Ivan\" x", "\"", "(петров)",
                               "a.b*", "[x] y", "ivan  ivanov ", "  ivan", "123", "ca 12 ab", "z"};
    // The pass runs unsorted and then sorted by first name, since narrowing must keep the sort
    // order too.
    for (int sorted = 0; sorted < 2; ++sorted) {
        if (sorted)
            QVERIFY(SortFilteredUsers(uscFirstName, true));
        for (int mode = 0; mode < 4; ++mode) {
            for (const QString& text : typed) {
                ApplyUserFilter(QString(), mode);
                for (int n = 1; n <= text.size(); ++n) {
                    // A card read in between changes a presence the narrowing would miss.
                    if (n == 3)
                        SetUserDirectionByCard(quint8(n % 2), 12);
                    ApplyUserFilter(text.left(n), mode);
                    // UsersPassingFilter rebuilds the view from UserList for the same text and
                    // mode; both must hold the same records in the same order.
                    const QList<TUser*> rebuilt = UsersPassingFilter(text.left(n), mode);
                    QVERIFY2(sameUsers(FilteredUserList(), rebuilt),
                             qPrintable(QString("%1 mode %2 sorted %3").arg(text.left(n)).arg(mode).arg(sorted)));
                }
            }
        }
    }
}

// A pushed change places only the changed user; the filtered list must be
// what filtering and sorting everyone again would give.
void tst_UserRecords::pushedChangesPlaceUsersAsARebuildWould()
{
    loadUsers();
    // Builds a TUser by value from JSON, with MANDATORY_INFO set to the first and last name joined
    // by a blank.
    auto user = [](quint64 id, const char* first, const char* last, int card, int enabled) {
        const JsonDocument doc = JsonDocument::parse(QStringLiteral(R"({"ID":%1,"FIRST_NAME":"%2","LAST_NAME":"%3","MANDATORY_INFO":"%2 %3","CARD":%4,"ENABLED":%5})")
                                          .arg(id).arg(first, last).arg(card).arg(enabled).toUtf8());
        return TUser(doc.root());
    };
    struct Step {
        TQueueAction action;
        TUser user;
    };
    const QList<Step> steps = {
        {qaAdd, user(20, "Яна", "Ангелова", 5, 1)},
        {qaAdd, user(21, "Борис", "Ананиев", 4, 1)},
        {qaEdit, user(1, "Ана", "Иванова", 3000, 1)},    // moves to the front by name
        {qaEdit, user(2, "Мария", "Петрова", 1, 0)},     // leaves the enabled users
        {qaEdit, user(3, "anna", "Berg", 2, 1)},         // joins them
        {qaAdd, user(22, "анна", "Берова", 6, 1)},       // same first name in another case
        {qaDelete, user(21, "", "", 0, 1)},
        {qaEdit, user(30, "Цвета", "Цонева", 8, 1)},     // unknown: added
    };
    // Every step runs unsorted (-1) and sorted by three columns, with no filter and with "а",
    // ascending and descending, each time starting from freshly loaded users.
    for (int column : {-1, int(uscFirstName), int(uscCard), int(uscLastName)}) {
        for (const QString& filter : {QString(), QStringLiteral("а")}) {
            for (int descending = 0; descending < 2; ++descending) {
                ResetUserLists();
                loadUsers();
                ApplyUserFilter(filter, 0);
                if (column >= 0) {
                    QVERIFY(SortFilteredUsers(column, true));
                    if (descending)
                        QVERIFY(SortFilteredUsers(column, true));
                }
                for (const Step& s : steps) {
                    // After each single change, the view must equal a full rebuild with the stored
                    // filter text and mode.
                    Store().applyUserChange(s.action, s.user);
                    QList<TUser*> rebuilt = UsersPassingFilter(UserFilterText, UserFilterMode);
                    QVERIFY2(sameUsers(FilteredUserList(), rebuilt),
                             qPrintable(QStringLiteral("column %1 filter '%2' descending %3 after user %4")
                                            .arg(column).arg(filter).arg(descending).arg(s.user.ID())));
                }
            }
        }
    }
}

// A list answer read on another thread brings its order with it: the view
// must be what sorting the same list here gives, also when the column changed
// while the answer was read.
void tst_UserRecords::listReadElsewhereKeepsTheSortOrder()
{
    // Texts equal but for case (equal under the collation: the ID decides),
    // shared cards, disabled users, Cyrillic and Latin.
    const char* names[] = {"Яна", "анна", "Анна", "Борис", "zoe", "Zoe", "Ана", "Цвета", "bob", "ана"};
    QByteArray body;
    // IDs are 100 + (i * 7) % 31. Because 7 and 31 share no factor, the 30 IDs are distinct, while
    // cards (i * 5) % 11 repeat. Users whose i is a multiple of 7 (0, 7, 14, 21, 28) are disabled,
    // leaving 25.
    const int count = 30;
    for (int i = 0; i < count; ++i) {
        if (i)
            body += ',';
        body += QStringLiteral(R"({"ID":%1,"FIRST_NAME":"%2","LAST_NAME":"%3","MANDATORY_INFO":"%4","CARD":%5,"ENABLED":%6})")
                    .arg(100 + (i * 7) % 31)
                    .arg(QString::fromUtf8(names[i % 10]), QString::fromUtf8(names[(i * 3) % 10]),
                         QString::fromUtf8(names[(i * 7) % 10]))
                    .arg((i * 5) % 11)
                    .arg(i % 7 ? 1 : 0)
                    .toUtf8();
    }
    const QByteArray frame = answer("userlist", body, count);
    // PrepareFrame reads the answer on a separate thread, which is joined before returning; the
    // result is put in place here by DispatchPrepared.
    auto readElsewhere = [&frame] {
        TPreparedFrame p;
        std::thread([&] { p = PrepareFrame(frame); }).join();
        return p;
    };
    const QList<int> columns = {uscFirstName, uscLastName, uscMandatoryInfo, uscCard};

    // The order sorting here gives: the list read unsorted, then sorted.
    std::map<std::pair<int, int>, QStringList> expected;
    // The reference orders come from dispatching on this thread, then sorting once for ascending
    // or twice for descending.
    for (int column : columns) {
        for (int descending = 0; descending < 2; ++descending) {
            ResetUserLists();
            QVERIFY(dispatchAnswer(frame));
            for (int i = 0; i <= descending; ++i)
                QVERIFY(SortFilteredUsers(column, true));
            expected[std::make_pair(column, descending)] = filteredIds();
        }
    }
    QCOMPARE(expected[std::make_pair(int(uscFirstName), 0)].size(), 25); // the disabled are left out

    for (int column : columns) {
        for (int descending = 0; descending < 2; ++descending) {
            const QString what = QStringLiteral("column %1 descending %2").arg(column).arg(descending);
            ResetUserLists();
            QVERIFY(dispatchAnswer(frame));
            for (int i = 0; i <= descending; ++i)
                QVERIFY(SortFilteredUsers(column, true));
            // The answer is prepared while the view is sorted by this column, then dispatched; it
            // must give the order that sorting here gives.
            TPreparedFrame p = readElsewhere();
            QVERIFY(p.commit);
            QVERIFY(DispatchPrepared(p));
            QVERIFY2(filteredIds() == expected[std::make_pair(column, descending)], qPrintable(what));

            // Read for this column, put in place after the operator sorted by another.
            const int other = column == uscCard ? int(uscLastName) : int(uscCard);
            p = readElsewhere();
            QVERIFY(SortFilteredUsers(other, true));
            QVERIFY(DispatchPrepared(p));
            QVERIFY2(filteredIds() == expected[std::make_pair(other, 0)], qPrintable(what + " then another column"));
        }
    }
}

void tst_UserRecords::listOperations()
{
    loadUsers();
    ApplyUserFilter("Anna", 0);
    // FindUserIndex gives the position in UserList, not in the view: user 10 is fourth.
    QCOMPARE(FindUserIndex(10), 3);
    QCOMPARE(FindUserIndex(77), -1);

    auto fails = recordOf<TUser>(R"({"ID":50,"FIRST_NAME":"Bob"})");
    // A user that fails the filter is still added to UserList, and -1 says it is not in the view.
    QCOMPARE(AddUserToLists(*fails), -1);
    QCOMPARE(UserList().size(), 5);
    QCOMPARE(filteredIds(), QStringList({"10"}));
    auto passes = recordOf<TUser>(R"({"ID":51,"FIRST_NAME":"Annabel"})");
    // A passing user returns its view position, 1, after user 10.
    QCOMPARE(AddUserToLists(*passes), 1);
    QVERIFY(FilteredUserList().at(1) != passes.get()); // a copy is kept

    auto renamed = recordOf<TUser>(R"({"ID":10,"FIRST_NAME":"Zed","CARD":99})");
    // ReplaceUserInLists returns the view position. The record is swapped in place without
    // filtering again, so Zed stays in the "Anna" view.
    QCOMPARE(ReplaceUserInLists(*renamed), 0);
    QCOMPARE(UserList().at(3)->FIRST_NAME(), "Zed");
    QCOMPARE(FilteredUserList().at(0), UserList().at(3)); // not filtered again
    // User 1 is not in the view, so the result is -1, but UserList is still updated; an unknown ID
    // changes nothing.
    QCOMPARE(ReplaceUserInLists(*recordOf<TUser>(R"({"ID":1,"FIRST_NAME":"X"})")), -1);
    QCOMPARE(UserList().at(0)->FIRST_NAME(), "X");
    QCOMPARE(ReplaceUserInLists(*recordOf<TUser>(R"({"ID":999})")), -1);

    // The result is the view position. When the card's holder is outside the view, UserList is
    // still updated; an unknown card gives -1.
    QCOMPARE(SetUserDirectionByCard(0, 99), 0);
    QCOMPARE(UserList().at(3)->DIRECTION(), 0);
    QCOMPARE(SetUserDirectionByCard(1, 1002), -1); // not in the view, changed in the list
    QCOMPARE(UserList().at(1)->DIRECTION(), 1);
    QCOMPARE(SetUserDirectionByCard(1, 123456), -1);

    QString message = "unchanged";
    // An unknown ID leaves the message untouched.
    QCOMPARE(RemoveUserFromLists(*recordOf<TUser>(R"({"ID":999})"), message), -1);
    QCOMPARE(message, "unchanged");
    // The result is the UserList position of the removed user (ID 2 was second), and the message
    // carries the full name. UserList shrinks from 6 to 5.
    QCOMPARE(RemoveUserFromLists(*recordOf<TUser>(R"({"ID":2})"), message), 1);
    QCOMPARE(message, "Премахнат потребител Мария  Петрова (maria)");
    QCOMPARE(UserList().size(), 5);
    // User 10 is now third in UserList, position 2, and it leaves the view as well.
    QCOMPARE(RemoveUserFromLists(*recordOf<TUser>(R"({"ID":10})"), message), 2);
    QCOMPARE(filteredIds(), QStringList({"51"}));
}

void tst_UserRecords::duplicateIdsNeverLeaveDanglingEntries()
{
    // Two records with one ID, the second first in the view after sorting:
    // replacing or removing frees the first record of UserList and must take
    // exactly that record out of the view.
    QVERIFY(dispatchAnswer(answer("userlist",
        R"({"ID":7,"FIRST_NAME":"b"},{"ID":7,"FIRST_NAME":"a"})", 2)));
    // Sorted by first name, the second record, "a", comes first in the view.
    QVERIFY(SortFilteredUsers(uscFirstName, true));
    TUser* second = UserList().at(1);
    QCOMPARE(FilteredUserList().at(0), second);
    // Replace returns 1, the view position of the first record, which is the one it replaces.
    QCOMPARE(ReplaceUserInLists(*recordOf<TUser>(R"({"ID":7,"FIRST_NAME":"c"})")), 1);
    for (TUser* u : FilteredUserList())
        QVERIFY(u == UserList().at(0) || u == UserList().at(1));
    QString message;
    // Remove returns 0, the UserList position of the first record.
    QCOMPARE(RemoveUserFromLists(*recordOf<TUser>(R"({"ID":7})"), message), 0);
    QCOMPARE(FilteredUserList().size(), 1);
    QCOMPARE(FilteredUserList().at(0), UserList().at(0));
}

void tst_UserRecords::lookupsStayInStepWithTheLists()
{
    // The ID and card lookups keep indexes beside the lists. A random run of
    // every list operation (few IDs and cards, so duplicates are common) is
    // checked after each step against a plain walk over the lists.
    QRandomGenerator rng(20261214);
    // Random users with IDs and cards from small ranges, so duplicates are common; one in five is
    // disabled.
    const auto userJson = [&](int id) {
        static const char* names[] = {"Anna", "Bob", "Ana", "Zed"};
        return QString(R"({"ID":%1,"FIRST_NAME":"%2","CARD":%3,"ENABLED":%4,"DIRECTION":%5})")
            .arg(id)
            .arg(names[rng.bounded(4)])
            .arg(rng.bounded(1, 7))
            .arg(rng.bounded(5) == 0 ? 0 : 1)
            .arg(rng.bounded(2));
    };
    // Reference for FindUserIndex: the first UserList position with that ID.
    const auto walkFind = [](quint64 id) -> qsizetype {
        for (qsizetype i = 0; i < UserList().size(); ++i)
            if (UserList().at(i)->ID() == id)
                return i;
        return -1;
    };
    for (int step = 0; step < 4000; ++step) {
        const int id = rng.bounded(1, 9);
        switch (rng.bounded(8)) {
        case 0: { // a new list from the server
            QString body;
            const int n = rng.bounded(0, 7);
            for (int i = 0; i < n; ++i)
                body += (i ? "," : "") + userJson(rng.bounded(1, 9));
            // Answers of zero to six users, possibly sharing IDs, replace the lists.
            QVERIFY(dispatchAnswer(answer("userlist", body.toUtf8(), n)));
            break;
        }
        case 1: AddUserToLists(*recordOf<TUser>(userJson(id).toUtf8())); break;
        case 2: ReplaceUserInLists(*recordOf<TUser>(userJson(id).toUtf8())); break;
        case 3: {
            QString message;
            RemoveUserFromLists(*recordOf<TUser>(QString(R"({"ID":%1})").arg(id).toUtf8()), message);
            break;
        }
        case 4: ApplyUserFilter(rng.bounded(2) ? QString() : QStringLiteral("An"), rng.bounded(4)); break;
        case 5: SortFilteredUsers(rng.bounded(2) ? uscFirstName : uscCard, true); break;
        default: {
            // Cards are drawn from 1 to 7 while users hold 1 to 6, so card 7 exercises the
            // not-found case.
            const quint64 card = quint64(rng.bounded(1, 8));
            const quint8 direction = quint8(rng.bounded(2));
            // Expected: the first view position that holds the card. The first UserList holder of
            // the card is the one whose direction must change.
            qsizetype expected = -1;
            for (qsizetype i = 0; i < FilteredUserList().size() && expected < 0; ++i)
                if (FilteredUserList().at(i)->CARD() == card)
                    expected = i;
            TUser* firstHolder = nullptr;
            for (const auto& u : UserList())
                if (!firstHolder && u->CARD() == card)
                    firstHolder = u.get();
            QCOMPARE(SetUserDirectionByCard(direction, card), expected);
            if (firstHolder)
                QCOMPARE(firstHolder->DIRECTION(), direction);
            if (expected >= 0)
                QCOMPARE(FilteredUserList().at(expected)->DIRECTION(), direction);
            break;
        }
        }
        // Probes 0 and 9 lie outside the ID range 1 to 8 and must give -1.
        for (quint64 probe = 0; probe <= 9; ++probe)
            QCOMPARE(FindUserIndex(probe), walkFind(probe));
        // Every view pointer must still point at a record owned by UserList.
        for (TUser* u : FilteredUserList()) {
            bool owned = false;
            for (const auto& p : UserList())
                owned = owned || p.get() == u;
            QVERIFY2(owned, qPrintable(QString("step %1").arg(step)));
        }
    }
}

void tst_UserRecords::simpleUserList()
{
    loadUsers();
    // With true, only the enabled users are taken (three of the four), and each entry's text is
    // the user's full name.
    CreateSimpleUserList(true);
    QCOMPARE(SimpleUserList()->count(), 3);
    QCOMPARE(SimpleUserList()->at(0).text, "Anna  Adams (ann)");
    QCOMPARE(SimpleUserList()->at(0).id, 10u);
    // With false, all four users are taken.
    CreateSimpleUserList(false);
    QCOMPARE(SimpleUserList()->count(), 4);
    QVERIFY(SimpleUserList()->indexOfId(3) >= 0);
}

QTEST_MAIN(tst_UserRecords)
#include "tst_UserRecords.moc"
