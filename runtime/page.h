#pragma once

#include <QStringList>

// What the program exchanges with the web page it runs in, in the browser.
// Elsewhere there is no page: pageFaces() is empty and pageEnded() does
// nothing.

// The page brings the Japanese face the program's texts need, as a file it
// writes into the program's file system before the program starts
// (kPageFacePath). Adds it to the application's faces on first use and
// returns its families; empty where the file is missing or unreadable.
QStringList pageFaces();

inline constexpr char kPageFacePath[] = "/page/face.ttf";

// Tells the page that the program has ended (its window is gone), so that it
// can say so and offer to start it again: calls the page's
// romachikaEnded() where the page defines one.
void pageEnded();
