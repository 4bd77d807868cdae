// The front-end registry: which front ends are linked in, which one runs.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/wm/wm_internal.h"

using namespace wm;

namespace {

// The registered front ends in the order they came.
constinit std::vector<const WmDriver*> registered;

const WmDriver* current = nullptr;

// The automatic order: a window system first, then the terminal, then no user at all.
constexpr const char* kOrder[] = {"x11", "tty", "batch"};

const WmDriver* Find(const char* name) {
  for (const WmDriver* driver : registered)
    if (std::strcmp(driver->name, name) == 0) return driver;
  return nullptr;
}

bool TryStart(const WmDriver* driver, bool checkUsable) {
  if (!driver) return false;
  if (checkUsable && driver->usable && !driver->usable()) return false;
  if (driver->start && !driver->start()) return false;
  SetFrontEnd(driver);
  return true;
}

}  // namespace

void RegisterFrontEnd(const WmDriver* driver) {
  if (driver && !Find(driver->name)) registered.push_back(driver);
}

const WmDriver* SelectFrontEnd() {
  StopFrontEnd();
  const char* wanted = std::getenv("FERROX_UI");
  size_t first = 0;
  if (wanted && *wanted) {
    // The named front end is tried even where it would not be chosen by itself; when it
    // cannot start, the ones after it in the automatic order are tried.
    for (size_t i = 0; i < std::size(kOrder); ++i)
      if (std::strcmp(kOrder[i], wanted) == 0) first = i + 1;
    if (TryStart(Find(wanted), false)) return current;
  }
  for (size_t i = first; i < std::size(kOrder); ++i)
    if (TryStart(Find(kOrder[i]), true)) return current;
  return nullptr;
}

void SetFrontEnd(const WmDriver* driver) {
  current = driver;
  LookForInputAtOnce();
}

const WmDriver* CurrentFrontEnd() { return current; }

void StopFrontEnd() {
  if (current && current->stop) current->stop();
  SetFrontEnd(nullptr);
}
