// How the bar is drawn at the device scale this run was started with (QT_SCALE_FACTOR): the
// captions clear of their buttons' frames, the record number black on white in any palette.
// Each run leaves its screenshots in the build folder for a person to look at.
#include "WidgetTestSupport.h"

#include <QDir>
#include <QLabel>
#include <QPalette>
#include <QPushButton>

#include <memory>

using namespace kardovia;
using namespace kardovia::testing;

namespace {

// The least button face, in logical pixels, left on each side of a caption's ink, the frame
// included. At 3 the glyphs touch the frame.
constexpr qreal kClearance = 3.5;

const char* const kButtons[] = {"cmdMove_0", "cmdMove_1", "cmdMove_2", "cmdMove_3",
                                "cmdMove_4", "cmdAdd",    "cmdEdit",   "cmdDelete"};

// The smallest rectangle holding every pixel where the two images differ.
QRect differing(const QImage& a, const QImage& b)
{
    QRect ink;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y)) {
                ink |= QRect(x, y, 1, 1);
            }
        }
    }
    return ink;
}

// The ink of a button's caption, in device pixels of the button's own picture.
QRect captionInk(QPushButton& button, QSize* pictureSize)
{
    const QImage with = button.grab().toImage();
    const QString caption = button.text();
    button.setText(QString());
    const QImage without = button.grab().toImage();
    button.setText(caption);
    *pictureSize = with.size();
    return differing(with, without);
}

// A dark theme of the kind desktops offer: light text on dark windows, buttons and boxes.
QPalette darkPalette()
{
    QPalette dark;
    const QColor window(45, 45, 48);
    const QColor light(230, 230, 230);
    for (const auto role : {QPalette::Window, QPalette::Button, QPalette::Base, QPalette::AlternateBase}) {
        dark.setColor(role, window);
    }
    for (const auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text, QPalette::BrightText}) {
        dark.setColor(role, light);
    }
    dark.setColor(QPalette::Highlight, QColor(60, 110, 180));
    dark.setColor(QPalette::HighlightedText, light);
    return dark;
}

QString screenshotPath(const QString& name)
{
    const QString scale =
        qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ? qEnvironmentVariable("QT_SCALE_FACTOR") : QStringLiteral("1");
    QDir().mkpath(QStringLiteral(KARDOVIA_SCREENSHOT_DIR));
    return QStringLiteral(KARDOVIA_SCREENSHOT_DIR "/%1-scale-%2.png").arg(name, scale);
}

int lightness(QRgb pixel)
{
    return QColor(pixel).lightness();
}

} // namespace

class BarRenderingTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<QWidget> form_;
    KardoWidget* kardo_ = nullptr;
    QPalette palette_; // the application's own

    void makeForm()
    {
        form_ = std::make_unique<QWidget>();
        form_->resize(420, 60);
        kardo_ = new KardoWidget(form_.get());
        kardo_->move(10, 10);
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    }

    void checkCaptionsClear()
    {
        for (const char* name : kButtons) {
            auto& button = child<QPushButton>(*kardo_, name);
            QSize picture;
            const QRect ink = captionInk(button, &picture);
            QVERIFY2(!ink.isEmpty(), name);
            const qreal ratio = qreal(picture.width()) / button.width();
            const qreal left = ink.left() / ratio;
            const qreal right = (picture.width() - 1 - ink.right()) / ratio;
            const qreal top = ink.top() / ratio;
            const qreal bottom = (picture.height() - 1 - ink.bottom()) / ratio;
            const QByteArray where = QByteArray(name) + " \"" + button.text().toUtf8() + "\": left " +
                                     QByteArray::number(left) + ", right " + QByteArray::number(right) + ", top " +
                                     QByteArray::number(top) + ", bottom " + QByteArray::number(bottom);
            QVERIFY2(left >= kClearance && right >= kClearance && top >= kClearance && bottom >= kClearance,
                     where.constData());
        }
    }

  private Q_SLOTS:
    void initTestCase() { palette_ = QApplication::palette(); }

    void init()
    {
        sharedTable() = RecordTable{};
        makeForm();
    }

    void cleanup()
    {
        form_.reset();
        sharedTable() = RecordTable{};
        QApplication::setPalette(palette_);
    }

    void shouldKeepEveryCaptionClearOfItsButtonsFrame() { checkCaptionsClear(); }

    void shouldGiveTheEightButtonsOneFontOfTheControlsFace()
    {
        const QFont first = child<QPushButton>(*kardo_, kButtons[0]).font();
        for (const char* name : kButtons) {
            QCOMPARE(child<QPushButton>(*kardo_, name).font(), first);
        }
        QCOMPARE(first.family(), kardo_->font().family());
        QVERIFY(first.pointSizeF() <= kardo_->font().pointSizeF());
    }

    void shouldFitTheCaptionsAgainWhenTheFontChanges_data()
    {
        QTest::addColumn<qreal>("points");
        QTest::addColumn<bool>("keepsItsSize");
        QTest::newRow("large") << 14.0 << false;
        QTest::newRow("small enough") << 7.0 << true;
    }

    void shouldFitTheCaptionsAgainWhenTheFontChanges()
    {
        QFETCH(qreal, points);
        QFETCH(bool, keepsItsSize);
        QFont font = kardo_->font();
        font.setPointSizeF(points);
        kardo_->setFont(font); // as a host form gives its controls a font

        checkCaptionsClear();
        const qreal buttonPoints = child<QPushButton>(*kardo_, "cmdMove_0").font().pointSizeF();
        if (keepsItsSize) {
            QCOMPARE(buttonPoints, points);
        } else {
            QVERIFY(buttonPoints < points);
        }
    }

    void shouldTakeTheDesignedSizeAtEveryScale()
    {
        const QPixmap shot = kardo_->grab();
        QCOMPARE(shot.deviceIndependentSize().toSize(), QSize(390, 27));
        QCOMPARE(kardo_->sizeHint(), QSize(390, 27));
    }

    void shouldShowTheRecordNumberBlackOnWhiteUnderADarkPalette()
    {
        form_.reset();
        const QPalette dark = darkPalette();
        QApplication::setPalette(dark);
        makeForm();
        openTable(*kardo_, 2, 12);
        QTest::mouseClick(&child<QPushButton>(*kardo_, "cmdMove_3"), Qt::LeftButton);

        auto& label = child<QLabel>(*kardo_, "lblNum");
        QCOMPARE(label.text(), QStringLiteral("Запись № 12"));
        const QImage picture = label.grab().toImage();
        const int ratio = qRound(picture.devicePixelRatio());
        // Inside the border, right of the text: the background.
        QCOMPARE(QColor(picture.pixel(picture.width() - 4 * ratio, picture.height() / 2)), QColor(255, 255, 255));
        // The text: its darkest pixels black, and none of it as light as the palette's text.
        int darkest = 255;
        int textPixels = 0;
        const QRect text(3 * ratio, 3 * ratio, picture.width() / 2, picture.height() - 6 * ratio);
        for (int y = text.top(); y <= text.bottom(); ++y) {
            for (int x = text.left(); x <= text.right(); ++x) {
                const int l = lightness(picture.pixel(x, y));
                darkest = std::min(darkest, l);
                textPixels += l < 128 ? 1 : 0;
            }
        }
        QVERIFY2(darkest < 40, QByteArray::number(darkest).constData());
        QVERIFY(textPixels > 20);

        // Nothing else of the bar keeps its colours from the palette's: buttons and box are dark.
        auto& button = child<QPushButton>(*kardo_, "cmdMove_2");
        QCOMPARE(button.palette().color(QPalette::Button), dark.color(QPalette::Button));
        const QImage face = button.grab().toImage();
        QVERIFY(lightness(face.pixel(face.width() / 2, 4 * ratio)) < 100);
        auto& box = child<QLineEdit>(*kardo_, "txtMoveTo");
        QCOMPARE(box.palette().color(QPalette::Base), dark.color(QPalette::Base));
        QCOMPARE(box.palette().color(QPalette::Text), dark.color(QPalette::Text));

        QVERIFY(kardo_->grab().save(screenshotPath(QStringLiteral("navigation-bar-dark"))));
    }

    void shouldWriteAScreenshotOfTheBar()
    {
        openTable(*kardo_, 3, 12);
        QTest::mouseClick(&child<QPushButton>(*kardo_, "cmdMove_3"), Qt::LeftButton);
        QTest::mouseClick(&child<QPushButton>(*kardo_, "cmdMove_1"), Qt::LeftButton);
        pasteInto(child<QLineEdit>(*kardo_, "txtMoveTo"), QStringLiteral("11"));
        QVERIFY(kardo_->grab().save(screenshotPath(QStringLiteral("navigation-bar"))));
    }
};

QTEST_MAIN(BarRenderingTest)
#include "BarRenderingTest.moc"
