#pragma once
// One card operation for one controller, built by the user editor and sent by
// the card requests. The card lists are owning lists.
#include "model/OwnerList.h"

#include <QtGlobal>

class TCardController {
public:
    quint32 ID_Controller = 0;
    qint32 ID_UserEdit = 0;
    quint32 rfid_Card_Old = 0;
    quint32 rfid_Card_New = 0;
    quint8 TimeZone = 0;
    bool RFID_1 = false; // valid on reader 1
    bool RFID_2 = false; // valid on reader 2
    bool Abonament1 = false;
    bool Abonament2 = false;
};

TOwnerList<TCardController>& CardEnrollList();
TOwnerList<TCardController>& CardUpdateList();
TOwnerList<TCardController>& CardDeleteList();
