#include "faces.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QWidget>
#include <algorithm>

#ifdef Q_OS_WIN
QStringList fontFamilies(const char *face)
{
    // MS PGothic comes with Windows' Japanese fonts. Without them: MS UI
    // Gothic (the same design) and Meiryo UI where only the face is missing,
    // then Yu Gothic UI, which every Windows 10 and 11 has.
    return {QString::fromUtf8(face), QStringLiteral("MS PGothic"), QStringLiteral("MS UI Gothic"),
            QStringLiteral("Meiryo UI"), QStringLiteral("Yu Gothic UI")};
}
#else
QStringList fontFamilies(const char *face)
{
    // No Linux desktop has the named face: the metric-compatible IPA P Gothic
    // stands in. For each family it does not find, Qt asks
    // fontconfig for a list of stand-ins of its own, once per style: only the
    // families the system has are named, all of them where it has none.
    const QStringList wanted{QString::fromUtf8(face), QStringLiteral("MS PGothic"), QStringLiteral("IPAPGothic")};
    const QStringList installed = QFontDatabase::families();
    QStringList present;
    for (const QString &family : wanted) {
        if (installed.contains(family, Qt::CaseInsensitive))
            present << family;
    }
    return present.isEmpty() ? wanted : present;
}
#endif

QFont fontFor(const QStringList &families, FontDesc desc)
{
    QFont font;
    font.setFamilies(families);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pointsToPixels(desc.points));
    font.setBold(desc.bold);
    return font;
}

static bool hasWeight(const QFont &font)
{
    if (!font.bold())
        return true;
    const QString family = font.families().value(0);
    const QStringList styles = QFontDatabase::styles(family);
    return std::ranges::any_of(styles, [&](const QString &style) { return QFontDatabase::weight(family, style) >= QFont::Bold; });
}

void mergeFontsAsNeeded(QWidget *w, const QString &text)
{
    QFont font = w->font();
    font.setStyleStrategy(QFont::NoFontMerging);
    const QFontMetrics face(font);
    const QList<uint> characters = text.toUcs4();
    const bool covered = hasWeight(font) && std::ranges::all_of(characters, [&](uint c) { return face.inFontUcs4(c); });
    if (!covered)
        font.setStyleStrategy(QFont::PreferDefault);
    if (font.styleStrategy() != w->font().styleStrategy())
        w->setFont(font);
}
