/*
 * Plays one sound file per player through QSoundEffect and works out when it is over. The effect's
 * signals set two flags, begun and ended, and isFinished() combines them with the effect's status
 * and the time since start(). The signals that follow loading and playing need a running event
 * loop.
 */
#include "platform/CSoundBackendQt.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSoundEffect>
#include <QUrl>

namespace {

class CSoundPlayerQt : public CSoundPlayer
{
public:
    CSoundPlayerQt(const QString &fileName, bool loop)
    {
        effect.setLoopCount(loop ? QSoundEffect::Infinite : 1);
        // Not playing counts as the end only after playing was seen, so a change before the sound
        // begins doesn't finish it.
        QObject::connect(&effect, &QSoundEffect::playingChanged, &effect, [this] {
            if (effect.isPlaying())
                begun = true;
            else if (begun)
                ended = true;
        });
        QObject::connect(&effect, &QSoundEffect::statusChanged, &effect, [this] {
            if (effect.status() == QSoundEffect::Error)
                ended = true;
        });
        // The source is set last, so an error raised while loading already finds its handler
        // connected.
        effect.setSource(QUrl::fromLocalFile(QFileInfo(fileName).absoluteFilePath()));
    }

    ~CSoundPlayerQt() override { effect.stop(); }

    void start() override
    {
        if (effect.status() == QSoundEffect::Error) {
            ended = true;
            return;
        }
        effect.play();
        // Until this clock starts it is invalid, so isFinished() can't time out a player that was
        // never started.
        sinceStart.start();
    }

    void stop() override
    {
        effect.stop();
        ended = true;
    }

    bool isFinished() const override
    {
        if (ended || effect.status() == QSoundEffect::Error)
            return true;
        // Without an audio device or sound server the effect never gets ready (it keeps
        // loading and claims to play): nothing is heard, so the sound counts as finished.
        return sinceStart.isValid() && effect.status() != QSoundEffect::Ready
               && sinceStart.elapsed() > noDeviceMs;
    }

private:
    static constexpr qint64 noDeviceMs = 3000;
    QSoundEffect effect;
    QElapsedTimer sinceStart;
    bool begun = false;
    bool ended = false;
};

} // namespace

CSoundPlayer *CSoundBackendQt::createPlayer(const QString &fileName, bool loop)
{
    return new CSoundPlayerQt(fileName, loop);
}
