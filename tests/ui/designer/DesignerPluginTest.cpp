// The Designer plugin as Qt Designer meets it: loaded from the build's plugin folder, asked for
// what its widget box and property editor show, and made to create the control a form gets.
// Forms that use the control load through the plugin as they do in Designer.
#include <kardovia/KardoWidget.h>

#include <QBuffer>
#include <QDesignerCustomWidgetInterface>
#include <QFile>
#include <QLabel>
#include <QMetaProperty>
#include <QPluginLoader>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QUiLoader>
#include <QXmlStreamReader>

#include <memory>

using namespace kardovia;

namespace {

// One Cyrillic character is enough, so mixed text passes, while an empty string gives false: the
// tooltip checks below reject missing text as well as untranslated text.
bool hasCyrillic(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.script() == QChar::Script_Cyrillic; });
}

// What domXml says of the widget a drop puts on the form.
struct Dropped {
    QString language;
    QString widgetClass;
    QString objectName;
    QRect geometry;
    QString header;
    QString headerLocation;
};

// Reads the XML in one forward pass. `property` holds the name of the property element being read
// and `field` the last element started inside the geometry, so a number is placed by what was
// opened before it: the text 390 after a width element becomes the width.
Dropped parseDomXml(const QString& xml)
{
    Dropped dropped;
    QXmlStreamReader reader(xml);
    QString property;
    QString field;
    bool inCustomWidget = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            const auto name = reader.name();
            const auto attributes = reader.attributes();
            if (name == QLatin1String("ui")) {
                dropped.language = attributes.value(QLatin1String("language")).toString();
            } else if (name == QLatin1String("widget")) {
                dropped.widgetClass = attributes.value(QLatin1String("class")).toString();
                dropped.objectName = attributes.value(QLatin1String("name")).toString();
            } else if (name == QLatin1String("property")) {
                property = attributes.value(QLatin1String("name")).toString();
            } else if (name == QLatin1String("customwidget")) {
                inCustomWidget = true;
            } else if (name == QLatin1String("header") && inCustomWidget) {
                dropped.headerLocation = attributes.value(QLatin1String("location")).toString();
                // Moves the reader on to the closing tag of the header. `name` is a view into the
                // reader's data, so nothing after this call may use it; the location was taken
                // from `attributes`, which is a copy.
                dropped.header = reader.readElementText();
            } else if (property == QLatin1String("geometry")) {
                field = name.toString();
            }
        } else if (reader.isCharacters() && !reader.isWhitespace() && property == QLatin1String("geometry")) {
            // Whitespace is skipped because `field` is not cleared at a closing tag. The line
            // break after a width of 390 would still count as width text, convert to 0 and wipe
            // the value out.
            const int value = reader.text().toInt();
            if (field == QLatin1String("x")) {
                // moveLeft and moveTop keep the size, so the order of the elements does not
                // matter. With a width of 390 already read, setLeft(5) would cut it to 385.
                dropped.geometry.moveLeft(value);
            } else if (field == QLatin1String("y")) {
                dropped.geometry.moveTop(value);
            } else if (field == QLatin1String("width")) {
                dropped.geometry.setWidth(value);
            } else if (field == QLatin1String("height")) {
                dropped.geometry.setHeight(value);
            }
        } else if (reader.isEndElement() && reader.name() == QLatin1String("property")) {
            // Without this, elements that follow the geometry property would still be taken for
            // parts of it.
            property.clear();
        }
    }
    // A parse error also ends the loop, with fields perhaps half filled. An empty result makes the
    // comparisons in the test fail instead of passing on what was read before the error.
    if (reader.hasError()) {
        qWarning() << "domXml:" << reader.errorString() << "at line" << reader.lineNumber();
        return {};
    }
    return dropped;
}

} // namespace

class DesignerPluginTest : public QObject {
    Q_OBJECT

