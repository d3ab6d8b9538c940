/*
 * Measures the widgets of a live window against a screen size and returns a line of text for each
 * fault found: controls out of reach, captions and cells that are cut, and scrolling that the
 * screen's room makes needless. reachProblems shrinks a window larger than the screen, then runs
 * the same checks on the page shown and on the other pages of its visible tab widgets. The
 * functions that judge one widget return an empty string for no fault; the checks put the page's
 * name before a fault and pass it to report, which drops repeats. Geometry is read after settle
 * has let pending layouts run, so a new size or page must be followed by settle before anything is
 * measured.
 */
#include "reach.h"

#include "mainwindow/FormMain.h"
#include "widgets/EditorBody.h"
#include "widgets/PageScroll.h"
#include "widgets/StatusPanel.h"
#include "widgets/screenRoom.h"
#include "widgets/textSize.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>

namespace {

// The raw text, with its line breaks and ampersands still in it. A widget of another kind gives a
// null string, which describe takes as nothing to quote.
QString caption(const QWidget *w)
{
    if (const auto *b = qobject_cast<const QAbstractButton *>(w))
        return b->text();
    if (const auto *l = qobject_cast<const QLabel *>(w))
        return l->text();
    if (const auto *g = qobject_cast<const QGroupBox *>(w))
        return g->title();
    if (const auto *e = qobject_cast<const QLineEdit *>(w))
        return e->text();
    if (const auto *c = qobject_cast<const QComboBox *>(w))
        return c->currentText();
    return QString();
}

QString describe(const QWidget *w)
{
    // Without an object name the class name stands in, so a nameless button reads as QPushButton
    // "Save all". simplified() folds line breaks into spaces, which keeps a problem on one line.
    // Two nameless widgets of the same class and caption read the same, and report then merges
    // their equal faults.
    QString text = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                             : w->objectName();
    const QString c = caption(w).simplified();
    if (!c.isEmpty())
        text += QStringLiteral(" \"") + c.left(40) + QLatin1Char('"');
    return text;
}

// The scroll area whose contents widget w is, or null.
QScrollArea *scrollAreaOf(const QWidget *w)
{
    // A QScrollArea makes its contents widget a child of its viewport, so the area is the
    // grandparent of the contents.
    const QWidget *viewport = w->parentWidget();
    if (!viewport)
        return nullptr;
    auto *area = qobject_cast<QScrollArea *>(viewport->parentWidget());
    // The grandparent alone is not proof: another child of the viewport has the same one, so the
    // area must also name w as its widget.
    return area && area->widget() == w ? area : nullptr;
}

// Part of a composite control (the field of a spin box or combo box, the scroll bars and
// headers of a view, the arrows of a tab bar): checked as its whole.
bool isPart(const QWidget *w, const QWidget *window)
{
    // The walk ends below the window, so the kind of the window itself never makes its children
    // parts.
    for (const QWidget *p = w->parentWidget(); p && p != window; p = p->parentWidget()) {
        if (qobject_cast<const QAbstractSpinBox *>(p) || qobject_cast<const QComboBox *>(p)
            || qobject_cast<const QTabBar *>(p))
            return true;
        if (qobject_cast<const QAbstractScrollArea *>(p)) {
            const auto *area = qobject_cast<const QScrollArea *>(p);
            // A view that is not a QScrollArea has no contents widget here, so everything below it
            // is a part. Below a QScrollArea only what lies outside the contents is, such as the
            // viewport and the scroll bars.
            const QWidget *contents = area ? area->widget() : nullptr;
            if (!contents || !(contents == w || contents->isAncestorOf(w)))
                return true;
        }
    }
    return false;
}

// Plain containers are left out: a control inside one is checked by itself, and outOfReach
// measures it against the containers on the way up. Subclasses of the kinds listed count too.
bool isControl(const QWidget *w)
{
    return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QLabel *>(w)
           || qobject_cast<const QLineEdit *>(w) || qobject_cast<const QComboBox *>(w)
           || qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QAbstractScrollArea *>(w)
           || qobject_cast<const QGroupBox *>(w) || qobject_cast<const QTabBar *>(w)
           || qobject_cast<const QProgressBar *>(w) || qobject_cast<const QMenuBar *>(w)
           || qobject_cast<const QAbstractSlider *>(w);
}

// Why w is out of reach inside window, or empty.
QString outOfReach(QWidget *w, QWidget *window)
{
    // inner and rect are the piece that must be held at this level, rect being in inner's
    // coordinates. Once a parent holds it whole, the parent becomes the next piece. A button of
    // 80x24 at 300,10 in a panel 320 wide ends at 380, so it is reported against that panel.
    QWidget *inner = w;
    QRect rect(QPoint(0, 0), w->size());
    for (QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
        const QRect inParent(inner->mapTo(p, rect.topLeft()), rect.size());
        if (QScrollArea *area = scrollAreaOf(p)) {
            // Anywhere in the contents can be scrolled into view when the area scrolls that way.
            const QSize view = area->viewport()->size();
            // A view under 16 px either way counts as showing nothing, unless the contents fit in
            // it. Contents 10 px high pass in a view 12 px high and just as wide; contents 300 px
            // high do not.
            if ((view.width() < 16 || view.height() < 16) && !QRect(QPoint(0, 0), view).contains(QRect(QPoint(0, 0), p->size())))
                return QStringLiteral("in a scroll area showing nothing");
            if (p->width() > view.width() && area->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
                return QStringLiteral("in a scroll area that cannot scroll sideways");
            if (p->height() > view.height() && area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
                return QStringLiteral("in a scroll area that cannot scroll down");
            // From here the whole area has to be held by what surrounds it. Setting p to the area
            // skips the viewport, and the loop's own step then moves on to the area's parent;
            // inner must change with it, because mapTo needs an ancestor of inner.
            inner = area;
            rect = QRect(QPoint(0, 0), area->size());
            p = area;
            // The loop's condition does not know the window, so without this a window that is
            // itself a scroll area would be passed and its parents measured.
            if (p == window)
                break;
            continue;
        }
        // Touching the edges is allowed. A widget of size 0x0 gives a null rectangle, which
        // contains() never accepts, so it is reported as well.
        if (!p->rect().contains(inParent))
            return QStringLiteral("at %1,%2 %3x%4 outside %5 (%6x%7)")
                .arg(inParent.x())
                .arg(inParent.y())
                .arg(inParent.width())
                .arg(inParent.height())
                .arg(describe(p))
                .arg(p->width())
                .arg(p->height());
        inner = p;
        rect = QRect(QPoint(0, 0), p->size());
        if (p == window)
            break;
    }
    return QString();
}

// Fields for values of at most so many characters show their longest value whole; longer ones
// (lists of numbers, free lines of text) may scroll in their field.
const int longestWhole = 32;

int textWidth(const QWidget *w, const QString &text)
{
    QString t = text;
    // The ampersand marks the shortcut letter and takes no room when drawn: "&Save" is measured as
    // "Save".
    t.remove(QLatin1Char('&'));
    return w->fontMetrics().horizontalAdvance(t);
}

// Why w's caption or contents are cut, or empty.
QString cut(const QWidget *w)
{
    // Each kind has its own measure of what it needs. A kind without a branch, such as a tool
    // button, a slider or a menu bar, falls through to the empty result.
    const QSize size = w->size();
    // An exact fit passes, and one side too small is enough to fail: 80x20 against a need of 84x16
    // is cut.
    auto tooSmall = [&](const QSize &need) {
        if (size.width() >= need.width() && size.height() >= need.height())
            return QString();
        return QStringLiteral("cut: %1x%2, needs %3x%4")
            .arg(size.width())
            .arg(size.height())
            .arg(need.width())
            .arg(need.height());
    };
    if (const auto *b = qobject_cast<const QPushButton *>(w)) {
        if (b->text().isEmpty())
            return QString();
        // The need is built from the text and not taken from sizeHint(), which adds the style's
        // padding: a button below its hint can still show its caption whole. Text of 40 px with an
        // icon 16 px wide needs 40 + 20 + 6 = 66 px.
        const int icon = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
        return tooSmall(QSize(textWidth(b, b->text()) + icon + 6, b->fontMetrics().height()));
    }
    if (qobject_cast<const QCheckBox *>(w) || qobject_cast<const QRadioButton *>(w)) {
        if (static_cast<const QAbstractButton *>(w)->text().isEmpty())
            return QString();
        // a caption that wraps: its longest word, its lines at the box's width
        if (w->hasHeightForWidth())
            return tooSmall(QSize(w->minimumSizeHint().width(), w->heightForWidth(w->width())));
        return tooSmall(w->sizeHint());
    }
    if (const auto *l = qobject_cast<const QLabel *>(w)) {
        // A label that wraps has no single width at which its text is whole, so it is not judged
        // here.
        if (l->text().isEmpty() || l->wordWrap())
            return QString();
        return tooSmall(l->minimumSizeHint());
    }
    if (const auto *g = qobject_cast<const QGroupBox *>(w)) {
        if (g->title().isEmpty())
            return QString();
        // The height of 0 always passes, so only the width of the title counts.
        return tooSmall(QSize(textWidth(g, g->title()) + 8, 0));
    }
    if (const auto *e = qobject_cast<const QLineEdit *>(w)) {
        // In the other echo modes the field shows something else than its text, or nothing, so the
        // width of the text says nothing.
        if (e->echoMode() != QLineEdit::Normal)
            return QString();
        // A field of a fixed width holds its longest value.
        if (e->maxLength() <= longestWhole && e->minimumWidth() == e->maximumWidth()) {
            // Zeros stand in for the longest value: a maximum length of 6 is measured as 000000.
            // This comes before the test for an empty text, so a field is judged by what it may
            // have to hold even while it is empty. Fields left at Qt's default maximum length are
            // far above longestWhole and skip it.
            const QString longest(e->maxLength(), QLatin1Char('0'));
            if (e->width() < fieldWidthFor(e, longest))
                return QStringLiteral("cut: %1 wide, its longest value (%2 digits) needs %3")
                    .arg(e->width())
                    .arg(e->maxLength())
                    .arg(fieldWidthFor(e, longest));
        }
        if (e->text().isEmpty())
            return QString();
        // Now the value held at the moment, for fields that can change their width or take long
        // values too.
        const QMargins m = e->textMargins();
        return tooSmall(QSize(textWidth(e, e->text()) + m.left() + m.right() + 8, e->fontMetrics().height()));
    }
    if (const auto *c = qobject_cast<const QComboBox *>(w)) {
        // lineEdit() is null for a combo box that is not editable, so isEditable() has to be asked
        // first.
        if (c->isEditable() && c->lineEdit()->maxLength() <= longestWhole) {
            const QString longest(c->lineEdit()->maxLength(), QLatin1Char('0'));
            if (c->width() < comboWidthFor(c, longest))
                return QStringLiteral("cut: %1 wide, its longest value (%2 digits) needs %3")
                    .arg(c->width())
                    .arg(c->lineEdit()->maxLength())
                    .arg(comboWidthFor(c, longest));
        }
        // The file dialog's folder box shows a long path as far as it can.
        if (c->currentText().isEmpty() || c->objectName() == QLatin1String("lookInCombo"))
            return QString();
        // The style tells where the text field lies inside the box, without the frame and the
        // arrow. initFrom fills in only what all widgets share, so editable is set by hand.
        QStyleOptionComboBox option;
        option.initFrom(c);
        option.editable = c->isEditable();
        const QRect field = c->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                       QStyle::SC_ComboBoxEditField, c);
        // Two pixels short are let pass: a field 98 wide takes a text of 100, but not one of 101.
        if (field.width() + 2 < textWidth(c, c->currentText()))
            return QStringLiteral("cut: \"%1\" in a field %2 wide, needs %3")
                .arg(c->currentText())
                .arg(field.width())
                .arg(textWidth(c, c->currentText()));
        return QString();
    }
    // Qt builds this hint from the texts of the two ends of the range, so the box is judged by
    // more than its present value.
    if (qobject_cast<const QAbstractSpinBox *>(w))
        return tooSmall(w->minimumSizeHint());
    if (const auto *t = qobject_cast<const QTabBar *>(w)) {
        // With scroll buttons the tabs beyond the edge can still be reached.
        if (t->usesScrollButtons() || t->count() == 0)
            return QString();
        const QRect last = t->tabRect(t->count() - 1);
        // right() is the last pixel inside the tab, one less than its end. Tabs that end at pixel
        // 299 fit a bar 300 wide; in a bar 299 wide they are reported as 300 wide.
        if (last.right() >= t->width())
            return QStringLiteral("tabs %1 wide in a bar %2 wide without scroll buttons")
                .arg(last.right() + 1)
                .arg(t->width());
    }
    return QString();
}

// The text of a cell as the view shows it, and the width it needs there.
int cellNeed(const QTableView *view, const QModelIndex &index)
{
    // The delegate is asked for the width, so its margins are counted as well as the text. The
    // option is filled from the viewport, and the font is then set to the view's own.
    QStyleOptionViewItem option;
    option.initFrom(view->viewport());
    option.font = view->font();
    option.fontMetrics = view->fontMetrics();
    return view->itemDelegate(index)->sizeHint(option, index).width();
}

QString cellText(const QTableView *view, const QModelIndex &index)
{
    // displayText gives the wording that the delegate paints, with numbers and dates in the view's
    // locale. Other delegates fall back to the plain value.
    const auto *delegate = qobject_cast<const QStyledItemDelegate *>(view->itemDelegate(index));
    const QVariant value = index.data(Qt::DisplayRole);
    return delegate ? delegate->displayText(value, view->locale()) : value.toString();
}

// Cells of a list that are not shown whole: elided although the room beside them (right of the
// last column, and the columns that show nothing) would hold their text; with everyCell, every
// cell elided and every cell of the first column cut at the list's right edge.
QStringList elidedCells(const QTableView *view, bool everyCell)
{
    QStringList found;
    const QAbstractItemModel *m = view->model();
    if (!m)
        return found;
    // The limit keeps long lists quick. Rows after the first 200 are neither checked nor asked
    // whether a column is empty.
    const int rows = qMin(m->rowCount(), 200);
    const int columns = m->columnCount();
    const QHeaderView *header = view->horizontalHeader();
    // The room right of the last column at the present scroll position. In a view 500 wide,
    // columns of 420 leave 80; an empty column of 60 raises that to 140, so a cell that lacks 30
    // px is reported. Columns wider than the view make the value negative, and unless empty
    // columns make up for it no cell passes the test for free room.
    int free = view->viewport()->width() - (header->length() - header->offset());
    for (int c = 0; c < columns; ++c) {
        if (header->isSectionHidden(c))
            continue;
        bool empty = true;
        // Stops at the first cell with text. In a list without rows every column counts as empty,
        // which does no harm as there are no cells to judge.
        for (int r = 0; r < rows && empty; ++r)
            empty = cellText(view, m->index(r, c)).isEmpty();
        if (empty)
            free += header->sectionSize(c);
    }
    // The column at the left edge of the view, which need not be column 0 when columns were moved
    // or scrolled; below zero when there is none.
    const int first = header->logicalIndexAt(0);
    // How far that column could reach before the view's right edge. With 150 px in view, a cell
    // that needs 180 in a column of 200 is cut although the column itself is wide enough.
    const int inView = first < 0 ? 0 : view->viewport()->width() - header->sectionViewportPosition(first);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const QModelIndex index = m->index(r, c);
            const QString text = cellText(view, index);
            const int size = header->sectionSize(c);
            const int need = cellNeed(view, index);
            if (text.isEmpty() || header->isSectionHidden(c))
                continue;
            // An elided cell is reported here and not again by the branch below, so a cell gives
            // at most one line.
            if (need > size && (everyCell || need - size <= free))
                found << QStringLiteral("cell \"%1\" elided in a column %2 wide (needs %3) beside %4 px free")
                             .arg(text)
                             .arg(size)
                             .arg(need)
                             .arg(qMax(0, free));
            else if (everyCell && c == first && qMin(need, size) > inView)
                found << QStringLiteral("cell \"%1\" cut at the list's edge: %2 of its %3 px in view")
                             .arg(text)
                             .arg(inView)
                             .arg(qMin(need, size));
        }
    return found;
}

QStringList headerProblems(const QTableView *view, const QWidget *window, const QSize &screen)
{
    QStringList found;
    const QHeaderView *header = view->horizontalHeader();
    if (!header->isVisible() || !view->model())
        return found;
    for (int c = 0; c < header->count(); ++c) {
        const QString caption = header->model()->headerData(c, Qt::Horizontal).toString();
        if (header->isSectionHidden(c) || caption.isEmpty())
            continue;
        // The label's room as the header paints it: inside the header's margins, beside the sort
        // indicator where a click on the header sorts (any column may come to show it), the text
        // bold where the header highlights the selection's columns.
        QStyleOptionHeader option;
        option.initFrom(header);
        option.state |= QStyle::State_Horizontal;
        option.orientation = Qt::Horizontal;
        option.section = c;
        option.text = caption;
        // Only the width of the label's place is used, so the section can be laid at the origin.
        option.rect = QRect(0, 0, header->sectionSize(c), header->height());
        if (header->isSortIndicatorShown() && header->sectionsClickable())
            option.sortIndicator = QStyleOptionHeader::SortDown;
        const int room = header->style()->subElementRect(QStyle::SE_HeaderLabel, &option, header).width();
        QFont font = header->font();
        font.setBold(header->highlightSections());
        const int text = QFontMetrics(font).horizontalAdvance(caption);
        if (text > room)
            found << QStringLiteral("header \"%1\" cut: %2 px of text in %3").arg(caption).arg(text).arg(room);
    }
    // The width of the columns that the view has no room for. With 120 hidden, a window of 800
    // could grow to 920: a fault where the room is 1000, but not where it is 900.
    const int hidden = header->length() - view->viewport()->width();
    const int room = roomOnScreen(screen).width();
    if (view->horizontalScrollBar()->isVisible() && hidden > 0 && window->width() + hidden <= room)
        found << QStringLiteral("scrolls sideways (%1 px out of view) in a window %2 wide where the screen has room for %3")
                     .arg(hidden)
                     .arg(window->width())
                     .arg(room);
    return found;
}

// How much of w is in view: clipped by the scroll areas and widgets it lies in.
QSize inViewSize(const QWidget *w)
{
    // The bounding rectangle makes one size of a region that may be in pieces. Callers compare it
    // with the widget's own size: a button of 100x30 with 12 px scrolled out gives 100x18, so it
    // is not whole.
    return w->visibleRegion().boundingRect().size();
}

// What the operator must see without scrolling the page.
QStringList notInView(QWidget *window)
{
    QStringList found;
    // A tab page keeps its buttons in view (the editor's, a column whose parts give way, among them).
    for (PageScroll *scroll : window->findChildren<PageScroll *>()) {
        QWidget *page = scroll->widget();
        // Rows are meant to scroll, so a RowsScroll is left to its own checks further down.
        if (!page || !page->isVisible() || qobject_cast<RowsScroll *>(scroll))
            continue;
        // its buttons and the operator's choice beside them (not what scrolls in the rows)
        for (QWidget *b : page->findChildren<QWidget *>()) {
            if (!b->isVisible() || (!qobject_cast<QPushButton *>(b) && !qobject_cast<QComboBox *>(b)))
                continue;
            // One RowsScroll anywhere between the button and the page is enough to excuse it,
            // since it then scrolls with the rows.
            bool inRows = false;
            for (QWidget *p = b->parentWidget(); p && p != page; p = p->parentWidget())
                inRows = inRows || qobject_cast<RowsScroll *>(p);
            // Both directions are compared, though the message gives only the height.
            if (!inRows && inViewSize(b) != b->size())
                found << describe(b) + QStringLiteral(" not wholly in view: %1 of %2 px high shown")
                                           .arg(inViewSize(b).height())
                                           .arg(b->height());
        }
    }
    // The row a warning names is whole in view.
    if (auto *main = qobject_cast<FormMain *>(window))
        if (main->editorCategoryRow->isVisible() && !main->editorIndexWarning->text().isEmpty()
            && !main->editorRowsAbove->wholeRows().contains(main->editorCategoryRow))
            found << describe(main->editorCategoryRow)
                         + QStringLiteral(" not whole in view beside \"%1\"").arg(main->editorIndexWarning->text().trimmed());
    // Labels of the status panel have to be in view whole, as scrolling to them does not count.
    // Empty ones have nothing to show.
    for (StatusScroll *status : window->findChildren<StatusScroll *>())
        for (QLabel *l : status->findChildren<QLabel *>())
            if (l->isVisible() && !l->text().isEmpty() && inViewSize(l) != l->size())
                found << describe(l) + QStringLiteral(" of the status panel not wholly in view");
    for (RowsScroll *rows : window->findChildren<RowsScroll *>()) {
        if (!rows->isVisible())
            continue;
        // Asked only where there is a row to fit, so an area without one is not a fault.
        if (rows->rowToFit() && rows->wholeRows().isEmpty())
            found << describe(rows) + QStringLiteral(" shows no row whole: %1 px high").arg(rows->viewport()->height());
        // (a row higher than its area scrolls in it)
        for (QWidget *row : rows->cutRows())
            if (row->height() <= rows->viewport()->height())
                found << describe(row) + QStringLiteral(" cut at the edge of its rows: %1 of %2 px high shown")
                                         .arg(inViewSize(row).height())
                                         .arg(row->height());
    }
    for (EditorBody *body : window->findChildren<EditorBody *>()) {
        if (!body->isVisible())
            continue;
        // The viewport is measured and not the body, so the frame and scroll bars do not pass for
        // room for text.
        const int shown = inViewSize(body->viewport()).height();
        const int need = EditorBody::lines * body->fontMetrics().lineSpacing();
        if (shown < need)
            found << describe(body) + QStringLiteral(" shows %1 px of text, four lines need %2").arg(shown).arg(need);
    }
    return found;
}

// A problem line, once.
void report(const QString &line, QStringList &problems, QSet<QString> &seen)
{
    // The whole line is compared, with the page's name in it. A fault outside the tabs is
    // therefore listed again under the name of each page checked.
    if (!seen.contains(line)) {
        seen.insert(line);
        problems << line;
    }
}

void settle()
{
    // Laying out one level can post requests for the levels inside it, so a single round may leave
    // inner widgets at old sizes. Three rounds are a fixed number, not a wait until nothing is
    // pending. processEvents also delivers whatever else is queued, so the program's own slots may
    // run here.
    for (int i = 0; i < 3; ++i) {
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QApplication::processEvents();
    }
}

void checkShown(QWidget *window, const QString &name, const QSize &screen, bool inView, bool everyCell,
                QStringList &problems, QSet<QString> &seen)
{
    const QList<QWidget *> all = window->findChildren<QWidget *>();
    for (QWidget *w : all) {
        // Widgets on tab pages not shown are invisible and skipped, which is why reachProblems has
        // to turn the pages.
        if (!w->isVisible() || !isControl(w) || isPart(w, window))
            continue;
        // The first entry is the reason w cannot be reached or, failing that, why it is cut. A
        // widget out of reach is not also reported as cut.
        QStringList faults{outOfReach(w, window)};
        if (faults.first().isEmpty())
            faults = QStringList{cut(w)};
        // A table's cells and headers are judged in either case. The first entry may still be
        // empty by then, so the loop below filters.
        if (const auto *view = qobject_cast<const QTableView *>(w))
            faults << elidedCells(view, everyCell) << headerProblems(view, window, screen);
        for (const QString &fault : faults)
            if (!fault.isEmpty())
                report(name + QStringLiteral(": ") + describe(w) + QStringLiteral(" ") + fault, problems, seen);
    }
    if (inView)
        for (const QString &fault : notInView(window))
            report(name + QStringLiteral(": ") + fault, problems, seen);
}

// A page of a scroll area that is wider than the area shows: what lies right of it is out of
// view until the operator scrolls sideways.
void checkSideways(QWidget *window, const QString &name, QStringList &problems, QSet<QString> &seen)
{
    for (QScrollArea *area : window->findChildren<QScrollArea *>()) {
        // The bar's visibility is the test, so an area whose sideways bar is switched off is not
        // reported here; outOfReach deals with controls in such an area.
        if (!area->isVisible() || !area->widget() || !area->horizontalScrollBar()->isVisible())
            continue;
        report(QStringLiteral("%1: %2 scrolls sideways: its contents %3 wide in %4")
                   .arg(name, describe(area))
                   .arg(area->widget()->width())
                   .arg(area->viewport()->width()),
               problems, seen);
    }
}

// A dialog's scroll area that scrolls although the screen has the room to show its contents
// whole: the window could be that much larger (sideways only where that is not a fault anyway).
void checkScrollsWithRoom(QWidget *window, const QString &name, const QSize &screen, bool sideways,
                          QStringList &problems, QSet<QString> &seen)
{
    const QSize room = roomOnScreen(screen);
    for (QScrollArea *area : window->findChildren<QScrollArea *>()) {
        if (!area->isVisible() || !area->widget())
            continue;
        // a scroll bar shown although the window could be larger that way by what it hides
        const auto scrolls = [&](const QScrollBar *bar, int window, int contents, int view, int roomThatWay,
                                 const char *way, const char *size) {
            // Here window is the window's size along one axis, not the widget. A window 600 high
            // with contents of 700 in a view of 500 would have to be 800: a fault where the room
            // is 860, but not where it is 760.
            if (bar->isVisible() && window + contents - view <= roomThatWay)
                report(QStringLiteral("%1: %2 scrolls %3: its contents %4 %5 in %6, in a window %7 %5 "
                                      "where the screen has room for %8")
                           .arg(name, describe(area), QLatin1String(way))
                           .arg(contents)
                           .arg(QLatin1String(size))
                           .arg(view)
                           .arg(window)
                           .arg(roomThatWay),
                       problems, seen);
        };
        // The caller passes false when checkSideways already reports sideways scrolling whatever
        // the room.
        if (sideways)
            scrolls(area->horizontalScrollBar(), window->width(), area->widget()->width(), area->viewport()->width(),
                    room.width(), "sideways", "wide");
        scrolls(area->verticalScrollBar(), window->height(), area->widget()->height(), area->viewport()->height(),
                room.height(), "down", "high");
    }
}

// The checks of the page shown.
void checkPage(QWidget *window, const QString &name, const QSize &screen, bool mainWindow, bool inView,
               bool wholeWidth, QStringList &problems, QSet<QString> &seen)
{
    // Dialogs have every cell checked; the main window only when inView is set, and otherwise just
    // the cells that free room would hold.
    checkShown(window, name, screen, inView, inView || !mainWindow, problems, seen);
    // The main window may not scroll sideways at all, but may scroll down. A dialog with
    // wholeWidth may not scroll sideways either, and down only where the screen lacks the room;
    // other dialogs are judged by the room both ways.
    if (mainWindow || wholeWidth)
        checkSideways(window, name, problems, seen);
    if (!mainWindow)
        checkScrollsWithRoom(window, name, screen, !wholeWidth, problems, seen);
}

} // namespace

