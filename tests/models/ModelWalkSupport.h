#pragma once

#include "ui/WidgetTestSupport.h"

#include "ui/ModelNavigator.h"

#include <QDataWidgetMapper>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <vector>

namespace kardovia::testing {

// A form as a host builds it around a navigator: the bar, a record card of one line edit per
// column that a QDataWidgetMapper fills from the navigator's current row, and a table view on
// the same model sharing the navigator's selection model.
struct NavigatorForm {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    ModelNavigator* navigator = new ModelNavigator(window.get());
    QTableView* view = new QTableView(window.get());
    QDataWidgetMapper* mapper = new QDataWidgetMapper(window.get());
    std::vector<QLineEdit*> card;
    MessageLog log;

    NavigatorForm()
    {
        auto* layout = new QVBoxLayout(window.get());
        layout->addWidget(navigator);
        layout->addWidget(view);
        log.attach(*navigator);
    }

    // Which gets the model first: a host's usual order is the view, then the navigator.
    enum class Wiring { ViewFirst, NavigatorFirst };
    // What the card follows: the navigator's currentRowChanged, or the current row of the
    // selection model the navigator shares with the view.
    enum class CardFollows { Navigator, Selection };

    // Puts the navigator, the view and the card over `model` (the navigator through `adapter`
    // when one is given) and shows the form.
    void open(QAbstractItemModel* model, ModelAdapter* adapter, Wiring wiring = Wiring::ViewFirst,
              CardFollows follows = CardFollows::Navigator)
    {
        const auto navigate = [&] {
            if (adapter != nullptr) {
                navigator->setAdapter(adapter);
            } else {
                navigator->setModel(model);
            }
        };
        if (wiring == Wiring::NavigatorFirst) {
            navigate();
        }
        view->setModel(model);
        mapper->setModel(model);
        mapper->setSubmitPolicy(QDataWidgetMapper::ManualSubmit);
        for (int c = 0; c < model->columnCount(); ++c) {
            card.push_back(new QLineEdit(window.get()));
            card.back()->setReadOnly(true);
            window->layout()->addWidget(card.back());
            mapper->addMapping(card.back(), c);
        }
        if (wiring == Wiring::ViewFirst) {
            navigate();
        }
        navigator->setSelectionModel(view->selectionModel());
        if (follows == CardFollows::Navigator) {
            QObject::connect(navigator, &ModelNavigator::currentRowChanged, mapper,
                             &QDataWidgetMapper::setCurrentIndex);
        } else {
            QObject::connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, mapper,
                             [this](const QModelIndex& current) { mapper->setCurrentModelIndex(current); });
        }
        mapper->setCurrentIndex(navigator->currentRow());
        window->resize(640, 480);
        window->show();
        if (!QTest::qWaitForWindowActive(window.get())) {
            qFatal("the form did not show");
        }
    }

    QPushButton& button(const char* name) const { return child<QPushButton>(*navigator, name); }
    QLabel& label() const { return child<QLabel>(*navigator, "lblNum"); }
    QLineEdit& jumpBox() const { return child<QLineEdit>(*navigator, "txtMoveTo"); }

    void click(const char* name) const { QTest::mouseClick(&button(name), Qt::LeftButton); }

    // Types `text` into the jump box, over what it held, and presses Enter there.
    void jumpByTyping(const QString& text) const
    {
        QLineEdit& box = jumpBox();
        box.setFocus(Qt::OtherFocusReason);
        box.selectAll();
        QTest::keyClick(&box, Qt::Key_Backspace);
        typeText(box, text);
        QTest::keyClick(&box, Qt::Key_Return);
    }

    // The texts the card shows, column by column.
    [[nodiscard]] QStringList cardTexts() const
    {
        QStringList texts;
        for (const QLineEdit* field : card) {
            texts << field->text();
        }
        return texts;
    }
};

// What a test saw of the entry dialog while it was open.
struct DialogSeen {
    bool opened = false;
    QString title;
    QStringList labels;
    QStringList texts;
    QList<bool> enabled;
    QString focus;
    bool stayedOpen = false; // still open after ОК, as a refused store leaves it
    QStringList textsAfter;  // what the boxes held then
};

// How the dialog closes: its buttons by mouse, and their keys.
enum class Closing { OkClick, OkEnter, CancelClick, CancelEscape };

inline bool writes(Closing closing)
{
    return closing == Closing::OkClick || closing == Closing::OkEnter;
}

