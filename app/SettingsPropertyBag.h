#pragma once

#include <kardovia/PropertyBag.h>

#include <QSettings>
#include <QString>

namespace kardovia {

// The form's saved data for one control: its persisted properties under a QSettings group.
class SettingsPropertyBag : public PropertyBag {
  public:
    SettingsPropertyBag(QSettings& settings, QString group);

    [[nodiscard]] Variant readProperty(std::u16string_view name, const Variant& defaultValue) override;
    void writeProperty(std::u16string_view name, const Variant& value, const Variant& defaultValue) override;

  private:
    [[nodiscard]] QString keyOf(std::u16string_view name) const;

    QSettings& settings_;
    QString group_;
};

} // namespace kardovia
