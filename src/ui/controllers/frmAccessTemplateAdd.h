#pragma once
// Chooses a controller to add to an access template: every controller of the
// controller list except those the template already has.
#include "ui/common/WindowBase.h"

#include <QDialog>
#include <QSet>
#include <memory>

namespace Ui {
class TfrmAccessTemplateAdd;
}

class TfrmAccessTemplateAdd : public TWindowBase<QDialog> {
    Q_OBJECT
public:
    TfrmAccessTemplateAdd(QWidget* parent, const QSet<qint64>& present);
    ~TfrmAccessTemplateAdd() override;

    // The controller chosen with "OK", -1 when none.
    qint64 selectedController() const { return m_selected; }
    int rowCount() const;

private:
    void btnOKClick();

    std::unique_ptr<Ui::TfrmAccessTemplateAdd> ui;
    qint64 m_selected = -1;
};
