#pragma once

#include <QString>

#include <memory>

class CSoundBackend;
class CSoundPlayer;

// The one event sound that may be playing. Types as the settings store them: 0 off, 1 once,
// 2 repeated until stopped (any other type plays once).
class CSound
{
public:
    CSound();
    ~CSound();
    CSound(const CSound &) = delete;
    CSound &operator=(const CSound &) = delete;

    // Stops what is held; then, unless type is 0 or fileName is empty, plays fileName
    // (relative names resolve against the working directory).
    void play(const QString &fileName, int type);
    // The file of the sound held while it has not finished; a finished sound is discarded
    // and the result is empty.
    QString playingFileName();
    // Stops and discards the sound held, if any.
    void stop();

    // Installs the backend (owned). Without one, the first play creates the Qt Multimedia one.
    void setBackend(CSoundBackend *backend);

private:
    std::unique_ptr<CSoundBackend> backend;
    std::unique_ptr<CSoundPlayer> player;
    QString fileName;
};

extern CSound sound;
