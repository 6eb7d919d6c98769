#pragma once
// Presence in zones: every access zone with the card holders in it now (screen
// name, card, department and the time of their last event), asked when the
// window is shown and on "Справка". A modal report window.
//
// The grid is flat: a zone's row (its description across the row, bold) is
// followed by its holders' rows; the report prints the zone rows as group
// headers.
#include "ui/reports/ReportWindow.h"

#include <memory>
#include <vector>

namespace Ui {
class TfrmReportZones;
}
class QAbstractProxyModel;

class TfrmReportZones : public TReportWindow {
    Q_OBJECT
public:
    enum Column { ColName, ColCard, ColDepartment, ColDate };

    explicit TfrmReportZones(QWidget* parent);
    ~TfrmReportZones() override;

    Report::Definition reportDefinition() const override;
    // Whether row r of the grid is a zone's row.
    bool isZoneRow(int r) const;
    // The grid's model: the result with the zone rows marked.
    QAbstractItemModel* gridModel() const;

protected:
    bool sendQuery() override;
    void showResult() override;
    void retranslateTexts() override;
    void showEvent(QShowEvent* e) override;

private:
    void applySpans();

    std::unique_ptr<Ui::TfrmReportZones> ui;
    QAbstractProxyModel* m_rows = nullptr;
    std::vector<bool> m_zoneRow;
    bool m_asked = false;
};
