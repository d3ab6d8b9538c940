/*
 * Shows a book of text rows in a sortable table, lets the operator edit it and, in select mode,
 * hands one row's number back in resultText. A subclass describes the book in Setup, calls fill()
 * with the rows and gives the column widths to sizeColumns(). Edits pass through BookTable and
 * itemChanged(), which cleans them, and every way of changing text or removing a row sets
 * modified. Selecting and closing both commit an open cell editor first and then, if modified is
 * set, ask whether to store the book and write the settings.
 */
#include "dialogs/CTableBookDialog.h"

#include "core/COptions.h"
#include "core/CUtilsSKK.h"
#include "platform/CPrompt.h"
#include "widgets/QFlowLayout1.h"
#include "widgets/screenRoom.h"
#include "widgets/textSize.h"

#include <QAbstractItemDelegate>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMetaProperty>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

#include <functional>

namespace {

// A new cell typed into the sorted column whose row then moves is reported by the table as a
// new layout only, without cellChanged: each commit that changes a cell's text says so itself.
class BookTable : public QTableWidget
{
public:
    BookTable(int rows, int columns, std::function<void()> edited)
        : QTableWidget(rows, columns), edited(std::move(edited))
    {
    }

    // The column of the last commit, taken while the edited cell is still the current one
    // (Tab and Shift+Tab move on before the editor's close is reported); -1 once used.
    int committedColumn = -1;

protected:
    // The old text is read before the base class commits, since sorting may move the row at once
    // and the current index would then give something else. The new text comes from the editor's
    // user property, which for a line edit is its text. An editor without such a property counts
    // as unchanged.
    void commitData(QWidget *editor) override
    {
        committedColumn = currentColumn();
        const QString before = currentIndex().data(Qt::EditRole).toString();
        const QMetaProperty text = editor->metaObject()->userProperty();
        const QString after = text.isValid() ? text.read(editor).toString() : before;
        QTableWidget::commitData(editor);
        if (after != before)
            edited();
    }

private:
    std::function<void()> edited;
};

} // namespace

// The signals are not connected here but at the end of fill(). buttonSelect exists only when the
// setup gives it a caption, so each later use tests it for null.
CTableBookDialog::CTableBookDialog(QWidget *parent, const Setup &s) : QDialog(parent), setup(s)
{
    setWindowTitle(setup.title);

    auto *layout = new QVBoxLayout;
    setLayout(layout);

    auto *top = new QFlowLayout1; // wraps where the dialog is narrower (a large font)
    checkBoxEditing = new QCheckBox(QStringLiteral("Разрешить редактирование"));
    top->addWidget(checkBoxEditing);
    top->addStretch();
    buttonAddRow = new QPushButton(QStringLiteral("Добавить строку"));
    buttonRemoveRow = new QPushButton(QStringLiteral("Удалить строку"));
    for (QPushButton *b : {buttonAddRow, buttonRemoveRow}) {
        b->setEnabled(false);
        b->setVisible(false);
        top->addWidget(b);
    }
    top->addStretch();
    layout->addLayout(top);

    // The table is always a BookTable, which sizeColumns() relies on in its cast.
    table = new BookTable(0, setup.columns.size(), [this] { modified = true; });
    table->setHorizontalHeaderLabels(setup.columns);
    table->setSelectionBehavior(setup.rowSelection ? QAbstractItemView::SelectRows
                                                   : QAbstractItemView::SelectItems);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(table);

    auto *bottom = new QHBoxLayout;
    if (!setup.selectCaption.isEmpty()) {
        buttonSelect = new QPushButton(setup.selectCaption);
        buttonSelect->setVisible(false);
        bottom->addWidget(buttonSelect);
    }
    bottom->addStretch();
    buttonClose = new QPushButton(QStringLiteral("Закрыть"));
    bottom->addWidget(buttonClose);
    layout->addLayout(bottom);

    // With the filter the dialog sees the table's keys before the table does, which the Ctrl
    // shortcuts in eventFilter() need.
    table->installEventFilter(this);
    setResult(0);
}

