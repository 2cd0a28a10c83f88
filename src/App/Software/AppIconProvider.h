#pragma once
// Application icons for the software page. QML asks for "image://appicon/<percent-encoded spec>", where the
// spec is a desktop entry's Icon (a name of the icon theme or an icon file) or an application bundle (its
// Info.plist names the .icns file, which Qt's image plugins read). The look-up and the decoding run on the
// thread pool; decoded icons are kept for the life of the process, so a row scrolled back into view costs
// nothing. Without an icon the image stays empty and the view shows a generic one.

#include "App/Desktop/FileIconProvider.h"

#include <QImage>
#include <QObject>
#include <QQuickAsyncImageProvider>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace nerul {

/// The icon of a spec at `size` pixels, read now (any thread); a null image when there is none.
QImage loadAppIcon(const QString& spec, int size, const ThemeIconLocator& locator);
/// The icon file of an application bundle ("…/Contents/Resources/<CFBundleIconFile>[.icns]"); empty without one.
QString bundleIconFile(const QString& bundle);

class AppIconProvider : public QQuickAsyncImageProvider {
public:
    static constexpr const char* providerName = "appicon";
    explicit AppIconProvider(std::shared_ptr<const ThemeIconLocator> locator = ThemeIconLocator::desktop());
    QQuickImageResponse* requestImageResponse(const QString& id, const QSize& requestedSize) override;

private:
    std::shared_ptr<const ThemeIconLocator> locator_;
};

/// What the views use: the image source of an application's icon. Making the singleton installs the provider.
class AppIcons : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit AppIcons(QObject* parent) : QObject(parent) {}
    static AppIcons* create(QQmlEngine* engine, QJSEngine*);
    /// "image://appicon/<percent-encoded spec>"; empty for an empty spec.
    Q_INVOKABLE QString source(const QString& spec) const;
};

} // namespace nerul
