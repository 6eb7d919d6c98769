#pragma once
// The rest intervals of one shift, edited in a modal dialog: a row per rest
// with its start and end time ("hh:nn"), added as 12:00 - 13:00 and removed
// after a confirmation. The dialog neither orders nor checks the rests
// against each other or the working time; the caller takes the rows on OK.
#include "ui/common/WindowBase.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <memory>

namespace Ui {
class TfrmWorkTimeShift_Rest;
}

// One rest as the grids show it: start and end as "hh:nn" texts.
struct TRestRow {
    QString start;
    QString end;
    bool operator==(const TRestRow&) const = default;
};

class TfrmWorkTimeShift_Rest : public TWindowBase<QDialog> {
    Q_OBJECT
public:
    // The shift's name and its working time, shown above the grid.
    TfrmWorkTimeShift_Rest(QWidget* parent, const QString& shiftName, const QString& startText,
                           const QString& endText);
    ~TfrmWorkTimeShift_Rest() override;

    void setRows(const QList<TRestRow>& rows);
    // Every row of the grid, in order, as it stands.
    QList<TRestRow> rows() const;

    void acAddExecute();
    void acDeleteExecute();

private:
    void appendRow(const TRestRow& row);

    std::unique_ptr<Ui::TfrmWorkTimeShift_Rest> ui;
};
