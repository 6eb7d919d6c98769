#pragma once
// The weekdays of a custom repetition: seven boxes, Monday first, and "all",
// which sets the seven to its own state.
#include <QDialog>
#include <array>
#include <memory>

namespace Ui {
class TfrmSelectDays;
}
class QCheckBox;

class TfrmSelectDays : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSelectDays(QWidget* parent = nullptr);
    ~TfrmSelectDays() override;

    // One value per day, Monday first: 1 on, anything else off.
    void setDays(const std::array<int, 7>& days);
    std::array<int, 7> days() const;

private:
    std::array<QCheckBox*, 7> boxes() const;
    std::unique_ptr<Ui::TfrmSelectDays> ui;
};
