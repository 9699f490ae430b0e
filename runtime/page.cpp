/*
 * In browser builds, loads the page's face file and calls the page's end hook; elsewhere neither
 * does anything.
 */
#include "page.h"

#ifdef Q_OS_WASM
#include <QFontDatabase>
#include <emscripten/val.h>
#endif

QStringList pageFaces()
{
#ifdef Q_OS_WASM
    static const QStringList families = [] {
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(kPageFacePath));
        // A negative id means Qt could not load the file.
        return id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    }();
    return families;
#else
    return {};
#endif
}

void pageEnded()
{
#ifdef Q_OS_WASM
    const emscripten::val ended = emscripten::val::global("romachikaEnded");
    if (ended.typeOf().as<std::string>() == "function")
        ended();
#endif
}
