#pragma once
// Every key of the configuration file (Quorvel.config) and of the language
// choice file (Quorvel.lang), defined once with its type and default. The data
// module reads and writes them (TDM::ReadOptions, WriteOptions, setting(),
// writeSetting()); nothing else spells a section or key.
#include <QtGlobal>

template <class T>
struct TSettingKey {
    const char* section;
    const char* name;
    T def;
};
using TTextKey = TSettingKey<const char*>;

namespace Setting {
// [Server], [Updater]
inline constexpr TSettingKey<qint64> UpdaterPort{"Updater", "Port", 8082};
// The public key (Base64 or hexadecimal) that every downloaded release file
// must be signed with; the default is the project's own release key.
inline constexpr TTextKey UpdaterPublicKey{"Updater", "PublicKey", "kFQ3yAT/eB09QakPOaMrDIUGcYh0LITbQVnMycCJhM4="};
inline constexpr TTextKey ServerIP{"Server", "IP", "127.0.0.1"};
inline constexpr TSettingKey<qint64> ServerPort{"Server", "Port", 6000};
inline constexpr TSettingKey<qint64> ServerTimeout{"Server", "Timeout", 5000};
// [SoftwareOptions]: the ID-document reader
inline constexpr TSettingKey<bool> Regula7017{"SoftwareOptions", "Regula7017", false};
inline constexpr TSettingKey<bool> Regula7017ReadEGN{"SoftwareOptions", "Regula7017_ReadEGN", false};
inline constexpr TSettingKey<bool> Regula7017ReadDocN{"SoftwareOptions", "Regula7017_ReadDocN", false};
inline constexpr TSettingKey<bool> Regula7017ReadPicture{"SoftwareOptions", "Regula7017_ReadPiture", false};
// The folder the reader's software writes each reading into (its XML result
// and photograph); empty: "DocumentReader" in the program folder.
inline constexpr TTextKey Regula7017Folder{"SoftwareOptions", "Regula7017Folder", ""};
// [Update]
inline constexpr TSettingKey<qint64> AutoUpdateTime{"Update", "AutoUpdateTime", 0};
inline constexpr TSettingKey<qint64> AutoUpdateIndex{"Update", "AutoUpdateIndex", 0};
inline constexpr TSettingKey<bool> AutoUpdateEnabled{"Update", "AutoUpdateEnabled", false};
// [Users], [OpenRemote]
inline constexpr TSettingKey<bool> ShowUserPicture{"Users", "ShowPic", true};
inline constexpr TSettingKey<bool> ShowInputNotification{"Users", "ShowDigitalInputNotification", true};
inline constexpr TSettingKey<qint64> InputNotificationInterval{"Users", "IntervalDigitalInputNotification", 30};
// 0 the users page shows large icons, 1 the detailed list (written, not read).
inline constexpr TSettingKey<qint64> UsersView{"Users", "View", 0};
inline constexpr TSettingKey<bool> OpenRemoteShowAll{"OpenRemote", "ShowAll", false};
// [RTC], [Controller], [Software]
inline constexpr TSettingKey<bool> ControllerAutoSetRTC{"RTC", "AutoSet", true};
inline constexpr TSettingKey<bool> ControllerWatchOnline{"Controller", "WatchOnline", true};
// The PIN offered for a new controller (the installation's own); -1: none, the operator types it.
inline constexpr TSettingKey<qint64> ControllerDefaultPIN{"Controller", "DefaultPIN", -1};
inline constexpr TTextKey Skin{"Software", "Skin", ""};
// The online user manual; empty: the manual next to the program.
inline constexpr TTextKey ManualAddress{"Help", "ManualAddress", ""};
// [WorkTime], [WorkTimeUnspecified]
inline constexpr TSettingKey<bool> WorkTimeUsePause{"WorkTime", "UsePause", true};
inline constexpr TSettingKey<qint64> WorkTimePauseAmount{"WorkTime", "Amount", 6};
inline constexpr TSettingKey<qint64> WorkTimePauseIndex{"WorkTime", "Index", 0};
inline constexpr TSettingKey<qint64> WorkTimeUnspecifiedLow{"WorkTimeUnspecified", "Low", 480};
inline constexpr TSettingKey<qint64> WorkTimeUnspecifiedHigh{"WorkTimeUnspecified", "High", 510};
// [Export]: report exports to text and CSV in windows-1251 (else UTF-8 with a byte-order mark).
inline constexpr TSettingKey<bool> ExportCp1251{"Export", "Cp1251", false};
// [Log]
inline constexpr TSettingKey<qint64> LogMaxLines{"Log", "MaxLines", 10000};
// Quorvel.lang: [Lang]
inline constexpr TSettingKey<qint64> LanguageCurrent{"Lang", "Current", 0};

// The remembered place of a report window: one section each, with the keys
// AutoUpdate (some), OpenAfterExport, Left, Top, Width, Height.
namespace Window {
inline constexpr const char* CardTracking = "Card_Tracking";
inline constexpr const char* InvalidAccess = "Invalid_Access";
inline constexpr const char* ChronologicalQuery = "Query_Chronological";
inline constexpr const char* HereOrNot = "HereOrNotOpen";
inline constexpr const char* QueryHourEntrance = "QueryHourEntracnce";
inline constexpr const char* SnapShotViewer = "SnapShotViewer";
inline constexpr const char* WorkTime = "WorkTime";
inline constexpr const char* CardUseTimes = "CardUseTimes";
inline constexpr const char* RemoteOpenRelay = "RemoteOpenRelay";
inline constexpr const char* TemperatureReport = "TemperatureReport";
inline constexpr const char* InputCountReport = "InputCountReport";
inline constexpr const char* UserAccessQuery = "Query_UserAccess";
inline constexpr const char* QueryLogs = "Query_Logs";
} // namespace Window
} // namespace Setting
