#pragma once
// The register of operator workstations (named PCs with an IP address): list,
// add, edit and delete. Browsing shows the grid; adding or editing shows the
// editor below it and holds the grid until the entry is confirmed or the
// changes are discarded.
//
// A new or edited entry is refused when another entry has the same
// description or the same name (ignoring case), or the same IP address; the
// entry being edited is recognised by its ID.
#include "ui/common/WindowBase.h"

#include <QDialog>
#include <memory>
#include <vector>

namespace Ui {
class TfrmWorkstations;
}
class TWorkstation;

class TfrmWorkstations : public TWindowBase<QDialog> {
    Q_OBJECT
public:
    explicit TfrmWorkstations(QWidget* parent = nullptr);
    ~TfrmWorkstations() override;

    bool editorShown() const;
    void reject() override;

    // The first entry other than the one with skipId (0: none) that the new
    // values clash with: 1 same description or name, 2 same IP; 0 when none.
    struct TClash {
        int kind = 0;
        qint64 id = 0;
    };
    static TClash FindClash(const std::vector<std::unique_ptr<TWorkstation>>& list, const TWorkstation& ws,
                            qint64 skipId);

protected:
    void onAnswer(const QString& uid, int code) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void requestList();
    void fillGrid();
    void showEditor(bool on);
    qint64 selectedId() const;
    void btnAddClick();
    void btnEditClick();
    void btnDeleteClick();
    void btnConfirmClick();
    void btnCancelClick();
    void setHeaders();

    std::unique_ptr<Ui::TfrmWorkstations> ui;
    // The register as the server last listed it, less entries deleted since.
    std::vector<std::unique_ptr<TWorkstation>> m_list;
    bool ToEdit = false;
    qint64 m_editId = 0;   // the entry the editor edits
    qint64 m_keepId = 0;   // the entry to select after the next refill
};
