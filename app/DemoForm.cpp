#include "app/DemoForm.h"

#include "app/SettingsPropertyBag.h"

#include <kardovia/Error.h>
#include <kardovia/TableWidgetGridTarget.h>

#include <QCloseEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <new>

namespace kardovia {

namespace {
const QString kFirstGroup = QStringLiteral("FirstControl");
const QString kSecondGroup = QStringLiteral("SecondControl");
const QString kTableFilter = QStringLiteral("Таблицы (*.txt);;Все файлы (*)");
} // namespace

DemoForm::DemoForm(QSettings& settings, QWidget* parent) : QMainWindow(parent), settings_(settings)
{
    setWindowTitle(QStringLiteral("Kardovia — демонстрационная форма"));

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    first_ = new KardoWidget(central);
    first_->setObjectName(QStringLiteral("firstKardo"));
    second_ = new KardoWidget(central);
    second_->setObjectName(QStringLiteral("secondKardo"));
    layout->addWidget(first_);
    layout->addWidget(second_);

    auto* exportButton = new QPushButton(QStringLiteral("Экспорт в таблицу"), central);
    exportButton->setObjectName(QStringLiteral("exportButton"));
    exportButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    layout->addWidget(exportButton);

    auto* panes = new QHBoxLayout;
    grid_ = new QTableWidget(1, 1, central);
    grid_->setObjectName(QStringLiteral("grid"));
    grid_->horizontalHeader()->hide(); // row 0 and column 0 serve as the grid's fixed captions
    grid_->verticalHeader()->hide();
    grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 6);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setWordWrap(false);
    log_ = new QPlainTextEdit(central);
    log_->setObjectName(QStringLiteral("eventLog"));
    log_->setReadOnly(true);
    log_->setPlaceholderText(QStringLiteral("Журнал событий ChangePosition"));
    panes->addWidget(grid_, 3);
    panes->addWidget(log_, 2);
    layout->addLayout(panes, 1);
    setCentralWidget(central);
    buildMenu();

    restoreControl(*first_, kFirstGroup, {});
    restoreControl(*second_, kSecondGroup, QStringLiteral("Контакты"));
    connect(first_, &KardoWidget::ChangePosition, this,
            [this] { logPosition(*first_, QStringLiteral("Навигатор 1")); });
    connect(second_, &KardoWidget::ChangePosition, this,
            [this] { logPosition(*second_, QStringLiteral("Навигатор 2")); });
    connect(exportButton, &QPushButton::clicked, this, &DemoForm::exportToGrid);
    resize(960, 600);
}

void DemoForm::buildMenu()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("&Файл"));
    file->addAction(QStringLiteral("&Новая таблица…"), this, [this] {
        bool ok = false;
        const int fields = QInputDialog::getInt(this, QStringLiteral("Новая таблица"), QStringLiteral("Число полей:"),
                                                3, 1, kIntegerMax, 1, &ok);
        if (ok) {
            newTable(fields);
        }
    });
    file->addAction(QStringLiteral("&Открыть…"), this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Открыть таблицу"), {}, kTableFilter);
        if (!path.isEmpty()) {
            openTable(path);
        }
    });
    file->addAction(QStringLiteral("&Сохранить…"), this, [this] {
        const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить таблицу"), {}, kTableFilter);
        if (!path.isEmpty()) {
            saveTable(path);
        }
    });
    file->addAction(QStringLiteral("&Экспорт в таблицу"), this, &DemoForm::exportToGrid);
    file->addSeparator();
    file->addAction(QStringLiteral("В&ыход"), this, &QWidget::close);
}

// Each control keeps its own flags, so the form opens or creates the table through both.
void DemoForm::newTable(int fields)
{
    guarded([&] {
        const Integer count = checkedInteger(fields);
        first_->NewDB(count);
        second_->NewDB(count);
        grid_->setRowCount(1);
        grid_->setColumnCount(1);
        grid_->clearContents();
    });
}

