#include "core/systemError.h"

#include <cerrno>
#include <cstring>

namespace {

struct Words
{
    int code;
    const char *text;
};

// The failures a line, a perforator or a file meets.
const Words russian[] = {
    {EPERM, "Операция не позволена"},
    {ENOENT, "Нет такого файла или каталога"},
    {EIO, "Ошибка ввода-вывода"},
    {ENXIO, "Нет такого устройства или адреса"},
    {EBADF, "Неверный дескриптор файла"},
    {EAGAIN, "Ресурс временно недоступен"},
    {ENOMEM, "Недостаточно памяти"},
    {EACCES, "Отказано в доступе"},
    {EBUSY, "Устройство или ресурс занято"},
    {ENODEV, "Нет такого устройства"},
    {EINVAL, "Недопустимый аргумент"},
    {EMFILE, "Слишком много открытых файлов"},
    {ENOTTY, "Неподходящий ioctl для устройства"},
    {ENOSPC, "Нет места на устройстве"},
    {EPIPE, "Обрыв канала"},
    {ENETUNREACH, "Сеть недоступна"},
    {ECONNRESET, "Соединение сброшено другой стороной"},
    {ETIMEDOUT, "Время ожидания истекло"},
    {ECONNREFUSED, "В соединении отказано"},
    {EHOSTUNREACH, "Нет маршрута до узла"},
};

// The words Qt gives in English for these codes whatever the system's language.
const Words qtEnglish[] = {
    {EACCES, "Permission denied"},
    {EMFILE, "Too many open files"},
    {ENOENT, "No such file or directory"},
    {ENOSPC, "No space left on device"},
};

// The system's words for a code, in the language of its messages.
QString systemWords(int code)
{
    char buffer[256];
    // The GNU strerror_r: the words, in buffer or in a table of its own.
    return QString::fromLocal8Bit(strerror_r(code, buffer, sizeof buffer));
}

} // namespace

QString systemErrorText(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return text;
    int code = 0;
    for (const Words &w : qtEnglish)
        if (trimmed == QLatin1String(w.text))
            code = w.code;
    for (int c = 1; c < 256 && code == 0; ++c)
        if (systemWords(c) == trimmed)
            code = c;
    if (code == 0)
        return text;
    QString words = QStringLiteral("Системная ошибка");
    for (const Words &w : russian)
        if (w.code == code)
            words = QString::fromUtf8(w.text);
    return words + QStringLiteral(" (код %1)").arg(code);
}
