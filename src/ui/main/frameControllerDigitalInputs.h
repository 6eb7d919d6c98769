#pragma once
// One controller of the digital-input panel: a group captioned with the
// controller's name and, for a controller with exactly four inputs, one row
// per input with its name and "Yes" (active) or "No". The frame keeps its
// own copy of the inputs.
#include "model/ControllerDigitalInputs.h"

#include <QFrame>
#include <array>
#include <memory>

class QGroupBox;
class QLabel;

class TframeControllerDigitalInputs : public QFrame {
    Q_OBJECT
public:
    explicit TframeControllerDigitalInputs(QWidget* parent = nullptr);
    ~TframeControllerDigitalInputs() override;

    // Takes a copy of the inputs and shows them.
    void setInputs(const TControllerDigitalInputs& inputs);
    const TControllerDigitalInputs& inputs() const { return *m_inputs; }
    qint32 controllerId() const { return m_inputs->ID; }
    // The texts in the current language.
    void retranslate();

    // The caption and the value text of input k (1..4; empty when hidden).
    QString caption() const;
    QString valueText(int k) const;

    // Marked while the list answer rebuilds the panel; still marked at the end: freed.
    bool FIsDeleting = false;

private:
    std::unique_ptr<TControllerDigitalInputs> m_inputs;
    QGroupBox* m_group = nullptr;
    std::array<QLabel*, 4> m_names{};
    std::array<QLabel*, 4> m_values{};
};
