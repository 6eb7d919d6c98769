#pragma once
// The window gallery: signs in to a server through the real sign-in window,
// opens every window of the program filled with what the server sends, and
// writes a PNG of each, named after its class, into one folder. Used by
// scripts/gallery.sh to look at the windows as an operator sees them, and by
// the test run to prove that every window opens.
//
// Every new window adds one entry to GalleryWindows() in Gallery.cpp.
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;
class TfrmMain;

struct TGalleryWindow {
    QString className;
    // Builds the window (the main window is its parent); it is shown and
    // photographed once the link has nothing left to answer.
    std::function<QWidget*(TfrmMain& main)> make;
};

QList<TGalleryWindow> GalleryWindows();

// Runs the gallery. user and password sign in; language is chosen in the
// sign-in window first; folder receives the PNGs. Returns the process exit
// code: 0 when every window was written.
int RunGallery(const QString& folder, const QString& user, const QString& password, int language);
