#pragma once
// Opening a controller's relays from the desk: one tile per controller of the
// signed-in operator, with a button for each of its four relays, enabled only
// for the relays the operator may open. "Покажи всички" also lists the
// controllers on which the operator may open nothing. A controller that is
// off-line has its tile disabled and painted red until it is back.
#include "ui/common/WindowBase.h"

#include <QColor>
#include <QDialog>
#include <QFrame>
#include <array>
#include <memory>

namespace Ui {
class TfrmOpenRemote;
}
class QGroupBox;
class QPushButton;

// One controller's tile.
class TframeRemoteOpenRelay : public QFrame {
    Q_OBJECT
public:
    TframeRemoteOpenRelay(QWidget* parent, qint64 controllerId, quint32 hndl, const QColor& color);

    qint64 frameID_Controller = 0;
    quint32 hndl = 0;            // the window that asks
    bool fOnline = true;
    QColor fDefaultColor;        // restored when the controller is back on-line

    QGroupBox* group() const { return m_group; }
    QPushButton* button(int relay) const { return m_buttons[size_t(relay - 1)]; }
    // Off-line: disabled and red; on-line again: enabled with its own colour.
    void setOnline(bool online);
    QColor color() const;

Q_SIGNALS:
    void openClicked(qint64 controllerId, int relay);

private:
    void paint(const QColor& c);
    QGroupBox* m_group;
    std::array<QPushButton*, 4> m_buttons{};
};

class TfrmOpenRemote : public TWindowBase<QDialog> {
    Q_OBJECT
public:
    explicit TfrmOpenRemote(QWidget* parent = nullptr);
    ~TfrmOpenRemote() override;

    QList<TframeRemoteOpenRelay*> frames() const { return m_frames; }

protected:
    void onAnswer(const QString& uid, int code) override;
    void onNotice(const QString& name, int code) override;
    void showEvent(QShowEvent* e) override;

private:
    // One controller the signed-in operator has: its permissions as the
    // server sent them, kept by the window (the process-wide operator list
    // is replaced by whoever asks next).
    struct TPermitted {
        qint64 id = 0;
        std::array<bool, 4> allow{};
        // As the operator's record names it; the controller list's names win.
        QString description, ip;
        std::array<QString, 4> outputs;
    };
    void buildFrames();
    void refreshOnline();
    void setFrameOnline(qint64 id, bool online);
    void cbShowAllClick(bool on);
    void relayClick(qint64 controllerId, int relay);
    bool mayOpen(qint64 controllerId, int relay) const;

    std::unique_ptr<Ui::TfrmOpenRemote> ui;
    QList<TframeRemoteOpenRelay*> m_frames;
    QList<TPermitted> m_permitted;
    bool m_started = false;
};
