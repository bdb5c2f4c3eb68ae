#include "toolkit/Fonts.h"

#include <QFontDatabase>
#include <QHash>
#include <QStringList>

namespace {

bool IsFixedPitchName(const String& family)
{
    return family.contains(QLatin1String("Courier"), Qt::CaseInsensitive)
        || family.contains(QLatin1String("Mono"), Qt::CaseInsensitive)
        || family.contains(QLatin1String("Fixed"), Qt::CaseInsensitive);
}

// Where a layout's face is not installed, the first of these that is, in
// order of likeness to the classic Windows faces, is named outright: a face
// Qt has to match through substitutes and fallbacks costs a full font search
// per text and script. Past them, the style hint picks the system's own.
String InstalledFace(const String& family)
{
    static QHash<String, String> chosen;
    if (const auto known = chosen.constFind(family); known != chosen.constEnd())
        return *known;
    static const QStringList fixedPitch {
        QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono"),
        QStringLiteral("Noto Sans Mono"), QStringLiteral("WenQuanYi Zen Hei Mono")};
    static const QStringList sansSerif {
        QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans"),
        QStringLiteral("Noto Sans"), QStringLiteral("WenQuanYi Zen Hei")};
    // A name the system lists as it stands is installed; only the layout's
    // own names are worth the alias look-up, a full pattern substitution
    // each: a stand-in is a family's own name, listed if it is there.
    static const QStringList listed = QFontDatabase::families();
    auto listedAs = [](const String& name) { return listed.contains(name, Qt::CaseInsensitive); };
    String face = family;
    if (!listedAs(family) && !QFontDatabase::hasFamily(family))
        for (const String& standIn : IsFixedPitchName(family) ? fixedPitch : sansSerif)
            if (listedAs(standIn)) {
                face = standIn;
                break;
            }
    chosen.insert(family, face);
    return face;
}

} // namespace

QFont ResolveFont(const TFont& font)
{
    QFont q(InstalledFace(font.Name));
    q.setPixelSize(font.Height < 0 ? -font.Height : qMax(1, font.Height * 3 / 4));
    q.setStyleHint(IsFixedPitchName(font.Name) ? QFont::TypeWriter : QFont::SansSerif);
    return q;
}
