// readme-legacy [--once]: the README's legacy control. A KardoWidget over the thread's shared
// table of two fields, a table file opened through it with its error told in a message box, and
// the same table in a QTableView on RecordTableModel, bound to the bar. --once prints what the
// control holds and ends as soon as the form is shown.
#include <kardovia/Error.h>
#include <kardovia/KardoWidget.h>
#include <kardovia/RecordTableModel.h>
#include <kardovia/Text.h>
#include <kardovia/Translations.h>

#include <QApplication>
#include <QMessageBox>
#include <QTableView>
#include <QVBoxLayout>

#include <cstdio>

namespace {

//! [control]
// A control placed on the form, over a new table of two fields.
kardovia::KardoWidget* placeContacts(QWidget* form, QLayout* layout)
{
    auto* contacts = new kardovia::KardoWidget(form); // a control placed on the form
    contacts->initNew();                              // position 1, "Запись № 1"
    layout->addWidget(contacts);                      // 390 px wide, as high as its bar
    QObject::connect(contacts, &kardovia::KardoWidget::ChangePosition, form, [contacts] {
        std::printf("record %d\n", contacts->CurrentPosition()); // the label still shows the old number
    });
    contacts->NewDB(2);                                   // an empty table of 2 fields
    contacts->AddEntries(u"Иванов", u"+7 495 123-45-67"); // any values: texts, numbers, booleans
    contacts->AddEntries(u"Петрова", 2024);
    contacts->MoveLast();
    return contacts;
}
//! [control]

//! [errors]
// A table file opened through the control; what it refuses is told in a message box.
void openTable(kardovia::KardoWidget* contacts, const QString& path)
{
    try {
        contacts->OpenDB(path.toStdU16String());
    } catch (const kardovia::Error& error) { // 53: no such file, 62: cut short, ...
        QMessageBox::warning(contacts, QStringLiteral("Ошибка!"),
                             QString::fromStdU16String(kardovia::userMessage(error)));
    }
}
//! [errors]

//! [model]
// The thread's table in a view, its current row bound to the control's record both ways.
QTableView* tableView(QWidget* form, QLayout* layout, kardovia::KardoWidget* contacts)
{
    auto* model = new kardovia::RecordTableModel(form);
    auto* view = new QTableView(form);
    view->setModel(model);
    kardovia::bindCursor(contacts, view->selectionModel()); // a click on a row moves the bar there
    layout->addWidget(view);
    return view;
}
//! [model]

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    kardovia::installTranslations();
    const bool once = app.arguments().contains(QStringLiteral("--once"));

    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    kardovia::KardoWidget* contacts = placeContacts(&form, layout);
    QTableView* view = tableView(&form, layout, contacts);
    QStringList files = app.arguments().mid(1);
    files.removeAll(QStringLiteral("--once"));
    if (!files.isEmpty()) {
        openTable(contacts, files.first());
    }
    form.show();
    if (once) {
        std::printf("%d records; record %d: %s; the view on row %d\n", contacts->Count(), contacts->CurrentPosition(),
                    kardovia::toUtf8(kardovia::toText(contacts->Fields(1))).c_str(), view->currentIndex().row());
        return 0;
    }
    return app.exec();
}
