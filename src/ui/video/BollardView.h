#pragma once
// The main window's bollard view (tab "Списък боларди"): the controllers that
// have a camera, and the video panel that shows the live picture of the
// selected one's camera. The cameras come from the camera settings the server
// keeps per controller trigger (a controller's camera on its first trigger
// (reader 1, reader 2, inputs 1 to 4) is the one shown); they are read again each time the view
// is shown, and streaming stops while it is hidden.
#include "ui/common/ResultWindow.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QListWidget;
class QSplitter;
class TControllerCamera;
class TDahuaCamera;
class TVideoPanel;
template <class T>
class TOwnerList;

class TBollardView : public TResultWindow<QWidget> {
    Q_OBJECT
public:
    explicit TBollardView(QWidget* parent = nullptr);
    ~TBollardView() override;

    // Writes a line of the main window's log (text, level).
    std::function<void(const QString&, int)> log;
    // Selects the controller grid row of this controller.
    std::function<void(quint32)> selectController;

    // Rebuilds the camera list from these settings (entries with a camera
    // type); keeps the selected bollard when it still has a camera.
    void setCameras(const TOwnerList<TControllerCamera>& settings);
    // Asks the server for the camera settings (answered to this view).
    void requestCameras();
    // Selects the bollard of this controller and streams its camera; false
    // when the controller has no camera.
    bool selectBollard(quint32 controllerId);

    void onResult(const QString& name, int code) override;
    void retranslate();

    // What the view shows (tests and the gallery read it).
    QListWidget* bollardList() const { return m_list; }
    TVideoPanel* videoPanel() const { return m_panel; }
    // The camera of this controller's first trigger; nullptr when it has none.
    TDahuaCamera* cameraOf(quint32 controllerId) const;
    // The camera playing in the panel; nullptr when none.
    TDahuaCamera* shownCamera() const { return m_shown; }
    int cameraCount() const { return int(m_cameras.size()); }

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void onBollardChanged();
    void stopShown();
    void showSelected();

    QSplitter* m_split = nullptr;
    QListWidget* m_list = nullptr;
    TVideoPanel* m_panel = nullptr;
    std::vector<std::unique_ptr<TDahuaCamera>> m_cameras; // the camera list, in settings order
    std::vector<quint8> m_triggers;                       // the trigger of each camera
    TDahuaCamera* m_shown = nullptr;
    qint32 m_playHandle = 0; // the handle of the play shown in the panel
    bool m_filling = false;
};
