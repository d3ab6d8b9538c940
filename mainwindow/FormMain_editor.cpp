// The telegram editor tab: forms, counting and checks, the telegram text, field cleaning,
// marks, operator, cryptogram mode, copies into the body, the context menu.
#include "mainwindow/FormMain.h"

#include "core/COptions.h"
#include "core/CProtocol.h"
#include "core/CState.h"
#include "core/CTime.h"
#include "core/CUtils.h"
#include "core/codepage.h"
#include "core/mtk2.h"
#include "dialogs/CPerforatorInDialog.h"
#include "dialogs/CPerforatorOutDialog.h"
#include "mainwindow/editorRules.h"
#include "platform/CPrompt.h"
#include "widgets/CTlgLineEdit.h"
#include "widgets/InfoRow.h"
#include "widgets/PageScroll.h"
#include "widgets/CTlgTextEdit.h"
#include "widgets/QLineEditBlocked.h"
#include "widgets/textSize.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTextCursor>

namespace {

// Zero-based place of the editor in tabWidget, used by selectedTextToEditor to bring it to the
// front; it must change with the order of the tabs.
constexpr int editorTabIndex = 5;

// A row of the form shown, whichever tab is in front.
bool shown(const QWidget *row)
{
    // isVisible() would be false for the rows while another tab is in front, and editorFields()
    // would then report a form without rows.
    return !row->isHidden();
}

// The service fields are refilled while locked, or always unless the operator may type them.
bool refilled(const QLineEditBlocked *field)
{
    return field->isReadOnly() || !Options.editorAllowManualChangeWordsCountAndTime;
}

} // namespace

// The order is a contract: the row at index i stands for bit 1 << i, both in Fields::rows and in
// the mask from rowsOfForm(). Moving an entry without its bit would show and read the wrong rows.
std::array<QWidget *, 8> FormMain::editorRows() const
{
    return {editorCategoryRow, editorFromRow, editorServiceMarksRow, editorToRow,
            editorFKassaRow,   editorFToRow,  editorFFromRow,        editorPScriptRow};
}

// Takes a snapshot of the whole form for the functions in the editor namespace. Texts of hidden
// rows are copied as well; f.rows tells which rows are shown, and the body comes converted through
// getEditorText().
editor::Fields FormMain::editorFields()
{
    editor::Fields f;
    f.form = Options.editorInterfaceMode;
    const std::array<QWidget *, 8> rows = editorRows();
    // With only the category row (0) and the "to" row (3) shown, the mask is 1 | 8 = 9.
    for (int i = 0; i < 8; ++i)
        if (shown(rows[i]))
            f.rows |= 1 << i;
    f.category = editorCategory->currentText();
    f.indexPrefix = editorIndexPrefix->currentText();
    f.index = editorIndex->text();
    f.from = editorFrom->text();
    f.words = editorWords->text();
    f.time = editorTime->text();
    f.serviceMarks = editorServiceMarks->text();
    f.to = editorTo->text();
    f.fKassa = editorFKassa->text();
    f.fTo = editorFTo->text();
    f.fFrom = editorFFrom->text();
    f.fWords = editorFWords->text();
    f.fTime = editorFTime->text();
    f.pscript = editorPScript->text();
    f.body = getEditorText();
    return f;
}

// Writes back only the rows that f marks as shown, so hidden fields keep their text. The word
// counts, the times and the body are not written; a caller that has a body passes it to
// setEditorText().
void FormMain::setEditorFields(const editor::Fields &f)
{
    // The category goes before the index because editorCategoryChanged() sets the index's length
    // limit from it. Under a limit of 6 a seven-character index such as 123=456 would lose its
    // last digit.
    if (f.shows(editor::RowCategory)) {
        editorCategory->setCurrentText(f.category);
        editorIndexPrefix->setCurrentText(f.indexPrefix);
        editorIndex->setText(f.index);
    }
    // The text members are references into f, which outlives this local table; no strings are
    // copied.
    const struct
    {
        editor::Row bit;
        QLineEdit *field;
        const QString &text;
    } fields[] = {{editor::RowFrom, editorFrom, f.from},
                  {editor::RowFKassa, editorFKassa, f.fKassa},
                  {editor::RowFTo, editorFTo, f.fTo},
                  {editor::RowFFrom, editorFFrom, f.fFrom},
                  {editor::RowServiceMarks, editorServiceMarks, f.serviceMarks},
                  {editor::RowTo, editorTo, f.to},
                  {editor::RowPScript, editorPScript, f.pscript}};
    for (const auto &x : fields)
        if (f.shows(x.bit))
            x.field->setText(x.text);
}

