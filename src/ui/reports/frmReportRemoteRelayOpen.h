#pragma once
// Remote relay openings of a period: who opened which output of which
// controller, and when. A modal report window.
#include "ui/reports/ReportWindow.h"

#include <memory>

namespace Ui {
class TfrmReportRemoteRelayOpen;
}
class TController;

class TfrmReportRemoteRelayOpen : public TReportWindow {
    Q_OBJECT
public:
    enum Column { ColNo, ColOperator, ColDateTime, ColController, ColOutput, ColID };

    // The operator as shown: "---" (the server's mark of a deleted operator)
    // reads "изтрит/неизвестен".
    static QString OperatorText(const QString& admin);
    // The output as shown: its description in the controller record, else
    // (none, or the record's placeholder "O1".."O4") "Изход" and its number;
    // empty without a controller.
    static QString OutputText(const TController* controller, int relay);

    explicit TfrmReportRemoteRelayOpen(QWidget* parent);
    ~TfrmReportRemoteRelayOpen() override;

    Report::Definition reportDefinition() const override;

protected:
    bool sendQuery() override;
    void showResult() override;
    void retranslateTexts() override;

private:
    std::unique_ptr<Ui::TfrmReportRemoteRelayOpen> ui;
};
