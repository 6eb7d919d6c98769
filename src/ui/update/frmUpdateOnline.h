#pragma once
// The online update window: asks the server which version it offers; when
// that version is newer than the running one, downloads the program, the
// language file and their signatures through the ordinary link, checks the
// signatures against the configured public key, swaps the files in place
// (TUpdateInstall) and starts the new program. Every step is written as a
// line of memo1; every refusal leaves the running files as they were and is
// shown in an error box.
//
// A program folder that cannot be written (a package install) is never
// touched: the window names the newer version and says how to get it.
#include "app/UpdateInstall.h"
#include "ui/common/WindowBase.h"

#include <QDialog>
#include <functional>
#include <memory>

namespace Ui {
class TfrmUpdateOnline;
}

class TfrmUpdateOnline : public TWindowBase<QDialog> {
    Q_OBJECT
public:
    explicit TfrmUpdateOnline(QWidget* parent = nullptr, bool smallUpdate = false,
                              TUpdatePlace place = TUpdatePlace::runningProgram());
    ~TfrmUpdateOnline() override;

    // Starts the newly installed program and ends this one; false when it
    // could not be started. The default starts it detached with this run's
    // arguments and leaves the event loops; tests replace it.
    static std::function<bool(const QString& program)> StartProgram;
    static bool StartDetachedAndQuit(const QString& program);

    // Opened by the periodic timer: without a newer version the window
    // closes by itself instead of waiting for the operator.
    void setClosesWhenCurrent(bool on) { m_closesWhenCurrent = on; }

    // How many update windows exist (at most one is opened at a time).
    static int instances() { return s_instances; }

    // The progress lines written so far (an entry may span several lines of memo1).
    QStringList lines() const;
    const TUpdateInstall& install() const { return m_install; }

    const QString appPath;
    const bool fSmallUpdate;
    bool Working = false;          // the download was started and has not ended
    bool Aborted = false;          // the operator stopped it
    bool DownloadComplete = false; // every requested file arrived
    bool UpdateAvailable = false;  // the server offers a newer version

    void reject() override; // "Изход", Esc and the title bar's close

protected:
    void showEvent(QShowEvent* e) override;
    void onAnswer(const QString& uid, int code) override;

private:
    void start();
    void versionAnswered();
    void fileAnswered();
    void installFiles();
    // Closes every other visible window; false when one of them stays open.
    bool closeOtherWindows();
    // Ends the attempt: the ".part" files go, the text is logged and shown.
    void giveUp(const QString& text);
    void stopBar();
    void addLine(const QString& line);

    std::unique_ptr<Ui::TfrmUpdateOnline> ui;
    TUpdateInstall m_install;
    QStringList m_lines;
    static inline int s_instances = 0;
    bool m_started = false;
    bool m_closesWhenCurrent = false;
};

// Opens the update window modally (one at a time) with owner as parent; the
// periodic timer's window sits at the top-left corner of the screen.
void OpenUpdateOnline(QWidget* owner, bool periodic);
