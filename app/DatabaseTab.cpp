#include "app/DatabaseTab.h"

#include <kardovia/ModelNavigator.h>
#include <kardovia/SqlTableAdapter.h>

#include <QCoreApplication>
#include <QDataWidgetMapper>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlIndex>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>

namespace kardovia {

namespace {

constexpr int kCardHeight = 220; // pixels: six or seven fields

bool isKey(const QSqlTableModel& model, int column)
{
    return column >= 0 && column < model.columnCount() && model.primaryKey().contains(model.record().fieldName(column));
}

// A table whose primary key the database gives: the grid, the card and the entry dialog show
// it and leave it alone.
class KeyedTableModel final : public QSqlTableModel {
  public:
    using QSqlTableModel::QSqlTableModel;

    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags flags = QSqlTableModel::flags(index);
        if (isKey(*this, index.column())) {
            flags &= ~Qt::ItemIsEditable;
        }
        return flags;
    }
};

QStringList tablesOf(const QSqlDatabase& db)
{
    QStringList tables;
    for (const QString& table : db.tables(QSql::Tables)) {
        if (!table.startsWith(QLatin1String("sqlite_"))) { // the engine's own bookkeeping
            tables << table;
        }
    }
    return tables;
}

} // namespace

DatabaseTab::DatabaseTab(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("databaseTab"));
    auto* layout = new QVBoxLayout(this);
    navigator_ = new ModelNavigator(this);
    navigator_->setObjectName(QStringLiteral("databaseNavigator"));
    layout->addWidget(navigator_);

    view_ = new QTableView;
    view_->setObjectName(QStringLiteral("databaseView"));
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setWordWrap(false);
    view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 6);

    card_ = new QGroupBox(QCoreApplication::translate("Kardovia", "Карточка записи"));
    card_->setObjectName(QStringLiteral("databaseCard"));
    auto* cardLayout = new QVBoxLayout(card_);
    cardFields_ = new QWidget;
    cardLayout_ = new QFormLayout(cardFields_);
    cardLayout_->setContentsMargins(0, 0, 0, 0);
    cardScroll_ = new QScrollArea;
    cardScroll_->setWidgetResizable(true);
    cardScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    cardScroll_->setFrameShape(QFrame::NoFrame);
    cardScroll_->setWidget(cardFields_);
    cardLayout->addWidget(cardScroll_, 1);
    auto* buttons = new QHBoxLayout;
    save_ = new QPushButton(QCoreApplication::translate("Kardovia", "Сохранить"));
    save_->setObjectName(QStringLiteral("databaseSave"));
    revert_ = new QPushButton(QCoreApplication::translate("Kardovia", "Отменить"));
    revert_->setObjectName(QStringLiteral("databaseRevert"));
    buttons->addStretch(1);
    buttons->addWidget(save_);
    buttons->addWidget(revert_);
    cardLayout->addLayout(buttons);

    auto* panes = new QSplitter(Qt::Vertical);
    panes->addWidget(view_);
    panes->addWidget(card_);
    panes->setStretchFactor(0, 3);
    panes->setStretchFactor(1, 2);
    panes->setChildrenCollapsible(false);
    layout->addWidget(panes, 1);

    note_ = new QLabel;
    note_->setObjectName(QStringLiteral("databaseNote"));
    note_->setWordWrap(true);
    note_->hide();
    layout->addWidget(note_);

    // A field of the card is written into the model when it is left; the save stores it.
    mapper_ = new QDataWidgetMapper(this);
    mapper_->setSubmitPolicy(QDataWidgetMapper::AutoSubmit);

    connect(save_, &QPushButton::clicked, this, &DatabaseTab::submit);
    connect(revert_, &QPushButton::clicked, navigator_, &ModelNavigator::revert);
    connect(navigator_, &ModelNavigator::currentRowChanged, this, &DatabaseTab::showRecord);
    connect(navigator_, &ModelNavigator::dirtyChanged, this, &DatabaseTab::updateButtons);
    rebuildCard();
    updateButtons();
}

DatabaseTab::~DatabaseTab()
{
    close();
    // The navigator, a child, outlives this tab's own members: nothing it says may reach them.
    disconnect(navigator_, nullptr, this, nullptr);
}

