#pragma once

#include "platform/CSoundBackend.h"

#include <QList>
#include <QString>

#include <memory>

// A sound backend that plays nothing and records every player it made. The records outlive
// the players, so a test can see that a sound was stopped and discarded.
class FakeSoundBackend : public CSoundBackend
{
public:
    struct Record
    {
        QString fileName;
        bool loop = false;
        bool started = false;
        bool stopped = false;
        bool destroyed = false;
        bool finished = false; // set by the test: the sound has played to its end
    };

    QList<std::shared_ptr<Record>> players;

    CSoundPlayer *createPlayer(const QString &fileName, bool loop) override;
};
