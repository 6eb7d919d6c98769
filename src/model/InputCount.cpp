/*
 * Reads one controller's input counts for a day from an answer element and keeps the records in a
 * shared owning list.
 */
#include "model/InputCount.h"

TInputCount::TInputCount(const JsonValue& js)
{
    using F = TFieldTable<TInputCount>;
    using C = TInputCount;
    // d(n) makes a reader that stores ReadRules::Low32 of the value in fD[n], so D1 to D4 fill
    // slots 0 to 3.
    auto d = [](int n) {
        return [n](C& c, const JsonValue& v) { c.fD[size_t(n)] = ReadRules::Low32(v); };
    };
    static const F table{
        F::Int64("ID", &C::fID_Controller),
        F::Custom("D1", d(0)),
        F::Custom("D2", d(1)),
        F::Custom("D3", d(2)),
        F::Custom("D4", d(3)),
        F::Text("DATE", &C::fsDate, QStringLiteral("-")),
    };
    table.read(*this, js);
}

TOwnerList<TInputCount>& InputCountList()
{
    static TOwnerList<TInputCount> list;
    return list;
}
