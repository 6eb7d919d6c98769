/*
 * Keeps the program's data module: it fixes the program folder and working folders, loads and
 * saves the configuration file through a table of keys that point straight at the module's fields,
 * keeps the language choice in its own file, owns the client link and the auto-update timer, and
 * stores the last session. DataModuleCreate reads the options before it creates the link, so the
 * link gets the server address and port from the file. UpdateLinkStamp pushes the operator,
 * language and time-out to the link, and does nothing while no link exists. The free functions
 * fall back to defaults while the global DM is null.
 */
#include "app/DM.h"
#include "platform/ResStrings.h"

#include "app/Globals.h"
#include "app/Helpers.h"
#include "app/Rights.h"
#include "app/Settings.h"
#include "link/ClientThread.h"
#include "platform/IniFile.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <variant>

namespace {

// One key of the configuration file.
struct OptionKey {
    // Section and key are compared by content in WriteOptions, so two entries with the same pair
    // would be found as the first one.
    const char* section;
    const char* key;
    // Points at the field that the key fills and saves; the pointed type picks the read and write
    // calls in readKey and writeKey.
    std::variant<qint32*, quint16*, quint8*, bool*, QString*> field;
    // Default for the numeric and bool keys; for bool, 0 is false and anything else is true.
    qint64 def;
    // Default for QString keys; readKey uses an empty text when this is null.
    const char* defText = nullptr;
};

template <typename T>
bool fits(qint64 v)
{
    // Both sides are compared as qint64, so unsigned targets work too: for quint8, 255 fits and
    // 256 or -1 does not.
    return v >= std::numeric_limits<T>::min() && v <= std::numeric_limits<T>::max();
}

void readKey(const TIniFile& ini, const OptionKey& k)
{
    const QString section = QString::fromLatin1(k.section);
    const QString key = QString::fromLatin1(k.key);
    // Handles every integer field. A missing key gives the default. Text that does not parse logs
    // a warning and also gives the default through value_or. A number outside the field's type
    // logs and gives the default, so nothing is truncated: 300 for a quint8 field is stored as the
    // default, not as 44.
    auto number = [&](auto* field) {
        using T = std::remove_pointer_t<decltype(field)>;
        const auto text = ini.value(section, key);
        const auto v = text ? TIniFile::parseInteger(*text) : std::nullopt;
        if (text && !v)
            qWarning().noquote() << QStringLiteral("Quorvel.config: [%1] %2=%3 is not a number; using %4")
                                        .arg(section, key, *text).arg(k.def);
        if (v && !fits<T>(*v)) {
            qWarning().noquote() << QStringLiteral("Quorvel.config: [%1] %2=%3 is out of range; using %4")
                                        .arg(section, key).arg(*v).arg(k.def);
            *field = static_cast<T>(k.def);
            return;
        }
        *field = static_cast<T>(v.value_or(k.def));
    };
    std::visit(
        [&](auto* field) {
            using T = std::remove_pointer_t<decltype(field)>;
            // bool and QString keys go through the INI reader's own typed reads with their
            // defaults, so they never log a warning.
            if constexpr (std::is_same_v<T, bool>)
                *field = ini.ReadBool(section, key, k.def != 0);
            else if constexpr (std::is_same_v<T, QString>)
                *field = ini.ReadString(section, key, QString::fromUtf8(k.defText ? k.defText : ""));
            else
                number(field);
        },
        k.field);
}

// Writes the field's current value with the call that matches its type; integers of every width go
// through WriteInteger.
void writeKey(TIniFile& ini, const OptionKey& k)
{
    const QString section = QString::fromLatin1(k.section);
    const QString key = QString::fromLatin1(k.key);
    std::visit(
        [&](auto* field) {
            using T = std::remove_pointer_t<decltype(field)>;
            if constexpr (std::is_same_v<T, bool>)
                ini.WriteBool(section, key, *field);
            else if constexpr (std::is_same_v<T, QString>)
                ini.WriteString(section, key, *field);
            else
                ini.WriteInteger(section, key, *field);
        },
        k.field);
}

// d holds the defaults in the order AutoUpdate, OpenAfterExport, Left, Top, Width, Height. d[0] is
// used only when autoUpdate is true; otherwise the window's AutoUpdate is never read or written
// and keeps its struct default.
void addWindow(std::vector<OptionKey>& t, const char* section, TReportWindowOptions& o, bool autoUpdate,
               std::array<qint64, 6> d)
{
    if (autoUpdate)
        t.push_back({section, "AutoUpdate", &o.AutoUpdate, d[0]});
    t.push_back({section, "OpenAfterExport", &o.OpenAfterExport, d[1]});
    t.push_back({section, "Left", &o.FormLeft, d[2]});
    t.push_back({section, "Top", &o.FormTop, d[3]});
    t.push_back({section, "Width", &o.FormWidth, d[4]});
    t.push_back({section, "Height", &o.FormHeight, d[5]});
}

// A numeric setting key can fill an integer field of any width, because the variant takes the
// pointer and readKey checks the range for that width.
template <class Field>
OptionKey key(const TSettingKey<qint64>& k, Field* field)
{
    return {k.section, k.name, field, k.def};
}
// Turns the bool default into 1 or 0 for the shared numeric default field.
OptionKey key(const TSettingKey<bool>& k, bool* field)
{
    return {k.section, k.name, field, k.def ? 1 : 0};
}
// Text keys leave the numeric default at 0 and carry their default in defText.
OptionKey key(const TTextKey& k, QString* field)
{
    return {k.section, k.name, field, 0, k.def};
}

} // namespace

