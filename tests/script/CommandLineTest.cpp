// kardovia-script as a user runs it: file names given on the command line, and --timeout.
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <set>
#include <string>

namespace {

// What one run of the host left behind: runHost fills it, and the tests build another by hand as
// the expected side of a comparison.
struct Outcome {
    // Stays -1 for a run that was killed or crashed, which matches none of the exit codes the
    // tests expect (0, 1, 2, 3 and 124).
    int exitCode = -1;
    QByteArray out;
    QByteArray err;

    // All of it in one text, so that a failure shows all of it.
    [[nodiscard]] QByteArray text() const
    {
        return "exit code " + QByteArray::number(exitCode) + "\n--- out\n" + out + "--- err\n" + err;
    }
};

// The bytes as a printf %b argument, so that any byte reaches the host through the shell
// unchanged: QProcess would pass each argument through the locale's encoding.
QByteArray escaped(const QByteArray& bytes)
{
    // Every byte is escaped, plain letters too, so a % or a backslash in a name means nothing to
    // printf.
    QByteArray text;
    for (const char c : bytes) {
        // The byte 0xe9 becomes \0351 and a line feed \0012: %b reads up to three octal digits
        // after \0. The cast comes first because a plain char may be signed, and 0xe9 would then
        // be written as a negative number.
        text += QByteArray("\\0") + QByteArray::number(static_cast<unsigned char>(c), 8).rightJustified(3, '0');
    }
    return text;
}

// Runs the host in dir with the options, the script and the arguments, each given as bytes.
Outcome runHost(const QString& dir, const QList<QByteArray>& arguments)
{
    // With exec the host takes the shell's place in the same process, so the exit code read below
    // is the host's own, and kill() reaches the host instead of a shell waiting for it.
    QString command = QStringLiteral("exec \"$0\"");
    // After -c the shell takes the command, then the value of $0, then $1 and on. The command's
    // place is left empty here and filled once the loop has built it.
    QStringList shellArguments{QStringLiteral("-c"), QString(), QStringLiteral(KARDOVIA_SCRIPT_BIN)};
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        // For two arguments the command reads: exec "$0" "$(printf '%b' "$1")" "$(printf '%b'
        // "$2")". The quotes keep each result one word. This holds for up to nine arguments, as
        // the shell reads $10 as $1 and a 0; and $(...) drops line feeds at the end of an
        // argument.
        command += QStringLiteral(" \"$(printf '%b' \"$%1\")\"").arg(i + 1);
        // The escaped text is plain ASCII, so the conversion QProcess makes on the way to the
        // shell changes nothing in it.
        shellArguments.append(QString::fromLatin1(escaped(arguments[i])));
    }
    shellArguments[1] = command;
    QProcess process;
    process.setWorkingDirectory(dir);
    process.start(QStringLiteral("/bin/sh"), shellArguments);
    Outcome outcome;
    // Two minutes, well above the 60 s the tests give --timeout at most. A host still running then
    // is killed and waited for, and the Outcome goes back with its -1 and no output.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return outcome;
    }
    // exitCode() means something only after a normal exit; a crash is told as -1.
    outcome.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    outcome.out = process.readAllStandardOutput();
    outcome.err = process.readAllStandardError();
    return outcome;
}

// Takes the path as bytes and opens it by the POSIX call, since a name that is not UTF-8 may not
// survive a QString. It returns void because QVERIFY and QCOMPARE leave a function by a plain
// return.
void writeFile(const QByteArray& path, const QByteArray& bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, bytes.constData(), static_cast<std::size_t>(bytes.size())), bytes.size());
    ::close(fd);
}

// The whole file, or nothing when it cannot be opened: compared with kTable, a file that has gone
// shows as a difference.
QByteArray readFile(const QByteArray& path)
{
    QByteArray bytes;
    const int fd = ::open(path.constData(), O_RDONLY);
    if (fd < 0) {
        return bytes;
    }
    char buffer[4096];
    // read gives 0 at the end of the file and -1 on an error; both end the loop with what was read
    // so far.
    for (ssize_t got = 0; (got = ::read(fd, buffer, sizeof buffer)) > 0;) {
        bytes.append(buffer, got);
    }
    ::close(fd);
    return bytes;
}

// The names in a folder as the file system holds them.
std::set<QByteArray> namesIn(const QByteArray& dir)
{
    // A set, since readdir gives the names in no order to rely on. A folder that cannot be opened
    // gives an empty set.
    std::set<QByteArray> names;
    if (DIR* folder = ::opendir(dir.constData())) {
        while (const dirent* entry = ::readdir(folder)) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..") {
                names.insert(name);
            }
        }
        ::closedir(folder);
    }
    return names;
}

// Opened by the control, this is one record whose first field is "from the file", as the row that
// expects "ok 1 from the file" shows.
const QByteArray kTable = "1\r\n1\r\nfrom the file\r\n";

} // namespace

