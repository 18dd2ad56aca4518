#include "ui/designer/ModelNavigatorPlugin_p.h"

#include <kardovia/ModelNavigator.h>

#include <QCoreApplication>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

namespace kardovia {

namespace {

// A small picture of a form's bar: a wide white record label between two arrow buttons, over a
// line that stands for the form.
QPixmap formBarPicture(int side)
{
    QPixmap picture(side, side);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(side / 16.0, side / 16.0);
    painter.setPen(QPen(QColor(0x60, 0x60, 0x60), 0.6));
    painter.setBrush(QColor(0xE4, 0xE4, 0xE4));
    painter.drawRect(QRectF(0.5, 6.5, 3, 6));
    painter.drawRect(QRectF(12.5, 6.5, 3, 6));
    painter.setBrush(Qt::white);
    painter.setPen(QPen(Qt::black, 0.6));
    painter.drawRect(QRectF(4, 6.5, 8, 6));
    painter.drawLine(QPointF(0.5, 3), QPointF(15.5, 3));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawRect(QRectF(5.5, 9, 5, 1.2)); // the record number
    return picture;
}

} // namespace

ModelNavigatorPlugin::ModelNavigatorPlugin(QObject* parent) : QObject(parent) {}

QString ModelNavigatorPlugin::name() const
{
    return QString::fromLatin1(ModelNavigator::staticMetaObject.className());
}

QString ModelNavigatorPlugin::group() const
{
    return QStringLiteral("Kardovia");
}

QString ModelNavigatorPlugin::toolTip() const
{
    return QCoreApplication::translate("Kardovia", "Навигатор по записям модели");
}

QString ModelNavigatorPlugin::whatsThis() const
{
    return QCoreApplication::translate(
        "Kardovia", "Панель навигации по строкам любой модели Qt: первая, предыдущая, следующая и последняя запись, "
                    "номер текущей записи, переход к записи по номеру, добавление, правка, удаление, сохранение и "
                    "отмена изменений. Модель задаётся в программе.");
}

QString ModelNavigatorPlugin::includeFile() const
{
    return QStringLiteral("<kardovia/ModelNavigator.h>");
}

QIcon ModelNavigatorPlugin::icon() const
{
    QIcon icon;
    for (const int side : {16, 24, 32, 48, 64}) {
        icon.addPixmap(formBarPicture(side));
    }
    return icon;
}

bool ModelNavigatorPlugin::isContainer() const
{
    return false;
}

QWidget* ModelNavigatorPlugin::createWidget(QWidget* parent)
{
    return new ModelNavigator(parent);
}

bool ModelNavigatorPlugin::isInitialized() const
{
    return initialized_;
}

void ModelNavigatorPlugin::initialize(QDesignerFormEditorInterface*)
{
    initialized_ = true;
}

// Dropped on a form, the navigator fits it.
QString ModelNavigatorPlugin::domXml() const
{
    return QStringLiteral(R"(<ui language="c++" displayname="ModelNavigator">
 <widget class="%1" name="navigator">
  <property name="fitsForm">
   <bool>true</bool>
  </property>
 </widget>
 <customwidgets>
  <customwidget>
   <class>%1</class>
   <extends>QWidget</extends>
   <header location="global">kardovia/ModelNavigator.h</header>
  </customwidget>
 </customwidgets>
</ui>
)")
        .arg(name());
}

} // namespace kardovia