// Used for both sending and printing, so either one may change the body the operator sees. The
// replacement has to come before editorFields(), which reads the body again from the widget.
QString FormMain::getEditorTextForSend()
{
    // The operator sees the replacements the line needs.
    const QString plain = editorText->toPlainText();
    const QString replaced = nonTlgCharReplace(plain);
    // Set only on a difference: setting the text anew moves the cursor and drops the undo history
    // of a Qt text editor.
    if (replaced != plain)
        editorText->setPlainText(replaced);

    // The number is the stored one plus 1, and State.EditorN is not advanced here, so printing or
    // cancelling the send dialog does not use a number up by itself.
    editor::Markers m;
    m.editorN1 = State.EditorN + 1;
    m.mmdd = Time.strMM_DD;
    m.hhmm = Time.strHHMM;
    m.now = Time.now;
    return editor::assembleTelegram(editorFields(), m);
}

// The reverse of setEditorText(): both follow the cryptogram box, so the box must match the form
// the body is in when either is called.
QString FormMain::getEditorText()
{
    return editor::bodyToText(editorText->toPlainText(), editorCheckBoxCrypto->isChecked());
}

void FormMain::setEditorText(const QString &text)
{
    editorText->setPlainText(editor::bodyFromText(text, editorCheckBoxCrypto->isChecked(),
                                                  Options.nationalLanguageUse));
}

// Rebuilds the form selector from Options, then applies the chosen form. Needed whenever the
// offered forms or the process mode change, since chooseForm() depends on both.
void FormMain::checkEditorInterfaceMode()
{
    const editor::FormChoice c =
        editor::chooseForm(Options.editorModes, Options.editorInterfaceMode, Options.processMode);
    {
        // Unblocked, the first entry added could reach editorComboBoxInterfaceModeChanged() and
        // overwrite Options.editorInterfaceMode before c.form is stored.
        const QSignalBlocker block(editorComboBoxInterfaceMode);
        editorComboBoxInterfaceMode->clear();
        for (int form : c.offered)
            editorComboBoxInterfaceMode->addItem(Options.editorModes[form].name);
        // A fallback that is not offered either shows no entry; the rows follow it all the same.
        editorComboBoxInterfaceMode->setCurrentIndex(c.selectorIndex);
    }
    // Stored first because setEditorInterfaceMode() reads it from Options; the recount comes last
    // because it depends on the rows then shown.
    Options.editorInterfaceMode = c.form;
    setEditorInterfaceMode();
    editorTextChanged();
}

void FormMain::setEditorInterfaceMode()
{
    const std::array<QWidget *, 8> rows = editorRows();
    for (QWidget *row : rows)
        row->hide();
    // Each set bit shows one row: a mask of 5 (1 + 4) shows rows 0 and 2, the category and the
    // service marks.
    const int shownRows = editor::rowsOfForm(Options.editorInterfaceMode);
    for (int i = 0; i < 8; ++i)
        if (shownRows & (1 << i))
            rows[i]->show();
    // The selector as wide as the form it shows: beside a short name the cryptogram box stays on
    // its line at a large font, and the row takes no more height than it must.
    keepWidth(editorComboBoxInterfaceMode, [](QWidget *w) {
        auto *combo = static_cast<QComboBox *>(w);
        return comboWidthFor(combo, combo->currentText());
    });
}

void FormMain::editorComboBoxInterfaceModeChanged(const QString &text)
{
    // Looks the form up by name, since the selector may list only some of the forms and its
    // position is then not the index in editorModes. With equal names the first wins; a text that
    // matches none changes nothing.
    for (int i = 0; i < editorModesCount; ++i) {
        if (Options.editorModes[i].name == text) {
            Options.editorInterfaceMode = i;
            setEditorInterfaceMode();
            // The counts and checks follow the rows now shown.
            editorTextChanged();
            return;
        }
    }
}