// The keys in the order they are read. The write-back order differs (see WriteOptions).
static std::vector<OptionKey> optionTable(TDM& dm)
{
    // The table is rebuilt on each call and holds pointers into dm, so it must not outlive the
    // module.
    std::vector<OptionKey> t;
    t.push_back(key(Setting::UpdaterPort, &dm.Options.UpdaterPort));
    t.push_back(key(Setting::ServerIP, &dm.Options.ServerIP));
    t.push_back(key(Setting::ServerPort, &dm.Options.ServerPort));
    t.push_back(key(Setting::ServerTimeout, &dm.Options.ServerTimeout));
    t.push_back(key(Setting::Regula7017, &dm.option_Regula7017));
    t.push_back(key(Setting::Regula7017ReadEGN, &dm.option_Regula7017_ReadEGN));
    t.push_back(key(Setting::Regula7017ReadDocN, &dm.option_Regula7017_ReadDocN));
    t.push_back(key(Setting::Regula7017ReadPicture, &dm.option_Regula7017_ReadPiture));
    addWindow(t, Setting::Window::CardTracking, dm.option_CardTracking, true, {0, 1, 0, 0, 700, 400});
    addWindow(t, Setting::Window::InvalidAccess, dm.option_InvalidAccess, true, {0, 1, 0, 0, 700, 400});
    addWindow(t, Setting::Window::ChronologicalQuery, dm.option_ChronologicalQuery, true, {0, 1, 0, 0, 1000, 500});
    addWindow(t, Setting::Window::HereOrNot, dm.option_HereOrNot, false, {0, 1, 0, 0, 630, 480});
    addWindow(t, Setting::Window::QueryHourEntrance, dm.option_QueryHourEntracnce, false, {0, 1, 0, 0, 750, 460});
    addWindow(t, Setting::Window::SnapShotViewer, dm.option_SnapShotViewer, false, {0, 1, 0, 0, 740, 490});
    addWindow(t, Setting::Window::WorkTime, dm.option_WorkTime, false, {0, 1, 0, 0, 740, 490});
    addWindow(t, Setting::Window::CardUseTimes, dm.option_CardUseTimes, false, {0, 1, 0, 0, 589, 473});
    addWindow(t, Setting::Window::RemoteOpenRelay, dm.option_RemoteOpenRelay, false, {0, 1, 0, 0, 620, 473});
    addWindow(t, Setting::Window::TemperatureReport, dm.option_TemperatureReport, false, {0, 1, 0, 0, 610, 380});
    addWindow(t, Setting::Window::InputCountReport, dm.option_InputCountReport, false, {0, 1, 0, 0, 578, 413});
    t.push_back(key(Setting::AutoUpdateTime, &dm.AutoUpdateTime));
    t.push_back(key(Setting::AutoUpdateIndex, &dm.AutoUpdateIndex));
    t.push_back(key(Setting::AutoUpdateEnabled, &dm.AutoUpdateEnabled));
    t.push_back(key(Setting::ShowUserPicture, &dm.Options.ShowUserPicture));
    t.push_back(key(Setting::ShowInputNotification, &dm.Options.ShowInputNotification));
    t.push_back(key(Setting::InputNotificationInterval, &dm.Options.InputNotificationInterval));
    t.push_back(key(Setting::OpenRemoteShowAll, &dm.Options.OpenRemoteShowAll));
    t.push_back(key(Setting::ControllerAutoSetRTC, &dm.option_Controller_AutoSet_RTC));
    t.push_back(key(Setting::ControllerWatchOnline, &dm.option_Controller_WatchOnline));
    t.push_back(key(Setting::Skin, &dm.option_Skin));
    t.push_back(key(Setting::WorkTimeUsePause, &dm.option_CalcWorkTime_via_Pause_check));
    t.push_back(key(Setting::WorkTimePauseAmount, &dm.option_CalcWorkTime_via_Pause_amount));
    t.push_back(key(Setting::WorkTimePauseIndex, &dm.option_CalcWorkTime_via_Pause_index));
    t.push_back(key(Setting::WorkTimeUnspecifiedLow, &dm.worktimeUnspecified_Low));
    t.push_back(key(Setting::WorkTimeUnspecifiedHigh, &dm.worktimeUnspecified_High));
    addWindow(t, Setting::Window::UserAccessQuery, dm.option_UserAccessQuery, false, {0, 1, 0, 0, 840, 400});
    addWindow(t, Setting::Window::QueryLogs, dm.option_QueryLogs, false, {0, 1, 0, 0, 920, 575});
    return t;
}

