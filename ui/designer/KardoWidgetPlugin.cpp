/*
 * Supplies Qt Designer with a description of KardoWidget and creates its instances. The
 * constructor hands the constant description to the DesignerWidgetPlugin base, which gets the icon
 * as a function taking the side in pixels. The XML fragment gives the starting geometry in pixels:
 * at 15 twips to a pixel, 5850 x 405 becomes 390 x 27.
 */
#include "ui/designer/KardoWidgetPlugin_p.h"

#include <kardovia/KardoWidget.h>

#include <QPainter>
#include <QPixmap>

namespace kardovia {

namespace {

// A small picture of the bar: two arrow buttons, the white record label and a third button.
QPixmap barPicture(int side)
{
    QPixmap picture(side, side);
    // A new pixmap's contents are undefined, so it is cleared before anything is drawn.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // Shapes below use a 16-unit grid: at side 24 the factor is 1.5, which integer division would
    // cut to 1.
    painter.scale(side / 16.0, side / 16.0);
    const QColor face(0xE4, 0xE4, 0xE4);
    const QColor edge(0x60, 0x60, 0x60);
    painter.setPen(QPen(edge, 0.6));
    painter.setBrush(face);
    painter.drawRect(QRectF(0.5, 4.5, 3.5, 7));
    painter.drawRect(QRectF(12, 4.5, 3.5, 7));
    painter.setBrush(Qt::white);
    painter.setPen(QPen(Qt::black, 0.6));
    painter.drawRect(QRectF(4.5, 4.5, 7, 7));
    // Without an outline the arrows and the bar keep their exact size.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawPolygon(QPolygonF({QPointF(3.2, 6.2), QPointF(1.3, 8), QPointF(3.2, 9.8)}));
    painter.drawPolygon(QPolygonF({QPointF(12.8, 6.2), QPointF(14.7, 8), QPointF(12.8, 9.8)}));
    painter.drawRect(QRectF(6, 7.4, 4, 1.2)); // the record number
    return picture;
}

// Dropped on a form, the control takes its designed size, 5850 x 405 twips.
const DesignerWidgetPlugin::Description description{
    KardoWidget::staticMetaObject,
    QT_TRANSLATE_NOOP("Kardovia", "Навигатор по записям таблицы"),
    QT_TRANSLATE_NOOP("Kardovia",
                      "Панель навигации по таблице текстовых записей, общей для всех навигаторов потока: первая, "
                      "предыдущая, следующая и последняя запись, номер текущей записи, переход к записи по номеру, "
                      "добавление, правка и удаление записей. Таблица хранится в текстовом файле в кодировке 1251."),
    "kardovia/KardoWidget.h",
    barPicture,
    "kardo",
    R"(  <property name="geometry">
   <rect>
    <x>0</x>
    <y>0</y>
    <width>390</width>
    <height>27</height>
   </rect>
  </property>
)",
};

} // namespace

KardoWidgetPlugin::KardoWidgetPlugin(QObject* parent) : QObject(parent), DesignerWidgetPlugin(description) {}

QWidget* KardoWidgetPlugin::createWidget(QWidget* parent)
{
    auto* control = new KardoWidget(parent);
    // Code that uic generates constructs the control directly, without this call.
    control->initNew();
    return control;
}

} // namespace kardovia
