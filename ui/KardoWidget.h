#pragma once

#include "control/Kardo.h"
#include "ui/QtSite.h"

#include <QWidget>

#include <memory>

namespace kardovia {

class NavigationBar;
class PropertyBag;

// The Kardo control as a widget a host places on its form: one control object over the
// thread's shared table, shown as its navigation bar. It answers every member of the
// automation interface, raises ChangePosition as a signal, and keeps its height at the bar's
// height whatever size it is given; the width is the container's.
class KardoWidget : public QWidget, public KardoInterface, private ViewObserver {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ captionText WRITE setCaptionText NOTIFY captionChanged STORED true)
    Q_PROPERTY(qint16 CurrentPosition READ CurrentPosition WRITE setCurrentPosition NOTIFY currentPositionChanged
                   DESIGNABLE false STORED true)

  public:
    // A control as newly placed on a form: position 1, caption "Запись № 1", the box at "1".
    explicit KardoWidget(QWidget* parent = nullptr);
    ~KardoWidget() override;

    using KardoInterface::AddEntries;
    using KardoInterface::EditEntries;

    [[nodiscard]] Integer CurrentPosition() const override;
    void setCurrentPosition(Integer New_CurrentPosition) override;
    [[nodiscard]] Integer Count() const override;
    [[nodiscard]] Integer CountFields() const override;
    [[nodiscard]] Variant Fields(Integer Index) const override;
    [[nodiscard]] std::u16string Caption() const override;
    void setCaption(const std::u16string& New_Caption) override;
    void NewDB(const Integer& nField) override;
    void OpenDB(const std::u16string& Path) override;
    void SaveDB(const std::u16string& Path, const bool& Msg) override;
    void AddEntries(std::span<const Variant> aFields) override;
    void EditEntries(std::span<const Variant> aFields) override;
    void DeleteEntries() override;
    void MoveFirst() override;
    void MoveLast() override;
    void MoveNext() override;
    void MovePrev() override;
    void MoveTo(Integer& Numer) override;
    void OperationWithFlexGrid(GridTarget* Dest) override;

    // The Caption property in Qt's string type.
    [[nodiscard]] QString captionText() const;
    void setCaptionText(const QString& New_Caption);

    // Placed new on a form at design time, or loaded with the form's saved properties.
    void initNew();
    void loadProperties(PropertyBag& bag);
    void saveProperties(PropertyBag& bag) const;

    [[nodiscard]] Kardo& control() noexcept { return control_; }
    [[nodiscard]] const Kardo& control() const noexcept { return control_; }
    [[nodiscard]] QtSite& site() noexcept { return site_; }

    // The height every sizing ends with: cmdMove_0's height plus 30 twips.
    [[nodiscard]] int ruledHeight() const;
    [[nodiscard]] QSize sizeHint() const override;

  Q_SIGNALS:
    // The cursor moved, or a move was asked for and it stayed; raised before the label is renumbered.
    void ChangePosition();
    void captionChanged(const QString& caption);
    void currentPositionChanged(qint16 position);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void labelTextChanged(const std::u16string& text) override;
    void jumpTextChanged(const std::u16string& text) override;
    // Announces CurrentPosition when it differs from what was last announced.
    void announcePosition();

    QtSite site_;
    Kardo control_;
    Integer announcedPosition_;
    QString announcedCaption_;
    // Declared last so it goes first: the bar's handlers refer to the control.
    std::unique_ptr<NavigationBar> bar_;
};

} // namespace kardovia
