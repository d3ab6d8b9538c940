/*
 * Puts questions, warnings and pickers to the operator as modal Qt dialogs and turns each outcome
 * into a plain result. The three file pickers differ in the mode they give newFileDialog();
 * chosen() then runs the dialog, deletes it and returns the path. Nothing is kept between calls.
 */
#include "platform/CPromptQt.h"

#include "platform/fileDialog.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QScopedPointer>
#include <QFontDialog>
#include <QMessageBox>

bool CPromptQt::question(QWidget *parent, const QString &title, const QString &text)
{
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No)
           == QMessageBox::Yes;
}

CPrompt::Answer CPromptQt::questionYesNoCancel(QWidget *parent, const QString &title,
                                               const QString &text)
{
    const auto answer = QMessageBox::question(
        parent, title, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Yes)
        return Yes;
    // Whatever is neither Yes nor No ends as Cancel, including a box closed without pressing a
    // button.
    return answer == QMessageBox::No ? No : Cancel;
}

void CPromptQt::warning(QWidget *parent, const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
    box.exec();
}

void CPromptQt::critical(QWidget *parent, const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, parent);
    box.exec();
}

namespace {

// The first file chosen in the dialog, or empty when it was cancelled.
QString chosen(QFileDialog *dialog, QString *selectedFilter = nullptr)
{
    // Deletes the dialog on both returns; left to its parent, it would pile up there until the
    // parent is destroyed.
    QScopedPointer<QFileDialog> owned(dialog);
    // The caller's string works both ways: a filter named in it is preselected, and after a cancel
    // it keeps its old value.
    if (selectedFilter && !selectedFilter->isEmpty())
        dialog->selectNameFilter(*selectedFilter);
    if (dialog->exec() != QDialog::Accepted)
        return QString();
    if (selectedFilter)
        *selectedFilter = dialog->selectedNameFilter();
    // value(0) gives an empty string for an empty list, which callers read as a cancel.
    return dialog->selectedFiles().value(0);
}

} // namespace

QString CPromptQt::openFileName(QWidget *parent, const QString &caption, const QString &dir,
                                const QString &filter)
{
    return chosen(newFileDialog(parent, caption, dir, filter, QFileDialog::ExistingFile));
}

QString CPromptQt::saveFileName(QWidget *parent, const QString &caption, const QString &dir,
                                const QString &filter, QString *selectedFilter)
{
    return chosen(newFileDialog(parent, caption, dir, filter, QFileDialog::AnyFile, QFileDialog::AcceptSave),
                  selectedFilter);
}

QString CPromptQt::directoryName(QWidget *parent, const QString &caption, const QString &dir)
{
    return chosen(newFileDialog(parent, caption, dir, QString(), QFileDialog::Directory));
}

bool CPromptQt::font(QWidget *parent, const QString &title, QFont &font)
{
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, font, parent, title);
    // After a cancel the caller's font stays as it was.
    if (ok)
        font = chosen;
    return ok;
}

QColor CPromptQt::colour(QWidget *parent, const QString &title, const QColor &initial)
{
    return QColorDialog::getColor(initial, parent, title);
}
