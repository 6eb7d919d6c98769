#pragma once
// The digital inputs of one controller, as listed ("digital_inputs_list") and
// pushed when an input changes.
#include "model/OwnerClass.h"
#include "model/OwnerList.h"
#include "model/ReadRules.h"

#include <QString>
#include <memory>

class TDigitalInput {
public:
    TDigitalInput() = default;
    explicit TDigitalInput(const JsonValue& js);
    std::unique_ptr<TDigitalInput> Clone() const { return std::make_unique<TDigitalInput>(*this); }

    bool IsActive = false;
    bool IsModified = false;
    QString Name;
};

class TControllerDigitalInputs : public TOwnerClass {
public:
    TControllerDigitalInputs() = default;
    // ID and DESCRIPTION, replaced by ID_CONTROLLER and NAME when present; IP;
    // one input per element of VALUES. With exactly four inputs an empty input
    // name becomes "Вход 1" to "Вход 4".
    explicit TControllerDigitalInputs(const JsonValue& js);
    // Name, ID, IP and a copy of each input, in order.
    std::unique_ptr<TControllerDigitalInputs> Clone() const;
    // True when an input is both active and modified.
    bool IsPositiveEvent() const;

    QString Name;
    QString IP;
    qint32 ID = 0;
    TOwnerList<TDigitalInput> Inputs;
};

// "digital_inputs_list" and pushed input events.
TOwnerList<TControllerDigitalInputs>& DigitalInputList();
