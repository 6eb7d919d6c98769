#pragma once
// Adds or edits a controller: downloads its setup memory through the server,
// shows it on nine pages (moved through with "Назад" and "Напред") and on OK
// writes the edited memory back together with the descriptions only the
// server keeps (readers, inputs, relays, work-time flags, camera numbers).
//
// OK writes only a memory that this window downloaded for this controller
// and found valid: until such a download arrived (after a time-out, an error
// or a memory the controller reports as invalid) OK stays disabled. Bytes the
// pages do not show are written back as downloaded. The window can always be
// closed; "Отказ" and Escape send nothing.
//
// After the server confirmed the add or edit, the other clients are told
// (a controller broadcast) and the window closes.
#include "model/ControllerSetup.h"
#include "ui/common/WindowBase.h"

#include <QDialog>
#include <QTimer>
#include <array>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QSpinBox;
class TController;

namespace Ui {
class TfrmControllerAddEdit;
}

class TfrmControllerAddEdit : public TWindowBase<QDialog> {
    Q_OBJECT
public:
    // ID_Edit -1 adds a controller; any other value edits that controller.
    TfrmControllerAddEdit(QWidget* parent, qint64 ID_Edit);
    ~TfrmControllerAddEdit() override;

    // Pages 0 to 8.
    int page() const;
    void showPage(int page);
    bool downloaded() const { return m_memory.has_value(); }

    // No answer to a download within this time ends the wait with an error.
    static constexpr int DownloadTimeoutMs = 15000;
    QTimer tmrDownload;

protected:
    void onAnswer(const QString& uid, int code) override;
    void showEvent(QShowEvent* e) override;

private:
    void btnDownloadClick();
    void btnOKClick();
    void downloadTimedOut();
    void downloadFailed(const QString& text);
    void downloadArrived();
    void saved();
    void retranslateTexts();
    void updateButtons();
    void applyRules();
    void applyUnitLimit(int output);

    // Downloaded bytes to controls, and back.
    void fillFromRecord(const TController& c);
    void showSetup(const ControllerSetup::TSetup& s);
    ControllerSetup::TSetup setupFromControls() const;

    struct ReaderWidgets {
        QGroupBox* config;
        QGroupBox* additional;
        QLineEdit* description;
        QComboBox* role;
        QComboBox* known;
        QCheckBox* knownLog;
        QComboBox* unknown;
        QCheckBox* unknownLog;
        QCheckBox* signal;
        QCheckBox* workTime;
    };
    struct InputWidgets {
        QComboBox* function;
        QComboBox* relay;
        QComboBox* action;
        QComboBox* signal;
        QCheckBox* log;
        QLineEdit* description;
    };
    struct OutputWidgets {
        QSpinBox* time;
        QComboBox* unit;
        QLineEdit* description;
        QSpinBox* camera;
    };
    struct ThermometerWidgets {
        QCheckBox* active;
        QWidget* panel;
        QSpinBox* period;
        QComboBox* when;
        QSpinBox* low;
        QSpinBox* high;
        QComboBox* open;
        QCheckBox* log;
    };

    std::unique_ptr<Ui::TfrmControllerAddEdit> ui;
    std::array<ReaderWidgets, 2> m_readers{};
    std::array<InputWidgets, 4> m_inputs{};
    std::array<OutputWidgets, 4> m_outputs{};
    std::array<ThermometerWidgets, 2> m_thermometers{};

    const qint64 ID_Edit;
    bool AllCast = false;     // the add or edit request went out
    bool BroadCasted = false; // the server confirmed it and the other clients were told
    quint16 configPort = 1022;

    // The valid memory downloaded for this controller, and what it showed.
    std::optional<TMemoryBytes> m_memory;
    ControllerSetup::TSetup m_shown;
    // Each shown output time as (value, unit): an untouched time is written
    // back with the exact steps it was downloaded with.
    std::array<std::pair<int, int>, 4> m_outputShownAs{};
    bool m_downloading = false;
    // Download answers still to come for waits this window already ended itself.
    int m_staleDownloads = 0;
    QString m_state; // the download's state line (run-time text, kept for language changes)
};
