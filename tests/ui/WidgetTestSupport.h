#pragma once

#include "control/Kardo.h"
#include "ground/Variant.h"
#include "store/RecordTable_p.h"
#include "ui/KardoWidget.h"
#include "ui/QtText_p.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <deque>
#include <functional>
#include <vector>

namespace kardovia::testing {

// Records the message boxes a control (or its site) shows and answers them from a queue (empty
// queue: ОК for 64 and 48, Нет for 292), so a test never blocks on one.
class MessageLog {
  public:
    struct Message {
        QString text;
        int style = 0;
        QString title;
    };

    template <class Shower> void attach(Shower& shower)
    {
        shower.setMessageBoxFunction([this](QWidget*, const QString& text, MessageStyle style, const QString& title) {
            messages.push_back({text, static_cast<int>(style), title});
            if (!answers.empty()) {
                const MessageResult answer = answers.front();
                answers.pop_front();
                return answer;
            }
            return style == MessageStyle::QuestionYesNoDefaultNo ? MessageResult::No : MessageResult::Ok;
        });
    }

    std::vector<Message> messages;
    std::deque<MessageResult> answers;
};

// Runs `open`, which is expected to show a modal window, and runs `inside` on that window from
// a single-shot timer once it is open. A window the action leaves open is closed, so a failing
// test cannot hang. Returns whether a modal window opened.
inline bool driveModal(const std::function<void()>& open, const std::function<void(QWidget&)>& inside)
{
    bool opened = false;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr) {
            return;
        }
        opened = true;
        inside(*modal);
        if (QApplication::activeModalWidget() == modal) {
            modal->close();
        }
    });
    timer.start(0);
    open();
    timer.stop();
    return opened;
}

// Cell (f, r) of a table made by openTable holds "f.r".
inline QString cellName(int field, int record)
{
    return QStringLiteral("%1.%2").arg(field).arg(record);
}

// Creates a table of `fields` fields through the widget and adds `records` records to it.
inline void openTable(KardoWidget& control, Integer fields, int records)
{
    control.NewDB(fields);
    for (int r = 1; r <= records; ++r) {
        std::vector<Variant> values;
        for (int f = 1; f <= fields; ++f) {
            values.emplace_back(toU16(cellName(f, r)));
        }
        control.AddEntries(values);
    }
}

inline QString cellOf(int field, int record)
{
    return toQString(sharedTable().read(field, record));
}

// What a model shows, row by row, cells joined by "|".
inline QStringList contents(const QAbstractItemModel& model)
{
    QStringList rows;
    for (int r = 0; r < model.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < model.columnCount(); ++c) {
            cells << model.data(model.index(r, c)).toString();
        }
        rows << cells.join(u'|');
    }
    return rows;
}

// The same read from the table itself.
inline QStringList tableContents()
{
    QStringList rows;
    for (int r = 1; r <= sharedTable().records(); ++r) {
        QStringList cells;
        for (int f = 1; f <= sharedTable().fields(); ++f) {
            cells << cellOf(f, r);
        }
        rows << cells.join(u'|');
    }
    return rows;
}

// Replaces the box's whole text with `text` the way a user's paste does.
inline void pasteInto(QLineEdit& box, const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
    box.selectAll();
    box.paste();
}

// Types `text` key by key; QTest::keyClicks only knows Latin-1 characters.
inline void typeText(QWidget& widget, const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(&widget, char(c.unicode()));
        } else {
            QTest::sendKeyEvent(QTest::Click, &widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
}

template <class T> T& child(const QObject& parent, const char* name)
{
    T* found = parent.findChild<T*>(QString::fromLatin1(name));
    if (found == nullptr) {
        qFatal("no child %s", name);
    }
    return *found;
}

} // namespace kardovia::testing
