/*
 * Answers Qt Designer's questions about one widget from the Description given at construction. The
 * name, header and form snippet all derive from that one record, so the widget box entry and the
 * dropped XML agree on the class. Tooltips are translated at each call, not stored.
 */
#include "ui/designer/DesignerWidgetPlugin_p.h"

#include <QCoreApplication>
#include <QIcon>
#include <QMetaObject>

namespace kardovia {

QString DesignerWidgetPlugin::name() const
{
    return QString::fromLatin1(description_.widget.className());
}

QString DesignerWidgetPlugin::group() const
{
    return QStringLiteral("Kardovia");
}

QString DesignerWidgetPlugin::toolTip() const
{
    return QCoreApplication::translate("Kardovia", description_.toolTip);
}

QString DesignerWidgetPlugin::whatsThis() const
{
    return QCoreApplication::translate("Kardovia", description_.whatsThis);
}

QString DesignerWidgetPlugin::includeFile() const
{
    // The angle brackets are added here; domXml() passes the same header bare and marks it global
    // instead.
    return QLatin1Char('<') + QString::fromLatin1(description_.header) + QLatin1Char('>');
}

QIcon DesignerWidgetPlugin::icon() const
{
    QIcon icon;
    // Several sizes are drawn so that QIcon can pick a near match instead of scaling one picture.
    for (const int side : {16, 24, 32, 48, 64}) {
        icon.addPixmap(description_.picture(side));
    }
    return icon;
}

bool DesignerWidgetPlugin::isContainer() const
{
    return false;
}

bool DesignerWidgetPlugin::isInitialized() const
{
    return initialized_;
}

void DesignerWidgetPlugin::initialize(QDesignerFormEditorInterface*)
{
    initialized_ = true;
}

// The entry's display name is the class's own name, without its namespace.
QString DesignerWidgetPlugin::domXml() const
{
    const QString className = name();
    // The five-argument arg() fills all places in one pass, so a "%1" inside the properties is
    // left alone. The properties go in unescaped and must be well-formed XML ending in a line
    // break.
    return QStringLiteral(R"(<ui language="c++" displayname="%2">
 <widget class="%1" name="%3">
%4 </widget>
 <customwidgets>
  <customwidget>
   <class>%1</class>
   <extends>QWidget</extends>
   <header location="global">%5</header>
  </customwidget>
 </customwidgets>
</ui>
)")
        .arg(className, className.section(QStringLiteral("::"), -1), QString::fromLatin1(description_.objectName),
             QString::fromUtf8(description_.properties), QString::fromLatin1(description_.header));
}

} // namespace kardovia
