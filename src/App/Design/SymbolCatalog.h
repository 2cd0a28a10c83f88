#pragma once
// The symbol names the interface uses ("stop.circle", "arrow.up", "externaldrive", …) and the file of the
// bundled icon set that draws each.

#include <QString>
#include <QStringList>

namespace nerul::SymbolCatalog {

/// Resource path of the icon for a symbol name, or empty for a name that is not in the table.
QString resourcePath(const QString& symbolName);
/// Every symbol name in the table.
QStringList names();

} // namespace nerul::SymbolCatalog