// The timer is single-shot because UpdateTimerTimer restarts it on each timeout, either for the
// rest of a long interval or for the next one.
TDM::TDM(const QString& programFolder, QObject* parent) : QObject(parent)
{
    LPath = QDir(programFolder).absolutePath();
    if (!LPath.endsWith(QChar('/')))
        LPath += QChar('/');
    UpdateTimer.setSingleShot(true);
    connect(&UpdateTimer, &QTimer::timeout, this, &TDM::UpdateTimerTimer);
}

TDM::~TDM()
{
    DataModuleDestroy();
}

// The order matters: the language file is checked before folders are made, the config is read
// before the link is created, and the stamp is sent last because earlier UpdateLinkStamp calls
// return early while ClientThread is null.
bool TDM::DataModuleCreate()
{
    // The language file next to the program: "Quorvel.ntd", else "Quorvel.xml".
    for (const char* ext : {".ntd", ".xml"}) {
        const QString f = LPath + QStringLiteral("Quorvel") + QLatin1String(ext);
        if (QFileInfo::exists(f)) {
            LanguageFile = f;
            break;
        }
    }
    AppVersion = GetFileVersionText();
    StartupOk = false;
    RightNames = BuildRightNames();

    {
        TIniFile lang(LangFileName());
        if (lang.exists()) {
            const qint64 l = lang.ReadInteger(QLatin1String(Setting::LanguageCurrent.section),
                                              QLatin1String(Setting::LanguageCurrent.name),
                                              Setting::LanguageCurrent.def);
            // A stored value outside 0..5 falls back to 0. setLanguage ignores a value equal to
            // the current one, so 0 at start emits no signal.
            setLanguage(l >= 0 && l <= 5 ? static_cast<int>(l) : 0);
        } else {
            // With no choice file, one is written holding language 0. A write failure is only
            // logged; the existence check below then ends start-up.
            setLanguage(0);
            lang.WriteInteger(QLatin1String(Setting::LanguageCurrent.section),
                              QLatin1String(Setting::LanguageCurrent.name), language());
            if (!lang.UpdateFile())
                qWarning().noquote() << "Cannot create" << LangFileName() << ":" << lang.errorString();
        }
    }

    SnapShotPath = LPath + QStringLiteral("SnapShots/");
    for (const char* sub : {"Temp", "Backup", "SnapShots"})
        QDir().mkpath(LPath + QLatin1String(sub));

    StartupOk = true;
    // This is the file written just above, so start-up stops here only when it could not be
    // created.
    if (!QFileInfo::exists(LangFileName())) {
        StartupOk = false;
        ShowMessageBox(ResStr(Rs::CaptionInformation),
                       ResStr(Rs::NoServerSettings),
                       MessageBox::Kind::Information);
        return false;
    }

    ExportPath = LPath + QStringLiteral("Export/");
    QDir().mkpath(ExportPath);
    ReadOptions();
    // The link is created only once; a second DataModuleCreate keeps the existing link and its
    // first address and port.
    if (!ClientThread)
        ClientThread = new TClientThread(Options.ServerIP, Options.ServerPort);
    UpdateLinkStamp();
    return true;
}

