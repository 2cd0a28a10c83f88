// Holds each language table to its promised key coverage and to the placeholders of its English texts.

#include "Core/L10n.h"
#include "Core/TextFormat.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <vector>

using namespace nerul;

namespace {

using KeySet = std::set<std::string>;

// A first segment and the rest of each key after it, separated by blanks.
struct Group {
    // Text before the first dot of the group's keys. It is also the heading under which
    // difference() later gathers them, because segmentOf() cuts a key at the same place.
    const char* segment;
    // Names split at blanks; a name may hold dots itself, so "channel.both" under "alert" means
    // the key "alert.channel.both". A long group is written as several literals that the compiler
    // joins, so a line that another one follows must end in a blank: without it "channel.system "
    // and "cooldown" would fuse into the single name "channel.systemcooldown". An empty string
    // turns the segment itself into a key.
    const char* rest;
};

// clang-format off
// Every key of the interface, by first segment; a group without names is a key of its own.
const Group kKeyList[] = {
    {"airpods", "lowBatteryBody lowBatteryTitle"},
    {"alert",
     "batteryNote batteryTitle channel channel.both channel.menuBar channel.off channel.system "
     "cooldown cooldown.1 cooldown.10 cooldown.30 cooldown.5 cpuTitle globalDesc globalEnable "
     "gpuTitle memTitle paneSubtitle paneTitle tempTitle thresholdLabel trigger.battery "
     "trigger.cpu trigger.gpu trigger.mem trigger.temp"},
    {"an",
     "breadcrumb.root cancel changeDisk changeDisk.body chooseFolder confirmTrash "
     "confirmTrash.body context.copy context.open context.quickLook context.reveal "
     "context.trash disk.system dup.groups dup.none dup.none.body dup.phase.full-hashing "
     "dup.phase.grouping dup.phase.quick-hashing dup.phase.size-grouping dup.progress.done "
     "dup.progress.scanning dup.progress.started dup.summary dup.wasted empty.body empty.title "
     "externalVolume files filter.100mb filter.1gb filter.500mb filter.5gb findDuplicates "
     "findDuplicates.body folderPicker.title folders largeFiles largeFilter pirel.back "
     "pirel.cancel pirel.columnMode pirel.emptyResults pirel.files pirel.finalizing "
     "pirel.folders pirel.items pirel.pathLabel pirel.percentOfParent pirel.permissionBody "
     "pirel.refresh pirel.rescan pirel.scanTitle pirel.scanningHint pirel.summary pirel.title "
     "pirel.visualMode path.root permissionDenied pickFolder removedMidScan rescan results "
     "scanDisk scanResult.failed scanResult.freed scanning scanningTitle sizeAllocated "
     "sizeApparent sizeTotal sortBy sortBy.modified sortBy.name sortBy.size title tooLarge "
     "unicodeHint volumes"},
    {"app",
     "closeWindowKeepMenuBar move.body move.cancel move.confirm move.failed move.title name "
     "quit quitAll tagline"},
    {"clean",
     "cancel cancelled cancelled.body confirmBody confirmBody.permanent confirmTitle createdBy "
     "detail.count detail.owner detailRow.app detailRow.modified detailRow.path detailRow.size "
     "empty.body empty.title executing explainHeader filter.all filter.expensive "
     "filter.regenerable found found.bytes found.items history.body history.confirm "
     "history.detail history.empty history.failed history.more history.recoverable "
     "history.restore history.restoreResult history.restored history.retention history.title "
     "history.undoLast inUse inUseHeader lastModified lastScan log.completedRule log.empty "
     "log.foundEntry log.protected log.scanningDir log.skippedRule log.started log.title "
     "ownerHeader pause paused protect protectList.add protectList.empty protectList.remove "
     "protectReason protectReason.aiSession protectReason.inUse protectReason.model "
     "protectReason.pendingUpdate protectReason.protectedRule protectReason.recent "
     "protectReason.sharedContainer protectReason.systemPath protectRule protectedList "
     "protectedSkipped reason recentFinds reclaimable recoverHeader recovery regenCost "
     "regenCost.extreme regenCost.high regenCost.low regenCost.medium report.freed "
     "report.skipped report.viewDetails rescan result.freed result.itemsRemoved "
     "result.itemsSkipped result.whySkipped resume resumed risk ruleProgress scan scanning sel "
     "select selectedSize shared sharedHeader skip skipRule stop subtitle summary.recoveryHint "
     "summary.title summary.trashHint summary.willDelete tier.expensive tier.irreplaceable "
     "tier.regenerable title"},
    {"cleanScreen", "active start"},
    {"common",
     "about all allCores back bluetooth cancel cancelled cleanup close confirm copyPath "
     "deselectAll done empty error fdaHint fullDiskAccess ipad iphone items lastUpdated live "
     "loading moveToTrash na never notAvailable notAvailableDetail open openInFinder "
     "openSystemSettings optional protected recheck recheck.permission recommended refresh "
     "requiresAttention retry search selectAll settings skipped stale thisMac unavailable "
     "viewDetails"},
    {"error", "cancelled io permission protected revalidation"},
    {"home",
     "battery cleanDetailNever cleanHint cpu diskUsage goAnalyze goClean goSoftware goStatus "
     "lastClean memory network networkIdle noActivity overview quickActions recentActivity "
     "softwareDetail subtitle systemInfo"},
    {"hud", "acPower battery charging fans gpu onBattery silentFanless thermal"},
    {"keepAwake", "always off until untilTime whileActive"},
    {"mb",
     "cleanScreen cleanScreen.hint keepAwake keepAwake.active keepAwake.always keepAwake.off "
     "keepAwake.until metrics openMain topProcesses"},
    {"mem",
     "colGrowth colMemory colProcess cooldownRemaining deepTitle leakBanner leakSuspected "
     "release releaseCooldown releaseHint releaseNoEffect releasedBytes"},
    {"menubar",
     "appearance battery batteryCare cleanScreen cpu density density.body density.compact "
     "density.regular desc.battery desc.cpu desc.disk desc.fan desc.gpu desc.memory "
     "desc.network desc.temperature disk disks disks.all disks.short fan gpu keepScreenOn "
     "memory metrics.footer metrics.hint metrics.title network noActivity off openMainWindow "
     "preview privacy quit settings temperature theme theme.accent theme.auto theme.black "
     "theme.body theme.white topProcesses"},
    {"nav",
     "analyze clean home optimize search short.analyze short.clean short.home short.optimize "
     "short.software short.status software status taskRunning"},
    {"net",
     "colDown colLocal colProcess colProto colRemoteTarget colState colTotal colUp connCount "
     "deepTitle noActiveConnections noActivity viewConnectionRequests"},
    {"notify", "airpods.body airpods.title batteryCare.body batteryCare.title"},
    {"opt",
     "authorize authorizeAll completed completed.body detected failed freeMemory "
     "freeMemory.done freeMemory.done.none freeMemory.failed freeMemory.running group.caches "
     "group.developer group.maintenance group.memory group.network impact.admin impact.high "
     "impact.low impact.medium inspect inspecting memoryStatus result.title risk.admin "
     "risk.low risk.medium run runSelected running skipReason.notApplicable "
     "skipReason.permissionDenied skipReason.signalMissing skipReason.unsafe skippedReason "
     "task.caches task.caches.detail task.caches.expected task.caches.skipped task.derived "
     "task.derived.detail task.derived.expected task.estimatedEffect task.expected "
     "task.flushMemory task.flushMemory.detail task.flushMemory.expected task.fontCache "
     "task.fontCache.detail task.fontCache.expected task.iconCache task.iconCache.detail "
     "task.iconCache.expected task.inspectResult task.kextcache task.kextcache.detail "
     "task.kextcache.expected task.lastRun task.launchServices task.launchServices.detail "
     "task.launchServices.expected task.metadata task.metadata.detail task.metadata.expected "
     "task.moreInfo task.networkInterfaces task.networkInterfaces.detail "
     "task.networkInterfaces.expected task.ql task.ql.detail task.ql.expected "
     "task.result.completed task.result.failed task.result.skipped task.risk task.runNow "
     "task.savedState task.savedState.detail task.savedState.expected task.services "
     "task.services.detail task.services.expected task.simulator task.simulator.detail "
     "task.simulator.expected task.state task.xpcCache task.xpcCache.detail "
     "task.xpcCache.expected title"},
    {"pm",
     "actions badge.backgrounded badge.suspended err.notBackgrounded err.notFound "
     "err.notSuspended err.protected err.syscall restorePriority resume setBackground suspend"},
    {"poetry", "analyze clean home optimize software status"},
    {"proc",
     "ctx.activate ctx.copyMenu ctx.copyPID ctx.copyPath ctx.copySummary ctx.pin ctx.protected "
     "ctx.revealInFinder ctx.terminate ctx.terminateForce ctx.unpin"},
    {"risk", "extreme high low medium"},
    {"rule",
     "browsercache.desc build build.desc chatcache.desc derived derived.desc devcache "
     "devcache.desc gpucache gpucache.desc httpcache httpcache.desc installdata "
     "installdata.desc installdata.gate.installer installdata.gate.modified "
     "installdata.gate.pending installdata.gate.signal installer installer.desc langfiles.desc "
     "larkcache larkcache.desc logs logs.desc obsoleteextensions obsoleteextensions.desc "
     "pkgcache pkgcache.desc temp temp.desc usercache usercache.desc"},
    {"set",
     "about.buildInfo about.version advanced airpodsNotify airpodsNotify.body "
     "airpodsNotify.threshold airpodsNotify.threshold.body appearance appearance.body "
     "appearance.dark appearance.light appearance.system batteryCare batteryCare.body "
     "batteryCare.footer batteryCare.threshold batteryCare.threshold.body cat.alerts cat.clean "
     "cat.general cat.menubar cat.privacy cat.status clean clean.subtitle deleteMode "
     "deleteMode.body deleteMode.permanent deleteMode.trash desktopWidget desktopWidget.body "
     "desktopWidgetOpacity desktopWidgetOpacity.body fda.footer fda.granted fda.granted.body "
     "fda.notGranted fda.notGranted.body general general.subtitle journal language "
     "language.body language.en language.ja language.system language.zh launchAtLogin "
     "launchAtLogin.body menuBarMetrics openOnLogin operationJournal privacy privacy.body "
     "privacy.journalBody protectedList quitKeepsMenuBar quitKeepsMenuBar.body reduceMotion "
     "reduceMotion.body refreshInterval refreshInterval.body scanning scanning.body "
     "scanning.cancel section.about section.access section.airpods section.appearance "
     "section.battery section.deletion section.journal section.language section.protected "
     "section.refresh section.scanning section.system showInFinder showJournal status "
     "status.subtitle system tempUnit tempUnit.body"},
    {"shortVersionString", ""},
    {"st",
     "aggregate allDisks available battery battery.cycles battery.health batteryHealth "
     "batteryUnavailable bundleId cached celsius charging compressed condition cpu "
     "cpu.activeCores cpu.byCore cpu.efficiency cpu.frequency cpu.logicalCores cpu.performance "
     "cpu.physicalCores cycleCount disk diskUsage download engine ethernet explain fahrenheit "
     "fan fan.unavailable gpu gpu.engine gpu.renderer gpu.unavailable history.long "
     "history.medium history.short idle max memory min net.down net.ip net.ssid net.up network "
     "noBattery onBattery path perCore perLogical physicalMemory pinProcess pinned "
     "powerAdapter pressure processCpu processDetail processSort processSort.cpu "
     "processSort.mem processSort.name processes processes.colAction processes.colCpu "
     "processes.colMem processes.colName protectedByMac protectedProcess ramping read stable "
     "swap system systemCpu temperature temperature.short temperature.unavailable "
     "temperatureUnit terminate terminateBody terminateForce terminateForceBody terminateTitle "
     "thermalState thermalState.critical thermalState.fair thermalState.hint "
     "thermalState.nominal thermalState.serious unpinProcess upload used user utilization vpn "
     "wifi write"},
    {"sub",
     "memory.poetry memory.title network.poetry network.title processes.count processes.poetry "
     "processes.title sortHint"},
    {"sw",
     "app.renamed app.renamed.body app.replaced app.unknownOwnership app.unknownOwnership.body "
     "appBody appData apps backgroundItems caches checkUpdates checking confirmUninstall "
     "confirmUninstall.body containers groupContainers installed installedN lastOpened "
     "lastUsed.daysAgo lastUsed.justNow lastUsed.monthsAgo lastUsed.never lastUsed.today "
     "lastUsed.unknown lastUsed.weeksAgo lastUsed.yearsAgo lastUsed.yesterday leftovers "
     "leftovers.body leftovers.col.item leftovers.col.size leftovers.confirmedOnly "
     "leftovers.confirmedOnly.body leftovers.empty leftovers.empty.body leftovers.owner "
     "leftovers.review login.btm.managed login.btm.readonly login.disabled login.hint.agent "
     "login.hint.audio login.hint.backup login.hint.clipboard login.hint.cloud "
     "login.hint.daemon login.hint.generic login.hint.helper login.hint.input "
     "login.hint.launcher login.hint.monitor login.hint.sync login.hint.updater login.hint.vpn "
     "login.impact.background login.impact.daemon login.impact.reversible "
     "login.permissionDenied login.privilege.canceled login.readonly login.restore "
     "login.system login.thirdParty login.unknown loginItems logs residual.impact.data "
     "residual.impact.prefs residual.impact.safe residual.kind.prefs residual.risk.low "
     "residual.risk.medium residual.risk.safe residual.why.caches residual.why.container "
     "residual.why.generic residual.why.logs residual.why.prefs residual.why.support "
     "residuals.detected residuals.empty savedState search.placeholder sharedNote size "
     "size.unknown sort.lastUsed sort.name sort.size source.appStore source.appstore "
     "source.homebrew source.sparkle source.unknown systemApp tab.apps tab.loginItems "
     "tab.residuals tab.searchHint tab.updates uninstall uninstall.done uninstall.failed "
     "uninstall.freed uninstall.irreversible uninstall.preparing uninstall.risk.high "
     "uninstall.risk.low uninstall.risk.medium uninstall.willRemove uninstalling unused.180d "
     "unused.30d unused.365d unused.90d upToDate upToDate.detail upToDate.scopeHomebrew "
     "upToDate.scopeSparkle updateAvailable updates vendorParent.preserve"},
    {"sys", "arch bootTime cores cpu hostname kernel memory model modelId os serial uptime"},
    {"tier", "expensive irreplaceable regenerable"},
    {"version", ""},
    {"widget", "lock title unlock"},
};

// The keys the Japanese table leaves to English.
const Group kJapaneseLacks[] = {
    {"alert",
     "batteryNote batteryTitle channel channel.both channel.menuBar channel.off channel.system "
     "cooldown cooldown.1 cooldown.10 cooldown.30 cooldown.5 cpuTitle globalDesc globalEnable "
     "gpuTitle memTitle paneSubtitle paneTitle tempTitle thresholdLabel trigger.battery "
     "trigger.cpu trigger.gpu trigger.mem trigger.temp"},
    {"app", "closeWindowKeepMenuBar move.body move.cancel move.confirm move.failed move.title quitAll"},
    {"hud", "acPower battery charging fans gpu onBattery silentFanless thermal"},
    {"nav", "short.analyze short.clean short.home short.optimize short.software short.status"},
    {"net",
     "colLocal colProto colRemoteTarget colState connCount noActiveConnections "
     "viewConnectionRequests"},
    {"set",
     "about.buildInfo about.version appearance.body cat.alerts desktopWidget "
     "desktopWidget.body desktopWidgetOpacity desktopWidgetOpacity.body quitKeepsMenuBar "
     "quitKeepsMenuBar.body section.about"},
    {"widget", "lock title unlock"},
};

// The French table; the German, Spanish, Russian, Korean and Arabic ones derive from it.
const Group kFrenchKeys[] = {
    {"common",
     "back cancel deselectAll done fullDiskAccess openInFinder recommended search selectAll "
     "settings viewDetails"},
    {"mem",
     "colGrowth colMemory colProcess cooldownRemaining deepTitle leakBanner leakSuspected "
     "release releaseCooldown releaseHint releaseNoEffect releasedBytes"},
    {"menubar",
     "appearance density density.body density.compact density.regular desc.battery desc.cpu "
     "desc.disk desc.fan desc.gpu desc.memory desc.network desc.temperature metrics.footer "
     "metrics.hint metrics.title preview theme theme.accent theme.auto theme.black theme.body "
     "theme.white"},
    {"net", "colDown colProcess colTotal colUp deepTitle noActivity"},
    {"pm",
     "actions badge.backgrounded badge.suspended err.notBackgrounded err.notFound "
     "err.notSuspended err.protected err.syscall restorePriority resume setBackground suspend"},
    {"set",
     "airpodsNotify airpodsNotify.body airpodsNotify.threshold airpodsNotify.threshold.body "
     "batteryCare batteryCare.body batteryCare.footer batteryCare.threshold "
     "batteryCare.threshold.body cat.clean cat.general cat.menubar cat.privacy cat.status "
     "clean.subtitle deleteMode deleteMode.body deleteMode.permanent deleteMode.trash "
     "fda.footer fda.granted fda.granted.body fda.notGranted fda.notGranted.body "
     "general.subtitle language language.body language.system launchAtLogin.body privacy.body "
     "privacy.journalBody protectedList reduceMotion reduceMotion.body refreshInterval "
     "refreshInterval.body scanning.body section.access section.airpods section.appearance "
     "section.battery section.deletion section.journal section.language section.protected "
     "section.refresh section.scanning section.system showJournal status.subtitle tempUnit "
     "tempUnit.body"},
    {"sub",
     "memory.poetry memory.title network.poetry network.title processes.count processes.poetry "
     "processes.title sortHint"},
    {"sw",
     "login.privilege.canceled search.placeholder uninstall.done uninstall.failed "
     "uninstall.freed uninstall.irreversible uninstall.preparing uninstall.willRemove "
     "uninstalling"},
};
// The keys of the list that no page reads: the tables leave them out.
const Group kUnread[] = {
    {"airpods", "lowBatteryBody lowBatteryTitle"},
    {"an",
     "breadcrumb.root cancel chooseFolder dup.groups dup.none.body empty.title files filter.100mb "
     "filter.1gb filter.500mb filter.5gb folders largeFiles largeFilter pirel.files pirel.folders "
     "pirel.items pirel.pathLabel pirel.percentOfParent pirel.scanningHint removedMidScan rescan "
     "results scanDisk scanResult.failed scanResult.freed scanning scanningTitle sizeAllocated "
     "sizeApparent sizeTotal sortBy sortBy.modified sortBy.name sortBy.size tooLarge unicodeHint "
     "volumes"},
    {"app", "closeWindowKeepMenuBar move.body move.cancel move.confirm move.title quit"},
    {"clean",
     "cancel cancelled.body confirmBody confirmBody.permanent createdBy detailRow.app "
     "detailRow.modified detailRow.path detailRow.size executing explainHeader filter.all "
     "filter.expensive filter.regenerable found history.failed history.restored inUseHeader "
     "lastModified log.empty log.protected ownerHeader protect protectList.add protectList.empty "
     "protectList.remove protectReason protectRule protectedList reason reclaimable recoverHeader "
     "regenCost regenCost.extreme regenCost.high regenCost.low regenCost.medium report.freed "
     "report.skipped report.viewDetails sel select shared sharedHeader skip skipRule "
     "summary.recoveryHint summary.title summary.trashHint summary.willDelete"},
    {"cleanScreen", "start"},
    {"common",
     "about all allCores confirm copyPath empty fdaHint ipad iphone lastUpdated notAvailable "
     "notAvailableDetail openSystemSettings optional recheck.permission requiresAttention stale "
     "thisMac"},
    {"home", "cleanHint goAnalyze goClean goSoftware goStatus lastClean"},
    {"hud", "silentFanless"},
    {"keepAwake", "until"},
    {"mb",
     "cleanScreen cleanScreen.hint keepAwake keepAwake.active keepAwake.always keepAwake.off "
     "keepAwake.until openMain topProcesses"},
    {"menubar", "disks.all disks.short"},
    {"nav", "short.home taskRunning"},
    {"opt",
     "authorize authorizeAll completed completed.body inspect risk.admin run skippedReason "
     "task.caches.skipped task.estimatedEffect task.expected task.inspectResult task.lastRun "
     "task.result.skipped task.risk task.runNow task.simulator task.simulator.detail "
     "task.simulator.expected task.state task.xpcCache task.xpcCache.detail task.xpcCache.expected"},
    {"proc", "ctx.copyMenu"},
    {"rule", "installdata.gate.modified installdata.gate.pending installer installer.desc langfiles.desc"},
    {"set",
     "advanced clean general language.en language.ja language.zh menuBarMetrics openOnLogin "
     "operationJournal privacy protectedList scanning scanning.cancel section.scanning showInFinder "
     "status system"},
    {"st",
     "battery.cycles battery.health batteryHealth bundleId celsius condition cpu.byCore "
     "cpu.efficiency cpu.frequency cpu.performance cpu.physicalCores disk diskUsage engine ethernet "
     "explain fahrenheit fan gpu.engine gpu.renderer history.long history.medium history.short max "
     "min net.down net.ip net.ssid net.up path pinned processCpu processDetail processSort "
     "processSort.cpu processSort.mem processSort.name protectedProcess ramping read stable "
     "systemCpu temperature.short temperatureUnit thermalState.hint utilization vpn wifi write"},
    {"sw",
     "app.renamed app.renamed.body app.replaced app.unknownOwnership.body backgroundItems "
     "confirmUninstall groupContainers installed installedN lastOpened lastUsed.justNow "
     "lastUsed.never lastUsed.unknown leftovers.empty.body leftovers.owner residuals.detected "
     "residuals.empty tab.apps tab.loginItems tab.residuals tab.searchHint tab.updates "
     "uninstall.risk.high uninstall.risk.low uninstall.risk.medium unused.180d unused.30d "
     "unused.365d unused.90d updateAvailable"},
    {"sys", "modelId"},
};
// clang-format on

// Keys that pages add beyond the list; English, Simplified Chinese and Japanese carry them.
const char* const kAddedKeys[] = {
    "clean.history.restoredRenamed",
    "rule.ai-history",        "rule.ai-history.desc",     "rule.browsercache",
    "rule.chatcache",
    "clean.result.missing",   "clean.result.itemsFailed", "clean.result.itemsChanged",
    "clean.result.whyFailed", "clean.result.whyChanged",  "launchAgent.failed",
    "launchAgent.noProgram",  "opt.failure.launch",       "opt.failure.timeout",
    "opt.failure.status",     "opt.failure.signal",       "opt.failure.noRoute",
    "clean.confirmSubtitle.one", "clean.confirmSubtitle.other", "clean.confirmSafetyTitle",
    "clean.confirmSafetyBody",   "common.itemCount.one",        "common.itemCount.other",
    "common.itemUnit.one",       "common.itemUnit.other",
    "set.userProtected",         "set.userProtected.body",      "set.userProtected.placeholder",
    "set.userProtected.add",     "set.userProtected.remove",    "set.userProtected.none",
    "set.userProtected.notAbsolute", "set.userProtected.duplicate",
    "an.openHint",               "an.summary.kind",             "an.summary.size",
    "an.summary.path",
    "sw.source.flatpak",         "sw.source.local",             "sw.source.package",
    "sw.packageManaged",         "sw.updates.notChecked",
    "tray.cores", "tray.gpuEngine",
    "tray.gpuReady", "tray.cached", "tray.analyzing",
    "tray.analyzingDisk", "tray.available", "tray.fastCharging",
    "tray.batteryHealthy", "tray.remaining", "tray.fanCount.one", "tray.fanCount.other", "tray.fanControl",
    "tray.hot", "tray.warm", "tray.cool",
    "tray.peakTemperature", "tray.sensorCount.one", "tray.sensorCount.other",
    "tray.rate", "tray.chargingLine", "tray.onBatteryLine", "tray.noBattery", "tray.shortcuts",
    "an.kind.file", "an.kind.typedFile", "an.exactSize", "an.exactSize.onDisk",
    "clean.history.lastClean.trash", "clean.history.lastClean.permanent", "clean.detail.status",
    "clean.result.itemsRemoved.one", "clean.result.itemsSkipped.one", "clean.result.itemsFailed.one",
    "clean.result.itemsChanged.one", "sw.installedCount.one", "sw.installedCount.other",
    "net.connCount.one", "net.connCount.other",
    "launchAgent.removeFailed", "launchAgent.reason.description", "launchAgent.reason.program",
    "launchAgent.reason.unknown",
    "sw.updates.noSources", "sw.updates.noSources.detail", "rule.usercache.desc.two", "rule.logs.desc.two"};

// Keys that pages add beyond the list and that every table carries: texts that were fixed in
// Chinese for every language, and texts new to this system.
const char* const kAddedEverywhere[] = {
    "clean.log.leftAlone",      "clean.protectReason.unreadable",
    "sw.uninstall.blocked",     "sw.uninstall.blockedTitle", "sw.uninstall.inUse",
    "sw.login.copyKept",
    "sw.forceQuitRetry",        "sw.leftovers.failedCount",  "net.cumulative",
    "set.privacy.title",        "set.privacy.local.title",   "set.privacy.local.body",
    "set.privacy.access.title", "set.privacy.access.body",   "set.privacy.cleanup.title",
    "set.privacy.cleanup.body", "set.privacy.process.title", "set.privacy.process.body",
    "set.privacy.asIs.title",   "set.privacy.asIs.body",     "an.protected.body",
    "sw.leftovers.empty.where", "pm.err.restoreNeedsAdmin",   "sw.login.hint.package",
    "menubar.preview.samples",  "set.protected.outsideHome",
    "mon.disk.image",           "mon.disk.eject",            "mon.disk.eject.tip",
    "mon.disk.imageHeading",    "widget.expand",             "widget.collapse",
    "mem.releaseNeedsAdmin",    "an.smallerFiles.one",       "an.smallerFiles.other",
    "an.dup.groupCount.one",    "an.dup.groupCount.other",   "an.dup.partial",
    "an.dup.copyChanged",       "an.dup.keepChanged",        "an.dup.progress.scanning.one",
    "an.dup.progress.scanning.other", "an.folderPicker.notFolder",
    "mem.releaseHintNeedsAdmin",
    "an.links.one",             "an.links.other",            "an.smallerFilesAndLinks",
    "an.dup.minimum",           "an.dup.none.here",          "an.skippedFolders.one",
    "an.skippedFolders.other",
    "opt.unavailable.title",    "opt.unavailable.noTool",    "opt.unavailable.noTwin",
    "alert.channel.trayNote",   "opt.task.caches.detail.two", "sw.residual.why.settings",
    "sw.residual.why.state",    "sw.residual.why.flatpak",
    "clean.confirmSubtitle.trash.one", "clean.confirmSubtitle.trash.other", "clean.result.movedToTrash",
    "clean.result.journalNotSaved", "clean.result.historyNotSaved", "clean.history.interrupted",
    "clean.history.notInTrash", "clean.history.stillInTrash", "clean.history.keptAside",
    "clean.history.notSaved",   "an.preview.none",           "an.pirel.forward",
    "an.pirel.home",            "an.pirel.listMode",         "opt.task.ql.empty"};

// Plural forms of languages that have them: Chinese and Japanese count with one form ("other").
const char* const kSingularForms[] = {"clean.confirmSubtitle.one",     "common.itemCount.one",
                                      "common.itemUnit.one",           "tray.fanCount.one",
                                      "tray.sensorCount.one",          "clean.result.itemsRemoved.one",
                                      "clean.result.itemsSkipped.one", "clean.result.itemsFailed.one",
                                      "clean.result.itemsChanged.one", "sw.installedCount.one",
                                      "an.smallerFiles.one",           "an.dup.groupCount.one",
                                      "an.dup.progress.scanning.one",
                                      "an.links.one",                  "an.skippedFolders.one",
                                      "net.connCount.one",
                                      "clean.confirmSubtitle.trash.one"};

// Texts that contain a percent sign that is not a placeholder; they are never used as formats.
const KeySet kLiteralPercent = {"sw.leftovers.confirmedOnly.body", "set.desktopWidgetOpacity.body",
                                "set.batteryCare.threshold.body", "set.airpodsNotify.threshold.body"};

// Expands the compact groups into full keys. The result is a set, so a name written twice in the
// groups collapses into one and shows up here neither as an error nor in the size; a name that is
// lost or misspelt into another existing one lowers the size, which is what the first test's
// numbers watch.
KeySet keysOf(std::span<const Group> groups) {
    KeySet out;
    for (const auto& g : groups) {
        // A fresh stream for each group, so the end-of-input state left by one group's names does
        // not stop the reading of the next.
        std::istringstream words(g.rest);
        std::string word;
        // Remembers whether the group gave a name at all; a stream over an empty or blank string
        // fails at the first read and leaves this false.
        bool any = false;
        // The extraction skips runs of blanks of whatever length, so the blank that ends one
        // literal, or a doubled one, makes no empty name.
        while (words >> word) {
            // {"cleanScreen", "active start"} gives "cleanScreen.active" and "cleanScreen.start".
            // The segment alone is not added: "alert.channel" is a key beside "alert.channel.both"
            // because the group lists "channel" as a name of its own.
            out.insert(std::string(g.segment) + "." + word);
            any = true;
        }
        // {"version", ""} gives the key "version", with no dot after it. A group with names must
        // not get here, or its bare segment would be expected as a key that the tables do not
        // hold.
        if (!any) out.insert(g.segment);
    }
    return out;
}

// The counterpart of the overload above for a real table: it drops the texts and keeps the keys,
// so that expected and actual keys can be compared as sets. Repeated entries collapse here too,
// which is why the tests compare the length of the entry list separately.
KeySet keysOf(std::span<const L10n::Entry> entries) {
    KeySet out;
    // The key is built into a std::string inside the set, so the result does not depend on the
    // entry it came from.
    for (const auto& e : entries)
        out.emplace(e.key);
    return out;
}

// Set difference. The left side is taken by value and changed as a copy, so the shared sets that
// listed() and its neighbours return by reference stay as they are. A key of b that a does not
// hold is skipped without notice: a misspelt removal has no effect here and is noticed only
// through the resulting size or content.
KeySet operator-(KeySet a, const KeySet& b) {
    for (const auto& k : b)
        a.erase(k);
    return a;
}

// Set union, with the same copy on the left side. Overlapping keys merge, so the result can be
// smaller than the two sizes together. Plus and minus have equal precedence and run from left to
// right: in a + b - c the keys of c are taken out of both, while a - c + b would bring back those
// that b holds.
KeySet operator+(KeySet a, const KeySet& b) {
    a.insert(b.begin(), b.end());
    return a;
}

// The set is built at the first call and kept until the program ends, so the reference may be held
// throughout a test. It is const because the tests share it; an expression that needs a changed
// set gets a copy through the operators above.
const KeySet& listed() {
    static const KeySet s = keysOf(kKeyList);
    return s;
}
// Keys to take away from what a table would otherwise have to carry. Since they are subtracted
// last in the expectations, a key put in this list must disappear from each language table that
// holds it, English included.
const KeySet& unread() {
    static const KeySet s = keysOf(kUnread);
    return s;
}
// Additions that English, Simplified Chinese and Japanese are held to. The other languages are not
// expected to carry them, and a table that does is reported as having an unexpected key.
const KeySet& added() {
    static const KeySet s(std::begin(kAddedKeys), std::end(kAddedKeys));
    return s;
}
// Additions that go into the expectation of all nine languages. Putting a key here means that nine
// texts have to exist before the tests pass again, apart from a singular form, which Chinese and
// Japanese leave out.
const KeySet& addedEverywhere() {
    static const KeySet s(std::begin(kAddedEverywhere), std::end(kAddedEverywhere));
    return s;
}

// The eight "menubar.desc." keys, from "menubar.desc.battery" to "menubar.desc.temperature". The
// French groups hold them and the languages derived from French do not, so they are named once
// here and subtracted by both derivations below.
KeySet menubarDescriptions() {
    KeySet s;
    // These names have to match the "desc." names in the French groups letter for letter. One that
    // does not match would subtract nothing, and the German size would come out as 126 instead of
    // 125.
    for (const char* m : {"battery", "cpu", "disk", "fan", "gpu", "memory", "network", "temperature"})
        s.insert(std::string("menubar.desc.") + m);
    return s;
}

// The base from which the other five short tables are worked out, so a name added to the French
// groups is at once expected in German, Spanish, Russian, Korean and Arabic as well, unless one of
// the functions below takes it out.
KeySet frenchKeys() {
    return keysOf(kFrenchKeys);
}
// French less nine keys and plus one: 133 - 8 descriptions - 1 + 1 = 125. "set.launchAtLogin" has
// to be added because French holds just its ".body" text and shows the English title.
KeySet germanKeys() {
    return frenchKeys() - menubarDescriptions() - KeySet{"set.protectedList"} + KeySet{"set.launchAtLogin"};
}
// Built on German, not on French, so it inherits both the removed descriptions and the added
// "set.launchAtLogin": 125 - 2 = 123. A change to the German rule therefore moves the Spanish
// expectation too.
KeySet spanishKeys() {
    return germanKeys() - KeySet{"set.privacy.journalBody", "set.showJournal"};
}
// One share for three languages, worked out from French directly: 133 - 8 - 4 = 121. Unlike German
// it does not gain "set.launchAtLogin". Of the reduce-motion pair it drops the title alone;
// "set.reduceMotion.body" stays and has to be translated.
KeySet russianKoreanArabicKeys() {
    return frenchKeys() - menubarDescriptions() -
           KeySet{"set.privacy.journalBody", "set.protectedList", "set.reduceMotion", "set.showJournal"};
}

// "alert.channel.both" gives "alert". A key without a dot, such as "version", makes find() return
// npos, and substr(0, npos) then gives the whole key, so it forms a segment of its own.
std::string segmentOf(const std::string& key) {
    return key.substr(0, key.find('.'));
}

// "missing: alert(2) alert.cpuTitle alert.memTitle; unexpected: …" grouped by first segment, or "".
std::string difference(const KeySet& have, const KeySet& want) {
    // Compares in both directions and puts the outcome into words. The tests expect an empty
    // string, so when a comparison fails the message itself lists the keys to add or to remove,
    // which a bare comparison of two sets with hundreds of keys would bury.
    std::ostringstream out;
    // Writes one labelled part into the shared stream. It is called once for each direction, so
    // neither direction can hide the other when a table both lacks keys and holds extra ones.
    auto report = [&](const char* label, const KeySet& keys) {
        // An empty set must leave no trace, not even its label, because callers take the empty
        // string as the sign that the two sets agree.
        if (keys.empty()) return;
        // The ordered map lists segments alphabetically, and the keys arrive in the set's order,
        // so the same difference gives the same message on each run and two runs can be compared.
        std::map<std::string, std::vector<std::string>> bySegment;
        for (const auto& k : keys)
            bySegment[segmentOf(k)].push_back(k);
        out << label << ":";
        // For {"alert.cpuTitle", "alert.memTitle"} one round writes " alert(2) alert.cpuTitle
        // alert.memTitle;". The count comes first, so that a whole segment gone astray is visible
        // before the long list of its names.
        for (const auto& [segment, list] : bySegment) {
            out << " " << segment << "(" << list.size() << ")";
            for (const auto& k : list)
                out << " " << k;
            out << ";";
        }
        // Separates the first part from a second one. It is reached only when keys were written,
        // so equal sets still give "" and not a lone blank.
        out << " ";
    };
    // The order of the arguments decides the labels: what is wanted but not held is "missing",
    // what is held but not wanted is "unexpected". Swapping the two arguments of difference()
    // would keep pass and fail as they are but turn the message round.
    report("missing", want - have);
    report("unexpected", have - want);
    return out.str();
}

// Ties a language code to two views of its texts. The entry list is the raw sequence, where a
// repeated key is still visible; the table is what texts are looked up in by key. The platform
// words test has a struct of the same name with other fields, and the unnamed namespaces are what
// keeps the two types apart when both are linked into one program.
struct Language {
    // Also the key into the maps of expectations and of shared words, so it has to be spelt the
    // same there: "zh-Hans", not "zh".
    const char* code;
    std::span<const L10n::Entry> (*entries)();
    const L10n::Table& (*table)();
};

// The tests below loop over this list, so a language that is not entered here goes unchecked by
// the loops. The platform words test keeps a list of its own, and a new language has to be added
// to both.
const Language kLanguages[] = {
    {"en", L10n::tables::en, L10n::en}, {"zh-Hans", L10n::tables::zhHans, L10n::zhHans},
    {"ja", L10n::tables::ja, L10n::ja}, {"fr", L10n::tables::fr, L10n::fr},
    {"de", L10n::tables::de, L10n::de}, {"es", L10n::tables::es, L10n::es},
    {"ru", L10n::tables::ru, L10n::ru}, {"ko", L10n::tables::ko, L10n::ko},
    {"ar", L10n::tables::ar, L10n::ar},
};

// Keys of the list that the Arabic table carries beyond its share: the duplicate sheet's figures, whose
// English sentence, set apart left to right in the mirrored sheet, would read its size before its count.
const char* const kArabicAdds[] = {"an.dup.summary", "an.dup.wasted"};

} // namespace

