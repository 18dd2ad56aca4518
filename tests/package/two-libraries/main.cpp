// Two plugins, each linked to the widgets library, make one control each: both controls see
// one table, and both open one entry dialog object.
#include <kardovia/KardoWidget.h>

#include <QApplication>
#include <QLibrary>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <iostream>

namespace {

struct Side {
    kardovia::KardoWidget* (*makeControl)(QWidget*) = nullptr;
    const void* (*dialogObject)() = nullptr;
};

// Resolves both functions by their plain names, which works because the plugin exports them as
// extern "C". resolve() loads the library if needed and gives null on failure; one missing
// function ends the program with status 1.
Side load(QLibrary& library)
{
    Side side;
    side.makeControl = reinterpret_cast<decltype(side.makeControl)>(library.resolve("makeControl"));
    side.dialogObject = reinterpret_cast<decltype(side.dialogObject)>(library.resolve("dialogObject"));
    if (side.makeControl == nullptr || side.dialogObject == nullptr) {
        std::cout << "cannot load " << library.fileName().toStdString() << ": " << library.errorString().toStdString()
                  << '\n';
        std::exit(1);
    }
    return side;
}

// Clicks the add button and, in the dialog it opens, types one record and presses ОК; returns
// the dialog object seen while the dialog was open.
const void* addThroughDialog(kardovia::KardoWidget& control, const Side& side, const QStringList& texts)
{
    const void* seen = nullptr;
    // Queued before the click below, because the click opens a modal dialog and returns only when
    // that closes; the dialog's own event loop runs this.
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        // Without the expected dialog, seen stays null, which main counts as not shared.
        if (dialog == nullptr || dialog->objectName() != QStringLiteral("frmAdd")) {
            return;
        }
        seen = side.dialogObject();
        for (int k = 0; k < texts.size(); ++k) {
            // Field names count from 0: for the first call "Борис" goes into txtField_0 and "Омск"
            // into txtField_1.
            dialog->findChild<QLineEdit*>(QStringLiteral("txtField_%1").arg(k))->setText(texts[k]);
        }
        dialog->findChild<QPushButton*>(QStringLiteral("cmdOKCancel_0"))->click();
    });
    control.findChild<QPushButton*>(QStringLiteral("cmdAdd"))->click();
    return seen;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLibrary leftLibrary(QStringLiteral(PLUGIN_DIR "/libleft"));
    QLibrary rightLibrary(QStringLiteral(PLUGIN_DIR "/libright"));
    const Side left = load(leftLibrary);
    const Side right = load(rightLibrary);

    QWidget form;
    kardovia::KardoWidget& first = *left.makeControl(&form);
    kardovia::KardoWidget& second = *right.makeControl(&form);
    first.NewDB(2);
    second.NewDB(2);
    first.AddEntries(u"Анна", u"Тверь");
    // Added through one control, looked for through the other. Both NewDB calls come earlier, so
    // neither can clear the record. Fields counts from 1, so Fields(2) is "Тверь".
    const bool tableShared = second.Count() == 1 && second.Fields(2) == kardovia::Variant(u"Тверь");

    const void* leftDialog = addThroughDialog(first, left, {QStringLiteral("Борис"), QStringLiteral("Омск")});
    const void* rightDialog = addThroughDialog(second, right, {QStringLiteral("Вера"), QStringLiteral("Томск")});
    // Two nulls would compare equal, so the null check keeps dialogs that were never seen from
    // passing as one.
    const bool dialogShared = leftDialog != nullptr && leftDialog == rightDialog;

    // Records were entered in the order Анна, Борис, Вера, the second through first's dialog;
    // reading it through second, and the count through first, checks sharing in both directions.
    kardovia::Integer record = 2;
    second.MoveTo(record);
    const QString name = QString::fromStdU16String(kardovia::toText(second.Fields(1)));
    std::cout << (tableShared ? "one table" : "two tables") << ", " << (dialogShared ? "one dialog" : "two dialogs")
              << ", Count " << first.Count() << ", record 2 " << name.toStdString() << '\n';
}
