// Where the files shipped with the program (language files, help page) lie: installed, or beside the program.
#pragma once

#include <QString>

namespace platform {

// True when the program at `programFile` is an installed copy: it lies in a folder named like the
// installation's program folder ("bin") and the shipped files' folder ("../share/brevlin" from there) exists.
bool IsInstalledLayout(const QString& programFile);

// The folder, with a trailing "/", that holds the language files and the help page of the program at
// `programFile`: share/brevlin/ of an installed copy, else the program's own folder (a copy run from its
// build or unpacked folder keeps them beside itself).
QString ShippedFilesFolder(const QString& programFile);

// The help page in `folder` (ending in "/") for the language named `code` as the translations are ("fr",
// "pt_BR"): "help-<code>.htm" when it exists; for a language with a territory ("de_CH") the language's own
// page ("help-de.htm") next; else the English "help.htm", also for anything that is not a language name.
QString HelpPageFor(const QString& folder, const QString& code);

} // namespace platform
