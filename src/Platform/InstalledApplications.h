#pragma once
// The desktop applications installed on this machine outside application bundles: the desktop entries
// of the XDG data folders (Flatpak exports included) with what their package says of them.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nerul {

/// A Debian package counted in an application's size.
struct InstalledPackage {
    std::string name;
    std::optional<std::int64_t> size; ///< its installed size in bytes, where the package states one

    friend bool operator==(const InstalledPackage&, const InstalledPackage&) = default;
};

struct InstalledApplication {
    enum class Kind {
        flatpak,       ///< a Flatpak application (removed with the flatpak tool)
        systemPackage, ///< an entry a Debian package owns (the package manager removes it)
        local,         ///< anything else: an AppImage or an entry in the user's own folder
    };

    std::string id;           ///< the Flatpak application id, else the desktop-file id without ".desktop"
    std::string name;         ///< Name in the interface language, else Name
    std::string version;      ///< "-" when unknown
    Kind kind = Kind::local;
    std::string location;     ///< the deployment, AppImage or executable; the entry itself when none is known
    std::string icon;         ///< the entry's Icon: a theme name or an absolute path
    std::string desktopEntry; ///< the entry's path
    std::vector<std::string> aliases; ///< desktop-file id and StartupWMClass, where they differ from `id`
    std::string packageName;          ///< the Debian package that owns the entry
    /// The packages `size` counts: the one that owns the program the entry runs (where it is built from
    /// the same source as the entry's own), then the one that owns the entry; each once.
    std::vector<InstalledPackage> packages;
    bool userInstallation = false; ///< a Flatpak of the user's own installation
    std::optional<std::int64_t> size; ///< the packages' installed size in bytes, where they state one

    friend bool operator==(const InstalledApplication&, const InstalledApplication&) = default;
};

class InstalledApplications {
public:
    virtual ~InstalledApplications() = default;
    /// The applications the desktop shows, one entry per application, read afresh. Never fails: what
    /// cannot be read is left out.
    virtual std::vector<InstalledApplication> list() const = 0;
    /// Every installed application, also those the desktop does not show (hidden, for another desktop,
    /// a program not found) and entries another one of the same id shadows: whatever may still own data.
    /// One application may appear more than once.
    virtual std::vector<InstalledApplication> allInstalled() const { return list(); }
};

/// Last-used dates of applications from a metadata index of the machine.
struct MetadataItem {
    std::optional<std::string> bundleIdentifier;
    std::optional<std::string> path;
    std::optional<double> lastUsedSeconds; ///< seconds since 1970
};

/// What else identifies an application to the desktop's records of use besides its identifier.
struct UsageSubject {
    std::string id; ///< the identifier the answer is keyed by
    std::string name;
    std::vector<std::string> aliases; ///< desktop-file id and window class
    std::string desktopEntry;         ///< the entry's path, where there is one
    std::string location;             ///< the AppImage, executable or deployment, where one is known
};

class MetadataIndex {
public:
    virtual ~MetadataIndex() = default;
    /// The indexed application bundles with one of `bundleIDs`, in the index's order; empty when the
    /// query does not finish within `timeoutSeconds` or the machine has no index.
    virtual std::vector<MetadataItem> applications(const std::vector<std::string>& bundleIDs,
                                                   double timeoutSeconds) = 0;
    /// The same query for applications described more fully; an index that knows only identifiers
    /// answers for those.
    virtual std::vector<MetadataItem> usage(const std::vector<UsageSubject>& apps, double timeoutSeconds) {
        std::vector<std::string> ids;
        ids.reserve(apps.size());
        for (const UsageSubject& a : apps)
            ids.push_back(a.id);
        return applications(ids, timeoutSeconds);
    }
};

} // namespace nerul
