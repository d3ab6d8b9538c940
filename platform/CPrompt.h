#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QWidget;

// Questions, warnings and pickers put to the operator. The program uses CPromptQt (message
// boxes and file, font and colour dialogs); tests install a scripted prompt so that nothing
// waits on a modal box.
class CPrompt
{
public:
    enum Answer { Yes, No, Cancel };

    virtual ~CPrompt() = default;

    // Yes/No question; true only when the answer is Yes.
    virtual bool question(QWidget *parent, const QString &title, const QString &text) = 0;
    // Yes/No/Cancel question.
    virtual Answer questionYesNoCancel(QWidget *parent, const QString &title,
                                       const QString &text) = 0;
    // Warning and error boxes with one button; they return when closed.
    virtual void warning(QWidget *parent, const QString &title, const QString &text) = 0;
    virtual void critical(QWidget *parent, const QString &title, const QString &text) = 0;
    // File and directory pickers; an empty result means the operator cancelled. The save
    // picker reports the filter the operator chose when selectedFilter is given.
    virtual QString openFileName(QWidget *parent, const QString &caption, const QString &dir,
                                 const QString &filter) = 0;
    virtual QString saveFileName(QWidget *parent, const QString &caption, const QString &dir,
                                 const QString &filter, QString *selectedFilter = nullptr) = 0;
    virtual QString directoryName(QWidget *parent, const QString &caption,
                                  const QString &dir) = 0;
    // Font and colour pickers: false / an invalid colour when the operator cancelled.
    virtual bool font(QWidget *parent, const QString &title, QFont &font) = 0;
    virtual QColor colour(QWidget *parent, const QString &title, const QColor &initial) = 0;

    // The prompt the program's code asks through (never null: CPromptQt unless one was installed).
    static CPrompt &current();
    // Installs a prompt (not owned); nullptr returns to the Qt prompt.
    static void setCurrent(CPrompt *prompt);
};
