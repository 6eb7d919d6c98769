#pragma once
// One picture in a window of its own (the test picture of a camera). Esc
// closes it.
#include "ui/common/WindowBase.h"

#include <QDialog>
#include <QImage>
#include <memory>

namespace Ui {
class TfrmSnapPreview;
}

class TfrmSnapPreview : public TWindowBase<QDialog> {
    Q_OBJECT
public:
    TfrmSnapPreview(QWidget* parent, const QImage& picture);
    ~TfrmSnapPreview() override;
    QImage picture() const;

private:
    std::unique_ptr<Ui::TfrmSnapPreview> ui;
};
