#include <QFile>
#include <QProcess>

#include "UiTestSupport.h"

using namespace tintora;
using namespace tintora::test;
namespace fs = std::filesystem;

class TestSmoke : public QObject {
    Q_OBJECT
private slots:
    // The built program, copied so that its settings file and work folder land in a
    // temporary folder, starts offscreen and closes as the user would close it.
    void startsAndClosesCleanly() {
        TTempFolder temp("tintora-smoke-");
        const fs::path exe = temp.path() / fs::path(TINTORA_EXE).filename();
        fs::copy_file(TINTORA_EXE, exe);
        QProcess app;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        app.setProcessEnvironment(env);
        app.start(Q(exe), {});
        QVERIFY(app.waitForStarted());
        // The work folder appears when the window is shown.
        QTRY_VERIFY_WITH_TIMEOUT(fs::is_directory(temp.path() / "TEMP"), 20000);
        QTest::qWait(500);
        QCOMPARE(app.state(), QProcess::Running);
        app.terminate();
        QVERIFY(app.waitForFinished(20000));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);

        QFile settings(Q(fs::path(exe).replace_extension(".dat")));
        QVERIFY(settings.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = settings.readAll().split('\n');
        QCOMPARE(lines.size(), 30);             // 29 lines each ended by CR LF
        QCOMPARE(lines[1], QByteArray("64\r")); // the first start's top; its left moves in on a narrow screen
        QVERIFY(!fs::exists(temp.path() / "TEMP"));
    }
};

TINTORA_UI_TEST_MAIN(TestSmoke)
#include "SmokeTest.moc"
