#pragma once

#include <QString>

class QWidget;

// Questions, warnings and file pickers put to the operator. The program uses CPromptQt (message
// boxes and file dialogs); tests install a scripted prompt so that nothing waits on a modal box.
class CPrompt
{
public:
    virtual ~CPrompt() = default;

    // Yes/No question; true only when the answer is Yes.
    virtual bool question(QWidget *parent, const QString &title, const QString &text) = 0;
    // Warning box with one button; returns when it is closed.
    virtual void warning(QWidget *parent, const QString &title, const QString &text) = 0;
    // File pickers; an empty result means the operator cancelled.
    virtual QString openFileName(QWidget *parent, const QString &caption, const QString &dir,
                                 const QString &filter) = 0;
    virtual QString saveFileName(QWidget *parent, const QString &caption, const QString &dir,
                                 const QString &filter) = 0;

    // The prompt the program's code asks through (never null: CPromptQt unless one was installed).
    static CPrompt &current();
    // Installs a prompt (not owned); nullptr returns to the Qt prompt.
    static void setCurrent(CPrompt *prompt);
};
