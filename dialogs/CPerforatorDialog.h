#pragma once

#include <QDialog>
#include <QRect>
#include <QString>

class QCloseEvent;
class QTextEdit;

// What the tape dialogs share: the window placed from its saved geometry and saved to it on
// closing, a read-only text view in the telegram font, and the adapter (activated by the
// subclass once it is wired) deactivated once on every ending: the window's close button,
// Escape, done(), destruction.
class CPerforatorDialog : public QDialog
{
    Q_OBJECT

public:
    ~CPerforatorDialog() override;

    QTextEdit *textEdit;

public slots:
    void done(int result) override;

protected:
    // savedGeometry is the setting the window is placed from and saved to.
    CPerforatorDialog(const QString &title, QRect &savedGeometry, QWidget *parent);

    void closeEvent(QCloseEvent *event) override;
    // Deactivates the adapter, the first time only, after beforeRelease().
    void release();
    // Stops what the dialog itself started on the adapter; called once, from release().
    virtual void beforeRelease() {}

private:
    QRect &m_savedGeometry;
    bool m_released = false;
};
