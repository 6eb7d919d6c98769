#pragma once
// The pop-up notice window: a row of notice frames side by side, each closing
// on its own count-down; the window closes with its last frame or on Escape.
#include <QDialog>
#include <QList>
#include <memory>

namespace Ui {
class TfrmUserPicture;
}
class TframeUsersPIC;

class TfrmUserPicture : public QDialog {
    Q_OBJECT
public:
    // A burst of card reads never shows more frames than this (nor more than
    // the screen holds side by side); the oldest frame makes room for a new one.
    static constexpr int kMaxFrames = 8;

    explicit TfrmUserPicture(QWidget* parent = nullptr);
    ~TfrmUserPicture() override;

    // Takes the frame and puts it at the right end of the row; with present,
    // sizes and centres the window and brings it to the front.
    void addFrame(TframeUsersPIC* frame, bool present = true);
    void present();
    // When the window shows kMaxFrames frames: takes the oldest out of the row
    // (its count-down stopped) for reuse; otherwise null.
    TframeUsersPIC* takeOldestWhenFull();
    // Removes the frame with this identifier; closes the window when none remain.
    void removeFrame(quint32 frameID);
    const QList<TframeUsersPIC*>& frames() const { return m_frames; }
    int maxFrames() const;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void placeWindow();
    std::unique_ptr<Ui::TfrmUserPicture> ui;
    QList<TframeUsersPIC*> m_frames;
};
