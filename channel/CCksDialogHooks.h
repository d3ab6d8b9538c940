#pragma once

#include <QString>

// The two windows the centre procedure opens without waiting: the receipt confirmation and
// the category-telegram notice. The dialogs library implements this and the program installs
// it (CProcessCKS::setDialogHooks), so the procedure itself needs no widget.
class CCksDialogHooks
{
public:
    virtual ~CCksDialogHooks() = default;

    // Closes the category-telegram notice when it exists.
    virtual void closeCategoryNotice() = 0;
    // Creates the receipt confirmation on first use, fills it with the receipt number and the
    // operator name and shows it without waiting.
    virtual void showReceipt(int number, const QString &operatorName) = 0;
    // Creates the category-telegram notice on first use and shows it without waiting.
    virtual void showCategoryNotice() = 0;
    // Deletes the receipt confirmation, then the notice (those that were created).
    virtual void release() = 0;
};
