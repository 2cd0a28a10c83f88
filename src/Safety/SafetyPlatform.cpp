/*
 * Builds one gate and hands the same validator to the re-validation step and the safe file system,
 * so both judge by the same home folder and scope.
 */
#include "Safety/SafetyPlatform.h"

#include <stdexcept>

namespace nerul {

namespace {
PathSafetyValidator makeValidator(SafetyScope scope, const SafetyServices& s) {
    if (!s.journal) throw std::logic_error("SafetyPlatform made without a journal");
    const std::string home = s.homePath.empty() ? PathSafetyValidator::canonicalHomePath()
                                                : PathSafetyValidator::canonicalPath(s.homePath);
    return PathSafetyValidator(home, scope, s.settings, s.paths);
}
} // namespace

// Members are initialised in declaration order: makeValidator checks the journal first, and only
// the last initialiser moves it out of `services`.
SafetyPlatform::SafetyPlatform(SafetyScope scope, SafetyServices services)
    : validator(makeValidator(scope, services)), executor(validator, SQLiteSafetyGuard(services.runner)),
      fs(std::make_shared<DefaultSafeFileSystem>(validator, services.trash)),
      journal{std::move(services.journal)} {}

} // namespace nerul
