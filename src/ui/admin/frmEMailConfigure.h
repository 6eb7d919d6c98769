#pragma once
// One e-mailed report schedule: the mail account, the start and repetition,
// the reports with their period, the departments, recipients, subject and
// language. Everything is stored and sent by the server; "Тест" asks it for a
// test message to the recipients.
//
// The schedule an edit saves is always the one the editor was opened for
// (ID_Edit); only a new schedule takes the ID the server gave it, from the
// answer to its own save. The mail account's password is shown masked and
// never logged or kept anywhere but in its box.
#include "ui/common/WindowBase.h"

#include <QDialog>
#include <array>
#include <functional>
#include <memory>

namespace Ui {
class TfrmEMailConfigure;
}
class QTreeWidgetItem;

class TfrmEMailConfigure : public TWindowBase<QDialog> {
    Q_OBJECT
public:
    // id -1: a new schedule; otherwise the schedule to edit.
    TfrmEMailConfigure(QWidget* parent, qint64 id);
    ~TfrmEMailConfigure() override;

    // A new schedule starts from the account of schedule id (0: none).
    void loadAccountFrom(qint64 id);
    void showReportPage(bool on);
    void setSaveEnabled(bool on);

    qint64 ID_Edit = -1;
    std::array<int, 7> Days{}; // the custom repetition days, Monday first (1 on)
    std::function<void()> fOnSave;

    // The attachments' bit set and the department text as a save sends them.
    quint32 reportNum() const;
    QString departmentText() const;
    int checkedDepartments() const;
    // Checks or unchecks a department node (as a click on its box does).
    bool setDepartmentChecked(qint64 id, bool on);
    void editDays();

protected:
    void onAnswer(const QString& uid, int code) override;

private:
    void fillLanguages();
    void fillDepartments();
    void fillSettings();
    void nodeChanged(QTreeWidgetItem* item);
    void updateCount();
    void changed();
    void btnSaveClick();
    void btnTestClick();
    void retranslateTexts();
    QList<QTreeWidgetItem*> nodes() const;

    std::unique_ptr<Ui::TfrmEMailConfigure> ui;
    bool m_filling = false;
    bool m_saving = false;
};
