#pragma once

#include <kardovia/Kardo.h>
#include <kardovia/WidgetsExport.h>

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace kardovia {

class KardoWidgetPrivate;
class PropertyBag;

// The Kardo control as a widget a host places on its form: one control object over the
// thread's shared table, shown as its navigation bar. It answers every member of the
// automation interface, raises ChangePosition as a signal, and keeps its height at the bar's
// height whatever size it is given; the width is the container's.
//
// Errors of the members reach the caller as kardovia::Error; only a click on the bar catches
// them, and tells the user in a message box.
class KARDOVIA_WIDGETS_EXPORT KardoWidget : public QWidget, public KardoInterface {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ captionText WRITE setCaption NOTIFY captionChanged STORED true)
    Q_PROPERTY(qint16 CurrentPosition READ CurrentPosition WRITE setCurrentPosition NOTIFY currentPositionChanged
                   DESIGNABLE false STORED true)

  public:
    // Shows a message box and returns the button pressed: Qt's own box unless a host puts its
    // own in place. parent is the window the box belongs to.
    using MessageBoxFunction =
        std::function<MessageResult(QWidget* parent, const QString& text, MessageStyle style, const QString& title)>;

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

    // The Caption property in Qt's string type. Its setter is setCaption, the name Qt Designer
    // and uic expect: a Caption set on a form compiles into setCaption(QString).
    [[nodiscard]] QString captionText() const;
    void setCaption(const QString& New_Caption);
    void setCaptionText(const QString& New_Caption);

    // Placed new on a form at design time, or loaded with the form's saved properties.
    void initNew();
    void loadProperties(PropertyBag& bag);
    void saveProperties(PropertyBag& bag) const;

    // Whether this control has the table open: OpenDB, or a first record added after NewDB.
    [[nodiscard]] bool isTableOpen() const;
    // Replaces the message boxes this control shows; an empty function puts Qt's own back.
    void setMessageBoxFunction(MessageBoxFunction function);

    // The control object behind the widget, for what only C++ hosts use (its flags, the
    // jump box's text, restoring properties, ChangePosition sinks without Qt).
    [[nodiscard]] Kardo& control() noexcept;
    [[nodiscard]] const Kardo& control() const noexcept;

    // The height every sizing ends with: cmdMove_0's height plus 30 twips.
    [[nodiscard]] int ruledHeight() const;
    // Both the designed 390 x 27 px, so that a layout does not squeeze the bar; a container
    // that sets a narrower size itself still gets it, with the right side cut off.
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

  Q_SIGNALS:
    // The cursor moved, or a move was asked for and it stayed; raised before the label is renumbered.
    void ChangePosition();
    void captionChanged(const QString& caption);
    void currentPositionChanged(qint16 position);
    // The control notified its container that a property changed ("CurrentPosition", "Caption").
    void propertyChangeNotified(const QString& name);
    // The control sounded the system beep (a character the jump box refused).
    void beeped();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    friend class KardoWidgetPrivate;
    std::unique_ptr<KardoWidgetPrivate> const d;
};

} // namespace kardovia
