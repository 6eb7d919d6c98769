/*
 * Builds TCard from a JSON card record through one static field table and keeps the process-wide
 * list of cards. Both constructors go through fields(): the default one applies the table's
 * defaults, and the JSON one reads each key into its member.
 */
#include "model/Card.h"

const TFieldTable<TCard>& TCard::fields()
{
    using F = TFieldTable<TCard>;
    // reader(n) makes a setter bound to slot n, so RFID_READER_1 to RFID_READER_4 fill slots 0 to
    // 3, which RFID_READER(1) to RFID_READER(4) read back; each value is cut to 8 bits.
    auto reader = [](int n) {
        return [n](TCard& c, const JsonValue& v) { c.fRFID_READER[n] = quint8(ReadRules::Int32(v)); };
    };
    // Built once on the first call and shared by every TCard after that.
    static const F table{
        F::Int64("ID_USER", &TCard::fID_USER),
        F::Int64("ID_CONTROLLER", &TCard::fID_CONTROLLER),
        F::Custom("RFID_READER_1", reader(0)),
        F::Custom("RFID_READER_2", reader(1)),
        F::Custom("RFID_READER_3", reader(2)),
        F::Custom("RFID_READER_4", reader(3)),
        F::Int32("TIMEZONE", &TCard::fTimeZone),
        F::Int64("CARD", &TCard::fCARD), // low 32 bits of the 64-bit conversion
        F::Text("CARD_DESCRIPTION", &TCard::fCARD_DESCRIPTION),
        F::Int32("ABONAMENT", &TCard::fAbonament1),
        F::Int32("ABONAMENT2", &TCard::fAbonament2),
    };
    return table;
}

TCard::TCard()
{
    fields().setDefaults(*this);
}

TCard::TCard(const JsonValue& js)
{
    fields().read(*this, js);
}

TOwnerList<TCard>& CardList()
{
    static TOwnerList<TCard> list;
    return list;
}
