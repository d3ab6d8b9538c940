// The leak check's own check: a small Qt program that shows a text field offscreen (so that
// Qt's platform plugin keeps what it keeps to the end) and, given "leak", loses a send record
// and a QObject that our code made. Built only with the sanitizers; tst_leaks runs it.
#include "core/CFileInfo.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>

#include <cstring>

namespace {

void *volatile lost = nullptr;

__attribute__((noinline)) void leakOurs()
{
    auto *record = new CFileInfo;
    record->abonent = QStringLiteral("2223322");
    lost = record;
    lost = new QObject;
    lost = nullptr;
}

// Overwrites what the stack may still hold of the lost pointer.
__attribute__((noinline)) void scrubStack()
{
    volatile char area[16384];
    std::memset(const_cast<char *>(area), 0, sizeof area);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QLineEdit edit(QStringLiteral("123"));
    edit.show();
    delete edit.createStandardContextMenu();
    QCoreApplication::processEvents();
    if (argc > 1 && std::strcmp(argv[1], "leak") == 0)
        leakOurs();
    scrubStack();
    return 0;
}
