#pragma once
// The name of a shift template: "Нов шаблон" for a new one, "Преименуване на
// шаблон" for renaming. An empty or blank name is refused with a message and
// the dialog stays open.
#include "ui/common/WindowBase.h"

#include <QDialog>
#include <memory>

namespace Ui {
class TfrmNewTemplate;
}

class TfrmNewTemplate : public TWindowBase<QDialog> {
    Q_OBJECT
public:
    // rename: the renaming form, opened with the current name.
    explicit TfrmNewTemplate(QWidget* parent = nullptr, bool rename = false, const QString& name = QString());
    ~TfrmNewTemplate() override;

    bool isRename() const { return m_rename; }
    // The name as typed.
    QString name() const;

    void accept() override;

private:
    void retranslateTexts();

    std::unique_ptr<Ui::TfrmNewTemplate> ui;
    bool m_rename = false;
};
