/*
 * Draws the held image inside the frame, fitted to the box and centred, and turns a left-button
 * release inside the widget into clicked(). setImage and clear only store the image and ask for a
 * repaint.
 */
#include "ui/video/SnapPicture.h"

#include <QMouseEvent>
#include <QPainter>

TSnapPicture::TSnapPicture(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
    setMinimumSize(60, 45);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void TSnapPicture::setImage(const QImage& image)
{
    m_image = image;
    update();
}

void TSnapPicture::paintEvent(QPaintEvent* e)
{
    QFrame::paintEvent(e);
    if (m_image.isNull())
        return;
    // The picture keeps a 2-pixel margin inside the frame; a widget this small leaves an empty box
    // and nothing is drawn.
    const QRect box = contentsRect().adjusted(2, 2, -2, -2);
    if (box.width() <= 0 || box.height() <= 0)
        return;
    QSize size = m_image.size();
    size.scale(box.size(), Qt::KeepAspectRatio);
    const QRect target(box.x() + (box.width() - size.width()) / 2,
                       box.y() + (box.height() - size.height()) / 2, size.width(), size.height());
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, m_image);
}

void TSnapPicture::mouseReleaseEvent(QMouseEvent* e)
{
    QFrame::mouseReleaseEvent(e);
    // The release is tested against the widget's rect, so a press that is dragged off and released
    // outside emits nothing.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        Q_EMIT clicked();
}