  private:
    QPluginLoader loader_{QStringLiteral(KARDOVIA_DESIGNER_PLUGIN)};
    // Borrowed from the loader's root object, so it is not deleted here. Set once in initTestCase;
    // Qt Test runs no test function if that fails, so the others use it without a null check.
    QDesignerCustomWidgetInterface* plugin_ = nullptr;

  private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(loader_.load(), qPrintable(loader_.errorString()));
        QCOMPARE(loader_.metaData().value(QLatin1String("IID")).toString(),
                 QStringLiteral("org.qt-project.QDesignerCustomWidgetInterface"));
        plugin_ = qobject_cast<QDesignerCustomWidgetInterface*>(loader_.instance());
        QVERIFY(plugin_ != nullptr);
        QVERIFY(!plugin_->isInitialized());
        // No form editor exists in this program, so the plugin has to initialize with a null one.
        // The state is checked on both sides of the call to show that this call changes it.
        plugin_->initialize(nullptr);
        QVERIFY(plugin_->isInitialized());
    }

    void shouldShowTheControlInTheWidgetBox()
    {
        QCOMPARE(plugin_->name(), QStringLiteral("kardovia::KardoWidget"));
        QCOMPARE(plugin_->group(), QStringLiteral("Kardovia"));
        QCOMPARE(plugin_->includeFile(), QStringLiteral("<kardovia/KardoWidget.h>"));
        QVERIFY(!plugin_->isContainer());
        QVERIFY(hasCyrillic(plugin_->toolTip()));
        QVERIFY(hasCyrillic(plugin_->whatsThis()));
        QVERIFY(plugin_->whatsThis().size() > plugin_->toolTip().size());
        const QIcon icon = plugin_->icon();
        QVERIFY(!icon.isNull());
        QVERIFY(icon.availableSizes().contains(QSize(16, 16)));
        QVERIFY(icon.availableSizes().contains(QSize(32, 32)));
        // A picture of its own: not blank.
        const QImage picture = icon.pixmap(QSize(32, 32)).toImage();
        // Counts the pixels that are not fully transparent. A 32 by 32 picture has 1024, so the
        // limit of 100 asks for roughly a tenth of them to be drawn.
        int inked = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                inked += qAlpha(picture.pixel(x, y)) > 0 ? 1 : 0;
            }
        }
        QVERIFY(inked > 100);
    }

    void shouldDropTheControlAtItsDesignedSize()
    {
        const Dropped dropped = parseDomXml(plugin_->domXml());
        QCOMPARE(dropped.language, QStringLiteral("c++"));
        // Designer matches the class in the XML to the plugin's name, so the two are compared with
        // each other and not each with a literal.
        QCOMPARE(dropped.widgetClass, plugin_->name());
        QVERIFY(!dropped.objectName.isEmpty());
        QCOMPARE(dropped.geometry, QRect(0, 0, 390, 27));
        // The header stands without angle brackets here; the location "global" is what makes uic
        // write them, which gives the same include as includeFile.
        QCOMPARE(dropped.header, QStringLiteral("kardovia/KardoWidget.h"));
        QCOMPARE(dropped.headerLocation, QStringLiteral("global"));
    }

    void shouldCreateAWorkingControl()
    {
        QWidget form;
        QWidget* created = plugin_->createWidget(&form);
        // The cast compares meta-objects by address, so it succeeds only if the plugin and this
        // test use the same copy of the control's class.
        auto* kardo = qobject_cast<KardoWidget*>(created);
        QVERIFY(kardo != nullptr);
        QCOMPARE(kardo->parentWidget(), &form);
        QCOMPARE(kardo->size(), QSize(390, 27));
        QCOMPARE(kardo->CurrentPosition(), 1);
        QCOMPARE(kardo->captionText(), QStringLiteral("Запись № 1"));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        kardo->NewDB(2);
        kardo->AddEntries(u"Иванов", u"Тверь");
        kardo->AddEntries(u"Петров", u"Омск");
        // Created after the records are added, so the count of 1 covers the click alone.
        QSignalSpy moves(kardo, &KardoWidget::ChangePosition);
        QTest::mouseClick(kardo->findChild<QPushButton*>(QStringLiteral("cmdMove_3")), Qt::LeftButton);
        QCOMPARE(moves.count(), 1);
        QCOMPARE(kardo->CurrentPosition(), 2);
        QCOMPARE(kardo->findChild<QLabel*>(QStringLiteral("lblNum"))->text(), QStringLiteral("Запись № 2"));

        // The plugin's control and one of this program's own share the table: one library.
        KardoWidget own(&form);
        // Nothing was added through `own`, so the 2 can only come from the shared table. `own` is
        // declared after `form` and destroyed first, which takes it off its parent before the
        // parent deletes its children.
        QCOMPARE(own.Count(), 2);
        // Starts a new table, so the two records above are not left for later tests.
        own.NewDB(1);
    }

    void shouldOfferCaptionToThePropertyEditorAndKeepCurrentPositionOut()
    {
        std::unique_ptr<QWidget> created(plugin_->createWidget(nullptr));
        const QMetaObject* meta = created->metaObject();
        // An unknown name gives index -1 and an invalid property, which the isValid checks catch
        // before the other flags are looked at.
        const QMetaProperty caption = meta->property(meta->indexOfProperty("Caption"));
        const QMetaProperty position = meta->property(meta->indexOfProperty("CurrentPosition"));
        QVERIFY(caption.isValid() && caption.isDesignable() && caption.isStored());
        // Designer then saves it as an ordinary property, which uic compiles into setCaption.
        QVERIFY(caption.hasStdCppSet());
        QCOMPARE(caption.metaType(), QMetaType::fromType<QString>());
        QVERIFY(position.isValid() && !position.isDesignable() && position.isStored());
        // What the property editor writes comes back through the property.
        QVERIFY(created->setProperty("Caption", QStringLiteral("Контакты")));
        QCOMPARE(created->property("Caption").toString(), QStringLiteral("Контакты"));
    }

    void shouldLoadAFormThatUsesTheControl()
    {
        QUiLoader loader;
        // Drops the default search paths, so the control can come only from the build's own folder
        // and not from an installed plugin. This has to precede addPluginPath, which it would
        // otherwise undo.
        loader.clearPluginPaths();
        loader.addPluginPath(QFileInfo(QStringLiteral(KARDOVIA_DESIGNER_PLUGIN)).absolutePath());
        QVERIFY(loader.availableWidgets().contains(QStringLiteral("kardovia::KardoWidget")));
        QFile file(QStringLiteral(KARDOVIA_FORM));
        QVERIFY(file.open(QIODevice::ReadOnly));

        // Loaded without a parent, so the pointer owns the form and, through it, both controls. A
        // failed load gives null, and the loader's error text then explains the failure.
        std::unique_ptr<QWidget> form(loader.load(&file));
        QVERIFY2(form != nullptr, qPrintable(loader.errorString()));

        auto* contacts = form->findChild<KardoWidget*>(QStringLiteral("contacts"));
        auto* notes = form->findChild<KardoWidget*>(QStringLiteral("notes"));
        QVERIFY(contacts != nullptr && notes != nullptr);
        QCOMPARE(contacts->captionText(), QStringLiteral("Контакты"));
        QCOMPARE(notes->captionText(), QStringLiteral("Заметки"));
        QCOMPARE(contacts->findChild<QLabel*>(QStringLiteral("lblNum"))->text(), QStringLiteral("Контакты"));
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // Checked only once the window is exposed, because the layout settles the sizes when the
        // form is shown.
        QCOMPARE(contacts->size(), QSize(390, 27));
    }
};

QTEST_MAIN(DesignerPluginTest)
#include "DesignerPluginTest.moc"
