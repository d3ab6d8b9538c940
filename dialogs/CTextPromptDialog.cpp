/*
 * Runs a modal prompt around an editor that the subclass supplies. Text goes into the editor
 * through setEditorText(), comes back through editorText() when apply is pressed, and the dialog
 * accepts it only once cleaning leaves it unchanged.
 */
#include "dialogs/CTextPromptDialog.h"

#include "core/COptions.h"
#include "core/mtk2.h"
#include "widgets/layouts.h"

#include <QCloseEvent>
#include <QPushButton>

CTextPromptDialog::CTextPromptDialog(QRect &savedGeometry, QWidget *parent)
    : QDialog(parent), m_savedGeometry(savedGeometry)
{
    setWindowTitle(QStringLiteral("Строка"));
    buttonApply = new QPushButton(QStringLiteral("Отправить"));
    buttonApply->setEnabled(false);
    buttonCancel = new QPushButton(QStringLiteral("Отменить"));
    connect(buttonApply, &QPushButton::pressed, this, &CTextPromptDialog::slotApply);
    connect(buttonCancel, &QPushButton::pressed, this, &QWidget::close);
    setResult(0);
}

CTextPromptDialog::~CTextPromptDialog() = default;

void CTextPromptDialog::setEditor(QWidget *editor)
{
    auto *layout = new QGridLayout0;
    layout->addWidget(editor, 0, 0, 1, 2);
    layout->addWidget(buttonApply, 1, 0);
    layout->addWidget(buttonCancel, 1, 1);
    setLayout(layout);
    // A saved width of 0 means there is no geometry to restore, so Qt places the window itself.
    if (Options.saveWindowPos && m_savedGeometry.width() != 0)
        setGeometry(m_savedGeometry);
}

// After a cancel resultText still holds the starting text or the last cleaned one, so callers must
// check for the result 1 first.
int CTextPromptDialog::exec(const QString &text, const QString &title)
{
    setWindowTitle(title);
    resultText = text;
    buttonApply->setEnabled(!text.isEmpty());
    setEditorText(text);
    return QDialog::exec();
}

void CTextPromptDialog::slotApply()
{
    const QString typed = editorText();
    resultText = QStringClearNonMTK2(typed);
    if (resultText == typed)
        done(1);
    else
        setEditorText(resultText);
}

void CTextPromptDialog::closeEvent(QCloseEvent *event)
{
    m_savedGeometry = geometry();
    QDialog::closeEvent(event);
}
