#pragma once

#include "dialogs/CTextPromptDialog.h"

class QLineEdit;

// Asks for one line of telegraph text (at most 80 characters); see CTextPromptDialog.
class CStringDialog : public CTextPromptDialog
{
    Q_OBJECT

public:
    explicit CStringDialog(QWidget *parent = nullptr);
    ~CStringDialog() override;

    static constexpr int maxLength = 80;

    QLineEdit *lineEdit;

public slots:
    void slotChanged(const QString &text);

protected:
    QString editorText() const override;
    void setEditorText(const QString &text) override;
};