// Checks the rules themselves before tables are measured against them. The other tests compare
// tables with sets computed from the lists above, so a slip in a list would show there as an error
// of the tables; the fixed sizes point to the list instead. A deliberate change of a list has to
// change its number here.
TEST(L10nTables, TheCoverageRulesHoldTheirStatedSizes) {
    EXPECT_EQ(listed().size(), 900u);
    // By group: 26 alert + 7 app + 8 hud + 6 nav + 7 net + 11 set + 3 widget = 68.
    EXPECT_EQ(keysOf(kJapaneseLacks).size(), 68u);
    // By group: 11 common + 12 mem + 23 menubar + 6 net + 12 pm + 52 set + 8 sub + 9 sw = 133. The
    // three sizes after it follow from this one, so a name added to the French groups usually
    // moves all four.
    EXPECT_EQ(frenchKeys().size(), 133u);
    EXPECT_EQ(germanKeys().size(), 125u);
    EXPECT_EQ(spanishKeys().size(), 123u);
    EXPECT_EQ(russianKoreanArabicKeys().size(), 121u);
    // Shows that the partial lists hold nothing outside the full one: if they are subsets, adding
    // them changes nothing and the difference is empty. A stray key sits on the wanted side here,
    // so it is reported as "missing". Spanish needs no mention, being German less two keys, nor do
    // Russian, Korean and Arabic, being French less twelve.
    EXPECT_EQ(difference(listed(), listed() + keysOf(kJapaneseLacks) + frenchKeys() + germanKeys()), "");
    // An addition that is also in the full list would vanish in the union without a sign, and it
    // would be unclear which rule decides the languages that carry it. So a key has to leave one
    // list when it enters the other.
    for (const auto& k : added() + addedEverywhere())
        EXPECT_FALSE(listed().count(k)) << k;
    // The two lists of additions must not overlap either. A key in both would be expected in nine
    // languages because of the second, while the first still read as if three were enough.
    for (const auto& k : addedEverywhere())
        EXPECT_FALSE(added().count(k)) << k;
    // The keys left out are keys of the list.
    EXPECT_EQ(difference(listed(), listed() + unread()), "");
}

