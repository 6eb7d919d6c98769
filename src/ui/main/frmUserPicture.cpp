/*
 * Shows a dialog that holds a row of TframeUsersPIC frames placed side by side. addFrame parents
 * the new frame and lays it out, first evicting the oldest frames until there is room under
 * maxFrames. Each frame's closeRequested signal is routed to removeFrame, which deletes that frame
 * and then either closes the window when the row is empty or resizes and recentres it.
 * takeOldestWhenFull instead lifts the oldest frame out of the row without deleting it.
 * placeWindow sizes the window to the frame count and centres it on the current screen's available
 * area.
 */
#include "ui/main/frmUserPicture.h"

#include "ui/main/frameUsersPIC.h"
#include "ui_frmUserPicture.h"

#include <QKeyEvent>
#include <QScreen>

TfrmUserPicture::TfrmUserPicture(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint),
      ui(std::make_unique<Ui::TfrmUserPicture>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmUserPicture"));
    // Because of this flag, closing destroys the window, and closing happens on Escape or when
    // removeFrame empties the row.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
}

TfrmUserPicture::~TfrmUserPicture() = default;

// As many frames as the screen shows side by side, at most kMaxFrames.
int TfrmUserPicture::maxFrames() const
{
    const QScreen* s = screen();
    // The 2 pixels match the border that placeWindow adds to the width. With no screen the count
    // falls back to kMaxFrames, and qBound keeps at least one frame even on a very narrow screen.
    const int fit = s ? (s->availableGeometry().width() - 2) / TframeUsersPIC::kFrameWidth : kMaxFrames;
    return qBound(1, fit, kMaxFrames);
}

void TfrmUserPicture::addFrame(TframeUsersPIC* frame, bool presentNow)
{
    // This is a loop rather than a single check because maxFrames can shrink on a narrower screen.
    // Each evicted frame's timer is stopped so that it cannot ask to close once it is out of the
    // list.
    while (m_frames.size() >= maxFrames()) {
        TframeUsersPIC* oldest = m_frames.takeFirst();
        oldest->tmrClose.stop();
        oldest->hide();
        oldest->deleteLater();
    }
    frame->setParent(this);
    m_frames.append(frame);
    ui->layFrames->addWidget(frame);
    frame->show();
    // The connection is queued so a frame is never deleted inside its own signal. UniqueConnection
    // stops a frame that is re-added after takeOldestWhenFull from being connected twice.
    connect(frame, &TframeUsersPIC::closeRequested, this, &TfrmUserPicture::removeFrame,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
    if (presentNow)
        present();
}

void TfrmUserPicture::present()
{
    placeWindow();
    show();
    raise();
    activateWindow();
}

TframeUsersPIC* TfrmUserPicture::takeOldestWhenFull()
{
    if (m_frames.size() < maxFrames())
        return nullptr;
    TframeUsersPIC* oldest = m_frames.takeFirst();
    oldest->tmrClose.stop();
    // The frame is neither hidden nor deleted and stays parented to this window, so passing it to
    // addFrame again puts it at the right end of the row.
    ui->layFrames->removeWidget(oldest);
    return oldest;
}

void TfrmUserPicture::removeFrame(quint32 frameID)
{
    // An unknown identifier leaves the window unchanged.
    for (qsizetype i = 0; i < m_frames.size(); ++i) {
        if (m_frames[i]->fFrameID != frameID)
            continue;
        TframeUsersPIC* f = m_frames.takeAt(i);
        f->tmrClose.stop();
        f->hide();
        f->deleteLater();
        if (m_frames.isEmpty())
            close();
        else
            placeWindow();
        return;
    }
}

void TfrmUserPicture::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TfrmUserPicture::placeWindow()
{
    const int frameWidth = TframeUsersPIC::kFrameWidth;
    const int width = frameWidth * int(m_frames.size()) + 2;
    int height = 0;
    for (auto* f : m_frames)
        height = qMax(height, f->sizeHint().height());
    height += 2;
    setFixedSize(width, height);
    const QScreen* s = screen();
    if (!s)
        return;
    const QRect area = s->availableGeometry();
    // For example, with an area 1920 wide starting at 0 and a window width of 802, x is 559. A
    // window wider than the area is pinned to the left edge instead.
    const int x = width > area.width() ? area.left() : area.left() + (area.width() - width) / 2;
    const int y = area.top() + qMax(0, (area.height() - height) / 2);
    move(x, y);
}
