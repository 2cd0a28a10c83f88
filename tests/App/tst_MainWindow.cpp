// The main window loads without a single QML warning and shows the six pages in its sidebar.

#include "App/AppModel.h"
#include "Core/SettingsStore.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QtTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(NerulPlugin)

class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void init() { QTest::failOnWarning(QRegularExpression(".*")); }

    void loadsAndNavigates() {
        nerul::SettingsStore::standard().set("appLanguage", "en");
        QQmlApplicationEngine engine;
        engine.load(QUrl(QStringLiteral("qrc:/Nerul/Main.qml")));
        QCOMPARE(engine.rootObjects().size(), 1);
        auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
        QVERIFY(window);
        QCOMPARE(window->objectName(), QStringLiteral("main"));
        QCOMPARE(window->title(), QStringLiteral("Dovrek"));
        QCOMPARE(window->minimumSize(), QSize(1000, 680));
        QCOMPARE(window->size(), QSize(1180, 760));
        QVERIFY(QTest::qWaitForWindowExposed(window));

        auto* list = window->findChild<QObject*>(QStringLiteral("sidebarList"));
        QVERIFY(list);
        QCOMPARE(list->property("count").toInt(), 6);

        auto* model = nerul::AppModel::instance();
        QCOMPARE(model->pages(), (QStringList{"home", "status", "clean", "analyze", "software", "optimize"}));
        QCOMPARE(model->pageLabel("clean"), QStringLiteral("Deep Clean"));
        QTest::keyClick(window, Qt::Key_3, Qt::ControlModifier);
        QCOMPARE(model->page(), QStringLiteral("clean"));
        model->open("nonsense");
        QCOMPARE(model->page(), QStringLiteral("clean"));
    }
};

QTEST_MAIN(MainWindowTest)
#include "tst_MainWindow.moc"
