/*
 * Supplies Qt with accessible interfaces for three widget classes through one factory function. Qt
 * calls the factory with a class name and an object; the matching interface then answers text
 * queries from the live widget, so nothing is cached here. Each interface overrides just the kinds
 * of text it has a better answer for and leaves the others to QAccessibleWidget. The factory has
 * to be installed before it has any effect.
 */
#include "ui/Accessibility_p.h"

#include "ui/RecordLabel_p.h"

#include <QAccessibleWidget>
#include <QCoreApplication>

namespace kardovia {

namespace {

// The widgets are told by their class names and read through their properties: what a screen
// reader is told needs nothing of their API (and nothing of the control's behind KardoWidget).
constexpr QLatin1StringView kControlClass{"kardovia::KardoWidget"};
constexpr QLatin1StringView kNavigatorClass{"kardovia::ModelNavigator"};

class RecordLabelAccessible : public QAccessibleWidget {
  public:
    explicit RecordLabelAccessible(QWidget* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    [[nodiscard]] QString text(QAccessible::Text kind) const override
    {
        // The cast is unchecked: it relies on the factory creating this interface for RecordLabel
        // alone.
        if (kind == QAccessible::Value) {
            return static_cast<const QLabel*>(widget())->text();
        }
        return QAccessibleWidget::text(kind);
    }
};

class ControlAccessible : public QAccessibleWidget {
  public:
    explicit ControlAccessible(QWidget* control) : QAccessibleWidget(control, QAccessible::ToolBar) {}

    [[nodiscard]] QString text(QAccessible::Text kind) const override
    {
        // A name set by the host wins. With none set and the caption "Контакты", the name reported
        // is "Контакты".
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            return widget()->property("Caption").toString();
        }
        if (kind == QAccessible::Description && widget()->accessibleDescription().isEmpty()) {
            return QCoreApplication::translate(
                "Kardovia", "Навигатор по записям таблицы: переход, добавление, правка и удаление записей");
        }
        return QAccessibleWidget::text(kind);
    }
};

// A model navigator is named by its label's text, as a control by its caption.
class ModelNavigatorAccessible : public QAccessibleWidget {
  public:
    explicit ModelNavigatorAccessible(QWidget* navigator) : QAccessibleWidget(navigator, QAccessible::ToolBar) {}

    [[nodiscard]] QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            // The label is looked up on each query, so the name follows its current text; without
            // such a child the name is empty.
            const auto* label = widget()->findChild<const QLabel*>(QStringLiteral("lblNum"));
            return label != nullptr ? label->text() : QString();
        }
        if (kind == QAccessible::Description && widget()->accessibleDescription().isEmpty()) {
            return QCoreApplication::translate(
                "Kardovia", "Навигатор по записям таблицы: переход, добавление, правка и удаление записей");
        }
        return QAccessibleWidget::text(kind);
    }
};

// Qt retries with each base class name in turn, so subclasses of these widgets are matched too.
// Null means "not mine" and lets Qt go on looking; a returned interface passes to Qt, which
// deletes it.
QAccessibleInterface* accessibleInterface(const QString& className, QObject* object)
{
    if (object == nullptr || !object->isWidgetType()) {
        return nullptr;
    }
    auto* widget = static_cast<QWidget*>(object);
    if (className == QLatin1String(RecordLabel::staticMetaObject.className())) {
        return new RecordLabelAccessible(widget);
    }
    if (className == kControlClass) {
        return new ControlAccessible(widget);
    }
    if (className == kNavigatorClass) {
        return new ModelNavigatorAccessible(widget);
    }
    return nullptr;
}

} // namespace

void installAccessibleInterfaces()
{
    // Removed with the library, which a Designer plugin's library may unload before Qt goes.
    struct Installed {
        Installed() { QAccessible::installFactory(&accessibleInterface); }
        ~Installed() { QAccessible::removeFactory(&accessibleInterface); }
        // A copy's destructor would remove the factory while the original still counts on it.
        Installed(const Installed&) = delete;
        Installed& operator=(const Installed&) = delete;
    };
    // A function-local static is constructed on the first call alone, so later calls do not
    // install the factory again.
    static const Installed installed;
}

} // namespace kardovia
