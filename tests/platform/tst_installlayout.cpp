// Tests of where the program looks for the files shipped with it: installed below a prefix, or beside itself;
// and which help page it takes for a language.
#include "platform/InstallLayout.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

class TestInstallLayout : public QObject {
    Q_OBJECT

private slots:
    void shippedFilesFolder_data()
    {
        QTest::addColumn<QString>("program"); // below the test's folder
        QTest::addColumn<QStringList>("folders"); // made below the test's folder
        QTest::addColumn<QString>("file"); // an empty file made below the test's folder
        QTest::addColumn<QString>("expected"); // below the test's folder
        QTest::addColumn<bool>("installed");
        QTest::newRow("installed below a prefix") << "usr/bin/brevlin" << QStringList { "usr/share/brevlin" } << ""
                                                  << "usr/share/brevlin/" << true;
        QTest::newRow("another prefix") << "opt/quillmoor/bin/brevlin" << QStringList { "opt/quillmoor/share/brevlin" }
                                        << ""
                                        << "opt/quillmoor/share/brevlin/" << true;
        QTest::newRow("build folder") << "build/app/brevlin" << QStringList { "build/app" } << ""
                                      << "build/app/" << false;
        QTest::newRow("unpacked copy beside a share folder")
            << "Brevlin/brevlin" << QStringList { "share/brevlin" } << ""
            << "Brevlin/" << false;
        QTest::newRow("in a bin folder, nothing shipped") << "tools/bin/brevlin" << QStringList { "tools/share" } << ""
                                                          << "tools/bin/" << false;
        QTest::newRow("a file where the folder would be")
            << "usr/bin/brevlin" << QStringList { "usr/share" } << "usr/share/brevlin"
            << "usr/bin/" << false;
    }

    void shippedFilesFolder()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, folders);
        QFETCH(QString, file);
        QFETCH(QString, expected);
        QFETCH(bool, installed);
        QTemporaryDir root;
        const QDir base(root.path());
        for (const QString& folder : folders)
            QVERIFY(base.mkpath(folder));
        QVERIFY(base.mkpath(QFileInfo(program).path()));
        if (!file.isEmpty()) {
            QFile made(base.filePath(file));
            QVERIFY(made.open(QIODevice::WriteOnly));
        }
        const QString programFile = base.filePath(program);
        QCOMPARE(platform::ShippedFilesFolder(programFile), base.filePath(expected));
        QCOMPARE(platform::IsInstalledLayout(programFile), installed);
    }

    void helpPageFor_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("expected"); // the page's name in the folder
        QTest::newRow("a language with its page") << "fr" << "help-fr.htm";
        QTest::newRow("language and territory with their page") << "pt_BR" << "help-pt_BR.htm";
        QTest::newRow("another territory of that language") << "pt_PT" << "help.htm";
        QTest::newRow("a territory without a page of its own") << "de_CH" << "help-de.htm";
        QTest::newRow("a language without a page") << "ru" << "help.htm";
        QTest::newRow("English") << "en" << "help.htm";
        QTest::newRow("no language") << "" << "help.htm";
        QTest::newRow("the C locale") << "C" << "help.htm";
        QTest::newRow("a way out of the folder") << "../fr" << "help.htm";
        QTest::newRow("a folder below") << "fr/x" << "help.htm";
        QTest::newRow("a folder where a page would be") << "it" << "help.htm";
    }

    // A page is taken only when it is a file; the English page is the answer whenever there is none, even when
    // help.htm itself is missing, so that the caller can say which page it lacks.
    void helpPageFor()
    {
        QFETCH(QString, code);
        QFETCH(QString, expected);
        QTemporaryDir root;
        const QDir base(root.path());
        for (const char* page :
            { "help-fr.htm", "help-pt_BR.htm", "help-de.htm", "fr/x.htm", "help-fr/x.htm", "help-../fr.htm" }) {
            QVERIFY(base.mkpath(QFileInfo(base.filePath(page)).path()));
            QFile made(base.filePath(page));
            QVERIFY(made.open(QIODevice::WriteOnly));
        }
        QVERIFY(base.mkpath("help-it.htm"));
        QCOMPARE(platform::HelpPageFor(root.path() + '/', code), base.filePath(expected));
    }
};

QTEST_GUILESS_MAIN(TestInstallLayout)
#include "tst_installlayout.moc"