CTableBookDialog::~CTableBookDialog()
{
    // An editor left open (Tab opens the next cell's) closes with the table, after this part of
    // the dialog is gone: its commit and close reach nothing here.
    table->itemDelegate()->disconnect(this);
    table->disconnect(this);
}

// One pass of checkCallNumber() may leave something that the next would change: "12-345,6" becomes
// "12345,6" and then "123456", as the comma no longer has six characters before it. The loop ends
// only when a pass returns its input, so checkCallNumber() must settle for any text.
QString CTableBookDialog::normalisedNumbers(const QString &text)
{
    QString current = text;
    for (;;) {
        QString next;
        CUtilsSKK::checkCallNumber(current, next);
        if (next == current)
            return current;
        current = next;
    }
}

// Returns the first number of five characters or fewer in a list, or an empty string.
// "111111,22,333333" gives "22". A single number is no list and passes at any length, and so does
// "22,", because empty parts are skipped.
QString CTableBookDialog::shortNumberInList(const QString &numbers)
{
    const QStringList parts = numbers.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (parts.size() < 2)
        return QString();
    for (const QString &n : parts)
        if (n.size() <= 5)
            return n;
    return QString();
}

// A cell nobody has filled has no item, for example in a row just added, and reads as empty text.
// hasCell() tells it apart from a cell whose text is empty.
QString CTableBookDialog::cellText(int row, int column) const
{
    const QTableWidgetItem *item = table->item(row, column);
    return item ? item->text() : QString();
}

bool CTableBookDialog::hasCell(int row, int column) const
{
    return table->item(row, column) != nullptr;
}

// Meant to be called once: a second call would connect every signal again, and each slot would run
// twice. A row shorter than the column list leaves its last cells without items; fields beyond the
// columns are ignored.
void CTableBookDialog::fill(const QList<QStringList> &rows)
{
    // With sorting on, a row could move as soon as its first cell is set, and the next setItem(r,
    // c) would land in another row.
    table->setSortingEnabled(false);
    table->setRowCount(rows.size());
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < setup.columns.size() && c < rows[r].size(); ++c) {
            QString text = rows[r][c];
            if (c == setup.numberColumn)
                text = normalisedNumbers(text);
            table->setItem(r, c, new QTableWidgetItem(text));
        }
    }
    table->setSortingEnabled(true);
    table->sortByColumn(0, Qt::DescendingOrder);

    // Connected only after the rows are in and sorted, so that filling the table does not set
    // modified.
    connect(checkBoxEditing, &QCheckBox::stateChanged, this,
            &CTableBookDialog::editingStateChanged);
    connect(buttonAddRow, &QPushButton::pressed, this, &CTableBookDialog::addRow);
    connect(buttonRemoveRow, &QPushButton::pressed, this, &CTableBookDialog::removeRow);
    if (buttonSelect)
        connect(buttonSelect, &QPushButton::pressed, this, &CTableBookDialog::slotSelect);
    connect(buttonClose, &QPushButton::pressed, this, &QWidget::close);
    connect(table, &QTableWidget::cellChanged, this, &CTableBookDialog::cellChanged);
    connect(table, &QTableWidget::itemSelectionChanged, this,
            &CTableBookDialog::selectionChanged);
    connect(table, &QTableWidget::cellDoubleClicked, this, &CTableBookDialog::cellDoubleClicked);
    connect(table, &QTableWidget::itemChanged, this, &CTableBookDialog::itemChanged);
}

