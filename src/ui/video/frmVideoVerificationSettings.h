#pragma once
// The cameras of every controller trigger: one frame per trigger (reader 1,
// reader 2, inputs 1 to 4) for each controller, in controller list order.
// A frame shows when the server has a camera for it or when "Добави" picks
// it; "Запис" sends every frame, shown or not (a trigger without a camera
// with type 0), so the server always gets six cameras per controller.
//
// The cameras are read once, when the window is first shown: coming back to
// the window (after the chooser or a test picture) keeps what was entered.
#include "ui/common/WindowBase.h"

#include <QDialog>
#include <QList>
#include <memory>

class TframeVideoVerification;

namespace Ui {
class TfrmVideoVerificationSettings;
}

class TfrmVideoVerificationSettings : public TWindowBase<QDialog> {
    Q_OBJECT
public:
    explicit TfrmVideoVerificationSettings(QWidget* parent);
    ~TfrmVideoVerificationSettings() override;

    const QList<TframeVideoVerification*>& frames() const { return m_frames; }
    // The first frame of that controller and trigger, or nullptr.
    TframeVideoVerification* frameOf(quint32 controllerId, int trigger) const;
    // Shows and focuses the frame of that controller and trigger (what the
    // chooser's "Добави" does).
    void showCamera(quint32 controllerId, int trigger);
    // The chooser opened by "Добави" while it is open (tests).
    QDialog* chooser() const { return m_chooser; }

protected:
    void showEvent(QShowEvent* e) override;
    void onAnswer(const QString& uid, int code) override;

private:
    void retranslateTexts();
    void fillFromCameraList();
    void btnAddClick();
    void btnSaveClick();
    void askPreview(TframeVideoVerification* frame);

    std::unique_ptr<Ui::TfrmVideoVerificationSettings> ui;
    QList<TframeVideoVerification*> m_frames;
    QDialog* m_chooser = nullptr;
    bool m_secondaryOffered = false;
    bool m_firstShow = true;
};
