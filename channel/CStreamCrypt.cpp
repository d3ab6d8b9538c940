#include "channel/CStreamCrypt.h"

#include "core/globals.h"

#include <cstring>

LORVI_GLOBAL(LORVI_ORDER_STREAMCRYPT) CStreamCrypt StreamCrypt;

namespace {
inline unsigned char rotl1(unsigned int v)
{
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
    if (count == 0)
        return 0;
    if (keyLen == 0) {
        // No key: nothing to mix with, the bytes pass unchanged.
        if (dst != src)
            std::memmove(dst, src, count);
        return count;
    }
    if (encInit) {
        encPos = static_cast<unsigned char>(decSeed % keyLen);
        encState[encPos] = static_cast<unsigned char>(encState[encPos] + encSeed);
    }
    for (unsigned int i = 0; i < count; ++i) {
        const unsigned char c = static_cast<unsigned char>(src[i] ^ encState[encPos]);
        dst[i] = c;
        const unsigned char j = static_cast<unsigned char>((encPos + 1) % keyLen);
        encState[j] = rotl1(static_cast<unsigned int>(encState[j]) + c);
        encPos = j;
    }
    return count;
}

unsigned char CStreamCrypt::decrypt_mess(const unsigned char *src, unsigned char count, unsigned char *dst)
{
    if (count == 0)
        return 0;
    if (keyLen == 0) {
        if (dst != src)
            std::memmove(dst, src, count);
        return count;
    }
    if (decInit) {
        decPos = static_cast<unsigned char>(encSeed % keyLen);
        decState[decPos] = static_cast<unsigned char>(decState[decPos] + decSeed);
    }
    for (unsigned int i = 0; i < count; ++i) {
        const unsigned char s = src[i];
        dst[i] = static_cast<unsigned char>(s ^ decState[decPos]);
        const unsigned char j = static_cast<unsigned char>((decPos + 1) % keyLen);
        decState[j] = rotl1(static_cast<unsigned int>(decState[j]) + s);
        decPos = j;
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
        if (high < 0) {
            high = v;
        } else {
            out.append(static_cast<char>((high << 4) | v));
            high = -1;
        }
    }
    return out;
}
