// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

#include "ui/designer/DesignerWidgetPlugin_p.h"

#include <QObject>

namespace kardovia {

// Puts ModelNavigator in Qt Designer's widget box, in the group "Kardovia": dropped on a form it
// is a bar that fits its form, with its properties (fitsForm, visibleActions, confirmDelete,
// pageStep) in the property editor; forms include it as <kardovia/ModelNavigator.h>. A plugin
// of its own beside KardoWidget's, in the same folder.
class ModelNavigatorPlugin : public QObject, public DesignerWidgetPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.QDesignerCustomWidgetInterface")
    Q_INTERFACES(QDesignerCustomWidgetInterface)

  public:
    explicit ModelNavigatorPlugin(QObject* parent = nullptr);

    [[nodiscard]] QWidget* createWidget(QWidget* parent) override;
};

} // namespace kardovia
