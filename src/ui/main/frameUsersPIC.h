#pragma once
// One notice of the pop-up window: the user of a card read (or, later, the
// inputs of a controller), with its own count-down until it closes.
#include <QFrame>
#include <QTimer>
#include <memory>

namespace Ui {
class TframeUsersPIC;
}
class TUser;

enum TNotification { nUser = 0, nDigitalInput = 1 };

class TframeUsersPIC : public QFrame {
    Q_OBJECT
public:
    explicit TframeUsersPIC(QWidget* parent = nullptr);
    ~TframeUsersPIC() override;

    // Fills the frame from the user of the list (names, department, details)
    // and the pushed event (picture, outcome word).
    void fillUser(const TUser& listed, const TUser& event);

    // Makes a reused frame new: a new identifier, no picture, count-down stopped.
    void reset();

    // One step of the count-down; at 0 the frame asks its window to remove it.
    void tmrCloseTimer();

    quint32 fCounter = 10;      // seconds left
    quint32 fFrameID = 0;       // tells frames apart (a running number, never reused)
    quint32 fControllerID = 0;
    TNotification fNotification = nUser;
    QTimer tmrClose;

    // A new, never used frame identifier.
    static quint32 NextFrameID();
    static constexpr int kFrameWidth = 280;

Q_SIGNALS:
    void closeRequested(quint32 frameID);

private:
    std::unique_ptr<Ui::TframeUsersPIC> ui;
};
