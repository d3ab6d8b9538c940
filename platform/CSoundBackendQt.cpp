#include "platform/CSoundBackendQt.h"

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
        effect.setSource(QUrl::fromLocalFile(QFileInfo(fileName).absoluteFilePath()));
    }

    ~CSoundPlayerQt() override { effect.stop(); }

    void start() override
    {
        if (effect.status() == QSoundEffect::Error)
            ended = true;
        else
            effect.play();
    }

    void stop() override
    {
        effect.stop();
        ended = true;
    }

    bool isFinished() const override
    {
        return ended || effect.status() == QSoundEffect::Error;
    }

private:
    QSoundEffect effect;
    bool begun = false;
    bool ended = false;
};

} // namespace

CSoundPlayer *CSoundBackendQt::createPlayer(const QString &fileName, bool loop)
{
    return new CSoundPlayerQt(fileName, loop);
}
