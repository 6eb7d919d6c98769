/*
 * Paints a camera picture or a status text on black, inside an area that keeps the camera's ratio.
 * setImage and showText replace each other, and setVideoSize feeds the ratio both to painting and
 * to the layout's height-for-width.
 */
#include "ui/video/VideoPanel.h"

#include <QPainter>

TVideoPanel::TVideoPanel(QWidget* parent) : QWidget(parent)
{
    // paintEvent fills the whole rect black every time, so the background need not be erased
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(160, 90);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void TVideoPanel::setImage(const QImage& image)
{
    m_image = image;
    m_text.clear();
    update();
}

void TVideoPanel::showText(const QString& text)
{
    m_image = QImage();
    m_text = text;
    update();
}

void TVideoPanel::setVideoSize(const QSize& size)
{
    // Invalid, empty or unchanged sizes are ignored, so the layout is asked to recompute only on a
    // real change.
    if (!size.isValid() || size.isEmpty() || size == m_videoSize)
        return;
    m_videoSize = size;
    updateGeometry();
    update();
}

QSize TVideoPanel::sizeHint() const
{
    // The default 1024 by 768 hints 640 by 480; a 1280 by 720 camera hints 640 by 360.
    return m_videoSize.scaled(QSize(640, 480), Qt::KeepAspectRatio);
}

int TVideoPanel::heightForWidth(int w) const
{
    // At width 640 with a 1280 by 720 camera the height is 360. The qint64 product keeps large
    // widths from overflowing int, and a zero video width falls back to a 4:3 height.
    return m_videoSize.width() > 0 ? int(qint64(w) * m_videoSize.height() / m_videoSize.width()) : w * 3 / 4;
}

void TVideoPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    // The picture area keeps the camera's ratio, centred in the panel.
    QSize area = m_videoSize.scaled(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - area.width()) / 2, (height() - area.height()) / 2), area);
    if (!m_image.isNull()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, m_image);
        return;
    }
    p.fillRect(target, QColor(32, 32, 32));
    p.setPen(Qt::white);
    // The status text is inset 12 pixels inside the picture area and wrapped to fit.
    p.drawText(target.adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap, m_text);
}