// Each table carries its keys of the list and of the additions, and none that no page reads.
TEST(L10nTables, EachLanguageCarriesExactlyItsKeys) {
    // What English must hold. The unread keys are taken out at the end of the chain, after the
    // unions, so that no later part can bring one back.
    const KeySet everyKey = listed() + added() + addedEverywhere() - unread();
    // Subtracted for Chinese and Japanese alone. The short European and Arabic tables do keep
    // those singular forms that are among the additions for every table, such as "an.links.one".
    const KeySet singular(std::begin(kSingularForms), std::end(kSingularForms));
    // The four full sets start from the whole list or lose keys from it; the other shares start
    // small and take the common additions. The unread keys go last here as well, and this matters
    // for French: its groups name "set.protectedList" and "set.section.scanning", which are
    // unread, so the table has to hold 131 of the 133 plus the common additions. In the Japanese
    // row some keys are subtracted twice, "nav.short.home" for one, which does no harm.
    const std::map<std::string, KeySet> expected = {
        {"en", everyKey},
        {"zh-Hans", everyKey - singular},
        {"ja", everyKey - keysOf(kJapaneseLacks) - singular},
        {"fr", frenchKeys() + addedEverywhere() - unread()},
        {"de", germanKeys() + addedEverywhere() - unread()},
        {"es", spanishKeys() + addedEverywhere() - unread()},
        {"ru", russianKoreanArabicKeys() + addedEverywhere() - unread()},
        {"ko", russianKoreanArabicKeys() + addedEverywhere() - unread()},
        {"ar", russianKoreanArabicKeys() + addedEverywhere() +
                   KeySet(std::begin(kArabicAdds), std::end(kArabicAdds)) - unread()},
    };
    // The comparison is exact both ways: a table fails for an extra translation just as it does
    // for one it lacks. To translate a further key, first widen the share of that language above.
    for (const auto& lang : kLanguages) {
        // A code without a row in the map makes at() throw, so a language added to the list cannot
        // pass without a stated expectation. A row whose code is not in the list, on the other
        // hand, would simply go unused.
        const auto& keys = expected.at(lang.code);
        // Works on sets and so cannot see a repeated key; the counts that follow add that part.
        EXPECT_EQ(difference(keysOf(lang.entries()), keys), "") << lang.code;
        // One pair per key: no key is listed twice.
        EXPECT_EQ(lang.entries().size(), keys.size()) << lang.code;
        // The lookup table must have as many keys as the raw list has entries, so nothing was lost
        // or added on the way from one to the other.
        EXPECT_EQ(lang.table().size(), keys.size()) << lang.code;
    }
}

