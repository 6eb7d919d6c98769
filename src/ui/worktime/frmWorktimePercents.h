#pragma once
// The overtime and rest-day percentages the work-time report counts with,
// kept in the percent file of the program's data folder (PercentFile.h).
//
// The two boxes (0 to 100) show the file's values; "Приложи" writes both and
// closes (accepted), "Отказ" or Escape closes without writing. Enter moves to
// the next control. A file that cannot be written is said so and the dialog
// stays open with the values typed.
#include "ui/common/WindowBase.h"

#include <QDialog>
#include <memory>

namespace Ui {
class TfrmWorktimePercents;
}

class TfrmWorktimePercents : public TWindowBase<QDialog> {
    Q_OBJECT
public:
    // fileName: the percent file (the data folder's when empty).
    explicit TfrmWorktimePercents(QWidget* parent = nullptr, const QString& fileName = QString());
    ~TfrmWorktimePercents() override;

    const QString& fileName() const { return m_fileName; }
    void btnApplyClick();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    std::unique_ptr<Ui::TfrmWorktimePercents> ui;
    QString m_fileName;
};
