#pragma once
// The panel a camera streams into: paints the latest picture scaled to fit
// with its aspect ratio kept, or, while there is no picture, a line of text
// that says why (no camera, connecting, unreachable, refused).
#include <QImage>
#include <QString>
#include <QWidget>

class TVideoPanel : public QWidget {
    Q_OBJECT
public:
    explicit TVideoPanel(QWidget* parent = nullptr);

    // A new picture; the state text is hidden while pictures arrive.
    void setImage(const QImage& image);
    // Drops the picture and shows text instead.
    void showText(const QString& text);
    const QString& text() const { return m_text; }
    bool hasPicture() const { return !m_image.isNull(); }
    // The ratio the panel keeps for its picture area (width by height).
    void setVideoSize(const QSize& size);
    QSize videoSize() const { return m_videoSize; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QImage m_image;
    QString m_text;
    // 1024 by 768 until a camera tells its own size.
    QSize m_videoSize{1024, 768};
};