// Each test takes its rows from the function of the same name ending in _data, writes what it
// needs into a temporary folder of its own, runs the real program there through runHost and
// compares exit code, output and errors in one go.
class CommandLineTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // A name whose bytes are not UTF-8 cannot be a script's string as it is: the host once
    // made it another name, opened nothing (53) and saved to that other name. Such a name is
    // error 52 for both, the table and the folder as they were; a UTF-8 name works as ever.
    void shouldRefuseANameThatIsNotUtf8_data()
    {
        // The expected texts are lines the script prints. "52 1 x" is the error number, then Count
        // and Fields(1) of the table made before OpenDB: still one record, "x", so the refused
        // call left it alone.
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("existing");
        QTest::addColumn<QByteArray>("opened"); // the outcome and the table after OpenDB
        QTest::addColumn<QByteArray>("saved");

        // The bytes ff and fe occur nowhere in UTF-8. The dash after them also ends the C++
        // escape, which would otherwise take the b and the a of "bad" as further hex digits.
        QTest::newRow("Latin-1 bytes") << QByteArray("\xff\xfe-bad.txt") << false << QByteArray("52 1 x")
                                       << QByteArray("52");
        QTest::newRow("Latin-1 bytes, the file there")
            << QByteArray("\xff\xfe-bad.txt") << true << QByteArray("52 1 x") << QByteArray("52");
        // The first é is proper UTF-8 and the second a lone Latin-1 byte: one bad byte is enough
        // to refuse the whole name.
        QTest::newRow("UTF-8 and a stray byte")
            << QByteArray("caf\xc3\xa9-\xe9.txt") << false << QByteArray("52 1 x") << QByteArray("52");
        // c0 af spells the slash, 2f, in two bytes where one is due. UTF-8 forbids such forms, and
        // a lenient decoder would turn the name into a path.
        QTest::newRow("too long a form of /")
            << QByteArray("over\xc0\xaflong.txt") << false << QByteArray("52 1 x") << QByteArray("52");
        // ed a0 80 would be U+D800, half of a surrogate pair, which UTF-8 does not allow on its
        // own.
        QTest::newRow("an encoded surrogate")
            << QByteArray("half\xed\xa0\x80.txt") << true << QByteArray("52 1 x") << QByteArray("52");
        QTest::newRow("UTF-8") << QByteArray("таблица.txt") << false << QByteArray("53 1 x") << QByteArray("ok");
        QTest::newRow("UTF-8, the file there")
            << QByteArray("таблица.txt") << true << QByteArray("ok 1 from the file") << QByteArray("ok");
        // A character beyond U+FFFF takes two units in a script's string and has to come back as
        // the same four bytes.
        QTest::newRow("four-byte UTF-8") << QByteArray("\xf0\x9f\x93\x87.txt") << false << QByteArray("53 1 x")
                                         << QByteArray("ok");
    }

    void shouldRefuseANameThatIsNotUtf8()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, existing);
        QFETCH(QByteArray, opened);
        QFETCH(QByteArray, saved);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray folder = QFile::encodeName(dir.path()) + '/';
        // The control holds a record before OpenDB, so the first line printed shows whether a
        // failed call changed the table. outcome() turns a raised error into its number and lets
        // the script go on to SaveDB.
        writeFile(folder + "names.js", R"js(
            const k = host.create();
            k.NewDB(1);
            k.AddEntries("x");
            const outcome = (run) => {
                try {
                    run();
                    return "ok";
                } catch (e) {
                    return String(e.number);
                }
            };
            print(outcome(() => k.OpenDB(host.args[0])), k.Count, k.Fields(1));
            print(outcome(() => k.SaveDB(host.args[0], false)));
            print(host.args[0]);
        )js");
        if (existing) {
            writeFile(folder + name, kTable);
        }

        const Outcome outcome = runHost(dir.path(), {"names.js", name});

        // The script's string of the name prints as the very bytes given.
        QCOMPARE(outcome.text(), (Outcome{0, opened + '\n' + saved + '\n' + name + '\n', {}}.text()));
        // Beside the script, the folder may hold the name only if it was there before or the save
        // succeeded. Any other entry would be a file made under a changed name.
        std::set<QByteArray> expected{"names.js"};
        if (existing || saved == "ok") {
            expected.insert(name);
        }
        QCOMPARE(namesIn(folder), expected);
        // A refused save must not have emptied or rewritten the file that was there.
        if (existing && saved != "ok") {
            QCOMPARE(readFile(folder + name), kTable);
        }
        for (const QByteArray& left : namesIn(folder)) {
            ::unlink(folder + left); // names the temporary folder cannot remove as text
        }
    }

    // A script that never ends is stopped once the time --timeout gives has passed, with a
    // message and exit code 124, wherever it loops; one that ends in time ends as ever.
    void shouldStopAScriptAtItsTimeout_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QByteArray>("timeout");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("err");

        const QByteArray stopped = "kardovia-script: script.js: stopped after 0.2 s, the time --timeout allows\n";
        // What was printed before the stop still reaches the output; the line after the loop is
        // not run.
        QTest::newRow("an endless loop") << QByteArray("print('before');\nfor (;;) {}\nprint('after');\n")
                                         << QByteArray("0.2") << 124 << QByteArray("before\n") << stopped;
        // The stop must not be an error the script can catch, or the outer loop would start the
        // inner one again for ever.
        QTest::newRow("an endless loop that catches every error")
            << QByteArray("for (;;) { try { for (;;) {} } catch (e) {} }\n") << QByteArray("0.2") << 124 << QByteArray()
            << stopped;
        QTest::newRow("endless member calls")
            << QByteArray("const k = host.create();\nfor (let i = 0;; i++) { k.Caption = String(i); k.Count; }\n")
            << QByteArray("0.2") << 124 << QByteArray() << stopped;
        // MoveFirst raises the event and the handler does not return, so the stop has to work
        // inside a handler called from a member, and "after" stays unprinted.
        QTest::newRow("an endless event handler")
            << QByteArray("const k = host.create();\nk.NewDB(1);\nk.AddEntries('a');\nk.AddEntries('b');\n"
                          "k.on('ChangePosition', () => { for (;;) {} });\nk.MoveFirst();\nprint('after');\n")
            << QByteArray("0.2") << 124 << QByteArray() << stopped;
        // Each handler here ends by itself and only the outer loop is endless: a stop that falls
        // inside a handler must end the loop around it too.
        QTest::newRow("endless handlers of an endless loop")
            << QByteArray("const k = host.create();\nk.NewDB(1);\nk.AddEntries('a');\nk.AddEntries('b');\n"
                          "k.on('ChangePosition', () => { k.Caption = k.CurrentPosition; });\n"
                          "for (;;) { k.MoveFirst(); k.MoveLast(); }\n")
            << QByteArray("0.2") << 124 << QByteArray() << stopped;
        // The limit of 60 s is no wait: the host ends as soon as the script does.
        QTest::newRow("ends in time") << QByteArray("print('done');\n") << QByteArray("60") << 0 << QByteArray("done\n")
                                      << QByteArray();
        QTest::newRow("exits in time") << QByteArray("host.exit(3);\n") << QByteArray("60") << 3 << QByteArray()
                                       << QByteArray();
        QTest::newRow("throws in time") << QByteArray("throw new Error('no');\n") << QByteArray("60") << 1
                                        << QByteArray() << QByteArray("kardovia-script: script.js:1: Error: no\n");
        const QByteArray refused = "kardovia-script: --timeout takes a number of seconds greater than 0\n"
                                   "usage: kardovia-script [--timeout SECONDS] SCRIPT.js [ARG...]\n";
        // Besides 0 and a negative number, these are text, a number with a unit, values that read
        // as numbers but are not finite, and a finite number that is far too large. The empty
        // output shows that the script was not started.
        for (const char* value : {"0", "-1", "abc", "5s", "", "nan", "inf", "1e300"}) {
            QTest::addRow("--timeout '%s'", value)
                << QByteArray("print('ran');\n") << QByteArray(value) << 2 << QByteArray() << refused;
        }
    }

    void shouldStopAScriptAtItsTimeout()
    {
        QFETCH(QByteArray, script);
        QFETCH(QByteArray, timeout);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        writeFile(QFile::encodeName(dir.path()) + "/script.js", script);

        const Outcome outcome = runHost(dir.path(), {"--timeout", timeout, "script.js"});

        QCOMPARE(outcome.text(), (Outcome{exitCode, out, err}.text()));
    }

    void shouldTellTheUsageWithoutAScript_data()
    {
        QTest::addColumn<QList<QByteArray>>("arguments");
        QTest::addColumn<QByteArray>("err");
        const QByteArray usage = "usage: kardovia-script [--timeout SECONDS] SCRIPT.js [ARG...]\n";
        QTest::newRow("nothing") << QList<QByteArray>{} << usage;
        QTest::newRow("a timeout only") << QList<QByteArray>{"--timeout", "5"} << usage;
        // The option's own message comes first and the usage after it; without a wrong value the
        // usage stands alone.
        QTest::newRow("a timeout without seconds")
            << QList<QByteArray>{"--timeout"}
            << "kardovia-script: --timeout takes a number of seconds greater than 0\n" + usage;
    }

    void shouldTellTheUsageWithoutAScript()
    {
        QFETCH(QList<QByteArray>, arguments);
        QFETCH(QByteArray, err);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());

        const Outcome outcome = runHost(dir.path(), arguments);

        QCOMPARE(outcome.text(), (Outcome{2, {}, err}.text()));
    }
};

// No test here makes a widget, so a QCoreApplication is enough and no display is needed.
QTEST_GUILESS_MAIN(CommandLineTest)
#include "CommandLineTest.moc"
