#pragma once

#include <QByteArray>
#include <QString>

// Byte stream cipher of the TCP link to the centre. Each direction keeps its own 16-byte
// state; the two ends exchange one seed byte each right after connecting.
class CStreamCrypt
{
public:
    CStreamCrypt();

    // Keeps at most 16 bytes of the key; returns the length kept.
    int setKey(int len, const unsigned char *key);
    void init_crypt(unsigned char seed);
    void init_decrypt(unsigned char seed);
    // Encipher / decipher count bytes (at most 255 per call); src and dst may be the same.
    unsigned char crypt_mess(const unsigned char *src, unsigned char count, unsigned char *dst);
    unsigned char decrypt_mess(const unsigned char *src, unsigned char count, unsigned char *dst);

    // Key bytes from the hexadecimal text of the setting: pairs of hex digits, any other
    // character skipped, an unpaired last digit dropped.
    static QByteArray keyFromHex(const QString &text);

    unsigned char keyLen;
    unsigned char keyBytes[16];
    unsigned char encState[16];
    unsigned char encPos;
    unsigned char encSeed;
    bool encInit;
    unsigned char decState[16];
    unsigned char decPos;
    unsigned char decSeed;
    bool decInit;

private:
    // One direction: each byte XOR the running state at pos; init first moves pos to posSeed
    // and adds addSeed there.
    unsigned char run(unsigned char *state, unsigned char &pos, bool init, unsigned char posSeed,
                      unsigned char addSeed, bool enciphering, const unsigned char *src,
                      unsigned char count, unsigned char *dst);
};

extern CStreamCrypt StreamCrypt;
