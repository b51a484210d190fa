#include <QFile>
#include <QProcess>

#include "UiTestSupport.h"

using namespace tintora;
using namespace tintora::test;
namespace fs = std::filesystem;

class TestSmoke : public QObject {
    Q_OBJECT
private slots:
    // The built program, copied into a temporary folder with the user's folders beside it, starts
    // offscreen and closes as the user would close it: the settings go to the user's configuration
    // folder, the work folder into the user's cache, nothing beside the program.
    void startsAndClosesCleanly() {
        TTempFolder temp("tintora-smoke-");
        const fs::path program = temp.path() / "program", config = temp.path() / "config",
                       cache = temp.path() / "cache";
        fs::create_directories(program);
        const fs::path exe = program / fs::path(TINTORA_EXE).filename();
        fs::copy_file(TINTORA_EXE, exe);
        QProcess app;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), Q(config));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), Q(cache));
        app.setProcessEnvironment(env);
        app.start(Q(exe), {});
        QVERIFY(app.waitForStarted());
        // The work folder appears when the window is shown.
        QTRY_VERIFY_WITH_TIMEOUT(fs::is_directory(cache / "tintora" / "TEMP"), 20000);
        QTest::qWait(500);
        QCOMPARE(app.state(), QProcess::Running);
        app.terminate();
        QVERIFY(app.waitForFinished(20000));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);

        QFile settings(Q(config / "tintora" / "tintora.dat"));
        QVERIFY(settings.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = settings.readAll().split('\n');
        QCOMPARE(lines.size(), 30);             // 29 lines each ended by CR LF
        QCOMPARE(lines[1], QByteArray("64\r")); // the first start's top; its left moves in on a narrow screen
        QVERIFY(!fs::exists(cache / "tintora" / "TEMP"));
        QCOMPARE(std::distance(fs::directory_iterator(program), fs::directory_iterator()), 1);
    }
};

TINTORA_UI_TEST_MAIN(TestSmoke)
#include "SmokeTest.moc"
