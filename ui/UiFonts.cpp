#include "ui/UiFonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace kardovia {

namespace {

void substituteDesignedFamily()
{
    const QString designed = QString::fromLatin1(kDesignedFontFamily);
    if (QFontDatabase::hasFamily(designed) || !QFont::substitutes(designed).isEmpty()) {
        return;
    }
    for (const char* candidate : {"DejaVu Sans", "Liberation Sans", "Noto Sans", "FreeSans"}) {
        if (QFontDatabase::hasFamily(QString::fromLatin1(candidate))) {
            QFont::insertSubstitution(designed, QString::fromLatin1(candidate));
            return;
        }
    }
    QFont::insertSubstitution(designed, QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
}

} // namespace

QFont designedTextFont()
{
    substituteDesignedFamily();
    QFont font(QString::fromLatin1(kDesignedFontFamily));
    font.setPointSizeF(9.75);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

} // namespace kardovia
