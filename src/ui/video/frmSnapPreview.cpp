/*
 * Shows one picture in a dialog sized from that picture. btnClose rejects the dialog, and
 * picture() returns the image the preview holds.
 */
#include "ui/video/frmSnapPreview.h"

#include "ui_frmSnapPreview.h"

TfrmSnapPreview::TfrmSnapPreview(QWidget* parent, const QImage& picture)
    : TWindowBase<QDialog>(parent, 0), ui(std::make_unique<Ui::TfrmSnapPreview>())
{
    ui->setupUi(this);
    ui->imgPreview->setImage(picture);
    connect(ui->btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // Large pictures open at most at 1024 by 768 (they scale with the window).
    if (!picture.isNull()) {
        QSize size = picture.size();
        if (size.width() > 1024 || size.height() > 768)
            size.scale(1024, 768, Qt::KeepAspectRatio);
        // A 2048 by 1536 picture scales to 1024 by 768 and the window to 1048 by 828. A 100 by 50
        // picture gets the minimum window of 320 by 240.
        resize(qMax(size.width() + 24, 320), qMax(size.height() + 60, 240));
    }
}

TfrmSnapPreview::~TfrmSnapPreview() = default;

QImage TfrmSnapPreview::picture() const
{
    return ui->imgPreview->image();
}
