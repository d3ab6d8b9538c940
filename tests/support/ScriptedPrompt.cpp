#include "tests/support/ScriptedPrompt.h"

bool ScriptedPrompt::question(QWidget *, const QString &title, const QString &text)
{
    const Call call{QStringLiteral("question"), title, text};
    calls << call;
    if (onQuestion)
        onQuestion(call);
    return answers.isEmpty() ? false : answers.takeFirst();
}

void ScriptedPrompt::warning(QWidget *, const QString &title, const QString &text)
{
    calls << Call{QStringLiteral("warning"), title, text};
}

QString ScriptedPrompt::openFileName(QWidget *, const QString &caption, const QString &,
                                     const QString &)
{
    calls << Call{QStringLiteral("open"), caption, QString()};
    return fileNames.isEmpty() ? QString() : fileNames.takeFirst();
}

QString ScriptedPrompt::saveFileName(QWidget *, const QString &caption, const QString &,
                                     const QString &)
{
    calls << Call{QStringLiteral("save"), caption, QString()};
    return fileNames.isEmpty() ? QString() : fileNames.takeFirst();
}

int ScriptedPrompt::count(const QString &kind) const
{
    return texts(kind).size();
}

QStringList ScriptedPrompt::texts(const QString &kind) const
{
    QStringList result;
    for (const Call &c : calls)
        if (c.kind == kind)
            result << c.text;
    return result;
}
