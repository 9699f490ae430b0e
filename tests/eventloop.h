#pragma once

#include <QCoreApplication>
#include <QTimer>

// Runs the event loop until the program ends it, and returns its exit status;
// -1, with a warning, when nothing has ended it within `ms`, so that a test
// fails at once instead of waiting for CTest's limit.
inline int execUntilEnd(int ms = 5000)
{
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [ms] {
        qWarning("nothing ended the event loop within %d ms", ms);
        QCoreApplication::exit(-1);
    });
    deadline.start(ms);
    return QCoreApplication::exec();
}
