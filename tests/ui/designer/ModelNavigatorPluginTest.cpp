// The Designer plugins: ModelNavigator's beside KardoWidget's, with its properties, and a form
// that uses both loaded as Designer's runtime loads one.
#include <kardovia/ModelNavigator.h>

#include <QBuffer>
#include <QDesignerCustomWidgetInterface>
#include <QFileInfo>
#include <QMetaProperty>
#include <QPluginLoader>
#include <QPushButton>
#include <QTest>
#include <QUiLoader>

#include <memory>

using namespace kardovia;

// Qt Test runs initTestCase before the other slots, and they all use the one plugin interface it
// stores. A failed check there keeps the rest from running, so they use navigator_ without testing
// it for null.
class ModelNavigatorPluginTest : public QObject {
    Q_OBJECT

  private:
    QPluginLoader loader_{QStringLiteral(KARDOVIA_DESIGNER_PLUGIN)};
    // Belongs to the plugin instance that loader_ hands out, so it is never deleted here. Null
    // until initTestCase has cast that instance.
    QDesignerCustomWidgetInterface* navigator_ = nullptr;

  private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(loader_.load(), qPrintable(loader_.errorString()));
        // The IID is read from the library's embedded metadata; Designer picks out its widget
        // plugins by this same string.
        QCOMPARE(loader_.metaData().value(QLatin1String("IID")).toString(),
                 QStringLiteral("org.qt-project.QDesignerCustomWidgetInterface"));
        // The cast yields null if the root object does not declare the interface, hence the check
        // before the first use.
        navigator_ = qobject_cast<QDesignerCustomWidgetInterface*>(loader_.instance());
        QVERIFY(navigator_ != nullptr);
        QCOMPARE(navigator_->name(), QStringLiteral("kardovia::ModelNavigator"));
        QVERIFY(!navigator_->isInitialized());
        // No form editor is passed, so initialization has to succeed without one. The checks on
        // either side show that the flag changes from false to true in this call.
        navigator_->initialize(nullptr);
        QVERIFY(navigator_->isInitialized());
    }

    void shouldShowTheNavigatorInTheWidgetBox()
    {
        QCOMPARE(navigator_->group(), QStringLiteral("Kardovia"));
        QCOMPARE(navigator_->includeFile(), QStringLiteral("<kardovia/ModelNavigator.h>"));
        QVERIFY(!navigator_->isContainer());
        QVERIFY(navigator_->toolTip().contains(QStringLiteral("модели")));
        QVERIFY(navigator_->whatsThis().size() > navigator_->toolTip().size());
        QVERIFY(!navigator_->icon().isNull());
        // Designer builds a dropped widget from this XML, so it is searched for the fitsForm
        // property and for the header written with global location.
        QVERIFY(navigator_->domXml().contains(QStringLiteral("<property name=\"fitsForm\">")));
        QVERIFY(navigator_->domXml().contains(QStringLiteral("<header location=\"global\">kardovia/ModelNavigator.h")));
    }

    // What the property editor shows and writes.
    void shouldOfferItsPropertiesToThePropertyEditor_data()
    {
        QTest::addColumn<QByteArray>("property");
        // A QVariant column lets bool, int and flag values share one test body; the type named in
        // QFETCH must match the column's.
        QTest::addColumn<QVariant>("value");
        QTest::newRow("fitsForm") << QByteArray("fitsForm") << QVariant(true);
        QTest::newRow("confirmDelete") << QByteArray("confirmDelete") << QVariant(false);
        QTest::newRow("pageStep") << QByteArray("pageStep") << QVariant(25);
        // fromValue keeps the flags type, so the value read back from the property is compared as
        // Actions holding Next and Save, not as a plain int.
        QTest::newRow("visibleActions") << QByteArray("visibleActions")
                                        << QVariant::fromValue(ModelNavigator::Actions(ModelNavigator::Action::Next |
                                                                                       ModelNavigator::Action::Save));
    }

    void shouldOfferItsPropertiesToThePropertyEditor()
    {
        QFETCH(QByteArray, property);
        QFETCH(QVariant, value);
        // Created without a parent, so the unique_ptr is the sole owner and deletes the widget at
        // the end of each row.
        std::unique_ptr<QWidget> created(navigator_->createWidget(nullptr));
        QVERIFY(qobject_cast<ModelNavigator*>(created.get()) != nullptr);
        const QMetaObject* meta = created->metaObject();
        // An unknown name gives index -1, and property(-1) returns an invalid QMetaProperty, which
        // the isValid check below turns into a failure.
        const QMetaProperty found = meta->property(meta->indexOfProperty(property.constData()));
        QVERIFY(found.isValid() && found.isDesignable() && found.isWritable());
        // setProperty returns false for a name the class does not declare, even though it then
        // stores a dynamic property, so a misspelt name cannot pass by reading its own value back.
        QVERIFY(created->setProperty(property.constData(), value));
        QCOMPARE(created->property(property.constData()), value);
    }

    // A form saved by Designer with the navigator, loaded at run time.
    void shouldLoadAFormThatUsesTheNavigator()
    {
        QUiLoader loader;
        // Drops the default search paths so that just the folder of the plugin under test supplies
        // custom widgets.
        loader.clearPluginPaths();
        loader.addPluginPath(QFileInfo(QStringLiteral(KARDOVIA_DESIGNER_PLUGIN)).absolutePath());
        // The folder's plugins offer both widgets.
        QVERIFY(loader.availableWidgets().contains(QStringLiteral("kardovia::ModelNavigator")));
        QVERIFY(loader.availableWidgets().contains(QStringLiteral("kardovia::KardoWidget")));
        QByteArray ui = R"(<ui version="4.0">
 <class>Form</class>
 <widget class="QWidget" name="Form">
  <layout class="QVBoxLayout" name="column">
   <item>
    <widget class="kardovia::ModelNavigator" name="navigator">
     <property name="fitsForm"><bool>true</bool></property>
     <property name="confirmDelete"><bool>false</bool></property>
    </widget>
   </item>
  </layout>
 </widget>
 <customwidgets>
  <customwidget>
   <class>kardovia::ModelNavigator</class>
   <extends>QWidget</extends>
   <header location="global">kardovia/ModelNavigator.h</header>
  </customwidget>
 </customwidgets>
</ui>
)";
        // The buffer reads from ui without copying it, so the byte array has to outlive the load.
        QBuffer file(&ui);
        QVERIFY(file.open(QIODevice::ReadOnly));
        std::unique_ptr<QWidget> form(loader.load(&file));
        QVERIFY2(form != nullptr, qPrintable(loader.errorString()));
        auto* navigator = form->findChild<ModelNavigator*>(QStringLiteral("navigator"));
        QVERIFY(navigator != nullptr);
        QVERIFY(navigator->fitsForm());
        QVERIFY(!navigator->confirmDelete());
        // Finding the save button by name shows that the loaded object has its inner controls, not
        // just the right class and properties.
        QVERIFY(navigator->findChild<QPushButton*>(QStringLiteral("cmdSave")) != nullptr);
    }
};

QTEST_MAIN(ModelNavigatorPluginTest)
#include "ModelNavigatorPluginTest.moc"