// A change re-stamps the link before the signal, so slots already see the new language on the
// link.
void TDM::setLanguage(int lang)
{
    if (lang == m_language)
        return;
    m_language = lang;
    UpdateLinkStamp();
    Q_EMIT languageChanged(lang);
}

// Only the file changes; the current language stays as it is until the next start or a setLanguage
// call.
void TDM::SaveLanguage(int lang)
{
    TIniFile ini(LangFileName());
    ini.WriteInteger(QLatin1String(Setting::LanguageCurrent.section),
                     QLatin1String(Setting::LanguageCurrent.name), lang);
    if (!ini.UpdateFile())
        qWarning().noquote() << "Cannot write" << LangFileName() << ":" << ini.errorString();
}

void TDM::UpdateLinkStamp()
{
    if (!ClientThread)
        return;
    TLinkStamp stamp;
    stamp.version = AppVersion;
    stamp.operatorId = LoggedUser.ID;
    stamp.language = m_language;
    stamp.timeoutMs = Options.ServerTimeout;
    ClientThread->setStamp(stamp);
}

// Without a data module, callers share one static default object, and writes to it persist for
// later calls.
TRunOptions& Options()
{
    static TRunOptions defaults;
    return DM ? DM->Options : defaults;
}

int CurrentLanguage()
{
    return DM ? DM->language() : 0;
}

// ClientThread is nulled before the delete, so a second call from the destructor finds it null and
// skips it.
void TDM::DataModuleDestroy()
{
    UpdateTimer.stop();
    if (ClientThread) {
        TClientThread* link = ClientThread;
        ClientThread = nullptr; // nothing may reach a half-destroyed link
        delete link;
    }
    RightNames.clear();
}

void TDM::ReadOptions()
{
    TIniFile ini(ConfigFileName());
    const auto table = optionTable(*this);
    for (const OptionKey& k : table)
        if (k.field != decltype(k.field)(&Options.ServerTimeout)) // read below, with its clamp
            readKey(ini, k);
    // The answer time-out is at least 5000 ms and fits 16 bits.
    const auto timeout = ini.value(QLatin1String(Setting::ServerTimeout.section),
                                   QLatin1String(Setting::ServerTimeout.name));
    const auto t = timeout ? TIniFile::parseInteger(*timeout) : std::nullopt;
    Options.ServerTimeout = ClampServerTimeout(t.value_or(Setting::ServerTimeout.def));
    UpdateLinkStamp();
    // Index 0 takes the pause amount as hours and converts it to minutes; any other index takes it
    // as minutes. With the defaults 6 and 0 the result is 360, matching the field's initial value.
    const quint16 amount = static_cast<quint16>(option_CalcWorkTime_via_Pause_amount & 0xFFFF);
    mins_ShiftFinish = option_CalcWorkTime_via_Pause_index == 0 ? static_cast<quint16>(amount * 60) : amount;
}

