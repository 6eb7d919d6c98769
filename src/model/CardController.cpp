/*
 * Holds three separate process-wide owning lists of card operations, for enrolling, updating and
 * deleting, each created on first use.
 */
#include "model/CardController.h"

TOwnerList<TCardController>& CardEnrollList()
{
    static TOwnerList<TCardController> list;
    return list;
}

TOwnerList<TCardController>& CardUpdateList()
{
    static TOwnerList<TCardController> list;
    return list;
}

TOwnerList<TCardController>& CardDeleteList()
{
    static TOwnerList<TCardController> list;
    return list;
}
