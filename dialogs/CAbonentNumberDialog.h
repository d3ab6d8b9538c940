#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QPushButton;

// Asks for a subscriber number to dial: an editable box of the recent manual numbers, "..."
// to pick from the subscriber book (only when the book is not empty), "Набрать" and
// "Отменить". exec(number, title) is 1 after an accepted "Набрать"; resultText then holds the
// number, decimal digits and "+" only, at most 16 characters.
class CAbonentNumberDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CAbonentNumberDialog(QWidget *parent = nullptr);
    ~CAbonentNumberDialog() override;

    using QDialog::exec;
    int exec(const QString &number, const QString &title);

    static constexpr int maxNumberLength = 16;

    QString resultText;
    int minNumberLength = 6;
    QComboBox *comboBox_Number;
    QPushButton *buttonSelect = nullptr; // "...", null with an empty book
    QPushButton *buttonApply;
    QPushButton *buttonCancel;

public slots:
    void slotNumberChanged(const QString &text);
    void slotApply();
    void slotAbonentSelect();
};
