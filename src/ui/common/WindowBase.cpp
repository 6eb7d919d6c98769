/*
 * Right 0 or less always passes; without DM, every other right is refused.
 */
#include "ui/common/WindowBase.h"

#include "app/DM.h"

bool OperatorHasRight(int right, bool showMessage)
{
    if (right <= 0)
        return true;
    return DM && DM->CheckRights(right, showMessage);
}
