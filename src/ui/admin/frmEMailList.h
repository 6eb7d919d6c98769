#pragma once
// The e-mailed report schedules the server keeps: add, edit and remove.
// Insert adds, F2 or Enter edits and Delete removes the selected schedule.
#include "ui/common/WindowBase.h"

#include <QDialog>
#include <functional>
#include <memory>

namespace Ui {
class TfrmEMailList;
}
class TfrmEMailConfigure;

class TfrmEMailList : public TWindowBase<QDialog> {
    Q_OBJECT
public:
    explicit TfrmEMailList(QWidget* parent = nullptr);
    ~TfrmEMailList() override;

    int iindex = -1;       // the row to select after the next reload
    bool canclose = false; // closing is allowed only while nothing is on its way

    // The editor is shown modally; tests replace how.
    static std::function<void(TfrmEMailConfigure*)> RunEditor;

    void btnAddClick();
    void btnEditClick();
    void btnDeleteClick();
    qint64 selectedId() const;
    void reject() override;

protected:
    void onAnswer(const QString& uid, int code) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void requestList();
    void fillGrid();
    void setControlsEnabled(bool on);
    void retranslateTexts();

    std::unique_ptr<Ui::TfrmEMailList> ui;
};
