/*
 * Ends a session at most once: a forced end shows a warning and restarts the program, and sign-out
 * asks first; m_restart makes every later call do nothing.
 */
#include "app/Session.h"
#include "platform/ResStrings.h"

#include "app/Helpers.h"

#include <QString>

void TSessionEnd::forcedEnd(const QString& text, bool stopPing)
{
    if (m_restart)
        return;
    m_restart = true;
    // Only an invalid credential stops the ping, and only when a callback is set.
    if (stopPing && onStopPing)
        onStopPing();
    ShowMessageBox(ResStr(Rs::CaptionWarning), text, MessageBox::Kind::Warning);
    RestartProgram();
}

void TSessionEnd::OnInvalidCredential()
{
    forcedEnd(ResStr(Rs::InvalidCredential), true);
}

void TSessionEnd::OnSessionExpired()
{
    forcedEnd(ResStr(Rs::SessionExpired), false);
}

bool TSessionEnd::SignOut()
{
    if (m_restart)
        return true;
    // Declining leaves m_restart false, so sign-out can be asked again.
    if (!ShowMessageBox(ResStr(Rs::CaptionConfirm), ResStr(Rs::AskSignOut),
                        MessageBox::Kind::Question))
        return false;
    m_restart = true;
    RestartProgram();
    return true;
}
