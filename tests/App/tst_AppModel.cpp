// The application model: how every setting reads from the store, what each assignment writes and
// posts, the launch arguments, navigation, launch at login and the home folder access probe.

#include "App/Shell/AppModel.h"
#include "Core/SettingsKeys.h"
#include "App/Clean/CleanViewModel.h"
#include "App/Software/SoftwareViewModel.h"
#include "CleanPageTestSupport.h"
#include "SoftwareTestSupport.h"
#include "Core/FSUtil.h"
#include "Core/L10n.h"
#include "Core/NotificationCenter.h"
#include "Platform/fake/FakeLaunchctl.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <filesystem>
#include <stdexcept>

using namespace nerul;
using namespace nerul::test;

namespace {

// Holds the parts a model is built from and records what the model does to them. A test prepares
// the store, calls make(), acts on the model, and then looks in the store, the fake launchctl and
// the counters. Calling make() again on the same Env gives a second model over the same store and
// home folder, which is how the tests imitate a restart. The callbacks capture this, so an Env has
// to stay where it is and outlive its models.
struct Env {
    std::shared_ptr<SettingsStore> store = std::make_shared<SettingsStore>();
    std::shared_ptr<FakeLaunchctl> launchctl = std::make_shared<FakeLaunchctl>();
    QTemporaryDir home;
    std::vector<QString> appearances;
    std::vector<QUrl> opened;
    int starts = 0;
    int stops = 0;

    // The first argument stands for the program itself, so a test that passes launch arguments has
    // to put a program path in front of them. The store and launchctl are shared pointers: what a
    // test changes in them after this call still reaches the model.
    AppModel::Environment make(std::vector<std::string> args = {"/usr/bin/dovrek"}) {
        AppModel::Environment env;
        env.store = store;
        env.arguments = std::move(args);
        env.homePath = home.path().toStdString();
        env.launchctl = launchctl;
        env.executablePath = "/usr/bin/dovrek";
        // Start first, stop second. Each call is counted rather than flagged, so that a repeated
        // start would show as 2.
        env.metricEngine = {[this] { ++starts; }, [this] { ++stops; }};
        env.applyAppearance = [this](const QString& mode) { appearances.push_back(mode); };
        env.openURL = [this](const QUrl& url) {
            opened.push_back(url);
            // Only a file URL reports success; a URL with another scheme is recorded as well but
            // returns false.
            return url.scheme() == QLatin1String("file");
        };
        return env;
    }
};

// Records the notifications of one name for the life of the object.
struct Posted {
    // One entry per posting, in order. An entry without a value means that the notification
    // carried no object.
    std::vector<std::any> objects;
    // Declared after the vector, so it is destroyed first: the observer ends before the list it
    // appends to. The observer also holds this, so a Posted must not be moved while registered.
    ObserverRegistration reg;
    explicit Posted(const char* name) {
        auto& c = NotificationCenter::shared();
        reg = ObserverRegistration(
            c, c.addObserver(name, [this](const Notification& n) { objects.push_back(n.object); }));
    }
};

// Marks a row whose key is left out of the store. It is not valid JSON, so it cannot be mistaken
// for a stored value.
const QString absent = QStringLiteral("<absent>");

// A setting's value as its property shows it.
QVariant shown(const SettingValue& v) {
    if (const auto* b = std::get_if<bool>(&v)) return *b;
    // Integers are 64 bits wide in a SettingValue but int in the properties, so the value is
    // narrowed to the type that the property reports.
    if (const auto* i = std::get_if<std::int64_t>(&v)) return int(*i);
    if (const auto* d = std::get_if<double>(&v)) return *d;
    if (const auto* t = std::get_if<std::string>(&v)) return QString::fromStdString(*t);
    // Order and duplicates are kept, because the metric list may hold both.
    if (const auto* l = std::get_if<std::vector<std::string>>(&v)) {
        QStringList out;
        for (const auto& x : *l)
            out << QString::fromStdString(x);
        return out;
    }
    // A value of none of the types above gives an invalid QVariant, which equals no typed
    // property's value, so a comparison with it fails.
    return {};
}

} // namespace