QString DatabaseTab::open(const QString& path, const QString& table)
{
    const QString shown = QDir::toNativeSeparators(path);
    if (!QFileInfo(path).isFile()) { // SQLite would make an empty database of a missing file
        return QCoreApplication::translate("Kardovia", "Файл %1 не найден.").arg(shown);
    }
    static std::atomic<int> connections = 0;
    const QString connection = QStringLiteral("kardovia-demo-database-%1").arg(++connections);
    QString error;
    auto model = [&]() -> std::unique_ptr<QSqlTableModel> {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        if (!db.open()) {
            error = QCoreApplication::translate("Kardovia", "Базу данных %1 нельзя открыть: %2")
                        .arg(shown, db.lastError().text());
            return nullptr;
        }
        const QStringList tables = tablesOf(db);
        if (tables.isEmpty()) {
            error = QCoreApplication::translate("Kardovia", "В файле %1 нет таблиц.").arg(shown);
            return nullptr;
        }
        const QString name = table.isEmpty() ? tables.front() : table;
        if (!tables.contains(name)) {
            error = QCoreApplication::translate("Kardovia", "В файле %1 нет таблицы «%2».").arg(shown, name);
            return nullptr;
        }
        auto opened = std::make_unique<KeyedTableModel>(nullptr, db);
        opened->setTable(name);
        opened->setEditStrategy(QSqlTableModel::OnManualSubmit);
        if (!opened->select()) {
            error = QCoreApplication::translate("Kardovia", "Таблицу «%1» нельзя прочитать: %2")
                        .arg(name, opened->lastError().text());
            return nullptr;
        }
        return opened;
    }();
    if (model == nullptr) {
        QSqlDatabase::removeDatabase(connection);
        return error;
    }

    close();
    connection_ = connection;
    model_ = std::move(model);
    path_ = path;
    // A key column named id reads as the record's number.
    const int id = model_->fieldIndex(QStringLiteral("id"));
    if (id >= 0) {
        model_->setHeaderData(id, Qt::Horizontal, QCoreApplication::translate("Kardovia", "№"));
    }

    QItemSelectionModel* unused = view_->selectionModel();
    view_->setModel(model_.get());
    delete unused;
    view_->resizeColumnsToContents();
    mapper_->setModel(model_.get());
    rebuildCard();

    adapter_ = std::make_unique<SqlTableAdapter>(model_.get());
    navigator_->setAdapter(adapter_.get());
    navigator_->setSelectionModel(view_->selectionModel());
    // The card follows the selection, whoever moves it: the bar, a click in the grid, a save
    // that brings the record back after the model read its rows again.
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { showRecord(current.row()); });
    // Whatever changes the model, the grid's editor, the card or the bar, may leave changes
    // waiting or none (a deleted row is marked through its header).
    const auto update = [this] { updateButtons(); };
    connect(model_.get(), &QAbstractItemModel::dataChanged, this, update);
    connect(model_.get(), &QAbstractItemModel::headerDataChanged, this, update);
    connect(model_.get(), &QAbstractItemModel::rowsInserted, this, update);
    connect(model_.get(), &QAbstractItemModel::rowsRemoved, this, update);
    connect(model_.get(), &QAbstractItemModel::modelReset, this, update);
    showRecord(navigator_->currentRow());
    note_->hide();
    updateButtons();
    return {};
}

void DatabaseTab::showUnavailable(const QString& why)
{
    note_->setText(why);
    note_->show();
}

void DatabaseTab::setMessageBoxFunction(const KardoWidget::MessageBoxFunction& function)
{
    navigator_->setMessageBoxFunction(function);
}

bool DatabaseTab::isDirty() const
{
    return model_ != nullptr && model_->isDirty();
}

bool DatabaseTab::submit()
{
    mapper_->submit(); // what is typed in the card's box that still has the focus
    const bool stored = navigator_->submit();
    updateButtons();
    return stored;
}

QString DatabaseTab::tableName() const
{
    return model_ != nullptr ? model_->tableName() : QString();
}

QLineEdit* DatabaseTab::cardField(int column) const
{
    return column >= 0 && column < static_cast<int>(cardEdits_.size()) ? cardEdits_[column] : nullptr;
}

void DatabaseTab::close()
{
    navigator_->setSelectionModel(nullptr);
    navigator_->setModel(nullptr);
    mapper_->clearMapping(); // the mapper lets go of the model as it goes
    view_->setModel(nullptr);
    adapter_.reset();
    model_.reset();
    if (!connection_.isEmpty()) {
        QSqlDatabase::removeDatabase(connection_);
        connection_.clear();
    }
    path_.clear();
}

// One box for each column, labelled with the model's header.
void DatabaseTab::rebuildCard()
{
    mapper_->clearMapping();
    while (cardLayout_->rowCount() > 0) {
        cardLayout_->removeRow(0);
    }
    cardEdits_.clear();
    const int columns = model_ != nullptr ? model_->columnCount() : 0;
    for (int column = 0; column < columns; ++column) {
        auto* edit = new QLineEdit;
        edit->setObjectName(QStringLiteral("databaseField_%1").arg(column));
        edit->setReadOnly(isKey(*model_, column));
        cardLayout_->addRow(model_->headerData(column, Qt::Horizontal).toString(), edit);
        mapper_->addMapping(edit, column);
        cardEdits_.push_back(edit);
    }
    // The card shows every field of a narrow table without scrolling, and a wide one's first
    // few; the grid takes the rest of the height.
    cardScroll_->setMinimumHeight(std::min(cardFields_->sizeHint().height(), kCardHeight));
}

void DatabaseTab::showRecord(int row)
{
    const bool shown = model_ != nullptr && row >= 0 && row < model_->rowCount();
    if (shown) {
        mapper_->setCurrentIndex(row);
    } else {
        for (QLineEdit* edit : cardEdits_) {
            edit->clear();
        }
    }
    card_->setEnabled(model_ != nullptr);
    for (QLineEdit* edit : cardEdits_) {
        edit->setEnabled(shown);
    }
}

void DatabaseTab::updateButtons()
{
    const bool dirty = isDirty();
    save_->setEnabled(dirty);
    revert_->setEnabled(dirty);
}

} // namespace kardovia
