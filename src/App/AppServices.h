#pragma once
// Connects the engines to the real samplers, sensors and desktop services of this machine. Called once at
// start-up, before the first use of the shared engines.

namespace nerul {

void configureAppServices();

} // namespace nerul
