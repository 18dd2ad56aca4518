#pragma once

/// \file
/// kardovia::KardoWidget, the control as a Qt widget on a host's form.

#include <kardovia/Kardo.h>
#include <kardovia/MessageBoxFunction.h>
#include <kardovia/Ports.h>
#include <kardovia/WidgetsExport.h>

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace kardovia {

class KardoWidgetPrivate;
class PropertyBag;
class QtSite;

/// The site a KardoWidget gives its control on the form. A base of the widget listed before
/// the control, so that the site is made before the control and goes after it; hosts do not
/// use it.
class KardoWidgetSite {
  protected:
    /// A site whose message boxes belong to `owner`'s window.
    explicit KardoWidgetSite(QWidget* owner);
    /// Out of line, where the site's type is complete.
    ~KardoWidgetSite();
    KardoWidgetSite(const KardoWidgetSite&) = delete;
    KardoWidgetSite& operator=(const KardoWidgetSite&) = delete;

    /// The site itself.
    std::unique_ptr<QtSite> const widgetSite;
};

/// The Kardo control as a widget a host places on its form: the control object over the
/// thread's shared table, shown as its navigation bar. Being a Kardo, it answers every member of
/// the automation interface; it raises ChangePosition as a signal too, and keeps its height at
/// the bar's height whatever size it is given; the width is the container's.
///
/// Errors of the members reach the caller as kardovia::Error; only a click on the bar catches
/// them, and tells the user in a message box.
///
/// Each member of KardoInterface behaves, raises and announces as KardoInterface describes;
/// the widget adds Qt's signals: ChangePosition() for every ChangePosition the control raises,
/// currentPositionChanged() and captionChanged() whenever the value differs from the one last
/// announced, propertyChangeNotified() for every notification to the container, and beeped().
/// The widget's object name is "Kardo"; its bar's buttons are named cmdMove_0 to cmdMove_4,
/// cmdAdd, cmdEdit and cmdDelete, the label lblNum and the jump box txtMoveTo.
class KARDOVIA_WIDGETS_EXPORT KardoWidget : public QWidget, private KardoWidgetSite, public Kardo {
    Q_OBJECT
    /// The caption, which is the record-number label's text (see KardoInterface::Caption()).
    /// Designer shows it, and a form saves it.
    Q_PROPERTY(QString Caption READ captionText WRITE setCaption NOTIFY captionChanged STORED true)
    /// The record the cursor stands on (see KardoInterface::CurrentPosition()). A form saves
    /// it, but Designer does not offer it.
    Q_PROPERTY(qint16 CurrentPosition READ CurrentPosition WRITE setCurrentPosition NOTIFY currentPositionChanged
                   DESIGNABLE false STORED true)

  public:
    /// Shows a message box and returns the button pressed: Qt's own box unless a host puts its
    /// own in place. parent is the window the box belongs to.
    using MessageBoxFunction = kardovia::MessageBoxFunction;

    /// A control as newly placed on a form: position 1, caption "Запись № 1", the box at "1".
    /// The widget is 390 × 27 px to begin with.
    explicit KardoWidget(QWidget* parent = nullptr);
    ~KardoWidget() override;

    // The widget's own setCaption(const QString&) would hide the control's.
    using Kardo::setCaption;

    /// The Caption property in Qt's string type. Its setter is setCaption, the name Qt Designer
    /// and uic expect: a Caption set on a form compiles into setCaption(QString).
    [[nodiscard]] QString captionText() const;
    /// Sets the caption, as setCaption(const std::u16string&) does: the label shows it, the
    /// container is notified of "Caption", and captionChanged() follows when it differs.
    void setCaption(const QString& caption);
    /// The same as setCaption(const QString&).
    void setCaptionText(const QString& caption);

    /// Placed new on a form at design time: position 1, the caption kept (see
    /// kardovia::initNew()).
    void initNew();
    /// Loaded with the form's saved properties (see kardovia::loadProperties()): assigned
    /// directly, with no notification to the container; currentPositionChanged() and
    /// captionChanged() follow where the values differ.
    /// \throws Error, with the control unchanged: 13, 6 or 94 for a saved value without the
    ///         form its property needs, and whatever the bag raises.
    void loadProperties(PropertyBag& bag);
    /// Writes the two properties into `bag`, a value equal to its default left out (see
    /// kardovia::saveProperties()).
    void saveProperties(PropertyBag& bag) const;

    /// Whether this control has the table open: OpenDB, or a first record added after NewDB.
    [[nodiscard]] bool isTableOpen() const;
    /// Replaces the message boxes this control shows; an empty function puts Qt's own back.
    void setMessageBoxFunction(MessageBoxFunction function);
    /// Runs a command of the host's own form (a menu item, a button of its own) as the bar runs
    /// its clicks: an error that leaves `work` is shown in this control's exclamation box titled
    /// "Ошибка!", in the words a person reads ("Ошибка 53: Файл не найден"), and goes no further.
    /// Returns whether `work` ran to its end.
    bool runGuarded(const std::function<void()>& work);
    /// Shows the host's own `text` and `title`, as given, in this control's modal message box of
    /// `style` (over the window the control is on, or the function setMessageBoxFunction() put in
    /// place), and returns the button pressed.
    [[nodiscard]] MessageResult messageBox(const QString& text, MessageStyle style, const QString& title);

    /// The widget as its control object, for what only C++ hosts use (restoring properties,
    /// ChangePosition sinks without Qt): the widget itself.
    [[nodiscard]] Kardo& control() noexcept;
    /// The widget as its control object, read only.
    [[nodiscard]] const Kardo& control() const noexcept;

    /// The height every sizing ends with: cmdMove_0's height plus 30 twips.
    [[nodiscard]] int ruledHeight() const;
    /// The designed width, 390 px, and ruledHeight() (27 px at Qt's default font), so that a
    /// layout does not squeeze the bar; a container that sets a narrower size itself still
    /// gets it, with the right side cut off.
    [[nodiscard]] QSize sizeHint() const override;
    /// The same as sizeHint().
    [[nodiscard]] QSize minimumSizeHint() const override;

  Q_SIGNALS:
    /// The cursor moved, or a move was asked for and it stayed; raised before the label is
    /// renumbered, so a slot reads the new CurrentPosition() while the label shows the old
    /// number. See KardoInterface for the members that raise it.
    void ChangePosition();
    /// The caption, and so the label, changed to `caption`: a caption put, a renumbering after
    /// a move, or loaded properties.
    void captionChanged(const QString& caption);
    /// The position changed to `position`: told at a ChangePosition, a CurrentPosition put,
    /// initNew() and loadProperties(), whenever it differs from the one last told.
    void currentPositionChanged(qint16 position);
    /// The control notified its container that a property changed ("CurrentPosition", "Caption").
    void propertyChangeNotified(const QString& name);
    /// The control sounded the system beep (a character the jump box refused).
    void beeped();

  protected:
    /// Keeps the height at ruledHeight() whatever height the widget is given.
    void resizeEvent(QResizeEvent* event) override;

  private:
    friend class KardoWidgetPrivate;
    std::unique_ptr<KardoWidgetPrivate> const d;
};

} // namespace kardovia
