// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

#include <QDesignerCustomWidgetInterface>
#include <QPixmap>
#include <QString>

struct QMetaObject;

namespace kardovia {

// What Qt Designer is told of one of Kardovia's widgets: the widget box's entry in the group
// "Kardovia", its icon, and the form snippet a drop puts on a form. A plugin names what is its
// own in a Description and makes the widget in createWidget().
class DesignerWidgetPlugin : public QDesignerCustomWidgetInterface {
  public:
    struct Description {
        const QMetaObject& widget;    // its class name is the widget box's name and the form's class
        const char* toolTip;          // in the context "Kardovia", translated when asked for
        const char* whatsThis;        // likewise
        const char* header;           // as forms include it: "kardovia/X.h"
        QPixmap (*picture)(int side); // the icon at one size
        const char* objectName;       // the dropped widget's name on the form
        const char* properties;       // the dropped widget's <property> elements, one per line
    };

    explicit DesignerWidgetPlugin(const Description& description) : description_(description) {}

    [[nodiscard]] QString name() const override;
    [[nodiscard]] QString group() const override;
    [[nodiscard]] QString toolTip() const override;
    [[nodiscard]] QString whatsThis() const override;
    [[nodiscard]] QString includeFile() const override;
    [[nodiscard]] QIcon icon() const override;
    [[nodiscard]] bool isContainer() const override;
    [[nodiscard]] bool isInitialized() const override;
    void initialize(QDesignerFormEditorInterface* core) override;
    [[nodiscard]] QString domXml() const override;

  private:
    const Description description_;
    bool initialized_ = false;
};

} // namespace kardovia
