#pragma once

#include "platform/CPrompt.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// A prompt that answers from a script and records what was asked, so tests never block on a
// modal box. Unscripted questions are answered No, unscripted file pickers cancel.
class ScriptedPrompt : public CPrompt
{
public:
    struct Call
    {
        QString kind; // "question", "warning", "open", "save"
        QString title;
        QString text;
    };

    QList<bool> answers;      // answers to the next questions, in order
    QStringList fileNames;    // results of the next file pickers, in order
    QList<Call> calls;        // everything asked so far
    // Runs when a question is asked, before it is answered (for example to look at files).
    std::function<void(const Call &)> onQuestion;

    bool question(QWidget *parent, const QString &title, const QString &text) override;
    void warning(QWidget *parent, const QString &title, const QString &text) override;
    QString openFileName(QWidget *parent, const QString &caption, const QString &dir,
                         const QString &filter) override;
    QString saveFileName(QWidget *parent, const QString &caption, const QString &dir,
                         const QString &filter) override;

    int count(const QString &kind) const;
    // Texts of the calls of one kind, in order.
    QStringList texts(const QString &kind) const;
};
