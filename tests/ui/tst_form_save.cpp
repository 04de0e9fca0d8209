#include "fakes/suite.h"
#include "fakes/ui_find.h"
#include "ui/lz_dialog.h"
#include "ui/lz_form_save.h"

#include <QPointer>
#include <QWidget>
#include <QtTest>
#include <qcoro/qcorosignal.h>

#include <memory>
#include <optional>
#include <stdexcept>

namespace tst_form_save {

namespace {

// What a test call waits for; the test opens it, for the call to succeed or to fail.
class Gate : public QObject
{
    Q_OBJECT
public:
    int calls = 0;
    bool fails = false;
    void open(bool fail)
    {
        fails = fail;
        emit opened();
    }

signals:
    void opened();
};

QCoro::Task<> throughGate(Gate *gate)
{
    co_await qCoro(gate, &Gate::opened);
    if (gate->fails)
        throw std::runtime_error("存储失败");
}

// A form in a dialog whose save logs its steps. Every step writes to the form, so one that runs after
// the form went is a use after free.
struct Fixture
{
    QWidget window;
    QWidget *form = new QWidget;
    QPointer<QWidget> formAlive = form;
    QStringList log;
    // None while the dialog is open, then the value it was closed with. Shared with the wait, which a
    // failed case may leave behind.
    using Closed = std::optional<std::optional<bool>>;
    std::shared_ptr<Closed> closedWith = std::make_shared<Closed>();
    QCoro::Task<> shown;

    static QCoro::Task<> show(QWidget *context, QWidget *form, std::shared_ptr<Closed> out)
    {
        *out = co_await showLzDialog<bool>(context, {.title = QStringLiteral("表单"), .child = form});
    }

    Fixture()
    {
        window.resize(800, 600);
        window.show();
        shown = show(&window, form, closedWith);
    }

    void step(const QString &what)
    {
        form->setProperty("step", what);
        log << what;
    }

    QCoro::Task<> save(const QString &problem, Gate *gate, bool ownText)
    {
        LzFormSave steps{.check = [this, problem] { step(QStringLiteral("check")); return problem; },
                         .busy = [this](bool on) { step(on ? QStringLiteral("busy") : QStringLiteral("idle")); },
                         .fail = [this](const QString &why) { step(QStringLiteral("fail: ") + why); }};
        if (ownText)
            steps.failureText = [](const std::exception &e) { return QStringLiteral("发帖失败：") + QString::fromUtf8(e.what()); };
        return lzSaveForm(form, std::move(steps), [gate] {
            ++gate->calls;
            return throughGate(gate);
        });
    }
};

} // namespace

class TestFormSave : public QObject
{
    Q_OBJECT

private slots:
    // Check, busy, the call, then the dialog closed with true or the failure shown; a form deleted
    // with its dialog while the call waits is not touched again.
    void steps_data()
    {
        QTest::addColumn<QString>("problem");
        QTest::addColumn<QString>("answer"); // how the call ends: "ok", "fail"; empty when there is none
        QTest::addColumn<bool>("ownText");
        QTest::addColumn<bool>("goneMidCall");
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<bool>("closed"); // with true
        QTest::newRow("check fails") << "标题不能为空" << "" << false << false
                                     << QStringList{"check", "fail: 标题不能为空"} << false;
        QTest::newRow("call fails") << "" << "fail" << false << false
                                    << QStringList{"check", "busy", "idle", "fail: 存储失败"} << false;
        QTest::newRow("call fails, the form's text") << "" << "fail" << true << false
                                                     << QStringList{"check", "busy", "idle", "fail: 发帖失败：存储失败"}
                                                     << false;
        QTest::newRow("call succeeds") << "" << "ok" << false << false << QStringList{"check", "busy"} << true;
        QTest::newRow("dialog gone mid-call, then the call succeeds")
            << "" << "ok" << false << true << QStringList{"check", "busy"} << false;
        QTest::newRow("dialog gone mid-call, then the call fails")
            << "" << "fail" << false << true << QStringList{"check", "busy"} << false;
    }
    void steps()
    {
        QFETCH(QString, problem);
        QFETCH(QString, answer);
        QFETCH(bool, ownText);
        QFETCH(bool, goneMidCall);
        QFETCH(QStringList, log);
        QFETCH(bool, closed);
        Fixture f;
        Gate gate;
        const QPointer<LzDialog> dialog = openDialog();
        QVERIFY(dialog);
        const QCoro::Task<> saving = f.save(problem, &gate, ownText);
        QCOMPARE(gate.calls, answer.isEmpty() ? 0 : 1);
        if (goneMidCall) {
            delete dialog.data();
            QVERIFY(!f.formAlive);
            QTRY_VERIFY(f.closedWith->has_value());
        }
        if (!answer.isEmpty()) {
            QVERIFY(!saving.isReady()); // the call waits
            gate.open(answer == QLatin1String("fail"));
        }
        QTRY_VERIFY(saving.isReady());
        QCOMPARE(f.log, log);
        if (goneMidCall)
            return;
        if (closed) {
            QTRY_VERIFY(f.closedWith->has_value());
            QCOMPARE(**f.closedWith, std::optional<bool>(true));
            QTRY_VERIFY(!dialog);
        } else {
            QVERIFY(dialog && dialog->isVisible());
            QVERIFY(!f.closedWith->has_value());
            dialog->reject();
            QTRY_VERIFY(f.closedWith->has_value());
        }
    }

    // While the call runs, none of the ways to close the dialog without a value closes it: what the
    // call stores would be lost to the screen. After a failed call they close it again.
    void heldWhileSaving_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("fails");
        for (const char *way : {"Escape", "close button", "backdrop", "close request"}) {
            QTest::addRow("%s, the call succeeds", way) << QString::fromLatin1(way) << false;
            QTest::addRow("%s, the call fails", way) << QString::fromLatin1(way) << true;
        }
    }
    void heldWhileSaving()
    {
        QFETCH(QString, way);
        QFETCH(bool, fails);
        Fixture f;
        Gate gate;
        const QPointer<LzDialog> dialog = openDialog();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        const auto tryToClose = [&] {
            if (way == QLatin1String("Escape"))
                QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog.data(), Qt::Key_Escape);
            else if (way == QLatin1String("close button"))
                QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
            else if (way == QLatin1String("backdrop"))
                QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(3, 3));
            else
                dialog->close();
        };
        const QCoro::Task<> saving = f.save(QString(), &gate, false);
        QVERIFY(!saving.isReady());
        tryToClose();
        QCoreApplication::processEvents();
        QVERIFY(dialog && dialog->isVisible());
        QVERIFY(!f.closedWith->has_value());
        gate.open(fails);
        QTRY_VERIFY(saving.isReady());
        if (!fails) {
            QTRY_VERIFY(f.closedWith->has_value());
            QCOMPARE(**f.closedWith, std::optional<bool>(true));
            return;
        }
        QVERIFY(dialog && dialog->isVisible());
        tryToClose();
        QTRY_VERIFY(f.closedWith->has_value());
        QCOMPARE(**f.closedWith, std::optional<bool>());
    }
};

LZ_TEST_MAIN(TestFormSave)
} // namespace tst_form_save
#include "tst_form_save.moc"
