#pragma once
// Process-wide result holders that need no record class. Each is replaced by
// the next answer of its kind and lives for the whole process; windows read
// them in the handler of the notice that follows the answer, and never free
// them. Holders of records live beside their record classes.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QtGlobal>

inline qint64 LastInsertID = 0;          // "dummyexecsql": ID of the inserted row, -1 unreadable
inline quint8 ExistsCheckResult = 0;     // "check_user_exists", "check_admin_exist": RESULT, 5 unknown
inline quint32 ScannedCard = 0;          // "scan_card": card number read by a desk reader
inline qint32 LogStatus = 0;             // "getlogstatus": event-log availability
inline qint32 ClientVariant = 0;         // "getcustomclient": the customer variant number
inline qint32 ImportStatus = 0;          // "import_file": STATUS, -1 unreadable
// "import_file": the lines of the file the server refused, when it names them
// (elements after the first with LINE and STATUS), in answer order.
struct TImportRefusal {
    qint32 line;
    qint32 status;
};
inline QList<TImportRefusal> ImportRefusals;
inline QString AvailableVersion;         // "check_for_update": the version the server offers
inline quint16 AvailableUpdaterPort = 8082; // "check_for_update": the port of the update service
inline qint32 ScheduleOutputNewID = -1;  // "schedule_output_add"/"_edit": ID of the output
inline qint32 WorkTemplateNewID = -1;    // "worktemplate_add"/"_edit"/"_delete": ID_TEMPLATE
inline quint32 BinResult = 0;            // pushed frames of SOURCE 4: BIN_RES
inline QByteArray FileStream;            // "clientrequest_form_19_76", "download_file": file bytes
inline QString DownloadFileName;         // "download_file": a bare file name, safe to join to a folder
inline QImage UserPicture;               // "getpicture": the picture, null when none or unreadable
// "db_getlist": the NAME of every copy, as received (filled by its reader).
// DB_Restore sends only a name of this list.
inline QStringList BackupFileNames;

// Reduces a file name the server sent to a bare name that cannot leave the
// folder it is joined to: no folders, no drive, no characters a file system
// refuses, no leading dots. Gives "download" when nothing usable remains.
QString SanitizeFileName(const QString& name);
