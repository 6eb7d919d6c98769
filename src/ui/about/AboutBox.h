#pragma once
// "About": the product, its version and the maker's contact lines, or a
// reseller's name, logo and contact lines when a branding bundle is in use.
// The texts are set each time the box is shown.
#include "ui/common/WindowBase.h"
#include <QDialog>
#include <memory>

namespace Ui {
class TAboutBox;
}
class TOtherVendor;

class TAboutBox : public TWindowBase<QDialog> {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);
    ~TAboutBox() override;

    // Fills the labels from vendor (null: the product's own texts).
    void showTexts(const TOtherVendor* vendor);

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    std::unique_ptr<Ui::TAboutBox> ui;
};
