#pragma once
// Applies the appearance choice to the application: "dark", "light", or anything else for the
// desktop's own choice.

#include <QString>

namespace nerul {

class AppearanceController {
public:
    static void apply(const QString& mode);
};

} // namespace nerul