// With widths {20, -1} the first column takes 20 characters, or its caption's width if that is
// more. The second is sized to its contents, and so is any column past the end of the list.
void CTableBookDialog::sizeColumns(const QList<int> &widthChars, const QSize &least)
{
    keepSize(table, "columns", [widthChars](QWidget *w) {
        auto *t = static_cast<QTableWidget *>(w);
        QHeaderView *header = t->horizontalHeader();
        for (int c = 0; c < t->columnCount(); ++c) {
            const int chars = c < widthChars.size() ? widthChars.at(c) : -1;
            if (chars < 0) // the contents and the caption
                t->resizeColumnToContents(c);
            else
                t->setColumnWidth(c, qMax(txtGUIWidth(t, chars), header->sectionSizeHint(c)));
        }
    });
    resize(columnsSize(least));
    // A cell the operator enters shows whole at once: its column widens to it (never narrower),
    // and the window with it as far as the screen allows. (Taken when the edit closes: an entry
    // in a new row that the sorting moves raises no change of its item.)
    connect(table->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this, least] {
        auto *book = static_cast<BookTable *>(table);
        const int column = book->committedColumn;
        // Reset at once, so an edit closed without a commit, as with Escape, finds -1 and leaves
        // the widths alone.
        book->committedColumn = -1;
        if (column < 0)
            return;
        // Sizing to the contents may also narrow the column, so the old width is put back then: at
        // 200 pixels, contents of 150 leave 200, while contents of 260 widen it and the window is
        // sized again. expandedTo() keeps a window the operator has made larger.
        const int width = table->columnWidth(column);
        table->resizeColumnToContents(column);
        if (table->columnWidth(column) <= width) {
            table->setColumnWidth(column, width);
            return;
        }
        resize(size().expandedTo(columnsSize(least)));
    });
}

// Adds up the columns, the row header, both frame edges and a vertical scroll bar, counted even
// when it is not showing. With 600 + 30 + 2 + 16 and margins of 9 on each side that is 666: a
// least width of 500 gives 666, one of 800 stays 800. The height is simply the least height.
QSize CTableBookDialog::columnsSize(const QSize &least) const
{
    const QMargins m = layout()->contentsMargins();
    const QHeaderView *header = table->horizontalHeader();
    const int columns = header->length() + table->verticalHeader()->sizeHint().width() + 2 * table->frameWidth()
                        + table->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, table);
    return boundedToScreen(QSize(qMax(least.width(), columns + m.left() + m.right()), least.height()), this);
}

// selectMode is set by the caller after construction, so the button's visibility can be settled
// only when the dialog is shown.
void CTableBookDialog::showEvent(QShowEvent *event)
{
    if (buttonSelect) {
        buttonSelect->setVisible(selectMode);
        buttonSelect->setEnabled(table->currentRow() >= 0);
    }
    QDialog::showEvent(event);
}

void CTableBookDialog::editingStateChanged(int state)
{
    if (state != 0) {
        // A double click is not among the triggers: in select mode it picks the row, see
        // cellDoubleClicked().
        table->setEditTriggers(QAbstractItemView::SelectedClicked
                               | QAbstractItemView::EditKeyPressed
                               | QAbstractItemView::AnyKeyPressed);
        buttonAddRow->setEnabled(true);
        buttonAddRow->setVisible(true);
        buttonRemoveRow->setVisible(true);
    } else {
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        buttonAddRow->setEnabled(false);
        buttonAddRow->setVisible(false);
        buttonRemoveRow->setEnabled(false);
        buttonRemoveRow->setVisible(false);
    }
}

