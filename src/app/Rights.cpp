/*
 * Builds the captions of the operator rights from resource strings, in the order Right01 to
 * Right35.
 */
#include "app/Rights.h"
#include "platform/ResStrings.h"

QStringList BuildRightNames()
{
    // Each entry's position follows its resource number: entry i holds Right(i+1), so reordering
    // the entries moves every caption that comes after.
    return {
        ResStr(Rs::Right01),
        ResStr(Rs::Right02),
        ResStr(Rs::Right03),
        ResStr(Rs::Right04),
        ResStr(Rs::Right05),
        ResStr(Rs::Right06),
        ResStr(Rs::Right07),
        ResStr(Rs::Right08),
        ResStr(Rs::Right09),
        ResStr(Rs::Right10),
        ResStr(Rs::Right11),
        ResStr(Rs::Right12),
        ResStr(Rs::Right13),
        ResStr(Rs::Right14),
        ResStr(Rs::Right15),
        ResStr(Rs::Right16),
        ResStr(Rs::Right17),
        ResStr(Rs::Right18),
        ResStr(Rs::Right19),
        ResStr(Rs::Right20),
        ResStr(Rs::Right21),
        ResStr(Rs::Right22),
        ResStr(Rs::Right23),
        ResStr(Rs::Right24),
        ResStr(Rs::Right25),
        ResStr(Rs::Right26),
        ResStr(Rs::Right27),
        ResStr(Rs::Right28),
        ResStr(Rs::Right29),
        ResStr(Rs::Right30),
        ResStr(Rs::Right31),
        ResStr(Rs::Right32),
        ResStr(Rs::Right33),
        ResStr(Rs::Right34),
        ResStr(Rs::Right35),
    };
}
