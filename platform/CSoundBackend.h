#pragma once

#include <QString>

// One sound being played by a backend. Created by CSoundBackend::createPlayer, owned by the caller.
class CSoundPlayer
{
public:
    virtual ~CSoundPlayer() = default;
    // Starts playback; never blocks (a missing audio device only makes the sound finish at once).
    virtual void start() = 0;
    virtual void stop() = 0;
    // True once the sound has played to its end, was stopped, or could not be played at all.
    virtual bool isFinished() const = 0;
};

// Where sounds are played: Qt Multimedia in the program, a recording fake in tests.
class CSoundBackend
{
public:
    virtual ~CSoundBackend() = default;
    // A player for the file; loop = repeat until stopped, else play once. Never returns null.
    virtual CSoundPlayer *createPlayer(const QString &fileName, bool loop) = 0;
};
