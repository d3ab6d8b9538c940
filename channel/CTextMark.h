#pragma once

#include <QString>

// A text as its owner last left it, so that the owner can tell whether someone else has
// changed it since (what it learnt about the text is void then).
class CTextMark
{
public:
    void set(const QString &text)
    {
        data = text.constData();
        size = text.size();
    }
    bool unchanged(const QString &text) const
    {
        return text.constData() == data && text.size() == size;
    }

private:
    const QChar *data = nullptr;
    int size = -1;
};
