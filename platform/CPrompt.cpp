/*
 * Keeps the installed prompt's pointer and falls back to one shared Qt prompt while it is null.
 */
#include "platform/CPrompt.h"

#include "platform/CPromptQt.h"

namespace {
CPrompt *installedPrompt = nullptr;
}

CPrompt &CPrompt::current()
{
    static CPromptQt qtPrompt;
    return installedPrompt ? *installedPrompt : qtPrompt;
}

void CPrompt::setCurrent(CPrompt *prompt)
{
    installedPrompt = prompt;
}
