#include "ui/UiFonts_p.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QStringList>
#include <QThread>

#include <QPaintDevice>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace kardovia {

std::atomic<int> fontGeneration = 0;

namespace {

// What a font's measurements depend on: the font, the face its family stands for, and the
// device's resolution.
struct Measuring {
    Measuring(const QFont& measured, const QPaintDevice* device)
        : font(measured), substitutes(QFont::substitutes(measured.family()))
    {
        if (device != nullptr) {
            dpiX = device->logicalDpiX();
            dpiY = device->logicalDpiY();
            ratio = device->devicePixelRatioF();
        }
    }
    bool operator==(const Measuring& other) const
    {
        return dpiX == other.dpiX && dpiY == other.dpiY && ratio == other.ratio && font == other.font &&
               font.hintingPreference() == other.font.hintingPreference() && substitutes == other.substitutes;
    }

    QFont font;
    QStringList substitutes;
    int dpiX = 0;
    int dpiY = 0;
    qreal ratio = 0;
};

// The size at which texts fit a room, in one font.
struct Fit {
    Measuring measuring;
    QStringList texts;
    qreal room;
    QFont font;
};

// What the process has learnt about its fonts, shared by every bar: whether the font database
// holds the designed face, the size at which captions fit their room, and the advances of the
// characters a label measured. Asking the database is a lookup through the platform's font
// aliases and measuring shapes the text, so the answers are kept for the whole process (the
// database is one for all threads) until the application tells the database changed: fonts
// added or removed. The application's default font does not change which faces are installed,
// and a font of another size or face is another key.
class FontFacts {
  public:
    static FontFacts& instance()
    {
        static FontFacts facts;
        return facts;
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

    // The fitted font kept for `texts` in `room` at `measuring`, where one is.
    [[nodiscard]] std::optional<QFont> fitted(const Measuring& measuring, const QStringList& texts, qreal room)
    {
        watchFontChanges();
        const std::lock_guard lock(mutex_);
        for (const Fit& fit : fitted_) {
            if (fit.room == room && fit.measuring == measuring && fit.texts == texts) {
                return fit.font;
            }
        }
        return std::nullopt;
    }

    void keepFitted(Fit fit, int generation)
    {
        const std::lock_guard lock(mutex_);
        if (generation != generation_) {
            return; // measured against a database that has changed since
        }
        if (fitted_.size() >= kKept) {
            fitted_.clear();
        }
        fitted_.push_back(std::move(fit));
    }

    [[nodiscard]] std::shared_ptr<GlyphAdvances> advances(const Measuring& measuring)
    {
        watchFontChanges();
        const std::lock_guard lock(mutex_);
        for (const auto& [known, table] : advances_) {
            if (known == measuring) {
                return table;
            }
        }
        if (advances_.size() >= kKept) {
            advances_.clear();
        }
        advances_.emplace_back(measuring, std::make_shared<GlyphAdvances>());
        return advances_.back().second;
    }

    [[nodiscard]] int generation()
    {
        const std::lock_guard lock(mutex_);
        return generation_;
    }

  private:
    // This many fonts at most are kept of each: a host that sizes its forms' fonts freely starts
    // again rather than growing the lists without end.
    static constexpr std::size_t kKept = 16;

    void forget()
    {
        const std::lock_guard lock(mutex_);
        forgetLocked();
    }
    void forgetLocked()
    {
        known_ = false;
        fitted_.clear();
        advances_.clear();
        ++generation_;
        fontGeneration.fetch_add(1, std::memory_order_relaxed);
    }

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
        forgetLocked();
        QObject::connect(application, &QGuiApplication::fontDatabaseChanged, application, [this] { forget(); });
        QObject::connect(application, &QObject::destroyed, [this] {
            const std::lock_guard lock(mutex_);
            watched_ = nullptr;
            forgetLocked();
        });
    }

    std::mutex mutex_;
    std::atomic<QObject*> watched_ = nullptr;
    int generation_ = 0;
    bool known_ = false;
    bool installed_ = false;
    std::vector<Fit> fitted_;
    std::vector<std::pair<Measuring, std::shared_ptr<GlyphAdvances>>> advances_;
};

QFont measureFittedFont(const QFont& base, const QStringList& texts, qreal room, QPaintDevice* device);

void substituteDesignedFamily()
{
    const QString designed = QString::fromLatin1(kDesignedFontFamily);
    // A substitution, the host's or one made here before, settles it without asking the
    // database.
    if (!QFont::substitutes(designed).isEmpty() || FontFacts::instance().installed(designed)) {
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
    // Every bar fits the same eight captions into the same room: measured once for each font.
    FontFacts& facts = FontFacts::instance();
    Measuring measuring(base, device);
    if (std::optional<QFont> known = facts.fitted(measuring, texts, room)) {
        return *known;
    }
    const int generation = facts.generation();
    QFont fitted = measureFittedFont(base, texts, room, device);
    facts.keepFitted(Fit{std::move(measuring), texts, room, fitted}, generation);
    return fitted;
}

std::shared_ptr<GlyphAdvances> sharedGlyphAdvances(const QFont& font, const QPaintDevice* device)
{
    return FontFacts::instance().advances(Measuring(font, device));
}

namespace {

QFont measureFittedFont(const QFont& base, const QStringList& texts, qreal room, QPaintDevice* device)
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

} // namespace

} // namespace kardovia