// The common recount after a change of text, form or tab. It stores the counts in State, refills
// the service fields that are not left to the operator, and ends with the checks, which read those
// counts.
void FormMain::editorTextChanged()
{
    // Change signals can arrive while the window is still being built, before the widgets read
    // below are ready.
    if (!interfaceCreated)
        return;
    const editor::Fields f = editorFields();
    const QString counted = editor::countedText(f, editorText->toPlainText());
    State.editorWordsCount = CUtils::WordsCount(counted);
    State.editorCharsCount = counted.size();

    // A words field containing "$" is never overwritten by the count; closeEvent() keeps such a
    // text in Options for later.
    if (refilled(editorWords) && !editorWords->text().contains(QLatin1Char('$')))
        editorWords->setText(QString::number(State.editorWordsCount));
    // For 5 March, 14:07 this gives "05/03 1407"; the other time field below leaves the month out:
    // "05 1407".
    if (refilled(editorTime))
        editorTime->setText(Time.now.toString(QStringLiteral("dd/MM hhmm")));
    if (refilled(editorFWords))
        editorFWords->setText(editor::fWordsText(State.editorWordsCount, State.editorCharsCount));
    if (refilled(editorFTime))
        editorFTime->setText(Time.now.toString(QStringLiteral("dd hhmm")));
    editorCheckInterface();
}

// Judges the form from the counts already in State without recounting, so the index and category
// handlers can call it directly. After a change of the body editorTextChanged() has to run first,
// or the verdict rests on old counts.
void FormMain::editorCheckInterface()
{
    const bool categoryShown = shown(editorCategoryRow);
    // Kept so that showNewWarnings() can tell a warning that has just come up from one that was
    // already standing.
    const QString indexWarningBefore = editorIndexWarning->text();
    const QString sizeWarningBefore = editorSizeWarning->text();
    const editor::Check c = editor::checkEditor(
        categoryShown, Options.editorDisableSizeLimit, State.editorWordsCount,
        State.editorCharsCount, editorCategory->currentText(), editorIndex->text());
    if (categoryShown) {
        editorSizeWarning->setText(c.sizeWarning);
        if (c.indexValid) {
            editorIndex->setPalette(QApplication::palette(editorIndex));
        } else {
            // Black text is set along with the yellow base, so that the index stays readable under
            // a theme with light text.
            QPalette yellow = editorIndex->palette();
            yellow.setColor(QPalette::Base, Qt::yellow);
            yellow.setColor(QPalette::Text, Qt::black);
            editorIndex->setPalette(yellow);
        }
        // Without the flag the present warning stays, including one written by
        // editorSendEditorText().
        if (c.setIndexWarning)
            editorIndexWarning->setText(c.indexWarning);
    } else {
        editorIndexWarning->clear();
        editorSizeWarning->clear();
    }
    showNewWarnings(indexWarningBefore, sizeWarningBefore);

    // The buttons go by the raw length of the body, and sending also needs the check's consent. A
    // send button switched off after a successful send comes back here with the next check.
    const int length = editorText->toPlainText().size();
    buttonEditorClear->setEnabled(length > 0);
    buttonEditorPrint->setEnabled(length > 0);
    buttonEditorSave->setEnabled(length > 0);
    buttonEditorSend->setEnabled(length > 0 && c.maySend);

    QString info;
    if (editorText->hasFocus())
        info = QString::number(editorText->cursorLine()) + QLatin1Char(':')
               + QString::number(editorText->cursorPos()) + QStringLiteral(" | ");
    info += QString::number(length) + QLatin1Char('/') + QString::number(State.editorCharsCount)
            + QStringLiteral(" | ");
    editorInfo->setText(info);
}