void TDM::WriteOptions()
{
    const auto table = optionTable(*this);
    // Returns the first table entry with the same section and key text.
    auto find = [&](const char* section, const char* key) -> const OptionKey* {
        for (const OptionKey& k : table)
            if (qstrcmp(k.section, section) == 0 && qstrcmp(k.key, key) == 0)
                return &k;
        return nullptr;
    };
    auto isSection = [](const OptionKey& k, std::initializer_list<const char*> names) {
        for (const char* n : names)
            if (qstrcmp(k.section, n) == 0)
                return true;
        return false;
    };
    // The keys are written in a fixed order that differs from the read order; UpdateFile at the
    // end saves everything in one pass.
    TIniFile ini(ConfigFileName());
    // 1. From [Updater] Port to [InputCountReport], in table order.
    for (const OptionKey& k : table) {
        writeKey(ini, k);
        // Stops after the last key of InputCountReport, so later table entries are written only by
        // the steps below.
        if (qstrcmp(k.section, Setting::Window::InputCountReport) == 0 && qstrcmp(k.key, "Height") == 0)
            break;
    }
    // 2. The rest in their fixed order.
    namespace S = Setting;
    const std::pair<const char*, const char*> tail[] = {
        {S::WorkTimeUnspecifiedLow.section, S::WorkTimeUnspecifiedLow.name},
        {S::WorkTimeUnspecifiedHigh.section, S::WorkTimeUnspecifiedHigh.name},
        {S::AutoUpdateTime.section, S::AutoUpdateTime.name},
        {S::AutoUpdateIndex.section, S::AutoUpdateIndex.name},
        {S::AutoUpdateEnabled.section, S::AutoUpdateEnabled.name}};
    // Each pair must exist in the table, since find's result is dereferenced without a check.
    for (auto [s, k] : tail)
        writeKey(ini, *find(s, k));
    for (const OptionKey& k : table)
        if (isSection(k, {Setting::Window::UserAccessQuery}))
            writeKey(ini, k);
    for (const OptionKey& k : table)
        if (isSection(k, {Setting::Window::QueryLogs}))
            writeKey(ini, k);
    const std::pair<const char*, const char*> last[] = {
        {S::ControllerAutoSetRTC.section, S::ControllerAutoSetRTC.name},
        {S::ControllerWatchOnline.section, S::ControllerWatchOnline.name},
        {S::Skin.section, S::Skin.name},
        {S::WorkTimeUsePause.section, S::WorkTimeUsePause.name},
        {S::WorkTimePauseAmount.section, S::WorkTimePauseAmount.name},
        {S::WorkTimePauseIndex.section, S::WorkTimePauseIndex.name}};
    for (auto [s, k] : last)
        writeKey(ini, *find(s, k));
    // A failed save is shown to the operator; the fields keep their values either way.
    if (!ini.UpdateFile())
        ShowMessageBox(ResStr(Rs::CaptionError),
                       ResStr(Rs::SettingsNotSaved).arg(ini.errorString()),
                       MessageBox::Kind::Error);
}

// Each call opens, changes and saves the file on its own, so many calls mean many file rewrites.
void TDM::WriteSingleOption(const QString& section, const QString& key, const QString& value)
{
    TIniFile ini(ConfigFileName());
    ini.WriteString(section, key, value);
    if (!ini.UpdateFile())
        qWarning().noquote() << "Cannot write" << ConfigFileName() << ":" << ini.errorString();
}

// Writes 1 or 0 as text, which ReadBool reads back.
void TDM::writeSetting(const TSettingKey<bool>& k, bool value)
{
    WriteSingleOption(QLatin1String(k.section), QLatin1String(k.name),
                      value ? QStringLiteral("1") : QStringLiteral("0"));
}

// Reads the file on every call and does not touch the cached fields in the module.
qint64 TDM::setting(const TSettingKey<qint64>& k) const
{
    return TIniFile(ConfigFileName()).ReadInteger(QLatin1String(k.section), QLatin1String(k.name), k.def);
}

