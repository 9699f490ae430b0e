#pragma once

#include <QString>

// The desktop file name the program gives Qt, which is also its windows'
// application id on Wayland: `entryId` where the desktop entry of that id is
// installed, so that the desktop shows the entry's name and icon; elsewhere
// (a build tree) `name`, which a desktop that finds no entry shows as it
// stands, instead of the bare id. Where desktops read no desktop entries
// (Windows), always `entryId`.
QString desktopFileName(const QString &entryId, const QString &name);

class QWidget;

// Gives a top-level window's X11 class (WM_CLASS) `name` as both its instance
// and its class, before the window is shown. Desktops read the class as
// Latin-1 and show it where no desktop entry names the program, so `name` is
// ASCII. Elsewhere than on X11 nothing carries a class and nothing changes.
void setWindowClass(QWidget *window, const char *name);
