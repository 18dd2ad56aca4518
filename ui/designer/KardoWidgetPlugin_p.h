// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

#include "ui/designer/DesignerWidgetPlugin_p.h"

#include <QObject>

namespace kardovia {

// Puts KardoWidget in Qt Designer's widget box, in the group "Kardovia": dropped on a form it
// is a control as newly placed at design time, 390 x 27 px, with Caption in the property
// editor; forms include it as <kardovia/KardoWidget.h>.
class KardoWidgetPlugin : public QObject, public DesignerWidgetPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.QDesignerCustomWidgetInterface")
    Q_INTERFACES(QDesignerCustomWidgetInterface)

  public:
    explicit KardoWidgetPlugin(QObject* parent = nullptr);

    [[nodiscard]] QWidget* createWidget(QWidget* parent) override;
};

} // namespace kardovia
