/*
 * Reads one remote relay opening from its JSON object through a field table, and keeps the single
 * program-wide list such records are collected in.
 */
#include "model/RemoteOpen.h"

TRemoteOpen::TRemoteOpen(const JsonValue& js)
{
    using F = TFieldTable<TRemoteOpen>;
    using R = TRemoteOpen;
    // Built on the first construction only and shared by every later one; the lambda captures
    // nothing, so nothing per call leaks into it.
    static const F table{
        F::Text("USERNAME", &R::fAdmin),
        F::Int64("ID", &R::fID),
        F::Custom("DATE_TIME_",
                  [](R& r, const JsonValue& v) {
                      // A missing DATE_TIME_ takes the formatted reading time; a present one is
                      // kept as its text, unchecked.
                      r.fDateTime = v.exists() ? v.text()
                                               : ReadRules::FormatDateTime(ReadRules::Now());
                  }),
        F::Int32("RELAY", &R::fRelayNum),
        F::Int64("ID_CONTROLLER", &R::fID_CONTROLLER),
    };
    table.read(*this, js);
}

TOwnerList<TRemoteOpen>& RemoteOpenList()
{
    static TOwnerList<TRemoteOpen> list;
    return list;
}