// Looks at the entries one at a time. A repeated key already upsets the counts in the test before,
// but there the message gives two numbers; here it gives the key.
TEST(L10nTables, NoListRepeatsAKeyOrHoldsOneOutsideEnglish) {
    // Taken from the raw English entries, not from the lists in this test, so the check still
    // holds when those lists and the tables are being changed together.
    const KeySet english = keysOf(L10n::tables::en());
    for (const auto& lang : kLanguages) {
        // Starts empty for each language, since the same key is of course expected in several
        // tables and may not repeat only within one.
        KeySet seen;
        for (const auto& e : lang.entries()) {
            // emplace() returns false in its second member when the key was already there, so the
            // second occurrence is the one reported and the loop goes on to find further ones.
            EXPECT_TRUE(seen.emplace(e.key).second) << lang.code << " repeats " << e.key;
            // Texts fall back to English, so a key that English does not hold would have no text
            // behind it in the other languages.
            EXPECT_TRUE(english.count(std::string(e.key))) << lang.code << " has " << e.key;
            // The coverage test looks at keys alone, and an empty text also differs from the
            // English one, so neither that test nor the one for copies would notice it.
            EXPECT_FALSE(e.text.empty()) << lang.code << " " << e.key;
        }
    }
}

// Compares a signature of the placeholders and not the texts, so the wording is free as long as
// both signatures agree. English goes through the loop too; there it compares its raw entries with
// its own lookup table.
TEST(L10nTables, TranslationsKeepThePlaceholdersOfTheEnglishText) {
    const L10n::Table& english = L10n::en();
    for (const auto& lang : kLanguages) {
        for (const auto& e : lang.entries()) {
            const std::string key(e.key);
            // In these four texts the percent sign is meant as written. In a translation other
            // characters may follow the sign, and these could be taken for a placeholder, so the
            // signatures of such texts say nothing. A text that is used as a format must not be
            // put on that list.
            if (kLiteralPercent.count(key)) continue;
            const auto en = english.find(e.key);
            // An ASSERT and not an EXPECT, because the next statement reads through the iterator.
            // It ends the whole test at the first such key, so later languages stay unchecked
            // until that key is put right.
            ASSERT_NE(en, english.end()) << lang.code << " " << key;
            EXPECT_EQ(placeholderSignature(e.text), placeholderSignature(en->second))
                << lang.code << " " << key << ": " << e.text;
        }
    }
}

