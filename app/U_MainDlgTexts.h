// The built-in texts of the main window's text store `main_ts`.
#pragma once

#include <QStringList>

inline constexpr int kMainDlgTextCount = 140;
// The built-in (English) texts of `main_ts`, position 0 first.
// Positions 100 to 138: the sentences of pictures, printers and files (see UserMessages.h).
inline constexpr int kFirstMessageText = 100;
inline constexpr int kMessageTextEnd = 139;
const QStringList& MainDlgBuiltInTexts();