void TDM::writeSetting(const TSettingKey<qint64>& k, qint64 value)
{
    WriteSingleOption(QLatin1String(k.section), QLatin1String(k.name), QString::number(value));
}

QString TDM::setting(const TTextKey& k) const
{
    return TIniFile(ConfigFileName()).ReadString(QLatin1String(k.section), QLatin1String(k.name),
                                                 QString::fromUtf8(k.def));
}

// Uses the signed-in operator's level and ID; the message appears only when the right is denied
// and showMessage is true.
bool TDM::CheckRights(int right, bool showMessage)
{
    const bool granted = AccessGrants(LoggedUser.AccessLevel, LoggedUser.ID, right);
    if (!granted && showMessage)
        ShowMessageBox(ResStr(Rs::CaptionInformation), ResStr(Rs::NoRights),
                       MessageBox::Kind::Information);
    return granted;
}

// index 0 counts minutes, 1 hours and 2 days; for example time 30 with index 1 gives 30 ×
// 3,600,000 = 108,000,000 ms. The largest value, 65535 days, still fits qint64.
qint64 TDM::UpdateIntervalMs(quint16 time, quint8 index)
{
    switch (index) {
    case 0: return qint64(time) * 60000;
    case 1: return qint64(time) * 3600000;
    case 2: return qint64(time) * 86400000;
    default: return 0; // unknown unit: the timer stays off
    }
}

// QTimer takes at most INT_MAX ms (about 24.8 days); longer intervals are
// counted down in steps against a deadline.
void TDM::ArmUpdateTimer()
{
    // Stopping first means that a zero interval or a disabled update leaves the timer off.
    UpdateTimer.stop();
    m_updateInterval = UpdateIntervalMs(AutoUpdateTime, AutoUpdateIndex);
    if (m_updateInterval == 0 || !AutoUpdateEnabled)
        return;
    // The deadline keeps the full interval. For example, 40 days is 3,456,000,000 ms, so the timer
    // first runs for 2,147,483,647 ms and UpdateTimerTimer then waits out the remaining
    // 1,308,516,353 ms.
    m_updateDue = QDeadlineTimer(m_updateInterval);
    UpdateTimer.start(static_cast<int>(qMin<qint64>(m_updateInterval, std::numeric_limits<int>::max())));
}

void TDM::UpdateTimerTimer()
{
    const qint64 left = m_updateDue.remainingTime();
    // Each wake-up before the deadline only restarts the timer for the time left, capped at
    // INT_MAX again.
    if (left > 0) { // a long interval not yet over
        UpdateTimer.start(static_cast<int>(qMin<qint64>(left, std::numeric_limits<int>::max())));
        return;
    }
    if (onUpdateTimer)
        onUpdateTimer();
    // The next deadline counts from after the callback returns, so time spent in the update window
    // is not part of the interval. With no callback installed, the timer still keeps cycling.
    m_updateDue = QDeadlineTimer(m_updateInterval);
    UpdateTimer.start(static_cast<int>(qMin<qint64>(m_updateInterval, std::numeric_limits<int>::max())));
}

TDM::LastSession TDM::ReadLastSession() const
{
    // A missing or unreadable file gives an empty name and page 0.
    LastSession s;
    QFile f(LastSessionFileName());
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return s;
    QTextStream in(&f);
    s.userName = in.readLine();
    bool ok = false;
    // A missing or non-numeric second line sets the page to 0.
    const int page = in.readLine().trimmed().toInt(&ok);
    s.usersPage = ok ? page : 0;
    return s;
}

void TDM::WriteLastSession(const LastSession& s) const
{
    QFile f(LastSessionFileName());
    // Truncate replaces the whole file; an open failure is only logged and the old contents
    // remain.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Truncate)) {
        qWarning().noquote() << "Cannot write" << LastSessionFileName() << ":" << f.errorString();
        return;
    }
    QTextStream out(&f);
    out << s.userName << '\n' << s.usersPage << '\n';
}