// A warning that comes up is scrolled into view where the rows around the body scroll (a large
// font), and so is the row whose field it names; a row the operator is typing in stays.
void FormMain::showNewWarnings(const QString &indexBefore, const QString &sizeBefore)
{
    const QWidget *focus = QApplication::focusWidget();
    const auto typingIn = [focus](const RowsScroll *area) { return focus && area->isAncestorOf(focus); };
    // New means not empty and different from before: a warning that stays the same from key to key
    // scrolls its row into view once, not at each key.
    const bool newIndex = !editorIndexWarning->text().isEmpty() && editorIndexWarning->text() != indexBefore;
    const bool newSize = !editorSizeWarning->text().isEmpty() && editorSizeWarning->text() != sizeBefore;
    // The warnings' row stays in view while a warning shows (its top where it is the higher).
    const bool warned = !editorIndexWarning->text().isEmpty() || !editorSizeWarning->text().isEmpty();
    editorRowsBelow->holdRow(warned ? editorInfoRow : nullptr);
    if ((newIndex || newSize) && !typingIn(editorRowsBelow))
        editorRowsBelow->showRow(editorInfoRow);
    // The index's row stays whole in view while its warning shows (a font change, a new form).
    editorRowsAbove->holdRow(editorIndexWarning->text().isEmpty() ? nullptr : editorCategoryRow);
    if (newIndex && !typingIn(editorRowsAbove))
        editorRowsAbove->showRow(editorCategoryRow);
}

void FormMain::editorIndexChanged(const QString &)
{
    editorCheckInterface();
}

void FormMain::editorCategoryChanged(const QString &text)
{
    // Lowering the limit from 7 to 6 also cuts an index already typed, as QLineEdit does with text
    // over its limit.
    if (text.contains(QStringLiteral("Ц"))) {
        editorIndex->setMaxLength(7);
        editorIndex->setPlaceholderText(QStringLiteral("000=000"));
    } else {
        editorIndex->setMaxLength(6);
        editorIndex->setPlaceholderText(QStringLiteral("000000"));
    }
    // The index rule depends on the category.
    editorCheckInterface();
}

namespace {
// With replace set, nonTlgCharReplace() runs before the cleaning, which therefore sees the
// substitutes and not the typed characters. The field is set only on a difference, sparing the
// cursor and a needless change signal.
void cleanField(QLineEdit *field, bool replace)
{
    const QString text = field->text();
    const QString cleaned = QStringClearForEditorNonMTK2(replace ? nonTlgCharReplace(text) : text);
    if (cleaned != text)
        field->setText(cleaned);
}
} // namespace

void FormMain::editorFromEditingFinished()
{
    cleanField(editorFrom, true);
}

void FormMain::editorServiceMarksEditingFinished()
{
    cleanField(editorServiceMarks, true);
    editorTextChanged();
}

void FormMain::editorToEditingFinished()
{
    cleanField(editorTo, true);
    editorTextChanged();
}

void FormMain::editorPScriptEditingFinished()
{
    // This field alone is cleaned without the replacement step.
    cleanField(editorPScript, false);
    editorTextChanged();
}

void FormMain::editorOperatorListChanged(const QString &text)
{
    if (!Options.useOperators) {
        Options.lastOperator.clear();
        return;
    }
    // Choosing the same operator again neither repeats the log line nor overwrites a signature
    // edited by hand.
    if (text == Options.lastOperator)
        return;
    // Only a real name goes into the signature field; with "-" or an empty entry the field keeps
    // its text.
    if (!text.isEmpty() && text != QLatin1String("-")) {
        Log.addCacheServiceString(QStringLiteral("Оператор: ") + text, ProtocolInfo, true);
        editorPScript->setText(text);
    } else {
        Log.addCacheServiceString(QStringLiteral("Оператор не указан "), ProtocolInfo, true);
    }
    Options.lastOperator = text;
}

// On entry the box has its new state while the body is still in the old form, so this must run
// once per switch: a second call would convert converted text. The line limits change first, so
// the new text is set under the rules of its own mode.
void FormMain::setEditorCryptoMode()
{
    const QString plain = editorText->toPlainText();
    const bool crypto = editorCheckBoxCrypto->isChecked();
    setEditorLineLimits(!crypto);
    editorText->setPlainText(crypto ? editor::toCryptoText(plain) : editor::fromCryptoText(plain));
}

void FormMain::setEditorLineLimits(bool limited)
{
    // Word wrap depends on the width limit: editorWordWrap has no effect while
    // editorEnableStringWidth is off or a cryptogram is edited.
    const bool on = limited && Options.editorEnableStringWidth;
    editorText->setMaxLineLength(on ? Options.editorStringWidth : 0);
    editorText->wordWrap = on && Options.editorWordWrap;
}

