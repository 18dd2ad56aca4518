#pragma once

#include <kardovia/KardoWidget.h>

#include <QMainWindow>
#include <QSettings>

class QPlainTextEdit;
class QTableWidget;

namespace kardovia {

// The demo host: a form with two controls over the shared table, a grid that the export
// fills, an event log and a file menu, the way a customer's form would use the control.
class DemoForm : public QMainWindow {
    Q_OBJECT

  public:
    // settings: the form's saved data, where each control keeps its persisted properties.
    explicit DemoForm(QSettings& settings, QWidget* parent = nullptr);

    // What the menu commands do once the file or the number of fields is chosen.
    void newTable(int fields);
    void openTable(const QString& path);
    void saveTable(const QString& path);
    void exportToGrid();

    // Message boxes of the form and of both controls go through this; tests answer them.
    void setMessageBoxFunction(const KardoWidget::MessageBoxFunction& function);

    [[nodiscard]] KardoWidget& firstControl() const { return *first_; }
    [[nodiscard]] KardoWidget& secondControl() const { return *second_; }
    [[nodiscard]] QTableWidget& grid() const { return *grid_; }
    [[nodiscard]] QPlainTextEdit& eventLog() const { return *log_; }

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void buildMenu();
    void restoreControl(KardoWidget& control, const QString& group, const QString& designedCaption);
    void saveControls();
    void logPosition(const KardoWidget& control, const QString& name);
    void writeFieldCaptions();
    // Runs a command; an error it raises is shown to the user and the form goes on.
    void guarded(const std::function<void()>& work);
    void showError(const QString& text);

    QSettings& settings_;
    KardoWidget* first_ = nullptr;
    KardoWidget* second_ = nullptr;
    QTableWidget* grid_ = nullptr;
    QPlainTextEdit* log_ = nullptr;
    KardoWidget::MessageBoxFunction messageBox_;
};

} // namespace kardovia
