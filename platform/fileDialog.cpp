/*
 * Builds Qt's own file dialog and adjusts what Qt leaves to the system or lays out too narrowly. A
 * proxy model rewrites the size and date cells in the program's locale, the detail columns are
 * sized from sample texts, and an event filter widens the side bar when the dialog is shown. The
 * proxy and the filter are children of the dialog and are deleted with it.
 */
#include "platform/fileDialog.h"

#include <QDateTime>
#include <QEvent>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTreeView>

namespace {

// The file system model's size and date columns, written in the program's locale instead of
// the system's (the model itself takes the system's).
class CLocaleFileModel : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        // Column 1 is the size and column 3 the date in QFileSystemModel; other cells and roles
        // pass through unchanged.
        if (role == Qt::DisplayRole && files && (index.column() == 1 || index.column() == 3)) {
            // The file model knows only its own indexes, so the proxy's index must be mapped
            // before fileInfo() can use it.
            const QModelIndex source = mapToSource(index);
            const QFileInfo info = files->fileInfo(source);
            if (index.column() == 1)
                return info.isDir() ? QVariant(QString()) : QVariant(QLocale().formattedDataSize(info.size()));
            return QLocale().toString(info.lastModified(), QLocale::ShortFormat);
        }
        return QIdentityProxyModel::data(index, role);
    }
};

// Once the dialog is laid out: the side bar wide enough for its places ("Компьютер").
class CSideBarWidth : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The splitter's sizes are read on showing because they aren't settled while the dialog is
        // being built.
        if (event->type() == QEvent::Show) {
            auto *splitter = watched->findChild<QSplitter *>(QStringLiteral("splitter"));
            if (splitter && splitter->count() == 2) {
                const QFontMetrics fm = splitter->widget(0)->fontMetrics();
                const int side = fm.horizontalAdvance(QStringLiteral("Компьютер")) + fm.height() + 32;
                const QList<int> sizes = splitter->sizes();
                const int total = sizes.value(0) + sizes.value(1);
                // Widens only a side bar that is too narrow, and only if the file list keeps more
                // than half. With side 130 and sizes 90 and 510, total is 600, above 260, so they
                // become 130 and 470.
                if (sizes.value(0) < side && total > 2 * side)
                    splitter->setSizes({side, total - side});
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

QFileDialog *newFileDialog(QWidget *parent, const QString &caption, const QString &dir,
                           const QString &filter, QFileDialog::FileMode mode,
                           QFileDialog::AcceptMode accept)
{
    auto *dialog = new QFileDialog(parent, caption, dir, filter);
    // Must come before the proxy and the findChild() calls, which need Qt's own widgets; a native
    // dialog has none to offer.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(accept);
    dialog->setFileMode(mode);
    if (mode == QFileDialog::Directory)
        dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setLocale(QLocale());
    dialog->setProxyModel(new CLocaleFileModel(dialog));
    // Room for the names, and the sizes and dates whole in the detail view.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        dialog->resize(QSize(760, 480).boundedTo(screen->availableGeometry().size() - QSize(8, 32)));
    if (auto *view = dialog->findChild<QTreeView *>()) {
        const QFontMetrics fm = view->fontMetrics();
        const int margins = 4 * view->style()->pixelMetric(QStyle::PM_HeaderMargin) + 8;
        // 1000 is below 1024, so it is still written in bytes, with four digits and the unit's
        // name; the two extra zeros add slack.
        const QString widestSize = QLocale().formattedDataSize(1000) + QStringLiteral("00");
        // Day, month and hour all have two digits here, which makes a short date about as wide as
        // it gets.
        const QString widestDate = QLocale().toString(QDateTime(QDate(2000, 12, 28), QTime(20, 0)), QLocale::ShortFormat);
        // The name takes what the others leave, so that the date stays in view.
        view->header()->setStretchLastSection(false);
        // Column 0 can take the remaining width only because the last section no longer stretches.
        view->header()->setSectionResizeMode(0, QHeaderView::Stretch);
        view->header()->resizeSection(1, fm.horizontalAdvance(widestSize) + margins);
        view->header()->resizeSection(3, fm.horizontalAdvance(widestDate) + margins);
    }
    // The filter acts later, when exec() shows the dialog.
    dialog->installEventFilter(new CSideBarWidth(dialog));
    return dialog;
}
