/*
 * Makes players that play nothing and note their start, stop and destruction in a record. The
 * backend's list and the player share that record, so it can still be read after the player is
 * deleted.
 */
#include "tests/support/FakeSoundBackend.h"

namespace {

class FakeSoundPlayer : public CSoundPlayer
{
public:
    explicit FakeSoundPlayer(std::shared_ptr<FakeSoundBackend::Record> r) : record(std::move(r)) {}
    ~FakeSoundPlayer() override { record->destroyed = true; }
    void start() override { record->started = true; }
    void stop() override { record->stopped = true; }
    // A stopped player counts as finished too, without the test setting finished.
    bool isFinished() const override { return record->finished || record->stopped; }

private:
    std::shared_ptr<FakeSoundBackend::Record> record;
};

} // namespace

CSoundPlayer *FakeSoundBackend::createPlayer(const QString &fileName, bool loop)
{
    auto record = std::make_shared<Record>();
    record->fileName = fileName;
    record->loop = loop;
    players << record;
    return new FakeSoundPlayer(record);
}
