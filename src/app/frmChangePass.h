#pragma once
// The signed-in operator changes their own password.
#include "platform/gui/ResultWindow.h"

#include <QDialog>
#include <memory>

namespace Ui {
class TfrmChangePass;
}

class TfrmChangePass : public TResultWindow<QDialog> {
    Q_OBJECT
public:
    explicit TfrmChangePass(QWidget* parent = nullptr);
    ~TfrmChangePass() override;

    void onResult(const QString& name, int code) override;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void btnOKClick();

    std::unique_ptr<Ui::TfrmChangePass> ui;
    QString m_pending; // the new password while its request is on its way
};
