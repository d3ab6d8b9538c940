#pragma once

#include "platform/CSoundBackend.h"

// Plays WAV files with QSoundEffect. Needs the application object; never blocks when there is
// no audio device or sound server (the sound then counts as finished).
class CSoundBackendQt : public CSoundBackend
{
public:
    CSoundPlayer *createPlayer(const QString &fileName, bool loop) override;
};
