#pragma once
// An in-memory settings store in English, installed as the process's store for the life of a test object:
// the rules under test read their texts in its language, which a test may switch (`*store`).

#include "Core/SettingsKeys.h"
#include "Core/SettingsStore.h"

#include <memory>

namespace nerul::test {

struct EnglishStore {
    std::shared_ptr<SettingsStore> store = std::make_shared<SettingsStore>();

    EnglishStore() {
        Settings::appLanguage.set(*store, "en");
        SettingsStore::setStandard(store);
    }
    SettingsStore& operator*() const { return *store; }
};

} // namespace nerul::test