void DemoForm::openTable(const QString& path)
{
    guarded([&] {
        first_->OpenDB(path.toStdU16String());
        second_->OpenDB(path.toStdU16String());
    });
}

// Saved through a control that has the table open: a table filled through the second bar
// opens only that control. With neither open, the first one says so.
void DemoForm::saveTable(const QString& path)
{
    KardoWidget& saver = !first_->isTableOpen() && second_->isTableOpen() ? *second_ : *first_;
    guarded([&] { saver.SaveDB(path.toStdU16String(), true); });
}

void DemoForm::exportToGrid()
{
    guarded([&] {
        writeFieldCaptions();
        TableWidgetGridTarget target(*grid_);
        first_->OperationWithFlexGrid(&target);
        grid_->resizeColumnsToContents();
    });
}

void DemoForm::setMessageBoxFunction(const KardoWidget::MessageBoxFunction& function)
{
    messageBox_ = function;
    first_->setMessageBoxFunction(function);
    second_->setMessageBoxFunction(function);
}

void DemoForm::closeEvent(QCloseEvent* event)
{
    saveControls();
    event->accept();
}

void DemoForm::restoreControl(KardoWidget& control, const QString& group, const QString& designedCaption)
{
    if (settings_.childGroups().contains(group)) {
        SettingsPropertyBag bag(settings_, group);
        guarded([&] { control.loadProperties(bag); });
        return;
    }
    control.initNew();
    if (!designedCaption.isEmpty()) {
        control.setCaptionText(designedCaption);
    }
}

void DemoForm::saveControls()
{
    for (const auto& [control, group] : {std::pair{first_, kFirstGroup}, std::pair{second_, kSecondGroup}}) {
        // A control whose properties all equal their defaults stores none; the group marks it as saved.
        settings_.setValue(group + QStringLiteral("/Saved"), true);
        SettingsPropertyBag bag(settings_, group);
        control->saveProperties(bag);
    }
    settings_.sync();
}

void DemoForm::logPosition(const KardoWidget& control, const QString& name)
{
    QString field = QStringLiteral("(нет записи)");
    try {
        field = QString::fromStdU16String(toText(control.Fields(1)));
    } catch (const Error&) {
        // The position may name no record (an empty table, or one left beyond a smaller table).
    }
    log_->appendPlainText(
        QStringLiteral("%1: ChangePosition, запись %2: %3").arg(name).arg(control.CurrentPosition()).arg(field));
}

// Row 0 holds the field captions; the export leaves it as the form wrote it.
void DemoForm::writeFieldCaptions()
{
    const int fields = first_->CountFields();
    grid_->setColumnCount(fields + 1);
    grid_->setRowCount(std::max(grid_->rowCount(), 1));
    for (int f = 1; f <= fields; ++f) {
        auto* caption = new QTableWidgetItem(QStringLiteral("Поле %1").arg(f));
        QFont font = caption->font();
        font.setBold(true);
        caption->setFont(font);
        grid_->setItem(0, f, caption);
    }
}

// A member's error reaches its caller; a command of the form has no caller above it, so the
// form tells the user, as the bar does for its own clicks.
void DemoForm::guarded(const std::function<void()>& work)
{
    try {
        work();
    } catch (const Error& error) {
        showError(QString::fromStdU16String(userMessage(error)));
    } catch (const std::bad_alloc&) {
        showError(QString::fromStdU16String(userMessage(Error(ErrorNumber::OutOfMemory))));
    } catch (const std::exception& error) {
        showError(QStringLiteral("Ошибка: %1").arg(QString::fromUtf8(error.what())));
    }
}

void DemoForm::showError(const QString& text)
{
    const QString title = QString::fromUtf16(kErrorTitle.data(), static_cast<qsizetype>(kErrorTitle.size()));
    if (messageBox_) {
        (void)messageBox_(this, text, MessageStyle::Exclamation, title);
        return;
    }
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::NoButton, this);
    box.setDefaultButton(box.addButton(QStringLiteral("ОК"), QMessageBox::AcceptRole));
    box.exec();
}

} // namespace kardovia
