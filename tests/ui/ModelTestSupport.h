#pragma once

#include "WidgetTestSupport.h"
#include "ui/ModelNavigator.h"

#include <QAbstractItemModelTester>
#include <QAbstractTableModel>
#include <QLabel>
#include <QStandardItemModel>
#include <QThread>

#include <chrono>
#include <memory>
#include <vector>

namespace kardovia::testing {

// A table that fetches on demand, as a database's query model does: `batch` rows at first and
// `batch` more at each fetchMore() until `total`. Cell (r, c) holds "r.c"; nothing is editable.
// A fetch asked for while one is being announced (QAbstractItemModelTester asks in its checks)
// is ignored, as a model that is still inserting rows cannot start another insertion.
class LazyModel : public QAbstractTableModel {
  public:
    LazyModel(int total, int batch, std::chrono::milliseconds pause = {}, QObject* parent = nullptr)
        : QAbstractTableModel(parent), total_(total), batch_(batch), pause_(pause), fetched_(std::min(batch, total))
    {
    }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : fetched_; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) {
            return {};
        }
        return QStringLiteral("%1.%2").arg(index.row()).arg(index.column());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
            return QStringLiteral("Столбец %1").arg(section + 1);
        }
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    bool canFetchMore(const QModelIndex& parent) const override { return !parent.isValid() && fetched_ < total_; }
    void fetchMore(const QModelIndex& parent) override
    {
        if (inserting_ || parent.isValid() || fetched_ >= total_) {
            return;
        }
        if (pause_.count() > 0) {
            QThread::msleep(static_cast<unsigned long>(pause_.count()));
        }
        const int added = std::min(batch_, total_ - fetched_);
        inserting_ = true;
        beginInsertRows({}, fetched_, fetched_ + added - 1);
        fetched_ += added;
        endInsertRows();
        inserting_ = false;
    }

  private:
    int total_;
    int batch_;
    std::chrono::milliseconds pause_;
    int fetched_;
    bool inserting_ = false;
};

// A table of rows of texts that a test replaces whole, announced as a reset: what a database's
// model does when it reads its table again after a save.
class RowsModel : public QAbstractTableModel {
  public:
    explicit RowsModel(std::vector<QStringList> rows, QObject* parent = nullptr)
        : QAbstractTableModel(parent), rows_(std::move(rows))
    {
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() || rows_.empty() ? 0 : static_cast<int>(rows_.front().size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) {
            return {};
        }
        return rows_[static_cast<std::size_t>(index.row())][index.column()];
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return QAbstractTableModel::flags(index) | (index.isValid() ? Qt::ItemIsEditable : Qt::NoItemFlags);
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (!index.isValid() || role != Qt::EditRole) {
            return false;
        }
        rows_[static_cast<std::size_t>(index.row())][index.column()] = value.toString();
        Q_EMIT dataChanged(index, index);
        return true;
    }
    void replace(std::vector<QStringList> rows)
    {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
    }
    // The row whose first cell is `key`, or -1.
    [[nodiscard]] int rowOf(const QString& key) const
    {
        for (std::size_t row = 0; row < rows_.size(); ++row) {
            if (rows_[row].front() == key) {
                return static_cast<int>(row);
            }
        }
        return -1;
    }

  private:
    std::vector<QStringList> rows_;
};

// A model of `rows` x 3 text cells "r.c" under the headers Фамилия, Телефон, Город.
inline std::unique_ptr<QStandardItemModel> standardModel(int rows)
{
    auto model = std::make_unique<QStandardItemModel>(rows, 3);
    model->setHorizontalHeaderLabels({QStringLiteral("Фамилия"), QStringLiteral("Телефон"), QStringLiteral("Город")});
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < 3; ++c) {
            model->setItem(r, c, new QStandardItem(QStringLiteral("%1.%2").arg(r).arg(c)));
        }
    }
    return model;
}

inline std::unique_ptr<QAbstractItemModelTester> tester(QAbstractItemModel& model)
{
    return std::make_unique<QAbstractItemModelTester>(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
}

inline QString labelOf(const QWidget& navigator)
{
    return child<QLabel>(navigator, "lblNum").text();
}

} // namespace kardovia::testing
