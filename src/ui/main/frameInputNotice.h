#pragma once
// The input notice of the pop-up window: the controller's name and its four
// inputs, each "Активен" once it became active in an event of this notice
// ("-" until then or when it went off again). It counts down like a card
// notice; the panel reuses the notice of the same controller while it is open.
#include "ui/main/frameUsersPIC.h"

#include <array>

class QLabel;
class TControllerDigitalInputs;

class TframeInputNotice : public TframeUsersPIC {
    Q_OBJECT
public:
    explicit TframeInputNotice(QWidget* parent = nullptr);
    ~TframeInputNotice() override;

    // The controller's name and the names of its inputs; every value "-".
    void setController(const TControllerDigitalInputs& inputs);
    // The changed inputs of an event: "Активен" when active, "-" otherwise.
    void showChanges(const TControllerDigitalInputs& inputs);

    QString controllerName() const;
    QString valueText(int k) const; // k = 1..4

private:
    QLabel* m_controller = nullptr;
    std::array<QLabel*, 4> m_names{};
    std::array<QLabel*, 4> m_values{};
};
