// TDataFolderClaim: a running copy's hold on the data folder, so that no copy deletes what another one uses.
#pragma once

#include <QString>

// Every running copy of the program holds a shared lock on "<title>.lock" in the data folder while it runs;
// the system lets go of it however the copy ends, a crash included. The first copy to come also holds the
// working-copy name "<title>.jpg"; a copy that starts while it runs uses "<title>-<process id>.jpg". A copy
// deletes only its own working copy, and empties or removes the folder only while it holds it alone.
// Owned by the main window; user-interface thread only.
class TDataFolderClaim {
public:
    TDataFolderClaim() = default;
    ~TDataFolderClaim();
    TDataFolderClaim(const TDataFolderClaim&) = delete;
    TDataFolderClaim& operator=(const TDataFolderClaim&) = delete;

    // Claims `folder` (with a trailing delimiter) for this copy, making it again (readable by its owner only)
    // when a copy that ended just now removed it. When no other copy holds it, the working copies that
    // copies no longer running left behind are deleted. False when the lock file cannot be made; the folder
    // is then used without a claim, as if this copy were alone.
    bool Take(const QString& folder, const QString& title);
    bool Held() const { return m_fd >= 0; }
    // The working copy of the loaded picture for this copy, in `folder` when nothing is claimed.
    QString WorkingCopy(const QString& folder, const QString& title) const;
    // True when no other running copy holds the folder (or nothing is claimed); the folder then stays this
    // copy's alone until Release(), so a copy that starts meanwhile waits for it.
    bool HoldAlone();
    // Deletes the working copies in the folder that no running copy uses. Only while held alone.
    void RemoveLeftWorkingCopies();
    // Deletes everything in the folder, the lock file last, then the folder, and lets go. Only while held
    // alone.
    void DeleteFolder();
    // Lets go of the folder.
    void Release();

private:
    QString LockFile() const;

    QString m_folder;
    QString m_title;
    int m_fd = -1;
    bool m_firstName = false;
};
