#pragma once
// Installs the real (widget) presenters behind the platform seams: message
// boxes with auto-close, the progress notice, file dialogs and system sounds.
void InstallGuiSeams();
