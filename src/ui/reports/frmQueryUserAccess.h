#pragma once
// Employees' access: which card holder may pass which reader. Filters:
// department, job position and controller. The grid has the user ID, the
// screen name and the three names, then one tick column per reader of the
// answer. An operator with the right to edit access toggles a tick to allow
// or refuse that reader (asked first); the change goes to the server as a
// card operation and the query runs again when it is confirmed. The
// operation keeps the holder's subscription flags on that controller (read
// from the holder's card list just before), since the access answer has none.
//
// The report has no fixed columns: it is built from the grid (the ID column
// 50 units, the three names 150, every further column 50 and centred; a
// ticked reader prints "*"), landscape.
#include "link/requests/RequestTypes.h"
#include "model/QueryUserAccess.h"
#include "ui/reports/ReportWindow.h"

#include <memory>
#include <vector>

namespace Ui {
class TfrmQueryUserAccess;
}

class TfrmQueryUserAccess : public TReportWindow {
    Q_OBJECT
public:
    explicit TfrmQueryUserAccess(QWidget* parent);
    ~TfrmQueryUserAccess() override;

    // The grid's fixed columns; the readers follow.
    static constexpr int kFixedColumns = 5;
    // The audit code of an access change.
    static constexpr int kAuditAccessChange = 14;

    Report::Definition reportDefinition() const override;
    // The report's filter line: each chosen filter's label, ": " and its
    // text (department, controller, job position; five blanks after the
    // first two).
    QString filterLine() const;

    // Makes a column mean the same reader for every row: at every entry
    // position, the first non-zero controller ID among the rows is given to
    // the rows that have 0 there.
    static void FillControllerIds(std::vector<TQueryUserAccessRFIDArray>& rows);

    // The reader entries of grid row r, after FillControllerIds.
    const TQueryUserAccessRFIDArray& accessOf(int r) const { return m_access.at(size_t(r)); }

protected:
    bool sendQuery() override;
    void showResult() override;
    void onOtherAnswer(const QString& uid, int code) override;
    void retranslateTexts() override;

private:
    void fillDepartments();
    void fillJobPositions();
    void fillControllers();
    void onTickClicked(int row, int column, bool checked);
    void sendChange();
    void undoChange();

    std::unique_ptr<Ui::TfrmQueryUserAccess> ui;
    std::vector<TQueryUserAccessRFIDArray> m_access; // per grid row
    std::vector<qint32> m_users;                     // user ID per grid row
    QStringList m_readerNames;                       // the tick columns' captions
    // The access change under way: the holder's cards are asked first, so the
    // change keeps the subscription flags the access answer does not carry.
    bool m_changePending = false;
    int m_changeRow = -1, m_changeColumn = -1;
    TReqCardEntry m_change;
};
