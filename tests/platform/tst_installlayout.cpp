// Tests of where the program looks for the files shipped with it: installed below a prefix, or beside itself.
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
};

QTEST_GUILESS_MAIN(TestInstallLayout)
#include "tst_installlayout.moc"
