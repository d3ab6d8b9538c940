/*
 * Declares the prompt that asks through Qt's modal dialogs; it has no fields of its own, so one
 * instance can serve all callers.
 */
#pragma once

#include "platform/CPrompt.h"

// Message boxes and file, font and colour dialogs, run modally.
class CPromptQt : public CPrompt
{
public:
    bool question(QWidget *parent, const QString &title, const QString &text) override;
    Answer questionYesNoCancel(QWidget *parent, const QString &title,
                               const QString &text) override;
    void warning(QWidget *parent, const QString &title, const QString &text) override;
    void critical(QWidget *parent, const QString &title, const QString &text) override;
    QString openFileName(QWidget *parent, const QString &caption, const QString &dir,
                         const QString &filter) override;
    // selectedFilter is read as the filter to preselect and written only when the operator
    // accepts.
    QString saveFileName(QWidget *parent, const QString &caption, const QString &dir,
                         const QString &filter, QString *selectedFilter = nullptr) override;
    QString directoryName(QWidget *parent, const QString &caption, const QString &dir) override;
    // font is the starting choice as well as the result.
    bool font(QWidget *parent, const QString &title, QFont &font) override;
    QColor colour(QWidget *parent, const QString &title, const QColor &initial) override;
};
