/*
 * Fills a database with a complete demo site. In one transaction it writes two operators, a
 * department tree, job positions, six controllers, shifts, workstations, timed relay outputs,
 * zones, access templates and time zones, then the requested number of invented card holders.
 * Every random choice comes from one QRandomGenerator seeded by the caller, so the same seed and
 * user count give the same people, cards and pictures. After the transaction, the Snapshots,
 * MailBackup and Forms demo makers add their parts. The result is the operator names with their
 * plain passwords, or an empty list when any step failed.
 */
#include "DemoData.h"
#include "Forms.h"
#include "MailBackup.h"
#include "Snapshots.h"

#include "Database.h"
#include "Passwords.h"
#include "wire/JsonWriter.h"

#include <QBuffer>
#include <QDate>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QSet>

namespace {

// Each holder's first name is drawn from the list matching the sex drawn for them. Draws use
// std::size, so the lists can change length freely.
const char* const kMaleFirst[] = {"Иван", "Георги", "Димитър", "Петър", "Николай", "Христо",
                                  "Стоян", "Тодор", "Васил", "Александър", "Кирил", "Борис",
                                  "Емил", "Станислав", "Радослав", "Мартин"};
const char* const kFemaleFirst[] = {"Мария", "Елена", "Иванка", "Десислава", "Гергана", "Петя",
                                    "Надежда", "Виктория", "Радостина", "Милена", "Теодора",
                                    "Цветелина", "Анна", "Силвия", "Йорданка", "Галина"};
// Family names in their male form; the female form adds "а".
const char* const kFamily[] = {"Иванов", "Георгиев", "Димитров", "Петров", "Николов", "Христов",
                               "Стоянов", "Тодоров", "Василев", "Колев", "Маринов", "Попов",
                               "Йорданов", "Ангелов", "Костадинов", "Симеонов", "Влаев",
                               "Чолаков", "Райков", "Каменов"};
// Fathers' names give the middle name ("Иванов" / "Иванова").
const char* const kFather[] = {"Иванов", "Петров", "Стоянов", "Николов", "Димитров", "Георгиев",
                               "Тодоров", "Ангелов", "Христов", "Борисов"};
// A city is drawn from this list for each holder's LOCATION.
const char* const kCities[] = {"София", "Пловдив", "Варна", "Бургас", "Русе", "Стара Загора"};

// One demo department. It is written with its index as its ID, and its cost center and type are
// stored as given.
struct Dept {
    const char* name;
    int parent; // index in the list; -1 for the top
    const char* type;
    int cost;
};
// Listed in tree order: a department's ID is its position, so both ways the
// client finds a parent (by position, by ID) agree.
const Dept kDepartments[] = {
    {"Демо Строй ООД", -1, "", 0},      {"Администрация", 0, "адм", 100},
    {"Счетоводство", 1, "адм", 110},    {"Човешки ресурси", 1, "адм", 120},
    {"Производство", 0, "пр", 200},     {"Цех 1", 4, "пр", 210},
    {"Цех 2", 4, "пр", 220},            {"Поддръжка", 4, "пр", 230},
    {"Логистика", 0, "лог", 300},       {"Склад", 8, "лог", 310},
    {"Транспорт", 8, "лог", 320},       {"Охрана", 0, "", 400},
};

// Written in this order as IDs 1–10 with ORDER_ID 0–9. Card holders draw a position ID from that
// range.
const char* const kPositions[] = {"Управител", "Счетоводител", "Специалист ЧР", "Инженер",
                                  "Оператор машини", "Техник", "Складов работник", "Шофьор",
                                  "Охранител", "Работник"};

// One demo controller. Its position in kControllers plus one becomes its ID, and entries that give
// only four values keep worktime true.
struct Ctrl {
    const char* description;
    const char* ip;
    bool thermometers;
    bool inputs;
    bool worktime = true; // its readers count for working time
};
// The IDs 1–6 these receive are used by number below in relay outputs, zones, access templates and
// time zones, so reordering this list changes what those refer to.
const Ctrl kControllers[] = {
    {"Главен вход", "192.168.1.101", false, true},
    {"Паркинг", "192.168.1.102", false, false, false},
    {"Склад", "192.168.1.103", true, false},
    {"Цех 1", "192.168.1.104", true, true},
    {"Офис етаж 2", "192.168.1.105", false, false},
    {"Сървърно помещение", "192.168.1.106", true, true, false},
};

// A simple portrait: coloured background, head and shoulders.
QByteArray portrait(QRandomGenerator& rnd, bool jpeg)
{
    // Each call takes four draws from rnd, for the background, body, face and hair shade. Holders
    // with a picture therefore shift the sequence for everything drawn after them.
    QImage img(120, 150, QImage::Format_RGB32);
    img.fill(QColor::fromHsv(int(rnd.bounded(360)), 60, 230));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromHsv(int(rnd.bounded(360)), 160, 120));
    p.drawEllipse(QRectF(15, 100, 90, 80));
    p.setBrush(QColor::fromHsv(25, 80 + int(rnd.bounded(80)), 200));
    p.drawEllipse(QRectF(35, 30, 50, 62));
    p.setBrush(QColor::fromHsv(30, 120, 60 + int(rnd.bounded(100))));
    // drawChord takes angles in sixteenths of a degree, so 0 to 180*16 draws the upper half, as
    // hair above the face.
    p.drawChord(QRectF(33, 25, 54, 40), 0, 180 * 16);
    p.end();
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    // Encodes the image into memory as JPEG or BMP, passing 85 as the quality value.
    img.save(&buf, jpeg ? "JPEG" : "BMP", 85);
    return bytes;
}