// Ctrl+Insert and Ctrl+Delete act only while editing is allowed, and Ctrl+E only turns editing on.
// The modifiers must be exactly Ctrl, so Ctrl+Shift passes by. Returning true keeps a handled key
// from the table, which would otherwise see it as well.
bool CTableBookDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == table && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->modifiers() == Qt::ControlModifier) {
            const bool editing = checkBoxEditing->isChecked();
            switch (key->key()) {
            case Qt::Key_Insert:
                if (editing) {
                    addRow();
                    return true;
                }
                break;
            case Qt::Key_Delete:
                if (editing) {
                    removeRow();
                    return true;
                }
                break;
            case Qt::Key_E:
                if (!editing) {
                    checkBoxEditing->setChecked(true);
                    return true;
                }
                break;
            default:
                break;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CTableBookDialog::addRow()
{
    // A new row stands unsorted where it was put until one of its cells is edited.
    table->insertRow(table->currentRow() + 1);
}

// Removing a row raises no cellChanged, so modified is set here. Only the current row goes, even
// when several are selected.
void CTableBookDialog::removeRow()
{
    const int row = table->currentRow();
    if (row < 0)
        return;
    modified = true;
    table->removeRow(row);
}

void CTableBookDialog::selectionChanged()
{
    const bool current = table->currentRow() >= 0;
    buttonRemoveRow->setEnabled(current && checkBoxEditing->isChecked());
    if (buttonSelect) {
        buttonSelect->setVisible(selectMode);
        buttonSelect->setEnabled(current);
    }
}

void CTableBookDialog::cellChanged(int, int)
{
    modified = true;
}

// Each run makes one pass and a changed text starts the next, so a typed number settles as in
// normalisedNumbers(). In a text column "a|b" becomes "a/b", and the second run finds nothing more
// to change.
void CTableBookDialog::itemChanged(QTableWidgetItem *item)
{
    const int column = item->column();
    const QString text = item->text();
    QString wanted = text;
    if (column == setup.numberColumn) {
        CUtilsSKK::checkCallNumber(text, wanted);
    } else if (setup.textColumns.contains(column)) {
        // The book is stored with "|" between the fields.
        wanted.replace(QLatin1Char('|'), QLatin1Char('/'));
    }
    // The replacement raises itemChanged again, which cleans what is still left.
    if (wanted != text)
        item->setText(wanted);
}

// Any cell of the row will do, since the result is always taken from the number column. A
// numberColumn below zero stands for a book without numbers, where a double click picks nothing.
void CTableBookDialog::cellDoubleClicked(int row, int)
{
    if (!buttonSelect || !selectMode || setup.numberColumn < 0)
        return;
    if (!hasCell(row, setup.numberColumn))
        return;
    resultText = cellText(row, setup.numberColumn);
    done(1);
}

// On false resultText is untouched, and slotSelect() leaves the dialog open.
bool CTableBookDialog::pick()
{
    const int row = table->currentRow();
    if (row < 0 || !hasCell(row, setup.numberColumn))
        return false;
    resultText = cellText(row, setup.numberColumn);
    return true;
}

void CTableBookDialog::commitOpenEditor()
{
    // The view hands out the editor of a cell being edited as that cell's widget.
    QWidget *editor = table->indexWidget(table->currentIndex());
    if (!editor)
        return;
    QAbstractItemDelegate *delegate = table->itemDelegate();
    // The view listens to these two signals of its delegate, so emitting them ends the edit as the
    // operator would. The commit has to come first, while the editor still holds the text; NoHint
    // keeps the view from opening the next cell.
    emit delegate->commitData(editor);
    emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void CTableBookDialog::slotSelect()
{
    // A number still being typed has to reach its cell before pick() reads it, and has to set
    // modified before that is tested below.
    commitOpenEditor();
    if (!pick())
        return;
    // "111111,22,333333" would go out as "111111,22333333": a number nobody picked.
    const QString shortNumber = shortNumberInList(resultText);
    if (!shortNumber.isEmpty()) {
        resultText.clear();
        CPrompt::current().warning(
            this, setup.questionTitle,
            QStringLiteral("Номер ") + shortNumber
                + QStringLiteral(" короче шести знаков: в перечне номеров через запятую он не "
                                 "может стоять. Исправьте номер или выберите без него."));
        return;
    }
    // done() does not pass through closeEvent(), so the question about changes is asked here. The
    // pick stands whatever the answer is.
    if (modified)
        askForSave();
    done(1);
}

// Declining leaves modified set and the stored book as it was. store() has to run before
// Options.Save(), so that the file is written with the new rows. A failed write only warns:
// modified is already cleared, and the question does not come again for the same changes.
void CTableBookDialog::askForSave()
{
    if (!CPrompt::current().question(this, setup.questionTitle,
                                     QStringLiteral("Сохранить изменения?")))
        return;
    store();
    modified = false;
    // Saved means on disk: the settings file is written now, not only at exit.
    if (!Options.Save())
        CPrompt::current().warning(
            this, setup.questionTitle,
            QStringLiteral("Не удалось записать файл настроек ") + Options.iniFilePath()
                + QStringLiteral(".\nИзменения действуют до выхода из программы; при выходе запись "
                                 "будет повторена."));
}

void CTableBookDialog::closeEvent(QCloseEvent *event)
{
    // An edit still open sets modified only once it is committed, so this comes before the test.
    // The window closes after the question whatever the answer is.
    commitOpenEditor();
    if (modified)
        askForSave();
    QDialog::closeEvent(event);
}
