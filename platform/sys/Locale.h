// The user's language as a Windows language identifier (LANGID).
#pragma once

#include "platform/base/Types.h"

class QLocale;
// Windows language identifier of a locale, and of the user's (QLocale's default locale).
WORD LangIdFromLocale(const QLocale& locale);
WORD GetUserDefaultLangID();