// Looks at the open dialog, types `typed` (column to text) into its boxes over what they held,
// and closes it as `closing` says. When ОК leaves it open, `thenInside` runs on it (nothing by
// default: it is closed).
inline void fillAndClose(QWidget& window, const QMap<int, QString>& typed, Closing closing, DialogSeen& seen,
                         const std::function<void(QWidget&)>& thenInside = {})
{
    seen.opened = true;
    seen.title = window.windowTitle();
    seen.focus = window.focusWidget() != nullptr ? window.focusWidget()->objectName() : QString();
    std::vector<QLineEdit*> boxes;
    for (int k = 0;; ++k) {
        auto* label = window.findChild<QLabel*>(QStringLiteral("lblField_%1").arg(k));
        auto* box = window.findChild<QLineEdit*>(QStringLiteral("txtField_%1").arg(k));
        if (label == nullptr || box == nullptr) {
            break;
        }
        seen.labels << label->text();
        seen.texts << box->text();
        seen.enabled << box->isEnabled();
        boxes.push_back(box);
    }
    for (auto typing = typed.begin(); typing != typed.end(); ++typing) {
        if (typing.key() >= static_cast<int>(boxes.size())) {
            continue;
        }
        QLineEdit& box = *boxes[typing.key()];
        box.setFocus(Qt::OtherFocusReason);
        box.selectAll();
        QTest::keyClick(&box, Qt::Key_Backspace);
        typeText(box, typing.value());
    }
    QLineEdit* first = boxes.empty() ? nullptr : boxes.front();
    switch (closing) {
    case Closing::OkClick: QTest::mouseClick(&child<QPushButton>(window, "cmdOKCancel_0"), Qt::LeftButton); break;
    case Closing::OkEnter:
        QTest::keyClick(window.focusWidget() != nullptr ? window.focusWidget() : first, Qt::Key_Return);
        break;
    case Closing::CancelClick: QTest::mouseClick(&child<QPushButton>(window, "cmdOKCancel_1"), Qt::LeftButton); break;
    case Closing::CancelEscape:
        QTest::keyClick(window.focusWidget() != nullptr ? window.focusWidget() : first, Qt::Key_Escape);
        break;
    }
    if (QApplication::activeModalWidget() == &window) {
        seen.stayedOpen = true;
        for (const QLineEdit* box : boxes) {
            seen.textsAfter << box->text();
        }
        if (thenInside) {
            thenInside(window);
        }
    }
}

// Clicks `button` of the form's bar and drives the dialog it opens with fillAndClose().
inline DialogSeen driveEntry(NavigatorForm& form, const char* button, const QMap<int, QString>& typed, Closing closing,
                             const std::function<void(QWidget&)>& thenInside = {})
{
    DialogSeen seen;
    (void)driveModal([&] { form.click(button); },
                     [&](QWidget& window) { fillAndClose(window, typed, closing, seen, thenInside); });
    return seen;
}

// Edits cell (row, column) of the form's view the way a user does: makes it current, opens its
// editor, types `text` and presses Enter. False when no editor opened (the cell is not editable).
inline bool editInView(NavigatorForm& form, int row, int column, const QString& text)
{
    QTableView& view = *form.view;
    QModelIndex cell = view.model()->index(row, column);
    view.setFocus(Qt::OtherFocusReason);
    view.scrollTo(cell);
    view.setCurrentIndex(cell);
    QCoreApplication::processEvents(); // the navigator follows the selection from the event loop
    // The move may have stored the record left and the model re-read its rows.
    if (view.currentIndex().row() != row) {
        return false;
    }
    cell = view.model()->index(row, column);
    view.edit(cell);
    auto* editor = qobject_cast<QLineEdit*>(view.indexWidget(cell));
    if (editor == nullptr) {
        return false;
    }
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Backspace);
    typeText(*editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the delegate commits and closes from a queued call
    return true;
}

// Clicks row `row` of the form's view in its first column.
inline void clickInView(NavigatorForm& form, int row)
{
    QTableView& view = *form.view;
    const QModelIndex cell = view.model()->index(row, 0);
    view.scrollTo(cell);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, view.visualRect(cell).center());
    QCoreApplication::processEvents(); // the navigator follows the selection from the event loop
}

} // namespace kardovia::testing

Q_DECLARE_METATYPE(kardovia::testing::Closing)
