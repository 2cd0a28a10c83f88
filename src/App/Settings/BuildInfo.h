#pragma once
// The version of Dovrek and the commit it was built from, as the build wrote them (cmake/BuildCommit.cmake,
// run at every build): "0.1.0" and a short commit hash, or "unknown" for a build outside a Git work tree.

namespace nerul::BuildInfo {

const char* version();
const char* commit();

} // namespace nerul::BuildInfo
