#pragma once
// Counts of the four inputs of a controller for one day ("getinputcount").
#include "model/OwnerList.h"
#include "model/ReadRules.h"

#include <QString>
#include <array>

class TInputCount {
public:
    explicit TInputCount(const JsonValue& js);
    quint32 ID_Controller() const { return fID_Controller; }
    // Inputs 1 to 4.
    quint32 D(int n) const { return n >= 1 && n <= 4 ? fD[size_t(n - 1)] : 0; }
    const QString& sDate() const { return fsDate; } // as received, "-" when missing

private:
    quint32 fID_Controller = 0;
    std::array<quint32, 4> fD{};
    QString fsDate;
};

TOwnerList<TInputCount>& InputCountList();
