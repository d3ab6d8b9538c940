/*
 * Keeps at most one player, made by a replaceable backend; a sound that ends stays held until a
 * later call discards it.
 */
#include "core/CSound.h"

#include "core/globals.h"
#include "platform/CSoundBackend.h"
#include "platform/CSoundBackendQt.h"

LORVI_GLOBAL(LORVI_ORDER_SOUND) CSound sound;

CSound::CSound() = default;

CSound::~CSound()
{
    stop();
}

void CSound::setBackend(CSoundBackend *newBackend)
{
    // The held player came from the old backend, so it goes before reset destroys that backend.
    stop();
    backend.reset(newBackend);
}

void CSound::play(const QString &name, int type)
{
    stop();
    if (type == 0 || name.isEmpty())
        return;
    if (!backend)
        backend.reset(new CSoundBackendQt);
    player.reset(backend->createPlayer(name, type == 2));
    fileName = name;
    player->start();
}

QString CSound::playingFileName()
{
    if (!player)
        return QString();
    // Asking is what notices the end, so this query can change state.
    if (player->isFinished()) {
        stop();
        return QString();
    }
    return fileName;
}

void CSound::stop()
{
    if (player) {
        player->stop();
        player.reset();
    }
    fileName.clear();
}
