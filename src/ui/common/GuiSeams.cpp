/*
 * Wires the platform seams to Qt widgets. InstallGuiSeams() gives MessageBox a QMessageBox
 * presenter and gives ProgressNotice three callbacks that create, advance and close one frameless
 * progress window. It also gives FileDialog a QFileDialog presenter and Shell a desktop-services
 * instance. The progress callbacks share g_progress and g_activeBefore, so at most one progress
 * window exists at a time, and closing it reactivates the window that was active when it opened.
 */
#include "ui/common/GuiSeams.h"

#include "platform/ResStrings.h"

#include "platform/Dialogs.h"
#include "platform/Shell.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QAbstractButton>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QProcess>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Returns true only when the box ends with OK; Information, Warning and Error boxes have OK as
// their only button, and an auto-closed box also counts as OK.
bool presentBox(const MessageBox::Shown& s)
{
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(s.caption);
    box.setText(s.text);
    switch (s.kind) {
    case MessageBox::Kind::Information: box.setIcon(QMessageBox::Information); break;
    case MessageBox::Kind::Question: box.setIcon(QMessageBox::Question); break;
    case MessageBox::Kind::Warning: box.setIcon(QMessageBox::Warning); break;
    case MessageBox::Kind::Error: box.setIcon(QMessageBox::Critical); break;
    }
    if (s.kind == MessageBox::Kind::Question)
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    // Qt has no texts of its own for some of the interface languages.
    if (QAbstractButton* b = box.button(QMessageBox::Cancel))
        b->setText(ResStr(Rs::ButtonCancel));
    else
        box.setStandardButtons(QMessageBox::Ok);
    // The timer uses the box as its context, so it cannot fire once the box is gone; done(Ok)
    // makes an auto-closed question count as accepted.
    if (s.autoCloseSeconds > 0)
        QTimer::singleShot(s.autoCloseSeconds * 1000, &box, [&box] { box.done(QMessageBox::Ok); });
    if (QAbstractButton* b = box.button(QMessageBox::Ok))
        b->setText(ResStr(Rs::ButtonOK));
    return box.exec() == QMessageBox::Ok;
}

class ProgressWindow : public QDialog {
public:
    ProgressWindow(QWidget* owner, const QString& text, int maximum)
        : QDialog(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    {
        setObjectName(QStringLiteral("frmProgress"));
        auto* lay = new QVBoxLayout(this);
        label = new QLabel(text, this);
        label->setWordWrap(true);
        label->setMinimumWidth(280);
        lay->addWidget(label);
        bar = new QProgressBar(this);
        // A negative maximum hides the bar and leaves only the text; the range is clamped at 0 so
        // it stays valid.
        bar->setRange(0, qMax(0, maximum));
        bar->setVisible(maximum >= 0);
        lay->addWidget(bar);
        setFrameless();
    }
    void setFrameless() { setStyleSheet(QStringLiteral("QDialog{border:1px solid palette(mid);}")); }
    QLabel* label;
    QProgressBar* bar;
};

// QPointer becomes null when its window is deleted, so a later delete or test of the pointer sees
// null instead of a dangling address.
QPointer<ProgressWindow> g_progress;
QPointer<QWidget> g_activeBefore;

class GuiShell : public IShell {
public:
    void open(const QString& target) override
    {
        QDesktopServices::openUrl(QUrl::fromUserInput(target, QString(), QUrl::AssumeLocalFile));
    }
    void restart() override
    {
        // Starts a new copy with the same arguments, minus the program path at index 0, then exits
        // this copy with code 0.
        QProcess::startDetached(QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1));
        QCoreApplication::exit(0);
    }
    void playSound(const QString&) override { QApplication::beep(); }
};
GuiShell g_shell;

} // namespace

void InstallGuiSeams()
{
    MessageBox::setPresenter(presentBox);
    ProgressNotice::setPresenter({
        [](QObject* owner, const QString& text, int maximum) {
            // A notice that is still open is replaced, never stacked.
            delete g_progress;
            g_activeBefore = QApplication::activeWindow();
            g_progress = new ProgressWindow(qobject_cast<QWidget*>(owner), text, maximum);
            g_progress->show();
            g_progress->raise();
        },
        [](bool processEvents, int increment, const QString& text) {
            if (!g_progress)
                return;
            // The bar advances by increment; processEvents repaints it during long work while
            // ignoring user input.
            g_progress->bar->setValue(g_progress->bar->value() + increment);
            g_progress->label->setText(text);
            if (processEvents)
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        },
        [] {
            delete g_progress;
            if (g_activeBefore)
                g_activeBefore->activateWindow();
        },
    });
    FileDialog::setPresenter([](bool save, const QString& caption, const QString& dir, const QString& filter) {
        QWidget* parent = QApplication::activeWindow();
        return save ? QFileDialog::getSaveFileName(parent, caption, dir, filter)
                    : QFileDialog::getOpenFileName(parent, caption, dir, filter);
    });
    Shell::setInstance(&g_shell);
}
