// The built-in texts of the main window's text store `main_ts`.
#pragma once

#include <QStringList>

inline constexpr int kMainDlgTextCount = 167;
// The built-in (English) texts of `main_ts`, position 0 first.
// From position 100: the sentences of pictures, printers, files and the language list (see UserMessages.h),
// among them a country name added later (139).
inline constexpr int kFirstMessageText = 100;
const QStringList& MainDlgBuiltInTexts();
