#pragma once
// The captions of the 35 operator rights; the rights themselves and the rule
// that grants them are part of the protocol.
#include "wire/Protocol.h"

#include <QString>
#include <QStringList>

// The captions of the rights in the interface's built-in language.
QStringList BuildRightNames();
// True for the right whose check box carries the link to the per-controller
// relay permissions (remote opening).
inline bool RightHasRelayLink(int right)
{
    return right == rightRemoteOpening;
}
