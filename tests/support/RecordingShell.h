#pragma once
// A shell that records every call instead of opening, restarting or playing;
// installs itself for its lifetime.
#include "platform/Shell.h"

#include <QStringList>

class RecordingShell : public IShell {
public:
    RecordingShell() { Shell::setInstance(this); }
    ~RecordingShell() override { Shell::setInstance(nullptr); }
    void open(const QString& target) override { opened << target; }
    void restart() override { ++restarts; }
    void playSound(const QString& alias) override { sounds << alias; }
    QStringList opened;
    QStringList sounds;
    int restarts = 0;
};
