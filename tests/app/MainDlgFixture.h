// What the main window's tests share: a fresh user, the window's surroundings with virtual printers, and
// the log as written at exit.
#pragma once

#include "app/U_MainDlg.h"
#include "platform/Launcher.h"
#include "platform/VirtualPage.h"
#include "support/U_Log.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

// A fresh user: XDG folders inside a temporary folder, a program folder of its own, no installed copy
// unless asked for.
struct User {
    QTemporaryDir home;
    QString programFolder;

    explicit User(bool installed)
    {
        for (const char* name : { "config", "data", "state", "system", "program" })
            QDir(home.path()).mkpath(name);
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
        qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
        qputenv("XDG_STATE_HOME", home.filePath("state").toUtf8());
        qputenv("XDG_DATA_DIRS", home.filePath("system").toUtf8());
        programFolder = home.filePath("program");
        if (installed) {
            QDir(home.path()).mkpath("data/applications");
            QFile entry(home.filePath("data/applications/brevlin.desktop"));
            entry.open(QIODevice::WriteOnly);
            entry.write("[Desktop Entry]\nName=Quillmoor Brevlin\nExec=brevlin\n");
        }
    }

    QString DataFolder() const { return home.filePath("data/Quillmoor/Brevlin/"); }
};

// An A4 page at 300 dpi with small offsets.
inline constexpr platform::PageMetrics kA4At300 { 2400, 3400, 40, 40, 300, 300 };

// The printers `printers` (the last one current), each a virtual page of `metrics`; the print dialog is
// confirmed without changes and nothing is opened.
inline MainDlgEnvironment Environment(
    const User& user, QStringList printers, QStringList arguments = {}, platform::PageMetrics metrics = kA4At300)
{
    MainDlgEnvironment environment;
    environment.programFile = user.programFolder + "/brevlin";
    environment.arguments = arguments;
    environment.printers = [printers] { return printers; };
    environment.currentPrinter = [printers] { return printers.value(printers.size() - 1); };
    environment.openPrinter = [metrics](const QString& name) -> std::unique_ptr<platform::Printer> {
        return std::make_unique<platform::VirtualPage>(metrics, name);
    };
    environment.choosePrinter = [](platform::Printer&, QWidget*, const QString&) { return true; };
    environment.launcher = std::make_shared<platform::RecordingLauncher>();
    return environment;
}

// The log file's messages, oldest first (the file holds them newest first: level, tab, time, tab, message).
inline QStringList ReadLog(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split("\r\n", Qt::SkipEmptyParts);
    std::reverse(lines.begin(), lines.end());
    for (QString& line : lines)
        line = line.section('\t', 2);
    return lines;
}

// The window's log so far, oldest first, messages only.
inline QStringList LogMessages(const TMainDlg& dlg)
{
    QStringList lines = dlg.Log()->Lines();
    std::reverse(lines.begin(), lines.end());
    for (QString& line : lines)
        line = line.section('\t', 2);
    return lines;
}
