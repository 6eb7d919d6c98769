#include "i18n/Qlxranslator.h"

#include "app/DM.h"

int CurrentLanguage()
{
    return DM && DM->Qlxranslator1 ? DM->Qlxranslator1->language() : 0;
}
