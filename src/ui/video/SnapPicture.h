#pragma once
// A picture shown whole, scaled to the box with its proportions kept and
// centred; a click on it is reported (the viewer's side pictures move
// through the frames).
#include <QFrame>
#include <QImage>

class TSnapPicture : public QFrame {
    Q_OBJECT
public:
    explicit TSnapPicture(QWidget* parent = nullptr);
    void setImage(const QImage& image);
    void clear() { setImage(QImage()); }
    const QImage& image() const { return m_image; }
    bool hasImage() const { return !m_image.isNull(); }

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QImage m_image;
};