// Builds a ten-digit number. It joins a two-digit year, the month (plus 40 for births from 2000),
// the day, two random digits, a ninth digit that is odd for women and even for men, and a check
// digit. Example: birth 1985-03-07, random digits 42, and a drawn 4 for a woman that becomes 5,
// give 850307425. The weighted sum is 178 and 178 mod 11 is 2, so the result is 8503074252. A
// remainder of 10 gives check digit 0.
QString egn(QRandomGenerator& rnd, bool female)
{
    const QDate birth = QDate(1960, 1, 1).addDays(rnd.bounded(365 * 40));
    int month = birth.month() + (birth.year() >= 2000 ? 40 : 0);
    QString s = QStringLiteral("%1%2%3").arg(birth.year() % 100, 2, 10, QLatin1Char('0'))
                    .arg(month, 2, 10, QLatin1Char('0'))
                    .arg(birth.day(), 2, 10, QLatin1Char('0'));
    s += QStringLiteral("%1").arg(rnd.bounded(100), 2, 10, QLatin1Char('0'));
    int ninth = int(rnd.bounded(10));
    // Steps to the next digit, with 9 wrapping to 0, so one draw always yields a digit of the
    // required parity.
    if ((ninth % 2 == 1) != female)
        ninth = (ninth + 1) % 10;
    s += QString::number(ninth);
    static const int weights[] = {2, 4, 8, 5, 10, 9, 7, 3, 6};
    int sum = 0;
    for (int i = 0; i < 9; ++i)
        sum += (s[i].unicode() - '0') * weights[i];
    s += QString::number(sum % 11 % 10);
    return s;
}

} // namespace

