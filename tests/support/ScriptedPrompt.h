#pragma once

#include "platform/CPrompt.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// A prompt that answers from a script and records what was asked, so tests never block on a
// modal box. Unscripted questions are answered No (Cancel for the three-way question),
// unscripted pickers cancel.
class ScriptedPrompt : public CPrompt
{
public:
    struct Call
    {
        QString kind; // "question", "question3", "warning", "critical", "open", "save", "dir",
                      // "font", "colour"
        QString title;
        QString text;
        QString dir = QString();    // start directory of a picker
        QString filter = QString(); // filter of a file picker
    };

    QList<bool> answers;          // answers to the next Yes/No questions, in order
    QList<Answer> answers3;       // answers to the next Yes/No/Cancel questions, in order
    QStringList fileNames;        // results of the next file pickers (open and save), in order
    QStringList selectedFilters;  // filters the next save pickers report as chosen
    QStringList dirNames;         // results of the next directory pickers
    QList<QFont> fonts;           // results of the next font pickers
    QList<QColor> colours;        // results of the next colour pickers
    QList<Call> calls;            // everything asked so far
    // Runs when a question is asked, before it is answered (for example to look at files).
    std::function<void(const Call &)> onQuestion;

    bool question(QWidget *parent, const QString &title, const QString &text) override;
    Answer questionYesNoCancel(QWidget *parent, const QString &title,
                               const QString &text) override;
    void warning(QWidget *parent, const QString &title, const QString &text) override;
    void critical(QWidget *parent, const QString &title, const QString &text) override;
    QString openFileName(QWidget *parent, const QString &caption, const QString &dir,
                         const QString &filter) override;
    QString saveFileName(QWidget *parent, const QString &caption, const QString &dir,
                         const QString &filter, QString *selectedFilter = nullptr) override;
    QString directoryName(QWidget *parent, const QString &caption, const QString &dir) override;
    bool font(QWidget *parent, const QString &title, QFont &font) override;
    QColor colour(QWidget *parent, const QString &title, const QColor &initial) override;

    int count(const QString &kind) const;
    // Texts of the calls of one kind, in order.
    QStringList texts(const QString &kind) const;
};