// A text left in English under a translated key would satisfy the checks of keys and placeholders,
// and this is the test that finds it. Equal texts are accepted through two lists: one of keys that
// may match in each language, and one of words that coincide in a given language.
TEST(L10nTables, TranslationsAreNotEnglishCopies) {
    // Names, units and symbols read the same in every language; a few words also coincide.
    const KeySet names = {"app.name",
                          "common.bluetooth",
                          "home.cpu",
                          "hud.gpu",
                          "menubar.cpu",
                          "menubar.gpu",
                          "rule.derived",
                          "st.cpu",
                          "st.gpu",
                          "st.processes.colCpu",
                          "sw.size.unknown",
                          "sw.source.appStore",
                          "sw.source.appstore",
                          "sw.source.homebrew",
                          "sw.source.sparkle",
                          "sw.upToDate.scopeHomebrew"};
    // The exemption holds for the named language alone: "net.colTotal" may equal the English in
    // French, while the same text in German is still an error. Prefer this map to the list above
    // unless the text really reads the same in all languages.
    const std::map<std::string, KeySet> sameWords = {
        {"fr", {"menubar.density.compact", "menubar.density.regular", "net.colTotal"}},
        {"de", {"common.viewDetails", "menubar.density.regular", "set.cat.status", "set.section.system"}},
        {"es", {"set.cat.general"}},
    };
    const L10n::Table& english = L10n::en();
    for (const auto& lang : kLanguages) {
        // One side has to be a std::string. Comparing two char pointers with == would compare
        // addresses and not letters, and English, measured against itself, would fail for each key
        // if it were not skipped.
        if (lang.code == std::string("en")) continue;
        // Looked up once per language. Japanese, for example, has no row, so the result can be the
        // end iterator and has to be tested before it is read.
        const auto words = sameWords.find(lang.code);
        for (const auto& e : lang.entries()) {
            const std::string key(e.key);
            // The order inside the parentheses matters: the comparison with end() comes first, and
            // the short-circuit keeps words->second from being read when the language has no row.
            if (names.count(key) || (words != sameWords.end() && words->second.count(key))) continue;
            // The whole texts are compared, byte by byte. One changed letter or a different dash
            // is enough to pass, so the check finds untouched copies and not poor translations.
            EXPECT_NE(e.text, english.at(e.key)) << lang.code << " " << key;
        }
    }
}

