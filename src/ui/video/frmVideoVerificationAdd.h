#pragma once
// The chooser of the camera settings window: a controller and one of its
// triggers (reader 1 or 2, digital input 1 to 4). Enter in a list moves on to
// the next field, "Добави" confirms, Esc or "Изход" cancels.
#include "ui/common/WindowBase.h"

#include <QDialog>
#include <memory>

namespace Ui {
class TfrmVideoVerificationAdd;
}

class TfrmVideoVerificationAdd : public TWindowBase<QDialog> {
    Q_OBJECT
public:
    explicit TfrmVideoVerificationAdd(QWidget* parent);
    ~TfrmVideoVerificationAdd() override;

    // The chosen controller's ID (0 when there is none) and trigger number
    // (1, 2, 11, 12, 13 or 14).
    quint32 controllerId() const;
    int trigger() const;

    // Trigger numbers in list order.
    static int TriggerAt(int position);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void retranslateTexts();
    std::unique_ptr<Ui::TfrmVideoVerificationAdd> ui;
};
