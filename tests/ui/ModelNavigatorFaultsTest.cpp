// The model navigator where its host or its data let it down: an adapter deleted while it is
// set, a null waiting in a pending change shown again in the entry dialog.
#include "ModelTestSupport.h"

#include <QLineEdit>
#include <QPushButton>

#include <memory>

using namespace kardovia;
using namespace kardovia::testing;

namespace {

// An adapter with rules of its own, which the host deletes while the navigator follows it.
class HostAdapter : public ModelAdapter {
  public:
    using ModelAdapter::ModelAdapter;
    RowState rowState(int /*row*/) const override { return RowState::Changed; }
    bool holdsChanges() const override { return true; }
    bool hasPendingChanges() const override { return true; }
};

} // namespace

class ModelNavigatorFaultsTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<QWidget> form_;
    ModelNavigator* navigator_ = nullptr;
    MessageLog log_;

    QPushButton& button(const char* name) { return child<QPushButton>(*navigator_, name); }

    // The texts of the edit dialog's boxes; with `typed`, those typed into them before ОК.
    QStringList edit(const QStringList& typed = {})
    {
        QStringList shown;
        driveModal(
            [&] { QTest::mouseClick(&button("cmdEdit"), Qt::LeftButton); },
            [&](QWidget& dialog) {
                for (int k = 0; dialog.findChild<QLineEdit*>(QStringLiteral("txtField_%1").arg(k)) != nullptr; ++k) {
                    auto& box = child<QLineEdit>(dialog, "txtField_" + QByteArray::number(k));
                    shown << box.text();
                    if (k < typed.size() && !typed[k].isNull()) {
                        box.setText(typed[k]);
                    }
                }
                QTest::mouseClick(&child<QPushButton>(dialog, typed.isEmpty() ? "cmdOKCancel_1" : "cmdOKCancel_0"),
                                  Qt::LeftButton);
            });
        return shown;
    }

  private Q_SLOTS:
    void init()
    {
        log_ = MessageLog{};
        form_ = std::make_unique<QWidget>();
        navigator_ = new ModelNavigator(form_.get());
        log_.attach(*navigator_);
        form_->show();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    }

    void cleanup() { form_.reset(); }

    void shouldGoOnWithTheDefaultAdapterWhenTheAdapterIsDeleted_data()
    {
        QTest::addColumn<QString>("then");
        QTest::newRow("a row inserted") << "insert";
        QTest::newRow("a row removed") << "remove";
        QTest::newRow("a cell changed") << "change";
        QTest::newRow("a reset") << "reset";
        QTest::newRow("a move") << "move";
    }

    void shouldGoOnWithTheDefaultAdapterWhenTheAdapterIsDeleted()
    {
        QFETCH(QString, then);
        const auto model = standardModel(5);
        const auto checked = tester(*model);
        auto* adapter = new HostAdapter(model.get());
        navigator_->setAdapter(adapter);
        navigator_->setCurrentRow(2);
        QCOMPARE(labelOf(*navigator_), QStringLiteral("Запись № 3 из 5 *"));

        delete adapter;
        QVERIFY(navigator_->adapter() != nullptr);
        QCOMPARE(typeid(*navigator_->adapter()), typeid(ModelAdapter));
        QCOMPARE(navigator_->adapter()->model(), model.get());
        QCOMPARE(navigator_->model(), model.get());
        QCOMPARE(navigator_->currentRow(), 2);
        QCOMPARE(labelOf(*navigator_), QStringLiteral("Запись № 3 из 5")); // no pending changes by default

        if (then == u"insert") {
            model->insertRow(0);
            QCOMPARE(navigator_->currentRow(), 3);
        } else if (then == u"remove") {
            model->removeRow(0);
            QCOMPARE(navigator_->currentRow(), 1);
        } else if (then == u"change") {
            model->setData(model->index(2, 0), QStringLiteral("изменено"));
            QCOMPARE(navigator_->currentRow(), 2);
        } else if (then == u"reset") {
            model->setRowCount(2);
            QCOMPARE(navigator_->currentRow(), 1);
        } else {
            navigator_->toNext();
            QCOMPARE(navigator_->currentRow(), 3);
            QTest::mouseClick(&button("cmdMove_0"), Qt::LeftButton);
            QCOMPARE(navigator_->currentRow(), 0);
        }
        QCOMPARE(labelOf(*navigator_),
                 QStringLiteral("Запись № %1 из %2").arg(navigator_->currentRow() + 1).arg(model->rowCount()));
        QVERIFY(log_.messages.empty());

        // Another adapter set in its place replaces the default one.
        HostAdapter next(model.get());
        navigator_->setAdapter(&next);
        QCOMPARE(navigator_->adapter(), &next);
    }

    void shouldLetGoWhenTheModelGoesWithItsAdapter()
    {
        auto model = standardModel(3);
        navigator_->setAdapter(new HostAdapter(model.get(), model.get())); // the model's child
        model.reset();
        QCOMPARE(navigator_->model(), nullptr);
        QCOMPARE(navigator_->adapter(), nullptr);
        QCOMPARE(labelOf(*navigator_), QStringLiteral("Нет записей"));
    }

    // A number emptied in the dialog waits as a null: the dialog shows it empty again, and a 0
    // typed over it is a change that is stored.
    void shouldShowANullAsNothingAndStoreATypedZero()
    {
        QStandardItemModel model(1, 2);
        model.setHorizontalHeaderLabels({QStringLiteral("Фамилия"), QStringLiteral("Возраст")});
        model.setData(model.index(0, 0), QStringLiteral("Иванов"));
        model.setData(model.index(0, 1), QVariant(QMetaType::fromType<int>()));
        QVERIFY(model.index(0, 1).data(Qt::EditRole).isNull());
        navigator_->setModel(&model);

        QCOMPARE(edit(), QStringList({QStringLiteral("Иванов"), QString()}));
        QCOMPARE(edit({QString(), QStringLiteral("0")}), QStringList({QStringLiteral("Иванов"), QString()}));
        const QVariant stored = model.index(0, 1).data(Qt::EditRole);
        QVERIFY(!stored.isNull());
        QCOMPARE(stored.toInt(), 0);
        QCOMPARE(edit(), QStringList({QStringLiteral("Иванов"), QStringLiteral("0")}));
    }
};

QTEST_MAIN(ModelNavigatorFaultsTest)
#include "ModelNavigatorFaultsTest.moc"
