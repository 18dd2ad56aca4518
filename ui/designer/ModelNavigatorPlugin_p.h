// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

#include <QDesignerCustomWidgetInterface>
#include <QObject>

namespace kardovia {

// Puts ModelNavigator in Qt Designer's widget box, in the group "Kardovia": dropped on a form it
// is a bar that fits its form, with its properties (fitsForm, visibleActions, confirmDelete,
// pageStep) in the property editor; forms include it as <kardovia/ModelNavigator.h>. A plugin
// of its own beside KardoWidget's, in the same folder.
class ModelNavigatorPlugin : public QObject, public QDesignerCustomWidgetInterface {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.QDesignerCustomWidgetInterface")
    Q_INTERFACES(QDesignerCustomWidgetInterface)

  public:
    explicit ModelNavigatorPlugin(QObject* parent = nullptr);

    [[nodiscard]] QString name() const override;
    [[nodiscard]] QString group() const override;
    [[nodiscard]] QString toolTip() const override;
    [[nodiscard]] QString whatsThis() const override;
    [[nodiscard]] QString includeFile() const override;
    [[nodiscard]] QIcon icon() const override;
    [[nodiscard]] bool isContainer() const override;
    [[nodiscard]] QWidget* createWidget(QWidget* parent) override;
    [[nodiscard]] bool isInitialized() const override;
    void initialize(QDesignerFormEditorInterface* core) override;
    [[nodiscard]] QString domXml() const override;

  private:
    bool initialized_ = false;
};

} // namespace kardovia
