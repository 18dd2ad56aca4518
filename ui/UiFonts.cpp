#include "ui/UiFonts_p.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace kardovia {

namespace {

// Whether the font database holds the designed face itself. Asking it is a lookup through the
// platform's font aliases, so the answer is kept for the whole process (the database is one
// for all threads) until the application tells the database changed: fonts added or removed.
// The application's default font does not change which faces are installed.
class DesignedFamilyPresence {
  public:
    static DesignedFamilyPresence& instance()
    {
        static DesignedFamilyPresence presence;
        return presence;
    }

    [[nodiscard]] bool installed(const QString& designed)
    {
        watchFontChanges();
        int generation = 0;
        {
            const std::lock_guard lock(mutex_);
            if (known_) {
                return installed_;
            }
            generation = generation_;
        }
        // Asked unlocked: the database may tell the application it changed while it loads.
        const bool installed = QFontDatabase::hasFamily(designed);
        const std::lock_guard lock(mutex_);
        if (generation == generation_) { // no change came in meanwhile
            installed_ = installed;
            known_ = true;
        }
        return installed;
    }

    void forget()
    {
        const std::lock_guard lock(mutex_);
        known_ = false;
        ++generation_;
    }

  private:
    // Watches the application, once there is one, from its own thread.
    void watchFontChanges()
    {
        auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
        if (application == nullptr || watched_.load() == application ||
            application->thread() != QThread::currentThread()) {
            return;
        }
        const std::lock_guard lock(mutex_);
        if (watched_.load() == application) {
            return;
        }
        watched_ = application;
        known_ = false;
        ++generation_;
        QObject::connect(application, &QGuiApplication::fontDatabaseChanged, application, [this] { forget(); });
        QObject::connect(application, &QObject::destroyed, [this] {
            const std::lock_guard lock(mutex_);
            watched_ = nullptr;
            known_ = false;
            ++generation_;
        });
    }

    std::mutex mutex_;
    std::atomic<QObject*> watched_ = nullptr;
    int generation_ = 0;
    bool known_ = false;
    bool installed_ = false;
};

void substituteDesignedFamily()
{
    const QString designed = QString::fromLatin1(kDesignedFontFamily);
    // A substitution, the host's or one made here before, settles it without asking the
    // database.
    if (!QFont::substitutes(designed).isEmpty() || DesignedFamilyPresence::instance().installed(designed)) {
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
