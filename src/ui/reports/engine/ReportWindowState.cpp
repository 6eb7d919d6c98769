/*
 * Keeps each report window's size, position and open-after-export choice in the data module's
 * options, found by section name, and decides where exported files go and how they are named.
 * options() maps a section name to a TReportWindowOptions member of the data module through a
 * table of member pointers. The other ReportWindowState calls read or change that struct and write
 * the configuration. ExportFolder::path chooses a writable folder, and safeFileName turns free
 * text into a file name for it.
 */
#include "ui/reports/engine/ReportWindowState.h"

#include "app/DM.h"
#include "app/Globals.h"
#include "app/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QWidget>

namespace ReportWindowState {

namespace {
struct Entry {
    const char* section;
    // A pointer to a data-module member, dereferenced on the current DM in options().
    TReportWindowOptions TDM::*field;
};
const Entry kWindows[] = {
    {Setting::Window::CardTracking, &TDM::option_CardTracking},
    {Setting::Window::InvalidAccess, &TDM::option_InvalidAccess},
    {Setting::Window::ChronologicalQuery, &TDM::option_ChronologicalQuery},
    {Setting::Window::HereOrNot, &TDM::option_HereOrNot},
    {Setting::Window::QueryHourEntrance, &TDM::option_QueryHourEntracnce},
    {Setting::Window::SnapShotViewer, &TDM::option_SnapShotViewer},
    {Setting::Window::WorkTime, &TDM::option_WorkTime},
    {Setting::Window::CardUseTimes, &TDM::option_CardUseTimes},
    {Setting::Window::RemoteOpenRelay, &TDM::option_RemoteOpenRelay},
    {Setting::Window::TemperatureReport, &TDM::option_TemperatureReport},
    {Setting::Window::InputCountReport, &TDM::option_InputCountReport},
    {Setting::Window::UserAccessQuery, &TDM::option_UserAccessQuery},
    {Setting::Window::QueryLogs, &TDM::option_QueryLogs},
};
} // namespace

TReportWindowOptions* options(const char* section)
{
    if (!DM || !section)
        return nullptr;
    // qstrcmp compares contents, so any string equal to a section name matches, not only these
    // pointers.
    for (const Entry& e : kWindows)
        if (qstrcmp(e.section, section) == 0)
            return &(DM->*e.field);
    return nullptr;
}

void restore(QWidget* window, const char* section)
{
    const TReportWindowOptions* o = options(section);
    if (!window || !o)
        return;
    // The size is applied only when both stored dimensions are positive; otherwise the window
    // keeps its current size.
    if (o->FormWidth > 0 && o->FormHeight > 0)
        window->resize(o->FormWidth, o->FormHeight);
    QPoint pos(o->FormLeft, o->FormTop);
    // Keep the window where the operator can reach it (a screen may be gone).
    const QScreen* screen = QGuiApplication::screenAt(pos);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        // The top-left corner may go at most 100 pixels short of the right or bottom edge. For
        // example, on a screen spanning x 0..1919, a stored x of 2500 becomes 1819.
        pos.setX(qBound(area.left(), pos.x(), std::max(area.left(), area.right() - 100)));
        pos.setY(qBound(area.top(), pos.y(), std::max(area.top(), area.bottom() - 100)));
    }
    window->move(pos);
}

void store(const QWidget* window, const char* section)
{
    TReportWindowOptions* o = options(section);
    if (!window || !o)
        return;
    o->FormLeft = window->x();
    o->FormTop = window->y();
    o->FormWidth = window->width();
    o->FormHeight = window->height();
    // Writes all data-module options, not only this section.
    DM->WriteOptions();
}

bool openAfterExport(const char* section)
{
    const TReportWindowOptions* o = options(section);
    return o ? o->OpenAfterExport != 0 : true;
}

void setOpenAfterExport(const char* section, bool open)
{
    TReportWindowOptions* o = options(section);
    if (!o)
        return;
    o->OpenAfterExport = open ? 1 : 0;
    // Writes only this one key to the window's section, with true as its default.
    DM->writeSetting(TSettingKey<bool>{section, "OpenAfterExport", true}, open);
}

} // namespace ReportWindowState

namespace ExportFolder {

static bool writable(const QString& folder)
{
    // mkpath creates missing folders. The probe then checks that a file can really be created
    // there; QTemporaryFile removes it when it goes out of scope.
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return false;
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral("probe-XXXXXX")));
    return probe.open();
}

QString path()
{
    QString folder = DM ? DM->ExportPath : QString();
    // Falls back from the configured export path to the documents folder and then to the home
    // folder.
    if (!writable(folder))
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

QString safeFileName(const QString& text, const QString& extension)
{
    static const QString refused = QStringLiteral("/\\:*?\"<>|");
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        if (ch.category() == QChar::Other_Control || ch.category() == QChar::Other_Format)
            continue;
        out += refused.contains(ch) ? QLatin1Char('_') : ch;
    }
    out = out.trimmed();
    // For example, " ..Q3: A/B. " becomes "Q3_ A_B" and then "Q3_ A_B.pdf" with ".pdf". The dots
    // and blanks are stripped after the refused characters have already been replaced.
    while (out.startsWith(QLatin1Char('.')) || out.startsWith(QLatin1Char(' ')))
        out.remove(0, 1);
    while (out.endsWith(QLatin1Char('.')) || out.endsWith(QLatin1Char(' ')))
        out.chop(1);
    if (out.size() > 120)
        out.truncate(120);
    if (out.isEmpty())
        out = QStringLiteral("Report");
    return out + extension;
}

} // namespace ExportFolder
