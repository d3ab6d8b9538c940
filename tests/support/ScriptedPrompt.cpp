/*
 * Answers each prompt from the front of a scripted list and appends a record of the request to
 * calls. Each answer is used once, and an exhausted list gives the refusing or cancelling result.
 * Tests fill the lists beforehand, or from onQuestion, and afterwards look at calls through
 * count() and texts().
 */
#include "tests/support/ScriptedPrompt.h"

bool ScriptedPrompt::question(QWidget *, const QString &title, const QString &text)
{
    const Call call{QStringLiteral("question"), title, text};
    calls << call;
    // The handler runs after the call is recorded and before the answer is taken, so it can find
    // the question in calls and still append the answer to it.
    if (onQuestion)
        onQuestion(call);
    return answers.isEmpty() ? false : answers.takeFirst();
}

CPrompt::Answer ScriptedPrompt::questionYesNoCancel(QWidget *, const QString &title,
                                                    const QString &text)
{
    const Call call{QStringLiteral("question3"), title, text};
    calls << call;
    if (onQuestion)
        onQuestion(call);
    return answers3.isEmpty() ? Cancel : answers3.takeFirst();
}

void ScriptedPrompt::warning(QWidget *, const QString &title, const QString &text)
{
    calls << Call{QStringLiteral("warning"), title, text};
}

void ScriptedPrompt::critical(QWidget *, const QString &title, const QString &text)
{
    calls << Call{QStringLiteral("critical"), title, text};
}

QString ScriptedPrompt::openFileName(QWidget *, const QString &caption, const QString &dir,
                                     const QString &filter)
{
    calls << Call{QStringLiteral("open"), caption, QString(), dir, filter};
    // Open and save pickers draw on the same list, so names must be queued in the order in which
    // the pickers appear, whichever kind they are.
    return fileNames.isEmpty() ? QString() : fileNames.takeFirst();
}

QString ScriptedPrompt::saveFileName(QWidget *, const QString &caption, const QString &dir,
                                     const QString &filter, QString *selectedFilter)
{
    calls << Call{QStringLiteral("save"), caption, QString(), dir, filter};
    // A filter is used up only when the caller asks for one, but then even if no file name is left
    // and the picker cancels.
    if (selectedFilter && !selectedFilters.isEmpty())
        *selectedFilter = selectedFilters.takeFirst();
    return fileNames.isEmpty() ? QString() : fileNames.takeFirst();
}

QString ScriptedPrompt::directoryName(QWidget *, const QString &caption, const QString &dir)
{
    calls << Call{QStringLiteral("dir"), caption, QString(), dir};
    return dirNames.isEmpty() ? QString() : dirNames.takeFirst();
}

bool ScriptedPrompt::font(QWidget *, const QString &title, QFont &font)
{
    // Recorded before the change, so the text is the font the caller passed in; on cancel that
    // font stays untouched.
    calls << Call{QStringLiteral("font"), title, font.toString()};
    if (fonts.isEmpty())
        return false;
    font = fonts.takeFirst();
    return true;
}

QColor ScriptedPrompt::colour(QWidget *, const QString &title, const QColor &initial)
{
    calls << Call{QStringLiteral("colour"), title, initial.name()};
    // An invalid QColor stands for cancel, as with Qt's own colour dialog.
    return colours.isEmpty() ? QColor() : colours.takeFirst();
}

int ScriptedPrompt::count(const QString &kind) const
{
    // Works for pickers too: a call without text still adds an empty entry to the list.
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
