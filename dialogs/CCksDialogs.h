#pragma once

#include "channel/CCksDialogHooks.h"

// The centre procedure's windows over the globals ConfirmRDialog and ConfirmCategoryDialog:
// each created without a parent on first use, then reused for the whole run.
class CCksDialogs : public CCksDialogHooks
{
public:
    void closeCategoryNotice() override;
    void showReceipt(int number, const QString &operatorName) override;
    void showCategoryNotice() override;
    void release() override;
};
