#pragma once

#include "platform/CPrompt.h"

// Message boxes and file dialogs, run modally.
class CPromptQt : public CPrompt
{
public:
    bool question(QWidget *parent, const QString &title, const QString &text) override;
    void warning(QWidget *parent, const QString &title, const QString &text) override;
    QString openFileName(QWidget *parent, const QString &caption, const QString &dir,
                         const QString &filter) override;
    QString saveFileName(QWidget *parent, const QString &caption, const QString &dir,
                         const QString &filter) override;
};
