#include "ui/designer/ModelNavigatorPlugin_p.h"

#include <kardovia/ModelNavigator.h>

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

// Dropped on a form, the navigator fits it.
const DesignerWidgetPlugin::Description description{
    ModelNavigator::staticMetaObject,
    QT_TRANSLATE_NOOP("Kardovia", "Навигатор по записям модели"),
    QT_TRANSLATE_NOOP("Kardovia",
                      "Панель навигации по строкам любой модели Qt: первая, предыдущая, следующая и последняя запись, "
                      "номер текущей записи, переход к записи по номеру, добавление, правка, удаление, сохранение и "
                      "отмена изменений. Модель задаётся в программе."),
    "kardovia/ModelNavigator.h",
    formBarPicture,
    "navigator",
    R"(  <property name="fitsForm">
   <bool>true</bool>
  </property>
)",
};

} // namespace

ModelNavigatorPlugin::ModelNavigatorPlugin(QObject* parent) : QObject(parent), DesignerWidgetPlugin(description) {}

QWidget* ModelNavigatorPlugin::createWidget(QWidget* parent)
{
    return new ModelNavigator(parent);
}

} // namespace kardovia
