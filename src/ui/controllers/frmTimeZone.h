#pragma once
// One time zone of one controller: whether it is in use, its validity, and
// for each weekday eight intervals in which its cards are admitted. The
// window reads one of the sixteen zones at a time from the server, shows it,
// and writes it back on "Запис".
//
// What is saved is always what was read for the zone shown: while a zone is
// being fetched (from the moment the operator moves to it) "Запис" stays
// disabled, an answer for another zone than the one asked for is not shown,
// and a zone number that is not 1 to 16 fetches nothing.
//
// Read-only: the window shows the zones but offers no saving (for operators
// who may look at a controller's zones but not change them).
#include "ui/common/WindowBase.h"

#include <QDialog>
#include <array>
#include <memory>

class QCheckBox;
class QLabel;
class QTimeEdit;
class QTimer;
struct TReqTimeZone;

namespace Ui {
class TfrmTimeZone;
}

class TfrmTimeZone : public TWindowBase<QDialog> {
    Q_OBJECT
public:
    // startZone outside 1..16 starts at zone 1.
    TfrmTimeZone(QWidget* parent, qint64 idController, int startZone = 1, bool readOnly = false);
    ~TfrmTimeZone() override;

    // Opens the window modally (without waiting) for a controller's zone, as
    // the "преглед" links do: editable for an operator who may manage time
    // zones, read-only for anyone else. Deleted when closed.
    static TfrmTimeZone* openForView(QWidget* parent, qint64 idController, int zone);

    // Milliseconds between moving to a zone and asking the server for it
    // (quick steps through the zones fetch only the last one).
    inline static int fetchDelayMs = 500;

    int currentZone() const { return cZone; }
    qint64 controllerId() const { return idController; }
    bool isReadOnly() const { return m_readOnly; }
    bool isLoading() const { return m_loading; }
    // The zone as the window would save it now.
    TReqTimeZone zoneFromControls() const;

protected:
    void onAnswer(const QString& uid, int code) override;
    void onNotice(const QString& name, int code) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void buildDayTabs();
    void retranslateTexts();
    void setZone(int zone);
    // From moving to a zone until its answer: nothing can be saved.
    void beginLoading();
    void fetch();
    void showZone();
    bool confirmLeavingChanges();
    void navigate(int step);
    void zoneEntered();
    void btnSaveClick();
    void changed();
    void setDirty(bool dirty);
    void activeToggled(bool on);
    void intervalToggled(int day, int interval, bool on);
    void layoutStatusPanel();

    std::unique_ptr<Ui::TfrmTimeZone> ui;
    QLabel* m_status = nullptr;
    QTimer* m_fetchTimer = nullptr;
    std::array<std::array<QCheckBox*, 8>, 7> m_box{};
    std::array<std::array<QTimeEdit*, 8>, 7> m_start{};
    std::array<std::array<QTimeEdit*, 8>, 7> m_stop{};
    std::array<QLabel*, 2> m_heads{};

    qint64 idController = 0;
    int cZone = 1;
    int m_fetchZone = 0;        // the zone of the request on its way, 0 when none
    bool m_readOnly = false;
    bool m_loading = false;     // the zone shown is not (yet) the zone numbered
    bool m_filling = false;     // controls being set from a record
    bool m_dirty = false;       // changes not saved
    bool m_saving = false;
    bool m_firstShow = true;
};
