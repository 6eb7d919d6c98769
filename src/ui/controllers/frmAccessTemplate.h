#pragma once
// The editor of one access template: one frame per controller of the
// template, controllers added through a chooser, saved as a whole.
//
// The template's entries are read first; until they arrived, nothing can be
// added or saved (saving replaces every entry the server keeps). Saving waits
// for the server's answer and closes the window only when it was stored.
#include "ui/common/WindowBase.h"

#include <QDialog>
#include <QList>
#include <memory>

class TFrameAccessTemplate;

namespace Ui {
class TfrmAccessTemplate;
}

class TfrmAccessTemplate : public TWindowBase<QDialog> {
    Q_OBJECT
public:
    // id_edit: the template; -1 for a template not stored yet.
    TfrmAccessTemplate(QWidget* parent, qint64 id_edit);
    ~TfrmAccessTemplate() override;

    qint64 templateId() const { return id_edit; }
    const QList<TFrameAccessTemplate*>& frames() const { return m_frames; }

protected:
    void onAnswer(const QString& uid, int code) override;
    void showEvent(QShowEvent* e) override;

private:
    void rebuildFrames();
    TFrameAccessTemplate* addFrame();
    void clearFrames();
    void btnAddClick();
    void btnSaveClick();

    std::unique_ptr<Ui::TfrmAccessTemplate> ui;
    qint64 id_edit = -1;
    QList<TFrameAccessTemplate*> m_frames;
    bool m_activated = false;
    bool m_saving = false;
};