// Qt Test runs the private slots in the order of their declaration, and a slot whose name ends in
// _data feeds the slot of the same name without it. Each test builds its own Env, so no setting
// passes from one test to the next; the environment variable, the language and the shared view
// models belong to the whole process.
class AppModelTest : public QObject {
    Q_OBJECT
    // The shared clean view model's engine keeps its journal and history under XDG_DATA_HOME.
    QTemporaryDir dataHome_;

private slots:
    // Runs once before the other slots. The data folder has to be redirected before anything opens
    // files below it, and the language is fixed because launchAtLogin() compares an error message
    // with its English text.
    void initTestCase() {
        qputenv("XDG_DATA_HOME", dataHome_.path().toUtf8());
        L10n::overridePreferredLanguages(std::vector<std::string>{"en-US"});
    }
    // Each row puts one JSON text under a key and names the property to read back with the value
    // it must show. Key and property are separate columns because they can differ, as with
    // directDelete and directDeleteEnabled, and because one key can feed several properties.
    void readsEverySettingByItsRule_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored"); // JSON text, or <absent>
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QVariant>("expected");
        // The key and the stored text form the row's name, so a failure shows the input at once.
        auto row = [](const char* key, const QString& stored, const char* property, QVariant expected) {
            QTest::addRow("%s=%s", key, qPrintable(stored))
                << QString(key) << stored << QByteArray(property) << expected;
        };
        row("appLanguage", absent, "appLanguage", "system");
        row("appLanguage", R"("de")", "appLanguage", "de");
        row("lastPage", absent, "page", "home");
        row("lastPage", R"("clean")", "page", "clean");
        // Page names match by exact case, and "settings" is no page to start on; both fall back to
        // home.
        row("lastPage", R"("Clean")", "page", "home");
        row("lastPage", R"("settings")", "page", "home");
        row("appAppearance", absent, "appAppearance", "system");
        row("appAppearance", R"("dark")", "preferredColorScheme", "dark");
        row("appAppearance", R"("light")", "preferredColorScheme", "light");
        // The appearance text is kept even if it names no known mode. Only the derived colour
        // scheme judges it: "dark" and "light" pass through, while "sepia" and "system" give an
        // empty text.
        row("appAppearance", R"("sepia")", "appAppearance", "sepia");
        row("appAppearance", R"("sepia")", "preferredColorScheme", "");
        row("appAppearance", R"("system")", "preferredColorScheme", "");
        row("enableDesktopWidget", absent, "enableDesktopWidget", false);
        row("enableDesktopWidget", "true", "enableDesktopWidget", true);
        // Booleans are read leniently: the text "YES" counts as true and the number 0 as false.
        row("enableDesktopWidget", R"("YES")", "enableDesktopWidget", true);
        row("enableDesktopWidget", "0", "enableDesktopWidget", false);
        row("desktopWidgetOpacity", absent, "desktopWidgetOpacity", 0.8);
        // A stored 0 counts as not set and gives the default 0.8. A text that is no number ends
        // the same way, while 0.35 is taken as it stands.
        row("desktopWidgetOpacity", "0", "desktopWidgetOpacity", 0.8);
        row("desktopWidgetOpacity", "0.35", "desktopWidgetOpacity", 0.35);
        row("desktopWidgetOpacity", R"("thick")", "desktopWidgetOpacity", 0.8);
        row("reduceMotion", absent, "reduceMotion", false);
        row("reduceMotion", "true", "reduceMotion", true);
        row("temperatureUnit", absent, "temperatureUnit", "celsius");
        row("temperatureUnit", R"("fahrenheit")", "temperatureUnit", "fahrenheit");
        row("temperatureUnit", R"("Fahrenheit")", "temperatureUnit", "celsius");
        row("temperatureUnit", R"("kelvin")", "temperatureUnit", "celsius");
        row("directDelete", absent, "directDeleteEnabled", false);
        row("directDelete", "true", "directDeleteEnabled", true);
        // This switch is on by default, so a missing key and a stored false must stay apart:
        // absent gives true, while false, 0 and "no" give false.
        row("quitKeepsMenuBar", absent, "quitKeepsMenuBar", true);
        row("quitKeepsMenuBar", "false", "quitKeepsMenuBar", false);
        row("quitKeepsMenuBar", "true", "quitKeepsMenuBar", true);
        row("quitKeepsMenuBar", R"("no")", "quitKeepsMenuBar", false);
        row("quitKeepsMenuBar", "0", "quitKeepsMenuBar", false);
        // The fallback whenever the stored text yields no known metric and is not "off". "battery"
        // is a valid metric but is not in this list.
        const QStringList recommended{"cpu", "gpu", "memory", "disk", "temperature", "fan", "network"};
        row("menuBarMetric", absent, "menuBarMetricEnabled", recommended);
        // The text is split at commas, and order and repeats survive. Empty pieces are dropped, as
        // "cpu,,disk" shows, and names are neither trimmed nor matched without regard to case, so
        // " cpu" and "CPU" name nothing.
        row("menuBarMetric", R"("gpu,cpu,gpu")", "menuBarMetricEnabled", QStringList{"gpu", "cpu", "gpu"});
        row("menuBarMetric", R"("cpu,,disk")", "menuBarMetricEnabled", QStringList{"cpu", "disk"});
        row("menuBarMetric", R"("CPU")", "menuBarMetricEnabled", recommended);
        row("menuBarMetric", R"("bogus,words")", "menuBarMetricEnabled", recommended);
        row("menuBarMetric", R"(" cpu")", "menuBarMetricEnabled", recommended);
        // "off" alone is a deliberate empty choice, unlike an empty text, which gives the
        // recommended list.
        row("menuBarMetric", R"("off")", "menuBarMetricEnabled", QStringList{});
        row("menuBarMetric", R"("")", "menuBarMetricEnabled", recommended);
        // Next to real metrics "off" has no effect: it is dropped along with the empty piece after
        // the last comma, leaving battery and fan.
        row("menuBarMetric", R"("battery,off,fan,")", "menuBarMetricEnabled", QStringList{"battery", "fan"});
        row("menuBarTheme", absent, "menuBarTheme", "auto");
        row("menuBarTheme", R"("black")", "menuBarTheme", "black");
        row("menuBarTheme", R"("Auto")", "menuBarTheme", "auto");
        row("menuBarTheme", R"("neon")", "menuBarTheme", "auto");
        row("menuBarDensity", absent, "menuBarDensity", "regular");
        row("menuBarDensity", R"("compact")", "menuBarDensity", "compact");
        row("menuBarDensity", R"("Compact")", "menuBarDensity", "regular");
        row("batteryCare", absent, "batteryCareEnabled", false);
        row("batteryCare", "true", "batteryCareEnabled", true);
        // The expected number is a qint64 while the property is an int; QVariant compares numbers
        // by value, so the two types do not matter here.
        row("batteryCareThreshold", absent, "batteryCareThreshold", qint64(20));
        row("batteryCareThreshold", "0", "batteryCareThreshold", qint64(20));
        row("batteryCareThreshold", "15", "batteryCareThreshold", qint64(15));
        // Only 0 stands for "not set". There is no lower bound on reading, so -5 comes back as -5.
        row("batteryCareThreshold", "-5", "batteryCareThreshold", qint64(-5));
        row("batteryCareThreshold", R"("lots")", "batteryCareThreshold", qint64(20));
        row("airpodsNotify", absent, "airpodsNotifyEnabled", false);
        row("airpodsNotify", "true", "airpodsNotifyEnabled", true);
        row("airpodsThreshold", absent, "airpodsThreshold", qint64(20));
        row("airpodsThreshold", "0", "airpodsThreshold", qint64(20));
        row("airpodsThreshold", "15", "airpodsThreshold", qint64(15));
        row("keepAwakeMode", absent, "keepAwakeMode", "off");
        row("keepAwakeMode", R"("untilTime")", "keepAwakeMode", "untilTime");
        // The mode is matched by exact case: "whileActive" is the valid spelling, and this one
        // reads as off.
        row("keepAwakeMode", R"("whileactive")", "keepAwakeMode", "off");
        row("status.refreshIntervalSec", absent, "refreshIntervalSec", qint64(1));
        row("status.refreshIntervalSec", "0", "refreshIntervalSec", qint64(1));
        row("status.refreshIntervalSec", "5", "refreshIntervalSec", qint64(5));
        row("status.refreshIntervalSec", "-3", "refreshIntervalSec", qint64(-3));
        // The fraction is cut off, not rounded: 2.7 gives 2.
        row("status.refreshIntervalSec", "2.7", "refreshIntervalSec", qint64(2));
        row("status.refreshIntervalSec", R"("often")", "refreshIntervalSec", qint64(1));
        row("launchAtLogin", absent, "launchAtLogin", false);
        row("launchAtLogin", "true", "launchAtLogin", true);
    }

    void readsEverySettingByItsRule() {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(QByteArray, property);
        QFETCH(QVariant, expected);
        Env e;
        // Stored before the model is built, as a value left by an earlier run would be. The text
        // is parsed as JSON, so the quotes in a row decide whether a number or a text goes in.
        if (stored != absent) e.store->set(key.toStdString(), nlohmann::json::parse(stored.toStdString()));
        AppModel model(e.make());
        // A setting reads as a property of the settings object; the derived values are the model's own.
        QObject* owner = model.settings()->metaObject()->indexOfProperty(property.constData()) >= 0
                             ? static_cast<QObject*>(model.settings())
                             : &model;
        // Reading a property that does not exist gives an invalid QVariant, so a misspelled name
        // in the table fails its row instead of passing unnoticed.
        QCOMPARE(owner->property(property.constData()), expected);
    }

    // Every other part of the environment is filled in, so the exception can only come from the
    // missing store. It has to leave the constructor, before a half-built model could be used.
    void aModelWithoutAStoreFailsAtOnce() {
        Env e;
        auto env = e.make();
        env.store = nullptr;
        QVERIFY_THROWS_EXCEPTION(std::logic_error, AppModel{std::move(env)});
    }

    // Uses a store with a file behind it, so that a write during construction would show on disk.
    // The observer is registered before the model exists, or a notification posted by the
    // constructor would be missed. The -page argument picks a start page other than the default,
    // which must not be saved either.
    void creationWritesPostsAndStartsNothing() {
        QTemporaryDir dir;
        Env e;
        const std::string path = (dir.path() + "/settings.json").toStdString();
        e.store = std::make_shared<SettingsStore>(path);
        Posted language(Notifications::languageChanged);
        AppModel model(e.make({"/usr/bin/dovrek", "-page", "clean"}));
        QCOMPARE(model.value(Settings::menuBarTheme), "auto");
        QVERIFY(!FSUtil::itemExists(path));
        QVERIFY(language.objects.empty());
        QCOMPARE(e.starts, 0);
        QVERIFY(e.appearances.empty());

        // A stored text that does not parse stays in the store until the setting is next assigned.
        e.store->set(Settings::menuBarTheme.key(), "neon");
        // A second model over the same store reads the bad text as a default but leaves it in
        // place. Only the accepted assignment below replaces it.
        AppModel reread(e.make());
        QCOMPARE(e.store->stringValue(Settings::menuBarTheme.key()), std::optional<std::string>("neon"));
        QVERIFY(reread.set(Settings::menuBarTheme, "white"));
        QCOMPARE(e.store->stringValue(Settings::menuBarTheme.key()), std::optional<std::string>("white"));
    }

    // Keeps two things apart: writing and posting happen at each accepted assignment, while
    // settingChanged is emitted only if the value differs from the current one. Observers may
    // therefore hear of an assignment that changed nothing.
    void everyAssignmentWritesAndPosts() {
        Env e;
        AppModel model(e.make());
        Posted toggled(Notifications::desktopWidgetToggled);
        Posted opacity(Notifications::desktopWidgetOpacityChanged);
        Posted language(Notifications::languageChanged);

        QSignalSpy changes(&model, &AppModel::settingChanged);
        model.set(Settings::enableDesktopWidget, false); // equal to the current value: still written and posted
        model.set(Settings::enableDesktopWidget, false);
        QCOMPARE(changes.count(), 0); // but nothing changed
        QCOMPARE(int(toggled.objects.size()), 2);
        // The toggle notification carries no object, so an observer has to ask the model or the
        // store for the new state. The opacity notification below carries its value as a double.
        QVERIFY(!toggled.objects[0].has_value());
        QCOMPARE(e.store->objectValue(Settings::enableDesktopWidget.key()), std::optional<nlohmann::json>(false));

        model.set(Settings::desktopWidgetOpacity, 0.5);
        // The running model takes 0.0 as given, and stores and posts it. The rule that 0 means the
        // default applies only when the store is read.
        model.set(Settings::desktopWidgetOpacity, 0.0);
        QCOMPARE(changes.count(), 2);
        QCOMPARE(changes.at(0).at(0).toString(), QStringLiteral("desktopWidgetOpacity"));
        QCOMPARE(int(opacity.objects.size()), 2);
        QCOMPARE(std::any_cast<double>(opacity.objects[0]), 0.5);
        QCOMPARE(std::any_cast<double>(opacity.objects[1]), 0.0);
        QCOMPARE(e.store->doubleValue(Settings::desktopWidgetOpacity.key()), 0.0); // reads as 0.8 at the next start
        // A temporary model over the same store shows what the next start would read, while the
        // first one goes on living.
        QCOMPARE(AppModel(e.make()).desktopWidgetOpacity(), 0.8);

        model.set(Settings::appLanguage, "fr");
        QCOMPARE(int(language.objects.size()), 1);
        QCOMPARE(e.store->stringValue(Settings::appLanguage.key()), std::optional<std::string>("fr"));

        model.set(Settings::appAppearance, "dark");
        QCOMPARE(e.appearances, std::vector<QString>{"dark"});
        QCOMPARE(model.preferredColorScheme(), QStringLiteral("dark"));

        // Unknown names are filtered out of the list, not a reason to refuse it: three entries go
        // in, and "memory,cpu" is stored in the given order.
        model.set(Settings::menuBarMetric, {"memory", "nonsense", "cpu"});
        QCOMPARE(e.store->stringValue(Settings::menuBarMetric.key()), std::optional<std::string>("memory,cpu"));
        QCOMPARE(model.menuBarMetrics(),
                 (std::vector<MenuBarMetric>{MenuBarMetric::memory, MenuBarMetric::cpu}));
        model.set(Settings::menuBarMetric, {});
        // "Deselect All" survives a restart: the empty choice is stored as "off", not as an empty text
        // that would read back as the recommended list.
        QCOMPARE(e.store->stringValue(Settings::menuBarMetric.key()), std::optional<std::string>("off"));
        QCOMPARE(AppModel(e.make()).value(Settings::menuBarMetric), std::vector<std::string>{});

        // One assignment by property name and the JSON expected under the store key. The two names
        // are listed separately because some differ: "page" is stored under "lastPage" and
        // "refreshIntervalSec" under "status.refreshIntervalSec".
        struct Write {
            const char* property;
            QVariant assigned;
            const char* key;
            nlohmann::json value;
        };
        // The values are stored in their own JSON types, not as text. The threshold of 0 is stored
        // as 0, although it would read as 20 at the next start.
        const std::vector<Write> writes = {
            {"reduceMotion", true, "reduceMotion", true},
            {"temperatureUnit", "fahrenheit", "temperatureUnit", "fahrenheit"},
            {"directDeleteEnabled", true, "directDelete", true},
            {"quitKeepsMenuBar", false, "quitKeepsMenuBar", false},
            {"menuBarTheme", "accent", "menuBarTheme", "accent"},
            {"menuBarDensity", "compact", "menuBarDensity", "compact"},
            {"batteryCareEnabled", true, "batteryCare", true},
            {"batteryCareThreshold", 0, "batteryCareThreshold", 0},
            {"airpodsNotifyEnabled", true, "airpodsNotify", true},
            {"airpodsThreshold", 35, "airpodsThreshold", 35},
            {"keepAwakeMode", "whileActive", "keepAwakeMode", "whileActive"},
            {"refreshIntervalSec", 5, "status.refreshIntervalSec", 5},
            {"page", "optimize", "lastPage", "optimize"},
        };
        for (const auto& w : writes) {
            // With the key removed first, whatever is found afterwards must come from this
            // assignment and not from an earlier one.
            e.store->remove(w.key);
            // As QML assigns it.
            QVERIFY2(model.settings()->setProperty(w.property, w.assigned), w.property);
            QCOMPARE(e.store->objectValue(w.key), std::optional<nlohmann::json>(w.value));
            e.store->remove(w.key);
            model.settings()->setProperty(w.property, w.assigned); // the same value again is written again
            QVERIFY2(e.store->contains(w.key), w.key);
        }

        // Texts that name no case and non-numbers are not stored.
        QVERIFY(!model.set(Settings::temperatureUnit, "kelvin"));
        QVERIFY(!model.set(Settings::keepAwakeMode, "sometimes"));
        // The result is not checked because setProperty() only tells whether the type fits, and a
        // text fits a text property. That the model refused the value shows in the store, further
        // down.
        model.settings()->setProperty("keepAwakeMode", "sometimes");
        // Here the type itself does not fit: "often" cannot be converted to an int, so the setter
        // is not reached and setProperty() returns false.
        QVERIFY(!model.settings()->setProperty("refreshIntervalSec", "often"));
        QVERIFY(!model.set(Settings::lastPage, "settings"));
        // The 5 and the other values checked here are the ones the loop above left behind, so they
        // have to agree with its table.
        QCOMPARE(e.store->integerValue(Settings::refreshIntervalSec.key()), 5);
        QCOMPARE(model.page(), QStringLiteral("optimize"));
        QCOMPARE(e.store->stringValue(Settings::temperatureUnit.key()), std::optional<std::string>("fahrenheit"));
        QCOMPARE(e.store->stringValue(Settings::keepAwakeMode.key()), std::optional<std::string>("whileActive"));
    }

    // Covers the route that the interface takes: a binding must follow changes made in C++, and an
    // assignment in QML must pass through the same checks, storage and notifications as set().
    void qmlBindsAndAssignsThroughTheSettingsMap() {
        Env e;
        AppModel model(e.make());
        Posted toggled(Notifications::desktopWidgetToggled);
        QQmlEngine engine;
        // Has to be set before the component is created, because its bindings look up "model"
        // while they are first evaluated. The model is declared before the engine and so outlives
        // it.
        engine.rootContext()->setContextProperty("model", &model);
        QQmlComponent component(&engine);
        component.setData("import QtQml\nQtObject {\n"
                          "  property string theme: model.settings.menuBarTheme\n"
                          "  property int threshold: model.settings.airpodsThreshold\n"
                          "  function assign(name, value) { model.settings[name] = value }\n"
                          "}\n",
                          QUrl());
        // create() hands the object to the caller and gives null on an error, so the pointer is
        // checked before use and the component's messages are printed.
        std::unique_ptr<QObject> view(component.create());
        QVERIFY2(view, qPrintable(component.errorString()));
        QCOMPARE(view->property("theme").toString(), QStringLiteral("auto"));

        // A change made in C++ reaches the binding.
        QVERIFY(model.set(Settings::menuBarTheme, "black"));
        QCOMPARE(view->property("theme").toString(), QStringLiteral("black"));

        // An assignment in QML is stored and runs the setting's own step.
        const auto assign = [&](const QString& name, const QVariant& value) {
            QMetaObject::invokeMethod(view.get(), "assign", Q_ARG(QVariant, name), Q_ARG(QVariant, value));
        };
        assign("airpodsThreshold", 35);
        QCOMPARE(view->property("threshold").toInt(), 35);
        QCOMPARE(e.store->integerValue(Settings::airpodsThreshold.key()), 35);
        assign("enableDesktopWidget", true);
        QVERIFY(model.enableDesktopWidget());
        // Exactly one posting: the assignment must not run the setting's own step twice on its way
        // through the settings object.
        QCOMPARE(int(toggled.objects.size()), 1);

        // A value the setting does not take leaves the old one, in the map and in the store.
        assign("menuBarTheme", "neon");
        QCOMPARE(view->property("theme").toString(), QStringLiteral("black"));
        QCOMPARE(e.store->stringValue(Settings::menuBarTheme.key()), std::optional<std::string>("black"));
    }

    // Compares the settings table with the settings object in both directions. Each table entry
    // that names a property needs one of the right type with a change signal, and the object may
    // declare none that the table lacks. Two values are stored beforehand so that not only
    // defaults are compared.
    void everySettingWithAPropertyIsATypedPropertyOfTheSettingsObject() {
        Env e;
        e.store->set(Settings::airpodsThreshold.key(), 35);
        e.store->set(Settings::menuBarMetric.key(), "fan,cpu");
        AppModel model(e.make());
        const QMetaObject* meta = model.settings()->metaObject();
        // An unknown setting type maps to UnknownType, which no declared property has, so a type
        // added to the table fails here until it gets a case of its own.
        const auto qmlType = [](SettingType type) {
            switch (type) {
            case SettingType::boolean:
                return QMetaType::Bool;
            case SettingType::integer:
                return QMetaType::Int;
            case SettingType::number:
                return QMetaType::Double;
            case SettingType::text:
                return QMetaType::QString;
            case SettingType::textList:
                return QMetaType::QStringList;
            default:
                return QMetaType::UnknownType;
            }
        };
        QSet<QByteArray> names;
        for (const auto* key : Settings::all()) {
            // An entry without a property name is a setting that the settings object does not
            // offer, so there is nothing to compare.
            if (key->property.empty()) continue;
            // Copied with its length, since the name is not taken to end in a zero byte, which
            // indexOfProperty() needs.
            const QByteArray name(key->property.data(), qsizetype(key->property.size()));
            const int index = meta->indexOfProperty(name.constData());
            QVERIFY2(index >= 0, name.constData());
            const QMetaProperty property = meta->property(index);
            // Without a change signal a QML binding would read the value once and never update.
            QVERIFY2(property.hasNotifySignal(), name.constData());
            QCOMPARE(property.metaType().id(), int(qmlType(key->type)));
            // The property shows the model's value.
            QCOMPARE(property.read(model.settings()), shown(readSetting(*e.store, *key)));
            names.insert(name);
        }
        // Nothing outside the table.
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
            QVERIFY2(names.contains(meta->property(i).name()), meta->property(i).name());
        QCOMPARE(model.settings()->property("airpodsThreshold"), QVariant(35));
        QCOMPARE(model.settings()->property("menuBarMetricEnabled"), QVariant(QStringList{"fan", "cpu"}));
    }

    // The file has to be complete as soon as the model is gone. The Env still holds the store at
    // that moment, so its destructor cannot be what writes the file. The path also lies in a
    // subfolder that does not exist yet, so writing has to create it.
    void quittingRightAfterAChangeKeepsIt() {
        QTemporaryDir dir;
        const std::string path = (dir.path() + "/Nerul/settings.json").toStdString();
        {
            Env e;
            e.store = std::make_shared<SettingsStore>(path);
            // Held by pointer so that the model can be destroyed in the middle of the scope,
            // before the file is read.
            auto model = std::make_unique<AppModel>(e.make());
            for (int percent = 1; percent <= 40; ++percent) // a burst, as a slider sends it
                model->set(Settings::batteryCareThreshold, percent);
            model->set(Settings::menuBarTheme, "accent");
            model.reset(); // the application quits at once; the store itself lives on
            const auto onDisk = readJsonFile(path);
            QVERIFY(onDisk);
            // Of the 40 assignments in the burst only the last one counts, so the file must hold
            // 40 and not a value from along the way.
            QCOMPARE((*onDisk)["batteryCareThreshold"], nlohmann::json(40));
            QCOMPARE((*onDisk)["menuBarTheme"], nlohmann::json("accent"));
        }
    }

    // The test stores "clean" as the last page, so "clean" in a row means that the arguments chose
    // no page. This covers an unknown page, a -page with no value after it, and a bogus first
    // -page, which is not made up for by a later valid one.
    void launchArgumentsChooseTheStartPage_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("subPage");
        // A null QString compares equal to an empty one, so it stands for "no detail page".
        const QString none;
        QTest::newRow("no arguments") << QStringList{} << "clean" << none;
        QTest::newRow("-page software") << QStringList{"-page", "software"} << "software" << none;
        QTest::newRow("-page settings") << QStringList{"-page", "settings"} << "clean" << none;
        QTest::newRow("-page last") << QStringList{"-page"} << "clean" << none;
        QTest::newRow("first -page counts")
            << QStringList{"-page", "bogus", "-page", "home"} << "clean" << none;
        QTest::newRow("-sub network") << QStringList{"-sub", "network"} << "clean"
                                      << "network";
        QTest::newRow("-sub disk") << QStringList{"-sub", "disk"} << "clean" << none;
        // An unknown flag must not swallow the next argument as its value, or -page would be lost
        // and the stored page shown.
        QTest::newRow("flag before -page") << QStringList{"-settings", "-page", "status"} << "status" << none;
    }

    void launchArgumentsChooseTheStartPage() {
        QFETCH(QStringList, args);
        QFETCH(QString, page);
        QFETCH(QString, subPage);
        Env e;
        e.store->set(Settings::lastPage.key(), "clean");
        std::vector<std::string> argv{"/usr/bin/dovrek"};
        for (const auto& a : args)
            argv.push_back(a.toStdString());
        AppModel model(e.make(argv));
        QCOMPARE(model.page(), page);
        QCOMPARE(model.subPage(), subPage);
        QCOMPARE(e.store->stringValue(Settings::lastPage.key()), std::optional<std::string>("clean")); // not written
    }

    void navigation() {
        Env e;
        AppModel model(e.make({"/usr/bin/dovrek", "-sub", "processes"}));
        QSignalSpy pageSpy(&model, &AppModel::pageChanged);
        QCOMPARE(model.subPage(), QStringLiteral("processes"));

        model.open("status"); // leaves the detail page
        QCOMPARE(model.page(), QStringLiteral("status"));
        QCOMPARE(model.subPage(), QString());
        QCOMPARE(model.navigationCurve(), QStringLiteral("easeInOut"));
        QCOMPARE(model.navigationSeconds(), 0.15);

        // Removing the key makes the next write visible, although the page does not change. The
        // signal count below stays at 1, from the move from home to status.
        e.store->remove(Settings::lastPage.key());
        model.open("status"); // the current page is still written
        QCOMPARE(e.store->stringValue(Settings::lastPage.key()), std::optional<std::string>("status"));
        QCOMPARE(pageSpy.count(), 1);

        model.openSub("network"); // over the current page
        QCOMPARE(model.page(), QStringLiteral("status"));
        QCOMPARE(model.subPage(), QStringLiteral("network"));
        // Opening a detail page has its own curve and a longer time, 0.22 seconds against 0.15 for
        // a change of page.
        QCOMPARE(model.navigationCurve(), QStringLiteral("easeOut"));
        QCOMPARE(model.navigationSeconds(), 0.22);
        // "disk" is a page's metric but no detail page, so the request is ignored and the open one
        // stays.
        model.openSub("disk");
        QCOMPARE(model.subPage(), QStringLiteral("network"));
        model.closeSub();
        QCOMPARE(model.subPage(), QString());
        model.open("nonsense");
        QCOMPARE(model.page(), QStringLiteral("status"));
    }

    void reducedMotionWhenEitherTheSettingOrTheDesktopAsks_data() {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<bool>("reduced");
        QTest::newRow("neither") << false << false << false;
        QTest::newRow("setting") << true << false << true;
        QTest::newRow("desktop") << false << true << true;
        QTest::newRow("both") << true << true << true;
    }

    // The model combines two sources: reduceMotion() is true if either asks for it, while
    // storedReduceMotion() reports the user's own choice alone. Keeping them apart lets the
    // desktop's flag come and go without overwriting the setting.
    void reducedMotionWhenEitherTheSettingOrTheDesktopAsks() {
        QFETCH(bool, stored);
        QFETCH(bool, desktop);
        QFETCH(bool, reduced);
        Env e;
        e.store->set(Settings::reduceMotion.key(), stored);
        AppModel model(e.make());
        model.setSystemReduceMotion(desktop);
        QCOMPARE(model.reduceMotion(), reduced);
        QCOMPARE(model.storedReduceMotion(), stored);
        QCOMPARE(e.store->boolValue(Settings::reduceMotion.key()), stored); // the desktop's flag is never stored
        // Covers the three ways to navigate, in an order where the detail page is opened before it
        // is closed. Comparing both sides as booleans checks each row in both directions: linear
        // with 0.001 seconds when motion is reduced, and neither of them otherwise.
        for (auto navigate : {std::function<void()>([&] { model.open("clean"); }),
                              std::function<void()>([&] { model.openSub("memory"); }),
                              std::function<void()>([&] { model.closeSub(); })}) {
            navigate();
            QCOMPARE(model.navigationCurve() == QLatin1String("linear"), reduced);
            QCOMPARE(model.navigationSeconds() == 0.001, reduced);
        }
    }

    // Follows the switch through a failed attempt, a successful one, an entry turned off from
    // outside and a final removal. The setting may change only if launchctl accepted the request,
    // so that the store does not claim a login item that was never set up.
    void launchAtLogin() {
        Env e;
        AppModel model(e.make());
        const QString plist = QString::fromStdString(model.launchAgent().plistURL());
        QCOMPARE(plist, e.home.path() + "/Library/LaunchAgents/io.dovrek.Dovrek.plist");
        QCOMPARE(QString::fromStdString(model.launchAgent().label()), QStringLiteral("io.dovrek.Dovrek"));

        // The error names the autostart entry below the home folder, and what went wrong.
        e.launchctl->setEntriesFolder(e.home.path().toStdString() + "/.config/autostart");
        // A nonzero status makes loading fail, and its text is what appears in brackets in the
        // message. The switch stays off and its key is not written, not even as false.
        e.launchctl->setResult("load", {5, "boom"});
        model.setLaunchAtLogin(true);
        QVERIFY(!model.launchAtLogin());
        QVERIFY(!e.store->contains(Settings::launchAtLogin.key()));
        QCOMPARE(model.launchAtLoginError(),
                 QStringLiteral("Launch at login could not be turned on: the autostart entry "
                                "~/.config/autostart/io.dovrek.Dovrek.desktop was not written (boom)."));

        // A success also has to clear the earlier error, or the old message would stay beside a
        // switch that is on.
        e.launchctl->setResult("load", {0, ""});
        model.setLaunchAtLogin(true);
        QVERIFY(model.launchAtLogin());
        QCOMPARE(model.launchAtLoginError(), QString());
        QCOMPARE(e.store->boolValue(Settings::launchAtLogin.key()), true);

        // The autostart entry removed in the desktop's settings (the property list stays): the next start
        // reads launch at login as off and stores it.
        e.launchctl->setEnabled("io.dovrek.Dovrek", false);
        QVERIFY(QFile::exists(plist));
        AppModel restarted(e.make());
        // Construction takes the stored value as it is. Only the explicit sync asks about the real
        // state, so it has to run before the switch can be relied on after a start.
        QVERIFY(restarted.launchAtLogin());
        restarted.syncLaunchAtLoginFromDisk();
        QVERIFY(!restarted.launchAtLogin());
        QCOMPARE(e.store->objectValue(Settings::launchAtLogin.key()), std::optional<nlohmann::json>(false));

        // Turned on again first, so that turning it off has a loaded agent to undo and the
        // property list is removed from the folder.
        restarted.setLaunchAtLogin(true);
        restarted.setLaunchAtLogin(false);
        QVERIFY(!restarted.launchAtLogin());
        QVERIFY(!QFile::exists(plist));
    }

    void homeFolderAccessProbe() {
        // Dovrek reads what its user can read: access stands while the home folder opens, and falls
        // when it does not (here: gone).
        Env e;
        AppModel model(e.make());
        QSignalSpy changed(&model, &AppModel::fullDiskAccessGrantedChanged);
        model.checkFullDiskAccess();
        QVERIFY(model.fullDiskAccessGranted());
        QVERIFY(e.home.remove());
        model.checkFullDiskAccess();
        QVERIFY(!model.fullDiskAccessGranted());
        // The value starts as false, so the two probes are two changes: to true, then back to
        // false.
        QCOMPARE(changed.count(), 2);
    }

    // bootstrap() applies the appearance and probes the home folder at once, but leaves the metric
    // engine for a later turn of the event loop; shutdown() defers the stop in the same way. The
    // checks for 0 therefore have to come before the QTRY macros, which let the event loop run.
    void bootstrapAndShutdownDriveTheMetricEngineOnce() {
        Env e;
        e.store->set(Settings::appAppearance.key(), "light");
        AppModel model(e.make());
        SoftwareHarness software;
        software.engine->apps = {app("org.example.Editor", "Editor")};
        // The shared view models are replaced before bootstrap(), which scans the software
        // inventory through the shared one. With the harness in place the scan sees a single
        // invented app and not the machine's own.
        AppModel::setSharedSoftwareVM(software.vm.get());
        test::VMHarness clean;
        AppModel::setSharedCleanVM(clean.vm.get());

        model.bootstrap();
        QCOMPARE(e.appearances, std::vector<QString>{"light"});
        QVERIFY(model.fullDiskAccessGranted()); // at once
        QCOMPARE(e.starts, 0);                  // on a later turn
        QTRY_COMPARE(e.starts, 1);
        QTRY_VERIFY(software.vm->inventoryDated());
        QCOMPARE(software.engine->scans, 1);
        QCOMPARE(names(software.vm->apps()), std::vector<std::string>{"Editor"});

        model.shutdown();
        QCOMPARE(e.stops, 0);
        QTRY_COMPARE(e.stops, 1);
        QCOMPARE(e.starts, 1);

        // Asking twice has to give the same object, since the pages share its state.
        QCOMPARE(AppModel::sharedCleanVM(), AppModel::sharedCleanVM());
        QCOMPARE(AppModel::sharedSoftwareVM(), AppModel::sharedSoftwareVM());
        // The harnesses own these view models and end with this function, so the shared pointers
        // are cleared first; otherwise they would point to destroyed objects.
        AppModel::setSharedSoftwareVM(nullptr);
        AppModel::setSharedCleanVM(nullptr);
    }
};

QTEST_MAIN(AppModelTest)
#include "tst_AppModel.moc"
