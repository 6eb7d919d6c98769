#pragma once
// The public holidays of one year and the percentage by which work on a
// holiday is paid as overtime, both kept on the server.
//
// Browsing: the year's list. Editing (adding or correcting one holiday): the
// edit panel under the list, the list disabled. A holiday is sent only with a
// valid date of the selected year, a date that no other holiday of the list
// has (every day of a multi-day addition is checked) and a description of
// more than two characters. A row whose ID is not a number is never sent as
// another holiday's change. A deleted holiday leaves the list when the
// server has confirmed it (the list is read again after every change).
#include "ui/common/WindowBase.h"

#include <QDate>
#include <QDialog>
#include <memory>
#include <optional>

class QAction;

namespace Ui {
class TfrmHoliday;
}

class TfrmHoliday : public TWindowBase<QDialog> {
    Q_OBJECT
public:
    explicit TfrmHoliday(QWidget* parent = nullptr);
    ~TfrmHoliday() override;

    int selectedYear() const;
    void setSelectedYear(int year);
    bool isEditing() const { return m_editing; }
    bool ToEdit() const { return m_toEdit; }

    void acAddExecute();
    void acEditExecute();
    void acDeleteExecute();
    void btnConfirmClick();
    void btnCancelClick();
    // Stores the percentage box's value (SetEHoliday).
    void sendPercentage();

protected:
    void onAnswer(const QString& uid, int code) override;
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void retranslateTexts();
    void updateCaption();
    void yearChanged();
    void requestList();
    void fillGrid();
    void showPanel(bool on);
    int currentRow() const;
    // The row's holiday ID; nothing when the hidden cell is not a positive number.
    std::optional<qint64> rowId(int row) const;
    bool rowIdOrWarn(int row, qint64& id) const;
    double percentage() const;

    std::unique_ptr<Ui::TfrmHoliday> ui;
    QAction* m_acAdd = nullptr;
    QAction* m_acEdit = nullptr;
    QAction* m_acDelete = nullptr;
    QString TheCaption;
    QString m_percentShown;   // the percentage as the list last gave it
    int m_editRow = -1;       // the row being corrected
    bool m_toEdit = false;
    bool m_editing = false;
    bool m_listAgain = false;
    bool m_firstShow = true;
};
