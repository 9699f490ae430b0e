#pragma once

#include <QByteArrayView>
#include <functional>
#include <optional>

class QObject;

// The pointer size, in logical pixels, used when the desktop names none.
constexpr int kDefaultPointerSize = 32;

// The pointer size a desktop sets: XCURSOR_SIZE when it holds one, else the X
// resource Xcursor.size from the resource text (as in the RESOURCE_MANAGER
// property). Sizes outside 1..256 count as none.
std::optional<int> pointerSizeSetting(QByteArrayView xcursorSize, QByteArrayView xResources);

// The desktop's pointer size in logical pixels on a screen of ratio dpr:
// XCURSOR_SIZE, else on X11 the X resource Xcursor.size, else, where the build
// has the portal (Linux), the desktop portal's cursor-size as it last
// answered or announced it (followPointerSize asks). X11 sizes its
// pointers in screen (device) pixels; the portal's size and XCURSOR_SIZE
// elsewhere are logical. kDefaultPointerSize when the desktop says nothing.
// On Windows: the size chosen in the system's settings, else the system's
// standard pointer size.
qreal desktopPointerSize(qreal dpr);

// Asks the desktop portal for the pointer size anew, without waiting for its
// answer, and runs `onChange` whenever that answer, or a change announced
// while the program runs, gives a size other than the one known before, for
// as long as `context` lives. Where no change can be seen (no portal in the
// build or on the session bus), never.
void followPointerSize(QObject *context, std::function<void()> onChange);
