// Process icons become images: files that can be read, theme names, and the generic fallback.

#include "App/Monitor/ProcessIconImage.h"

#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

class ProcessIconImageTest : public QObject {
    Q_OBJECT
private slots:
    void imagesFromFilesAndTheme() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const auto png = dir.filePath(QStringLiteral("app.png"));
        QImage image(32, 32, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(png));

        const auto fromFile = nerul::processIconImage({nerul::ProcessIcon::Kind::file, png.toStdString()});
        QVERIFY(!fromFile.isNull());
        QCOMPARE(fromFile.pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::red));

        // An image this system cannot read stands in as the generic application icon.
        const auto generic = QIcon::fromTheme(QStringLiteral("application-x-executable"));
        const auto unreadable = dir.filePath(QStringLiteral("app.icns"));
        QFile f(unreadable);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not an image");
        f.close();
        const auto fallback =
            nerul::processIconImage({nerul::ProcessIcon::Kind::file, unreadable.toStdString()});
        QCOMPARE(fallback.isNull(), generic.isNull());
        QCOMPARE(fallback.name(), generic.name());

        const auto themed =
            nerul::processIconImage({nerul::ProcessIcon::Kind::themeName, "utilities-terminal"});
        QCOMPARE(themed.name(), QIcon::fromTheme(QStringLiteral("utilities-terminal")).name());

        // A tool outside any bundle and without a desktop identity has no icon.
        QVERIFY(nerul::processIcon(1 << 30, QStringLiteral("/usr/bin/ls")).isNull());
    }
};

QTEST_MAIN(ProcessIconImageTest)
#include "tst_ProcessIconImage.moc"
