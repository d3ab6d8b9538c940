/*
 * XORs each byte with a key-derived state that then absorbs the enciphered byte, so what comes
 * later depends on what went before. setKey comes first, then both init methods, since each
 * direction uses the two seeds; after that the message methods pass their own state to the shared
 * run.
 */
#include "channel/CStreamCrypt.h"

#include "core/globals.h"

#include <cstring>

LORVI_GLOBAL(LORVI_ORDER_STREAMCRYPT) CStreamCrypt StreamCrypt;

namespace {
inline unsigned char rotl1(unsigned int v)
{
    // Drops the carry of the caller's sum before rotating: 0x101 becomes 0x01 and gives 0x02.
    v &= 0xFF;
    return static_cast<unsigned char>(((v << 1) | (v >> 7)) & 0xFF);
}
} // namespace

CStreamCrypt::CStreamCrypt()
    : keyLen(0), encPos(0), encSeed(0), encInit(false), decPos(0), decSeed(0), decInit(false)
{
    std::memset(keyBytes, 0, sizeof keyBytes);
    std::memset(encState, 0, sizeof encState);
    std::memset(decState, 0, sizeof decState);
}

int CStreamCrypt::setKey(int len, const unsigned char *key)
{
    if (len < 0 || key == nullptr)
        len = 0;
    if (len > 16)
        len = 16;
    // A length of 0 switches run to passing bytes through. The states are not touched here, so a
    // new key reaches them only with the next init calls.
    keyLen = static_cast<unsigned char>(len);
    if (len > 0)
        std::memcpy(keyBytes, key, static_cast<size_t>(len));
    return len;
}

void CStreamCrypt::init_crypt(unsigned char seed)
{
    std::memcpy(encState, keyBytes, keyLen);
    encSeed = seed;
    encInit = true;
}

void CStreamCrypt::init_decrypt(unsigned char seed)
{
    std::memcpy(decState, keyBytes, keyLen);
    decSeed = seed;
    decInit = true;
}

unsigned char CStreamCrypt::crypt_mess(const unsigned char *src, unsigned char count, unsigned char *dst)
{
    // Our sending seed is the other end's receiving seed, so decrypt_mess swaps the two and both
    // ends start from the same position and state.
    return run(encState, encPos, encInit, decSeed, encSeed, true, src, count, dst);
}

unsigned char CStreamCrypt::decrypt_mess(const unsigned char *src, unsigned char count, unsigned char *dst)
{
    return run(decState, decPos, decInit, encSeed, decSeed, false, src, count, dst);
}

unsigned char CStreamCrypt::run(unsigned char *state, unsigned char &pos, bool init,
                                unsigned char posSeed, unsigned char addSeed, bool enciphering,
                                const unsigned char *src, unsigned char count, unsigned char *dst)
{
    if (count == 0)
        return 0;
    if (keyLen == 0) {
        // No key: nothing to mix with, the bytes pass unchanged.
        if (dst != src)
            std::memmove(dst, src, count);
        return count;
    }
    // With keyLen 16 and posSeed 37 the start is position 5. This happens on every call while init
    // is set, so both ends must divide the stream into the same calls.
    if (init) {
        pos = static_cast<unsigned char>(posSeed % keyLen);
        state[pos] = static_cast<unsigned char>(state[pos] + addSeed);
    }
    for (unsigned int i = 0; i < count; ++i) {
        // Read before dst is written, because the two may be the same buffer.
        const unsigned char in = src[i];
        const unsigned char out = static_cast<unsigned char>(in ^ state[pos]);
        dst[i] = out;
        // The state takes in the enciphered byte: the output one way, the input the other.
        const unsigned char fed = enciphering ? out : in;
        const unsigned char j = static_cast<unsigned char>((pos + 1) % keyLen);
        state[j] = rotl1(static_cast<unsigned int>(state[j]) + fed);
        pos = j;
    }
    return count;
}

QByteArray CStreamCrypt::keyFromHex(const QString &text)
{
    QByteArray out;
    int high = -1;
    for (const QChar ch : text) {
        const ushort u = ch.unicode();
        int v;
        if (u >= '0' && u <= '9')
            v = u - '0';
        else if (u >= 'a' && u <= 'f')
            v = u - 'a' + 10;
        else if (u >= 'A' && u <= 'F')
            v = u - 'A' + 10;
        else
            continue;
        // A skipped character does not break a pair: "4:A" gives 0x4A. In "0x12" the digits pair
        // as 01, and the 2 is left over.
        if (high < 0) {
            high = v;
        } else {
            out.append(static_cast<char>((high << 4) | v));
            high = -1;
        }
    }
    return out;
}
