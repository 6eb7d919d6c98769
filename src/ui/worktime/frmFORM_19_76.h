#pragma once
// The statutory attendance forms (form 76, form 19 and, for customer variant
// 18, form 76 with shifts): the server makes the workbook for the ticked
// employees and a month, the window saves it where the operator says.
//
// Employees are ticked one by one (all at first, or the users marked in the
// main list), by department or by job position; the form names the chosen
// department or job position. The period is a month and year, or, for
// variants with the period choice, two dates that must lie in one month (the
// form is monthly). "Генериране" asks the server and waits for the file; a
// time-out or a lost link ends the wait with a message.
//
// The offered file name follows the request that was sent: "Form" and the
// form number ("76" also for the shifts form), "_", the month and "_", the
// year of the period asked for, in the program folder. The extension follows
// the file the server sent: ".xlsx" for a workbook of that format, else
// ".xls". A file the server did not send, or one that cannot be written, is
// reported and never offered as saved.
#include "ui/common/WindowBase.h"

#include <QDate>
#include <QDialog>
#include <memory>

namespace Ui {
class TfrmFORM_19_76;
}
class QStandardItemModel;
class TDepartmentTreeModel;
class TFormUserModel;

class TfrmFORM_19_76 : public TWindowBase<QDialog> {
    Q_OBJECT
public:
    // The window's tag, sent as ID_Tag (the request's MOD).
    static constexpr quint32 kTag = 128;
    enum FormKind { Form76, Form19, Form76Shifts };

    explicit TfrmFORM_19_76(QWidget* parent = nullptr);
    ~TfrmFORM_19_76() override;

    // The offered name of a form's file: kind, the period's first day and
    // the file's first bytes (for its format).
    static QString OfferedFileName(FormKind kind, const QDate& periodStart, const QByteArray& content);

    // Unticks everyone, then ticks these users (the main list's marked users).
    void selectUsers(const QList<quint64>& ids);
    void setTicked(quint32 id, bool on);
    QList<quint32> tickedIds() const;
    void markAll();
    void unmarkAll();

    FormKind formKind() const;
    void setFormKind(FormKind kind);
    // Month and year (the month box is hidden when the period pickers show).
    void setMonth(int year, int month);
    void setPeriod(const QDate& from, const QDate& to);
    bool periodMode() const { return m_periodMode; }
    // The period the boxes give now.
    QDate periodFrom() const;
    QDate periodTo() const;
    bool canGenerate() const;

    // "Генериране".
    void btnGenerateClick();
    // F5: the departments and job positions again.
    void refreshLists();

protected:
    void onAnswer(const QString& uid, int code) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void retranslateTexts();
    void fillUsers();
    void fillJobPositions();
    void updateActions();
    void onSearch(const QString& text);
    void onDepartmentSelected(const QModelIndex& index);
    void onJobPositionSelected(const QModelIndex& index);
    void listMembers(QStandardItemModel* list, const QList<quint32>& ids);
    void saveFile();
    void showProgress(bool on);

    std::unique_ptr<Ui::TfrmFORM_19_76> ui;
    TFormUserModel* m_users = nullptr;
    TDepartmentTreeModel* m_departments = nullptr;
    QStandardItemModel* m_jobPositions = nullptr;
    QStandardItemModel* m_deptMembers = nullptr;
    QStandardItemModel* m_jobMembers = nullptr;
    bool m_periodMode = false;
    bool m_generating = false;
    // The request on its way: what its file is named after.
    FormKind m_askedKind = Form76;
    QDate m_askedFrom;
};
