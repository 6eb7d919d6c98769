#pragma once
// The signed-in operator changes their own password.
#include "ui/common/WindowBase.h"

#include <QDialog>
#include <memory>

namespace Ui {
class TfrmChangePass;
}

class TfrmChangePass : public TWindowBase<QDialog> {
    Q_OBJECT
public:
    explicit TfrmChangePass(QWidget* parent = nullptr);
    ~TfrmChangePass() override;

protected:
    void onAnswer(const QString& uid, int code) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void btnOKClick();

    std::unique_ptr<Ui::TfrmChangePass> ui;
    QString m_pending; // the new password while its request is on its way
};
