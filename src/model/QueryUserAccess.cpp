/*
 * Reads one row of the user-access report by pair position rather than by key: five user pairs,
 * then one five-pair group per reader. Each constructor call refills the global
 * UserAccessReaderNames, so after a batch it holds only the last row's names; ReaderNames rebuilds
 * the list from the row itself.
 */
#include "model/QueryUserAccess.h"

TQueryUserAccess::TQueryUserAccess(const JsonValue& js)
{
    UserAccessReaderNames.clear();
    const qsizetype pairs = js.isObject() ? js.size() : 0;
    if (pairs > 0)
        FID_USER = ReadRules::Int32(js.at(0));
    if (pairs > 1)
        FSCREEN_NAME = js.at(1).text();
    if (pairs > 2)
        FFIRST_NAME = js.at(2).text();
    if (pairs > 3)
        FSUR_NAME = js.at(3).text();
    if (pairs > 4)
        FLAST_NAME = js.at(4).text();
    // Partial groups are dropped: 17 pairs give (17-5)/5 = 2 groups over pairs 5 to 14, and pairs
    // 15 and 16 are ignored.
    const qsizetype groups = pairs > 5 ? (pairs - 5) / 5 : 0;
    FRFID_Access.reserve(size_t(groups));
    for (qsizetype g = 0; g < groups; ++g) {
        const qsizetype p = 5 + g * 5;
        TFullQueryUserAccess a;
        a.Name = js.keyTextAt(p);
        // The group's first pair holds the reader name as its key and the permission as its value.
        a.Allowed = js.at(p).utf8() == "1";
        a.ID_Controller = quint64(ReadRules::Int64(js.at(p + 1)));
        a.Reader = quint8(ReadRules::Int32(js.at(p + 2)));
        a.TimeZone = quint8(ReadRules::Int32(js.at(p + 3)));
        a.Card = quint64(ReadRules::Int64(js.at(p + 4)));
        UserAccessReaderNames.append(a.Name);
        FRFID_Access.push_back(std::move(a));
    }
}

TQueryUserAccessRFIDNames TQueryUserAccess::ReaderNames() const
{
    TQueryUserAccessRFIDNames names;
    names.reserve(qsizetype(FRFID_Access.size()));
    for (const auto& a : FRFID_Access)
        names.append(a.Name);
    return names;
}

TOwnerList<TQueryUserAccess>& UserAccessList()
{
    static TOwnerList<TQueryUserAccess> list;
    return list;
}
