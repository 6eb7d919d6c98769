#include "app/Session.h"

#include "app/Helpers.h"

#include <QString>

void TSessionEnd::forcedEnd(const char* text, bool stopPing)
{
    if (m_restart)
        return;
    m_restart = true;
    if (stopPing && onStopPing)
        onStopPing();
    ShowMessageBox(QStringLiteral("Внимание"), QString::fromUtf8(text), MessageBox::Kind::Warning);
    RestartProgram();
}

void TSessionEnd::OnInvalidCredential()
{
    forcedEnd("Невалидни идентификационни данни. Моля логнете се в системата.", true);
}

void TSessionEnd::OnSessionExpired()
{
    forcedEnd("Сесия с изтекъл срок. Моля логнете се в системата.", false);
}

bool TSessionEnd::SignOut()
{
    if (m_restart)
        return true;
    if (!ShowMessageBox(QStringLiteral("Моля, потвърдете"), QStringLiteral("Желаете ли отписване от програмата?"),
                        MessageBox::Kind::Question))
        return false;
    m_restart = true;
    RestartProgram();
    return true;
}
