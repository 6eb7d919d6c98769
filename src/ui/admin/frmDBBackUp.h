#pragma once
// A copy of the server's database under a description, and the copies that
// exist. The description becomes part of the copy's file name on the server,
// so only safe characters are accepted (BackupName::IsSafeDescription); the
// window says which.
#include "ui/common/WindowBase.h"

#include <QDialog>
#include <memory>

namespace Ui {
class TfrmDBBackUp;
}

class TfrmDBBackUp : public TWindowBase<QDialog> {
    Q_OBJECT
public:
    explicit TfrmDBBackUp(QWidget* parent = nullptr);
    ~TfrmDBBackUp() override;

    void backUp();

protected:
    void onAnswer(const QString& uid, int code) override;

private:
    void requestList();
    void updateButton();
    void retranslateTexts();

    std::unique_ptr<Ui::TfrmDBBackUp> ui;
    QString m_made; // the description of the copy just made, selected in the next list
};
