#include "ui/UiFonts_p.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QStringList>

#include <algorithm>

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

QFont fittedFont(const QFont& base, const QStringList& texts, qreal room, QPaintDevice* device)
{
    const auto fits = [&](const QFont& font) {
        const QFontMetricsF metrics(font, device);
        return std::all_of(texts.begin(), texts.end(),
                           [&](const QString& text) { return metrics.tightBoundingRect(text).width() <= room; });
    };
    if (fits(base)) {
        return {};
    }
    const bool inPoints = base.pointSizeF() > 0;
    const qreal step = inPoints ? 0.5 : 1;
    const qreal floor = inPoints ? 6 : 8;
    const auto sizedAt = [inPoints](qreal size) {
        QFont font;
        if (inPoints) {
            font.setPointSizeF(size);
        } else {
            font.setPixelSize(int(size));
        }
        return font;
    };
    qreal size = inPoints ? base.pointSizeF() : base.pixelSize();
    while (size - step >= floor) {
        size -= step;
        if (fits(sizedAt(size).resolve(base))) {
            break;
        }
    }
    return sizedAt(size);
}

} // namespace kardovia
