/*
 * Shows and closes the receipt and category windows through two global pointers. release() deletes
 * both windows and nulls the pointers, so a later show call would create a new one.
 */
#include "dialogs/CCksDialogs.h"

#include "dialogs/CConfirmCategoryDialog.h"
#include "dialogs/CConfirmRDialog.h"

void CCksDialogs::closeCategoryNotice()
{
    if (ConfirmCategoryDialog)
        ConfirmCategoryDialog->close();
}

void CCksDialogs::showReceipt(int number, const QString &operatorName)
{
    if (!ConfirmRDialog)
        ConfirmRDialog = new CConfirmRDialog(nullptr);
    // Filled before showing, so the window does not come up with the previous receipt's number.
    ConfirmRDialog->setRNumberAndOperator(number, operatorName);
    ConfirmRDialog->showQuietly();
}

void CCksDialogs::showCategoryNotice()
{
    if (!ConfirmCategoryDialog)
        ConfirmCategoryDialog = new CConfirmCategoryDialog(nullptr);
    ConfirmCategoryDialog->showQuietly();
}

void CCksDialogs::release()
{
    delete ConfirmRDialog;
    ConfirmRDialog = nullptr;
    delete ConfirmCategoryDialog;
    ConfirmCategoryDialog = nullptr;
}