// The other tests read the tables directly; this one goes through L10n::tr(), the lookup that
// takes just a key, and checks which text comes out for the current language.
TEST(L10nTables, MissingKeysFallBackToEnglishWhileCoveredOnesAreTranslated) {
    struct Case {
        const char* language;
        const char* key;
        bool translated; // the language's own text, else the English one
    };
    // The cases sit on the borders between the shares. German lacks the menu bar descriptions that
    // French has; "set.launchAtLogin" is the reverse. Russian lacks the title "set.reduceMotion"
    // while Korean, with the same share, has its body. "clean.result.missing" is one of the
    // additions that stop at Japanese. When a share changes, the flags here have to follow. A key
    // from the unread list cannot serve as a case, because English does not hold it.
    const Case cases[] = {
        {"ja", "alert.paneTitle", false},      {"ja", "rule.ai-history", true},
        {"ja", "clean.result.missing", true},  {"fr", "set.language", true},
        {"fr", "clean.title", false},          {"fr", "rule.usercache", false},
        {"fr", "clean.result.missing", false}, {"fr", "menubar.desc.cpu", true},
        {"de", "menubar.desc.cpu", false},     {"fr", "set.launchAtLogin", false},
        {"de", "set.launchAtLogin", true},     {"es", "set.launchAtLogin", true},
        {"de", "set.showJournal", true},       {"es", "set.showJournal", false},
        {"es", "set.reduceMotion", true},      {"ru", "set.reduceMotion", false},
        {"ko", "set.reduceMotion.body", true}, {"ar", "set.privacy.journalBody", false},
        {"ar", "sw.uninstall.failed", true},   {"zh-Hans", "alert.paneTitle", true},
    };
    for (const auto& c : cases) {
        // tr() gets no language, so the choice has to be in force before it is called. The object
        // needs its name: a temporary would be gone at the end of this statement. As it lives for
        // one round of the loop, each case sets its own language.
        test::ScopedLanguage lang(c.language);
        // Kept as a std::string because the Arabic case below joins characters to both ends of it.
        const std::string english(L10n::en().at(c.key));
        const std::string shown = L10n::tr(c.key);
        if (c.translated) {
            // A covered text has to come back exactly as the table holds it. For Arabic,
            // "sw.uninstall.failed" shows that the isolating characters are put round borrowed
            // English alone and not round the language's own texts.
            EXPECT_EQ(shown, L10n::table(c.language).at(c.key)) << c.language << " " << c.key;
            // Makes sure that the case proves something: if the translation equalled the English,
            // the line before would pass even when the lookup had fallen back.
            EXPECT_NE(shown, english) << c.language << " " << c.key;
        } else {
            // Arabic is written from right to left: the English text comes set apart as left-to-right.
            const bool rtl = c.language == std::string("ar");
            // For Arabic and "set.privacy.journalBody" the expected string is U+2066, then the
            // English sentence, then U+2069. For the other languages that fall back, it is the
            // bare English text, with nothing added.
            EXPECT_EQ(shown, rtl ? "\u2066" + english + "\u2069" : english) << c.language << " " << c.key;
        }
    }
}

