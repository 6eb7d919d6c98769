#pragma once
// The camera of one controller trigger in the camera settings window: type
// (make) of the equipment, address, port, credentials, camera number and the
// extra pictures taken after the trigger.
//
// Rules: the test picture ("Преглед (снимка)") can be asked for only when a
// type is chosen; the extra check box enables its three spin boxes (and can
// be ticked only when extra pictures are offered); minutes and seconds never
// both reach 0 (seconds become 1).
#include "link/requests/RequestTypes.h"

#include <QWidget>
#include <memory>

class TControllerCamera;

namespace Ui {
class TframeVideoVerification;
}

class TframeVideoVerification : public QWidget {
    Q_OBJECT
public:
    TframeVideoVerification(QWidget* parent, quint32 controllerId, const QString& controllerIp, int trigger,
                            bool secondaryOffered);
    ~TframeVideoVerification() override;

    quint32 controllerId() const { return m_controllerId; }
    const QString& controllerIp() const { return m_controllerIp; }
    int trigger() const { return m_trigger; }

    void setCaption(const QString& caption);
    void setTriggerLabel(const QString& label);
    // Fills the fields from a stored camera (the extra pictures only when offered).
    void setCamera(const TControllerCamera& c);
    // The camera as the fields give it, for saving.
    TReqCamera camera() const;

    // Puts the focus on the type of equipment (the first field).
    void focusFirstField();

    int cameraType() const;
    void setCameraType(int type);

Q_SIGNALS:
    // "Преглед (снимка)" was pressed.
    void previewRequested();

private:
    void typeChanged();
    void secondaryToggled(bool on);
    void keepIntervalAboveZero();

    std::unique_ptr<Ui::TframeVideoVerification> ui;
    quint32 m_controllerId = 0;
    QString m_controllerIp;
    int m_trigger = 0;
    bool m_secondaryOffered = false;
};
