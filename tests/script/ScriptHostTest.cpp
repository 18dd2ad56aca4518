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

    // The engine's own weak map kept the keys that had died and read them again, which ended
    // the process. A map and a set of 100000 controls and objects are filled, read and
    // dropped, then used while their keys die at once; keys held by nothing else do not stay
    // for the map's sake.
    void shouldKeepWeakCollectionsOfControlsAndObjects()
    {
        ScriptHost host({});
        Probe probe(host);
        host.engine().globalObject().setProperty(QStringLiteral("probe"), host.engine().newQObject(&probe));
        const QString source = QStringLiteral(R"js(
            var map = new WeakMap();
            var set = new WeakSet();
            let keys = [];
            for (let i = 0; i < 100000; i++) {
                const key = i % 2 ? host.create() : { i };
                keys.push(key);
                map.set(key, i);
                set.add(key);
            }
            var found = 0;
            for (let i = 0; i < keys.length; i++) {
                found += map.get(keys[i]) === i && set.has(keys[i]) ? 1 : 0;
            }
            var held = probe.controls();
            keys = null;
            // Keys that die at once, with the map in use meanwhile.
            for (let i = 0; i < 100000; i++) {
                const key = i % 2 ? host.create() : { i };
                map.set(key, i);
                set.add(key);
                if (map.get(key) !== i || !set.has(key) || map.has({})) {
                    throw new Error("lost at " + i);
                }
            }
        )js");

        QCOMPARE(host.run(QStringLiteral("weak.js"), source), 0);

        const QJSValue global = host.engine().globalObject();
        QCOMPARE(global.property(QStringLiteral("found")).toInt(), 100000);
        QCOMPARE(global.property(QStringLiteral("held")).toInt(), 50000);
        // The map and the set are still held; the controls they were given are not.
        QVERIFY(global.property(QStringLiteral("map")).isObject());
        host.engine().collectGarbage();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(host.controlCount(), 0);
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
        )js");

        QCOMPARE(host.run(QStringLiteral("load.js"), source), 0);

        const QJSValue global = host.engine().globalObject();
        QCOMPARE(global.property(QStringLiteral("number")).toInt(), 13);
        QCOMPARE(global.property(QStringLiteral("after")).toInt(), 0);
    }
};

QTEST_GUILESS_MAIN(ScriptHostTest)
#include "ScriptHostTest.moc"
