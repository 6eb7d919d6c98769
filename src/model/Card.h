#pragma once
// One card as stored on the server for a user and a controller ("getcardlist").
#include "model/OwnerClass.h"
#include "model/OwnerList.h"
#include "model/ReadRules.h"

#include <QString>

class TCard : public TOwnerClass {
public:
    TCard();
    explicit TCard(const JsonValue& js);

    quint64 ID_USER() const { return fID_USER; }
    quint64 ID_CONTROLLER() const { return fID_CONTROLLER; }
    // Readers 1 to 4: the card is valid on that reader when 1.
    quint8 RFID_READER(int n) const { return n >= 1 && n <= 4 ? fRFID_READER[n - 1] : 0; }
    quint8 TimeZone() const { return fTimeZone; }
    quint32 CARD() const { return fCARD; }
    const QString& CARD_DESCRIPTION() const { return fCARD_DESCRIPTION; }
    quint8 Abonament1() const { return fAbonament1; }
    quint8 Abonament2() const { return fAbonament2; }

private:
    static const TFieldTable<TCard>& fields();
    quint64 fID_USER = 0;
    quint64 fID_CONTROLLER = 0;
    std::array<quint8, 4> fRFID_READER{};
    quint8 fTimeZone = 0;
    quint32 fCARD = 0;
    QString fCARD_DESCRIPTION;
    quint8 fAbonament1 = 0;
    quint8 fAbonament2 = 0;
};

TOwnerList<TCard>& CardList();