// In Arabic a path keeps its own direction: each path of a text, and the placeholder a list of paths fills,
// stands inside an isolate (U+2066 … U+2069), one left-to-right piece whatever stands around it; a bare mark
// (U+200E) only sets the direction of the characters beside it.
TEST(L10nTables, ArabicPathsKeepTheirOwnDirection) {
    // One or more steps, each a slash with at least one Latin letter, digit, dot, underscore or
    // hyphen after it and perhaps a tilde before it, then perhaps a last slash. "~/.cache/fonts/"
    // is one match, not three; a slash standing alone is none. A pair such as "CPU/GPU" matches as
    // well, with "/GPU", so it needs an isolate just like a path.
    const std::regex path(R"((~?/[A-Za-z0-9._-]+)+/?)");
    const std::string open = "\u2066", close = "\u2069";
    for (const auto& e : L10n::tables::ar()) {
        const std::string text(e.text);
        // The two bare marks, left-to-right and, in the next line, right-to-left, are refused in
        // the whole table, also in texts without a path.
        EXPECT_EQ(text.find("\u200e"), std::string::npos) << e.key << ": " << text;
        EXPECT_EQ(text.find("\u200f"), std::string::npos) << e.key << ": " << text;
        // The iterator keeps pointing into the text and at the expression, so both have to be
        // named variables that outlive the loop. The default-made iterator stands for the end of
        // the matches.
        for (auto it = std::sregex_iterator(text.begin(), text.end(), path); it != std::sregex_iterator();
             ++it) {
            // position() is a signed offset and the searches below take an unsigned one. Both
            // count bytes from the start of the same string, so they can be compared directly
            // although the Arabic letters take more than one byte.
            const auto at = static_cast<std::size_t>(it->position());
            // rfind() with a start position searches backwards from the path, so these are the
            // nearest opening and closing characters before it, or npos when there is none.
            const auto opened = text.rfind(open, at), closed = text.rfind(close, at);
            // Inside means that an isolate was opened before the path, has not been closed again
            // in between, and is closed somewhere after it. Take an opening mark at 0, "/usr" at
            // 3, a closing mark at 7 and "/etc" at 11, each mark being three bytes long. "/usr"
            // passes: opened is 0, closed is npos, and a closing mark follows. "/etc" fails,
            // because the closing mark at 7 lies after the opening one at 0. Nested isolates are
            // not followed: after an inner one ends, the text counts as outside.
            const bool inside = opened != std::string::npos &&
                                (closed == std::string::npos || closed < opened) &&
                                text.find(close, at) != std::string::npos;
            EXPECT_TRUE(inside) << e.key << ": " << it->str();
        }
    }
    // The places the empty leftovers tab names are one list of paths.
    EXPECT_NE(std::string(L10n::ar().at("sw.leftovers.empty.where")).find(open + "%@" + close),
              std::string::npos);
}
