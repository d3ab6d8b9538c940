/*
 * Fills a read-only text box with the program's description, version and contact details, and
 * closes on one button. The text is put together once, when the constructor calls the static
 * aboutText(), so the application's name and version must already be set on QCoreApplication by
 * then.
 */
#include "dialogs/CAboutDialog.h"

#include "widgets/layouts.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QTextEdit>

// Narrow strings that aboutText() decodes with fromUtf8, so they have to be compiled as UTF-8.
const char *const CAboutDialog::makerName = "Проект LORVI";
const char *const CAboutDialog::makerAddress = "Почтовый адрес проекта: а/я 0, г. Энск";
const char *const CAboutDialog::supportAddress = "support@lorvi.example";

CAboutDialog::CAboutDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("О программе ") + QCoreApplication::applicationName());
    setFixedSize(600, 480);

    textEdit = new QTextEdit;
    textEdit->setReadOnly(true);
    textEdit->setAcceptRichText(false);
    textEdit->setPlainText(aboutText());
    buttonClose = new QPushButton(QStringLiteral("Закрыть"));

    auto *layout = new QGridLayout1;
    layout->addWidget(textEdit, 0, 0);
    layout->addWidget(buttonClose, 1, 0);
    // Makes the dialog the parent of both widgets, which were created without one; it deletes them
    // with itself.
    setLayout(layout);

    connect(buttonClose, &QPushButton::pressed, this, &QWidget::close);
}

CAboutDialog::~CAboutDialog() = default;

QString CAboutDialog::aboutText()
{
    return QStringLiteral("Клиентское программное обеспечение оконечной телеграфной установки.\n")
        + QStringLiteral("\n")
        + QStringLiteral("Версия ") + QCoreApplication::applicationVersion() + QStringLiteral("\n")
        + QStringLiteral("\n")
        + QString::fromUtf8(makerName) + QStringLiteral("\n")
        + QString::fromUtf8(makerAddress) + QStringLiteral("\n")
        + QStringLiteral("\n")
        + QStringLiteral("Техподдержка: ") + QString::fromUtf8(supportAddress) + QStringLiteral("\n");
}
