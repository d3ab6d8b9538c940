/*
 * Previews a text and prints it on request. setText() stores the string in m_text and gives the
 * view a copy to display; slotApply() passes m_text to CUtils::printText(). Success closes the
 * dialog through done(1), while a failure fills labelError and leaves the buttons usable for
 * another try.
 */
#include "dialogs/CPrintTxtDialog.h"

#include "core/COptions.h"
#include "core/CUtils.h"
#include "widgets/layouts.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>

CPrintTxtDialog::CPrintTxtDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Печать текста"));
    if (Options.saveWindowPos && Options.geometryPrintTxt.width() != 0)
        setGeometry(Options.geometryPrintTxt);
    else
        resize(600, 400);

    textEdit = new QTextEdit;
    textEdit->setFont(Options.tlgFont);
    textEdit->setReadOnly(true);
    textEdit->setAcceptRichText(false);
    labelError = new QLabel;
    labelError->setWordWrap(true);
    labelError->setMargin(2);
    // Angle brackets or ampersands in an error message appear as they are instead of being read as
    // markup.
    labelError->setTextFormat(Qt::PlainText);
    QPalette red = labelError->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    labelError->setPalette(red);
    // A hidden label takes no room in the layout, so the preview has the full height until a print
    // fails.
    labelError->hide();
    buttonPrint = new QPushButton(QStringLiteral("Распечатать"));
    buttonClose = new QPushButton(QStringLiteral("Закрыть"));

    auto *buttons = new QHBoxLayout1;
    buttons->addWidget(buttonPrint);
    buttons->addWidget(buttonClose);
    auto *layout = new QVBoxLayout0;
    layout->addWidget(textEdit);
    layout->addWidget(labelError);
    layout->addLayout(buttons);
    setLayout(layout);

    connect(buttonPrint, &QPushButton::pressed, this, &CPrintTxtDialog::slotApply);
    connect(buttonClose, &QPushButton::pressed, this, &QWidget::close);
    setResult(0);
}

CPrintTxtDialog::~CPrintTxtDialog() = default;

void CPrintTxtDialog::setText(const QString &text)
{
    m_text = text;
    textEdit->setPlainText(text);
}

QString CPrintTxtDialog::text() const
{
    return m_text;
}

void CPrintTxtDialog::slotApply()
{
    // The text as given: the view's own copy has its line ends turned into bare line feeds.
    QString failure;
    // If this returns false with failure still empty, the label refers the user to the protocol
    // instead.
    if (CUtils::printText(m_text, &failure)) {
        done(1);
        return;
    }
    // The protocol tab with the error line lies behind this dialog.
    labelError->setText(QStringLiteral("Печать не выполнена.\n")
                        + (failure.isEmpty() ? QStringLiteral("Подробности в протоколе.") : failure));
    labelError->show();
}

void CPrintTxtDialog::closeEvent(QCloseEvent *event)
{
    // The geometry is stored whatever saveWindowPos says; that option only decides whether the
    // constructor restores it.
    Options.geometryPrintTxt = geometry();
    QDialog::closeEvent(event);
}
