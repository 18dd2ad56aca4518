// The script host in process: what becomes of the controls a script makes.
#include "script/ScriptHost.h"

#include <QCoreApplication>
#include <QTest>

using namespace kardovia::script;

namespace {

// Lets a script ask how many controls its host holds now.
class Probe : public QObject {
    Q_OBJECT

  public:
    explicit Probe(ScriptHost& host) : host_(host) {}
    Q_INVOKABLE int controls() const { return host_.controlCount(); }

  private:
    ScriptHost& host_;
};

} // namespace

class ScriptHostTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // A batch converter makes a control per file and drops it; with handlers that reach the
    // control it keeps, and that control passed to each as an argument.
    void shouldFreeTheControlsAScriptDrops()
    {
        ScriptHost host({});
        Probe probe(host);
        host.engine().globalObject().setProperty(QStringLiteral("probe"), host.engine().newQObject(&probe));
        const QString source = QStringLiteral(R"js(
            var kept = host.create();
            var most = 0;
            for (let i = 0; i < 100000; i++) {
                const c = host.create();
                c.NewDB(1);
                c.on("ChangePosition", () => { kept.Caption = "record " + c.CurrentPosition; });
                c.AddEntries(kept);
                most = Math.max(most, probe.controls());
            }
            var last = kept.Caption;
        )js");

        QCOMPARE(host.run(QStringLiteral("drop.js"), source), 0);

        const QJSValue global = host.engine().globalObject();
        QCOMPARE(global.property(QStringLiteral("last")).toString(), QStringLiteral("record 1"));
        const int most = global.property(QStringLiteral("most")).toInt();
        qInfo("at most %d of 100001 controls existed at once", most);
        QVERIFY2(most < 20000, "dropped controls stay");
        host.engine().collectGarbage();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(host.controlCount(), 1);
    }

    // A bag the control refuses raises its error, and the control made for it, which the
    // script never got, is gone at once.
    void shouldFreeAControlWhoseLoadingFails()
    {
        ScriptHost host({});
        Probe probe(host);
        host.engine().globalObject().setProperty(QStringLiteral("probe"), host.engine().newQObject(&probe));
        const QString source = QStringLiteral(R"js(
            var number = 0;
            try {
                host.load({ CurrentPosition: "nine" });
            } catch (e) {
                number = e.number;
            }
            var after = probe.controls();
        )js");

        QCOMPARE(host.run(QStringLiteral("load.js"), source), 0);

        const QJSValue global = host.engine().globalObject();
        QCOMPARE(global.property(QStringLiteral("number")).toInt(), 13);
        QCOMPARE(global.property(QStringLiteral("after")).toInt(), 0);
    }
};

QTEST_GUILESS_MAIN(ScriptHostTest)
#include "ScriptHostTest.moc"
