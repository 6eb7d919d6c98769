#pragma once
// The operator chooser: a filtered list of operator names, to edit one (the
// operator editor opens) or to delete one. Either needs the signed-in
// operator's password again; nobody can delete their own account.
#include "ui/common/WindowBase.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <memory>

namespace Ui {
class TfrmSoftwareUsers;
}

class TfrmSoftwareUsers : public TWindowBase<QDialog> {
    Q_OBJECT
public:
    // ToEdit: true edits the chosen operator, false deletes it.
    TfrmSoftwareUsers(QWidget* parent, bool ToEdit);
    ~TfrmSoftwareUsers() override;

    // The names the grid shows now, in order.
    QStringList shownNames() const;

protected:
    void onAnswer(const QString& uid, int code) override;

private:
    struct TEntry {
        qint64 id = 0;
        QString name;
    };
    void requestList();
    void fillGrid();
    void btnOKClick();
    void setTexts();

    std::unique_ptr<Ui::TfrmSoftwareUsers> ui;
    bool ToEdit;
    QList<TEntry> m_operators;
};
