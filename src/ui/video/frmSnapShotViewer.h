#pragma once
// The snapshots the server took for events: listed by controller, reader and
// time, the frames of one snapshot with the person who caused it, all frames
// saved to files, a snapshot deleted.
//
// Frames are asked for one answer at a time: an answer carries the frame
// asked for with the one before and the one after it. Moving through the
// frames and saving never ask for a frame past the snapshot's last one; the
// frame number shown changes only when its answer arrives.
//
// Saving writes base_1 .. base_n in the format the chosen extension names
// (JPEG when it names none the program can write). When not every frame
// could be written the operator is told which ones were.
#include "ui/common/WindowBase.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

class QTreeWidgetItem;

namespace Ui {
class TfrmSnapShotViewer;
}

class TfrmSnapShotViewer : public TWindowBase<QWidget> {
    Q_OBJECT
public:
    explicit TfrmSnapShotViewer(QWidget* parent);
    ~TfrmSnapShotViewer() override;

    // Number (from 1) of the frame shown in the centre; 0 before any view.
    int currentPic() const { return m_currentPic; }
    bool saving() const { return m_save.has_value(); }
    // The list's rows (hidden columns included), for tests.
    int rowCount() const;

    // Moves one frame back or forward (the side pictures do the same).
    void previousFrame();
    void nextFrame();

    // The name offered in the save dialog for a snapshot's server name: a safe
    // name in the snapshots folder.
    static QString DefaultSaveName(const QString& serverName);

protected:
    void onAnswer(const QString& uid, int code) override;
    void closeEvent(QCloseEvent* e) override;

private:
    struct Viewed {
        QString file;
        int count = 1;
        quint64 user = 0;
    };
    struct Saving {
        QString base;      // folder and name without extension
        QString extension; // with its dot
        QByteArray format;
        QList<bool> written;
        int centre = 1;    // frame number asked for in the centre
        QString failedFile;
    };

    void retranslateTexts();
    void fillControllers();
    void controllerChanged();
    void btnGetListClick();
    void showList();
    void searchChanged(const QString& text);
    void btnViewClick();
    void btnSaveClick();
    void btnDeleteClick();
    void askFrame(int number);
    void frameAnswered();
    void showFrames();
    void saveStep();
    // serverError: the text of the failure that ended it (empty when the
    // server answered every step).
    void finishSave(const QString& serverError);
    void clearDetails();
    void fillNamesFrom(quint64 userId);
    void clearView();
    QTreeWidgetItem* selectedRow() const;

    std::unique_ptr<Ui::TfrmSnapShotViewer> ui;
    bool m_threePictures = false;
    std::optional<Viewed> m_view;
    std::optional<Saving> m_save;
    int m_currentPic = 0;
    int m_askedPic = 0;       // frame number of the request on its way
    QString m_deleting;       // file name of the delete on its way
};
