#pragma once
// The data module: program folder and working folders, process-wide formats,
// the configuration file, the language choice, the translator, the signed-in
// operator and the client link. Created first, freed last.
#include "app/Globals.h"
#include "app/LoggedUser.h"
#include "app/Settings.h"

#include <QDate>
#include <QDeadlineTimer>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QTimer>
#include <functional>

class TClientThread;

// Remembered state of one report window ("Left", "Top", "Width", "Height", ...).
struct TReportWindowOptions {
    qint32 AutoUpdate = 0;
    qint32 OpenAfterExport = 1;
    qint32 FormLeft = 0;
    qint32 FormTop = 0;
    qint32 FormWidth = 0;
    qint32 FormHeight = 0;
};

class TDM : public QObject {
    Q_OBJECT
public:
    // programFolder: the folder of the executable (LPath without the separator).
    explicit TDM(const QString& programFolder, QObject* parent = nullptr);
    ~TDM() override;

    // The start-up sequence up to (not including) the login window. Returns
    // false when the program must end (StartupOk stays false).
    bool DataModuleCreate();
    void DataModuleDestroy();

    void ReadOptions();
    void WriteOptions();
    // Writes one key at once and leaves every other line of the file as it was.
    void writeSetting(const TSettingKey<bool>& key, bool value);
    void writeSetting(const TSettingKey<qint64>& key, qint64 value);
    // Reads one key of the configuration file now (the default when missing
    // or not a number).
    qint64 setting(const TSettingKey<qint64>& key) const;
    QString setting(const TTextKey& key) const;

    // Right check (operator rights); shows the rights message when asked.
    bool CheckRights(int right, bool showMessage);

    // Interval of the update timer in ms for the configured units; 0 = off.
    static qint64 UpdateIntervalMs(quint16 time, quint8 index);
    void ArmUpdateTimer();

    QString ConfigFileName() const { return LPath + QStringLiteral("Quorvel.config"); }
    QString LangFileName() const { return LPath + QStringLiteral("Quorvel.lang"); }
    QString LastSessionFileName() const { return LPath + QStringLiteral("Quorvel.last"); }
    QString EventsFileName() const { return LPath + QStringLiteral("Quorvel.events"); }
    QString PercentagesFileName() const { return LPath + QStringLiteral("Quorvel.wtp"); }

    // Last-session file: line 1 the operator name last typed, line 2 the users-page index.
    struct LastSession {
        QString userName;
        int usersPage = 0;
    };
    LastSession ReadLastSession() const;
    void WriteLastSession(const LastSession& s) const;

    // Components and fields.
    TRunOptions Options;
    QString AppVersion = QStringLiteral("-"); // the program's version, sent with every request
    bool StartupOk = false;
    QTimer UpdateTimer;
    // The interface language: 0 Bulgarian, 1 English, 2 Romanian, 3 Greek,
    // 4 Macedonian, 5 German. A change emits languageChanged.
    int language() const { return m_language; }
    void setLanguage(int lang);
    // Records the chosen language in the language choice file for the next start.
    void SaveLanguage(int lang);
    QString LanguageFile; // the language file found next to the program, if any
    TLoggedUser LoggedUser;
    QStringList RightNames;

    QString LPath;        // program folder with a trailing separator
    QString ExportPath;   // LPath + "Export/"
    QString SnapShotPath; // LPath + "SnapShots/"

    bool option_Regula7017 = false;
    bool option_Regula7017_ReadEGN = false;
    bool option_Regula7017_ReadDocN = false;
    bool option_Regula7017_ReadPiture = false;

    TReportWindowOptions option_CardTracking;
    TReportWindowOptions option_InvalidAccess;
    TReportWindowOptions option_ChronologicalQuery;
    TReportWindowOptions option_HereOrNot;
    TReportWindowOptions option_QueryHourEntracnce;
    TReportWindowOptions option_SnapShotViewer;
    TReportWindowOptions option_WorkTime;
    TReportWindowOptions option_CardUseTimes;
    TReportWindowOptions option_RemoteOpenRelay;
    TReportWindowOptions option_TemperatureReport;
    TReportWindowOptions option_UserAccessQuery;
    TReportWindowOptions option_QueryLogs;
    TReportWindowOptions option_InputCountReport;

    qint32 worktimeUnspecified_Low = 480;
    qint32 worktimeUnspecified_High = 510;
    quint16 AutoUpdateTime = 0;
    quint8 AutoUpdateIndex = 0;
    bool AutoUpdateEnabled = false;
    bool option_Controller_AutoSet_RTC = true;
    bool option_Controller_WatchOnline = true;
    bool option_CalcWorkTime_via_Pause_check = true;
    qint32 option_CalcWorkTime_via_Pause_amount = 6;
    qint32 option_CalcWorkTime_via_Pause_index = 0;
    QString option_Skin;
    quint16 mins_ShiftFinish = 360;

    // Gives the link what it stamps on every request: call after the signed-in
    // operator or the answer time-out changed (the language does it itself).
    void UpdateLinkStamp();

    // Opens the online update window; installed by the window library.
    std::function<void()> onUpdateTimer;

Q_SIGNALS:
    void languageChanged(int lang);

private:
    void UpdateTimerTimer();
    void WriteSingleOption(const QString& section, const QString& key, const QString& value);
    int m_language = 0;
    qint64 m_updateInterval = 0;
    QDeadlineTimer m_updateDue;
};

// The one data module of the process.
inline TDM* DM = nullptr;

// Language of the interface now selected (0 without a data module).
int CurrentLanguage();