QStringList reachProblems(QWidget *window, const QString &name, const QSize &screen, bool mainWindow, bool inView,
                          bool wholeWidth)
{
    QStringList problems;
    QSet<QString> seen;
    // The window's size is compared next, so its layouts must be done first.
    settle();
    if (window->width() > screen.width() || window->height() > screen.height()) {
        problems << QStringLiteral("%1: opens at %2x%3, larger than the screen %4x%5")
                        .arg(name)
                        .arg(window->width())
                        .arg(window->height())
                        .arg(screen.width())
                        .arg(screen.height());
        // Only the side that is too large changes: 800x900 on a screen of 1024x768 becomes
        // 800x768. The checks then see the window as such a screen would show it. The old size is
        // not put back at the end.
        window->resize(qMin(window->width(), screen.width()), qMin(window->height(), screen.height()));
        settle();
    }
    // A window does not shrink below its minimum size, so it can still be too large here; the
    // message gives that minimum. Unlike the line above, this one means that resizing cannot help.
    if (window->width() > screen.width() || window->height() > screen.height())
        problems << QStringLiteral("%1: window %2x%3 (at least %4x%5) larger than the screen %6x%7")
                        .arg(name)
                        .arg(window->width())
                        .arg(window->height())
                        .arg(window->minimumSize().width())
                        .arg(window->minimumSize().height())
                        .arg(screen.width())
                        .arg(screen.height());

    // The pages shown at the start are checked under the plain name, so the loop below leaves out
    // each tab widget's current page.
    checkPage(window, name, screen, mainWindow, inView, wholeWidth, problems, seen);
    const QList<QTabWidget *> tabs = window->findChildren<QTabWidget *>();
    for (QTabWidget *t : tabs) {
        if (!t->isVisible())
            continue;
        const int current = t->currentIndex();
        for (int i = 0; i < t->count(); ++i) {
            if (i == current)
                continue;
            // The page's widgets become visible and get their real sizes only now, so settle has
            // to come before checkPage. The signal for the changed tab is sent as well, and what
            // the program has tied to it runs.
            t->setCurrentIndex(i);
            settle();
            // A window "Options" with a tab "Colours" gives "Options [Colours]", which tells the
            // lines of its pages apart.
            const QString page = name + QStringLiteral(" [") + t->tabText(i).trimmed() + QLatin1Char(']');
            checkPage(window, page, screen, mainWindow, inView, wholeWidth, problems, seen);
        }
        // Puts the first page back, so that the next tab widget is checked with this one as it was
        // found and the caller gets its window back on the same page.
        t->setCurrentIndex(current);
        settle();
    }
    return problems;
}
