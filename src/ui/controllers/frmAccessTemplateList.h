#pragma once
// The access templates the server keeps: add by name, rename and edit,
// delete. A new template is added by name, listed again, and then opened in
// the editor.
//
// Chooser: other windows open the list to pick a template; adding and
// removing are hidden and "OK" closes the list with the row selected.
#include "ui/common/WindowBase.h"

#include <QDialog>
#include <memory>

namespace Ui {
class TfrmAccessTemplateList;
}

class TfrmAccessTemplateList : public TWindowBase<QDialog> {
    Q_OBJECT
public:
    explicit TfrmAccessTemplateList(QWidget* parent = nullptr, bool chooser = false);
    ~TfrmAccessTemplateList() override;

    bool isChooser() const { return m_chooser; }
    // The row selected: the template's name and ID (-1 when none).
    QString selectedName() const;
    qint64 selectedId() const;

protected:
    void onAnswer(const QString& uid, int code) override;
    void showEvent(QShowEvent* e) override;

private:
    void retranslateTexts();
    void requestList();
    void fillGrid();
    void selectionChanged();
    // True when a row other than exceptRow carries exactly this name.
    bool nameTaken(const QString& name, int exceptRow) const;
    void btnAddClick();
    void editTemplate(bool askName);
    void btnDeleteClick();

    std::unique_ptr<Ui::TfrmAccessTemplateList> ui;
    bool m_chooser = false;
    bool m_firstShow = true;
    bool m_justAdded = false;
    QString m_addedName;
};