void FormMain::editorClear()
{
    editorTime->setText(Time.now.toString(QStringLiteral("dd/MM hhmm")));
    editorTime->setBlocked();
    // This also removes a "$" text, so the next recount may fill the field again.
    editorWords->setText(QStringLiteral("0"));
    editorWords->setBlocked();
    if (Options.editorEmptyToOnClear) {
        editorTo->clear();
        editorFTo->clear();
    }
    // One step that Ctrl+Z in the body takes back; the keyboard goes to the body.
    QTextCursor all(editorText->document());
    all.select(QTextCursor::Document);
    all.removeSelectedText();
    if (Options.editorEmptyPScriptOnClear)
        editorPScript->clear();
    editorText->setFocus();
}

void FormMain::editorPrintText()
{
    printTextDialog(getEditorTextForSend());
}

void FormMain::editorToPrf()
{
    CPerforatorOutDialog dialog(this);
    // Only the body goes to the perforator, without the rows of the form.
    dialog.Print(getEditorText());
}

void FormMain::editorFromPrf()
{
    CPerforatorInDialog dialog(this);
    dialog.setReadText(tapeTextKept);
    // What it holds is kept for the next time until it is in the body: "Очистить" empties it.
    if (dialog.exec() == 1 && editorBodyMayBeReplaced()) {
        // Reached only after the operator agreed to lose the old body; a refusal takes the other
        // branch, like a cancelled dialog, and the tape text is kept.
        tapeTextKept.clear();
        setEditorText(dialog.getData());
    } else {
        tapeTextKept = dialog.getData();
    }
}

bool FormMain::editorBodyMayBeReplaced()
{
    // An empty body is replaced without a question; spaces or blank lines alone already count as
    // text.
    return editorText->toPlainText().isEmpty()
           || CPrompt::current().question(this, QStringLiteral("ЛОРВИ|Редактор"),
                                          QStringLiteral("Заменить текст в редакторе?"));
}

void FormMain::sendToEditor()
{
    selectedTextToEditor(sendSelectedText, sendCheckBoxRegisters);
}

void FormMain::inputToEditor()
{
    selectedTextToEditor(inputSelectedText, inputCheckBoxRegisters);
}

void FormMain::outputToEditor()
{
    selectedTextToEditor(outputSelectedText, outputCheckBoxRegisters);
}

void FormMain::searchToEditor()
{
    // The search passes no register box, so its text goes into the editor with the registers left
    // in.
    selectedTextToEditor(searchSelectedText, nullptr);
}

void FormMain::selectedTextToEditor(const QString &text, const QCheckBox *registers)
{
    if (!editorBodyMayBeReplaced())
        return;
    // Registers are removed only when there is a box and it is unchecked. The box is read after
    // the question, and a refusal has already left both the body and the tab as they were.
    setEditorText(registers && !registers->isChecked() ? CUtils::removeRegisters(text) : text);
    tabWidget->setCurrentIndex(editorTabIndex);
}

void FormMain::slotEditorSMarksCustomMenuRequested(const QPoint &pos)
{
    editorMarksMenu->popup(editorServiceMarks->mapToGlobal(pos));
}

void FormMain::slotEditorSMarksCustomMenuTriggered(QAction *action)
{
    // The chosen mark replaces the whole field; it is not added to the marks already there.
    editorServiceMarks->setText(action->text());
}

void FormMain::slotEditorCustomMenuRequested(const QPoint &pos)
{
    actionEditorCut->setEnabled(true);
    actionEditorCopy->setEnabled(true);
    actionEditorTransliterate->setEnabled(true);
    const QMimeData *clip = QApplication::clipboard()->mimeData();
    // Paste is offered only for a clipboard with text; the pointer is tested first because it can
    // be null.
    actionEditorPaste->setEnabled(clip && clip->hasText());
    // The request comes in the coordinates of the body's viewport.
    editorMenu->popup(editorText->viewport()->mapToGlobal(pos));
}

void FormMain::slotEditorCut()
{
    editorText->cut();
}

void FormMain::slotEditorCopy()
{
    editorText->copy();
}

void FormMain::slotEditorPaste()
{
    editorText->paste();
}

void FormMain::slotEditorTransliterate()
{
    if (!CPrompt::current().question(this, QStringLiteral("ЛОРВИ|Редактор"),
                                     QStringLiteral("Произвести транслитерацию текста?")))
        return;
    editorText->setPlainText(QStringTransliterate(editorText->toPlainText()));
}