namespace DemoData {

// Every one of the 35 right flags is set to '1'.
QString adminRights()
{
    return QString(35, QLatin1Char('1'));
}

// Same 35-flag string with only the listed rights granted. Rights are numbered from 1, so right 6
// sets character index 5.
QString operatorRights()
{
    // Users, reports and shifts, but no controllers, operators or settings.
    QString r(35, QLatin1Char('0'));
    for (int right : {6, 9, 10, 11, 13, 16, 17, 18, 28})
        r[right - 1] = QLatin1Char('1');
    return r;
}

// Writes the demo into db and returns the two logins with plain passwords, admin first. An empty
// adminPassword means a generated one, and the operator password is always generated. If either
// password cannot be hashed, nothing is written.
QList<std::pair<QString, QString>> fill(TServerDatabase& db, const QString& adminPassword,
                                        int users, quint32 seed)
{
    QList<std::pair<QString, QString>> passwords{
        {QStringLiteral("admin"), adminPassword.isEmpty() ? Passwords::generate() : adminPassword},
        {QStringLiteral("operator"), Passwords::generate()}};
    QList<QByteArray> hashes;
    for (const auto& [name, pw] : passwords) {
        hashes << Passwords::hash(pw);
        if (hashes.last().isEmpty())
            return {};
    }
    QRandomGenerator rnd(seed);
    const bool ok = db.transaction([&] {
        bool good = true;
        // ins records any failed insert in good but carries on, so the remaining inserts still
        // run. The user loop checks good and stops early, and good becomes the transaction's
        // result.
        auto ins = [&](const char* table, const QList<std::pair<const char*, QVariant>>& v) {
            const qint64 id = db.insertRow(table, v);
            good &= id >= 0;
            return id;
        };
        ins("OPERATORS", {{"ID", 1}, {"USERNAME", passwords[0].first},
                          {"PWHASH", QString::fromLatin1(hashes[0])},
                          {"ACCESS_LEVEL", adminRights()}});
        ins("OPERATORS", {{"ID", 2}, {"USERNAME", passwords[1].first},
                          {"PWHASH", QString::fromLatin1(hashes[1])},
                          {"ACCESS_LEVEL", operatorRights()}});
        // Department IDs are the indexes 0–11, and PARENT_ID is the parent's index, with -1 for
        // the top. This matches the parent-first order that saveDepartmentTree checks.
        const int nDept = int(std::size(kDepartments));
        for (int i = 0; i < nDept; ++i) {
            const Dept& d = kDepartments[i];
            ins("DEPARTMENTS", {{"ID_DEPARTMENT", i},
                                {"DEPT_NAME", QString::fromUtf8(d.name)},
                                {"PARENT_ID", d.parent},
                                {"COST_CENTER", d.cost},
                                {"TYPE", QString::fromUtf8(d.type)}});
        }
        const int nPos = int(std::size(kPositions));
        for (int i = 0; i < nPos; ++i)
            ins("JOB_POSITIONS", {{"ID_JOB_POSITION", i + 1},
                                  {"DESCRIPTION", QString::fromUtf8(kPositions[i])},
                                  {"ORDER_ID", i}});
        int n = 0;
        for (const Ctrl& c : kControllers) {
            ++n;
            // Controllers get IDs 1–6 from n and firmware strings 4.11 to 4.16.
            ins("CONTROLLERS", {{"ID", n},
                                {"IP", QString::fromLatin1(c.ip)},
                                {"PORT", 1234},
                                {"FIRMWARE_VERSION", QStringLiteral("4.%1").arg(10 + n)},
                                {"PIN", 0},
                                {"DESCRIPTION", QString::fromUtf8(c.description)},
                                {"RFID_1", 1},
                                {"RFID_2", 0},
                                {"RFID_1_DESCRIPTION", QStringLiteral("Вход")},
                                {"RFID_2_DESCRIPTION", QStringLiteral("Изход")},
                                // The parking and the server room do not count for working time.
                                {"RFID_1_WORKTIME", c.worktime ? 1 : 0},
                                {"RFID_2_WORKTIME", c.worktime ? 1 : 0},
                                {"RELAY_1_DESCRIPTION", QStringLiteral("Брава")},
                                {"INPUT_1_DESCRIPTION", c.inputs ? QStringLiteral("Врата") : QString()},
                                {"INPUT_2_DESCRIPTION", c.inputs ? QStringLiteral("Бутон") : QString()},
                                {"TEMPERATURE_SCAN_INTERVAL", c.thermometers ? 60 : 0},
                                {"ROM_SETUP", QStringLiteral("\\x") + QString(512, QLatin1Char('0'))},
                                {"HAS_THERMOMETERS", c.thermometers ? 1 : 0},
                                {"HAS_INPUTS", c.inputs ? 1 : 0}});
        }
        ins("SCHEDULES", {{"ID", 1}, {"NAME", QStringLiteral("Дневна смяна")},
                          {"STARTTIME", "08:00:00"}, {"ENDTIME", "17:00:00"},
                          {"REST_START", "12:00:00"}, {"REST_END", "13:00:00"}});
        ins("SCHEDULES", {{"ID", 2}, {"NAME", QStringLiteral("Първа смяна")},
                          {"STARTTIME", "06:00:00"}, {"ENDTIME", "14:00:00"},
                          {"REST_START", "10:00:00"}, {"REST_END", "10:30:00"}});
        ins("SCHEDULES", {{"ID", 3}, {"NAME", QStringLiteral("Втора смяна")},
                          {"STARTTIME", "14:00:00"}, {"ENDTIME", "22:00:00"},
                          {"REST_START", "18:00:00"}, {"REST_END", "18:30:00"}});
        ins("SCHEDULES", {{"ID", 4}, {"NAME", QStringLiteral("Нощна смяна")},
                          {"STARTTIME", "22:00:00"}, {"ENDTIME", "06:00:00"},
                          {"REST_START", QVariant()}, {"REST_END", QVariant()}});
        // Shifts the production departments may be given automatically.
        for (int dept : {4, 5, 6})
            for (int shift : {2, 3, 4})
                good &= db.moveDepartmentSchedule(dept, shift, true);
        // Production and its two workshops (departments 4–6) may take shifts 2–4, and
        // administration (department 1) the day shift. moveDepartmentSchedule checks that both the
        // department and the shift exist, so these calls must follow the inserts above.
        good &= db.moveDepartmentSchedule(1, 1, true);
        ins("WORKSTATIONS", {{"ID", 1}, {"NAME", QStringLiteral("RECEPTION-PC")},
                             {"DESCRIPTION", QStringLiteral("Рецепция")},
                             {"IP", QStringLiteral("192.168.1.20")}});
        ins("WORKSTATIONS", {{"ID", 2}, {"NAME", QStringLiteral("HR-PC")},
                             {"DESCRIPTION", QStringLiteral("Човешки ресурси")},
                             {"IP", QStringLiteral("192.168.1.21")}});
        // Doors kept open in working hours, and the lobby lights.
        {
            // relays holds four flags and days holds seven. The lights row starts as a copy of the
            // door row and then overrides every field that differs.
            TServerDatabase::TScheduleOutputRow open;
            open.controller = 1;
            open.description = QStringLiteral("Отворена врата в работно време");
            open.relays = {1, 0, 0, 0};
            open.days = {1, 1, 1, 1, 1, 0, 0};
            open.start = QStringLiteral("08:30:00");
            open.end = QStringLiteral("17:30:00");
            // saveScheduleOutput returns the new row's ID, and only a positive value is counted as
            // success here.
            good &= db.saveScheduleOutput(open) > 0;
            TServerDatabase::TScheduleOutputRow lights = open;
            lights.controller = 2;
            lights.description = QStringLiteral("Осветление фоайе");
            lights.relays = {0, 1, 1, 0};
            lights.days = {1, 1, 1, 1, 1, 1, 1};
            lights.start = QStringLiteral("06:00:00");
            lights.end = QStringLiteral("22:00:00");
            good &= db.saveScheduleOutput(lights) > 0;
        }

        // Zones, access templates and the time zones of the main entrance.
        {
            // zone adds a zone and assigns it the given controller IDs. An empty list, as for the
            // spare zone, leaves the zone without controllers.
            const auto zone = [&](const char* name, std::initializer_list<qint64> controllers) {
                const qint64 id = db.addZone(QString::fromUtf8(name));
                good &= id > 0;
                for (qint64 c : controllers)
                    good &= db.assignZoneController(id, c, true);
            };
            zone("Административна сграда", {1, 5});
            zone("Производство", {3, 4, 6});
            zone("Паркинг", {2});
            zone("Резервна зона", {});
            // One controller row of an access template: the controller ID, the RFID_1, RFID_2 and
            // READER_CHECK values, and the number of a time zone written by timeZone below.
            struct Entry {
                qint64 controller;
                int rfid1, rfid2, readerCheck, timeZone;
            };
            const auto accessTemplate = [&](const char* name, std::initializer_list<Entry> entries) {
                const qint64 id = db.addTemplate(QString::fromUtf8(name));
                good &= id > 0;
                for (const Entry& e : entries)
                    ins("ACCESS_TEMPLATE_CONTROLLERS", {{"ID_TEMPLATE", id}, {"ID_CONTROLLER", e.controller},
                                                        {"RFID_1", e.rfid1}, {"RFID_2", e.rfid2},
                                                        {"READER_CHECK", e.readerCheck}, {"TIMEZONE", e.timeZone}});
            };
            // Administration uses time zone 1, production uses 2, and the guards use 3 on all six
            // controllers.
            accessTemplate("Администрация", {{1, 1, 1, 3, 1}, {2, 1, 0, 0, 1}, {5, 1, 1, 0, 1}});
            accessTemplate("Производство", {{1, 1, 1, 3, 2}, {3, 1, 1, 0, 2}, {4, 1, 1, 3, 2}});
            accessTemplate("Охрана", {{1, 1, 1, 0, 3}, {2, 1, 1, 0, 3}, {3, 1, 1, 0, 3}, {4, 1, 1, 0, 3},
                                      {5, 1, 1, 0, 3}, {6, 1, 1, 0, 3}});
            // Time zones run from 1 January to 31 December of the current year, since
            // addYears(1).addDays(-1) is the day before the next 1 January.
            const QDate year(QDate::currentDate().year(), 1, 1);
            // Builds a header and seven days of eight intervals each, then writes both under the
            // same number to every controller. Only interval 0 of the first weekdays days is
            // active. For example, timeZone(1, 5, …) opens 07:30–18:00 on days 0–4 and leaves days
            // 5 and 6 with no active interval.
            const auto timeZone = [&](int number, int weekdays, const char* start, const char* stop) {
                TJsonWriter h;
                h.beginObject().field("TZ_NUM", number).field("TZ_ACTIVE", 1).field("TZ_RELAYOPEN", 255);
                h.field("TZ_STARTDATE", year.toString(QStringLiteral("dd.MM.yyyy"))).field("TZ_STARTTIME", "00:00:00");
                h.field("TZ_STOPDATE", year.addYears(1).addDays(-1).toString(QStringLiteral("dd.MM.yyyy")));
                h.field("TZ_STOPTIME", "23:59:59").endObject();
                TJsonWriter d;
                d.beginObject().key("DAYS").beginArray();
                for (int day = 0; day < 7; ++day) {
                    d.beginArray();
                    for (int i = 0; i < 8; ++i) {
                        const bool on = i == 0 && day < weekdays;
                        d.beginObject()
                            .field("TZ_IACTIVE", on ? 1 : 0)
                            .field("TZ_ISTART", on ? start : "00:00:00")
                            .field("TZ_ISTOP", on ? stop : "23:59:59")
                            .endObject();
                    }
                    d.endArray();
                }
                d.endArray().endObject();
                const QByteArray header = h.take(), days = d.take();
                for (qint64 c = 1; c <= qint64(std::size(kControllers)); ++c)
                    good &= db.setTimeZone(c, number, header, days);
            };
            timeZone(1, 5, "07:30:00", "18:00:00");
            timeZone(2, 6, "05:45:00", "22:15:00");
            timeZone(3, 7, "00:00:00", "23:59:59");
        }
        // These two sets keep display names and card numbers unique across the generated holders.
        QSet<QString> screenNames;
        QSet<qint64> cards;
        for (int i = 0; i < users && good; ++i) {
            const bool female = rnd.bounded(2) == 1;
            const QString first = QString::fromUtf8(
                female ? kFemaleFirst[rnd.bounded(int(std::size(kFemaleFirst)))]
                       : kMaleFirst[rnd.bounded(int(std::size(kMaleFirst)))]);
            QString middle = QString::fromUtf8(kFather[rnd.bounded(int(std::size(kFather)))]);
            QString family = QString::fromUtf8(kFamily[rnd.bounded(int(std::size(kFamily)))]);
            if (female) {
                middle += QStringLiteral("а");
                family += QStringLiteral("а");
            }
            QString screen = first + QLatin1Char(' ') + family;
            // A repeated name gets a number: the second "Мария Петрова" becomes "Мария Петрова 2",
            // the third "Мария Петрова 3".
            for (int k = 2; screenNames.contains(screen); ++k)
                screen = first + QLatin1Char(' ') + family + QLatin1Char(' ') + QString::number(k);
            screenNames.insert(screen);
            qint64 card = 0;
            // Card numbers are drawn from 1,000,000 to 15,999,999 until an unused one comes up.
            do
                card = 1000000 + qint64(rnd.bounded(15000000));
            while (cards.contains(card));
            cards.insert(card);
            // A few newcomers are not yet in a department or without a job position.
            // (The draws are made for them too, so everyone else stays as before.)
            const int drawnDept = 1 + int(rnd.bounded(nDept - 1));
            // Drawn departments are 1–11, never the top department 0. Every 25th holder (i = 24,
            // 49, …) gets 0 instead.
            const int dept = i % 25 == 24 ? 0 : drawnDept;
            // Every third holder (i = 0, 3, 6, …) has a picture. Those with i divisible by 15 are
            // all among them and get a BMP instead of a JPEG.
            const bool withPicture = i % 3 == 0;
            const bool jpeg = i % 15 != 0; // a few BMP pictures too
            // Hire dates fall up to 2999 days after 2015-01-01, and PERSONAL_CARD_ID_DATE is two
            // years before the hire date.
            const QDate hired = QDate(2015, 1, 1).addDays(rnd.bounded(3000));
            QVariant pic;
            if (withPicture)
                pic = portrait(rnd, jpeg);
            // The values below are evaluated left to right and several of them draw from rnd, so
            // adding, removing or reordering a drawing field changes every later value for the
            // same seed. ENABLED is 0 for every 40th holder, ABONAMENT_ENABLED is 1 for i = 5, 17,
            // 29, …, and every fifth holder gets a plate such as СА1000ВК for i = 0.
            ins("USERS", {
                {"FIRST_NAME", first},
                {"SUR_NAME", middle},
                {"LAST_NAME", family},
                {"MANDATORY_INFO", screen},
                {"ADDITIONAL_INFO", i % 7 == 0 ? QStringLiteral("Временен пропуск") : QString()},
                {"ID_DEPARTMENT", dept},
                {"ID_JOB_POSITION", [&] {
                     // As with the department, the position is drawn for everyone. Holders with i
                     // % 30 == 17 (i = 17, 47, …) get 0 instead of 1–10.
                     const int drawn = 1 + int(rnd.bounded(nPos));
                     return i % 30 == 17 ? 0 : drawn;
                 }()},
                {"CARD", card},
                {"DIRECTION", int(rnd.bounded(2))},
                {"PERSONAL_CARD_ID", QString::number(640000000 + rnd.bounded(9999999))},
                {"PERSONAL_CARD_ID_DATE", hired.addYears(-2).toString(QStringLiteral("dd.MM.yyyy"))},
                {"EGN", egn(rnd, female)},
                {"EMAIL", QStringLiteral("user%1@demo-stroy.bg").arg(i + 1)},
                {"IMG_TS", withPicture ? QString::number(1700000000 + i) : QStringLiteral("0")},
                {"IMG_EXT", withPicture ? QString::fromLatin1(jpeg ? "jpg" : "bmp") : QString()},
                {"ENABLED", i % 40 == 39 ? 0 : 1},
                {"ABONAMENT_ENABLED", i % 12 == 5 ? 1 : 0},
                {"KOEF", 1.0},
                {"LICENSE_PLATE", i % 5 == 0 ? QStringLiteral("СА%1ВК").arg(1000 + i) : QString()},
                {"EXT_ID", 0},
                {"TAB", 1000 + i},
                {"PHONE", QStringLiteral("08%1").arg(87000000 + rnd.bounded(999999))},
                {"LOCATION", QString::fromUtf8(kCities[rnd.bounded(int(std::size(kCities)))])},
                {"NDOG", 100 + i},
                {"DDOG", hired.toString(QStringLiteral("dd.MM.yyyy"))},
                {"TDOG", QStringLiteral("Безсрочен")},
                {"RETIRED_DATE", QString()},
                {"PICTURE", pic},
            });
        }
        // Any failed insert or helper call above has cleared good, which makes the transaction
        // report false.
        return good;
    });
    // Cameras and snapshots for the video verification windows.
    if (!ok || !Snapshots::MakeDemo(db, QDateTime::currentDateTime()))
        return {};
    // Two e-mailed report schedules and a first copy of the database.
    if (!MailBackup::MakeDemo(db))
        return {};
    // One employee whose work time counts only some readers.
    if (!Forms::MakeDemo(db))
        return {};
    // Reached only when the transaction and all three demo makers succeeded.
    return passwords;
}

} // namespace DemoData
